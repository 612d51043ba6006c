#pragma once

#include <juce_graphics/juce_graphics.h>

/** Pictograms of the orchestra's instruments, drawn with paths and gradients into any
    rectangle. Used by the artwork generator for the stage tiles. */
namespace InstrumentArt
{
enum class Kind
{
    piccolo, flute, altoFlute, oboe, englishHorn, ebClarinet, clarinet, bassClarinet, bassoon, contrabassoon,
    sopraninoSax, sopranoSax, altoSax, tenorSax, baritoneSax, bassSax,
    horn, trumpet, piccoloTrumpet, tenorTrombone, bassTrombone, tuba, wagnerTuba,
    violin, viola, cello, doubleBass, harp, timpani, piano, celesta, conductor,
    castanets, glockenspiel, ratchet, tambourine, triangle, whip, blocks, cymbals, floorTom, snare, tamtam,
    xylophone, bassDrum, tubularBells, gongs, marimba, vibraphone
};

/** Draws the instrument so that it fills area, keeping its own proportions. */
void draw (juce::Graphics& g, Kind kind, juce::Rectangle<float> area);

/** The background colour of a tile for the instrument's family. */
juce::Colour familyColour (Kind kind);
} // namespace InstrumentArt
