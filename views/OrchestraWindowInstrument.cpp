/*
 * Keeps one picture tile in step with its instrument. Changes of solo, mute, level and presence
 * arrive in valueChanged(), which passes them on to the muted look, the glow, the visibility or
 * the alpha. Position and visibility are mirrored in the shared grid, so its cells list just the
 * tiles that show; code that moves a tile has to leave the old cells before entering the new ones.
 * Pictures and glows are scaled when the size changes and merely drawn in paint(). Mouse presses
 * act on the instrument's node or its parents, and hovering only leaves a note in the grid for the
 * window.
 */
#include "views/OrchestraWindowInstrument.h"

#include "core/DecimalText.h"
#include "audio/InstrumentMapper.h"
#include "resources/Resources.h"

#include <cmath>

namespace
{
constexpr float dimmedAlpha = 128.0f / 255.0f;
// From 0 to full alpha takes 12 steps, about 600 ms; to the dimmed look 6 steps, about 300 ms.
constexpr float fadeStepPerTick = 0.09f;
constexpr int fadeTickMs = 50;
constexpr float mutedPictureAlpha = 0.7f;
} // namespace

juce::String OrchestraWindowInstrument::resourceNameFor (const juce::String& img, bool muted)
{
    // Only the last dot splits off the extension. A name without one just gets the suffix: "Oboe"
    // becomes "Oboe_Muted".
    const int dot = img.lastIndexOfChar ('.');
    if (dot < 0)
        return img + (muted ? "_Muted" : "");
    return img.substring (0, dot) + (muted ? "_Muted_" : "_") + img.substring (dot + 1);
}

OrchestraWindowInstrument::OrchestraWindowInstrument (AudioController& node, const Template& t, StageGrid& stage)
    : instrument (node), grid (stage), templ (t)
{
    // The size comes from a file and is held to the grid. Zero is allowed and leaves the tile
    // without cells.
    templ.w = juce::jlimit (0, StageGrid::columns, templ.w);
    templ.h = juce::jlimit (0, StageGrid::rows, templ.h);

    // These values refer to the node's sources before listeners are added. The other way round,
    // referTo() would call valueChanged() on a half-built tile.
    soloValue.referTo (instrument.solo);
    muteValue.referTo (instrument.mute);
    levelValue.referTo (instrument.level);
    presenceValue.referTo (instrument.presence);
    anySoloValue.referTo (AudioController::anySoloValue());
    for (auto* value : { &soloValue, &muteValue, &levelValue, &presenceValue, &anySoloValue })
        value->addListener (this);

    redGlow = getResourceImage ("circleRed_png");
    blueGlow = getResourceImage ("circleBlue_png");

    picture = getResourceImage (resourceNameFor (templ.img, false).toRawUTF8());
    mutedImage = getResourceImage (resourceNameFor (templ.img, true).toRawUTF8());
    if (mutedImage.isValid())
    {
        // A juce::Image is a handle on shared pixels. Without the copy the fading would reach
        // other users of the same picture, and a second tile would fade it again, from 0.7 to
        // 0.49.
        mutedImage = mutedImage.createCopy();
        mutedImage.multiplyAllAlphas (mutedPictureAlpha);
    }

    for (auto* holder : { &mainPicture, &mutedPicture })
    {
        // Clicks and hovering must reach the tile itself, not the picture covering it.
        holder->setInterceptsMouseClicks (false, false);
        addChildComponent (*holder);
    }
    mainPicture.setVisible (true);
    // During construction this runs the version of this class even for a derived tile, so derived
    // classes set up their own muted state.
    setMutedLook ((bool) muteValue.getValue());
}

OrchestraWindowInstrument::~OrchestraWindowInstrument()
{
    stopTimer();
    // The grid holds plain pointers to tiles, in its cells and in hoveredTile, and the window's
    // timer follows them. They must be gone before the tile is.
    grid.forget (*this);
}

void OrchestraWindowInstrument::removePictureHolders()
{
    // The holders stay members and are still resized, but without a parent they are no longer
    // drawn.
    removeChildComponent (&mainPicture);
    removeChildComponent (&mutedPicture);
}

//==============================================================================
void OrchestraWindowInstrument::restoreFromXml (const juce::XmlElement& entry)
{
    // The whole entry is copied, children included, so a tile that does not show loses nothing
    // when the layout is saved.
    lastEntry = std::make_unique<juce::XmlElement> (entry);

    // A missing or unreadable "pos" puts the tile at cell 0, 0.
    const auto cell = StageLayout::readCell (entry.getStringAttribute ("pos")).value_or (juce::Point<int>());
    hidden = DecimalText::toBool (entry.getStringAttribute ("hide"));
    setGridPosition (cell.x, cell.y);
    updateLook();
}

std::unique_ptr<juce::XmlElement> OrchestraWindowInstrument::createXml() const
{
    auto entry = std::make_unique<juce::XmlElement> ("INSTRUMENT");
    entry->setAttribute ("code", instrument.getName());
    // A shown tile in column 3, row 7 writes pos="3 7" and hide="0".
    entry->setAttribute ("pos", juce::String (gridX) + " " + juce::String (gridY));
    entry->setAttribute ("hide", hidden ? "1" : "0");
    return entry;
}

std::unique_ptr<juce::XmlElement> OrchestraWindowInstrument::createSavedXml() const
{
    if (shouldShow())
        return createXml();
    // A copy, because the caller takes ownership and the layout may be saved again.
    return lastEntry != nullptr ? std::make_unique<juce::XmlElement> (*lastEntry) : nullptr;
}

void OrchestraWindowInstrument::setMutedLook (bool muted)
{
    mainPicture.setVisible (! muted);
    mutedPicture.setVisible (muted);
}

//==============================================================================
void OrchestraWindowInstrument::setGridPosition (int x, int y)
{
    // Must come before gridX and gridY change: getCellArea() still names the old cells here, and
    // the tile would otherwise stay listed in them.
    grid.leave (*this, getCellArea());
    gridX = StageGrid::boundedCell (x);
    gridY = StageGrid::boundedCell (y);
    // A tile that does not show is not listed; visibilityChanged() enters it once it appears.
    if (isVisible())
        grid.enter (*this, getCellArea());
    updateBounds();
    repaint();
}

void OrchestraWindowInstrument::updateBounds()
{
    setBounds (grid.pixelBounds (getCellArea()));
}

bool OrchestraWindowInstrument::shouldShow() const
{
    return ! hidden && (! grid.followPresence || (bool) presenceValue.getValue());
}

void OrchestraWindowInstrument::refreshVisibility()
{
    // JUCE calls visibilityChanged() only when the state really changes, and that call updates the
    // grid's cells.
    setVisible (shouldShow());
}

void OrchestraWindowInstrument::updateLook()
{
    refreshVisibility();
    if (hidden)
        return;

    // Jumps to the final alpha. A fade under way then ends at its next tick, since one more step
    // reaches the target.
    setAlpha (targetAlpha());
}

float OrchestraWindowInstrument::targetAlpha() const
{
    // Full when this instrument is soloed or when nothing is.
    const bool full = (bool) soloValue.getValue() || ! (bool) anySoloValue.getValue();
    return full ? 1.0f : dimmedAlpha;
}

void OrchestraWindowInstrument::visibilityChanged()
{
    if (isVisible())
        grid.enter (*this, getCellArea());
    else
        grid.leave (*this, getCellArea());
}

void OrchestraWindowInstrument::updateGlow()
{
    const double level = (double) levelValue.getValue();
    // An infinite or NaN level counts as dark, as does activity switched off.
    const bool glowing = grid.activity && std::isfinite (level);

    // Red starts above level 0.15 and blue peaks at 0.3. Level 0.3 gives red 0.09 and blue 1;
    // level 0.5 gives red 0.21 and blue 0.4; level 0 still leaves blue at 0.1.
    const auto red = glowing ? (float) juce::jlimit (0.0, 1.0, 0.3 * std::max (0.0, 2.0 * (level - 0.15))) : 0.0f;
    const auto blue = glowing ? (float) juce::jlimit (0.0, 1.0, 1.0 - 3.0 * std::abs (0.3 - level)) : 0.0f;
    // Levels arrive every 50 ms for every tile: only a changed glow is painted again.
    if (red == redAlpha && blue == blueAlpha)
        return;
    redAlpha = red;
    blueAlpha = blue;
    repaint();
}

void OrchestraWindowInstrument::valueChanged (juce::Value& value)
{
    // JUCE hands listeners a temporary Value, so the source is compared, not the address. What
    // falls through to the last branch is the instrument's own solo or the any-solo flag, which
    // both decide the alpha.
    if (value.refersToSameSourceAs (muteValue))
        setMutedLook ((bool) muteValue.getValue());
    else if (value.refersToSameSourceAs (levelValue))
        updateGlow();
    else if (value.refersToSameSourceAs (presenceValue))
        refreshVisibility();
    else
        updateLook();
}

//==============================================================================
void OrchestraWindowInstrument::startFadeIn()
{
    // Only the timer starts here; the caller sets the alpha the fade begins from.
    startTimer (fadeTickMs);
}

void OrchestraWindowInstrument::timerCallback()
{
    // The fade ends at the tile's look: dimmed while something else is soloed.
    const float target = targetAlpha();
    const float alpha = getAlpha() + fadeStepPerTick;
    // The last step lands exactly on the target. If the target has dropped below the current alpha
    // meanwhile, the tile goes straight to it.
    if (alpha >= target)
    {
        setAlpha (target);
        stopTimer();
        return;
    }
    setAlpha (alpha);
}

//==============================================================================
void OrchestraWindowInstrument::paint (juce::Graphics& g)
{
    // JUCE paints children after their parent, so the glows lie behind the picture, blue over red.
    for (auto [glow, alpha] : { std::pair { &fittedRedGlow, redAlpha }, std::pair { &fittedBlueGlow, blueAlpha } })
    {
        if (alpha <= 0.0f || ! glow->isValid())
            continue;
        g.setOpacity (alpha);
        g.drawImageAt (*glow, 0, 0);
    }
    // Kit tiles go on drawing with the same Graphics after this call and would inherit the glow's
    // opacity.
    g.setOpacity (1.0f);
}

namespace
{
// Pictures are scaled once to the tile (keeping their proportions; the glows stretched
// over it), so that repaints, which the glow asks for every 65 ms, draw them unscaled.
juce::Image fitted (const juce::Image& image, juce::Rectangle<int> area)
{
    if (! image.isValid() || area.isEmpty())
        return image;
    // Only the size is used, as the holder does the centring: a 200 by 100 picture in a 60 by 60
    // tile becomes 60 by 30.
    const auto placed = juce::RectanglePlacement (juce::RectanglePlacement::centred)
                            .appliedTo (image.getBounds().toFloat(), area.toFloat())
                            .getSmallestIntegerContainer();
    if (placed.getWidth() <= 0 || placed.getHeight() <= 0)
        return {};
    return image.rescaled (placed.getWidth(), placed.getHeight(), juce::Graphics::highResamplingQuality);
}
} // namespace

void OrchestraWindowInstrument::resized()
{
    mainPicture.setBounds (getLocalBounds());
    mutedPicture.setBounds (getLocalBounds());
    // fittedSize starts empty, so a tile without area scales nothing.
    if (getLocalBounds() == fittedSize)
        return;
    fittedSize = getLocalBounds();
    const auto stretched = [this] (const juce::Image& glow) {
        return glow.isValid() && ! fittedSize.isEmpty()
                   ? glow.rescaled (fittedSize.getWidth(), fittedSize.getHeight(), juce::Graphics::mediumResamplingQuality)
                   : juce::Image();
    };
    // Taken from the unscaled originals each time, so resizing does not blur them step by step.
    fittedRedGlow = stretched (redGlow);
    fittedBlueGlow = stretched (blueGlow);
    mainPicture.setImage (fitted (picture, fittedSize), juce::RectanglePlacement::centred);
    mutedPicture.setImage (fitted (mutedImage, fittedSize), juce::RectanglePlacement::centred);
}

//==============================================================================
void OrchestraWindowInstrument::mouseDown (const juce::MouseEvent& e)
{
    // The instrument's parent is its group and the group's parent the section. Either may be null,
    // and then the press does nothing for it.
    auto* groupNode = instrument.getParent();
    auto* section = groupNode != nullptr ? groupNode->getParent() : nullptr;
    const auto mods = e.mods;

    // Shift wins over Alt, and Alt over Ctrl, when several are held.
    if (mods.isShiftDown())
    {
        if (section != nullptr)
            section->setSolo (! section->isSolo());
    }
    else if (mods.isAltDown())
    {
        instrument.setSolo (! instrument.isSolo());
    }
    else if (mods.isCtrlDown())
    {
        // Ctrl spotlights the group where a plain click would solo it.
        if (auto* catalogue = InstrumentMapper::getInstanceWithoutCreating(); catalogue != nullptr && groupNode != nullptr)
            catalogue->getSpotlight().toggle (groupNode);
    }
    else if (groupNode != nullptr)
    {
        groupNode->setSolo (! groupNode->isSolo());
    }
}

void OrchestraWindowInstrument::setHover()
{
    if (hidden)
        return;
    // Nothing is painted here; the window's next stage tick reads both fields and places the
    // label.
    grid.hoverText = instrument.displayName.toString();
    grid.hoveredTile = this;
}

void OrchestraWindowInstrument::mouseEnter (const juce::MouseEvent&) { setHover(); }
void OrchestraWindowInstrument::mouseDrag (const juce::MouseEvent&) { setHover(); }

void OrchestraWindowInstrument::mouseExit (const juce::MouseEvent&)
{
    // Cleared without checking whose hover it is. This relies on JUCE sending the exit of the old
    // tile before the enter of the new one.
    grid.hoverText.clear();
    grid.hoveredTile = nullptr;
}
