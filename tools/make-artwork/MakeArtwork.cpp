// Draws every picture that Quintara embeds (stage tiles, buttons, knobs, logos, store
// and welcome pictures) and writes them as PNG and JPEG files named after their resource
// names ("playOn_png" is written as "playOn.png").
//
//     quintara-make-artwork resource-names.txt OUTPUT_FOLDER
//
// The output is committed under resources/; the build embeds those files and never runs
// this tool.

#include <juce_graphics/juce_graphics.h>
#include <juce_events/juce_events.h>

#include "InstrumentArt.h"
#include "core/CommandLineArguments.h"
#include "core/SafePath.h"

#include <iostream>
#include <map>

namespace
{
using juce::Colour;
using juce::Graphics;
using juce::Image;
using juce::Rectangle;
using juce::String;
using Kind = InstrumentArt::Kind;

// Tile sizes are counted in cells of this many pixels, so a 1 x 2 tile such as the cello becomes
// 96 x 192 and a 3 x 2 one 288 x 192. The margins, label height and font size below are plain
// pixels and do not follow a change made here.
constexpr int cellPixels = 96;

// The typeface is looked up by name on the machine that runs the tool, so text widths and pixels
// depend on the fonts installed there.
juce::Font uiFont (float height, bool bold = true)
{
    return juce::Font ("DejaVu Sans", height, bold ? juce::Font::bold : juce::Font::plain);
}

// The last argument clears the pixels: to transparent with alpha, to black without. Callers that
// ask for no alpha have to paint the whole area themselves, as stageBackground and poster do with
// fillAll.
Image blank (int w, int h, bool alpha = true)
{
    return Image (alpha ? Image::ARGB : Image::RGB, w, h, true);
}

// Makes the muted look: each pixel becomes a grey taken from its perceived brightness while its
// alpha stays, so the outline of the tile does not change. The label is part of the picture by
// then and turns grey too.
Image desaturated (const Image& source)
{
    // A juce::Image shares its pixels when it is merely assigned, so a real copy is needed to
    // leave the source untouched.
    auto copy = source.createCopy();
    Image::BitmapData data (copy, Image::BitmapData::readWrite);
    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width; ++x)
        {
            const auto c = data.getPixelColour (x, y);
            // Brightness 0 to 1 is squeezed into 40 to 240: black becomes 40, white 240 and a
            // middle value of 0.5 gives 140. The lower contrast is what makes the tile look
            // inactive.
            const auto grey = (juce::uint8) juce::jlimit (0, 255, (int) (c.getPerceivedBrightness() * 200.0f + 40.0f));
            data.setPixelColour (x, y, Colour (grey, grey, grey, c.getAlpha()));
        }
    return copy;
}

//==============================================================================
// Stage tiles.

struct TileSpec
{
    Kind kind;
    // Width and height in cells, not pixels.
    int w, h;
    String label;
};

// The picture's base name (without "_png" and without "_Muted") decides what is drawn.
bool tileSpecFor (const String& base, TileSpec& spec)
{
    // Without an underscore this returns the whole name, so "Harp" gives "Harp", which is not a
    // number, and the name is used unsplit. "Keyboard_01_piano" ends in "piano" and is likewise
    // kept whole, which is why the table lists it in full.
    const String number = base.fromLastOccurrenceOf ("_", false, false);
    // containsOnly is also true for an empty string, so the second test keeps a name that ends in
    // an underscore from counting as numbered.
    const bool numbered = number.containsOnly ("0123456789") && number.isNotEmpty();
    // Going through an integer drops leading zeros: "Flute_02" gives "2" and the label "Flute 2".
    const String n = numbered ? String (number.getIntValue()) : String();
    const String stem = numbered ? base.upToLastOccurrenceOf ("_", false, false) : base;

    struct Entry { const char* stem; Kind kind; int w, h; const char* label; };
    // Stems are compared whole, so "Clarinet" cannot match "BassClarinet" and the order of the
    // rows does not matter. A new row needs the exact spelling of the resource name without its
    // number.
    static const Entry entries[] = {
        { "Piccolo", Kind::piccolo, 1, 1, "Piccolo" }, { "Flute", Kind::flute, 1, 1, "Flute" },
        { "AltoFlute", Kind::altoFlute, 1, 1, "Alto Flute" }, { "Oboe", Kind::oboe, 1, 1, "Oboe" },
        { "EnglishHorn", Kind::englishHorn, 1, 1, "English Horn" }, { "EbClarinet", Kind::ebClarinet, 1, 1, "Eb Clarinet" },
        { "Clarinet", Kind::clarinet, 1, 1, "Clarinet" }, { "BassClarinet", Kind::bassClarinet, 1, 2, "Bass Clarinet" },
        { "Bassoon", Kind::bassoon, 1, 2, "Bassoon" }, { "Contrabassoon", Kind::contrabassoon, 1, 2, "Contrabassoon" },
        { "SopraninoSax", Kind::sopraninoSax, 1, 1, "Sopranino Sax" }, { "SopranoSax", Kind::sopranoSax, 1, 1, "Soprano Sax" },
        { "AltoSax", Kind::altoSax, 1, 1, "Alto Sax" }, { "TenorSax", Kind::tenorSax, 1, 2, "Tenor Sax" },
        { "BaritoneSax", Kind::baritoneSax, 1, 2, "Baritone Sax" }, { "BassSax", Kind::bassSax, 1, 2, "Bass Sax" },
        { "Horn", Kind::horn, 1, 1, "Horn" }, { "Trumpet", Kind::trumpet, 1, 1, "Trumpet" },
        { "PiccoloTrumpet", Kind::piccoloTrumpet, 1, 1, "Piccolo Trumpet" },
        { "TenorTrombone", Kind::tenorTrombone, 2, 1, "Trombone" }, { "BassTrombone", Kind::bassTrombone, 2, 1, "Bass Trombone" },
        { "Tuba", Kind::tuba, 1, 2, "Tuba" }, { "WagnerTuba", Kind::wagnerTuba, 1, 1, "Wagner Tuba" },
        { "Timpani", Kind::timpani, 3, 2, "Timpani" }, { "Harp", Kind::harp, 1, 2, "Harp" },
        { "ViolinI", Kind::violin, 1, 1, "Violins I" }, { "ViolinII", Kind::violin, 1, 1, "Violins II" },
        { "Viola", Kind::viola, 1, 1, "Violas" }, { "Cello", Kind::cello, 1, 2, "Cello" },
        { "DoubleBass", Kind::doubleBass, 1, 2, "Double Bass" }, { "Conductor", Kind::conductor, 2, 3, "Conductor" },
        { "Keyboard_01_piano", Kind::piano, 3, 2, "Piano 1" }, { "Keyboard_02_piano", Kind::piano, 3, 2, "Piano 2" },
        { "Keyboard_02_celesta", Kind::celesta, 3, 2, "Celesta" },
    };

    for (const auto& e : entries)
        if (stem == e.stem || base == e.stem)
        {
            // Some parts show no number even when their name has one: "Viola_03" is labelled
            // "Violas". A name without a number equals its stem and lands here too, so no label
            // ends in a stray space.
            const bool unnumberedLabel = base == e.stem || stem == "ViolinI" || stem == "ViolinII" || stem == "Viola"
                                      || stem == "SopranoSax" || stem == "BaritoneSax";
            spec = { e.kind, e.w, e.h, unnumberedLabel ? String (e.label) : String (e.label) + " " + n };
            return true;
        }
    return false;
}

// Draws the text on a dark pill centred in area. The pill is as wide as the text plus 7 pixels on
// each side, but stays 4 pixels narrower than the area; on a one-cell tile that caps it at 86
// pixels.
void drawLabel (Graphics& g, Rectangle<float> area, const String& text)
{
    const auto font = uiFont (12.5f);
    const float textWidth = (float) font.getStringWidth (text) + 14.0f;
    // The corner radius used below is half of this height of 17, which gives fully round ends.
    // Change both together.
    const auto pill = area.withSizeKeepingCentre (juce::jmin (textWidth, area.getWidth() - 4.0f), 17.0f);
    g.setColour (Colour (0xE01E232A));
    g.fillRoundedRectangle (pill, 8.5f);
    g.setColour (juce::Colours::white);
    g.setFont (font);
    // A capped pill can be narrower than its text; fitting then squeezes the letters to no less
    // than 80 percent of their width.
    g.drawFittedText (text, pill.toNearestInt(), juce::Justification::centred, 1, 0.8f);
}

// Paints a soft ellipse 10 pixels high that ends 2 pixels above the bottom of area. It has to come
// before the instrument, which then stands on top of it.
void drawFloorShadow (Graphics& g, Rectangle<float> area)
{
    const auto shadow = area.withSizeKeepingCentre (area.getWidth() * 0.8f, 10.0f).withY (area.getBottom() - 12.0f);
    // The gradient is radial and reaches full transparency at the left and right tips, so the
    // shadow fades out sideways.
    juce::ColourGradient gradient (juce::Colours::black.withAlpha (0.28f), shadow.getCentreX(), shadow.getCentreY(),
                                   juce::Colours::transparentBlack, shadow.getRight(), shadow.getCentreY(), true);
    g.setGradientFill (gradient);
    g.fillEllipse (shadow);
}

// On a 96 x 96 tile, bounds runs from 3 to 93, the drawing area from 5 to 91 across and 5 to 71
// down, and the label strip from 74 to 93. The instrument and its label therefore do not share any
// rows.
Image instrumentTile (const TileSpec& spec)
{
    auto image = blank (spec.w * cellPixels, spec.h * cellPixels);
    Graphics g (image);
    auto bounds = image.getBounds().toFloat().reduced (3.0f);
    auto drawing = bounds.withTrimmedBottom (20.0f).reduced (2.0f);
    drawFloorShadow (g, drawing);
    InstrumentArt::draw (g, spec.kind, drawing);
    // removeFromBottom shrinks bounds itself, so the drawing area has to be worked out before this
    // call.
    drawLabel (g, bounds.removeFromBottom (19.0f), spec.label);
    return image;
}

// Percussion: "Perc_" + width "x" height + name; the full sets gather several
// instruments on one 3 x 2 picture.
Image percussionPicture (const String& base)
{
    // For "Perc_3x2FullSet_BellsGongs" this leaves "3x2FullSet_BellsGongs": characters 0 and 2 are
    // the sizes and the name starts at character 3. Each size therefore has to be a single digit,
    // and no separator stands between size and name.
    const auto sizeAndName = base.fromFirstOccurrenceOf ("Perc_", false, false);
    const int w = sizeAndName.substring (0, 1).getIntValue(), h = sizeAndName.substring (2, 3).getIntValue();
    const auto name = sizeAndName.substring (3);

    auto image = blank (w * cellPixels, h * cellPixels);
    Graphics g (image);
    auto bounds = image.getBounds().toFloat().reduced (3.0f);
    auto drawing = bounds.withTrimmedBottom (20.0f).reduced (2.0f);
    drawFloorShadow (g, drawing);

    // Position and size are fractions of the drawing area, so 0, 0, 1, 1 fills it.
    struct Piece { Kind kind; float x, y, w, h; };
    // The key is the name after the size; the value holds the label and the pieces in painting
    // order. Pieces may overlap, and a later one covers an earlier one: the bass drum starts at
    // 0.24 while the tam-tam reaches 0.3.
    const std::map<String, std::pair<String, std::vector<Piece>>> kits = {
        { "Castanets", { "Castanets", { { Kind::castanets, 0, 0, 1, 1 } } } },
        { "Glock", { "Glockenspiel", { { Kind::glockenspiel, 0, 0, 1, 1 } } } },
        { "Ratchet", { "Ratchet", { { Kind::ratchet, 0, 0, 1, 1 } } } },
        { "Tambourine", { "Tambourine", { { Kind::tambourine, 0, 0, 1, 1 } } } },
        { "Triangle", { "Triangle", { { Kind::triangle, 0, 0, 1, 1 } } } },
        { "Whip", { "Whip", { { Kind::whip, 0, 0, 1, 1 } } } },
        { "Blocks", { "Temple Blocks", { { Kind::blocks, 0, 0, 1, 1 } } } },
        { "Cymbals", { "Cymbals", { { Kind::cymbals, 0, 0, 1, 1 } } } },
        { "FloorTom", { "Floor Tom", { { Kind::floorTom, 0, 0, 1, 1 } } } },
        { "Snare", { "Snare Drum", { { Kind::snare, 0, 0, 1, 1 } } } },
        { "Tamtam", { "Tam-tam", { { Kind::tamtam, 0, 0, 1, 1 } } } },
        { "Xylo", { "Xylophone", { { Kind::xylophone, 0, 0, 1, 1 } } } },
        { "BassDrum", { "Bass Drum", { { Kind::bassDrum, 0, 0, 1, 1 } } } },
        { "Bells", { "Tubular Bells", { { Kind::tubularBells, 0, 0, 1, 1 } } } },
        { "Gongs", { "Gongs", { { Kind::gongs, 0, 0, 1, 1 } } } },
        { "Marimba", { "Marimba", { { Kind::marimba, 0, 0, 1, 1 } } } },
        { "Vibraphone", { "Vibraphone", { { Kind::vibraphone, 0, 0, 1, 1 } } } },
        { "FullSet_BDSnareTamCymbTom", { "Drums & Cymbals", { { Kind::tamtam, 0.0f, 0.0f, 0.3f, 1.0f }, { Kind::bassDrum, 0.24f, 0.25f, 0.4f, 0.75f },
                                                              { Kind::cymbals, 0.56f, 0.0f, 0.18f, 0.8f }, { Kind::snare, 0.7f, 0.3f, 0.16f, 0.7f },
                                                              { Kind::floorTom, 0.84f, 0.3f, 0.16f, 0.7f } } } },
        { "FullSet_BellsGongs", { "Bells & Gongs", { { Kind::tubularBells, 0.0f, 0.0f, 0.5f, 1.0f }, { Kind::gongs, 0.5f, 0.0f, 0.5f, 1.0f } } } },
        { "FullSet_MarimbaXylo", { "Marimba & Xylophone", { { Kind::marimba, 0.0f, 0.0f, 0.5f, 1.0f }, { Kind::xylophone, 0.5f, 0.2f, 0.5f, 0.6f } } } },
        { "FullSet_RatchetTambCastWhipBlocks", { "Small Percussion", { { Kind::ratchet, 0.0f, 0.0f, 0.33f, 0.5f }, { Kind::tambourine, 0.33f, 0.0f, 0.33f, 0.5f },
                                                                      { Kind::castanets, 0.0f, 0.5f, 0.33f, 0.5f }, { Kind::whip, 0.33f, 0.5f, 0.33f, 0.5f },
                                                                      { Kind::blocks, 0.66f, 0.0f, 0.34f, 1.0f } } } },
        { "FullSet_VibesGlockTriangle", { "Vibraphone & Glockenspiel", { { Kind::vibraphone, 0.0f, 0.0f, 0.55f, 1.0f }, { Kind::glockenspiel, 0.55f, 0.1f, 0.3f, 0.6f },
                                                                        { Kind::triangle, 0.82f, 0.0f, 0.18f, 0.6f } } } },
    };

    const auto found = kits.find (name);
    if (found == kits.end())
    {
        std::cerr << "unknown percussion picture " << base << "\n";
        return image;
    }

    // In a 3 x 2 picture the drawing area is 278 x 162 and starts at (5, 5), so the gongs at x =
    // 0.5 with width 0.5 start at 5 + 139 = 144 and are 139 wide.
    for (const auto& piece : found->second.second)
        InstrumentArt::draw (g, piece.kind, { drawing.getX() + piece.x * drawing.getWidth(), drawing.getY() + piece.y * drawing.getHeight(),
                                              piece.w * drawing.getWidth(), piece.h * drawing.getHeight() });
    drawLabel (g, bounds.removeFromBottom (19.0f), found->second.first);
    return image;
}

//==============================================================================
// Buttons: three states of one round face.

enum class ButtonState { off, over, on };

// Paints from back to front: a shadow shifted 1.5 pixels down, the shaded disc, then the rim.
// Shadow and hover rim reach slightly outside r, so the caller has to leave a margin around it;
// roundButton leaves 3 pixels.
void drawRoundFace (Graphics& g, Rectangle<float> r, ButtonState state)
{
    const Colour top = state == ButtonState::on ? Colour (0xFF9BA2AA) : state == ButtonState::over ? Colour (0xFFFFFFFF) : Colour (0xFFEEF0F3);
    const Colour bottom = state == ButtonState::on ? Colour (0xFF6F767E) : state == ButtonState::over ? Colour (0xFFD3DAE3) : Colour (0xFFC3C8CF);
    g.setColour (juce::Colours::black.withAlpha (0.25f));
    g.fillEllipse (r.translated (0.0f, 1.5f));
    juce::ColourGradient gradient (top, r.getCentreX(), r.getY(), bottom, r.getCentreX(), r.getBottom(), false);
    g.setGradientFill (gradient);
    g.fillEllipse (r);
    g.setColour (state == ButtonState::over ? Colour (0xFF2F80ED) : Colour (0xFF7D848C));
    g.drawEllipse (r.reduced (0.75f), state == ButtonState::over ? 2.5f : 1.2f);
}

// Switches glyphColour to the light palette. It is shared by the whole file: flatGlyph sets it
// just before drawGlyph and clears it right after. If it stayed set, the round buttons drawn later
// would get white glyphs, and drawing on several threads would mix the palettes.
bool lightGlyphs = false;

Colour glyphColour (ButtonState state)
{
    // The window's own close and preferences pictures sit on dark buttons.
    if (lightGlyphs)
        return state == ButtonState::off ? Colour (0xFFDADDE1) : juce::Colours::white;

    return state == ButtonState::on ? Colour (0xFFD58100) : state == ButtonState::over ? Colour (0xFF1B4F91) : Colour (0xFF2D3136);
}

// The tip lies 0.6 size to the right of cx and the base 0.45 size to the left, so the centre of
// gravity is 0.1 size left of cx. The play glyph shifts its triangle right by about that much to
// look centred.
juce::Path triangleRight (float cx, float cy, float size)
{
    juce::Path p;
    p.addTriangle (cx - size * 0.45f, cy - size * 0.55f, cx - size * 0.45f, cy + size * 0.55f, cx + size * 0.6f, cy);
    return p;
}

// Chooses the drawing by exact comparison with the button's word, in the spelling the resource
// names use. A word without a branch adds nothing to the picture. Measures are multiples of s, 30
// percent of the width of r: a 64-pixel button has r 58 wide and s = 17.4.
void drawGlyph (Graphics& g, const String& word, Rectangle<float> r, ButtonState state)
{
    const float cx = r.getCentreX(), cy = r.getCentreY(), s = r.getWidth() * 0.3f;
    g.setColour (glyphColour (state));
    // Mirrors about the vertical line through cx. The backward glyphs are the forward ones drawn
    // through this transform, so a change to one side reaches both.
    const auto flip = juce::AffineTransform::scale (-1.0f, 1.0f, cx, cy);

    if (word == "play")
        g.fillPath (triangleRight (cx + s * 0.1f, cy, s * 1.1f));
    else if (word == "pause")
    {
        g.fillRoundedRectangle (cx - s * 0.55f, cy - s * 0.6f, s * 0.38f, s * 1.2f, 2.0f);
        g.fillRoundedRectangle (cx + s * 0.17f, cy - s * 0.6f, s * 0.38f, s * 1.2f, 2.0f);
    }
    else if (word == "fastForward" || word == "rewind")
    {
        // The first tip ends 0.13 s right of the centre and the second base begins 0.01 s left of
        // it, so the triangles overlap a little. Both run in the same direction and the path fills
        // by non-zero winding, so the overlap stays solid.
        juce::Path p = triangleRight (cx - s * 0.35f, cy, s * 0.8f);
        p.addPath (triangleRight (cx + s * 0.35f, cy, s * 0.8f));
        g.fillPath (p, word == "rewind" ? flip : juce::AffineTransform());
    }
    else if (word == "nextBar" || word == "previousBar")
    {
        juce::Path p = triangleRight (cx - s * 0.15f, cy, s * 0.9f);
        p.addRoundedRectangle (cx + s * 0.45f, cy - s * 0.55f, s * 0.2f, s * 1.1f, 1.0f);
        g.fillPath (p, word == "previousBar" ? flip : juce::AffineTransform());
    }
    else if (word == "toEnd" || word == "toBegining")
    {
        juce::Path p = triangleRight (cx - s * 0.5f, cy, s * 0.7f);
        p.addPath (triangleRight (cx + s * 0.1f, cy, s * 0.7f));
        p.addRoundedRectangle (cx + s * 0.55f, cy - s * 0.45f, s * 0.18f, s * 0.9f, 1.0f);
        g.fillPath (p, word == "toBegining" ? flip : juce::AffineTransform());
    }
    else if (word == "scoreWindow")
    {
        const auto page = Rectangle<float> (cx - s * 0.7f, cy - s * 0.9f, s * 1.4f, s * 1.8f);
        // The white page covers the button face, so the glyph colour has to be set again before
        // the frame, the staff and the note.
        g.setColour (juce::Colours::white);
        g.fillRect (page);
        g.setColour (glyphColour (state));
        g.drawRect (page, 1.5f);
        for (int i = 0; i < 5; ++i)
            g.drawLine (page.getX() + 3.0f, page.getY() + s * 0.35f + (float) i * s * 0.22f, page.getRight() - 3.0f,
                        page.getY() + s * 0.35f + (float) i * s * 0.22f, 0.9f);
        // The note head ends 0.02 s right of cx, so the stem drawn at cx meets its right edge.
        g.fillEllipse (cx - s * 0.3f, cy + s * 0.25f, s * 0.32f, s * 0.24f);
        g.drawLine (cx + s * 0.0f, cy + s * 0.35f, cx + s * 0.0f, cy - s * 0.4f, 1.4f);
    }
    else if (word == "monitoringWindow")
    {
        // Three arcs hold 5, 4 and 3 dots at radii of s, 0.68 s and 0.36 s. The angle runs from
        // 0.15 pi to 0.85 pi, and the divisor 4 - row is the index of the last dot in the row, so
        // both ends are reached in each arc.
        for (int row = 0; row < 3; ++row)
            for (int i = 0; i < 5 - row; ++i)
            {
                const float a = juce::MathConstants<float>::pi * (0.15f + 0.7f * (float) i / (float) juce::jmax (1, 4 - row));
                const float radius = s * (1.0f - (float) row * 0.32f);
                g.fillEllipse (cx - std::cos (a) * radius - 2.6f, cy + s * 0.4f - std::sin (a) * radius - 2.6f, 5.2f, 5.2f);
            }
        g.fillRoundedRectangle (cx - 3.0f, cy + s * 0.3f, 6.0f, 6.0f, 1.0f);
    }
    else if (word == "stageMixerSwitch")
    {
        for (int i = 0; i < 3; ++i)
        {
            const float x = cx - s * 0.6f + (float) i * s * 0.6f;
            g.drawLine (x, cy - s * 0.8f, x, cy + s * 0.8f, 1.6f);
            // The middle fader's cap sits higher than the other two.
            g.fillRoundedRectangle (x - s * 0.18f, cy + s * (i == 1 ? -0.5f : 0.2f) , s * 0.36f, s * 0.26f, 1.5f);
        }
    }
    else if (word == "solo" || word == "mute")
    {
        g.setFont (uiFont (r.getHeight() * 0.5f));
        // Solo when on is the one state that adds a disc of its own. The colour is then set to
        // dark brown, because the letter drawn below uses whatever colour is current; mute keeps
        // the glyph colour.
        if (word == "solo" && state == ButtonState::on)
        {
            g.setColour (Colour (0xFFFFC83D));
            g.fillEllipse (r.reduced (r.getWidth() * 0.12f));
            g.setColour (Colour (0xFF3B2A00));
        }
        g.drawText (word == "solo" ? "S" : "M", r, juce::Justification::centred);
    }
    else if (word == "delete" || word == "XPlayer" || word == "xcloseQuinWindow" || word == "DLX")
    {
        const float k = s * 0.55f;
        g.drawLine (cx - k, cy - k, cx + k, cy + k, r.getWidth() * 0.1f);
        g.drawLine (cx - k, cy + k, cx + k, cy - k, r.getWidth() * 0.1f);
    }
    else if (word == "draggableArrow")
    {
        juce::Path p;
        p.addTriangle (cx - s * 0.7f, cy - s * 0.3f, cx + s * 0.7f, cy - s * 0.3f, cx, cy + s * 0.5f);
        g.fillPath (p);
    }
    else if (word == "pref")
    {
        juce::Path gear;
        const int teeth = 8;
        // The 16 corners alternate between the outer radius at even steps and the inner one at odd
        // steps, pi / 8 apart, which gives eight pointed teeth.
        for (int i = 0; i < teeth * 2; ++i)
        {
            const float a = (float) i * juce::MathConstants<float>::pi / (float) teeth;
            const float radius = i % 2 == 0 ? s * 0.95f : s * 0.7f;
            const juce::Point<float> p (cx + std::cos (a) * radius, cy + std::sin (a) * radius);
            if (i == 0) gear.startNewSubPath (p); else gear.lineTo (p);
        }
        gear.closeSubPath();
        gear.addEllipse (cx - s * 0.3f, cy - s * 0.3f, s * 0.6f, s * 0.6f);
        // Even-odd filling turns the inner ellipse into a hole whichever way the two outlines run.
        // With non-zero winding the hub could be filled in.
        gear.setUsingNonZeroWinding (false);
        g.fillPath (gear);
    }
    else if (word == "DLButton")
    {
        juce::Path arrow;
        arrow.addRectangle (cx - s * 0.15f, cy - s * 0.8f, s * 0.3f, s * 0.8f);
        arrow.addTriangle (cx - s * 0.55f, cy, cx + s * 0.55f, cy, cx, cy + s * 0.6f);
        g.fillPath (arrow);
        g.fillRect (cx - s * 0.75f, cy + s * 0.75f, s * 1.5f, s * 0.16f);
    }
    else if (word == "DLLock")
    {
        // The shackle is a complete rounded outline. The body starts at cy - 0.2 s and is filled
        // afterwards, hiding the lower end of the outline, which reaches down to cy + 0.2 s.
        g.drawRoundedRectangle (cx - s * 0.4f, cy - s * 0.9f, s * 0.8f, s * 1.1f, s * 0.4f, s * 0.18f);
        g.fillRoundedRectangle (cx - s * 0.65f, cy - s * 0.2f, s * 1.3f, s * 1.0f, 2.0f);
    }
    else if (word == "DLLogin")
    {
        g.fillEllipse (cx - s * 0.35f, cy - s * 0.85f, s * 0.7f, s * 0.7f);
        g.fillRoundedRectangle (cx - s * 0.7f, cy, s * 1.4f, s * 0.8f, s * 0.4f);
    }
}

// The glyph is laid out in the same square as the face and drawn after it, so it stays on top. The
// margin of 3 pixels holds the shadow and the wider hover rim.
Image roundButton (const String& word, ButtonState state, int size = 64)
{
    auto image = blank (size, size);
    Graphics g (image);
    const auto r = image.getBounds().toFloat().reduced (3.0f);
    drawRoundFace (g, r, state);
    drawGlyph (g, word, r, state);
    return image;
}

// Flat glyphs without a face (the window's own close and preferences pictures).
Image flatGlyph (const String& word, ButtonState state, int w, int h)
{
    auto image = blank (w, h);
    Graphics g (image);
    const auto side = (float) juce::jmin (w, h);
    auto r = image.getBounds().toFloat().withSizeKeepingCentre (side, side);
    if (state != ButtonState::off)
    {
        g.setColour (juce::Colours::white.withAlpha (0.18f));
        g.fillEllipse (r.reduced (1.0f));
    }
    lightGlyphs = true;
    // A glyph's unit is only 30 percent of its rectangle's width, so the rectangle is widened by
    // 20 percent of the side at each edge. At 48 pixels it becomes 67.2 wide and s grows from 14.4
    // to 20.16.
    drawGlyph (g, word, r.expanded (side * 0.2f), state);
    lightGlyphs = false;
    return image;
}

// Derives the three states from one face colour: lighter for over, darker for on. The shadow lies
// 2 pixels lower than the face, exactly filling the margin of 2 at the bottom.
Image textButtonPicture (const String& text, ButtonState state, int w, int h, Colour face)
{
    auto image = blank (w, h);
    Graphics g (image);
    const auto r = image.getBounds().toFloat().reduced (2.0f);
    const auto colour = state == ButtonState::over ? face.brighter (0.25f) : state == ButtonState::on ? face.darker (0.25f) : face;
    g.setColour (juce::Colours::black.withAlpha (0.3f));
    g.fillRoundedRectangle (r.translated (0.0f, 2.0f), 8.0f);
    juce::ColourGradient gradient (colour.brighter (0.2f), 0.0f, r.getY(), colour.darker (0.2f), 0.0f, r.getBottom(), false);
    g.setGradientFill (gradient);
    g.fillRoundedRectangle (r, 8.0f);
    g.setColour (juce::Colours::white);
    g.setFont (uiFont ((float) h * 0.38f));
    // A text too long for the width is squeezed onto its single line. A 240-pixel button leaves
    // 240 - 4 - 16 = 220 pixels for it.
    g.drawFittedText (text, r.toNearestInt().reduced (8, 2), juce::Justification::centred, 1);
    return image;
}

//==============================================================================
// Logos, knobs and backgrounds.

void drawEmblem (Graphics& g, Rectangle<float> r, Colour colour)
{
    // Five rising arcs: the five sections of the orchestra.
    for (int i = 0; i < 5; ++i)
    {
        juce::Path arc;
        // Radii grow from 0.18 to 0.50 of the width and opacity falls from 1.0 to 0.52, so the
        // outermost arc is the faintest.
        const float radius = r.getWidth() * (0.18f + 0.08f * (float) i);
        // JUCE measures these angles in radians clockwise from twelve o'clock, so each arc spans
        // about 63 degrees to either side of the top.
        arc.addCentredArc (r.getCentreX(), r.getBottom() - r.getHeight() * 0.12f, radius, radius, 0.0f,
                           -1.1f, 1.1f, true);
        g.setColour (colour.withAlpha (1.0f - 0.12f * (float) i));
        g.strokePath (arc, juce::PathStrokeType (r.getWidth() * 0.045f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    // In a square the dot's centre coincides with that of the arcs. It is filled with the colour
    // left by the last arc, at opacity 0.52.
    g.fillEllipse (r.getCentreX() - r.getWidth() * 0.07f, r.getBottom() - r.getHeight() * 0.19f, r.getWidth() * 0.14f, r.getWidth() * 0.14f);
}

// Sizes are shares of the height: the emblem is 0.9 h square and the text starts at 1.1 h, which
// is x = 132 for a height of 120. Two lines meet at 0.58 h, the first aligned to the bottom of its
// box and the second to the top; a single line is larger and centred.
Image wordmark (const String& line1, const String& line2, Colour textColour, Colour emblemColour, int w, int h)
{
    auto image = blank (w, h);
    Graphics g (image);
    const float side = (float) h * 0.9f;
    drawEmblem (g, { (float) h * 0.05f, (float) h * 0.05f, side, side }, emblemColour);
    g.setColour (textColour);
    g.setFont (uiFont ((float) h * (line2.isEmpty() ? 0.55f : 0.46f)));
    const int textX = (int) (side + (float) h * 0.2f);
    if (line2.isEmpty())
        g.drawText (line1, textX, 0, w - textX, h, juce::Justification::centredLeft);
    else
    {
        g.drawText (line1, textX, 0, w - textX, (int) ((float) h * 0.58f), juce::Justification::bottomLeft);
        g.setFont (uiFont ((float) h * 0.26f, false));
        g.drawText (line2, textX, (int) ((float) h * 0.58f), w - textX, (int) ((float) h * 0.36f), juce::Justification::topLeft);
    }
    return image;
}

Image appIcon()
{
    auto image = blank (256, 256);
    Graphics g (image);
    const auto r = image.getBounds().toFloat().reduced (8.0f);
    juce::ColourGradient gradient (Colour (0xFF2E3A4B), r.getX(), r.getY(), Colour (0xFF0F141B), r.getRight(), r.getBottom(), false);
    g.setGradientFill (gradient);
    g.fillRoundedRectangle (r, 48.0f);
    // The emblem gets a square of 240 - 2 * 36 = 168 pixels, moved down by 10.
    drawEmblem (g, r.reduced (36.0f).translated (0.0f, 10.0f), Colour (0xFFF2B134));
    return image;
}

// The face has a radius of 48 around (64, 64) and the scale marks run from radius 54 to 62, so
// they stay clear of the face and its shadow. knobHandle uses the same size and centre; keep the
// two in step.
Image knobBackground()
{
    auto image = blank (128, 128);
    Graphics g (image);
    const auto r = image.getBounds().toFloat();
    g.setColour (Colour (0xFF6C737B));
    for (int i = 0; i <= 10; ++i)
    {
        // Eleven marks cover -2.4 to 2.4 radians clockwise from the top, hence sin for x and minus
        // cos for y. Mark 5 is at angle 0 and drawn thicker; the gap is at the bottom.
        const float a = -2.4f + 4.8f * (float) i / 10.0f;
        g.drawLine (64.0f + std::sin (a) * 54.0f, 64.0f - std::cos (a) * 54.0f, 64.0f + std::sin (a) * 62.0f,
                    64.0f - std::cos (a) * 62.0f, i == 5 ? 3.0f : 1.6f);
    }
    const auto face = r.reduced (16.0f);
    g.setColour (juce::Colours::black.withAlpha (0.3f));
    g.fillEllipse (face.translated (0.0f, 3.0f));
    juce::ColourGradient metal (Colour (0xFFF7F8FA), face.getX(), face.getY(), Colour (0xFF8C939B), face.getRight(), face.getBottom(), false);
    g.setGradientFill (metal);
    g.fillEllipse (face);
    juce::ColourGradient cap (Colour (0xFFD9DDE2), face.getCentreX(), face.getBottom(), Colour (0xFFFFFFFF), face.getCentreX(), face.getY(), false);
    g.setGradientFill (cap);
    g.fillEllipse (face.reduced (8.0f));
    g.setColour (Colour (0xFF5A5A5A));
    g.drawEllipse (face, 1.5f);
    return image;
}

// Just the pointer on a transparent picture, in its twelve o'clock position between radius 12 and
// 38, inside the cap of radius 40. Turning the picture about its centre by a mark's angle makes
// the pointer aim at that mark.
Image knobHandle()
{
    auto image = blank (128, 128);
    Graphics g (image);
    g.setColour (Colour (0xFFD58100));
    g.fillRoundedRectangle (60.0f, 26.0f, 8.0f, 26.0f, 4.0f);
    return image;
}

Image radialGlow (Colour colour)
{
    auto image = blank (128, 128);
    Graphics g (image);
    // The gradient ends at (64, 2), a radius of 62, so the glow has faded out 2 pixels before the
    // image edge and shows no hard rim.
    juce::ColourGradient gradient (colour.withAlpha (0.85f), 64.0f, 64.0f, colour.withAlpha (0.0f), 64.0f, 2.0f, true);
    // The extra stop at 45 percent of the radius, about 28 pixels out, drops to 0.45 opacity, a
    // little lower than the even fade would be there.
    gradient.addColour (0.45, colour.withAlpha (0.45f));
    g.setGradientFill (gradient);
    g.fillEllipse (0.0f, 0.0f, 128.0f, 128.0f);
    return image;
}

// Builds the stage from back to front on an opaque picture: side areas, back wall, curtain, floor,
// plank lines and light. The order matters, since each layer covers part of the ones before it.
Image stageBackground()
{
    auto image = blank (1200, 900, false);
    Graphics g (image);
    juce::ColourGradient wings (Colour (0xFF2A2F38), 0.0f, 200.0f, Colour (0xFF3B3129), 0.0f, 900.0f, false);
    g.setGradientFill (wings);
    g.fillAll();
    juce::ColourGradient wall (Colour (0xFF1D2430), 0.0f, 0.0f, Colour (0xFF2B3442), 0.0f, 260.0f, false);
    g.setGradientFill (wall);
    g.fillRect (0, 0, 1200, 260);
    // Curtain folds.
    for (int x = 0; x < 1200; x += 40)
    {
        juce::ColourGradient fold (Colour (0xFF5B1620), (float) x, 0.0f, Colour (0xFF8E2331), (float) x + 20.0f, 0.0f, true);
        g.setGradientFill (fold);
        g.fillRect (x, 0, 40, 70);
    }
    // The stage floor: warm planks in perspective, brighter towards the audience.
    juce::ColourGradient floor (Colour (0xFF6B4424), 0.0f, 200.0f, Colour (0xFFC98B4E), 0.0f, 900.0f, false);
    g.setGradientFill (floor);
    juce::Path stage;
    // The floor is 1020 pixels wide at the back and the full 1200 at the front. The plank and
    // cross lines below repeat these corner positions, so they have to change together.
    stage.startNewSubPath (90.0f, 200.0f);
    stage.lineTo (1110.0f, 200.0f);
    stage.lineTo (1200.0f, 900.0f);
    stage.lineTo (0.0f, 900.0f);
    stage.closeSubPath();
    g.fillPath (stage);
    g.setColour (Colour (0x40000000));
    for (int i = 0; i <= 24; ++i)
    {
        const float t = (float) i / 24.0f;
        // Each seam joins the same fraction of the back and the front edge, so the planks narrow
        // towards the back: at t = 0.5 the line is vertical at x = 600.
        g.drawLine (90.0f + t * 1020.0f, 200.0f, t * 1200.0f, 900.0f, 1.0f);
    }
    for (int i = 1; i < 12; ++i)
    {
        // The exponent crowds the cross lines at the back: the first lies about 13 pixels below
        // the back edge, at y = 213, while the last, at about 809, is some 91 pixels above the
        // front.
        const float t = std::pow ((float) i / 12.0f, 1.6f);
        const float y = 200.0f + t * 700.0f;
        // The ends move outwards by 90 t, which keeps them on the slanting sides of the floor.
        g.drawLine (90.0f - t * 90.0f, y, 1110.0f + t * 90.0f, y, 0.6f);
    }
    // The outer colour is the same tint with zero alpha, so the light only fades and does not
    // change hue. It is painted last in order to brighten the plank lines too.
    juce::ColourGradient light (Colour (0x50FFF3D6), 600.0f, 560.0f, Colour (0x00FFF3D6), 600.0f, 100.0f, true);
    g.setGradientFill (light);
    g.fillRect (0, 200, 1200, 700);
    return image;
}

// A plain head-and-shoulders figure. The head ends at y = 170 and the shoulders begin at 180,
// leaving a strip of background as the gap between them.
Image defaultComposer()
{
    auto image = blank (240, 300);
    Graphics g (image);
    juce::ColourGradient back (Colour (0xFFE9ECEF), 0.0f, 0.0f, Colour (0xFFC5CBD2), 0.0f, 300.0f, false);
    g.setGradientFill (back);
    g.fillRoundedRectangle (0.0f, 0.0f, 240.0f, 300.0f, 12.0f);
    g.setColour (Colour (0xFF8A939D));
    g.fillEllipse (70.0f, 50.0f, 100.0f, 120.0f);
    juce::Path shoulders;
    shoulders.startNewSubPath (20.0f, 300.0f);
    shoulders.cubicTo (20.0f, 200.0f, 90.0f, 180.0f, 120.0f, 180.0f);
    shoulders.cubicTo (150.0f, 180.0f, 220.0f, 200.0f, 220.0f, 300.0f);
    shoulders.closeSubPath();
    g.fillPath (shoulders);
    return image;
}

Image gradientSliders()
{
    auto image = blank (24, 256);
    Graphics g (image);
    juce::ColourGradient gradient (Colour (0xFFE53935), 0.0f, 0.0f, Colour (0xFF2E7D32), 0.0f, 256.0f, false);
    // Extra stops are fractions of the way from top to bottom: the amber lies at about 46 pixels
    // and the light green at about 102.
    gradient.addColour (0.18, Colour (0xFFFFB300));
    gradient.addColour (0.4, Colour (0xFF7CB342));
    g.setGradientFill (gradient);
    g.fillRoundedRectangle (2.0f, 0.0f, 20.0f, 256.0f, 4.0f);
    return image;
}

// The path is left open, so stroking it draws only the two sides of the arrow.
Image drawerArrow()
{
    auto image = blank (32, 32);
    Graphics g (image);
    juce::Path chevron;
    chevron.startNewSubPath (8.0f, 12.0f);
    chevron.lineTo (16.0f, 21.0f);
    chevron.lineTo (24.0f, 12.0f);
    g.setColour (Colour (0xFF3D3D3D));
    g.strokePath (chevron, juce::PathStrokeType (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    return image;
}

Image extendButton()
{
    auto image = blank (40, 24);
    Graphics g (image);
    g.setColour (Colour (0xFF575C62));
    g.fillRoundedRectangle (1.0f, 1.0f, 38.0f, 22.0f, 6.0f);
    g.setColour (juce::Colours::white);
    // The dots are centred on x = 12, 20 and 28 and on y = 12, symmetrical about the middle of the
    // 40 x 24 picture.
    for (float x : { 12.0f, 20.0f, 28.0f })
        g.fillEllipse (x - 2.5f, 9.5f, 5.0f, 5.0f);
    return image;
}

// The large pictures with text: the welcome screens and the store's pop-up background.
Image poster (int w, int h, const String& title, const juce::StringArray& lines, bool welcome)
{
    auto image = blank (w, h, false);
    Graphics g (image);
    juce::ColourGradient back (Colour (0xFF1B2431), 0.0f, 0.0f, Colour (0xFF3A2A1E), (float) w, (float) h, false);
    g.setGradientFill (back);
    g.fillAll();

    // A row of instruments along the bottom.
    const Kind row[] = { Kind::violin, Kind::flute, Kind::horn, Kind::cello, Kind::trumpet, Kind::clarinet, Kind::timpani, Kind::harp };
    const float cell = (float) w / 8.0f;
    for (int i = 0; i < 8; ++i)
    {
        // Restores the graphics state after each instrument, so the opacity and the colours set
        // while drawing it do not carry over to the next one or to the text.
        juce::Graphics::ScopedSaveState state (g);
        g.setOpacity (0.35f);
        // The row hangs from the bottom edge: at 900 x 600 a cell is 112.5 wide and the row starts
        // at about y = 499. The fifth welcome line ends at 344, so there is room between them.
        InstrumentArt::draw (g, row[i], { (float) i * cell + 8.0f, (float) h - cell * 0.9f, cell - 16.0f, cell * 0.8f });
    }

    drawEmblem (g, { 40.0f, 34.0f, 90.0f, 90.0f }, Colour (0xFFF2B134));
    g.setColour (juce::Colours::white);
    g.setFont (uiFont (welcome ? 46.0f : 34.0f));
    g.drawText (title, 150, 40, w - 190, 70, juce::Justification::centredLeft);
    g.setFont (uiFont (welcome ? 22.0f : 19.0f, false));
    g.setColour (Colour (0xFFE8E2D6));
    float y = 150.0f;
    for (const auto& line : lines)
    {
        // Each line has a box 34 pixels high and may wrap once inside it. The next box starts 40
        // or 34 pixels lower, so the boxes do not overlap.
        g.drawFittedText (line, 60, (int) y, w - 120, 34, juce::Justification::centredLeft, 2);
        y += welcome ? 40.0f : 34.0f;
    }
    return image;
}

//==============================================================================
Image pictureFor (const String& base)
{
    const bool muted = base.endsWith ("_Muted");
    const String plain = muted ? base.dropLastCharacters (6) : base;

    if (plain.startsWith ("Perc_"))
    {
        const auto picture = percussionPicture (plain);
        return muted ? desaturated (picture) : picture;
    }

    TileSpec spec;
    if (tileSpecFor (plain, spec))
    {
        const auto picture = instrumentTile (spec);
        return muted ? desaturated (picture) : picture;
    }

    // Three-state buttons: word + "Off" / "Over" / "On", optionally "_FR".
    const bool french = plain.endsWith ("_FR");
    const String stateless = french ? plain.dropLastCharacters (3) : plain;
    // No suffix is the end of another, so their order is free. The comparison respects case, which
    // is why "Quintara_Icon" is not taken for an "On" button.
    for (auto [suffix, state] : { std::pair { "Over", ButtonState::over }, std::pair { "Off", ButtonState::off },
                                  std::pair { "On", ButtonState::on } })
    {
        if (! stateless.endsWith (suffix))
            continue;

        // "soloOver" leaves "solo", the word that drawGlyph looks for.
        const String word = stateless.dropLastCharacters ((int) std::strlen (suffix));
        if (word == "XPlayer" || word == "pref")
            return flatGlyph (word, state, 48, 64);
        // Accented text is written as UTF-8 bytes and passed through fromUTF8, because a
        // juce::String made directly from a char literal expects plain ASCII.
        if (word == "QNMLibrary")
            return textButtonPicture (french ? String::fromUTF8 ("Biblioth\xc3\xa8que Quintara") : "Quintara Library", state, 240, 48,
                                      Colour (0xFF2F5E8E));
        // Over and on start from a darker green than off; textButtonPicture then lightens or
        // darkens that base for the state.
        if (word == "DLLogin" && state != ButtonState::off)
            return textButtonPicture ("Log in", state, 160, 44, Colour (0xFF2E7D32));
        if (word == "DLLogin")
            return textButtonPicture ("Log in", state, 160, 44, Colour (0xFF3E8E41));
        // Whatever word is left gets a round button, so a name ending in a state suffix does not
        // reach the list below. A new single picture must not end in "Over", "Off" or "On", unless
        // it is handled earlier.
        return roundButton (word, state);
    }

    if (plain == "buttonExtend") return extendButton();
    if (plain == "circleBlue") return radialGlow (Colour (0xFF3D8BFF));
    if (plain == "circleRed") return radialGlow (Colour (0xFFFF3B30));
    if (plain == "defaultComposer") return defaultComposer();
    if (plain == "gradientSliders") return gradientSliders();
    if (plain == "knobBackground") return knobBackground();
    if (plain == "knobRotaryHandle") return knobHandle();
    if (plain == "logoOrchestra") return wordmark ("Quintara", "Orchestra", Colour (0xFF1E232A), Colour (0xFFD58100), 480, 120);
    if (plain == "logoOrchestraFr") return wordmark ("Quintara", "Orchestre", Colour (0xFF1E232A), Colour (0xFFD58100), 480, 120);
    if (plain == "Quintara_Icon") return appIcon();
    if (plain == "quintaraLogoWhite") return wordmark ("Quintara", {}, juce::Colours::white, juce::Colours::white, 420, 100);
    if (plain == "StageView_Background") return stageBackground();
    if (plain == "tiroirButton") return drawerArrow();
    if (plain == "DLQNMLLogoEN") return wordmark ("Quintara", "Library", juce::Colours::white, Colour (0xFFF2B134), 420, 100);
    if (plain == "DLQNMLLogoFR")
        return wordmark ("Quintara", String::fromUTF8 ("Biblioth\xc3\xa8que"), juce::Colours::white, Colour (0xFFF2B134), 420, 100);
    if (plain == "DLPopUpBackgroundEN")
        return poster (640, 420, "Quintara Store", { "Log in to your store account", "to download new pieces for your library." }, false);
    // One literal below is split before "charger" because a hex escape takes in as many hex digits
    // as follow, and the letter c is one of them. Joining the two parts would change the
    // character.
    if (plain == "DLPopUpBackgroundFR")
        return poster (640, 420, "Boutique Quintara",
                       { String::fromUTF8 ("Connectez-vous \xc3\xa0 votre compte"),
                         String::fromUTF8 ("pour t\xc3\xa9l\xc3\xa9" "charger de nouvelles \xc5\x93uvres.") }, false);
    if (plain == "welcome_EN")
        return poster (900, 600, "Welcome to Quintara",
                       { "Play the orchestra your way: every instrument on its own track.",
                         "Mute, solo and balance any section, group or desk while the music plays.",
                         "Slow down or speed up by a third without changing the pitch.",
                         "Loop any passage bar by bar, and keep your settings as bookmarks.",
                         "Open the library from the menu bar to choose your first piece." }, true);
    if (plain == "welcome_FR")
        return poster (900, 600, "Bienvenue dans Quintara",
                       { String::fromUTF8 ("Jouez avec l\xe2\x80\x99orchestre : chaque instrument sur sa propre piste."),
                         String::fromUTF8 ("Coupez, isolez et dosez pupitres, familles et instruments en direct."),
                         String::fromUTF8 ("Ralentissez ou acc\xc3\xa9l\xc3\xa9rez d\xe2\x80\x99un tiers sans changer la hauteur."),
                         String::fromUTF8 ("Bouclez un passage mesure par mesure et gardez vos r\xc3\xa9glages en signets."),
                         String::fromUTF8 ("Ouvrez la biblioth\xc3\xa8que depuis la barre de menus pour choisir une \xc5\x93uvre.") }, true);

    return {};
}

// Encodes by the file's extension, JPEG for "jpg" and PNG otherwise, and returns false when the
// file cannot be opened or the encoder reports an error.
bool writePicture (const Image& image, const juce::File& file)
{
    // A FileOutputStream on an existing file appends to it. Without the deletion a second run
    // would put the new picture behind the old bytes.
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (! out.openedOk())
        return false;

    if (file.hasFileExtension ("jpg"))
    {
        juce::JPEGImageFormat jpeg;
        jpeg.setQuality (0.9f);
        return jpeg.writeImageToStream (image, out);
    }

    juce::PNGImageFormat png;
    return png.writeImageToStream (image, out);
}
} // namespace

// Reads the list, draws and writes one picture per name, and keeps going after a failure so that
// one run reports all of them. The exit code is 0 when nothing failed, 1 when some picture did and
// 2 for wrong arguments.
int main (int argc, char* argv[])
{
    if (argc != 3)
    {
        std::cerr << "usage: quintara-make-artwork RESOURCE_NAMES OUTPUT_FOLDER\n";
        return 2;
    }

    // Has to outlive the drawing and font work below, so it is created first and stays until main
    // returns. The variable shares the namespace's name, but a name before "::" is not looked up
    // among variables, so juce::StringArray below still works.
    juce::ScopedJuceInitialiser_GUI juce;
    const CommandLineArguments commandLine (argc, argv);
    // A second count is needed because argc alone does not show whether both arguments passed the
    // check.
    if (commandLine.getCheckedArguments().size() != 2)
    {
        std::cerr << "quintara-make-artwork: the arguments must be UTF-8 paths\n";
        return 2;
    }
    const auto names = CommandLineArguments::absolutePath (commandLine.getCheckedArguments()[0]);
    const auto output = CommandLineArguments::absolutePath (commandLine.getCheckedArguments()[1]);
    // If the folder cannot be created, the pictures fail to open below and are counted there.
    output.createDirectory();

    juce::StringArray lines;
    names.readLines (lines);
    int written = 0, failed = 0;

    for (const auto& rawName : lines)
    {
        const auto name = rawName.trim();
        // Lines with neither ending are skipped without being counted, so the list may name other
        // kinds of resources as well.
        const bool png = name.endsWith ("_png"), jpg = name.endsWith ("_jpg");
        if (! png && ! jpg)
            continue;

        // Both endings are four characters long: "playOn_png" leaves "playOn".
        const auto base = name.dropLastCharacters (4);
        const auto picture = pictureFor (base);
        const auto file = SafePath::join (output, base + (png ? ".png" : ".jpg"));
        // join answers with an empty File when the name cannot be used inside the output folder,
        // so this has to be tested before anything is written.
        if (file == juce::File())
        {
            std::cerr << "quintara-make-artwork: \"" << name << "\" cannot name a file\n";
            ++failed;
            continue;
        }

        // The validity test comes first because writePicture deletes the old file before writing.
        // A name that cannot be drawn therefore leaves an earlier picture in place.
        if (! picture.isValid() || ! writePicture (picture, file))
        {
            std::cerr << "could not draw " << name << "\n";
            ++failed;
            continue;
        }
        ++written;
    }

    std::cout << written << " pictures written, " << failed << " failed\n";
    return failed == 0 ? 0 : 1;
}
