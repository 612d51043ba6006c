#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "audio/AudioController.h"
#include "views/StageGrid.h"

/** A stage tile: the picture of one instrument standing on the stage grid. It shows the
    muted picture while the instrument is muted, dims to half while something else is
    soloed, glows with the instrument's level, names the instrument under the mouse and
    toggles a solo when clicked (the group; Alt: the instrument; Shift: the section), or
    with Ctrl alone the spotlight on the group.

    A tile shows exactly when it is not hidden and, once a piece is open, its instrument
    is present; a shown tile is listed in the cells it covers. Geometry is in cells (top-
    left x, y and size w, h); the bounds follow from the grid's cell edge.

    Message thread. The tile listens through values of its own that refer to the node's,
    so it never deregisters from a node's value (the catalogue may go first at exit).
*/
class OrchestraWindowInstrument : public juce::Component,
                                  public juce::Value::Listener,
                                  private juce::Timer
{
public:
    /** What GRID_ORCHESTRA says of the instrument's tile. */
    struct Template
    {
        juce::String img;
        int w = 1, h = 1;
        juce::String type;
        bool center = false;
        juce::String group;
    };

    OrchestraWindowInstrument (AudioController& instrument, const Template&, StageGrid&);
    ~OrchestraWindowInstrument() override;

    /** Reads "pos" and "hide" of an INSTRUMENT entry, moves there and updates the look.
        The entry is kept: a tile that does not show writes it back unchanged. */
    virtual void restoreFromXml (const juce::XmlElement& entry);
    /** An INSTRUMENT entry with "code", "pos" and "hide". */
    virtual std::unique_ptr<juce::XmlElement> createXml() const;
    /** What the tile writes when the layout is saved: its own entry while it shows, the
        entry it last read otherwise (none when it never read one). */
    std::unique_ptr<juce::XmlElement> createSavedXml() const;
    virtual void setMutedLook (bool muted);

    void setGridPosition (int x, int y);
    /** Hidden tiles disappear; others take alpha 1, or about 0.5 while something else
        is soloed. */
    void updateLook();
    /** Shows or hides the tile as its hidden flag and its instrument's presence say. */
    void refreshVisibility();
    /** Recomputes the bounds from the grid's cell edge. */
    void updateBounds();
    /** 1, or about 0.5 while something else is soloed. */
    float targetAlpha() const;
    /** Fades from the current alpha to the tile's look (targetAlpha), 0.09 every 50 ms. */
    void startFadeIn();
    bool isFadingIn() const { return isTimerRunning(); }

    /** True when a tile with this flag and this presence should show. */
    bool shouldShow() const;

    AudioController& getInstrument() const noexcept { return instrument; }
    const Template& getTemplate() const noexcept { return templ; }
    juce::Rectangle<int> getCellArea() const noexcept { return { gridX, gridY, templ.w, templ.h }; }
    bool isHidden() const noexcept { return hidden; }
    float getRedGlow() const noexcept { return redAlpha; }
    float getBlueGlow() const noexcept { return blueAlpha; }
    bool showsMutedPicture() const noexcept { return mutedPicture.isVisible(); }

    void valueChanged (juce::Value&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void visibilityChanged() override;

    /** "Flute_01.png" → "Flute_01_png"; muted: "Flute_01_Muted_png". */
    static juce::String resourceNameFor (const juce::String& img, bool muted);

protected:
    /** Kit tiles draw their own pictures instead of the two holders. */
    void removePictureHolders();

    AudioController& instrument;
    StageGrid& grid;
    Template templ;
    int gridX = 0, gridY = 0;
    bool hidden = false;

private:
    void timerCallback() override;
    void setHover();
    void updateGlow();

    juce::Value soloValue, muteValue, levelValue, presenceValue, anySoloValue;
    juce::Image picture, mutedImage;
    juce::ImageComponent mainPicture, mutedPicture;
    juce::Rectangle<int> fittedSize;
    juce::Image redGlow, blueGlow, fittedRedGlow, fittedBlueGlow;
    float redAlpha = 0.0f, blueAlpha = 0.0f;
    std::unique_ptr<juce::XmlElement> lastEntry;

    JUCE_DECLARE_NON_COPYABLE (OrchestraWindowInstrument)
};
