// quintara-jack-play PIECE_FOLDER [--seconds S] [--device NAME] [--wait S]
//
// Plays a piece folder on a JACK server with no GUI: the playback engine is the audio
// source of a JACK device opened through JUCE's device manager (no inputs, two outputs,
// the server's rate and period), fed block by block as the player window feeds it. The
// piece is loaded through the piece loader as quintara-render loads it; play is pressed
// once the device runs and the read-ahead has had a moment, and after S seconds of
// output the engine pauses, its fade runs out and the device is closed. Prints the
// device's rate and block size, the xruns the device counted, the frames played and the
// engine's time per block.
//
// The server is the one libjack finds (JACK_DEFAULT_SERVER names a private one). The
// output goes to the input ports of the JACK client named by --device ("system", the
// server's playback ports, by default); the tool waits up to --wait seconds for that
// client to appear, so a recorder started just before is found.

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_events/juce_events.h>

#include "audio/InstrumentMapper.h"
#include "audio/PlaybackEngine.h"
#include "core/CommandLineArguments.h"
#include "pieces/EngineObjects.h"
#include "pieces/GlobalPieceLoader.h"
#include "tools/jack-play/EngineAudioSource.h"

#include <cmath>
#include <cstdlib>
#include <iostream>

namespace
{
struct Options
{
    juce::File piece;
    double seconds = 60.0, wait = 10.0;
    juce::String device = "system";
};

void usage (std::ostream& out = std::cerr)
{
    out << "usage: quintara-jack-play PIECE_FOLDER [--seconds S] [--device NAME] [--wait S]\n"
           "  Plays the piece from its start on the JACK server (JACK_DEFAULT_SERVER names one)\n"
           "  for S seconds (60 when not given), then pauses and closes the device, and prints\n"
           "  the device's rate, block size and xruns and the frames played.\n"
           "  --device NAME: the JACK client whose input ports receive the two outputs\n"
           "  (\"system\" when not given)\n"
           "  --wait S: how long to wait for that client to appear (10 when not given)\n";
}

int fail (const juce::String& message, int code = 1)
{
    std::cerr << "quintara-jack-play: " << message << std::endl;
    return code;
}

bool parse (const juce::StringArray& args, Options& options, juce::String& error)
{
    juce::StringArray positional;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        const bool takesValue = arg == "--seconds" || arg == "--device" || arg == "--wait";
        if (takesValue && i + 1 >= args.size())
        {
            error = arg + " needs a value";
            return false;
        }
        if (arg == "--seconds")
        {
            if (! CommandLineArguments::number (arg, args[++i], 0.1, 86400, options.seconds, error))
                return false;
        }
        else if (arg == "--wait")
        {
            if (! CommandLineArguments::number (arg, args[++i], 0, 3600, options.wait, error))
                return false;
        }
        else if (arg == "--device")
        {
            options.device = args[++i];
            if (options.device.isEmpty())
            {
                error = "--device needs a client name";
                return false;
            }
        }
        else if (arg.startsWith ("--"))
        {
            error = "unknown option " + arg;
            return false;
        }
        else
            positional.add (arg);
    }
    if (positional.size() != 1)
    {
        error = "one piece folder is needed";
        return false;
    }
    options.piece = CommandLineArguments::absolutePath (positional[0]);
    return true;
}

/** Runs the message loop for a while: JUCE's JACK device tells of connection changes
    through it. */
void runMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** Opens the JACK device playing into the client's input ports, waiting for the client to
    appear; an error message, or empty. */
juce::String openJack (juce::AudioDeviceManager& deviceManager, const Options& options)
{
    juce::AudioIODeviceType* type = nullptr;
    for (auto* available : deviceManager.getAvailableDeviceTypes())
        if (available->getTypeName() == "JACK")
            type = available;
    if (type == nullptr)
        return "this build has no JACK support";

    const auto deadline = juce::Time::getMillisecondCounterHiRes() + 1000.0 * options.wait;
    juce::StringArray clients;
    for (;;)
    {
        type->scanForDevices();
        clients = type->getDeviceNames (false);
        // No client at all: no server answered, and waiting would not bring one.
        if (clients.isEmpty() || clients.contains (options.device) || juce::Time::getMillisecondCounterHiRes() >= deadline)
            break;
        runMessages (100);
    }
    if (clients.isEmpty())
    {
        const auto* server = std::getenv ("JACK_DEFAULT_SERVER");
        return "no JACK server answers (server \"" + juce::String (server != nullptr ? server : "default")
             + "\"): start one, e.g. jackd -d dummy";
    }
    if (! clients.contains (options.device))
        return "no JACK client \"" + options.device + "\" with input ports after " + juce::String (options.wait)
             + " s; there are: " + clients.joinIntoString (", ");

    // Choosing the type opens its first device; the setup below replaces it at once.
    deviceManager.setCurrentAudioDeviceType ("JACK", false);
    if (deviceManager.getCurrentDeviceTypeObject() != type)
        return "cannot choose JACK's devices";

    juce::AudioDeviceManager::AudioDeviceSetup setup;
    setup.outputDeviceName = options.device;
    setup.inputDeviceName = {};
    setup.useDefaultInputChannels = false;
    setup.useDefaultOutputChannels = false;
    setup.inputChannels.clear();
    setup.outputChannels.clear();
    setup.outputChannels.setRange (0, 2, true);
    // The rate and period are the server's: JACK's device offers no other.
    setup.sampleRate = 0.0;
    setup.bufferSize = 0;
    const auto error = deviceManager.setAudioDeviceSetup (setup, false);
    if (error.isNotEmpty())
        return "cannot open the JACK device \"" + options.device + "\": " + error;
    auto* device = deviceManager.getCurrentAudioDevice();
    if (device == nullptr || ! device->isOpen())
        return "the JACK device \"" + options.device + "\" did not open";
    if (device->getActiveOutputChannels().countNumberOfSetBits() < 2)
        return "the JACK client \"" + options.device + "\" has fewer than two input ports";
    return {};
}

int run (const Options& options)
{
    if (! options.piece.isDirectory())
        return fail ("no piece folder at " + options.piece.getFullPathName());
    const auto audioFolder = options.piece.getChildFile ("Audio Files");
    const auto audioFiles = PlaybackEngine::audioFiles (audioFolder);
    if (audioFiles.isEmpty())
        return fail ("no audio files in " + audioFolder.getFullPathName());

    InstrumentMapper::getInstance();
    PlaybackEngine engine;
    EngineAudioSource source (engine);
    juce::AudioSourcePlayer player;
    player.setSource (&source);

    juce::AudioDeviceManager deviceManager;
    if (const auto error = openJack (deviceManager, options); error.isNotEmpty())
        return fail (error);
    auto* device = deviceManager.getCurrentAudioDevice();
    const double rate = device->getCurrentSampleRate();
    const int blockSize = device->getCurrentBufferSizeSamples();
    std::cout << "JACK device \"" << device->getName() << "\": " << rate << " Hz, " << blockSize << " frames per block, "
              << device->getActiveOutputChannels().countNumberOfSetBits() << " outputs" << std::endl;

    // The engine plays as the device's source from here; the piece loads on this thread
    // while the device runs, as it does in the player.
    deviceManager.addAudioCallback (&player);
    auto* loader = GlobalPieceLoader::getInstance();
    loader->setEngine (&engine);
    loader->openFolder (options.piece.getFullPathName());

    auto finish = [&] (int code) {
        deviceManager.removeAudioCallback (&player);
        deviceManager.closeAudioDevice();
        player.setSource (nullptr);
        loader->setEngine (nullptr);
        return code;
    };

    const int expectedTracks = audioFiles.size();
    if (engine.getNumTracks() < expectedTracks)
        return finish (fail ("cannot read an audio file of " + audioFolder.getFullPathName() + ": "
                             + juce::String (expectedTracks - engine.getNumTracks()) + " of " + juce::String (expectedTracks)
                             + " refused (see above)"));
    for (int i = 0; i < engine.getNumTracks(); ++i)
        if (! engine.getTrack (i)->hasReader())
            return finish (fail ("cannot read an audio file of " + audioFolder.getFullPathName() + " ("
                                 + engine.getTrack (i)->getFile().getFileName() + ")"));

    // The read-ahead thread fills its buffers from the start while a user would reach
    // for the play button.
    runMessages (1000);
    if (source.getFramesRendered() == 0)
        return finish (fail ("the JACK device asks for no audio: is the server running its clients?"));

    const auto framesAtPlay = source.getFramesRendered();
    const auto playFrames = (juce::int64) std::llround (options.seconds * rate);
    const auto startedAt = juce::Time::getMillisecondCounterHiRes();
    engine.play();

    // The device's clock decides when the time is up; a server that stops asking for
    // audio ends the play with an error rather than a hang.
    juce::int64 lastFrames = -1;
    double lastProgressAt = startedAt, busiest = 0.0;
    while (source.getFramesRendered() - framesAtPlay < playFrames)
    {
        runMessages (20);
        busiest = juce::jmax (busiest, deviceManager.getCpuUsage());
        const auto now = juce::Time::getMillisecondCounterHiRes();
        if (source.getFramesRendered() != lastFrames)
        {
            lastFrames = source.getFramesRendered();
            lastProgressAt = now;
        }
        else if (now - lastProgressAt > 5000.0)
            return finish (fail ("the JACK server stopped asking for audio after "
                                 + juce::String ((double) (lastFrames - framesAtPlay) / rate, 3) + " s of play"));
        if (deviceManager.getCurrentAudioDevice() == nullptr || ! deviceManager.getCurrentAudioDevice()->isOpen())
            return finish (fail ("the JACK device closed during play (did the server stop?)"));
    }
    const auto framesAtStop = source.getFramesRendered();
    const auto playedSeconds = (juce::Time::getMillisecondCounterHiRes() - startedAt) / 1000.0;

    // The pause's fade-out runs on the audio thread; a few blocks of silence follow it.
    engine.pause();
    for (int i = 0; i < 200 && (engine.hasPendingCommands() || engine.getFadeState() != 0); ++i)
        runMessages (10);
    const auto framesAfterFade = source.getFramesRendered();
    while (source.getFramesRendered() - framesAfterFade < 4 * (juce::int64) blockSize)
        runMessages (10);

    const int xruns = deviceManager.getCurrentAudioDevice()->getXRunCount();
    const auto blocks = juce::jmax ((juce::int64) 1, source.getBlocksRendered());
    const double blockMicroseconds = 1.0e6 * blockSize / rate;
    std::cout << "played " << (framesAtStop - framesAtPlay) << " frames ("
              << juce::String ((double) (framesAtStop - framesAtPlay) / rate, 3) << " s of device time in "
              << juce::String (playedSeconds, 3) << " s) from play to pause; " << source.getFramesRendered()
              << " frames rendered in all" << std::endl;
    std::cout << "sample rate " << rate << " Hz, block size " << blockSize << ", xruns " << xruns << std::endl;
    std::cout << "engine time per block: mean " << juce::String (source.getTotalBlockMicroseconds() / (double) blocks, 1)
              << " us, longest " << juce::String (source.getLongestBlockMicroseconds(), 1) << " us (a block lasts "
              << juce::String (blockMicroseconds, 1) << " us); blocks longer than a block's time: " << source.getLateBlocks()
              << "; the device manager's CPU use at most " << juce::String (100.0 * busiest, 2) << " % of the block time"
              << std::endl;
    return finish (0);
}
} // namespace

int main (int argc, char* argv[])
{
    const CommandLineArguments commandLine (argc, argv);
    if (! commandLine.getRefused().isEmpty())
        return fail (commandLine.getRefused().joinIntoString ("; "), 2);
    const auto& args = commandLine.getCheckedArguments();
    if (args.contains ("--help"))
    {
        usage (std::cout);
        return 0;
    }

    Options options;
    juce::String error;
    if (! parse (args, options, error))
    {
        usage();
        return fail (error, 2);
    }

    int result = 0;
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        result = run (options);
        EngineObjects::deleteAll();
    }
    return result;
}
