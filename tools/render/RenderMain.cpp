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
#include "audio/LoopTrainer.h"
#include "audio/MixRenderer.h"
#include "audio/SeatPlacement.h"
#include "audio/StageLayout.h"
#include "audio/Spotlight.h"
#include "bookmarks/BookmarkDocument.h"
#include "core/CommandLineArguments.h"
#include "core/SafeXml.h"
#include "audio/PlaybackEngine.h"
#include "pieces/EngineObjects.h"
#include "pieces/GlobalPieceLoader.h"
#include "pieces/PieceDataManager.h"
#include "transport/BarNavigator.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <iostream>
#include <thread>

namespace
{
// Holds the command line as parse reads it and run uses it. A negative number, an empty string, an
// empty list or an empty File means the option was not given, so run tests for those values.
struct Options
{
    juce::File piece, output;
    // speed is an offset in percent from the recording's own speed, so 0 leaves it alone. The
    // trainer's speeds count the recording as 100 and go through LoopTrainer::toKnobPercent first.
    int sampleRate = 44100, blockSize = 512, speed = 0;
    std::vector<int> blockSizes; // the device changing its period: one size per block, in turn
    juce::File bookmark;
    bool realtime = false;
    // --seconds accepts 0 and upwards, so -1 cannot be typed and stays distinct from a requested
    // length of 0.
    double volume = 0.0, seconds = -1.0;
    // Bars count from 0, and loopTo is the bar where the loop stops, not the last one played:
    // --loop 4 8 covers bars 4, 5, 6 and 7.
    int startBar = -1, loopFrom = -1, loopTo = -1;
    // Plain text until run has opened the piece, because the names are matched against the mix
    // nodes there.
    juce::StringArray mutes, solos, gains;
    bool stats = false;
    int bits = 32;
    bool once = false;
    int countIn = 0;
    juce::String trainerSpeed, trainerFade, spotlight;
    bool seat = false;
};

// Goes to the error stream after a bad command line; main passes standard output for --help, so
// the text can be piped.
void usage (std::ostream& out = std::cerr)
{
    out << "usage: quintara-render PIECE_FOLDER OUT.wav|OUT.flac|OUT.ogg [--sample-rate HZ] [--block-size N] [--speed PERCENT]\n"
                 "                       [--volume DB] [--mute NAME]... [--solo NAME]... [--gain NAME=DB]...\n"
                 "                       [--seconds S] [--start-bar I] [--loop I J] [--block-sizes A,B,...]\n"
                 "                       [--bookmark FILE.qntb] [--realtime] [--stats] [--bits 16|24|32] [--once]\n"
                 "                       [--count-in BEATS] [--trainer-speed FROM:TO:STEP] [--trainer-fade NODE:DB]\n"
                 "                       [--spotlight NODE[:DB]] [--seat]\n"
                 "  --once with --loop: one pass of the loop, from its start to its end (the player's\n"
                 "  practice-mix export)\n"
                 "  --count-in BEATS: 1 to 12 clicks before playing and before every pass of the loop, a\n"
                 "  beat being the bar about to play divided by BEATS, at the speed\n"
                 "  --trainer-speed FROM:TO:STEP: with --loop, the first pass at FROM % of the recording's\n"
                 "  speed, each next one STEP % nearer TO (67 to 133)\n"
                 "  --trainer-fade NODE:DB: with --loop, the mix node lowered by DB after every pass until\n"
                 "  it is silent\n"
                 "  --spotlight NODE[:DB]: every other node lowered by DB (6 to 30, 12 when not given)\n"
                 "  --seat: listening from a seat: each stem placed left to right and lowered from the\n"
                 "  front to the back as its instrument stands on the piece's stage (its stored layout,\n"
                 "  or the standard seating)\n";
}

// Returns the code it is given, so a caller can report and leave in one statement. Code 1 is for
// files that cannot be read or written, 2 for a command line that does not fit.
int fail (const juce::String& message, int code = 1)
{
    std::cerr << "quintara-render: " << message << std::endl;
    return code;
}

// Reads the arguments in one pass without touching a file. When it returns false, error is set and
// options may be half filled. A repeated single-value option keeps its last value, while --mute,
// --solo, --gain and --block-sizes add to their lists.
bool parse (const juce::StringArray& args, Options& options, juce::String& error)
{
    juce::StringArray positional;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        // Every option whose branch below reads args[++i] has to be named here. JUCE returns an
        // empty string for an index past the end, so an option left out would get an empty value
        // instead of the "needs a value" message.
        const bool takesValue = arg == "--sample-rate" || arg == "--block-size" || arg == "--speed" || arg == "--volume"
                             || arg == "--seconds" || arg == "--mute" || arg == "--solo" || arg == "--gain"
                             || arg == "--start-bar" || arg == "--loop" || arg == "--block-sizes" || arg == "--bookmark"
                             || arg == "--bits" || arg == "--count-in" || arg == "--trainer-speed"
                             || arg == "--trainer-fade" || arg == "--spotlight";
        // --loop reads two words, so "--loop 4" at the end passes the first test and is caught by
        // the second. The value itself is not inspected, which lets "--volume -6" through although
        // it begins with a dash.
        if ((takesValue && i + 1 >= args.size()) || (arg == "--loop" && i + 2 >= args.size()))
        {
            error = arg + " needs a value";
            return false;
        }

        double v = 0.0;
        if (arg == "--sample-rate")
        {
            // The increment steps over the value, so the next turn of the loop does not take it
            // for an option or a path.
            if (! CommandLineArguments::number (arg, args[++i], 8000, 384000, v, error))
                return false;
            options.sampleRate = (int) v;
        }
        else if (arg == "--block-size")
        {
            if (! CommandLineArguments::number (arg, args[++i], 16, 8192, v, error))
                return false;
            options.blockSize = (int) v;
        }
        else if (arg == "--speed")
        {
            // The cast below cuts towards zero, so -12.5 becomes -12.
            if (! CommandLineArguments::number (arg, args[++i], -33, 33, v, error))
                return false;
            options.speed = (int) v;
        }
        else if (arg == "--volume")
        {
            if (! CommandLineArguments::number (arg, args[++i], -100, 40, options.volume, error))
                return false;
        }
        else if (arg == "--seconds")
        {
            if (! CommandLineArguments::number (arg, args[++i], 0, 86400, options.seconds, error))
                return false;
        }
        else if (arg == "--start-bar")
        {
            if (! CommandLineArguments::number (arg, args[++i], 0, 1000000, v, error))
                return false;
            options.startBar = (int) v;
        }
        else if (arg == "--loop")
        {
            double to = 0.0;
            if (! CommandLineArguments::number (arg, args[++i], 0, 1000000, v, error) || ! CommandLineArguments::number (arg, args[++i], 1, 1000000, to, error))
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
                // Sizes are appended in the order typed: "64,512" gives 64, then 512. The range is
                // wider than that of --block-size, down to a single frame.
                if (! CommandLineArguments::number (arg, size, 1, 65536, v, error))
                    return false;
                options.blockSizes.push_back ((int) v);
            }
        }
        else if (arg == "--bits")
        {
            const auto text = args[++i].trim();
            // Compared as text, so "16.0" is refused as well as other depths. The increment has
            // already happened, so args[i] in the message is the value and not the option.
            if (text != "16" && text != "24" && text != "32")
            {
                error = "--bits takes 16, 24 or 32, not \"" + args[i] + "\"";
                return false;
            }
            options.bits = text.getIntValue();
        }
        else if (arg == "--count-in")
        {
            if (! CommandLineArguments::number (arg, args[++i], CountIn::minBeats, CountIn::maxBeats, v, error))
                return false;
            // A range check alone would let 2.5 through and the cast would quietly make it 2; the
            // digits-only test refuses it, and 4.0 too.
            if (! args[i].trim().containsOnly ("0123456789"))
            {
                error = "--count-in takes a whole number of beats from 1 to 12, not \"" + args[i] + "\"";
                return false;
            }
            options.countIn = (int) v;
        }
        else if (arg == "--trainer-speed")
            options.trainerSpeed = args[++i];
        else if (arg == "--trainer-fade")
            options.trainerFade = args[++i];
        else if (arg == "--spotlight")
            options.spotlight = args[++i];
        else if (arg == "--bookmark")
            options.bookmark = CommandLineArguments::absolutePath (args[++i]);
        else if (arg == "--once")
            options.once = true;
        else if (arg == "--seat")
            options.seat = true;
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
            // Has to stay behind the known options, since they all begin with two dashes as well.
            // A word with a single dash does not match and lands among the positional arguments.
            error = "unknown option " + arg;
            return false;
        }
        else
            positional.add (arg);
    }

    // Options may stand before, between or after the two paths; only the order of the paths
    // counts, piece first and output second.
    if (positional.size() != 2)
    {
        error = "a piece folder and an output file are needed";
        return false;
    }

    options.piece = CommandLineArguments::absolutePath (positional[0]);
    options.output = CommandLineArguments::absolutePath (positional[1]);
    return true;
}

// Finds the first node whose name matches exactly, upper and lower case included. An empty name
// matches nothing, even if a node has no name, so "--gain =3" is refused rather than applied to
// such a node. Returns nullptr when there is no match.
AudioController* findNode (const juce::String& name)
{
    for (auto* node : AudioController::allNodes())
        if (node->getName() == name && name.isNotEmpty())
            return node;
    return nullptr;
}

// Takes the values by copy because it sorts them; the caller's list stays in block order, which
// the report needs for its first block. With 5 values and a share of 0.5 the index is 2.5 cut to
// 2, the middle one. An empty list gives 0.
double percentile (std::vector<double> values, double share)
{
    if (values.empty())
        return 0.0;
    std::sort (values.begin(), values.end());
    // The limit matters at the top end: a share of 1.0 over 5 values would give index 5, one past
    // the last.
    return values[(size_t) juce::jlimit (0, (int) values.size() - 1, (int) (share * (double) values.size()))];
}

// Opens the piece, applies the options to the engine and the mix, renders, then reports. The
// options are checked against the opened piece before the writer is created, and the returned
// value becomes the exit code.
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
    // The engine has to be attached first, since the checks below expect opening the folder to
    // have put the tracks into it.
    loader->openFolder (options.piece.getFullPathName());

    const int expectedTracks = audioFiles.size();
    // Compares the engine's tracks with the files found in the folder: 12 files and 11 tracks give
    // "1 of 12 refused". Without this the mix would be written with a part missing.
    if (engine.getNumTracks() < expectedTracks)
        return fail ("cannot read an audio file of " + audioFolder.getFullPathName() + ": "
                     + juce::String (expectedTracks - engine.getNumTracks()) + " of " + juce::String (expectedTracks)
                     + " refused (see above)");
    // A track can be present and still have no reader, which the count above does not show. Here
    // the message can name the file.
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
        // Without an equals sign upToFirstOccurrenceOf returns the whole text, so "Violin" alone
        // would find its node; the second test refuses it. "Violin=-6" splits into the name and
        // -6.
        if (node == nullptr || ! setting.containsChar ('='))
            return fail ("--gain takes NAME=DB with a mix node's name, not \"" + setting + "\"", 2);
        double decibels = 0.0;
        juce::String error;
        if (! CommandLineArguments::number ("--gain", setting.fromFirstOccurrenceOf ("=", false, false), -100, 40, decibels, error))
            return fail (error, 2);
        // The level is set, not added to the node's present one, so the last --gain for a node
        // wins.
        node->volume = decibels;
    }

    auto* bars = BarNavigator::getInstance();
    const int numBars = bars->getNumBars();
    if (options.startBar >= 0 && options.startBar >= numBars)
        return fail ("--start-bar " + juce::String (options.startBar) + ": the piece has " + juce::String (numBars) + " bars", 2);
    // With 40 bars, --loop 36 40 is valid and runs to the end of the piece, while --loop 40 41 is
    // not.
    if (options.loopFrom >= 0 && (options.loopFrom >= options.loopTo || options.loopTo > numBars))
        return fail ("--loop needs 0 <= I < J <= " + juce::String (numBars) + " (the number of bars)", 2);

    // The loop range as the range controls give it: from the start of bar I to the start
    // of bar J, the number of bars standing for the end of the piece.
    if (options.once && options.loopFrom < 0)
        return fail ("--once needs --loop", 2);
    // With --once the engine's loop stays untouched here; the range becomes the renderer's start
    // and end further down.
    if (options.loopFrom >= 0 && ! options.once)
    {
        const auto length = (double) engine.getLength();
        // The engine takes the range as fractions of the piece, hence the doubles: a bar starting
        // at frame 250000 of 1000000 gives 0.25, where integer division would give 0. The end of
        // the piece is 1.0 directly, as no bar starts there.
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
        // Runs after --mute, --solo, --gain and --loop, so where both set the same thing the
        // bookmark has the later word.
        BookmarkDocument::applyToEngine (*bookmarkDocument, engine, *InstrumentMapper::getInstance());
    }

    // The trainers and the spotlight, checked before anything plays.
    LoopTrainer::Settings trainerSettings;
    if (options.trainerSpeed.isNotEmpty())
    {
        // The settings so far go in and a changed set comes back, so the fade parsed below adds to
        // the speed ramp instead of replacing it.
        const auto parsed = LoopTrainer::parseSpeedRamp (options.trainerSpeed, trainerSettings);
        if (! parsed)
            return fail ("--trainer-speed takes FROM:TO:STEP, speeds from " + juce::String (LoopTrainer::minSpeedPercent) + " to "
                             + juce::String (LoopTrainer::maxSpeedPercent) + " % and a step from " + juce::String (LoopTrainer::minSpeedStep)
                             + " to " + juce::String (LoopTrainer::maxSpeedStep) + " (\"70:100:5\"), not \"" + options.trainerSpeed + "\"",
                         2);
        // Only a speed other than 0 can be noticed, as 0 is also the default.
        if (options.speed != 0)
            return fail ("--trainer-speed sets the speed of every pass: leave out --speed", 2);
        trainerSettings = *parsed;
    }
    if (options.trainerFade.isNotEmpty())
    {
        const auto parsed = LoopTrainer::parseFade (options.trainerFade, trainerSettings);
        // Text that does not parse leaves node null, so bad syntax, an unknown name and a node
        // with nothing in this piece share one message.
        const auto* node = parsed ? LoopTrainer::findNode (*InstrumentMapper::getInstance(), parsed->fadeNode) : nullptr;
        if (node == nullptr || ! node->hasPresentChild())
            return fail ("--trainer-fade takes NODE:DB with the name of a mix node that plays in the piece and 1 to 24 dB, not \""
                             + options.trainerFade + "\"",
                         2);
        trainerSettings = *parsed;
    }
    const bool training = trainerSettings.speedOn || trainerSettings.fadeOn;
    // The trainers step when a pass of the loop completes, so they need one that repeats. The test
    // looks at --loop itself; a range that comes from a bookmark does not count.
    if (training && (options.loopFrom < 0 || options.once))
        return fail ("--trainer-speed and --trainer-fade need --loop without --once", 2);

    if (options.spotlight.isNotEmpty())
    {
        const auto name = options.spotlight.upToFirstOccurrenceOf (":", false, false);
        // The user types a positive amount of lowering, while Spotlight's constants and setter use
        // negative decibels, so the sign is turned on the way in and again on the way out:
        // "Flute:18" reads 18 and sets -18.
        double depth = -Spotlight::defaultDecibels;
        juce::String error;
        if (options.spotlight.containsChar (':')
            && ! CommandLineArguments::number ("--spotlight", options.spotlight.fromFirstOccurrenceOf (":", false, false), -Spotlight::shallowestDecibels,
                         -Spotlight::deepestDecibels, depth, error))
            return fail (error, 2);
        auto& spotlight = InstrumentMapper::getInstance()->getSpotlight();
        spotlight.setDepthDecibels ((float) -depth);
        auto* node = InstrumentMapper::getInstance()->findNode (name);
        // Two refusals end here: no node has the name, or the spotlight does not accept the node.
        if (node == nullptr || ! spotlight.setNode (node))
            return fail ("--spotlight takes NODE[:DB] with the name of a mix node that plays in the piece, not \"" + options.spotlight
                             + "\"",
                         2);
    }

    // The stage as the views window would show it for the piece: its stored positions
    // (read with its metadata when it opened), or the standard seating.
    if (options.seat)
    {
        auto& catalogue = *InstrumentMapper::getInstance();
        // Held in a local because positions points into this document and must not outlive it. No
        // document or no such child leaves positions null, which selects the standard seating.
        const auto document = PieceDataManager::getInstance()->createDocument();
        const auto* positions = document != nullptr ? document->getChildByName ("POSITIONS_INSTRUMENTS_GRID") : nullptr;
        // The places are handed to the mix before the engine is told to use them.
        SeatPlacement::apply (SeatPlacement::place (StageLayout::tilesFor (catalogue, positions)), catalogue);
        engine.setSeatPlacement (true);
    }

    if (options.countIn > 0)
    {
        // A count-in beat is a fraction of the bar about to play, so the engine needs to know
        // where the bars start. A bar of 88200 frames with 4 beats gives clicks 22050 frames apart
        // at the recorded speed.
        std::vector<juce::int64> starts;
        for (const auto& bar : bars->getBars())
            starts.push_back (bar.start);
        engine.setBarStarts (std::move (starts));
        engine.setCountInBeats (options.countIn);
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
    // Replaces a --start-bar given as well: one pass begins at the loop's first bar.
    if (options.once)
    {
        settings.start = bars->barStart (options.loopFrom);
        settings.end = options.loopTo >= numBars ? engine.getLength() : bars->barStart (options.loopTo);
    }
    settings.settleBeforePlaying = bookmarkDocument != nullptr;

    juce::String error;
    std::shared_ptr<std::atomic<bool>> writeFailed;
    // Created only after the options have been checked, so a mistyped one does not touch an
    // existing output file. The shared flag outlives the writer and can be read after it is gone.
    auto writer = MixRenderer::createWriter (options.output, options.sampleRate, options.bits, error, writeFailed);
    if (writer == nullptr)
        return fail (error);

    // Wall-clock time per block, and the rendering thread's own CPU time: on a busy machine
    // the first also counts the time the thread was not running at all.
    std::vector<double> microseconds, cpuMicroseconds;
    // The clock counts the calling thread only, so both readings have to be taken on the thread
    // that renders. Seconds and nanoseconds are joined into microseconds: 250000 ns gives 250.
    auto threadCpuMicroseconds = [] {
        timespec now {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
        return 1.0e6 * (double) now.tv_sec + 1.0e-3 * (double) now.tv_nsec;
    };
    const auto origin = std::chrono::steady_clock::now();
    double cpuBegin = 0.0;
    std::chrono::steady_clock::time_point begin;

    // The trainers run as the player runs them: the run begins as playing starts, and each
    // pass the engine completes steps the speed and the fade before the next block.
    LoopTrainer trainer;
    int passesSeen = 0;
    // An empty value means the pass changes no speed, and the engine is left as it is.
    auto applySpeed = [&engine] (std::optional<int> speed) {
        if (! speed)
            return;
        engine.setTempoPercent (LoopTrainer::toKnobPercent (*speed));
        engine.requestStretching (LoopTrainer::toKnobPercent (*speed));
    };
    if (training)
    {
        trainer.setSettings (trainerSettings);
        const auto first = trainer.begin (LoopTrainer::findNode (*InstrumentMapper::getInstance(), trainerSettings.fadeNode));
        // The first speed travels in the settings because the renderer sets the speed from them
        // when it starts; later ones go straight to the engine through applySpeed.
        if (first)
            settings.speedPercent = LoopTrainer::toKnobPercent (*first);
    }

    MixRenderer::Hooks hooks;
    hooks.beforeBlock = [&] (juce::int64 written) {
        // A short loop can complete several passes within one block, so the trainer is stepped
        // once for each and not once per block. This happens before the clocks are read and stays
        // out of the timings.
        if (training)
            for (const int passes = engine.getLoopPassesCompleted(); passesSeen < passes; ++passesSeen)
                applySpeed (trainer.passCompleted());
        if (options.realtime)
            std::this_thread::sleep_until (origin + std::chrono::duration<double> ((double) written / options.sampleRate));
        // Read after the sleep, so that waiting for the block's due time is not measured as work.
        cpuBegin = options.stats ? threadCpuMicroseconds() : 0.0;
        begin = std::chrono::steady_clock::now();
    };
    hooks.afterBlock = [&] (int) {
        // Taken first, so that storing the results does not count towards the block's wall time.
        const auto end = std::chrono::steady_clock::now();
        if (options.stats)
        {
            microseconds.push_back (std::chrono::duration<double, std::micro> (end - begin).count());
            cpuMicroseconds.push_back (threadCpuMicroseconds() - cpuBegin);
        }
    };

    const auto result = MixRenderer::render (engine, settings, *writer, hooks);
    trainer.end();
    // JUCE writers finish the file when destroyed, and that last write can fail too. The flag is
    // therefore read only after this line.
    writer.reset();
    if (result.error.isNotEmpty() || writeFailed->load())
        return fail ("cannot write " + options.output.getFullPathName() + " (is the disk full?)");
    const auto written = result.frames;

    std::cout << "wrote " << written << " frames (" << juce::String ((double) written / options.sampleRate, 3) << " s) to "
              << options.output.getFullPathName() << std::endl;

    // A run that renders no block leaves the lists empty, and front() and max_element below need
    // at least one value.
    if (options.stats && ! microseconds.empty())
    {
        // The time one block lasts when played: 512 frames at 44100 Hz give about 11610 us, so a
        // block that took 2322 us shows as 20 %. --block-size is the base even when --block-sizes
        // varies the period.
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
            // The lists are still in the order of playing here, so front() is the first block,
            // which is shown apart from the percentiles.
            std::cout << " first block " << juce::String (values->front(), 1) << " us ("
                      << juce::String (100.0 * values->front() / blockMicroseconds, 2) << " %)" << std::endl;
        }
        std::cout << "  (percentages of a " << juce::String (blockMicroseconds / 1000.0, 2) << " ms block)" << std::endl;
    }

    // The loader outlives the engine, which is a local of this function, so its pointer is cleared
    // before the engine is destroyed.
    loader->setEngine (nullptr);
    return 0;
}
} // namespace

// Exits with 0 on success, 1 when a file or the piece cannot be used and 2 for a bad command line.
int main (int argc, char* argv[])
{
    const CommandLineArguments commandLine (argc, argv);
    if (! commandLine.getRefused().isEmpty())
        return fail (commandLine.getRefused().joinIntoString ("; "), 2);
    const auto& args = commandLine.getCheckedArguments();
    // Looked for before parsing, so it works without the two paths and wins wherever it stands.
    if (args.contains ("--help"))
    {
        usage (std::cout);
        return 0;
    }

    Options options;
    juce::String error;
    if (! parse (args, options, error))
    {
        // The usage text is long, so it comes first and leaves the actual error as the last line
        // on the terminal.
        usage();
        return fail (error, 2);
    }

    const int result = run (options);

    // The engine has been destroyed by the time run returns, so the shared objects go after it and
    // not while it may still use them. The result is kept in a local so that this happens on
    // failure too.
    EngineObjects::deleteAll();
    return result;
}
