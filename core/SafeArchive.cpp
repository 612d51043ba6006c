#include "core/SafeArchive.h"

#include <cstring>
#include <sys/stat.h>

namespace
{
/** The kind of file a Unix archiver recorded in the entry's attributes (0: none given). */
unsigned int unixFileType (const juce::ZipFile::ZipEntry& entry)
{
    return (entry.externalFileAttributes >> 16) & S_IFMT;
}
} // namespace

juce::String SafeArchive::checkEntryName (const juce::String& name)
{
    if (name.isEmpty())
        return "an entry has no name";

    // JUCE keeps an archive's names as the bytes it found; a name that is not UTF-8 makes
    // its string functions read out of bounds, so it is refused before any of them runs.
    const auto* raw = name.toRawUTF8();
    if (! juce::CharPointer_UTF8::isValidString (raw, (int) std::strlen (raw)))
        return "an entry's name is not valid UTF-8";

    if (name.containsChar ('\\'))
        return "the entry \"" + name + "\" uses backslashes";
    if (name.startsWithChar ('/'))
        return "the entry \"" + name + "\" is an absolute path";
    for (auto c : name)
        if (c < 0x20 || c == 0x7f)
            return "the entry \"" + name.replaceCharacters ("\r\n\t", "   ") + "\" holds control characters";

    auto parts = juce::StringArray::fromTokens (name, "/", "");
    if (name.endsWithChar ('/'))
        parts.remove (parts.size() - 1);
    for (const auto& part : parts)
    {
        if (part.isEmpty() || part == "." || part == "..")
            return "the entry \"" + name + "\" leaves its folder";
        if ((int) part.getNumBytesAsUTF8() > maxNameComponentBytes)
            return "the entry \"" + name.substring (0, 40) + "...\" has a name over " + juce::String (maxNameComponentBytes) + " bytes";
    }
    return {};
}

SafeArchive::Result SafeArchive::extract (const juce::File& archive, const juce::File& target, const std::function<bool()>& shouldStop)
{
    Result result;
    auto fail = [&] (const juce::String& why) {
        target.deleteRecursively (false);
        result.ok = false;
        result.failure = why;
        return result;
    };

    if (! archive.existsAsFile())
        return fail ("the archive " + archive.getFullPathName() + " is not a file");
    if (target.exists())
        return fail ("the folder " + target.getFullPathName() + " is already there");

    juce::ZipFile zip (archive);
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

        const auto type = unixFileType (*entry);
        if (entry->isSymbolicLink || (type != 0 && type != S_IFREG && type != S_IFDIR))
            return fail ("the entry \"" + entry->filename + "\" is not a plain file or folder");
        if (entry->uncompressedSize < 0)
            return fail ("the entry \"" + entry->filename + "\" has a negative size");
        total += entry->uncompressedSize;
        if (total > maxTotalBytes)
            return fail ("the archive would unpack to more than " + juce::File::descriptionOfSizeInBytes (maxTotalBytes));
    }

    if (! target.getParentDirectory().createDirectory())
        return fail ("cannot create " + target.getParentDirectory().getFullPathName());
    const auto available = target.getParentDirectory().getBytesFreeOnVolume();
    if (available > 0 && total + freeSpaceMargin > available)
        return fail ("the archive needs " + juce::File::descriptionOfSizeInBytes (total) + " but only "
                     + juce::File::descriptionOfSizeInBytes (available) + " are free");
    if (! target.createDirectory())
        return fail ("cannot create " + target.getFullPathName());

    juce::HeapBlock<char> chunk (65536);
    for (int i = 0; i < count; ++i)
    {
        if (shouldStop && shouldStop())
            return fail ("cancelled");

        const auto& entry = *zip.getEntry (i);
        // Joined by text: the name was checked component by component above.
        const juce::File out (target.getFullPathName() + "/" + entry.filename);

        if (entry.filename.endsWithChar ('/') || unixFileType (entry) == S_IFDIR)
        {
            if (! out.createDirectory())
                return fail ("cannot create " + out.getFullPathName());
            continue;
        }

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
            if (written > entry.uncompressedSize)
                return fail ("the entry \"" + entry.filename + "\" unpacks to more than its declared "
                             + juce::String (entry.uncompressedSize) + " bytes");
            if (! stream.write (chunk, (size_t) got))
                return fail ("cannot write " + out.getFullPathName() + " (is the disk full?)");
        }
        stream.flush();
        if (written != entry.uncompressedSize || stream.getStatus().failed())
            return fail ("the entry \"" + entry.filename + "\" is cut short (" + juce::String (written) + " of "
                         + juce::String (entry.uncompressedSize) + " bytes)");

        ++result.filesWritten;
        result.bytesWritten += written;
    }

    result.ok = true;
    return result;
}
