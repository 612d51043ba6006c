/*
 * Draws the waveform outline with bar lines and loop shading, and turns clicks and drags into seek
 * and loop callbacks. A timer calls update, which takes finished stems from the builder, reduces
 * them to peaks per pixel column, reads the current gains and sums everything into mixLeft and
 * mixRight for paint. The lists stems, columns and gains share one index, so they have to be
 * brought up to date in that order. The mouse handlers change only the drag state; the engine's
 * loop is read, not set, here.
 */
#include "transport/PositionOverview.h"

#include "transport/BarNavigator.h"

#include <cmath>

namespace
{
constexpr juce::uint32 outlineColour = 0x9932465A;
constexpr juce::uint32 barLineColour = 0x38000000;
constexpr juce::uint32 barNumberColour = 0xCC2B3640;
constexpr juce::uint32 loopColour = 0x336396C1;
constexpr juce::uint32 dragColour = 0x556396C1;
} // namespace

PositionOverview::PositionOverview (PlaybackEngine& e) : engine (e)
{
    setInterceptsMouseClicks (true, false);
    startTimer (timerPeriodMs);
}

PositionOverview::~PositionOverview()
{
    stopTimer();
    builder.reset();
}

void PositionOverview::pieceLoaded()
{
    // The old builder goes first, so from here on update can take stems only from the new piece's
    // builder.
    builder.reset();
    stems.clear();
    columns.clear();
    gains.clear();

    juce::Array<juce::File> files;
    int mode = 1;
    for (int i = 0; i < engine.getNumTracks(); ++i)
        if (const auto* track = engine.getTrack (i))
        {
            files.add (track->getFile());
            mode = track->getStoredSampleMode();
        }
    // Counts the tracks that really exist; pending compares it with the stems received, and
    // isComplete relies on that.
    expectedStems = files.size();
    // With no columns left this just fills the mix with zeros at the current width, which removes
    // the previous piece's outline.
    mixColumns();
    if (files.isEmpty())
        return;
    const auto pieceFolder = engine.getFolder().getParentDirectory();
    builder = std::make_unique<OverviewBuilder> (files, mode, WaveOverview::cacheFileFor (pieceFolder));
    update();
}

void PositionOverview::pieceUnloaded()
{
    builder.reset();
    stems.clear();
    columns.clear();
    gains.clear();
    expectedStems = 0;
    mixColumns();
    repaint();
}

//==============================================================================
juce::int64 PositionOverview::positionAt (int x, int width, juce::int64 length) noexcept
{
    if (width <= 0 || length <= 0)
        return 0;
    // The limits matter because a drag can leave the component. For width 200 and length 1000, x
    // 50 gives 250, while x 200 would give 1000 and is held at 999, the last valid position.
    const auto share = juce::jlimit (0.0, 1.0, (double) x / (double) width);
    return juce::jmin (length - 1, (juce::int64) (share * (double) length));
}

juce::int64 PositionOverview::clickTarget (int x, int width, juce::int64 length, const BarNavigator& bars)
{
    const auto position = positionAt (x, width, length);
    if (bars.getNumBars() == 0)
        return position;
    // A negative bar index is raised to 0, so a point before the first bar goes to that bar's
    // start.
    return bars.barStart (juce::jmax (0, bars.barIndexAt (position)));
}

// The result is half open: first is included, second is not. A drag touching bars 2 to 4 gives {
// 2, 5 }, in either direction, and one reaching the last of 8 bars ends at 8, which stands for the
// end of the piece. Without bars both are -1, which paint and mouseUp test for.
std::pair<int, int> PositionOverview::dragRange (int x0, int x1, int width, juce::int64 length, const BarNavigator& bars)
{
    if (bars.getNumBars() == 0)
        return { -1, -1 };
    const int first = juce::jmax (0, bars.barIndexAt (positionAt (juce::jmin (x0, x1), width, length)));
    const int last = juce::jmax (0, bars.barIndexAt (positionAt (juce::jmax (x0, x1), width, length)));
    return { first, juce::jmin (bars.getNumBars(), last + 1) };
}

//==============================================================================
void PositionOverview::update()
{
    bool changed = false;
    if (builder != nullptr)
    {
        auto fresh = builder->takeReady();
        if (! fresh.empty())
        {
            stems.insert (stems.end(), fresh.begin(), fresh.end());
            // Columns are rebuilt for every stem, not just the new ones, which keeps their indices
            // in step with stems.
            makeColumns();
            changed = true;
        }
    }
    // readGains stands on the left so that it runs even when changed is already true. Swapped
    // round, the short circuit would skip it and a newly arrived stem would have no gain for
    // mixColumns.
    changed = readGains() || changed;
    if (changed)
    {
        mixColumns();
        repaint();
    }
    else if (engine.isLoopEnabled() || dragging)
    {
        repaint(); // the loop's shading follows the range controls
    }
}

void PositionOverview::makeColumns()
{
    const int width = getWidth();
    const auto rate = engine.getPieceSampleRate();
    const auto length = engine.getLength();
    // Each stem gets an empty entry before the early return, so when nothing can be computed
    // mixColumns finds no old peaks to draw.
    columns.assign (stems.size(), {});
    if (width <= 0 || rate <= 0.0 || length <= 0)
        return;

    // Column c covers the piece from c / width to (c + 1) / width of its length.
    const double secondsPerColumn = (double) length / rate / width;
    // With 10 ms windows, a piece of 100 s on 500 px has 0.2 s or 20 windows per column, so column
    // 3 reads windows 60 to 79.
    const double windowsPerColumn = secondsPerColumn * 1000.0 / WaveOverview::windowMs;
    for (size_t s = 0; s < stems.size(); ++s)
    {
        const auto& peaks = stems[s]->peaks;
        const int windows = stems[s]->getNumWindows();
        auto& out = columns[s];
        out.assign ((size_t) width * 2, 0);
        for (int c = 0; c < width; ++c)
        {
            const int first = (int) std::floor (c * windowsPerColumn);
            // The range is rounded outwards so that no peak falls between two columns. At 0.4
            // windows per column, column 2 spans 0.8 to 1.2 and reads windows 0 and 1; neighbours
            // may share a window.
            const int last = juce::jmax (first + 1, (int) std::ceil ((c + 1) * windowsPerColumn));
            std::uint8_t left = 0, right = 0;
            // A stem shorter than the piece runs out of windows here, and its remaining columns
            // stay at 0.
            for (int w = first; w < juce::jmin (last, windows); ++w)
            {
                // Peaks are stored in pairs, left at 2 * w and right at 2 * w + 1; the columns
                // keep the same layout.
                left = juce::jmax (left, peaks[(size_t) (2 * w)]);
                right = juce::jmax (right, peaks[(size_t) (2 * w + 1)]);
            }
            out[(size_t) (2 * c)] = left;
            out[(size_t) (2 * c + 1)] = right;
        }
    }
}

// Matches stems to tracks by file name, so stems may arrive in another order than the tracks. A
// stem without a matching track keeps gain 0 and is left out of the picture.
bool PositionOverview::readGains()
{
    std::vector<float> now (stems.size(), 0.0f);
    for (size_t s = 0; s < stems.size(); ++s)
        for (int i = 0; i < engine.getNumTracks(); ++i)
            if (const auto* track = engine.getTrack (i); track != nullptr && track->getFile().getFileName() == stems[s]->fileName)
                now[s] = track->effectiveGain();
    // The comparison covers the size as well, so an added stem counts as a change even if its gain
    // is 0.
    if (now == gains)
        return false;
    gains = std::move (now);
    return true;
}

void PositionOverview::mixColumns()
{
    const int width = juce::jmax (0, getWidth());
    mixLeft.assign ((size_t) width, 0.0f);
    mixRight.assign ((size_t) width, 0.0f);
    for (size_t s = 0; s < columns.size() && s < gains.size(); ++s)
    {
        // The size test keeps out columns that are empty or were made for another width, which
        // would be read out of bounds below.
        if (gains[s] <= 0.0f || columns[s].size() != (size_t) width * 2)
            continue;
        // Brings a peak of 0 to 255 to the scale of 0 to 1: gain 0.5 and peak 204 give 0.4. Two
        // such stems add up to 0.8; three reach 1.2 and are cut to 1 at the end, after all stems
        // have been added.
        const float scale = gains[s] / 255.0f;
        for (int c = 0; c < width; ++c)
        {
            mixLeft[(size_t) c] += scale * columns[s][(size_t) (2 * c)];
            mixRight[(size_t) c] += scale * columns[s][(size_t) (2 * c + 1)];
        }
    }
    for (auto* mix : { &mixLeft, &mixRight })
        for (auto& value : *mix)
            value = juce::jmin (1.0f, value);
}

//==============================================================================
void PositionOverview::paint (juce::Graphics& g)
{
    const int width = getWidth();
    const float middle = (float) getHeight() * 0.5f, half = (float) getHeight() * 0.5f - 1.0f;
    const auto length = engine.getLength();

    // The loop range (or the one being dragged).
    if (dragging && dragShown.first >= 0)
    {
        auto* bars = BarNavigator::getInstance();
        const auto from = bars->barStart (dragShown.first);
        // An end index equal to the number of bars has no bar start to look up, so the piece's
        // length is used.
        const auto to = dragShown.second >= bars->getNumBars() ? length : bars->barStart (dragShown.second);
        if (length > 0)
        {
            g.setColour (juce::Colour (dragColour));
            g.fillRect (juce::Rectangle<float> ((float) from / (float) length * (float) width, 0.0f,
                                                (float) (to - from) / (float) length * (float) width, (float) getHeight()));
        }
    }
    else if (engine.isLoopEnabled())
    {
        g.setColour (juce::Colour (loopColour));
        const auto lower = (float) engine.getLoopLower() * (float) width, upper = (float) engine.getLoopUpper() * (float) width;
        g.fillRect (juce::Rectangle<float> (lower, 0.0f, upper - lower, (float) getHeight()));
    }

    // What plays now: left above the middle, right below.
    g.setColour (juce::Colour (outlineColour));
    for (int c = 0; c < (int) mixLeft.size() && c < width; ++c)
    {
        const float top = middle - mixLeft[(size_t) c] * half, bottom = middle + mixRight[(size_t) c] * half;
        // Columns less than half a pixel high are skipped, so silence leaves no line along the
        // middle.
        if (bottom - top >= 0.5f)
            g.fillRect (juce::Rectangle<float> ((float) c, top, 1.0f, bottom - top));
    }

    // Bar lines, and their numbers where there is room for them.
    auto* bars = BarNavigator::getInstance();
    if (length <= 0 || bars->getNumBars() == 0)
        return;
    const juce::Font font (9.0f);
    g.setFont (font);
    // Every bar while they are at least 6 px apart on average; else every 2nd, 5th, 10th...
    const float spacing = (float) width / (float) bars->getNumBars();
    // On 600 px, 200 bars are 3 px apart: step 1 is too dense, step 2 gives 6 px and is taken. If
    // no candidate suffices, the last one stays.
    int step = 1;
    for (int candidate : { 1, 2, 5, 10, 20, 50, 100, 200, 500, 1000 })
    {
        step = candidate;
        if (spacing * (float) candidate >= 6.0f)
            break;
    }
    // Far to the left of the component, so the first number passes the gap test.
    float lastNumberEnd = -1.0e9f;
    for (int i = 0; i < bars->getNumBars(); i += step)
    {
        const float x = (float) bars->barStart (i) / (float) length * (float) width;
        g.setColour (juce::Colour (barLineColour));
        g.fillRect (juce::Rectangle<float> (std::floor (x), 0.0f, 1.0f, (float) getHeight()));
        const auto number = juce::String (bars->barNumberAt (i));
        const float textWidth = font.getStringWidthFloat (number);
        // A number needs 4 px of space after the previous one and must end inside the component;
        // its bar line is drawn either way.
        if (x + 2.0f >= lastNumberEnd + 4.0f && x + 2.0f + textWidth <= (float) width)
        {
            g.setColour (juce::Colour (barNumberColour));
            g.drawText (number, juce::Rectangle<float> (x + 2.0f, 0.0f, textWidth + 1.0f, 10.0f), juce::Justification::topLeft, false);
            lastNumberEnd = x + 2.0f + textWidth;
        }
    }
}

void PositionOverview::resized()
{
    // Columns depend on the width, so they are rebuilt before mixing; the stems themselves stay as
    // they are.
    makeColumns();
    mixColumns();
}

void PositionOverview::mouseDown (const juce::MouseEvent& e)
{
    dragStartX = e.x;
    dragging = false;
}

void PositionOverview::mouseDrag (const juce::MouseEvent& e)
{
    if (dragStartX < 0)
        return;
    // The threshold applies only until the drag starts. After that, moving back towards the start
    // keeps it a drag and does not turn it into a click.
    if (! dragging && std::abs (e.x - dragStartX) < dragThresholdPixels)
        return;
    dragging = true;
    dragShown = dragRange (dragStartX, e.x, getWidth(), engine.getLength(), *BarNavigator::getInstance());
    repaint();
}

void PositionOverview::mouseUp (const juce::MouseEvent& e)
{
    auto* bars = BarNavigator::getInstance();
    const auto length = engine.getLength();
    if (dragStartX >= 0 && length > 0)
    {
        if (dragging)
        {
            // Worked out again from the release point, which may differ from the last range shown.
            const auto range = dragRange (dragStartX, e.x, getWidth(), length, *bars);
            if (range.first >= 0 && range.second > range.first && onLoopDrag)
                onLoopDrag (range.first, range.second);
        }
        else if (onSeek)
        {
            onSeek (clickTarget (e.x, getWidth(), length, *bars));
        }
    }
    // -1 marks that no press is active, and mouseDrag and mouseUp ignore events in that state.
    dragStartX = -1;
    dragging = false;
    repaint();
}
