/*
 * Swaps the inherited palette for two keyboard pictures, each filling the whole 3 × 2 kit, so
 * placing one displaces the other.
 */
#include "views/OrchestraWindowInstrumentPiano.h"

OrchestraWindowInstrumentPiano::OrchestraWindowInstrumentPiano (AudioController& node, const Template& t, StageGrid& stage)
    : OrchestraWindowInstrumentDrums (node, t, stage)
{
    palette.clear();
    OrchestraWindowInstrumentPiano::registerImages();
    // Looked up by name, so registration comes first.
    place ("Keyboard_02_piano_png", 0, 0);
}

void OrchestraWindowInstrumentPiano::registerImages()
{
    registerImage ("Keyboard_02_piano_png", 3, 2);
    registerImage ("Keyboard_02_celesta_png", 3, 2);
}
