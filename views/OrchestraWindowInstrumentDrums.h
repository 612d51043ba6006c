#pragma once

#include "views/OrchestraWindowInstrument.h"

/** A percussion kit tile: up to six pictures from a palette, placed in a 3 × 2 sub-grid
    whose cells are stage cells. The placed pictures are stored with the piece as
    "CONTENT" children of the tile's entry. Message thread.
*/
class OrchestraWindowInstrumentDrums : public OrchestraWindowInstrument
{
public:
    static constexpr int kitColumns = 3;
    static constexpr int kitRows = 2;

    struct KitPicture
    {
        juce::String name;
        bool muted = false;
        int x = 0, y = 0, w = 1, h = 1;
        juce::Image normal, mutedImage;
    };

    OrchestraWindowInstrumentDrums (AudioController& instrument, const Template&, StageGrid&);

    void restoreFromXml (const juce::XmlElement& entry) override;
    std::unique_ptr<juce::XmlElement> createXml() const override;
    void setMutedLook (bool muted) override;
    void paint (juce::Graphics&) override;

    /** Registers the percussion palette. */
    virtual void registerImages();

    /** Places the palette entry of that name at x, y (moved inside the kit), removing every
        placed picture it overlaps; false when the palette has no such name. */
    bool place (const juce::String& name, int x, int y);
    void clearContent();

    const std::vector<KitPicture>& getPalette() const noexcept { return palette; }
    /** Indexes into the palette, in placement order. */
    const std::vector<size_t>& getContent() const noexcept { return content; }

protected:
    void registerImage (const juce::String& name, int w, int h);

    std::vector<KitPicture> palette;
    std::vector<size_t> content;
};
