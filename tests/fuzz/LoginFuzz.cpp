// The login file, read as the login panel reads it at start-up: the cipher's key from
// "store.xml", then the file itself. The input:
//
//     flags (1 byte: bits 0-1 = what lies at the login file's path: 0 a regular file,
//            1 a folder, 2 a pipe, 3 nothing; bit 2 = the bytes are the deciphered text
//            and are enciphered with the key before they are written; bit 3 = "store.xml"
//            holds a loginKey)
//     with bit 3: key length (1 byte), the key's raw bytes, written into the attribute
//     the login file's bytes
//
// Blowfish turns arbitrary file bytes into noise, so without bit 2 the reader's text
// handling would hardly be reached; every file is still possible either way.

#include "core/StrictUtf8.h"
#include "localisation/SettingsFiles.h"
#include "store/LoginStore.h"
#include "FuzzScratch.h"

#include <cstdlib>
#include <sys/stat.h>

namespace
{
[[noreturn]] void fail() { __builtin_trap(); }

bool wellFormed (const juce::String& text)
{
    return StrictUtf8::isValid (text.toRawUTF8(), text.getNumBytesAsUTF8());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static const bool configured = [] {
        ::setenv ("XDG_CONFIG_HOME", fuzzScratchFolder().getFullPathName().toRawUTF8(), 1);
        if (! SettingsFiles::folder().isAChildOf (fuzzScratchFolder()))
            std::abort(); // every run removes the settings folder
        return true;
    }();
    juce::ignoreUnused (configured);

    if (size == 0)
        return 0;
    const int kind = data[0] & 3;
    const bool plainText = (data[0] & 4) != 0;
    const bool keySetting = (data[0] & 8) != 0;
    std::size_t at = 1;

    const auto settings = SettingsFiles::folder();
    struct Cleanup
    {
        juce::File settings;
        ~Cleanup() { removeFuzzTree (settings); }
    } cleanup { settings };
    settings.getChildFile ("account").createDirectory();
    const auto storeSettings = settings.getChildFile ("store.xml");
    if (keySetting && at < size)
    {
        const std::size_t length = std::min<std::size_t> (data[at], size - at - 1);
        juce::MemoryBlock xml;
        xml.append ("<STORE loginKey=\"", 17);
        xml.append (data + at + 1, length);
        xml.append ("\"/>", 3);
        writeFuzzInput (storeSettings, static_cast<const std::uint8_t*> (xml.getData()), xml.getSize());
        at += 1 + length;
    }
    juce::MemoryBlock bytes (data + at, size - at);

    const auto key = LoginStore::cipherKey();
    if (key.getSize() < 1 || key.getSize() > 72)
        fail();
    const bool readable = plainText && kind == 0 && ! bytes.isEmpty() && bytes.getSize() <= LoginStore::maxFileBytes
                          && StrictUtf8::isValid (bytes.getData(), bytes.getSize()) && bytes.toString().contains ("\r\n");
    if (plainText)
        LoginStore::encipher (bytes, key);

    const auto file = LoginStore::file();
    switch (kind)
    {
        case 0: writeFuzzInput (file, static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize()); break;
        case 1: file.createDirectory(); break;
        case 2: ::mkfifo (file.getFullPathName().toRawUTF8(), 0600); break;
        default: break;
    }

    juce::String email = "unchanged", password = "unchanged";
    const bool loaded = LoginStore::load (email, password);
    if (! loaded)
    {
        if (readable || email != "unchanged" || password != "unchanged")
            fail();
        return 0;
    }

    // Read only from a file, and exactly what it holds: the text, enciphered again with
    // the same key, gives back the file's bytes.
    if (kind != 0 || (plainText && ! readable) || ! wellFormed (email) || ! wellFormed (password) || password.contains ("\r\n"))
        fail();
    const auto text = password + "\r\n" + email;
    juce::MemoryBlock again (text.toRawUTF8(), text.getNumBytesAsUTF8());
    LoginStore::encipher (again, key);
    if (! sameBytes (again, bytes))
        fail();

    // Stored again, the login reads back the same.
    juce::String email2, password2;
    if (! LoginStore::store (email, password) || ! LoginStore::load (email2, password2) || email2 != email || password2 != password)
        fail();
    return 0;
}
