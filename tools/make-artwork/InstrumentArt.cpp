/*
 * Paints a vector picture of one instrument, or of the conductor, into a rectangle, and supplies a
 * background tint for it. draw() picks a drawer by kind and runs it through withDesign(), which
 * scales and centres that drawer's own coordinate space in the target area. The drawers build
 * paths with fixed coordinates and hand most of them to tube(), bell(), box() and ellipse(), which
 * end in fillShape() for shadow, gradient and rim. Later shapes cover earlier ones, so the order
 * of calls decides what is in front and which joints are hidden. These helpers also change the
 * current colour of the Graphics object, so a raw draw call needs its own setColour() just before
 * it.
 */
#include "InstrumentArt.h"

#include <functional>

namespace InstrumentArt
{
namespace
{
using juce::Colour;
using juce::Path;
using juce::Point;
using juce::Rectangle;

// Materials: light, mid and dark tones used for gradients.
struct Material
{
    // The mid tone sits nearer the light end of the gradient than the dark end. The drawers also
    // use single tones for details: light for bell rims, dark for rods, outlines and openings.
    Colour light, mid, dark;
};

// The colours are 0xAARRGGBB with full alpha. Translucency is added where a colour is used,
// through withAlpha().
const Material silver { Colour (0xFFF4F6F8), Colour (0xFFB9C1C9), Colour (0xFF5F6873) };
const Material brass { Colour (0xFFFFEDB0), Colour (0xFFD9A441), Colour (0xFF7C4E0C) };
const Material ebony { Colour (0xFF5A4C46), Colour (0xFF2A211E), Colour (0xFF0E0A09) };
const Material maple { Colour (0xFFE0A062), Colour (0xFFA85A25), Colour (0xFF55260C) };
const Material spruce { Colour (0xFFE9B56B), Colour (0xFFC0702A), Colour (0xFF6B2D0A) };
const Material copper { Colour (0xFFF6B98A), Colour (0xFFC96A32), Colour (0xFF6A2D10) };
const Material skin { Colour (0xFFFFFDF5), Colour (0xFFEDE6D3), Colour (0xFFB5AA90) };
const Material redShell { Colour (0xFFF07C6C), Colour (0xFFB8282B), Colour (0xFF5E0E10) };
const Material rosewood { Colour (0xFFC98560), Colour (0xFF8A3F22), Colour (0xFF40170A) };
const Material blackLacquer { Colour (0xFF6A6E75), Colour (0xFF25272B), Colour (0xFF050506) };
const Material ivory { Colour (0xFFFFFFFF), Colour (0xFFF3EFE6), Colour (0xFFB8B2A6) };

// Fills a shape with a material lit from the upper left, over a soft shadow, with a thin
// dark rim.
void fillShape (juce::Graphics& g, const Path& shape, const Material& m, float rim = 0.8f)
{
    // The bounds set the two ends of the gradient, so the lighting adapts to the size of the shape
    // and not to its place in the picture.
    auto b = shape.getBounds();
    g.setColour (juce::Colours::black.withAlpha (0.22f));
    // The shadow is the same path moved right and down, painted first so that the shape covers all
    // but the edge that sticks out. The offset is in design units and therefore scales with the
    // picture.
    g.fillPath (shape, juce::AffineTransform::translation (1.2f, 1.6f));

    // The gradient is linear, from the top left corner of the bounds to the bottom right one. A
    // long thin shape is thus shaded mostly along its length.
    juce::ColourGradient gradient (m.light, b.getX(), b.getY(), m.dark, b.getRight(), b.getBottom(), false);
    gradient.addColour (0.35, m.mid);
    g.setGradientFill (gradient);
    g.fillPath (shape);

    // Passing 0 for rim leaves the outline out. The stroke is centred on the path, so half of its
    // width lies outside the shape.
    if (rim > 0.0f)
    {
        g.setColour (m.dark.darker (0.5f).withAlpha (0.85f));
        g.strokePath (shape, juce::PathStrokeType (rim));
    }
}

// A tube along a centre line: filled with the material and given a highlight stripe.
void tube (juce::Graphics& g, const Path& centre, float width, const Material& m, bool roundEnds = true)
{
    Path body;
    // The stroke is turned into a closed outline so that fillShape() can shade it like any other
    // shape. Its bounds include the thickness, which keeps the gradient usable even for a
    // perfectly horizontal or vertical centre line. Flat ends suit tubes that run into another
    // part, where a round cap would bulge over the joint.
    juce::PathStrokeType (width, juce::PathStrokeType::curved,
                          roundEnds ? juce::PathStrokeType::rounded : juce::PathStrokeType::butt)
        .createStrokedPath (body, centre);
    // Thin tubes get a thinner rim so that the outline doesn't swallow them: a width of 1.8 gives
    // 0.27, while widths above about 5.3 reach the limit of 0.8.
    fillShape (g, body, m, juce::jmin (0.8f, width * 0.15f));

    g.setColour (juce::Colours::white.withAlpha (0.45f));
    // The stripe is moved towards the light by a share of the width small enough to stay on the
    // tube. On a diagonal run the shift is about 0.25 of the width and half the stripe is 0.11,
    // together 0.36, below the tube's half-width of 0.5.
    g.strokePath (centre, juce::PathStrokeType (width * 0.22f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                  juce::AffineTransform::translation (-width * 0.18f, -width * 0.18f));
}

Path line (float x1, float y1, float x2, float y2)
{
    Path p;
    p.startNewSubPath (x1, y1);
    p.lineTo (x2, y2);
    return p;
}

// The path is left open with its current point at (x2, y2), so a caller can extend it, as
// drawFlute() does with lineTo().
Path quad (float x1, float y1, float cx, float cy, float x2, float y2)
{
    Path p;
    p.startNewSubPath (x1, y1);
    p.quadraticTo (cx, cy, x2, y2);
    return p;
}

// A flared bell opening: from a narrow throat at `throat` (half-width t) to an opening
// at `mouth` (half-width r), pointing along the line between them.
Path bellShape (Point<float> throat, Point<float> mouth, float t, float r)
{
    const auto axis = mouth - throat;
    // The shape is first built lying along the positive x axis with the throat at the origin, and
    // turned into place at the end. That way the curve needs no case for direction.
    const auto length = axis.getDistanceFromOrigin();
    const auto angle = std::atan2 (axis.y, axis.x);

    Path p;
    p.startNewSubPath (0.0f, -t);
    // The control point sits at three quarters of the length and hardly wider than the throat, so
    // the wall stays narrow and opens out near the mouth. The other wall, two lines down, mirrors
    // it and must change with it.
    p.quadraticTo (length * 0.75f, -t * 1.1f, length, -r);
    p.lineTo (length, r);
    p.quadraticTo (length * 0.75f, t * 1.1f, 0.0f, t);
    p.closeSubPath();
    // Rotation must come before translation, because it turns about the origin, where the throat
    // still is. A clarinet bell from (50, 78) to (50, 92) has the axis (0, 14), so its length is
    // 14 and its angle a quarter turn, pointing down the screen.
    p.applyTransform (juce::AffineTransform::rotation (angle).translated (throat));
    return p;
}

void bell (juce::Graphics& g, Point<float> throat, Point<float> mouth, float t, float r, const Material& m)
{
    fillShape (g, bellShape (throat, mouth, t, r), m);

    // The opening, seen slightly from the side.
    const auto axis = mouth - throat;
    const auto angle = std::atan2 (axis.y, axis.x);
    Path rimPath;
    // The ellipse is as tall as the mouth is wide, but only 0.44 r deep along the axis. Half of
    // that depth and half of the rim stroke lie beyond the mouth point, so a bell reaches 0.28 r
    // further than its mouth: 2.8 units for r = 10. Leave room for this when placing one near the
    // edge of a design space.
    rimPath.addEllipse (-r * 0.22f, -r, r * 0.44f, r * 2.0f);
    rimPath.applyTransform (juce::AffineTransform::rotation (angle).translated (mouth));
    g.setColour (m.dark.withAlpha (0.9f));
    g.fillPath (rimPath);
    g.setColour (m.light);
    g.strokePath (rimPath, juce::PathStrokeType (r * 0.12f));
}

void keyCups (juce::Graphics& g, Point<float> from, Point<float> to, int count, float radius)
{
    for (int i = 0; i < count; ++i)
    {
        // The cups are spaced evenly with one on each end point, so 7 cups leave 6 gaps. The
        // jmax() avoids a division by zero for a single cup, which then sits at the start point; a
        // count of 0 draws nothing.
        const auto p = from + (to - from) * ((float) i / (float) juce::jmax (1, count - 1));
        Path cup;
        cup.addEllipse (p.x - radius, p.y - radius, radius * 2.0f, radius * 2.0f);
        fillShape (g, cup, silver, 0.4f);
    }
}

void ellipse (juce::Graphics& g, float x, float y, float w, float h, const Material& m, float rim = 0.8f)
{
    Path p;
    p.addEllipse (x, y, w, h);
    fillShape (g, p, m, rim);
}

void box (juce::Graphics& g, float x, float y, float w, float h, const Material& m, float corner = 1.5f)
{
    Path p;
    p.addRoundedRectangle (x, y, w, h, corner);
    fillShape (g, p, m);
}

void stick (juce::Graphics& g, float x1, float y1, float x2, float y2, float width, Colour colour)
{
    g.setColour (colour);
    g.drawLine (x1, y1, x2, y2, width);
}

void mallet (juce::Graphics& g, float x1, float y1, float x2, float y2, Colour head)
{
    // The shaft goes first so that the head, centred on (x2, y2), covers its end. The second point
    // is therefore the striking end.
    stick (g, x1, y1, x2, y2, 1.2f, Colour (0xFFB08850));
    g.setColour (head);
    g.fillEllipse (x2 - 2.6f, y2 - 2.6f, 5.2f, 5.2f);
}

//==============================================================================
// Woodwinds. Design spaces are given per drawer; draw() fits them into the area.

void drawFlute (juce::Graphics& g, float length, float width, bool curvedHead)
{
    // 100 x 100, the instrument lying diagonally.
    juce::Graphics::ScopedSaveState state (g);
    // The negative angle turns anticlockwise on screen, so the head end at x0 drops to the lower
    // left and the foot at x1 rises to the upper right. The code below can treat the instrument as
    // lying level on y = 50. The saved state undoes the rotation on return.
    g.addTransform (juce::AffineTransform::rotation (-0.62f, 50.0f, 50.0f));
    // The length is centred on the pivot of the rotation: 92 gives x0 = 4 and x1 = 96.
    const float x0 = 50.0f - length * 0.5f, x1 = 50.0f + length * 0.5f;

    // Both variants end at (x0 + 12, 50), so the same lineTo() continues either of them as one
    // path. Drawn as a single tube, the bend and the body show no joint. The curved head starts 10
    // units below the body and swings round to the left of x0 + 10.
    Path body = curvedHead ? quad (x0 + 10.0f, 60.0f, x0 - 4.0f, 50.0f, x0 + 12.0f, 50.0f) : line (x0, 50.0f, x0 + 12.0f, 50.0f);
    body.lineTo (x1, 50.0f);
    tube (g, body, width, silver);
    // The plate shifts 7 units to the right on a curved head, and the dark hole below shifts with
    // it. With a straight head and a width of 5 the plate covers x0 + 7 to x0 + 15 and the hole x0
    // + 8.5 to x0 + 11.5, so the hole stays inside.
    ellipse (g, x0 + (curvedHead ? 14.0f : 7.0f), 50.0f - width * 0.9f, width * 1.6f, width * 0.9f, silver, 0.5f);
    g.setColour (ebony.dark);
    g.fillEllipse (x0 + (curvedHead ? 15.5f : 8.5f), 50.0f - width * 0.62f, width * 0.6f, width * 0.35f);
    stick (g, x0 + length * 0.32f, 50.0f - width * 0.55f, x1 - 4.0f, 50.0f - width * 0.55f, 0.7f, silver.dark);
    keyCups (g, { x0 + length * 0.36f, 50.0f }, { x1 - 6.0f, 50.0f }, 7, width * 0.42f);
}

void drawReedInstrument (juce::Graphics& g, Kind kind)
{
    // 100 x 100, standing upright.
    const bool oboeFamily = kind == Kind::oboe || kind == Kind::englishHorn;
    // The E flat clarinet is 70 units tall against 86 for the others, and the parts below are
    // placed from these two values, so it comes out shorter without a drawer of its own.
    const float top = kind == Kind::ebClarinet ? 14.0f : 6.0f;
    const float bottom = kind == Kind::ebClarinet ? 84.0f : 92.0f;
    const Material& wood = ebony;

    // This test must come before the one for oboeFamily, which is also true for the English horn.
    if (kind == Kind::englishHorn)
    {
        // The crook starts at y = 24, which is the body top chosen for this kind further down. The
        // two numbers have to move together.
        tube (g, quad (50.0f, 24.0f, 49.0f, 12.0f, 56.0f, 6.0f), 2.0f, silver);
        ellipse (g, 55.0f, 2.0f, 3.0f, 6.0f, maple, 0.3f);
    }
    else if (oboeFamily)
    {
        box (g, 48.8f, top, 2.4f, 9.0f, maple, 0.6f);
    }

    // Body: conical for the oboes, cylindrical for the clarinets.
    const float bodyTop = oboeFamily ? (kind == Kind::englishHorn ? 24.0f : top + 8.0f) : top + 10.0f;
    // The body stops here and the bell takes over. For the clarinet the values are a body from 16
    // to 78 and a bell down to 92; for the oboe 14 to 84 and again down to 92.
    const float bellStart = oboeFamily ? bottom - 8.0f : bottom - 14.0f;
    Path body;
    // These are half-widths about x = 50, so the oboe body grows from 6.4 to 14 units wide.
    const float wTop = oboeFamily ? 3.2f : 5.0f, wBottom = oboeFamily ? 7.0f : 5.4f;
    body.startNewSubPath (50.0f - wTop, bodyTop);
    body.lineTo (50.0f + wTop, bodyTop);
    body.lineTo (50.0f + wBottom, bellStart);
    body.lineTo (50.0f - wBottom, bellStart);
    body.closeSubPath();
    fillShape (g, body, wood);

    if (! oboeFamily)
    {
        // Mouthpiece and barrel.
        Path mouthpiece;
        // The mouthpiece takes 6 units below top and the barrel the next 4, which ends exactly at
        // bodyTop for the clarinets, 10 units below top. Changing one height opens a gap or an
        // overlap.
        mouthpiece.startNewSubPath (48.0f, top);
        mouthpiece.lineTo (52.0f, top);
        mouthpiece.lineTo (53.5f, top + 6.0f);
        mouthpiece.lineTo (46.5f, top + 6.0f);
        mouthpiece.closeSubPath();
        fillShape (g, mouthpiece, blackLacquer);
        box (g, 46.0f, top + 6.0f, 8.0f, 4.0f, wood, 1.0f);
    }

    // The English horn gets a rounded bulb, 18 wide, that starts 4 units above the end of the body
    // and hides its flat edge. The others get a flared bell whose throat is as wide as the body's
    // lower end.
    if (kind == Kind::englishHorn)
        ellipse (g, 41.0f, bellStart - 4.0f, 18.0f, 16.0f, wood);
    else
        bell (g, { 50.0f, bellStart }, { 50.0f, bottom }, wBottom, oboeFamily ? 8.0f : 11.0f, wood);

    // Rings and keywork.
    for (float y : { bodyTop + 1.0f, (bodyTop + bellStart) * 0.5f, bellStart })
        box (g, 50.0f - wBottom - 0.6f, y - 0.8f, (wBottom + 0.6f) * 2.0f, 1.6f, silver, 0.4f);
    // The rod keeps 0.6 units clear of the right side, using the top and bottom half-widths so
    // that it follows the taper.
    stick (g, 50.0f + wTop + 0.6f, bodyTop + 4.0f, 50.0f + wBottom + 0.6f, bellStart - 2.0f, 0.6f, silver.dark);
    keyCups (g, { 50.0f, bodyTop + 8.0f }, { 50.0f, bellStart - 6.0f }, oboeFamily ? 8 : 6, 1.5f);
}

void drawBassClarinet (juce::Graphics& g)
{
    // 50 x 100.
    tube (g, quad (24.0f, 20.0f, 24.0f, 8.0f, 14.0f, 6.0f), 3.2f, silver);
    box (g, 8.0f, 3.0f, 7.0f, 5.0f, blackLacquer, 1.0f);
    box (g, 19.0f, 20.0f, 10.0f, 58.0f, ebony, 2.0f);
    // The bow starts 2 units above the end of the body box and is painted over it, so no gap
    // shows. Its flat ends meet the body and the bell without round caps.
    tube (g, quad (24.0f, 76.0f, 24.0f, 92.0f, 34.0f, 88.0f), 9.0f, silver, false);
    // The bell starts just inside the end of the bow, and its throat, 9.2 wide, slightly exceeds
    // the 9 of the bow, so it covers the joint. The mouth lies above the throat, which turns the
    // bell upwards.
    bell (g, { 33.0f, 89.0f }, { 42.0f, 72.0f }, 4.6f, 8.0f, silver);
    for (float y : { 22.0f, 48.0f, 74.0f })
        box (g, 18.0f, y, 12.0f, 1.8f, silver, 0.4f);
    keyCups (g, { 24.0f, 28.0f }, { 24.0f, 70.0f }, 8, 2.0f);
}

void drawBassoon (juce::Graphics& g, bool contra)
{
    // 50 x 100: the long joint and the wing joint side by side on the boot.
    const Material& wood = contra ? rosewood : maple;
    // The joint and its ivory cap both sit 2 units lower on the contrabassoon. The lower ends of
    // both joints run behind the boot, which is drawn after them from y = 80 and hides where they
    // stop.
    box (g, 26.0f, contra ? 6.0f : 4.0f, 9.0f, 80.0f, wood, 2.0f);
    box (g, 17.0f, 22.0f, 8.0f, 64.0f, wood, 2.0f);
    box (g, 15.0f, 80.0f, 22.0f, 14.0f, wood, 3.0f);
    box (g, 25.0f, contra ? 4.0f : 2.0f, 11.0f, 4.0f, ivory, 1.0f);
    if (contra)
        bell (g, { 30.0f, 92.0f }, { 40.0f, 98.0f }, 3.0f, 5.0f, brass);

    // The bocal, curving out of the wing joint to the reed.
    tube (g, quad (21.0f, 22.0f, 20.0f, 12.0f, 8.0f, 16.0f), 1.8f, silver);
    ellipse (g, 4.0f, 14.5f, 5.0f, 3.0f, maple, 0.3f);

    for (float y : { 30.0f, 52.0f, 78.0f })
        box (g, 16.0f, y, 20.0f, 1.6f, silver, 0.4f);
    // The two columns of cups lie on the centre lines of the joints: 17 + 8 / 2 = 21 for the wing
    // and 26 + 9 / 2 = 30.5 for the long joint. Moving a joint means moving its cups.
    keyCups (g, { 21.0f, 34.0f }, { 21.0f, 70.0f }, 5, 1.8f);
    keyCups (g, { 30.5f, 40.0f }, { 30.5f, 76.0f }, 4, 1.8f);
}

//==============================================================================
// Saxophones: 60 x 100.

void drawSax (juce::Graphics& g, Kind kind)
{
    // The two small saxophones are straight and share nothing with the curved drawing below, so
    // this branch finishes the picture and returns. The saved state removes its rotation on the
    // way out.
    if (kind == Kind::sopraninoSax || kind == Kind::sopranoSax)
    {
        juce::Graphics::ScopedSaveState state (g);
        const float length = kind == Kind::sopraninoSax ? 64.0f : 82.0f;
        g.addTransform (juce::AffineTransform::rotation (-0.35f, 30.0f, 50.0f));
        Path body;
        // Positions are taken from the middle of the length. For 64 the instrument spans y = 18 to
        // 82: mouthpiece 18 to 25, body 24 to 72 and bell 71 to 82, each overlapping its neighbour
        // by 1 unit to close the joints.
        body.startNewSubPath (28.0f, 50.0f - length * 0.5f + 6.0f);
        body.lineTo (32.0f, 50.0f - length * 0.5f + 6.0f);
        body.lineTo (36.0f, 50.0f + length * 0.5f - 10.0f);
        body.lineTo (24.0f, 50.0f + length * 0.5f - 10.0f);
        body.closeSubPath();
        fillShape (g, body, brass);
        bell (g, { 30.0f, 50.0f + length * 0.5f - 11.0f }, { 30.0f, 50.0f + length * 0.5f }, 6.0f, 10.0f, brass);
        box (g, 28.0f, 50.0f - length * 0.5f, 4.0f, 7.0f, blackLacquer, 1.2f);
        keyCups (g, { 30.0f, 50.0f - length * 0.5f + 16.0f }, { 30.0f, 50.0f + length * 0.5f - 16.0f }, 6, 2.2f);
        return;
    }

    // Size is the sole difference made from here on, so alto and tenor come out identical, and so
    // do baritone and bass.
    const bool big = kind == Kind::baritoneSax || kind == Kind::bassSax;
    // These are half-widths of the body at its top and bottom. The bow and the bell are derived
    // from w1, so the three keep matching when it changes.
    const float w0 = big ? 6.0f : 4.0f, w1 = big ? 11.0f : 8.0f;

    // Neck and mouthpiece; the baritone and bass loop their neck above the body.
    if (big)
    {
        Path loop;
        // The neck begins at y = 24, a little inside the body, which starts at 22 and is drawn
        // later, so the root of the neck is hidden.
        loop.startNewSubPath (26.0f, 24.0f);
        loop.cubicTo (26.0f, 6.0f, 46.0f, 6.0f, 44.0f, 16.0f);
        loop.quadraticTo (42.0f, 22.0f, 34.0f, 18.0f);
        tube (g, loop, 3.4f, brass);
        box (g, 30.0f, 14.0f, 6.0f, 5.0f, blackLacquer, 1.2f);
    }
    else
    {
        tube (g, quad (26.0f, 22.0f, 26.0f, 10.0f, 14.0f, 8.0f), 3.0f, brass);
        box (g, 8.0f, 5.0f, 7.0f, 5.5f, blackLacquer, 1.2f);
    }

    Path body;
    body.startNewSubPath (26.0f - w0, 22.0f);
    body.lineTo (26.0f + w0, 22.0f);
    body.lineTo (26.0f + w1, 74.0f);
    body.lineTo (26.0f - w1, 74.0f);
    body.closeSubPath();
    fillShape (g, body, brass);

    // The bow and the bell turning upwards.
    Path bow;
    bow.startNewSubPath (26.0f, 72.0f);
    bow.cubicTo (26.0f, 96.0f, 50.0f, 96.0f, 48.0f, 72.0f);
    // The bow is as wide as the lower end of the body, 16 or 22 units, and starts 2 units above it
    // so that the tubes run into each other. Round caps would show as bulges over the body, hence
    // the flat ends.
    tube (g, bow, w1 * 2.0f, brass, false);
    // The bell comes after the bow and covers its end. The throat is 2 units below that end and
    // the mouth at y = 50 is above it, so the bell opens upwards.
    bell (g, { 48.0f, 74.0f }, { 52.0f, 50.0f }, w1, w1 * 1.45f, brass);

    stick (g, 26.0f - w0 - 1.0f, 28.0f, 26.0f - w1 - 1.0f, 70.0f, 0.8f, brass.dark);
    keyCups (g, { 26.0f, 30.0f }, { 26.0f, 68.0f }, 6, big ? 3.0f : 2.4f);
}

//==============================================================================
// Brass.

void drawHorn (juce::Graphics& g)
{
    // 100 x 100.
    for (float r : { 30.0f, 24.0f, 18.0f })
    {
        Path coil;
        // The arc is a full turn that starts and finishes at the top. Flat ends let the two meet
        // there without round caps lying over each other.
        coil.addCentredArc (44.0f, 52.0f, r, r, 0.0f, 0.0f, juce::MathConstants<float>::twoPi, true);
        tube (g, coil, 3.4f, brass, false);
    }
    tube (g, quad (10.0f, 24.0f, 28.0f, 24.0f, 36.0f, 34.0f), 2.6f, brass);
    box (g, 5.0f, 21.0f, 7.0f, 5.0f, silver, 1.5f);
    for (int i = 0; i < 3; ++i)
        ellipse (g, 40.0f + (float) i * 7.0f, 34.0f, 6.0f, 6.0f, silver, 0.6f);
    // This piece leads out of the coils to the bell, whose throat starts 2 units before its end
    // and is 1 unit wider, so the joint is covered.
    tube (g, quad (60.0f, 72.0f, 66.0f, 80.0f, 74.0f, 80.0f), 5.0f, brass, false);
    bell (g, { 72.0f, 80.0f }, { 94.0f, 76.0f }, 3.0f, 17.0f, brass);
}

void drawTrumpet (juce::Graphics& g, bool piccolo)
{
    // 100 x 60, pointing right.
    const float scale = piccolo ? 0.8f : 1.0f;
    juce::Graphics::ScopedSaveState state (g);
    // The smaller trumpet is the same drawing shrunk about (50, 30), the middle of its 100 x 60
    // space, so it stays centred and spans about 80 units.
    g.addTransform (juce::AffineTransform::scale (scale, scale, 50.0f, 30.0f));

    Path loop;
    loop.startNewSubPath (40.0f, 42.0f);
    loop.lineTo (22.0f, 42.0f);
    loop.quadraticTo (14.0f, 42.0f, 14.0f, 34.0f);
    loop.quadraticTo (14.0f, 26.0f, 22.0f, 26.0f);
    // The tubes that stop near x = 40 and restart near x = 56 have loose ends there. The valve
    // block is drawn last and covers them, so keep it after the tubing.
    tube (g, loop, 3.4f, brass);
    tube (g, line (6.0f, 26.0f, 40.0f, 26.0f), 2.8f, brass);
    box (g, 1.0f, 23.5f, 7.0f, 5.0f, silver, 1.2f);
    tube (g, line (56.0f, 40.0f, 74.0f, 40.0f), 3.4f, brass);
    tube (g, quad (74.0f, 40.0f, 82.0f, 40.0f, 82.0f, 32.0f), 3.4f, brass, false);
    tube (g, line (58.0f, 22.0f, 74.0f, 22.0f), 3.4f, brass);
    bell (g, { 72.0f, 22.0f }, { 98.0f, 22.0f }, 2.0f, 12.0f, brass);

    const int valves = piccolo ? 4 : 3;
    // Valves are 6 wide on a pitch of 7. Three of them cover x = 38 to 58 and four reach 65; the
    // tubing right of the block is simply overlapped by the fourth. From top to bottom each has a
    // button, a stem and a casing.
    for (int i = 0; i < valves; ++i)
    {
        const float x = 38.0f + (float) i * 7.0f;
        box (g, x, 16.0f, 6.0f, 30.0f, silver, 1.5f);
        box (g, x + 1.0f, 10.0f, 4.0f, 6.0f, silver, 1.0f);
        ellipse (g, x, 7.0f, 6.0f, 3.5f, ivory, 0.5f);
    }
}

void drawTrombone (juce::Graphics& g, bool bass)
{
    // 200 x 100, pointing right; the slide reaches to the left.
    Path slide;
    // The slide is one open path: out to the left at y = 42, round two quarter bends and back at y
    // = 62. Drawing it in one go keeps the shading continuous, and the box at x = 118 covers the
    // lower end.
    slide.startNewSubPath (120.0f, 42.0f);
    slide.lineTo (16.0f, 42.0f);
    slide.quadraticTo (6.0f, 42.0f, 6.0f, 52.0f);
    slide.quadraticTo (6.0f, 62.0f, 16.0f, 62.0f);
    slide.lineTo (120.0f, 62.0f);
    tube (g, slide, 3.6f, brass);
    stick (g, 70.0f, 42.0f, 70.0f, 62.0f, 2.2f, brass.mid);
    box (g, 118.0f, 58.0f, 12.0f, 7.0f, silver, 1.5f);

    Path tuning;
    // The tubing runs right at y = 42, turns up and comes back to x = 120 at y = 24, where the
    // bell begins. The bell is drawn after it and hides the upper run near the throat.
    tuning.startNewSubPath (124.0f, 42.0f);
    tuning.lineTo (160.0f, 42.0f);
    tuning.quadraticTo (170.0f, 42.0f, 170.0f, 32.0f);
    tuning.quadraticTo (170.0f, 24.0f, 160.0f, 24.0f);
    tuning.lineTo (120.0f, 24.0f);
    tube (g, tuning, 3.6f, brass);

    if (bass)
    {
        Path trigger;
        trigger.addCentredArc (146.0f, 56.0f, 12.0f, 10.0f, 0.0f, 0.0f, juce::MathConstants<float>::twoPi, true);
        tube (g, trigger, 3.4f, brass, false);
        // The valve is centred on (144, 42), on the line of the main tubing and touching the top
        // of the extra loop at y = 46.
        ellipse (g, 140.0f, 38.0f, 8.0f, 8.0f, silver, 0.6f);
    }

    bell (g, { 118.0f, 24.0f }, { 196.0f, 24.0f }, 2.6f, bass ? 22.0f : 18.0f, brass);
    box (g, 128.0f, 36.0f, 6.0f, 4.0f, silver, 1.0f);
}

void drawTuba (juce::Graphics& g)
{
    // 50 x 100: bell up, the bow at the bottom.
    Path bodyPath;
    // The tapered tube is 14 units wide at its lower end and centred on x = 17, which matches the
    // width and starting point of the bow below.
    bodyPath.startNewSubPath (14.0f, 26.0f);
    bodyPath.lineTo (18.0f, 26.0f);
    bodyPath.lineTo (24.0f, 80.0f);
    bodyPath.lineTo (10.0f, 80.0f);
    bodyPath.closeSubPath();
    fillShape (g, bodyPath, brass);

    Path bow;
    bow.startNewSubPath (17.0f, 78.0f);
    bow.cubicTo (17.0f, 100.0f, 40.0f, 100.0f, 38.0f, 70.0f);
    tube (g, bow, 14.0f, brass, false);
    // The bell starts where the bow ends and points almost straight up. It must precede the
    // valves, which stand partly in front of it.
    bell (g, { 37.0f, 70.0f }, { 34.0f, 8.0f }, 6.0f, 15.0f, brass);

    for (int i = 0; i < 4; ++i)
        box (g, 22.0f + (float) i * 3.6f, 38.0f, 3.2f, 18.0f, silver, 1.0f);
    tube (g, quad (14.0f, 30.0f, 8.0f, 22.0f, 4.0f, 28.0f), 2.6f, brass);
    box (g, 1.0f, 27.0f, 5.0f, 5.0f, silver, 1.2f);
}

void drawWagnerTuba (juce::Graphics& g)
{
    // 80 x 100: an oval coil with the bell rising to the right.
    Path coil;
    coil.addCentredArc (34.0f, 62.0f, 22.0f, 28.0f, 0.0f, 0.0f, juce::MathConstants<float>::twoPi, true);
    tube (g, coil, 5.0f, brass, false);
    Path inner;
    inner.addCentredArc (34.0f, 62.0f, 14.0f, 19.0f, 0.0f, 0.0f, juce::MathConstants<float>::twoPi, true);
    tube (g, inner, 3.4f, brass, false);
    for (int i = 0; i < 4; ++i)
        ellipse (g, 24.0f + (float) i * 6.0f, 52.0f, 5.5f, 5.5f, silver, 0.5f);
    tube (g, quad (10.0f, 40.0f, 4.0f, 30.0f, 10.0f, 24.0f), 2.4f, brass);
    box (g, 7.0f, 19.0f, 6.0f, 5.0f, silver, 1.2f);
    // The throat at x = 54 lies on the right side of the outer coil, which reaches 34 + 22 = 56,
    // so the bell seems to grow out of it.
    bell (g, { 54.0f, 56.0f }, { 66.0f, 10.0f }, 4.0f, 14.0f, brass);
}

//==============================================================================
// Strings.

Path stringBody (float cx, float top, float width, float height, bool slopedShoulders)
{
    // These are half-widths for the upper bout, the lower bout and the waist. A body 30 wide gives
    // 12.6, 15 and 9. Sloped shoulders narrow the upper bout to 0.36 of the width and also pull in
    // the first control point, so the top falls away instead of running out flat.
    const float upper = width * (slopedShoulders ? 0.36f : 0.42f), lower = width * 0.5f, waist = width * 0.3f;
    const float y0 = top, y1 = top + height * 0.24f, y2 = top + height * 0.48f, y3 = top + height * 0.74f,
                y4 = top + height;
    Path p;
    // The outline goes down the right side from the top centre and back up the left as a mirror
    // image, so an edit to one side needs its twin. Where two curves meet at a bout or the waist,
    // the control points on both sides share the joint's x. The tangent is vertical there and the
    // outline has no kink.
    p.startNewSubPath (cx, y0);
    p.cubicTo (cx + upper * (slopedShoulders ? 0.5f : 0.9f), y0, cx + upper, y1 - height * 0.08f, cx + upper, y1);
    p.cubicTo (cx + upper, y1 + height * 0.1f, cx + waist, y2 - height * 0.08f, cx + waist, y2);
    p.cubicTo (cx + waist, y2 + height * 0.08f, cx + lower, y3 - height * 0.1f, cx + lower, y3);
    p.cubicTo (cx + lower, y4 - height * 0.06f, cx + lower * 0.5f, y4, cx, y4);
    p.cubicTo (cx - lower * 0.5f, y4, cx - lower, y4 - height * 0.06f, cx - lower, y3);
    p.cubicTo (cx - lower, y3 - height * 0.1f, cx - waist, y2 + height * 0.08f, cx - waist, y2);
    p.cubicTo (cx - waist, y2 - height * 0.08f, cx - upper, y1 + height * 0.1f, cx - upper, y1);
    p.cubicTo (cx - upper, y1 - height * 0.08f, cx - upper * (slopedShoulders ? 0.5f : 0.9f), y0, cx, y0);
    p.closeSubPath();
    return p;
}

void drawBowedString (juce::Graphics& g, Kind kind)
{
    // 50 x 100 for violin and viola, 50 x 110 for cello and double bass.
    const bool large = kind == Kind::cello || kind == Kind::doubleBass;
    const float cx = 25.0f;
    // The cello and double bass start higher and are longer, so their neck is shorter in
    // proportion. They share one size and differ in the shoulders alone.
    const float bodyTop = large ? 34.0f : 40.0f;
    const float bodyHeight = large ? 60.0f : (kind == Kind::viola ? 52.0f : 48.0f);
    const float bodyWidth = large ? 38.0f : (kind == Kind::viola ? 32.0f : 30.0f);

    // Neck, pegbox and scroll.
    box (g, cx - 2.6f, 8.0f, 5.2f, bodyTop - 4.0f, maple, 1.2f);
    // The scroll sits on the upper end of the neck. At the other end the neck runs 4 units into
    // the body (8 + bodyTop - 4), and the body drawn next hides that end.
    ellipse (g, cx - 4.6f, 2.0f, 9.2f, 9.2f, spruce);
    g.setColour (spruce.dark);
    g.drawEllipse (cx - 2.2f, 4.4f, 4.4f, 4.4f, 0.8f);

    fillShape (g, stringBody (cx, bodyTop, bodyWidth, bodyHeight, kind == Kind::doubleBass), spruce, 1.0f);

    // Purfling.
    g.setColour (spruce.dark.withAlpha (0.6f));
    // The inner line is a smaller copy of the body, not a true offset curve. It is 1.8 units
    // inside at the top, the bottom and the widest point, but only 0.3 * 3.6 = 1.08 at the waist.
    g.strokePath (stringBody (cx, bodyTop + 1.8f, bodyWidth - 3.6f, bodyHeight - 3.6f, kind == Kind::doubleBass),
                  juce::PathStrokeType (0.5f));

    // Fingerboard, f-holes, bridge, tailpiece and strings.
    box (g, cx - 3.0f, 10.0f, 6.0f, bodyTop + bodyHeight * 0.45f - 10.0f, ebony, 1.5f);
    for (float side : { -1.0f, 1.0f })
    {
        Path f;
        // Parts on the front are placed as shares of the body height, so they move together when
        // the size changes. On the violin, with its body from 40 to 88, the fingerboard ends at
        // 61.6, the f-holes run from 64 to 75.5, the bridge is at 70.2 and the tailpiece begins at
        // 74.6. The factor side is -1 or 1 and mirrors the left hole from the right one.
        const float x = cx + side * bodyWidth * 0.2f, y = bodyTop + bodyHeight * 0.5f;
        f.startNewSubPath (x - side * 1.5f, y);
        f.cubicTo (x + side * 2.5f, y + bodyHeight * 0.08f, x - side * 2.5f, y + bodyHeight * 0.16f, x + side * 1.5f, y + bodyHeight * 0.24f);
        g.setColour (ebony.dark);
        g.strokePath (f, juce::PathStrokeType (1.1f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    box (g, cx - 5.0f, bodyTop + bodyHeight * 0.63f, 10.0f, 1.8f, maple, 0.6f);
    Path tail;
    tail.startNewSubPath (cx - 3.5f, bodyTop + bodyHeight * 0.72f);
    tail.lineTo (cx + 3.5f, bodyTop + bodyHeight * 0.72f);
    tail.lineTo (cx + 2.0f, bodyTop + bodyHeight * 0.95f);
    tail.lineTo (cx - 2.0f, bodyTop + bodyHeight * 0.95f);
    tail.closeSubPath();
    fillShape (g, tail, ebony, 0.4f);
    g.setColour (juce::Colour (0xFFEDE6D0));
    for (int i = 0; i < 4; ++i)
    {
        // The strings start 1.2 apart and fan out by 0.4 per step around the centre, ending 1.6
        // apart. The outer ones finish at cx - 2.4 and cx + 2.4, inside the 7-unit top edge of the
        // tailpiece. They come last so that they lie over the fingerboard and the bridge.
        const float x = cx - 1.8f + (float) i * 1.2f;
        g.drawLine (x, 9.0f, x + (float) (i - 1.5f) * 0.4f, bodyTop + bodyHeight * 0.72f, 0.35f);
    }

    // The large instruments get an end pin that stops at 34 + 60 + 12 = 106, within the height of
    // 108 that draw() gives them. The small ones get a bow laid across the body instead.
    if (large)
        stick (g, cx, bodyTop + bodyHeight, cx, bodyTop + bodyHeight + 12.0f, 1.4f, silver.dark);
    else
        stick (g, 4.0f, 90.0f, 46.0f, 30.0f, 1.0f, maple.dark);
}

void drawHarp (juce::Graphics& g)
{
    // 60 x 120.
    Path neck;
    neck.startNewSubPath (10.0f, 14.0f);
    neck.cubicTo (22.0f, 2.0f, 34.0f, 22.0f, 54.0f, 12.0f);
    neck.quadraticTo (58.0f, 20.0f, 52.0f, 28.0f);
    tube (g, neck, 5.0f, brass);

    // Strings from the neck to the soundboard.
    for (int i = 0; i < 14; ++i)
    {
        // t runs from 0 at the column to 1 at the short strings. The tops follow the curve of the
        // neck through the sine term, and the bottoms climb with the soundboard, so the length
        // shrinks from 96 to about 14.
        const float t = (float) i / 13.0f;
        const float x = 14.0f + t * 36.0f;
        const float yTop = 14.0f + std::sin (t * 3.1f) * 4.0f + t * 6.0f;
        // The strings end slightly past the left edge of the soundboard: at x = 14 they reach 110,
        // while the edge is near 108. The board is painted afterwards and hides the ends, so it
        // has to stay after this loop.
        const float yBottom = 110.0f - t * 76.0f;
        // A harp repeats its notes after seven strings and marks one of them in red. With 14
        // strings the red ones are i = 0 and i = 7.
        g.setColour (i % 7 == 0 ? juce::Colour (0xFFC0392B) : juce::Colour (0xFFEDE3C8));
        g.drawLine (x, yTop, x, yBottom, 0.6f);
    }

    Path board;
    board.startNewSubPath (50.0f, 30.0f);
    board.lineTo (56.0f, 32.0f);
    board.lineTo (22.0f, 114.0f);
    board.lineTo (12.0f, 112.0f);
    board.closeSubPath();
    fillShape (g, board, spruce);
    tube (g, line (10.0f, 12.0f, 10.0f, 112.0f), 6.0f, brass);
    ellipse (g, 4.0f, 4.0f, 12.0f, 10.0f, brass);
    box (g, 4.0f, 110.0f, 24.0f, 7.0f, brass, 2.0f);
}

//==============================================================================
// Timpani, keyboards, conductor.

void drawKettle (juce::Graphics& g, float cx, float top, float width)
{
    // Depth follows from the width, so a kettle is sized by one number. The legs are drawn first,
    // start behind the bowl and lean outwards.
    const float h = width * 0.62f;
    for (float side : { -0.32f, 0.32f })
        stick (g, cx + side * width, top + h * 0.6f, cx + side * width * 1.2f, top + h + 10.0f, 1.4f, silver.dark);
    Path bowl;
    bowl.startNewSubPath (cx - width * 0.5f, top + 3.0f);
    // A curve like this reaches three quarters of the way to its control points. Setting them at
    // 1.3 h therefore puts the bottom of the bowl at about 0.98 h, close to the intended depth.
    bowl.cubicTo (cx - width * 0.5f, top + h * 1.3f, cx + width * 0.5f, top + h * 1.3f, cx + width * 0.5f, top + 3.0f);
    bowl.closeSubPath();
    fillShape (g, bowl, copper);
    ellipse (g, cx - width * 0.52f, top, width * 1.04f, 7.0f, silver, 0.6f);
    ellipse (g, cx - width * 0.48f, top + 0.8f, width * 0.96f, 5.4f, skin, 0.3f);
}

void drawTimpani (juce::Graphics& g)
{
    // 150 x 100.
    drawKettle (g, 44.0f, 30.0f, 62.0f);
    drawKettle (g, 108.0f, 38.0f, 52.0f);
    mallet (g, 60.0f, 8.0f, 70.0f, 28.0f, Colour (0xFFF3EFE6));
    mallet (g, 88.0f, 6.0f, 80.0f, 30.0f, Colour (0xFFF3EFE6));
}

void drawKeys (juce::Graphics& g, float x, float y, float w, float h, int whiteKeys)
{
    // The number of white keys must be above zero, since the width is divided by it.
    const float kw = w / (float) whiteKeys;
    g.setColour (ivory.mid);
    g.fillRect (x, y, w, h);
    g.setColour (ivory.dark);
    // The lines mark both outer edges as well as the divisions, hence one more than the number of
    // keys.
    for (int i = 0; i <= whiteKeys; ++i)
        g.drawLine (x + (float) i * kw, y, x + (float) i * kw, y + h, 0.4f);
    g.setColour (ebony.mid);
    // A black key sits between white keys i and i + 1, so the last white key has none to its
    // right. Skipping 2 and 6 in each group of seven leaves out the gaps E to F and B to C, which
    // makes the leftmost key a C. The 29 keys of the piano are four octaves and a closing C.
    for (int i = 0; i < whiteKeys - 1; ++i)
        if (i % 7 != 2 && i % 7 != 6)
            g.fillRect (x + ((float) i + 0.68f) * kw, y, kw * 0.64f, h * 0.6f);
}

void drawPiano (juce::Graphics& g)
{
    // 150 x 100: a grand piano seen from above, keyboard towards the audience.
    Path caseShape;
    // The long curve on the right narrows towards the back at the top. The straight front edge at
    // y = 78 disappears under the keyboard block, which starts at 76 and is drawn later.
    caseShape.startNewSubPath (16.0f, 8.0f);
    caseShape.lineTo (30.0f, 8.0f);
    caseShape.cubicTo (60.0f, 8.0f, 70.0f, 30.0f, 100.0f, 40.0f);
    caseShape.cubicTo (130.0f, 50.0f, 136.0f, 62.0f, 136.0f, 78.0f);
    caseShape.lineTo (16.0f, 78.0f);
    caseShape.closeSubPath();
    fillShape (g, caseShape, blackLacquer, 1.2f);

    // The plate and strings inside.
    Path plate;
    plate.startNewSubPath (22.0f, 14.0f);
    plate.lineTo (30.0f, 14.0f);
    plate.cubicTo (56.0f, 14.0f, 68.0f, 34.0f, 98.0f, 46.0f);
    plate.cubicTo (124.0f, 56.0f, 130.0f, 64.0f, 130.0f, 70.0f);
    plate.lineTo (22.0f, 70.0f);
    plate.closeSubPath();
    fillShape (g, plate, brass, 0.5f);
    g.setColour (juce::Colour (0xFF7A5A20).withAlpha (0.7f));
    for (int i = 0; i < 24; ++i)
    {
        const float x = 26.0f + (float) i * 4.3f;
        // Strings run up from y = 68 and get shorter by 2.2 each to follow the curved side, from
        // 52 units down. The lower limit of 6 takes effect for the last three: i = 21 would give
        // 5.8 and i = 23 only 1.4.
        g.drawLine (x, 68.0f, x, 68.0f - juce::jmax (6.0f, 52.0f - (float) i * 2.2f), 0.4f);
    }

    box (g, 10.0f, 76.0f, 132.0f, 20.0f, blackLacquer, 2.0f);
    // The keys are inset in the block, 4 units from each side, so the black lacquer frames them.
    drawKeys (g, 14.0f, 78.0f, 124.0f, 14.0f, 29);
}

void drawCelesta (juce::Graphics& g)
{
    // 150 x 100: an upright cabinet with its keyboard.
    box (g, 30.0f, 8.0f, 90.0f, 56.0f, rosewood, 3.0f);
    box (g, 36.0f, 14.0f, 78.0f, 30.0f, maple, 2.0f);
    g.setColour (rosewood.dark.withAlpha (0.5f));
    for (int i = 0; i < 8; ++i)
        g.drawLine (40.0f + (float) i * 10.0f, 16.0f, 40.0f + (float) i * 10.0f, 42.0f, 0.6f);
    // The keyboard shelf starts 2 units above the bottom of the cabinet and is wider than it, so
    // it reads as standing out in front. The legs start at its lower edge, y = 76.
    box (g, 24.0f, 62.0f, 102.0f, 14.0f, rosewood, 2.0f);
    drawKeys (g, 28.0f, 64.0f, 94.0f, 10.0f, 21);
    for (float x : { 32.0f, 114.0f })
        box (g, x, 76.0f, 5.0f, 20.0f, rosewood, 1.5f);
}

void drawConductor (juce::Graphics& g)
{
    // 100 x 150: on the podium, baton raised, the score on its stand.
    box (g, 18.0f, 122.0f, 64.0f, 20.0f, rosewood, 2.0f);
    box (g, 22.0f, 118.0f, 56.0f, 6.0f, maple, 1.5f);

    Path coat;
    // The hem has a notch on either side of a point at the centre, and the legs are painted over
    // it from y = 98. They end at 118, the top of the podium, so the figure stands on it.
    coat.startNewSubPath (38.0f, 52.0f);
    coat.lineTo (62.0f, 52.0f);
    coat.lineTo (68.0f, 100.0f);
    coat.lineTo (58.0f, 96.0f);
    coat.lineTo (50.0f, 104.0f);
    coat.lineTo (42.0f, 96.0f);
    coat.lineTo (32.0f, 100.0f);
    coat.closeSubPath();
    fillShape (g, coat, blackLacquer, 1.0f);
    for (float x : { 44.0f, 53.0f })
        box (g, x, 98.0f, 5.0f, 20.0f, blackLacquer, 1.5f);

    Path shirt;
    shirt.startNewSubPath (46.0f, 52.0f);
    shirt.lineTo (54.0f, 52.0f);
    shirt.lineTo (50.0f, 70.0f);
    shirt.closeSubPath();
    fillShape (g, shirt, ivory, 0.4f);
    ellipse (g, 40.0f, 26.0f, 20.0f, 24.0f, Material { Colour (0xFFF8D9BE), Colour (0xFFE6B48F), Colour (0xFF9C6A48) });
    // The hair is laid over the top of the head and must come after it. The two materials used
    // here serve just this figure and are therefore made in place.
    ellipse (g, 39.0f, 22.0f, 22.0f, 12.0f, Material { Colour (0xFF8A8A8A), Colour (0xFF5A5A5A), Colour (0xFF2A2A2A) }, 0.5f);

    tube (g, quad (62.0f, 56.0f, 76.0f, 50.0f, 80.0f, 34.0f), 6.0f, blackLacquer);
    tube (g, quad (38.0f, 56.0f, 26.0f, 64.0f, 24.0f, 78.0f), 6.0f, blackLacquer);
    // The baton begins inside the round cap of the raised arm, which ends at (80, 34), so it looks
    // held. The other arm ends near the music desk, which is drawn later and covers the hand.
    stick (g, 80.0f, 32.0f, 92.0f, 10.0f, 1.2f, ivory.light);

    stick (g, 20.0f, 90.0f, 20.0f, 118.0f, 1.6f, silver.dark);
    Path stand;
    stand.startNewSubPath (6.0f, 78.0f);
    stand.lineTo (34.0f, 78.0f);
    stand.lineTo (30.0f, 92.0f);
    stand.lineTo (10.0f, 92.0f);
    stand.closeSubPath();
    fillShape (g, stand, blackLacquer, 0.6f);
    box (g, 9.0f, 74.0f, 22.0f, 6.0f, ivory, 0.6f);
}

//==============================================================================
// Percussion. Each draws into a 100 x 100 design space unless said otherwise.

void drawTriangle (juce::Graphics& g)
{
    Path t;
    // The path is not closed: it starts at (46, 26) and stops at (54, 32), leaving the gap that a
    // triangle has at one corner. Calling closeSubPath() would seal it.
    t.startNewSubPath (46.0f, 26.0f);
    t.lineTo (22.0f, 78.0f);
    t.lineTo (76.0f, 78.0f);
    t.lineTo (54.0f, 32.0f);
    tube (g, t, 3.0f, silver);
    stick (g, 50.0f, 8.0f, 50.0f, 26.0f, 0.8f, Colour (0xFF444444));
    tube (g, line (64.0f, 42.0f, 86.0f, 64.0f), 1.8f, silver);
}

void drawTambourine (juce::Graphics& g)
{
    ellipse (g, 16.0f, 16.0f, 68.0f, 68.0f, maple, 1.0f);
    ellipse (g, 22.0f, 22.0f, 56.0f, 56.0f, skin, 0.6f);
    for (int i = 0; i < 8; ++i)
    {
        // Eight pairs of jingles are set 45 degrees apart at radius 31, midway between the edge of
        // the skin at 28 and the outer edge of the frame at 34. They keep their upright shape and
        // do not turn with the angle.
        const float a = (float) i * juce::MathConstants<float>::twoPi / 8.0f;
        const float x = 50.0f + std::cos (a) * 31.0f, y = 50.0f + std::sin (a) * 31.0f;
        ellipse (g, x - 5.0f, y - 3.0f, 10.0f, 6.0f, brass, 0.5f);
    }
}

void drawCastanets (juce::Graphics& g)
{
    for (float x : { 18.0f, 52.0f })
    {
        Path shell;
        // The shells are centred at x = 33 and x = 67 and reach up to 50 - 22 = 28, which is where
        // the cord between them is drawn.
        shell.addCentredArc (x + 15.0f, 50.0f, 16.0f, 22.0f, 0.0f, 0.0f, juce::MathConstants<float>::twoPi, true);
        fillShape (g, shell, rosewood, 1.0f);
        g.setColour (rosewood.light.withAlpha (0.5f));
        g.drawEllipse (x + 6.0f, 38.0f, 18.0f, 24.0f, 0.8f);
    }
    stick (g, 33.0f, 28.0f, 67.0f, 28.0f, 1.2f, Colour (0xFFC0392B));
}

void drawWhip (juce::Graphics& g)
{
    juce::Graphics::ScopedSaveState state (g);
    g.addTransform (juce::AffineTransform::rotation (-0.25f, 50.0f, 50.0f));
    box (g, 20.0f, 44.0f, 66.0f, 8.0f, maple, 2.0f);
    {
        juce::Graphics::ScopedSaveState inner (g);
        // This rotation adds to the outer one, so the second slat is tilted by 0.55 in total. It
        // turns about a point near the right end, which swings the left end down by about 19 units
        // and opens the whip. The inner state is restored before the hinge and the handle, so
        // these stay in line with the first slat.
        g.addTransform (juce::AffineTransform::rotation (-0.3f, 84.0f, 48.0f));
        box (g, 20.0f, 44.0f, 66.0f, 8.0f, maple, 2.0f);
    }
    ellipse (g, 80.0f, 43.0f, 10.0f, 10.0f, silver, 0.6f);
    box (g, 8.0f, 46.0f, 14.0f, 5.0f, Material { Colour (0xFF3A3A3A), Colour (0xFF202020), Colour (0xFF000000) }, 2.0f);
}

void drawRatchet (juce::Graphics& g)
{
    Path cog;
    const int teeth = 12;
    for (int i = 0; i < teeth * 2; ++i)
    {
        const float a = (float) i * juce::MathConstants<float>::pi / (float) teeth;
        // The outline has two points per tooth, alternating between tip and root in steps of 15
        // degrees. An even number of points is needed for the alternation to continue across the
        // closing edge.
        const float r = i % 2 == 0 ? 20.0f : 14.0f;
        const auto p = Point<float> (40.0f + std::cos (a) * r, 50.0f + std::sin (a) * r);
        if (i == 0)
            cog.startNewSubPath (p);
        else
            cog.lineTo (p);
    }
    cog.closeSubPath();
    fillShape (g, cog, maple);
    box (g, 34.0f, 26.0f, 52.0f, 10.0f, rosewood, 2.0f);
    box (g, 36.0f, 64.0f, 10.0f, 30.0f, rosewood, 3.0f);
    ellipse (g, 35.0f, 45.0f, 10.0f, 10.0f, silver, 0.6f);
}

void drawGlockenspiel (juce::Graphics& g)
{
    box (g, 8.0f, 26.0f, 84.0f, 52.0f, blackLacquer, 3.0f);
    box (g, 12.0f, 30.0f, 76.0f, 44.0f, Material { Colour (0xFFB03A3A), Colour (0xFF7A1E22), Colour (0xFF3A0A0E) }, 2.0f);
    for (int i = 0; i < 9; ++i)
    {
        // Bars shrink from 36 to 16.8 units and stay centred on y = 52, the middle of the tray.
        // With a pitch of 8.2 the ninth ends at 86.6, just inside the tray's right edge at 88.
        const float h = 36.0f - (float) i * 2.4f;
        box (g, 15.0f + (float) i * 8.2f, 52.0f - h * 0.5f, 6.0f, h, silver, 1.0f);
    }
    mallet (g, 30.0f, 96.0f, 40.0f, 74.0f, Colour (0xFF8A8A8A));
    mallet (g, 70.0f, 96.0f, 62.0f, 74.0f, Colour (0xFF8A8A8A));
}

void drawBars (juce::Graphics& g, Rectangle<float> r, int count, const Material& bar, bool resonators)
{
    // The count must be above zero because of this division. The two rails are drawn before the
    // bars so that they show between them.
    const float step = r.getWidth() / (float) count;
    box (g, r.getX() - 2.0f, r.getY() + r.getHeight() * 0.18f, r.getWidth() + 4.0f, 3.0f, rosewood, 1.0f);
    box (g, r.getX() - 2.0f, r.getY() + r.getHeight() * 0.72f, r.getWidth() + 4.0f, 3.0f, rosewood, 1.0f);
    for (int i = 0; i < count; ++i)
    {
        const float t = (float) i / (float) juce::jmax (1, count - 1);
        // The last bar is 60% as long as the first. Since the bars are centred vertically, it
        // still covers 0.2 to 0.8 of the height and crosses both rails.
        const float h = r.getHeight() * (1.0f - t * 0.4f);
        const float x = r.getX() + (float) i * step + step * 0.12f;
        // The tube starts behind its bar, which is drawn next and hides the top, and it is centred
        // below it: (0.76 - 0.36) / 2 = 0.2. Tubes hang well below r, which bounds the bars alone;
        // the first ends at 1.45 times the height. For the marimba that is 20 + 1.45 * 44 = 83.8,
        // so a caller must leave that room.
        if (resonators)
            box (g, x + step * 0.2f, r.getY() + h * 0.9f, step * 0.36f, r.getHeight() * 0.55f - t * r.getHeight() * 0.2f, silver, 0.8f);
        box (g, x, r.getY() + (r.getHeight() - h) * 0.5f, step * 0.76f, h, bar, 1.0f);
    }
}

void drawTubularBells (juce::Graphics& g, Rectangle<float> r)
{
    box (g, r.getX(), r.getY(), r.getWidth(), 5.0f, blackLacquer, 1.5f);
    for (float x : { r.getX() + 2.0f, r.getRight() - 6.0f })
        box (g, x, r.getY(), 4.0f, r.getHeight(), blackLacquer, 1.0f);
    const int tubes = 8;
    for (int i = 0; i < tubes; ++i)
    {
        // The 9 units on each side keep the tubes clear of the posts. In the 72-unit frame used by
        // draw() the pitch is 54 / 8 = 6.75, wider than a tube's 4.2.
        const float x = r.getX() + 9.0f + (float) i * (r.getWidth() - 18.0f) / (float) tubes;
        // Lengths fall from 85% to 57% of the frame height, so with a height of 90 the longest
        // ends above the foot of the frame.
        const float length = r.getHeight() * (0.85f - (float) i * 0.04f);
        box (g, x, r.getY() + 6.0f, 4.2f, length, brass, 1.6f);
    }
}

void drawGong (juce::Graphics& g, float cx, float cy, float radius, const Material& metal)
{
    // The two cords meet at the top of the disc and spread upwards to 1.35 radii above its centre,
    // so a gong takes up more height than its diameter.
    stick (g, cx - radius * 0.4f, cy - radius * 1.35f, cx, cy - radius, 0.8f, Colour (0xFF444444));
    stick (g, cx + radius * 0.4f, cy - radius * 1.35f, cx, cy - radius, 0.8f, Colour (0xFF444444));
    ellipse (g, cx - radius, cy - radius, radius * 2.0f, radius * 2.0f, metal, 1.0f);
    g.setColour (metal.dark.withAlpha (0.5f));
    for (float f : { 0.75f, 0.5f })
        g.drawEllipse (cx - radius * f, cy - radius * f, radius * 2.0f * f, radius * 2.0f * f, 0.8f);
    ellipse (g, cx - radius * 0.22f, cy - radius * 0.22f, radius * 0.44f, radius * 0.44f, metal, 0.6f);
}

void drawFrame (juce::Graphics& g, Rectangle<float> r)
{
    // The frame is a crossbar and two posts, open at the bottom. The posts stand 2 units in from
    // the sides of r.
    tube (g, line (r.getX(), r.getY(), r.getRight(), r.getY()), 3.0f, blackLacquer);
    tube (g, line (r.getX() + 2.0f, r.getY(), r.getX() + 2.0f, r.getBottom()), 3.0f, blackLacquer);
    tube (g, line (r.getRight() - 2.0f, r.getY(), r.getRight() - 2.0f, r.getBottom()), 3.0f, blackLacquer);
}

void drawDrum (juce::Graphics& g, float cx, float top, float width, float depth, const Material& shell, bool snares)
{
    // The heads are ellipses seen from slightly above, and top is the upper edge of the upper one.
    // The shell starts at half that ellipse's height and the lower hoop is centred on the shell's
    // end. The drum therefore takes depth + headH in all: 12.8 + 11.2 = 24 for the snare of width
    // 40.
    const float headH = width * 0.28f;
    box (g, cx - width * 0.5f, top + headH * 0.5f, width, depth, shell, 1.0f);
    for (int i = 0; i < 6; ++i)
    {
        // Six rods from -0.42 to 0.42 of the width, as 5 * 0.168 = 0.84. The hoops are drawn
        // afterwards and cover both ends of the rods.
        const float x = cx - width * 0.42f + (float) i * width * 0.168f;
        stick (g, x, top + headH * 0.5f, x, top + headH * 0.5f + depth, 0.7f, silver.mid);
    }
    ellipse (g, cx - width * 0.5f, top + depth, width, headH, silver, 0.6f);
    ellipse (g, cx - width * 0.52f, top, width * 1.04f, headH, silver, 0.6f);
    ellipse (g, cx - width * 0.47f, top + 0.8f, width * 0.94f, headH - 1.6f, skin, 0.3f);
    if (snares)
        stick (g, cx - width * 0.3f, top + depth + headH * 0.5f, cx + width * 0.3f, top + depth + headH * 0.5f, 0.8f, silver.dark);
}

void drawStand (juce::Graphics& g, float cx, float top, float bottom)
{
    // The column stops 8 units above the ground, where the three feet branch off. Those sizes are
    // fixed, so the tripod doesn't grow with the instrument on it.
    stick (g, cx, top, cx, bottom - 8.0f, 1.6f, silver.dark);
    stick (g, cx, bottom - 8.0f, cx - 10.0f, bottom, 1.4f, silver.dark);
    stick (g, cx, bottom - 8.0f, cx + 10.0f, bottom, 1.4f, silver.dark);
    stick (g, cx, bottom - 8.0f, cx, bottom, 1.4f, silver.dark);
}

void drawSnare (juce::Graphics& g, float cx, float top, float width)
{
    // The stand goes first so that the drum hides its upper end. Positions derive from the width:
    // at 40 with top at 36 the feet rest at 36 + 60 = 96.
    drawStand (g, cx, top + width * 0.4f, top + width * 1.5f);
    drawDrum (g, cx, top, width, width * 0.32f, redShell, true);
    stick (g, cx - width * 0.3f, top - width * 0.3f, cx - width * 0.05f, top + width * 0.1f, 1.2f, maple.mid);
    stick (g, cx + width * 0.35f, top - width * 0.25f, cx + width * 0.08f, top + width * 0.08f, 1.2f, maple.mid);
}

void drawCymbal (juce::Graphics& g, float cx, float top, float width, float bottom)
{
    drawStand (g, cx, top, bottom);
    Path plate;
    // Here top is the middle height of the plate and not its upper edge, so the stand meets the
    // cymbal at its centre.
    plate.addEllipse (cx - width * 0.5f, top - width * 0.08f, width, width * 0.16f);
    fillShape (g, plate, brass, 0.8f);
    ellipse (g, cx - width * 0.08f, top - width * 0.06f, width * 0.16f, width * 0.08f, brass, 0.4f);
}

void drawBassDrum (juce::Graphics& g, float cx, float cy, float radius)
{
    stick (g, cx - radius * 0.7f, cy + radius * 0.6f, cx - radius * 0.9f, cy + radius * 1.15f, 2.0f, silver.dark);
    stick (g, cx + radius * 0.7f, cy + radius * 0.6f, cx + radius * 0.9f, cy + radius * 1.15f, 2.0f, silver.dark);
    ellipse (g, cx - radius, cy - radius, radius * 2.0f, radius * 2.0f, redShell, 1.0f);
    ellipse (g, cx - radius * 0.88f, cy - radius * 0.88f, radius * 1.76f, radius * 1.76f, skin, 0.6f);
    g.setColour (silver.dark);
    for (int i = 0; i < 10; ++i)
    {
        const float a = (float) i * juce::MathConstants<float>::twoPi / 10.0f;
        // The dots lie at 0.94 of the radius, in the middle of the ring left between the skin at
        // 0.88 and the outer edge. Subtracting 1.2 centres each dot on its point.
        g.fillEllipse (cx + std::cos (a) * radius * 0.94f - 1.2f, cy + std::sin (a) * radius * 0.94f - 1.2f, 2.4f, 2.4f);
    }
    mallet (g, cx + radius * 1.2f, cy - radius * 1.1f, cx + radius * 0.5f, cy - radius * 0.2f, Colour (0xFFF3EFE6));
}

void drawTempleBlocks (juce::Graphics& g, Rectangle<float> r)
{
    drawStand (g, r.getCentreX(), r.getY() + 10.0f, r.getBottom());
    const int blocks = 4;
    for (int i = 0; i < blocks; ++i)
    {
        // The blocks are stacked with the widest on top, from 90% down to 48% of the width. Each
        // is 0.13 of the height on a pitch of 0.16, which leaves a narrow gap where the stand
        // shows through.
        const float w = r.getWidth() * (0.9f - (float) i * 0.14f);
        const float y = r.getY() + (float) i * r.getHeight() * 0.16f;
        ellipse (g, r.getCentreX() - w * 0.5f, y, w, r.getHeight() * 0.13f, rosewood, 0.8f);
        // The colour has to be set again in each round, because ellipse() leaves its own behind.
        g.setColour (rosewood.dark);
        g.fillRoundedRectangle (r.getCentreX() - w * 0.3f, y + r.getHeight() * 0.055f, w * 0.6f, 1.6f, 0.8f);
    }
}

//==============================================================================
void withDesign (juce::Graphics& g, Rectangle<float> area, float designW, float designH,
                 const std::function<void()>& paint)
{
    juce::Graphics::ScopedSaveState state (g);
    // Taking the smaller ratio keeps the proportions and makes the whole design space fit. A 60 x
    // 120 design in a 90 x 90 area gives min (1.5, 0.75) = 0.75, so it fills the height and is 45
    // wide.
    const float s = juce::jmin (area.getWidth() / designW, area.getHeight() / designH);
    // Scaling comes first, then the move, so the offset is in the units of the target area. In the
    // same example the left margin is 45 - 22.5 = 22.5. Nothing is clipped here: a shape that goes
    // beyond its design space also shows beyond the fitted box.
    g.addTransform (juce::AffineTransform::scale (s)
                        .translated (area.getCentreX() - designW * s * 0.5f, area.getCentreY() - designH * s * 0.5f));
    // The callback runs before this function returns, which is why the lambdas in draw() may
    // capture their locals by reference. The transform ends with this scope.
    paint();
}
} // namespace

juce::Colour familyColour (Kind kind)
{
    // Timpani have no case of their own and share the default tint with the other percussion. A
    // new kind also gets that tint until it is listed here.
    switch (kind)
    {
        case Kind::piccolo: case Kind::flute: case Kind::altoFlute: case Kind::oboe: case Kind::englishHorn:
        case Kind::ebClarinet: case Kind::clarinet: case Kind::bassClarinet: case Kind::bassoon: case Kind::contrabassoon:
            return Colour (0xFFDCEBD5);
        case Kind::sopraninoSax: case Kind::sopranoSax: case Kind::altoSax: case Kind::tenorSax:
        case Kind::baritoneSax: case Kind::bassSax:
            return Colour (0xFFF3E3CC);
        case Kind::horn: case Kind::trumpet: case Kind::piccoloTrumpet: case Kind::tenorTrombone:
        case Kind::bassTrombone: case Kind::tuba: case Kind::wagnerTuba:
            return Colour (0xFFF6EBC4);
        case Kind::violin: case Kind::viola: case Kind::cello: case Kind::doubleBass:
            return Colour (0xFFF2DCD2);
        case Kind::harp: return Colour (0xFFD7ECEA);
        case Kind::piano: case Kind::celesta: return Colour (0xFFE3DCEF);
        case Kind::conductor: return Colour (0xFFE6E8EC);
        default: return Colour (0xFFD9E1EC);
    }
}

void draw (juce::Graphics& g, Kind kind, Rectangle<float> a)
{
    // The sizes passed to withDesign() must agree with the coordinates inside the drawer, because
    // they alone decide scale and centring. There is no default, so a kind without a case paints
    // nothing.
    switch (kind)
    {
        case Kind::piccolo: withDesign (g, a, 100, 100, [&] { drawFlute (g, 58.0f, 4.2f, false); }); break;
        case Kind::flute: withDesign (g, a, 100, 100, [&] { drawFlute (g, 92.0f, 5.0f, false); }); break;
        case Kind::altoFlute: withDesign (g, a, 100, 100, [&] { drawFlute (g, 90.0f, 6.4f, true); }); break;
        case Kind::oboe: case Kind::englishHorn: case Kind::ebClarinet: case Kind::clarinet:
            withDesign (g, a, 60, 100, [&] {
                juce::Graphics::ScopedSaveState s (g);
                // The reed drawer is centred on x = 50 but needs little width. Moving it left by
                // 20 puts the centre at 30, the middle of a 60-wide space, and the narrower space
                // lets it be drawn larger in a slim area. The shift is in design units, as it is
                // added after the scale.
                g.addTransform (juce::AffineTransform::translation (-20.0f, 0.0f));
                drawReedInstrument (g, kind);
            });
            break;
        case Kind::bassClarinet: withDesign (g, a, 50, 100, [&] { drawBassClarinet (g); }); break;
        case Kind::bassoon: withDesign (g, a, 50, 100, [&] { drawBassoon (g, false); }); break;
        case Kind::contrabassoon: withDesign (g, a, 50, 100, [&] { drawBassoon (g, true); }); break;
        case Kind::sopraninoSax: case Kind::sopranoSax: case Kind::altoSax: case Kind::tenorSax:
        case Kind::baritoneSax: case Kind::bassSax:
            withDesign (g, a, 60, 100, [&] { drawSax (g, kind); });
            break;
        case Kind::horn: withDesign (g, a, 100, 100, [&] { drawHorn (g); }); break;
        case Kind::trumpet: withDesign (g, a, 100, 60, [&] { drawTrumpet (g, false); }); break;
        case Kind::piccoloTrumpet: withDesign (g, a, 100, 60, [&] { drawTrumpet (g, true); }); break;
        case Kind::tenorTrombone: withDesign (g, a, 200, 90, [&] { drawTrombone (g, false); }); break;
        case Kind::bassTrombone: withDesign (g, a, 200, 90, [&] { drawTrombone (g, true); }); break;
        case Kind::tuba: withDesign (g, a, 50, 100, [&] { drawTuba (g); }); break;
        case Kind::wagnerTuba: withDesign (g, a, 80, 100, [&] { drawWagnerTuba (g); }); break;
        case Kind::violin: case Kind::viola: withDesign (g, a, 50, 100, [&] { drawBowedString (g, kind); }); break;
        case Kind::cello: case Kind::doubleBass: withDesign (g, a, 50, 108, [&] { drawBowedString (g, kind); }); break;
        case Kind::harp: withDesign (g, a, 60, 120, [&] { drawHarp (g); }); break;
        case Kind::timpani: withDesign (g, a, 150, 100, [&] { drawTimpani (g); }); break;
        case Kind::piano: withDesign (g, a, 150, 100, [&] { drawPiano (g); }); break;
        case Kind::celesta: withDesign (g, a, 150, 100, [&] { drawCelesta (g); }); break;
        case Kind::conductor: withDesign (g, a, 100, 150, [&] { drawConductor (g); }); break;
        case Kind::castanets: withDesign (g, a, 100, 100, [&] { drawCastanets (g); }); break;
        case Kind::glockenspiel: withDesign (g, a, 100, 100, [&] { drawGlockenspiel (g); }); break;
        case Kind::ratchet: withDesign (g, a, 100, 100, [&] { drawRatchet (g); }); break;
        case Kind::tambourine: withDesign (g, a, 100, 100, [&] { drawTambourine (g); }); break;
        case Kind::triangle: withDesign (g, a, 100, 100, [&] { drawTriangle (g); }); break;
        case Kind::whip: withDesign (g, a, 100, 100, [&] { drawWhip (g); }); break;
        case Kind::blocks: withDesign (g, a, 50, 100, [&] { drawTempleBlocks (g, { 5.0f, 10.0f, 40.0f, 86.0f }); }); break;
        case Kind::cymbals: withDesign (g, a, 50, 100, [&] { drawCymbal (g, 25.0f, 30.0f, 44.0f, 96.0f); }); break;
        case Kind::floorTom:
            // The legs lean away from the centre line at x = 25, going from 10 to 6 and from 40 to
            // 44. They are drawn before the drum, which hides their upper ends.
            withDesign (g, a, 50, 100, [&] {
                for (float x : { 10.0f, 40.0f })
                    stick (g, x, 60.0f, x + (x < 25.0f ? -4.0f : 4.0f), 96.0f, 1.6f, silver.dark);
                drawDrum (g, 25.0f, 26.0f, 40.0f, 40.0f, redShell, false);
            });
            break;
        case Kind::snare: withDesign (g, a, 50, 100, [&] { drawSnare (g, 25.0f, 36.0f, 40.0f); }); break;
        case Kind::tamtam:
            withDesign (g, a, 50, 100, [&] {
                // The frame is drawn before the disc so that the metal hangs in front of it.
                drawFrame (g, { 3.0f, 12.0f, 44.0f, 84.0f });
                drawGong (g, 25.0f, 46.0f, 18.0f, Material { Colour (0xFFE8D3A0), Colour (0xFFA98A4A), Colour (0xFF4A3A1A) });
            });
            break;
        case Kind::xylophone:
            withDesign (g, a, 200, 100, [&] { drawBars (g, { 12.0f, 22.0f, 176.0f, 56.0f }, 16, rosewood, false); });
            break;
        case Kind::bassDrum: withDesign (g, a, 100, 100, [&] { drawBassDrum (g, 50.0f, 48.0f, 34.0f); }); break;
        case Kind::tubularBells: withDesign (g, a, 100, 100, [&] { drawTubularBells (g, { 14.0f, 6.0f, 72.0f, 90.0f }); }); break;
        case Kind::gongs:
            withDesign (g, a, 100, 100, [&] {
                drawFrame (g, { 6.0f, 10.0f, 88.0f, 86.0f });
                drawGong (g, 30.0f, 40.0f, 16.0f, brass);
                drawGong (g, 70.0f, 44.0f, 13.0f, brass);
                drawGong (g, 50.0f, 76.0f, 12.0f, brass);
            });
            break;
        case Kind::marimba:
            // Marimba and vibraphone share the same layout and differ only in the material of the
            // bars. The xylophone has more bars, no tubes and a space twice as wide.
            withDesign (g, a, 100, 100, [&] { drawBars (g, { 8.0f, 20.0f, 84.0f, 44.0f }, 10, rosewood, true); });
            break;
        case Kind::vibraphone:
            withDesign (g, a, 100, 100, [&] { drawBars (g, { 8.0f, 20.0f, 84.0f, 44.0f }, 10, silver, true); });
            break;
    }
}
} // namespace InstrumentArt
