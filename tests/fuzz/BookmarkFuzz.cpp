// A bookmark file from someone else's list: read through the XML path, its global state
// taken apart and its range resolved as the slider would.

#include "bookmarks/BookmarkDocument.h"
#include "core/SafeXml.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto read = SafeXml::parse (data, size, SafeXml::Kind::bookmark);
    if (! read)
        return 0;

    const auto state = BookmarkDocument::readGlobalState (*read.root);
    const auto [lower, upper] = BookmarkDocument::resolveRange (state.lower, state.upper, 1.0);
    if (! (lower >= 0.0 && lower <= upper && upper <= 1.0))
        __builtin_trap();
    return 0;
}
