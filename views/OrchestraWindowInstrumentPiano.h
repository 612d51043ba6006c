#pragma once

#include "views/OrchestraWindowInstrumentDrums.h"

/** A keyboard tile: a kit whose palette is the piano and the celesta, showing the piano
    until the piece's layout says otherwise. Message thread. */
class OrchestraWindowInstrumentPiano : public OrchestraWindowInstrumentDrums
{
public:
    OrchestraWindowInstrumentPiano (AudioController& instrument, const Template&, StageGrid&);

    void registerImages() override;
};
