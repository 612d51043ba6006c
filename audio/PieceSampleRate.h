#pragma once

#include <atomic>

/** The output device's sample rate in whole hertz, shared by the bar and range
    operations. Set on the audio thread when the device is prepared; 0 until then.
    Any thread may read it. */
class DeviceSampleRate
{
public:
    static int get() noexcept { return value().load (std::memory_order_relaxed); }
    static void set (int hertz) noexcept { value().store (hertz, std::memory_order_relaxed); }

private:
    static std::atomic<int>& value() noexcept
    {
        static std::atomic<int> rate { 0 };
        return rate;
    }
};
