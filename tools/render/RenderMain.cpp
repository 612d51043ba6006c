// quintara-render PIECE_FOLDER OUT.wav [options]
//
// Plays a piece folder through the playback engine with no audio device, no GUI and no
// message loop, and writes what the device would have received: a stereo WAV (32-bit
// float, or --bits 16 or 24), FLAC (24-bit) or Ogg Vorbis, by the output's extension. It
// opens the piece through the piece loader, presses play at the first block, as the play
// button does, and drives the same per-block chain as the device callback, through the
// renderer the player's practice-mix export uses.

#include <juce_audio_formats/juce_audio_formats.h>

#include "audio/InstrumentMapper.h"
#include "audio/MixRenderer.h"
#include "bookmarks/BookmarkDocument.h"
#include "core/CommandLineArguments.h"
#include "core/SafeXml.h"
#include "audio/PlaybackEngine.h"
#include "pieces/EngineObjects.h"
#include "pieces/GlobalPieceLoader.h"
#include "transport/BarNavigator.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <iostream>
#include <thread>

namespace
{
struct Options
{
    juce::File piece, output;
    int sampleRate = 44100, blockSize = 512, speed = 0;
    std::vector<int> blockSizes; // the device changing its period: one size per block, in turn
    juce::File bookmark;
    bool realtime = false;
    double volume = 0.0, seconds = -1.0;
    int startBar = -1, loopFrom = -1, loopTo = -1;
    juce::StringArray mutes, solos, gains;
    bool stats = false;
    int bits = 32;
    bool once = false;
};

void usage()
{
    std::cerr << "usage: quintara-render PIECE_FOLDER OUT.wav|OUT.flac|OUT.ogg [--sample-rate HZ] [--block-size N] [--speed PERCENT]\n"
                 "                       [--volume DB] [--mute NAME]... [--solo NAME]... [--gain NAME=DB]...\n"
                 "                       [--seconds S] [--start-bar I] [--loop I J] [--block-sizes A,B,...]\n"
                 "                       [--bookmark FILE.qntb] [--realtime] [--stats] [--bits 16|24|32] [--once]\n"
                 "  --once with --loop: one pass of the loop, from its start to its end (the player's\n"
                 "  practice-mix export)\n";
}

int fail (const juce::String& message, int code = 1)
{
    std::cerr << "quintara-render: " << message << std::endl;
    return code;
}

/** A number within [low, high], or an error message. */
bool number (const juce::String& option, const juce::String& text, double low, double high, double& result,
             juce::String& error)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789.-+eE") || trimmed.getDoubleValue() < low
        || trimmed.getDoubleValue() > high)
    {
        error = option + " takes a number from " + juce::String (low) + " to " + juce::String (high) + ", not \"" + text + "\"";
        return false;
    }
    result = trimmed.getDoubleValue();
    return true;
}

bool parse (const juce::StringArray& args, Options& options, juce::String& error)
{
    juce::StringArray positional;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        const bool takesValue = arg == "--sample-rate" || arg == "--block-size" || arg == "--speed" || arg == "--volume"
                             || arg == "--seconds" || arg == "--mute" || arg == "--solo" || arg == "--gain"
                             || arg == "--start-bar" || arg == "--loop" || arg == "--block-sizes" || arg == "--bookmark"
                             || arg == "--bits";
        if ((takesValue && i + 1 >= args.size()) || (arg == "--loop" && i + 2 >= args.size()))
        {
            error = arg + " needs a value";
            return false;
        }

        double v = 0.0;
        if (arg == "--sample-rate")
        {
            if (! number (arg, args[++i], 8000, 384000, v, error))
                return false;
            options.sampleRate = (int) v;
        }
        else if (arg == "--block-size")
        {
            if (! number (arg, args[++i], 16, 8192, v, error))
                return false;
            options.blockSize = (int) v;
        }
        else if (arg == "--speed")
        {
            if (! number (arg, args[++i], -33, 33, v, error))
                return false;
            options.speed = (int) v;
        }
        else if (arg == "--volume")
        {
            if (! number (arg, args[++i], -100, 40, options.volume, error))
                return false;
        }
        else if (arg == "--seconds")
        {
            if (! number (arg, args[++i], 0, 86400, options.seconds, error))
                return false;
        }
        else if (arg == "--start-bar")
        {
            if (! number (arg, args[++i], 0, 1000000, v, error))
                return false;
            options.startBar = (int) v;
        }
        else if (arg == "--loop")
        {
            double to = 0.0;
            if (! number (arg, args[++i], 0, 1000000, v, error) || ! number (arg, args[++i], 1, 1000000, to, error))
                return false;
            options.loopFrom = (int) v;
            options.loopTo = (int) to;
        }
        else if (arg == "--block-sizes")
        {
            const auto list = juce::StringArray::fromTokens (args[++i], ",", "");
            if (list.isEmpty())
            {
                error = "--block-sizes takes sizes separated by commas";
                return false;
            }
            for (const auto& size : list)
            {
                if (! number (arg, size, 1, 65536, v, error))
                    return false;
                options.blockSizes.push_back ((int) v);
            }
        }
        else if (arg == "--bits")
        {
            const auto text = args[++i].trim();
            if (text != "16" && text != "24" && text != "32")
            {
                error = "--bits takes 16, 24 or 32, not \"" + args[i] + "\"";
                return false;
            }
            options.bits = text.getIntValue();
        }
        else if (arg == "--bookmark")
            options.bookmark = CommandLineArguments::absolutePath (args[++i]);
        else if (arg == "--once")
            options.once = true;
        else if (arg == "--realtime")
            options.realtime = true;
        else if (arg == "--mute")
            options.mutes.add (args[++i]);
        else if (arg == "--solo")
            options.solos.add (args[++i]);
        else if (arg == "--gain")
            options.gains.add (args[++i]);
        else if (arg == "--stats")
            options.stats = true;
        else if (arg.startsWith ("--"))
        {
            error = "unknown option " + arg;
            return false;
        }
        else
            positional.add (arg);
    }

    if (positional.size() != 2)
    {
        error = "a piece folder and an output file are needed";
        return false;
    }

    options.piece = CommandLineArguments::absolutePath (positional[0]);
    options.output = CommandLineArguments::absolutePath (positional[1]);
    return true;
}

AudioController* findNode (const juce::String& name)
{
    for (auto* node : AudioController::allNodes())
        if (node->getName() == name && name.isNotEmpty())
            return node;
    return nullptr;
}

double percentile (std::vector<double> values, double share)
{
    if (values.empty())
        return 0.0;
    std::sort (values.begin(), values.end());
    return values[(size_t) juce::jlimit (0, (int) values.size() - 1, (int) (share * (double) values.size()))];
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
    // Faster than real time the files are read on this thread, as there is nothing to
    // hide the decoding from; --realtime measures the audio thread as a device drives it,
    // paced, with the read-ahead thread decoding.
    engine.setReadAhead (options.realtime);
    engine.setOfflineRendering (! options.realtime);
    engine.prepare (options.blockSize, options.sampleRate);

    auto* loader = GlobalPieceLoader::getInstance();
    loader->setEngine (&engine);
    loader->openFolder (options.piece.getFullPathName());

    const int expectedTracks = audioFiles.size();
    if (engine.getNumTracks() < expectedTracks)
        return fail ("cannot read an audio file of " + audioFolder.getFullPathName() + ": "
                     + juce::String (expectedTracks - engine.getNumTracks()) + " of " + juce::String (expectedTracks)
                     + " refused (see above)");
    for (int i = 0; i < engine.getNumTracks(); ++i)
        if (! engine.getTrack (i)->hasReader())
            return fail ("cannot read an audio file of " + audioFolder.getFullPathName() + " ("
                         + engine.getTrack (i)->getFile().getFileName() + ")");

    for (const auto& name : options.mutes)
    {
        auto* node = findNode (name);
        if (node == nullptr)
            return fail ("no mix node named " + name, 2);
        node->setMute (true);
    }
    for (const auto& name : options.solos)
    {
        auto* node = findNode (name);
        if (node == nullptr)
            return fail ("no mix node named " + name, 2);
        node->setSolo (true);
    }
    for (const auto& setting : options.gains)
    {
        auto* node = findNode (setting.upToFirstOccurrenceOf ("=", false, false));
        if (node == nullptr || ! setting.containsChar ('='))
            return fail ("--gain takes NAME=DB with a mix node's name, not \"" + setting + "\"", 2);
        double decibels = 0.0;
        juce::String error;
        if (! number ("--gain", setting.fromFirstOccurrenceOf ("=", false, false), -100, 40, decibels, error))
            return fail (error, 2);
        node->volume = decibels;
    }

    auto* bars = BarNavigator::getInstance();
    const int numBars = bars->getNumBars();
    if (options.startBar >= 0 && options.startBar >= numBars)
        return fail ("--start-bar " + juce::String (options.startBar) + ": the piece has " + juce::String (numBars) + " bars", 2);
    if (options.loopFrom >= 0 && (options.loopFrom >= options.loopTo || options.loopTo > numBars))
        return fail ("--loop needs 0 <= I < J <= " + juce::String (numBars) + " (the number of bars)", 2);

    // The loop range as the range controls give it: from the start of bar I to the start
    // of bar J, the number of bars standing for the end of the piece.
    if (options.once && options.loopFrom < 0)
        return fail ("--once needs --loop", 2);
    if (options.loopFrom >= 0 && ! options.once)
    {
        const auto length = (double) engine.getLength();
        const double upper = options.loopTo >= numBars ? 1.0 : (double) bars->barStart (options.loopTo) / length;
        engine.setLoopRange ((double) bars->barStart (options.loopFrom) / length, upper);
        engine.setLoopEnabled (true);
    }

    // A bookmark is applied as the player applies one: range, seek and mix.
    std::unique_ptr<juce::XmlElement> bookmarkDocument;
    if (options.bookmark != juce::File())
    {
        auto read = SafeXml::read (options.bookmark, SafeXml::Kind::bookmark);
        if (! read)
            return fail ("cannot read the bookmark " + options.bookmark.getFullPathName() + ": " + read.failure);
        bookmarkDocument = std::move (read.root);
        BookmarkDocument::applyToEngine (*bookmarkDocument, engine, *InstrumentMapper::getInstance());
    }

    MixRenderer::Settings settings;
    settings.sampleRate = options.sampleRate;
    settings.blockSize = options.blockSize;
    settings.blockSizes = options.blockSizes;
    settings.speedPercent = options.speed;
    settings.volumeDb = (float) options.volume;
    settings.seconds = options.seconds;
    // The start bar (or the bookmark's position) is sought before play; one pass of a loop
    // plays from its first bar to its end.
    settings.start = options.startBar >= 0 ? bars->barStart (options.startBar) : -1;
    if (options.once)
    {
        settings.start = bars->barStart (options.loopFrom);
        settings.end = options.loopTo >= numBars ? engine.getLength() : bars->barStart (options.loopTo);
    }
    settings.settleBeforePlaying = bookmarkDocument != nullptr;

    juce::String error;
    std::shared_ptr<std::atomic<bool>> writeFailed;
    auto writer = MixRenderer::createWriter (options.output, options.sampleRate, options.bits, error, writeFailed);
    if (writer == nullptr)
        return fail (error);

    // Wall-clock time per block, and the rendering thread's own CPU time: on a busy machine
    // the first also counts the time the thread was not running at all.
    std::vector<double> microseconds, cpuMicroseconds;
    auto threadCpuMicroseconds = [] {
        timespec now {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
        return 1.0e6 * (double) now.tv_sec + 1.0e-3 * (double) now.tv_nsec;
    };
    const auto origin = std::chrono::steady_clock::now();
    double cpuBegin = 0.0;
    std::chrono::steady_clock::time_point begin;

    MixRenderer::Hooks hooks;
    hooks.beforeBlock = [&] (juce::int64 written) {
        if (options.realtime)
            std::this_thread::sleep_until (origin + std::chrono::duration<double> ((double) written / options.sampleRate));
        cpuBegin = options.stats ? threadCpuMicroseconds() : 0.0;
        begin = std::chrono::steady_clock::now();
    };
    hooks.afterBlock = [&] (int) {
        const auto end = std::chrono::steady_clock::now();
        if (options.stats)
        {
            microseconds.push_back (std::chrono::duration<double, std::micro> (end - begin).count());
            cpuMicroseconds.push_back (threadCpuMicroseconds() - cpuBegin);
        }
    };

    const auto result = MixRenderer::render (engine, settings, *writer, hooks);
    writer.reset();
    if (result.error.isNotEmpty() || writeFailed->load())
        return fail ("cannot write " + options.output.getFullPathName() + " (is the disk full?)");
    const auto written = result.frames;

    std::cout << "wrote " << written << " frames (" << juce::String ((double) written / options.sampleRate, 3) << " s) to "
              << options.output.getFullPathName() << std::endl;

    if (options.stats && ! microseconds.empty())
    {
        const double blockMicroseconds = 1.0e6 * options.blockSize / options.sampleRate;
        for (auto [kind, values] : { std::pair { "wall", &microseconds }, std::pair { "cpu", &cpuMicroseconds } })
        {
            std::cout << "  " << kind << " time per block:";
            for (auto [label, share] : { std::pair { "median", 0.5 }, std::pair { "99th percentile", 0.99 }, std::pair { "maximum", 1.0 } })
            {
                const double value = share >= 1.0 ? *std::max_element (values->begin(), values->end()) : percentile (*values, share);
                std::cout << " " << label << " " << juce::String (value, 1) << " us (" << juce::String (100.0 * value / blockMicroseconds, 2)
                          << " %),";
            }
            std::cout << " first block " << juce::String (values->front(), 1) << " us ("
                      << juce::String (100.0 * values->front() / blockMicroseconds, 2) << " %)" << std::endl;
        }
        std::cout << "  (percentages of a " << juce::String (blockMicroseconds / 1000.0, 2) << " ms block)" << std::endl;
    }

    loader->setEngine (nullptr);
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    const CommandLineArguments commandLine (argc, argv);
    if (! commandLine.getRefused().isEmpty())
        return fail (commandLine.getRefused().joinIntoString ("; "), 2);
    const auto& args = commandLine.getCheckedArguments();

    Options options;
    juce::String error;
    if (! parse (args, options, error))
    {
        usage();
        return fail (error, 2);
    }

    const int result = run (options);

    EngineObjects::deleteAll();
    return result;
}
