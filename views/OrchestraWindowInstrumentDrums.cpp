/*
 * Draws a percussion kit as several pictures on a small grid of its own inside one stage tile. The
 * constructor fills palette with the known pictures; content holds indices into it for those now
 * in the kit, and place() keeps them from overlapping. Reading a layout entry empties the kit and
 * places its pictures again, and createXml() writes them in the same order. Position, glow, solo
 * and hover come from the base tile.
 */
#include "views/OrchestraWindowInstrumentDrums.h"

#include "core/DecimalText.h"
#include "resources/Resources.h"

OrchestraWindowInstrumentDrums::OrchestraWindowInstrumentDrums (AudioController& node, const Template& t, StageGrid& stage)
    : OrchestraWindowInstrument (node, t, stage)
{
    // The base constructor has already added its two holders; they are taken out before the kit's
    // pictures are loaded.
    removePictureHolders();
    OrchestraWindowInstrumentDrums::registerImages();
}

void OrchestraWindowInstrumentDrums::registerImages()
{
    static const std::tuple<const char*, int, int> pictures[] = {
        { "Perc_1x1Castanets_png", 1, 1 }, { "Perc_1x1Glock_png", 1, 1 }, { "Perc_1x1Ratchet_png", 1, 1 },
        { "Perc_1x1Tambourine_png", 1, 1 }, { "Perc_1x1Triangle_png", 1, 1 }, { "Perc_1x1Whip_png", 1, 1 },
        { "Perc_1x2Blocks_png", 1, 2 }, { "Perc_1x2Cymbals_png", 1, 2 }, { "Perc_1x2FloorTom_png", 1, 2 },
        { "Perc_1x2Snare_png", 1, 2 }, { "Perc_1x2Tamtam_png", 1, 2 }, { "Perc_2x1Xylo_png", 2, 1 },
        { "Perc_2x2BassDrum_png", 2, 2 }, { "Perc_2x2Bells_png", 2, 2 }, { "Perc_2x2Gongs_png", 2, 2 },
        { "Perc_2x2Marimba_png", 2, 2 }, { "Perc_2x2Vibraphone_png", 2, 2 },
        { "Perc_3x2FullSet_BDSnareTamCymbTom_png", 3, 2 }, { "Perc_3x2FullSet_BellsGongs_png", 3, 2 },
        { "Perc_3x2FullSet_MarimbaXylo_png", 3, 2 }, { "Perc_3x2FullSet_RatchetTambCastWhipBlocks_png", 3, 2 },
        { "Perc_3x2FullSet_VibesGlockTriangle_png", 3, 2 },
    };

    // Each picture is registered with its size in kit cells, width first.
    for (const auto& [name, w, h] : pictures)
        registerImage (name, w, h);
}

void OrchestraWindowInstrumentDrums::registerImage (const juce::String& name, int w, int h)
{
    KitPicture picture;
    picture.name = name;
    picture.w = w;
    picture.h = h;
    picture.normal = getResourceImage (name.toRawUTF8());
    // "Perc_1x2Snare_png" gives "Perc_1x2Snare_Muted_png".
    picture.mutedImage = getResourceImage ((name.upToLastOccurrenceOf ("_png", false, false) + "_Muted_png").toRawUTF8());
    // Read here because setMutedLook() is otherwise called only on a change, and the base
    // constructor's call does not reach this class's version.
    picture.muted = (bool) instrument.mute.getValue();
    palette.push_back (picture);
}

bool OrchestraWindowInstrumentDrums::place (const juce::String& name, int x, int y)
{
    size_t index = 0;
    // Picture names are matched exactly. An unknown one returns false and leaves the kit as it
    // was.
    while (index < palette.size() && palette[index].name != name)
        ++index;
    if (index == palette.size())
        return false;

    auto& picture = palette[index];
    // Kept inside the kit: the upper edge as the kit's rule says, the lower edge because
    // the numbers come from a file.
    picture.x = juce::jlimit (0, kitColumns - picture.w, x);
    // A picture two cells high gets a y between 0 and kitRows - 2.
    picture.y = juce::jlimit (0, kitRows - picture.h, y);

    const juce::Rectangle<int> area (picture.x, picture.y, picture.w, picture.h);
    // The newcomer wins: a 1 by 2 picture placed at 2, 0 drops a 3 by 2 one standing at 0, 0,
    // while pictures that only touch stay. A picture placed a second time overlaps its own entry,
    // since its position has already changed above, so content never lists it twice.
    content.erase (std::remove_if (content.begin(), content.end(),
                                   [&] (size_t placed) {
                                       const auto& other = palette[placed];
                                       return juce::Rectangle<int> (other.x, other.y, other.w, other.h).intersects (area);
                                   }),
                   content.end());
    content.push_back (index);
    repaint();
    return true;
}

void OrchestraWindowInstrumentDrums::clearContent()
{
    // Only the list is emptied. The palette keeps its images and old positions, which place()
    // overwrites.
    content.clear();
    repaint();
}

void OrchestraWindowInstrumentDrums::restoreFromXml (const juce::XmlElement& entry)
{
    // Emptied first, so that an entry without CONTENT gives an empty kit instead of keeping the
    // previous one.
    clearContent();
    OrchestraWindowInstrument::restoreFromXml (entry);

    bool reading = false;
    for (auto* child : entry.getChildIterator())
    {
        // Children before the first CONTENT are skipped; from there on each child is read,
        // whatever its tag.
        reading = reading || child->hasTagName ("CONTENT");
        if (! reading)
            continue;

        // Limited while still 64 bits wide, because a large number would wrap in the cast to int:
        // 5000000000 would turn into 705032704. place() then narrows it to the picture's own
        // range.
        const auto x = juce::jlimit<juce::int64> (-kitColumns, kitColumns, DecimalText::toInt64 (child->getStringAttribute ("x")));
        const auto y = juce::jlimit<juce::int64> (-kitRows, kitRows, DecimalText::toInt64 (child->getStringAttribute ("y")));
        place (child->getStringAttribute ("imgName"), (int) x, (int) y);
    }
}

std::unique_ptr<juce::XmlElement> OrchestraWindowInstrumentDrums::createXml() const
{
    auto entry = OrchestraWindowInstrument::createXml();
    // The pictures do not overlap, so placing them again in this order removes none.
    for (auto index : content)
    {
        const auto& picture = palette[index];
        auto* child = entry->createNewChildElement ("CONTENT");
        child->setAttribute ("imgName", picture.name);
        child->setAttribute ("x", picture.x);
        child->setAttribute ("y", picture.y);
    }
    return entry;
}

void OrchestraWindowInstrumentDrums::setMutedLook (bool muted)
{
    // Pictures outside the kit are switched too, so one placed later already has the right look.
    for (auto& picture : palette)
        picture.muted = muted;
    repaint();
}

void OrchestraWindowInstrumentDrums::paint (juce::Graphics& g)
{
    // Draws the glows first, behind the pictures, and hands back full opacity.
    OrchestraWindowInstrument::paint (g);

    for (auto index : content)
    {
        const auto& picture = palette[index];
        const auto& image = picture.muted ? picture.mutedImage : picture.normal;
        // A picture without a muted version leaves its cells empty while muted.
        if (! image.isValid())
            continue;
        // Kit cells have the same pixel size as stage cells but count from the kit's own corner.
        const auto area = grid.pixelBounds ({ picture.x, picture.y, picture.w, picture.h });
        g.drawImage (image, area.toFloat(), juce::RectanglePlacement::stretchToFit);
    }
}
