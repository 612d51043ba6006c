#include <gtest/gtest.h>

#include "app/PracticeMixExport.h"
#include "audio/InstrumentMapper.h"
#include "audio/SeatPlacement.h"
#include "audio/StageLayout.h"
#include "localisation/Captions.h"
#include "pieces/GlobalPieceLoader.h"
#include "pieces/LibraryPaths.h"
#include "transport/BarNavigator.h"
#include "transport/InstrumentPlayer.h"
#include "../support/GeneratedPiece.h"
#include "../support/MessageLoop.h"
#include "../support/ScopedFileSizeLimit.h"
#include "../support/ScopedHome.h"
#include "../support/ScriptedDialogs.h"

#include <cmath>

namespace
{
constexpr double rate = 44100.0;
constexpr juce::int64 barLength = 22050; // four bars of half a second

/** A store piece of three stems (flute, horn, violins) with four bars of half a second,
    recorded at pieceRate (44.1 kHz unless said), open in the player. */
struct ExportWorld
{
    ScopedHome home;
    const PieceId id { false, "Bach", "Bach_Practice_Piece" };
    juce::File folder = LibraryPaths::pieceFolder (id);
    InstrumentPlayer* player = InstrumentPlayer::getInstance();
    GlobalPieceLoader* loader = GlobalPieceLoader::getInstance();

    /** The three stems into pieceFolder's "Audio Files", recorded at pieceRate, every one
        silent before restUntil. */
    static void writeStems (const juce::File& pieceFolder, double pieceRate = rate, juce::int64 restUntil = 0)
    {
        const auto audio = pieceFolder.getChildFile ("Audio Files");
        audio.createDirectory();
        auto sine = [pieceRate, restUntil] (double hz, float level) {
            return [hz, level, pieceRate, restUntil] (int channel, juce::int64 frame) {
                return frame < restUntil ? 0.0f
                                         : level * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * (double) frame / pieceRate + channel);
            };
        };
        const auto bar = (juce::int64) (pieceRate / 2.0);
        GeneratedPiece::writeWav (audio.getChildFile ("001_flute.wav"), 4 * bar, sine (440.0, 0.2f), 2, 16, pieceRate);
        GeneratedPiece::writeWav (audio.getChildFile ("033_horn.wav"), 4 * bar, sine (220.0, 0.2f), 2, 16, pieceRate);
        GeneratedPiece::writeWav (audio.getChildFile ("077_violins.wav"), 4 * bar, sine (660.0, 0.2f), 1, 16, pieceRate);
    }

    explicit ExportWorld (double pieceRate = rate)
    {
        writeStems (folder, pieceRate);
        const auto bar = (juce::int64) (pieceRate / 2.0);
        juce::String bars;
        for (int i = 0; i < 4; ++i)
            bars << "<click sample=\"" << (juce::int64) i * bar << "\" index=\"" << i + 1 << "\"/>";
        folder.getChildFile ("QuinMeta.qntb").replaceWithText ("<PIECE_DATA><GLOBAL/><BARS>" + bars + "</BARS></PIECE_DATA>");

        loader->setEngine (&player->getEngine());
        loader->openPiece (id);
    }

    ~ExportWorld()
    {
        for (auto* node : AudioController::allNodes())
        {
            node->setMute (false);
            node->setSolo (false);
        }
        player->getEngine().setLoopEnabled (false);
        player->getEngine().setSeatPlacement (false);
        loader->closePiece();
        loader->setEngine (nullptr);
    }

    PracticeMixExport::Job job (int speed, float volume)
    {
        return PracticeMixExport::snapshot (player->getEngine(), folder, loader->getPieceSettings(), speed, volume);
    }

    /** quintara-render with the arguments, into out; its exit code. */
    int renderTool (const juce::File& out, juce::StringArray arguments)
    {
        arguments.insert (0, QUINTARA_RENDER_TOOL);
        arguments.insert (1, folder.getFullPathName());
        arguments.insert (2, out.getFullPathName());
        arguments.addArray ({ "--bits", "24", "--block-size", juce::String (PracticeMixExport::blockSize), "--sample-rate", "44100" });
        juce::ChildProcess tool;
        if (! tool.start (arguments))
            return -1;
        const auto output = tool.readAllProcessOutput();
        tool.waitForProcessToFinish (60000);
        const auto code = (int) tool.getExitCode();
        if (code != 0)
            ADD_FAILURE() << output;
        return code;
    }
};

juce::AudioBuffer<float> readAll (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, (int) reader->lengthInSamples, 0, true, true);
    return buffer;
}

/** The number of samples that differ between two renders, or -1 when their shapes do. */
int differences (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return -1;
    int count = 0;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            count += a.getSample (c, i) != b.getSample (c, i) ? 1 : 0;
    return count;
}
} // namespace

// What the export writes is what quintara-render writes with the same settings, sample
// for sample: the whole piece with a section muted and the master volume down, then one
// pass of the loop at 80 %, which lasts 1.25 times the range.
TEST (PracticeMixExport, WritesWhatTheRenderToolWritesWithTheSameSettings)
{
    ExportWorld w;
    ASSERT_EQ (w.player->getEngine().getNumTracks(), 3);
    juce::TemporaryFile exported (".wav"), rendered (".wav");

    for (auto* section : InstrumentMapper::getInstance()->getSections())
        if (section->getName() == "SECTION_STRINGS")
            section->setMute (true);
    juce::String error;
    auto result = PracticeMixExport::renderNow (w.job (0, -6.0f), exported.getFile(), error);
    ASSERT_TRUE (result.error.isEmpty()) << result.error << " " << error;
    ASSERT_EQ (w.renderTool (rendered.getFile(), { "--volume", "-6", "--mute", "SECTION_STRINGS" }), 0);
    const auto whole = readAll (exported.getFile());
    EXPECT_GE (whole.getNumSamples(), 4 * barLength);
    EXPECT_GT (whole.getMagnitude (0, whole.getNumSamples()), 0.05f);
    EXPECT_EQ (differences (whole, readAll (rendered.getFile())), 0);

    // The loop over bars 2 and 3, at 80 %: one pass from the start of bar 2.
    auto& engine = w.player->getEngine();
    const auto length = (double) engine.getLength();
    engine.setLoopRange ((double) barLength / length, (double) (3 * barLength) / length);
    engine.setLoopEnabled (true);
    result = PracticeMixExport::renderNow (w.job (-20, 0.0f), exported.getFile(), error);
    ASSERT_TRUE (result.error.isEmpty()) << result.error;
    const auto pass = readAll (exported.getFile());
    // 1.25 times the range, and the little silence before the sound starts (play's fade).
    EXPECT_GE (pass.getNumSamples(), (int) (1.25 * 2.0 * (double) barLength));
    EXPECT_LE (pass.getNumSamples(), (int) (1.25 * 2.0 * (double) barLength + 0.3 * rate));
    ASSERT_EQ (w.renderTool (rendered.getFile(), { "--speed", "-20", "--mute", "SECTION_STRINGS", "--loop", "1", "3", "--once" }), 0);
    EXPECT_EQ (differences (pass, readAll (rendered.getFile())), 0);

    // The sound starts within the first 0.3 s, and the pass ends with the range's end, not
    // in silence: a pass as long as the range alone would lose its last blocks to the
    // silence before the sound.
    const int fifty = (int) (0.05 * rate);
    EXPECT_GT (pass.getMagnitude (0, (int) (0.3 * rate)), 0.05f);
    EXPECT_GT (pass.getMagnitude (pass.getNumSamples() - fifty, fifty), 0.05f);
    // And at the master volume from its first block: -6 dB, not 0 dB gliding down.
    engine.setLoopEnabled (false);
    result = PracticeMixExport::renderNow (w.job (0, -6.0f), exported.getFile(), error);
    const auto quiet = readAll (exported.getFile());
    result = PracticeMixExport::renderNow (w.job (0, 0.0f), exported.getFile(), error);
    const auto full = readAll (exported.getFile());
    ASSERT_EQ (quiet.getNumSamples(), full.getNumSamples());
    const int start = (int) (0.3 * rate); // after play's fade-in
    const auto ratio = quiet.getMagnitude (0, start, fifty) / full.getMagnitude (0, start, fifty);
    EXPECT_NEAR (ratio, std::pow (10.0f, -6.0f / PlaybackEngine::masterGainDivisor), 0.02f);
}

// A piece recorded at 384 kHz, above the 192 kHz that SoundTouch takes, exports at its own
// rate, plain and at +20 %: the flute alone at its pitch and level, every sample a number,
// and the faster file shorter by the speed.
TEST (PracticeMixExport, APieceRecordedAt384kHzExportsPlainAndFaster)
{
    constexpr double pieceRate = 384000.0;
    ExportWorld w (pieceRate);
    ASSERT_EQ (w.player->getEngine().getNumTracks(), 3);
    for (auto* node : AudioController::allNodes())
        if (node->getName() == "GROUP_HORNS" || node->getName() == "SECTION_STRINGS")
            node->setMute (true);

    int frames[2] = {};
    for (int speed : { 0, 20 })
    {
        SCOPED_TRACE ("speed " + juce::String (speed) + " %");
        juce::TemporaryFile exported (".wav");
        juce::String error;
        const auto result = PracticeMixExport::renderNow (w.job (speed, 0.0f), exported.getFile(), error);
        ASSERT_TRUE (result.error.isEmpty()) << result.error << " " << error;

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (exported.getFile().createInputStream().release(), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->sampleRate, pieceRate);
        const auto mix = readAll (exported.getFile());
        frames[speed == 0 ? 0 : 1] = mix.getNumSamples();
        bool finite = true;
        for (int c = 0; c < mix.getNumChannels(); ++c)
            for (int i = 0; i < mix.getNumSamples(); ++i)
                finite = finite && std::isfinite (mix.getSample (c, i));
        EXPECT_TRUE (finite);

        // Half a second from the middle, away from the fades.
        const int span = (int) (pieceRate / 2.0), start = mix.getNumSamples() / 2 - span / 2;
        ASSERT_GT (start, 0);
        int crossings = 0;
        for (int i = start + 1; i < start + span; ++i)
            crossings += mix.getSample (0, i - 1) < 0.0f && mix.getSample (0, i) >= 0.0f ? 1 : 0;
        EXPECT_NEAR (crossings * pieceRate / span, 440.0, 5.0);
        EXPECT_NEAR (mix.getRMSLevel (0, start, span), 0.2f / std::sqrt (2.0f), 0.01f);
    }
    // Two seconds of piece, 1/1.2 of it at +20 %, after the same lead of silence.
    EXPECT_GE (frames[0], (int) (2.0 * pieceRate));
    EXPECT_NEAR ((double) (frames[0] - frames[1]) / pieceRate, 2.0 * (1.0 - 1.0 / 1.2), 0.06);
}

// One pass of the loop lasts the range at the speed plus the engine's own delay before the
// range's first sample comes out (play's fade, the stretcher), whatever the parts play:
// a pass whose instruments rest for its first 0.6 s is exactly as long as one where they
// sound from the start, and where they play it is the same, sample for sample, at the
// same place. Without stretching, that delay is three blocks: two silent ones and the
// pass-through's one, so the range's first sample is the output's frame 3 x 1024.
TEST (PracticeMixExport, APassThatStartsWithRestsEndsWithTheRange)
{
    ExportWorld w;
    const juce::int64 rest = (juce::int64) (0.6 * rate);
    const auto resting = w.home.root.getChildFile ("Resting piece");
    ExportWorld::writeStems (resting, rate, barLength + rest);

    auto& engine = w.player->getEngine();
    const auto length = (double) engine.getLength();
    engine.setLoopRange ((double) barLength / length, (double) (3 * barLength) / length);
    engine.setLoopEnabled (true);
    juce::TemporaryFile sounding (".wav"), rests (".wav");

    for (int speed : { 0, -20 })
    {
        juce::String error;
        const auto job = w.job (speed, 0.0f);
        auto restingJob = job;
        restingJob.pieceFolder = resting;
        ASSERT_TRUE (PracticeMixExport::renderNow (job, sounding.getFile(), error).error.isEmpty()) << error;
        ASSERT_TRUE (PracticeMixExport::renderNow (restingJob, rests.getFile(), error).error.isEmpty()) << error;
        const auto whole = readAll (sounding.getFile());
        const auto rested = readAll (rests.getFile());
        ASSERT_GT (whole.getNumSamples(), 0) << speed;
        EXPECT_EQ (rested.getNumSamples(), whole.getNumSamples()) << speed;

        const auto pass = MixRenderer::passFrames (2 * barLength, rate, rate, speed);
        EXPECT_GT (whole.getNumSamples(), pass) << speed;
        EXPECT_LT (whole.getNumSamples(), pass + (juce::int64) (0.3 * rate)) << speed;
        // The rest is silent; the parts sound at its end and to the end of the pass.
        const auto restOut = (int) ((double) rest / (1.0 + speed / 100.0));
        EXPECT_LT (rested.getMagnitude (0, restOut - (int) (0.1 * rate)), 1.0e-6f) << speed;
        const int fifty = (int) (0.05 * rate);
        EXPECT_GT (rested.getMagnitude (rested.getNumSamples() - fifty, fifty), 0.05f) << speed;

        if (speed != 0)
            continue;
        constexpr int lead = 3 * PracticeMixExport::blockSize;
        EXPECT_EQ (whole.getNumSamples(), pass + lead);
        // After the rest, the two passes are the same file.
        int differing = 0;
        for (int channel = 0; channel < 2; ++channel)
            for (int i = lead + (int) rest; i < juce::jmin (whole.getNumSamples(), rested.getNumSamples()); ++i)
                differing += whole.getSample (channel, i) != rested.getSample (channel, i) ? 1 : 0;
        EXPECT_EQ (differing, 0);
        // The range's first bar, once faded in, is the stems' sum from the range's start:
        // the flute and the horn on the left, in phase with their files.
        const auto stems = [] (juce::int64 frame) {
            const double t = (double) frame / rate;
            return 0.2 * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * t)
                   + 0.2 * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t)
                   + 0.2 * std::sin (2.0 * juce::MathConstants<double>::pi * 660.0 * t);
        };
        double worst = 0.0;
        for (int i = 13 * PracticeMixExport::blockSize; i < 13 * PracticeMixExport::blockSize + 2000; ++i)
            worst = std::max (worst, std::abs ((double) whole.getSample (0, i) - stems (barLength + i - lead)));
        EXPECT_LT (worst, 1.0e-3);
    }
}

// Listening from a seat, the export places the stems as the player does: it writes what
// quintara-render --seat writes from the same stage (the standard seating here), and the
// seated mix differs from the centred one.
TEST (PracticeMixExport, ListeningFromASeatIsExportedAsThePlayerPlacesIt)
{
    ExportWorld w;
    auto& catalogue = *InstrumentMapper::getInstance();
    SeatPlacement::apply (SeatPlacement::place (StageLayout::tilesFor (catalogue, nullptr)), catalogue);
    juce::TemporaryFile centred (".wav"), seated (".wav"), rendered (".wav");
    juce::String error;
    ASSERT_TRUE (PracticeMixExport::renderNow (w.job (0, 0.0f), centred.getFile(), error).error.isEmpty()) << error;

    w.player->getEngine().setSeatPlacement (true);
    const auto job = w.job (0, 0.0f);
    EXPECT_EQ (job.seats.size(), 3u);
    ASSERT_TRUE (PracticeMixExport::renderNow (job, seated.getFile(), error).error.isEmpty()) << error;
    ASSERT_EQ (w.renderTool (rendered.getFile(), { "--seat" }), 0);

    const auto mix = readAll (seated.getFile());
    EXPECT_EQ (differences (mix, readAll (rendered.getFile())), 0);
    EXPECT_GT (differences (mix, readAll (centred.getFile())), mix.getNumSamples());
    // The sides no longer match: the stems sit at different places.
    const int start = (int) (0.3 * rate), span = (int) rate;
    EXPECT_GT (std::abs (mix.getRMSLevel (0, start, span) - mix.getRMSLevel (1, start, span)), 0.005f);
}

// The chooser proposes the piece's name in the music folder; a file of another kind is
// refused with the kinds there are; Cancel and a full disk leave nothing at the chosen
// name; a finished export is there, complete.
TEST (PracticeMixExport, TheChosenFileIsWrittenWholeOrNotAtAll)
{
    ExportWorld w;
    ScriptedDialogs dialogs;
    Captions::setCurrentLanguage (Captions::english);
    Captions::load();
    const auto folder = w.home.root.getChildFile ("Exports");
    folder.createDirectory();
    juce::File finished;
    juce::String finishedError;
    int ends = 0;
    PracticeMixExport::onFinished = [&] (const juce::File& file, const juce::String& error) {
        finished = file;
        finishedError = error;
        ++ends;
    };
    auto waitForEnd = [&] (int count) { MessageLoop::runUntil ([&] { return ends >= count; }, 30000); };

    dialogs.replyFile (folder.getChildFile ("mix.mp3"));
    PracticeMixExport::chooseAndStart (w.job (0, 0.0f), w.id);
    ASSERT_EQ (dialogs.asked.size(), 2) << dialogs.asked.joinIntoString ("\n");
    EXPECT_EQ (dialogs.asked[0], "chooseSaveFile: Export the practice mix: Bach - Bach Practice Piece (practice mix).wav");
    EXPECT_TRUE (dialogs.asked[1].contains (".wav, .flac, .ogg")) << dialogs.asked[1];
    EXPECT_FALSE (PracticeMixExport::isRunning());

    // A composer folder named "~..." would make the proposed name lead to the home folder:
    // a plain name is proposed instead (the chooser is cancelled here).
    PracticeMixExport::chooseAndStart (w.job (0, 0.0f), { false, "~", "Piece" });
    ASSERT_EQ (dialogs.asked.size(), 3);
    EXPECT_EQ (dialogs.asked[2], "chooseSaveFile: Export the practice mix: practice mix.wav");

    // Cancelled at once. The player's solo stays on while the export's own tracks are
    // there: they are not the player's.
    for (auto* section : InstrumentMapper::getInstance()->getSections())
        if (section->getName() == "SECTION_WOODWINDS")
            section->setSolo (true);
    ASSERT_TRUE (AudioController::isAnySolo());
    const auto cancelled = folder.getChildFile ("cancelled.flac");
    PracticeMixExport::start (w.job (0, 0.0f), cancelled);
    ASSERT_TRUE (PracticeMixExport::isRunning());
    EXPECT_TRUE (AudioController::isAnySolo());
    PracticeMixExport::getCurrent()->cancel();
    waitForEnd (1);
    EXPECT_EQ (finished, juce::File());
    EXPECT_TRUE (finishedError.isEmpty());
    EXPECT_FALSE (PracticeMixExport::isRunning());

    // A disk that fills up after 20 kB.
    const auto full = folder.getChildFile ("full.wav");
    {
        ScopedFileSizeLimit limit (20000);
        PracticeMixExport::start (w.job (0, 0.0f), full);
        waitForEnd (2);
    }
    EXPECT_EQ (finished, juce::File());
    EXPECT_TRUE (finishedError.contains ("disk full")) << finishedError;

    // Through to the end, as Ogg Vorbis.
    const auto done = folder.getChildFile ("done.ogg");
    PracticeMixExport::start (w.job (0, 0.0f), done);
    waitForEnd (3);
    EXPECT_EQ (finished, done);
    EXPECT_GE (readAll (done).getNumSamples(), 4 * barLength);

    // The player window going away stops an export that runs, and tells no one.
    PracticeMixExport::start (w.job (0, 0.0f), folder.getChildFile ("quit.wav"));
    ASSERT_TRUE (PracticeMixExport::isRunning());
    PracticeMixExport::cancelAndWait();
    EXPECT_FALSE (PracticeMixExport::isRunning());
    MessageLoop::runUntil ([] { return false; }, 200);
    EXPECT_EQ (ends, 3);

    // Nothing else is left in the folder: no temporary file, nothing at the failed names.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*").size(), 1);
    PracticeMixExport::onFinished = nullptr;
}
