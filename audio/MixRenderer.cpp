#include "audio/MixRenderer.h"

#include "audio/TempoStretcher.h"

#include <cmath>

juce::int64 MixRenderer::passFrames (juce::int64 pieceSamples, double pieceRate, double outputRate, int speedPercent)
{
    // An empty or reversed range has no frames, and a rate of zero must not reach the division
    // below.
    if (pieceSamples <= 0 || pieceRate <= 0.0 || outputRate <= 0.0)
        return 0;
    // speedPercent is the difference from the recording's own speed. For 441000 samples at 44100
    // Hz and -20, if that is beyond the limit, tempo is 0.8: 551250 samples, or 600000 frames at
    // 48000 Hz.
    const double tempo = std::abs (speedPercent) > TempoStretcher::passThroughLimitPercent ? 1.0 + speedPercent / 100.0 : 1.0;
    return (juce::int64) std::llround ((double) pieceSamples / tempo * outputRate / pieceRate);
}

MixRenderer::Result MixRenderer::render (PlaybackEngine& engine, const Settings& settings, juce::AudioFormatWriter& writer,
                                         const Hooks& hooks)
{
    Result result;
    const int largest = settings.blockSizes.empty() ? settings.blockSize
                                                    : *std::max_element (settings.blockSizes.begin(), settings.blockSizes.end());
    juce::AudioBuffer<float> block (2, juce::jmax (1, settings.blockSize, largest));
    size_t nextSize = 0;
    auto renderBlock = [&] {
        const int n = settings.blockSizes.empty() ? settings.blockSize : settings.blockSizes[nextSize++ % settings.blockSizes.size()];
        engine.renderDeviceBlock (juce::AudioSourceChannelInfo (&block, 0, n));
        return n;
    };

    // The start is sought with the engine's own seek before play, and the stretcher
    // switched to the speed; those blocks are not part of the output.
    engine.setTempoPercent (settings.speedPercent);
    engine.requestStretching (settings.speedPercent);
    const bool stretching = std::abs (settings.speedPercent) > TempoStretcher::passThroughLimitPercent;
    if (settings.start >= 0)
        engine.requestSeek (settings.start, true, true);
    auto switching = [&engine, stretching] {
        const auto* stretcher = engine.getStretcher();
        return stretcher != nullptr && (stretcher->isActive() != stretching || stretcher->getFadeState() != 0);
    };
    if (settings.start >= 0 || settings.settleBeforePlaying || stretching)
        for (int i = 0; i < maxSettleBlocks && (i == 0 || engine.getFadeState() != 0 || switching()); ++i)
            renderBlock();

    engine.settleVolume (settings.volumeDb);

    const auto rate = settings.sampleRate;
    const auto startPosition = settings.start >= 0 ? settings.start : engine.getPosition();
    juce::int64 limit = 0;
    if (settings.seconds >= 0.0)
        limit = (juce::int64) (settings.seconds * rate);
    else if (settings.end >= 0)
        limit = passFrames (settings.end - startPosition, engine.getPieceSampleRate(), rate, settings.speedPercent);
    else
        limit = (juce::int64) (engine.getDurationSeconds() * 4.0 * rate) + 60 * (juce::int64) rate;
    // The whole piece ends where the engine stops; its expected length is only for the
    // progress.
    const auto expected = settings.seconds >= 0.0 || settings.end >= 0
                              ? limit
                              : passFrames (engine.getLength() - startPosition, engine.getPieceSampleRate(), rate, settings.speedPercent);

    bool started = false;
    // One pass: the range's first sample comes out a little after play (its fade's silent
    // blocks, the stretcher's delay, a count-in), where the engine says; the pass is made
    // that much longer, so it ends where the range ends, whatever the parts play there.
    const bool onePass = settings.end >= 0 && settings.seconds < 0.0;
    bool leadKnown = ! onePass;
    const auto passLimit = limit;
    const auto framesBeforePlay = engine.getDeviceFramesRendered();
    int blocksBeforeLead = 0;
    engine.play();
    while (result.frames < limit || ! leadKnown)
    {
        if (hooks.beforeBlock)
            hooks.beforeBlock (result.frames);
        const int n = renderBlock();
        if (hooks.afterBlock)
            hooks.afterBlock (n);

        // The music's first block is placed when it is rendered, before it comes out: the
        // frames written until then are all lead. An engine that never starts (no track
        // plays) gives the pass alone.
        const auto musicStart = engine.getMusicStartFrame();
        if (! leadKnown && (musicStart >= 0 || ++blocksBeforeLead >= maxSettleBlocks))
        {
            leadKnown = true;
            limit = passLimit + (musicStart >= 0 ? juce::jmax ((juce::int64) 0, musicStart - framesBeforePlay) : 0);
        }
        const int count = leadKnown ? (int) juce::jlimit ((juce::int64) 0, (juce::int64) n, limit - result.frames) : n;
        if (! writer.writeFromAudioSampleBuffer (block, 0, count))
        {
            result.error = "write";
            return result;
        }
        result.frames += count;

        if (hooks.keepGoing && ! hooks.keepGoing (expected > 0 ? juce::jmin (1.0, (double) result.frames / (double) expected) : 0.0))
        {
            result.cancelled = true;
            return result;
        }

        started = started || ! engine.isPaused();
        const bool wholePiece = settings.seconds < 0.0 && settings.end < 0;
        if (wholePiece && started && engine.isPaused() && engine.getFadeState() == 0 && engine.getPosition() == 0)
            break;
    }
    return result;
}

bool MixRenderer::holdsFrames (const juce::File& file, juce::int64 frames)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    // A file that no registered format can open gives a null reader and counts as false.
    return reader != nullptr && reader->lengthInSamples == frames;
}

const juce::StringArray& MixRenderer::extensions()
{
    // Has to agree with the branches in createWriter, which quotes this list in its error message.
    static const juce::StringArray list { ".wav", ".flac", ".ogg" };
    return list;
}

namespace
{
/** A file stream that remembers a failed write or flush, its last flush included. */
class CheckedFileStream : public juce::FileOutputStream
{
public:
    CheckedFileStream (const juce::File& file, std::shared_ptr<std::atomic<bool>> failedFlag)
        : juce::FileOutputStream (file), failed (std::move (failedFlag))
    {
    }
    // The flush has to happen here: once the base destructor runs, a virtual call no longer
    // reaches this class, and a failure would not set the flag.
    ~CheckedFileStream() override { flush(); }

    bool write (const void* data, size_t size) override
    {
        const bool ok = juce::FileOutputStream::write (data, size);
        // The stream's status is asked as well as the result, and the flag is not cleared again,
        // so a later success does not hide a failure.
        if (! ok || getStatus().failed())
            failed->store (true);
        return ok;
    }
    void flush() override
    {
        juce::FileOutputStream::flush();
        if (getStatus().failed())
            failed->store (true);
    }

private:
    std::shared_ptr<std::atomic<bool>> failed;
};
} // namespace

std::unique_ptr<juce::AudioFormatWriter> MixRenderer::createWriter (const juce::File& file, double sampleRate, int wavBits,
                                                                    juce::String& error,
                                                                    std::shared_ptr<std::atomic<bool>>& writeFailed)
{
    // Set before the first return, so the caller has a flag even when it gets no writer. Shared
    // ownership lets it outlive the stream.
    writeFailed = std::make_shared<std::atomic<bool>> (false);
    const auto extension = file.getFileExtension().toLowerCase();
    std::unique_ptr<juce::AudioFormat> format;
    int bits = 24, quality = 0;
    if (extension == ".wav")
    {
        format = std::make_unique<juce::WavAudioFormat>();
        bits = wavBits;
    }
    else if (extension == ".flac")
        format = std::make_unique<juce::FlacAudioFormat>();
    else if (extension == ".ogg")
    {
        format = std::make_unique<juce::OggVorbisAudioFormat>();
        bits = 16;
        quality = 6; // JUCE's Vorbis writer takes a tenth of the index as the quality: 0.6
    }
    else
    {
        // Refused before the stream is opened, so a file with another extension is neither created
        // nor emptied.
        error = "the extension must be one of " + extensions().joinIntoString (", ");
        return nullptr;
    }

    // JUCE opens an existing file at its end and truncate cuts at the current position, so the
    // move to 0 comes first.
    auto stream = std::make_unique<CheckedFileStream> (file, writeFailed);
    // A file that is there already is written over, not appended to.
    if (stream->openedOk() && (! stream->setPosition (0) || stream->truncate().failed()))
    {
        error = "cannot write over " + file.getFullPathName();
        return nullptr;
    }
    if (! stream->openedOk())
    {
        error = "cannot write " + file.getFullPathName() + ": " + stream->getStatus().getErrorMessage();
        return nullptr;
    }
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), sampleRate, 2, bits, {}, quality));
    if (writer == nullptr)
    {
        error = "cannot write " + juce::String (bits) + "-bit audio at " + juce::String (sampleRate) + " Hz to " + file.getFileName();
        return nullptr;
    }
    // Released only on success, when the writer owns the stream; after a null result the
    // unique_ptr still has to delete it.
    stream.release();
    return writer;
}
