// The "BARS" element of a metadata file, loaded into the bar map and walked as the
// player walks it: bar numbers, next and previous bar from every bar's start.

#include "core/SafeXml.h"
#include "transport/BarNavigator.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto xml = SafeXml::parse (data, size, SafeXml::Kind::metadata);
    if (! xml)
        return 0;

    auto* bars = xml.root->hasTagName ("BARS") ? xml.root.get() : xml.root->getChildByName ("BARS");
    BarNavigator navigator;
    navigator.loadBars (bars);

    for (int i = 0; i < navigator.getNumBars(); ++i)
    {
        const auto start = navigator.barStart (i);
        for (const auto position : { start - 1, start, start + 1 })
        {
            navigator.barIndexAt (position);
            navigator.barNumberAtPosition (position);
            navigator.previousBarStart (position);
            navigator.nextBarStart (position);
        }
        navigator.barNumberAt (i);
    }
    navigator.createBarsXml();
    return 0;
}
