/*
 * Brings files into a piece's resource folders and words the texts about the open piece. A copy
 * goes through three stages: its name is checked, its bytes are written to a uniquely named hidden
 * file in the target folder, and a rename that refuses to replace anything gives it its final
 * name. An invalid juce::File stands for failure at each level and is passed up to the caller.
 * Replacing the main score uses the same path and touches the former scores only once the new one
 * is in place. Nothing is remembered between calls.
 */
#include "pieces/PieceDocuments.h"

#include "core/FileReplacement.h"
#include "core/FolderListing.h"
#include "core/OutsideFile.h"
#include "core/RegularFileStream.h"
#include "core/SafePath.h"
#include "pieces/PieceInfo.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Copies exactly total bytes: 2.5 MiB goes as 1 MiB, 1 MiB and 0.5 MiB when the reads are full,
// and a short read only means another round. A source that ends early gives a read of 0 and fails
// the copy, while bytes added to it after opening are ignored. An empty source skips the loop, so
// progress is not called.
bool copyChunks (juce::InputStream& in, juce::int64 total, juce::OutputStream& out, const PieceDocuments::CopyControl& control)
{
    auto stopped = [&] { return control.shouldStop && control.shouldStop(); };
    juce::HeapBlock<char> buffer ((size_t) PieceDocuments::copyChunkBytes);
    juce::int64 copied = 0;
    while (copied < total)
    {
        if (stopped())
            return false;
        const int read = in.read (buffer.get(), (int) juce::jmin ((juce::int64) PieceDocuments::copyChunkBytes, total - copied));
        if (read <= 0 || ! out.write (buffer.get(), (size_t) read))
            return false;
        copied += read;
        if (control.progress)
            control.progress (copied, total);
    }
    out.flush();
    // A stop asked for during the last chunk or the flush still counts, and the caller then
    // discards a complete file.
    return ! stopped();
}
} // namespace

juce::File PieceDocuments::copyAs (const juce::File& source, const juce::File& folder, const juce::String& fileName,
                                   const CopyControl& control)
{
    // The name found here is thrown away: the test only refuses an unusable folder or name before
    // any bytes are copied. The name really used is looked for again after the copy, which may
    // have taken long enough for this one to be taken.
    if (! folder.isDirectory() || freeName (folder, fileName) == juce::File())
        return {};

    juce::String why;
    auto in = RegularFileStream::open (source, RegularFileStream::Links::follow, why);
    // Being in the destination folder keeps the final rename within one folder, and the Uuid keeps
    // two copies running at the same time apart.
    const auto partial = SafePath::join (folder, partialCopyPrefix + juce::Uuid().toString());
    if (in == nullptr || partial == juce::File())
        return {};

    // The inner scope closes the output stream before the file is renamed or deleted.
    bool whole = false;
    {
        // Made without any execute permission: a document is never a program, whatever
        // permissions it came with.
        juce::FileOutputStream out (partial);
        whole = out.openedOk() && copyChunks (*in, in->getSizeWhenOpened(), out, control)
                && FileReplacement::flushedWhole (out, in->getSizeWhenOpened());
    }

    // Its own name only when whole, and never over a file that took the name meanwhile.
    for (int attempt = 0; whole && attempt < 100; ++attempt)
    {
        const auto target = freeName (folder, fileName);
        if (target == juce::File())
            break;
        if (FileReplacement::renameWithoutReplacing (partial, target))
            return target;
        // EEXIST means that another file took the name between the lookup and the rename, so the
        // next round looks for the next free number. Any other error would only repeat itself.
        // Keep this test directly after the rename, as another call in between could change errno.
        if (errno != EEXIST)
            break;
    }
    // Failed, stopped and unrenamed copies all end here; a successful one has already returned
    // under its new name.
    partial.deleteFile();
    return {};
}

bool PieceDocuments::isPartialCopy (const juce::File& file)
{
    return file.getFileName().startsWith (partialCopyPrefix);
}

juce::File PieceDocuments::copyIntoFolder (const juce::File& file, const juce::File& folder, const CopyControl& control)
{
    return copyAs (file, folder, file.getFileName(), control);
}

juce::File PieceDocuments::freeName (const juce::File& folder, const juce::String& fileName)
{
    auto taken = [] (const juce::File& f) {
        struct stat info {};
        // lstat looks at a link itself, so a link whose target is missing still counts as taken.
        return ::lstat (f.getFullPathName().toRawUTF8(), &info) == 0;
    };

    const auto first = SafePath::join (folder, fileName);
    if (first == juce::File() || ! taken (first))
        return first;

    // The number goes before the last dot: "score.v1.pdf" becomes "score.v1(2).pdf". A dot in
    // first place starts no extension, so ".notes" becomes ".notes(2)". When every number up to
    // 9999 is taken, the result is invalid.
    const int dot = fileName.lastIndexOfChar ('.');
    const auto stem = dot > 0 ? fileName.substring (0, dot) : fileName;
    const auto extension = dot > 0 ? fileName.substring (dot) : juce::String();
    for (int number = 2; number < 10000; ++number)
    {
        const auto candidate = SafePath::join (folder, stem + "(" + juce::String (number) + ")" + extension);
        if (candidate == juce::File() || ! taken (candidate))
            return candidate;
    }
    return {};
}

juce::File PieceDocuments::addDocument (const juce::File& pieceFolder, const juce::File& file, const juce::String& folderName,
                                        const CopyControl& control)
{
    // createDirectory below also makes missing parents, so without this test a piece folder that
    // has been removed would be made again.
    if (! pieceFolder.isDirectory() || ! OutsideFile::isRegularFile (file))
        return {};

    const auto folder = SafePath::join (pieceFolder.getChildFile ("Resources"), folderName);
    if (folder == juce::File() || ! folder.createDirectory())
        return {};

    return copyIntoFolder (file, folder, control);
}

juce::File PieceDocuments::defineAsMainScore (const juce::File& pieceFolder, const juce::File& pdf)
{
    const auto scoreFolder = pieceFolder.getChildFile ("Resources").getChildFile (scoreFolderName);
    FolderListing::Options documents;
    documents.links = true;
    // Listed before the new score is copied in, so that it is not among the files moved away
    // below.
    const auto former = FolderListing::files (scoreFolder, documents);

    const auto score = addDocument (pieceFolder, pdf, scoreFolderName);
    if (score == juce::File())
        return {};

    // The former scores become the user's documents, under free names.
    const auto userFolder = pieceFolder.getChildFile ("Resources").getChildFile (userFolderName);
    userFolder.createDirectory();
    for (const auto& old : former)
    {
        // The PDF may already lie in the score folder. "a.pdf" is then copied to "a(2).pdf",
        // skipped here, and deleted at the end, leaving "a(2).pdf" as the score.
        if (old == pdf)
            continue;
        // A name that may not be joined to a folder is not carried over: the document
        // keeps only its extension, when that is a plain one.
        auto moved = freeName (userFolder, old.getFileName());
        if (moved == juce::File())
            moved = freeName (userFolder, SafePath::checkName ("score" + old.getFileExtension()).isEmpty()
                                              ? "score" + old.getFileExtension() : juce::String ("score"));
        if (moved == juce::File())
            continue;
        // When the move fails the document is copied instead, and the old file goes only if that
        // copy succeeded. If both fail, it stays in the score folder.
        if (! old.moveFileTo (moved) && copyAs (old, userFolder, moved.getFileName(), {}) != juce::File())
            old.deleteFile();
    }

    if (pdf != score && pdf.existsAsFile())
        pdf.deleteFile();
    return score;
}

juce::String PieceDocuments::sizeText (juce::int64 bytes)
{
    if (bytes == 1)
        return "1 byte";
    if (bytes < 1000)
        return juce::String (bytes) + " bytes";

    // The first unit that keeps the number below 1000 is used: 1500 gives "1.5 KB" and 1000000
    // gives "1.0 MB". GB also takes everything larger, so 2500000000000 gives "2500.0 GB" and the
    // loop always returns.
    const struct { double scale; const char* unit; } units[] = { { 1.0e3, " KB" }, { 1.0e6, " MB" }, { 1.0e9, " GB" } };
    for (const auto& u : units)
        if ((double) bytes < u.scale * 1000.0 || u.scale == 1.0e9)
            return juce::String ((double) bytes / u.scale, 1) + u.unit;
    return {};
}

juce::String PieceDocuments::informationText (const juce::String& scoreInfo, const juce::String& date,
                                              const juce::String& version, juce::int64 audioBytes, int numTracks)
{
    juce::StringArray lines;
    if (scoreInfo.isNotEmpty())
        lines.add ("Info Score: " + scoreInfo);

    // parseDate gives a real day for any text, so getMonth() stays within 0 to 11 and indexes the
    // table directly: "2016 5 24" becomes "24 Jun 2016". An unreadable date shows the epoch's
    // local day.
    const auto day = PieceInfo::parseDate (date);
    static const char* months[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    lines.add ("Date: " + juce::String (day.getDayOfMonth()) + " " + months[day.getMonth()] + " " + juce::String (day.getYear()));
    lines.add ("Version: " + version);
    lines.add ("File size: " + sizeText (audioBytes));
    lines.add ("Number of audio channels: " + juce::String (numTracks));
    return lines.joinIntoString ("\r\n");
}
