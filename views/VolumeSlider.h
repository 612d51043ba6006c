#pragma once

#include "views/MonitoringLookAndFeel.h"

/** A mixer strip's volume: a flat horizontal bar from −50 to +15 dB (continuous) that
    also shows the node's level under the volume line. Message thread. */
class VolumeSlider : public juce::Slider
{
public:
    static constexpr double minimumDecibels = -50.0;
    static constexpr double maximumDecibels = 15.0;

    VolumeSlider();
    ~VolumeSlider() override;

    /** The level drawn under the line (0..1 fills the bar). */
    void setLevel (float newLevel) noexcept { level = newLevel; }
    float getLevel() const noexcept { return level; }

private:
    MonitoringLookAndFeel look;
    float level = 0.0f;

    JUCE_DECLARE_NON_COPYABLE (VolumeSlider)
};
