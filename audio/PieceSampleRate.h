#pragma once

#include <atomic>

/** The open piece's sample rate in whole hertz: the rate its audio files were recorded
    at, in which every position outside the engine's device edge counts (the bar map,
    bookmarks, the range controls, the position display). The bar and range operations
    read it to turn seconds into positions. Set by the engine when a folder loads; 0 while
    no piece is open. Any thread may read it. */
class PieceSampleRate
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
