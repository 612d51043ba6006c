#pragma once

#include <cstdint>

/** The stored-audio format: how the sample words of a piece's audio files are kept.

    A reader produces 32-bit words for each channel (integer samples left-justified, or
    the bit patterns of floating-point samples); the piece's "EncryptionType" mode is
    applied to every word before the words become floating-point samples:

      mode 1 (and any value but 2, 3 and 4)  the word is left as it is
      mode 2   bits 3 and 17 exchange their values, bits 9 and 26 exchange theirs,
               and bit 12 is inverted
      mode 3   the word is exclusive-ored with maskWhenSet when bit 7 is set,
               with maskWhenClear when it is clear
      mode 4   the opposite choice of mode 3

    Every mode is its own inverse: bit 7 is in neither mask, so applying a mode to a
    stored word gives back the original word and applying it to an original word gives the
    stored one. Files in modes 2 to 4 therefore hold all 32 bits of every word (32-bit
    PCM); quintara-encode writes them.
*/
namespace StoredSampleFormat
{
constexpr int plainMode = 1;
constexpr int swappedBitsMode = 2;
constexpr int maskedMode = 3;
constexpr int invertedMaskedMode = 4;

constexpr int swapA1 = 3, swapA2 = 17;
constexpr int swapB1 = 9, swapB2 = 26;
constexpr int invertedBit = 12;
constexpr int selectorBit = 7;
constexpr std::uint32_t maskWhenSet = 0x5A3C96E1u & ~(1u << selectorBit);
constexpr std::uint32_t maskWhenClear = 0x2D69C35Au & ~(1u << selectorBit);

constexpr std::uint32_t swapBits (std::uint32_t word, int a, int b) noexcept
{
    const std::uint32_t differ = ((word >> a) ^ (word >> b)) & 1u;
    return word ^ ((differ << a) | (differ << b));
}

/** Applies mode to one word (decoding and encoding alike). */
constexpr std::uint32_t apply (int mode, std::uint32_t word) noexcept
{
    switch (mode)
    {
        case swappedBitsMode:
            return swapBits (swapBits (word, swapA1, swapA2), swapB1, swapB2) ^ (1u << invertedBit);
        case maskedMode:
            return word ^ (((word >> selectorBit) & 1u) != 0 ? maskWhenSet : maskWhenClear);
        case invertedMaskedMode:
            return word ^ (((word >> selectorBit) & 1u) != 0 ? maskWhenClear : maskWhenSet);
        default:
            return word;
    }
}

/** Applies mode to a run of words in place. */
inline void apply (int mode, int* words, int count) noexcept
{
    if (mode < swappedBitsMode || mode > invertedMaskedMode)
        return;
    for (int i = 0; i < count; ++i)
        words[i] = (int) apply (mode, (std::uint32_t) words[i]);
}

} // namespace StoredSampleFormat
