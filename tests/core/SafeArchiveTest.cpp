#include <gtest/gtest.h>

#include "core/SafeArchive.h"
#include "../support/PipeWatchdog.h"

#include <string>
#include <vector>

namespace
{
juce::String rawName (const std::string& bytes)
{
    // fromUTF8 keeps the bytes as they are, as JUCE's archive reader does with entry names.
    return juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
}

std::string repeated (const std::string& part, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += part;
    return text;
}

void putShort (juce::MemoryOutputStream& out, int value) { out.writeShort ((short) value); }
void putInt (juce::MemoryOutputStream& out, juce::uint32 value) { out.writeInt ((int) value); }

/** A ZIP archive of stored entries whose names are written byte for byte, as a hostile
    archiver would (JUCE's own builder only writes names it made itself). */
juce::MemoryBlock storedArchive (const std::vector<std::pair<std::string, std::string>>& entries)
{
    juce::MemoryOutputStream out, directory;
    for (const auto& [name, data] : entries)
    {
        const auto offset = (juce::uint32) out.getPosition();
        const juce::uint32 crc = 0; // JUCE's reader does not check it
        putInt (out, 0x04034b50);
        putShort (out, 10), putShort (out, 1 << 11), putShort (out, 0), putShort (out, 0), putShort (out, 0x21);
        putInt (out, crc), putInt (out, (juce::uint32) data.size()), putInt (out, (juce::uint32) data.size());
        putShort (out, (int) name.size()), putShort (out, 0);
        out.write (name.data(), name.size());
        out.write (data.data(), data.size());

        putInt (directory, 0x02014b50);
        putShort (directory, 20), putShort (directory, 10), putShort (directory, 1 << 11), putShort (directory, 0);
        putShort (directory, 0), putShort (directory, 0x21);
        putInt (directory, crc), putInt (directory, (juce::uint32) data.size()), putInt (directory, (juce::uint32) data.size());
        putShort (directory, (int) name.size()), putShort (directory, 0), putShort (directory, 0);
        putShort (directory, 0), putShort (directory, 0), putInt (directory, 0), putInt (directory, offset);
        directory.write (name.data(), name.size());
    }
    const auto directoryStart = (juce::uint32) out.getPosition();
    out << directory;
    putInt (out, 0x06054b50);
    putShort (out, 0), putShort (out, 0), putShort (out, (int) entries.size()), putShort (out, (int) entries.size());
    putInt (out, (juce::uint32) directory.getDataSize()), putInt (out, directoryStart), putShort (out, 0);
    return out.getMemoryBlock();
}

struct ScopedFolder
{
    ScopedFolder() { root.createDirectory(); }
    ~ScopedFolder() { root.deleteRecursively(); }
    const juce::File root = juce::File::createTempFile ("safe-archive");
};
} // namespace

// Names are measured and checked for strict UTF-8 before anything else reads them: a name
// of 60 kB ("a/" 30,000 times) once cost seconds and most of a gigabyte in folders made
// before the path was refused.
TEST (SafeArchive, EntryNamesAreBoundedInLengthAndDepthAndMustBeStrictUtf8)
{
    const auto component200 = std::string (199, 'n') + "/";
    const struct
    {
        const char* what;
        std::string name;
        bool accepted;
    } cases[] = {
        { "a plain path", "Piece.qnt/Audio Files/001_a.wav", true },
        { "a folder entry", "Piece.qnt/Bookmarks/", true },
        { "French accents", "Pi\xc3\xa8" "ce.qnt/r\xc3\xa9sum\xc3\xa9.pdf", true },
        { "60 kB of a/", repeated ("a/", 30000) + "f", false },
        { "32 folders deep", repeated ("d/", 32) + "f", true },
        { "33 folders deep", repeated ("d/", 33) + "f", false },
        { "1024 bytes", repeated (component200, 5) + std::string (24, 'x'), true },
        { "1025 bytes", repeated (component200, 5) + std::string (25, 'x'), false },
        { "an overlong 'A' (F0 80 81 81)", "Piece.qnt/\xf0\x80\x81\x81.wav", false },
        { "an overlong '/' (C0 AF)", "Piece.qnt/..\xc0\xaf" "escape", false },
        { "an overlong '.' (E0 80 AE)", "Piece.qnt/\xe0\x80\xae\xe0\x80\xae/x", false },
        { "a surrogate (ED A0 80)", "Piece.qnt/\xed\xa0\x80.wav", false },
        { "a leading ~", "~/escape.txt", false },
        { "..", "Piece.qnt/../../escape.txt", false },
        { "an absolute path", "/tmp/escape.txt", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (SafeArchive::checkEntryName (rawName (c.name)).isEmpty(), c.accepted)
            << c.what << ": " << SafeArchive::checkEntryName (rawName (c.name));
}

TEST (SafeArchive, AnArchiveWithAnOverlongOrDeepNameWritesNothing)
{
    const struct
    {
        const char* what;
        std::string name;
    } cases[] = {
        { "overlong", "Piece.qnt/\xf0\x80\x81\x81.wav" },
        { "deep", repeated ("a/", 30000) + "f" },
    };

    for (const auto& c : cases)
    {
        ScopedFolder folder;
        const auto archive = folder.root.getChildFile ("hostile.qnt");
        const auto data = storedArchive ({ { "Piece.qnt/QuinMeta.qntb", "<PIECE_DATA/>" }, { c.name, "data" } });
        ASSERT_TRUE (archive.replaceWithData (data.getData(), data.getSize()));
        const auto target = folder.root.getChildFile ("out");
        const auto result = SafeArchive::extract (archive, target);
        EXPECT_FALSE (result.ok) << c.what;
        EXPECT_FALSE (target.exists()) << c.what;
    }

    // The same archive with a good name unpacks: the builder above writes real archives.
    ScopedFolder folder;
    const auto archive = folder.root.getChildFile ("good.qnt");
    const auto data = storedArchive ({ { "Piece.qnt/QuinMeta.qntb", "<PIECE_DATA/>" }, { "Piece.qnt/Audio Files/a.wav", "data" } });
    ASSERT_TRUE (archive.replaceWithData (data.getData(), data.getSize()));
    const auto result = SafeArchive::extract (archive, folder.root.getChildFile ("out"));
    ASSERT_TRUE (result.ok) << result.failure;
    EXPECT_EQ (folder.root.getChildFile ("out/Piece.qnt/Audio Files/a.wav").loadFileAsString(), "data");
}

// Refusing a target that is there must not remove it: it belongs to whoever made it.
TEST (SafeArchive, AnExistingTargetIsRefusedAndLeftAsItWas)
{
    ScopedFolder folder;
    const auto archive = folder.root.getChildFile ("good.qnt");
    const auto data = storedArchive ({ { "Piece.qnt/QuinMeta.qntb", "<PIECE_DATA/>" } });
    ASSERT_TRUE (archive.replaceWithData (data.getData(), data.getSize()));

    const auto target = folder.root.getChildFile ("somebody's folder");
    ASSERT_TRUE (target.createDirectory());
    ASSERT_TRUE (target.getChildFile ("precious.txt").replaceWithText ("keep me"));
    const auto fileTarget = folder.root.getChildFile ("somebody's file");
    ASSERT_TRUE (fileTarget.replaceWithText ("keep me too"));

    EXPECT_FALSE (SafeArchive::extract (archive, target).ok);
    EXPECT_FALSE (SafeArchive::extract (archive, fileTarget).ok);
    EXPECT_EQ (target.getChildFile ("precious.txt").loadFileAsString(), "keep me");
    EXPECT_EQ (fileTarget.loadFileAsString(), "keep me too");
}

// A named pipe in the archive's place (or behind a link to it) is refused without being
// opened for reading, which would wait for a writer for ever.
TEST (SafeArchive, APipeInTheArchivesPlaceIsRefusedWithoutWaiting)
{
    ScopedFolder folder;
    const auto pipe = folder.root.getChildFile ("x.qnt");
    PipeWatchdog watchdog (pipe);
    ASSERT_TRUE (watchdog.isReady());
    const auto link = folder.root.getChildFile ("link.qnt");
    ASSERT_TRUE (pipe.createSymbolicLink (link, true));

    for (const auto& archive : { pipe, link })
    {
        const auto target = folder.root.getChildFile ("out");
        EXPECT_FALSE (SafeArchive::extract (archive, target).ok) << archive.getFileName();
        EXPECT_FALSE (target.exists());
    }
    watchdog.stop();
    EXPECT_FALSE (watchdog.hadToRelease()) << "the archive reader opened the pipe and waited for a writer";
}

// Cancel is asked between the chunks of one entry, not only between entries: a single
// large entry does not hold the installer's window.
TEST (SafeArchive, ACancelInsideOneLargeEntryStopsItAndLeavesNothing)
{
    ScopedFolder folder;
    const auto archive = folder.root.getChildFile ("large.qnt");
    const auto data = storedArchive ({ { "Piece.qnt/Audio Files/big.wav", std::string (4 * 65536, 'x') } });
    ASSERT_TRUE (archive.replaceWithData (data.getData(), data.getSize()));

    int polls = 0;
    const auto target = folder.root.getChildFile ("out");
    const auto result = SafeArchive::extract (archive, target, [&] { return ++polls >= 3; });
    EXPECT_FALSE (result.ok);
    EXPECT_EQ (polls, 3) << "the entry was not cancelled between its chunks";
    EXPECT_FALSE (target.exists());
}
