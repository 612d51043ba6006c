#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include "audio/PlaybackEngine.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

/** Renders a loaded engine offline into an audio file, block by block as a device would
    ask for them: quintara-render and the player's practice-mix export both go through
    render(), so the same settings give the same samples.

    The engine must be prepared at the settings' rate and block size and hold the piece;
    render() runs on the calling thread (the export's worker thread) and is the engine's
    only user meanwhile. */
class MixRenderer
{
public:
    struct Settings
    {
        double sampleRate = 44100.0;
        int blockSize = 512;
        /** The device changing its period: one size per block, in turn (empty: blockSize). */
        std::vector<int> blockSizes;
        int speedPercent = 0;
        float volumeDb = 0.0f;
        /** Where playing starts, in piece samples, sought before the first written block;
            below 0 the engine's own position (the start, or what a bookmark sought). */
        juce::int64 start = -1;
        /** One pass up to here, in piece samples (the end of a loop range); below 0, up to
            the end of the piece. The pass is as long as the range at the speed, plus the
            engine's delay before the range's first sample comes out (play's fade and the
            stretcher's delay, and the count-in, when it counts in), whatever the parts play
            there. */
        juce::int64 end = -1;
        /** Exactly this many seconds of output instead (the engine's loop may repeat). */
        double seconds = -1.0;
        /** Blocks rendered before playing that are not written: they let the seek's fades,
            or a bookmark's, run out. */
        bool settleBeforePlaying = false;
    };

    /** What happens around each block, for a renderer that paces or measures itself. */
    struct Hooks
    {
        /** Before a block, with the frames written so far. */
        std::function<void (juce::int64 written)> beforeBlock;
        /** After a block is rendered, with its size. */
        std::function<void (int frames)> afterBlock;
        /** Asked after every block with the share done (0 to 1); false stops the render. */
        std::function<bool (double progress)> keepGoing;
    };

    struct Result
    {
        juce::int64 frames = 0;
        bool cancelled = false;
        /** Empty when every block was written. */
        juce::String error;
    };

    static Result render (PlaybackEngine& engine, const Settings& settings, juce::AudioFormatWriter& writer,
                          const Hooks& hooks = {});

    /** The most blocks rendered before play while a seek or the stretcher settles. */
    static constexpr int maxSettleBlocks = 128;

    /** The output frames of one pass from start to end at a speed: the stretcher plays
        faster or slower only beyond its pass-through limit. */
    static juce::int64 passFrames (juce::int64 pieceSamples, double pieceRate, double outputRate, int speedPercent);

    /** A writer for the file, chosen by its extension: ".wav" (PCM of wavBits bits, or
        32-bit float), ".flac" (24-bit) or ".ogg" (Vorbis, quality 0.6), stereo at the rate.
        Null with the reason in error otherwise. The writer owns the stream; writeFailed
        becomes true when any write or flush of it failed, the last one (when the writer
        is deleted) included: JUCE's writers do not all report them. */
    static std::unique_ptr<juce::AudioFormatWriter> createWriter (const juce::File& file, double sampleRate, int wavBits,
                                                                  juce::String& error,
                                                                  std::shared_ptr<std::atomic<bool>>& writeFailed);
    /** True when the file reads back as audio of exactly that many frames: a write that
        failed at the end (a full disk) leaves a file that does not. */
    static bool holdsFrames (const juce::File& file, juce::int64 frames);

    /** ".wav", ".flac", ".ogg". */
    static const juce::StringArray& extensions();
};
