/*
 * Unpacks a ZIP archive into a folder that must not exist yet. extract() goes over the entries
 * twice: the first pass checks names, kinds and declared sizes without writing, and the second
 * unpacks and holds each file to the size it declared. Failures end in fail(), which removes the
 * new folder again if it was already made. checkEntryName() guards the names, and SafePath::join
 * may still refuse one when the paths are built.
 */
#include "core/SafeArchive.h"

#include "core/FileReplacement.h"
#include "core/RegularFileStream.h"
#include "core/SafePath.h"
#include "core/StrictUtf8.h"

#include <cstring>
#include <sys/stat.h>

// Ties the two sets of limits together at compile time, so that a change that pulls them apart
// stops the build.
static_assert (SafeArchive::maxNameComponentBytes == SafePath::maxComponentBytes);
static_assert (SafeArchive::maxNameBytes <= SafePath::maxNameBytes);

namespace
{
/** The kind of file a Unix archiver recorded in the entry's attributes (0: none given). */
unsigned int unixFileType (const juce::ZipFile::ZipEntry& entry)
{
    // The upper 16 bits hold the Unix mode: attributes 0x81a40000 give 0x81a4, of which the type
    // bits are 0x8000, a regular file.
    return (entry.externalFileAttributes >> 16) & S_IFMT;
}
} // namespace

juce::String SafeArchive::checkEntryName (const juce::String& name)
{
    // JUCE keeps an archive's names as the bytes it found. A name that is not strict UTF-8
    // (overlong forms included) makes its string functions write past their buffers, and a
    // very long or deep one costs time and memory in every one of them, so the raw bytes
    // are measured and checked before any string function runs.
    const auto* raw = name.toRawUTF8();
    const auto bytes = std::strlen (raw);
    if (bytes == 0)
        return "an entry has no name";
    if (bytes > (size_t) maxNameBytes)
        return "an entry's name is " + juce::String ((juce::int64) bytes) + " bytes long (at most "
               + juce::String (maxNameBytes) + ")";
    if (! StrictUtf8::isValid (raw, bytes))
        return "an entry's name is not valid UTF-8";

    // The last byte is left out, so a folder's closing slash adds no level: "a/b/" counts 1,
    // "a/b/c" counts 2.
    int depth = 0;
    for (size_t i = 0; i + 1 < bytes; ++i)
        if (raw[i] == '/')
            ++depth;
    if (depth > maxDepth)
        return "an entry's name is " + juce::String (depth) + " folders deep (at most " + juce::String (maxDepth) + ")";

    if (const auto why = SafePath::checkName (name, SafePath::Depth::relativePath); why.isNotEmpty())
        return "the entry is refused: " + why;
    return {};
}

SafeArchive::Result SafeArchive::extract (const juce::File& archive, const juce::File& target, const std::function<bool()>& shouldStop)
{
    Result result;
    bool createdTarget = false;
    auto fail = [&] (const juce::String& why) {
        // Only what this call made is removed: a target that was there belongs to someone else.
        if (createdTarget)
            target.deleteRecursively (false);
        result.ok = false;
        result.failure = why;
        return result;
    };

    struct stat targetInfo {};
    // lstat also finds a dangling link, which would hold the name too.
    if (target == juce::File() || ::lstat (target.getFullPathName().toRawUTF8(), &targetInfo) == 0)
        return fail ("the folder " + target.getFullPathName() + " is already there");

    juce::String why;
    auto stream = RegularFileStream::open (archive, RegularFileStream::Links::follow, why);
    if (stream == nullptr)
        return fail ("the archive " + archive.getFullPathName() + " cannot be read: " + why);

    // The ZipFile takes ownership of the stream and deletes it (true).
    juce::ZipFile zip (stream.release(), true);
    const int count = zip.getNumEntries();
    if (count == 0)
        return fail ("the archive is empty or not a ZIP archive");
    if (count > maxEntries)
        return fail ("the archive has " + juce::String (count) + " entries (at most " + juce::String (maxEntries) + ")");

    // Everything is checked before anything is written.
    juce::int64 total = 0;
    for (int i = 0; i < count; ++i)
    {
        const auto* entry = zip.getEntry (i);
        if (entry == nullptr)
            return fail ("the archive's directory cannot be read");
        if (const auto why = checkEntryName (entry->filename); why.isNotEmpty())
            return fail (why);

        // A type of 0 passes, as archivers need not record one.
        const auto type = unixFileType (*entry);
        if (entry->isSymbolicLink || (type != 0 && type != S_IFREG && type != S_IFDIR))
            return fail ("the entry \"" + entry->filename + "\" is not a plain file or folder");
        // A negative size would lower the sum and let the other entries past the limit.
        if (entry->uncompressedSize < 0)
            return fail ("the entry \"" + entry->filename + "\" has a negative size");
        total += entry->uncompressedSize;
        if (total > maxTotalBytes)
            return fail ("the archive would unpack to more than " + juce::File::descriptionOfSizeInBytes (maxTotalBytes));
    }

    if (! target.getParentDirectory().createDirectory())
        return fail ("cannot create " + target.getParentDirectory().getFullPathName());
    // The parent is asked because the target does not exist yet. 0 means that the free space is
    // not known, and the test is then left out.
    const auto available = target.getParentDirectory().getBytesFreeOnVolume();
    if (available > 0 && total + freeSpaceMargin > available)
        return fail ("the archive needs " + juce::File::descriptionOfSizeInBytes (total) + " but only "
                     + juce::File::descriptionOfSizeInBytes (available) + " are free");
    // mkdir fails on a name that was taken since the lstat, where createDirectory would accept an
    // existing folder; so createdTarget becomes true only for a folder made here, which fail() may
    // delete.
    if (::mkdir (target.getFullPathName().toRawUTF8(), 0755) != 0)
        return fail ("cannot create " + target.getFullPathName());
    createdTarget = true;

    juce::HeapBlock<char> chunk (65536);
    for (int i = 0; i < count; ++i)
    {
        if (shouldStop && shouldStop())
            return fail ("cancelled");

        const auto& entry = *zip.getEntry (i);
        juce::String refused;
        const auto out = SafePath::join (target, entry.filename, SafePath::Depth::relativePath, &refused);
        if (out == juce::File())
            return fail ("the entry cannot be written: " + refused);

        // A folder shows by its closing slash or by the recorded mode; either is enough.
        if (entry.filename.endsWithChar ('/') || unixFileType (entry) == S_IFDIR)
        {
            if (! out.createDirectory())
                return fail ("cannot create " + out.getFullPathName());
            continue;
        }

        // Archives may list a file without listing its folders, so they are made here. The test
        // for an existing file matters because FileOutputStream appends to one.
        if (! out.getParentDirectory().createDirectory() || out.exists())
            return fail ("the entry \"" + entry.filename + "\" cannot be written (is it there twice?)");

        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (i));
        if (in == nullptr)
            return fail ("the entry \"" + entry.filename + "\" cannot be read");

        juce::FileOutputStream stream (out);
        if (! stream.openedOk())
            return fail ("cannot write " + out.getFullPathName());

        juce::int64 written = 0;
        for (;;)
        {
            if (shouldStop && shouldStop())
                return fail ("cancelled");
            const int got = in->read (chunk, 65536);
            if (got <= 0)
                break;
            written += got;
            // Tested before the write, so the surplus never reaches the disk: at 10 declared
            // bytes, a first chunk of 12 fails with nothing written.
            if (written > entry.uncompressedSize)
                return fail ("the entry \"" + entry.filename + "\" unpacks to more than its declared "
                             + juce::String (entry.uncompressedSize) + " bytes");
            if (! stream.write (chunk, (size_t) got))
                return fail ("cannot write " + out.getFullPathName() + " (is the disk full?)");
        }
        // A failed read ends the loop just as the end of the data does; the count exposes it when
        // bytes are missing.
        if (written != entry.uncompressedSize || ! FileReplacement::flushedWhole (stream, written))
            return fail ("the entry \"" + entry.filename + "\" is cut short (" + juce::String (written) + " of "
                         + juce::String (entry.uncompressedSize) + " bytes)");

        ++result.filesWritten;
        result.bytesWritten += written;
    }

    result.ok = true;
    return result;
}
