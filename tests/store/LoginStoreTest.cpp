/*
 * Checks how a saved login is enciphered, written, read back and refused. The cipher and parse
 * tests work on blocks in memory, while the others call store() and load() on the login file and
 * so begin with a ScopedConfigHome, which has to exist before the first call that asks for the
 * file. The plain text is the password, a carriage return with a line feed, then the email, and
 * the expected bytes follow from that order.
 */
#include <gtest/gtest.h>

#include <juce_cryptography/juce_cryptography.h>

#include "store/LoginStore.h"
#include "../support/ScopedConfigHome.h"

#include <sys/stat.h>

namespace
{
juce::MemoryBlock fromHex (const char* hex)
{
    juce::MemoryBlock block;
    block.loadFromHexString (hex);
    return block;
}

// The length comes from strlen, so the terminating zero is not part of the key.
juce::MemoryBlock keyOf (const char* text)
{
    return { text, strlen (text) };
}

// Gives -1 when the file cannot be examined, which equals no expected mode, so a missing file
// fails the check. The mask 07777 keeps the set-id and sticky bits, so 0600 also means that none
// of them is set.
int modeOf (const juce::File& file)
{
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (int) (info.st_mode & 07777) : -1;
}
} // namespace

// The published Blowfish vectors, written as the login file lays out its blocks: each
// 32-bit half little-endian.
TEST (LoginStore, CipherMatchesThePublishedBlowfishVectors)
{
    const struct
    {
        const char *key, *plain, *cipher; // big-endian as published
    } vectors[] = {
        { "0000000000000000", "0000000000000000", "4EF997456198DD78" },
        { "FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A" },
        { "3000000000000000", "1000000000000001", "7D856F9A613063F2" },
        { "0123456789ABCDEF", "1111111111111111", "61F9C3802281B096" },
        { "FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D" },
    };
    // Works on a copy, so the caller's block stays as it was. Swapping twice restores the order,
    // which lets one function serve both directions: 4EF99745 6198DD78 becomes 4597F94E 78DD9861.
    // The block must hold at least eight bytes.
    auto swapHalves = [] (juce::MemoryBlock block) {
        auto* b = static_cast<juce::uint8*> (block.getData());
        std::reverse (b, b + 4);
        std::reverse (b + 4, b + 8);
        return block;
    };
    for (const auto& v : vectors)
    {
        auto data = swapHalves (fromHex (v.plain));
        LoginStore::encipher (data, fromHex (v.key));
        EXPECT_EQ (swapHalves (data), fromHex (v.cipher)) << v.key;
        // The block still holds the enciphered bytes here, since the comparison above swapped only
        // a copy.
        LoginStore::decipher (data, fromHex (v.key));
        EXPECT_EQ (swapHalves (data), fromHex (v.plain)) << v.key;
    }
}

// Bytes computed with OpenSSL's Blowfish (an implementation of its own) under the
// built-in key: whole blocks enciphered, the tail left as it is.
TEST (LoginStore, TheFileHoldsTheKnownBytesWithPrivateModes)
{
    ScopedConfigHome config;
    const struct
    {
        const char *email, *password, *bytes;
    } cases[] = {
        { "d@e.fg", "abc", "b5cc0153ccbe57db2e6667" },
        { "no\xc3\xa9@ex\xc3\xa4mple.org", "p\xc3\xa4ssw\xc3\xb6rd\"x",
          "f7c52b31c60f6c3af17afcf3a90489d97aa118841c0d3371706c652e6f7267" },
    };
    for (const auto& c : cases)
    {
        const auto email = juce::String::fromUTF8 (c.email), password = juce::String::fromUTF8 (c.password);
        ASSERT_TRUE (LoginStore::store (email, password));
        juce::MemoryBlock bytes;
        LoginStore::file().loadFileAsData (bytes);
        EXPECT_EQ (bytes, fromHex (c.bytes)) << c.email;

        juce::String readEmail, readPassword;
        ASSERT_TRUE (LoginStore::load (readEmail, readPassword));
        EXPECT_EQ (readEmail, email);
        EXPECT_EQ (readPassword, password);
    }

    EXPECT_EQ (modeOf (LoginStore::file()), 0600);
    EXPECT_EQ (modeOf (LoginStore::file().getParentDirectory()), 0700);
    EXPECT_TRUE (LoginStore::file().isAChildOf (config.root));
    // Replaced by rename: no temporary file is left beside it.
    EXPECT_EQ (LoginStore::file().getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

TEST (LoginStore, PasswordsWithQuotesAndLineBreaksComeBack)
{
    ScopedConfigHome config;
    // A lone carriage return or line feed belongs to the password; only the pair ends it.
    // "trailing\r" is stored with two returns before the line feed, so the pair starts at the
    // second one. "exactly8" fills the first block, which puts the separator in the next.
    for (const char* password : { "\"", "a\"b\"c", "\"\"", "line\rbreak", "line\nbreak", "trailing\r", "\xe2\x82\xac uro",
                                  "exactly8", "" })
    {
        const auto text = juce::String::fromUTF8 (password);
        ASSERT_TRUE (LoginStore::store ("me@example.org", text));
        juce::String email, readPassword;
        ASSERT_TRUE (LoginStore::load (email, readPassword)) << password;
        EXPECT_EQ (readPassword, text);
        EXPECT_EQ (email, "me@example.org");
    }
}

TEST (LoginStore, NothingToReadLeavesTheOutputsAlone)
{
    ScopedConfigHome config;
    juce::String email = "kept", password = "kept";
    EXPECT_FALSE (LoginStore::load (email, password));

    LoginStore::file().getParentDirectory().createDirectory();
    for (const char* hex : { "", "00", "0011223344556677", "ffffffffffffffffff" })
    {
        LoginStore::file().replaceWithData (fromHex (hex).getData(), fromHex (hex).getSize());
        EXPECT_FALSE (LoginStore::load (email, password)) << hex;
    }
    LoginStore::file().deleteFile();
    // A directory in the file's place makes both reading and writing fail, even for root, whom
    // file modes would not stop.
    LoginStore::file().createDirectory();
    EXPECT_FALSE (LoginStore::load (email, password));
    EXPECT_FALSE (LoginStore::store ("a@b.c", "x"));
    EXPECT_EQ (email, "kept");
    EXPECT_EQ (password, "kept");
}

TEST (LoginStore, TheKeyIsASetting)
{
    ScopedConfigHome config;
    ASSERT_TRUE (LoginStore::store ("d@e.fg", "abc"));
    juce::MemoryBlock withDefault;
    LoginStore::file().loadFileAsData (withDefault);

    config.settings ("store.xml").getParentDirectory().createDirectory();
    config.settings ("store.xml").replaceWithText ("<STORE loginKey=\"another key\"/>");
    EXPECT_EQ (LoginStore::cipherKey(), keyOf ("another key"));
    juce::String email, password;
    // A wrong key yields other bytes that might still happen to parse, so a load that succeeds
    // with a different password is accepted too.
    EXPECT_FALSE (LoginStore::load (email, password) && password == "abc"); // the old file no longer reads

    ASSERT_TRUE (LoginStore::store ("d@e.fg", "abc"));
    juce::MemoryBlock withSetting;
    LoginStore::file().loadFileAsData (withSetting);
    EXPECT_NE (withSetting, withDefault);
    ASSERT_TRUE (LoginStore::load (email, password));
    EXPECT_EQ (password, "abc");
}

TEST (LoginStore, AFileThatDeciphersToMalformedUtf8IsRefused)
{
    // JUCE's own check accepts overlong forms ("A" as F0 80 81 81, "/" as C0 AF), and a
    // string that keeps them overruns its copies. Each plain text is enciphered as the
    // file would hold it, so that only its UTF-8 is wrong.
    const struct
    {
        // The refused cases after the overlong ones are ED A0 80, the surrogate U+D800; F4 90 80
        // 80, which is U+110000 and past the last code point U+10FFFF; and E2 82, a three-byte
        // sequence cut off by the end of the text.
        const char* plain;
        bool read;
    } cases[] = {
        { "pw\r\nme@example.org", true },
        { "p\xc3\xa4ss\r\nme@example.org", true },
        { "p\xf0\x80\x81\x81ss\r\nme@example.org", false },
        { "pw\r\nme\xc0\xaf@example.org", false },
        { "pw\r\nme\xed\xa0\x80@example.org", false },
        { "pw\r\nme\xf4\x90\x80\x80@example.org", false },
        { "pw\r\nme@ex\xe2\x82", false },
    };
    const auto key = keyOf (LoginStore::defaultKey);
    for (const auto& c : cases)
    {
        juce::MemoryBlock file (c.plain, strlen (c.plain));
        LoginStore::encipher (file, key);
        juce::String email = "kept", password = "kept";
        EXPECT_EQ (LoginStore::parse (file, key, email, password), c.read) << c.plain;
        if (! c.read)
        {
            EXPECT_EQ (email, "kept");
            EXPECT_EQ (password, "kept");
        }
    }
}
