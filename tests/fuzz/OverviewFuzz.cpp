// A piece's waveform overview as the cache folder holds it: read, and when accepted
// written again, which must read back the same.

#include "audio/WaveOverview.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto stems = WaveOverview::parse (data, size);
    if (! stems)
        return 0;

    const auto bytes = WaveOverview::serialise (*stems);
    const auto again = WaveOverview::parse (bytes.getData(), bytes.getSize());
    if (! again || again->size() != stems->size())
        std::abort();
    for (size_t i = 0; i < stems->size(); ++i)
        if ((*again)[i].fileName != (*stems)[i].fileName || (*again)[i].peaks != (*stems)[i].peaks
            || (*again)[i].fileSize != (*stems)[i].fileSize || (*again)[i].fileModified != (*stems)[i].fileModified)
            std::abort();
    return 0;
}
