#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <soundtouch/SoundTouch.h>

#include "audio/PassThroughRing.h"

/** Changes the speed of the mixed output by up to a third without changing its pitch.

    Within ±4 % the audio passes through a one-block delay untouched; beyond that it goes
    through SoundTouch. A switch between the two paths fades the old path out over one
    block, keeps seven blocks silent while the new path fills, and fades in over one.

    Any block size up to the largest one given at construction passes with the same
    timing; nothing is allocated after construction (SoundTouch's own buffers settle
    after the first blocks). Single-threaded: the audio thread makes every call; the
    playback engine hands the speed knob's requests over from the message thread.

    Every device rate the player accepts (8 to 384 kHz) stretches: above SoundTouch's
    limit the stretch runs as if at that limit (stretchRateFor), and nothing here throws.
*/
class TempoStretcher
{
public:
    /** blockSize: the device's announced block (the pass-through delay); maxBlockSize:
        the largest block the calls will be given. */
    TempoStretcher (double sampleRate, int blockSize, int maxBlockSize = 0);

    /** The knob's value in percent (−33 to 33): tempo factor 1 + v / 100. */
    void setTempoPercent (int percent);
    /** The knob was let go at percent: stretch exactly when |percent| > 4. */
    void requestStretching (int percent);

    bool needsInput (int numSamples) const;
    void putBlock (const juce::AudioBuffer<float>& block, int startSample, int numSamples);
    void getBlock (juce::AudioBuffer<float>& block, int startSample, int numSamples);
    void applySwitchFade (juce::AudioBuffer<float>& block, int startSample, int numSamples);

    /** Drops what waits inside (the caller has made sure it is silence): the next sample
        put in is the next one out, at once, on either path. SoundTouch starts a new
        stream, whose first output sample is its first input sample. */
    void restartStream() noexcept;

    /** The output frames that come out before the next sample put in: exact on the
        pass-through path, SoundTouch's queues at the tempo when stretching. */
    int framesBeforeNextInput() const noexcept;

    /** How much faster than the recording the output plays: 1 on the pass-through path. */
    double getTempoFactor() const noexcept { return requested ? 1.0 + tempoPercent / 100.0 : 1.0; }

    bool isActive() const noexcept { return active; }
    bool isRequested() const noexcept { return requested; }
    int getFadeState() const noexcept { return fadeState; }

    /** The rate SoundTouch is told for a device rate: the rate itself, up to the highest
        one SoundTouch takes (it throws above). */
    static unsigned int stretchRateFor (double sampleRate) noexcept;

    static constexpr int passThroughLimitPercent = 4;
    static constexpr int silentSwitchBlocks = 7;
    /** The highest rate SoundTouch's TDStretch::setParameters accepts, in hertz. */
    static constexpr double maxStretchSampleRate = 192000.0;

private:
    soundtouch::SoundTouch processor;
    PassThroughRing ring;
    std::vector<float> interleaved;
    bool active = false, requested = false;
    int fadeCounter = 0, fadeState = 0, tempoPercent = 0;
};
