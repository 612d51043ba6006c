#include "app/QuintaraApplication.h"
#include "app/SingleInstanceChannel.h"

JUCE_CREATE_APPLICATION_DEFINE (Audio_AudioBasics_PlayingSoundFilesApplication)

// JUCE hands a second launch's command line to the running instance only on macOS and
// Windows. Here the hand-over happens before JUCE starts: a second launch delivers its
// command line through the channel and exits at once, without opening a window.
int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
    {
        // The running instance has another working folder: hand it absolute paths.
        const juce::String arg (juce::CharPointer_UTF8 (argv[i]));
        const bool relativePath = arg.isNotEmpty() && ! arg.startsWithChar ('-') && ! juce::File::isAbsolutePath (arg);
        args.add (relativePath ? juce::File::getCurrentWorkingDirectory().getChildFile (arg).getFullPathName() : arg);
    }

    auto& channel = SingleInstanceChannel::getInstance();

    if (! channel.becomePrimary())
        return channel.sendToPrimary (SingleInstanceChannel::joinCommandLine (args), 5000) ? 0 : 1;

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
