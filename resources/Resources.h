#pragma once

#include <juce_graphics/juce_graphics.h>

/** The embedded resource table: pictures and XML documents compiled into the program,
    looked up by name ("playOn_png", "mappingInstruments_xml").

    Returns the bytes and sets size; a null, empty or unknown name gives null and 0.
    Any thread may call it.
*/
const char* getNamedResource (const char* name, int& size);

/** A picture from the resource table, decoded once and shared; an invalid image when the
    name is unknown or the bytes do not decode. Message thread. */
juce::Image getResourceImage (const char* name);

/** A text resource (XML) as a string; empty when the name is unknown. */
juce::String getResourceText (const char* name);
