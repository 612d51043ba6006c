#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The process's arguments, checked before JUCE or the second-launch channel sees them.

    A file manager hands over whatever bytes a file's name holds; JUCE makes strings of
    argv without a strict check, and a name with overlong UTF-8 in it makes JUCE's string
    copies write past their buffers. So every argument goes through StrictUtf8 first: one
    that fails is dropped, with a line on stderr, and neither JUCE nor the running player
    ever receives it. Relative paths are made absolute, because the running player has
    another working folder. Called by main() before anything else.
*/
class CommandLineArguments
{
public:
    CommandLineArguments (int argc, char* argv[]);

    /** The accepted arguments after the program's name, relative paths made absolute. */
    const juce::StringArray& getArguments() const { return arguments; }

    /** The accepted arguments as they were given, for tools that read options. */
    const juce::StringArray& getCheckedArguments() const { return checked; }

    /** A path the user gave, relative to the working folder, as an absolute path. It is
        joined by text: the user's own path may go anywhere, and "~" or ".." in it mean
        what they mean to the shell's file system calls. */
    static juce::File absolutePath (const juce::String& path);

    /** An option's value read as a number within [low, high]; false, with error naming
        the option and the range, for anything else. */
    static bool number (const juce::String& option, const juce::String& text, double low, double high,
                        double& result, juce::String& error);

    /** The arguments that were dropped, each described for stderr. */
    const juce::StringArray& getRefused() const { return refused; }

    /** An argv for JUCE holding the program's name and the accepted arguments only; the
        pointers stay valid while this object lives. */
    int getArgc() const { return (int) checkedArgv.size() - 1; }
    char** getArgv() { return checkedArgv.data(); }

private:
    juce::StringArray arguments, checked, refused;
    std::vector<char*> checkedArgv;
};
