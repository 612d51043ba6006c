/*
 * Joins password and email into one text, enciphers it in place and hands it to a file
 * replacement; loading takes the same steps backwards. Both directions ask cipherKey for the key
 * at the time of the call, so a login stored under one loginKey no longer reads correctly once
 * that setting changes. Parsing works on bytes and a key alone and touches no file.
 */
#include "store/LoginStore.h"

#include <juce_cryptography/juce_cryptography.h>

#include "core/FileReplacement.h"
#include "core/OutsideFile.h"
#include "core/SafeXml.h"
#include "core/StrictUtf8.h"
#include "localisation/SettingsFiles.h"

#include <sys/stat.h>

namespace
{
// Runs step on each whole block as two words, which it changes in place. With 20 bytes the offsets
// are 0 and 8; bytes 16 to 19 keep their values, because 16 + 8 is past the end.
template <typename Step>
void eachBlock (juce::MemoryBlock& data, const juce::MemoryBlock& key, Step step)
{
    jassert (key.getSize() > 0 && key.getSize() <= 72);
    // The assertion is gone in a release build, so the length is capped here as well.
    const juce::BlowFish cipher (key.getData(), (int) juce::jmin ((size_t) 72, key.getSize()));
    auto* bytes = static_cast<juce::uint8*> (data.getData());

    for (size_t offset = 0; offset + 8 <= data.getSize(); offset += 8)
    {
        auto left = juce::ByteOrder::littleEndianInt (bytes + offset);
        auto right = juce::ByteOrder::littleEndianInt (bytes + offset + 4);
        step (cipher, left, right);
        // Low byte first, to match the reads above on any processor: the word 0x04030201 is stored
        // as 01 02 03 04.
        for (int i = 0; i < 4; ++i)
        {
            bytes[offset + (size_t) i] = (juce::uint8) (left >> (8 * i));
            bytes[offset + 4 + (size_t) i] = (juce::uint8) (right >> (8 * i));
        }
    }
}
} // namespace

juce::File LoginStore::file()
{
    return SettingsFiles::folder().getChildFile ("account").getChildFile ("login");
}

juce::MemoryBlock LoginStore::cipherKey()
{
    juce::String key (defaultKey);
    // A setting that is empty or longer than 72 bytes is passed over whole, not shortened, and
    // defaultKey stays in use. The limit counts UTF-8 bytes, not characters.
    if (const auto xml = SafeXml::read (SettingsFiles::folder().getChildFile ("store.xml"), SafeXml::Kind::settings))
        if (const auto setting = xml.root->getStringAttribute ("loginKey"); setting.isNotEmpty() && setting.getNumBytesAsUTF8() <= 72)
            key = setting;
    return { key.toRawUTF8(), key.getNumBytesAsUTF8() };
}

void LoginStore::encipher (juce::MemoryBlock& data, const juce::MemoryBlock& key)
{
    eachBlock (data, key, [] (const juce::BlowFish& cipher, juce::uint32& l, juce::uint32& r) { cipher.encrypt (l, r); });
}

void LoginStore::decipher (juce::MemoryBlock& data, const juce::MemoryBlock& key)
{
    eachBlock (data, key, [] (const juce::BlowFish& cipher, juce::uint32& l, juce::uint32& r) { cipher.decrypt (l, r); });
}

bool LoginStore::store (const juce::String& email, const juce::String& password)
{
    const auto target = file();
    const auto folder = target.getParentDirectory();
    if (! folder.isDirectory() && ! folder.createDirectory())
        return false;
    // The folder may have been made by an earlier version with the umask's mode.
    if (::chmod (folder.getFullPathName().toRawUTF8(), 0700) != 0)
        return false;
    const auto text = password + "\r\n" + email;
    juce::MemoryBlock data (text.toRawUTF8(), text.getNumBytesAsUTF8());
    encipher (data, cipherKey());
    return FileReplacement::replaceWithData (target, data.getData(), data.getSize(), FileReplacement::Access::ownerOnly);
}

bool LoginStore::load (juce::String& email, juce::String& password)
{
    juce::MemoryBlock data;
    if (OutsideFile::read (file(), maxFileBytes, data) != OutsideFile::Problem::none)
        return false;

    return parse (std::move (data), cipherKey(), email, password);
}

// The bytes come by value because they are deciphered in place: load moves its buffer in, while a
// caller that passes a copy keeps its own unchanged.
bool LoginStore::parse (juce::MemoryBlock data, const juce::MemoryBlock& key, juce::String& email, juce::String& password)
{
    if (data.isEmpty())
        return false;

    decipher (data, key);
    // The strict check: JUCE's own accepts overlong forms, whose strings overrun their
    // copies' buffers. It also refuses zero bytes.
    juce::String text;
    if (! StrictUtf8::toString (data.getData(), data.getSize(), text))
        return false;

    const int split = text.indexOf ("\r\n");
    if (split < 0)
        return false;

    // The outputs are assigned only after the last check, which keeps them unchanged on failure.
    // For "pw", CR LF, "a@b", split is 2, so the password is "pw" and the email starts at 4.
    password = text.substring (0, split);
    email = text.substring (split + 2);
    return true;
}
