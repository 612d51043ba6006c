#pragma once

#include <juce_core/juce_core.h>

/** Keeps the last login that succeeded, enciphered, in the user's own settings folder:
    "account/login", the folder made 0700 and the file 0600, written to a private
    temporary file beside it and renamed over it in one step.

    The file is the text password, CR LF, email address (UTF-8, no terminator) with every
    whole 8-byte block enciphered with Blowfish in electronic-codebook fashion, each block
    read as two little-endian 32-bit words; the last 0 to 7 bytes are stored as they are.
    The key is the "loginKey" attribute of "store.xml" when it has one, else defaultKey.
    Reading splits the text at its first CR LF, so a password holding quotes or a lone CR
    or LF comes back unchanged. No GUI; any thread, one at a time.
*/
class LoginStore
{
public:
    static juce::File file();

    /** Writes the login; false when the folder or file cannot be made or written. */
    static bool store (const juce::String& email, const juce::String& password);

    /** Reads the login; false, with both outputs unchanged, when there is none. */
    static bool load (juce::String& email, juce::String& password);

    /** The login held by a file's bytes; false when they hold none. */
    static bool parse (juce::MemoryBlock fileBytes, const juce::MemoryBlock& key, juce::String& email, juce::String& password);

    /** The key's bytes: the setting's UTF-8 or defaultKey. */
    static juce::MemoryBlock cipherKey();

    /** Enciphers or deciphers every whole 8-byte block in place; a key of 1 to 72 bytes. */
    static void encipher (juce::MemoryBlock& data, const juce::MemoryBlock& key);
    static void decipher (juce::MemoryBlock& data, const juce::MemoryBlock& key);

    static constexpr const char* defaultKey = "Lumen#Tarvo9QuickSilverFjordBlend7hexagonal";
    static constexpr size_t maxFileBytes = 64 * 1024;
};
