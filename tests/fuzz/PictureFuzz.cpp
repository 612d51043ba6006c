// A composer picture or any picture from a piece: the header check, then the decoding of
// what the check let through.

#include "core/PictureCheck.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto checked = PictureCheck::check (data, size);
    const auto picture = PictureCheck::decode (data, size, checked);
    if (picture.isValid() && (picture.getWidth() != checked.width || picture.getHeight() != checked.height))
        __builtin_trap();
    return 0;
}
