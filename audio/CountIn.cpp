/*
 * Synthesises two click sounds and mixes them into output blocks at frames computed from a start
 * frame and a beat length. prepare must run first, since addClicks adds nothing while the click is
 * empty. beatFrames gives the length that start stores, and clickFrame turns it into positions for
 * both beatAt and addClicks. The schedule stays active after its last click until cancel or
 * prepare ends it.
 */
#include "audio/CountIn.h"

#include <cmath>

namespace
{
std::vector<float> drawClick (double sampleRate, double hz, double seconds, float peak)
{
    const int length = juce::jmax (1, (int) std::lround (sampleRate * seconds));
    std::vector<float> samples ((size_t) length);
    // A sine that starts at zero and dies away in a few milliseconds: no step at its start,
    // and nothing left at its end.
    const double decay = 0.006 * sampleRate;
    float largest = 0.0f;
    for (int i = 0; i < length; ++i)
    {
        // Full level for the first three quarters, then a straight ramp down: at 48 kHz a 0.04 s
        // click has 1920 frames and the ramp starts at frame 1440.
        const double fadeOut = juce::jmin (1.0, (double) (length - i) / (0.25 * length));
        samples[(size_t) i] = (float) (std::sin (juce::MathConstants<double>::twoPi * hz * i / sampleRate) * std::exp (-i / decay) * fadeOut);
        largest = juce::jmax (largest, std::abs (samples[(size_t) i]));
    }
    for (auto& s : samples)
        s *= largest > 0.0f ? peak / largest : 0.0f;
    return samples;
}
} // namespace

void CountIn::prepare (double sampleRate)
{
    const float peak = juce::Decibels::decibelsToGain (clickPeakDb);
    click = drawClick (sampleRate, clickHz, clickSeconds, peak);
    accent = drawClick (sampleRate, accentHz, clickSeconds, peak);
    active = false;
}

void CountIn::start (juce::int64 firstClick, double frames, int numBeats) noexcept
{
    first = firstClick;
    // A beat length of 0 puts every click and the music's start on the first frame.
    beatLength = std::isfinite (frames) && frames > 0.0 ? frames : 0.0;
    beats = juce::jlimit (minBeats, maxBeats, numBeats);
    active = true;
}

juce::int64 CountIn::clickFrame (int index) const noexcept
{
    // Rounding the whole distance keeps errors from adding up: with beats of 1000.4 frames, index
    // 3 lands 3001 frames after the first, not 3000.
    return first + (juce::int64) std::llround (index * beatLength);
}

int CountIn::beatAt (juce::int64 frame) const noexcept
{
    if (! active || frame < first)
        return 0;
    for (int index = beats - 1; index >= 0; --index)
        if (frame >= clickFrame (index))
            return index + 1;
    return 0;
}

void CountIn::addClicks (juce::AudioBuffer<float>& buffer, int startSample, int numSamples, juce::int64 firstFrame) const noexcept
{
    if (! active || click.empty())
        return;
    const auto endFrame = firstFrame + numSamples;
    for (int index = 0; index < beats; ++index)
    {
        const auto& sound = index == 0 ? accent : click;
        const auto at = clickFrame (index);
        const auto soundEnd = at + (juce::int64) sound.size();
        if (soundEnd <= firstFrame || at >= endFrame)
            continue;
        const auto from = juce::jmax (at, firstFrame);
        const auto to = juce::jmin (soundEnd, endFrame);
        for (int channel = 0; channel < juce::jmin (2, buffer.getNumChannels()); ++channel)
        {
            auto* out = buffer.getWritePointer (channel, startSample);
            // A click may span blocks: one starting at frame 1000 continues at its sample 24 in a
            // block starting at 1024.
            for (auto frame = from; frame < to; ++frame)
                out[frame - firstFrame] += sound[(size_t) (frame - at)];
        }
    }
}

double CountIn::beatFrames (juce::int64 barSamples, int numBeats, double pieceRate, double deviceRate, double tempo) noexcept
{
    if (pieceRate <= 0.0 || deviceRate <= 0.0 || ! (tempo > 0.0))
        return 0.0;
    // A bar map from outside may hold anything: a bar outside a quarter of a second to
    // twenty seconds counts in as the default bar.
    const double seconds = (double) barSamples / pieceRate;
    const double bar = seconds >= minBarSeconds && seconds <= maxBarSeconds ? (double) barSamples : defaultBarSeconds * pieceRate;
    // For example, 88200 samples at 44100 Hz in 4 beats, played at 48000 Hz and tempo 0.8, give
    // 30000 frames.
    return bar / juce::jlimit (minBeats, maxBeats, numBeats) * deviceRate / pieceRate / tempo;
}
