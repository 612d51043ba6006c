#include "pieces/PieceDocuments.h"

#include "core/FolderListing.h"
#include "core/OutsideFile.h"
#include "core/SafePath.h"
#include "pieces/PieceInfo.h"

#include <sys/stat.h>

bool PieceDocuments::copyWhole (const juce::File& source, const juce::File& target)
{
    if (! OutsideFile::isRegularFile (source) || ! source.copyFileTo (target))
    {
        target.deleteFile();
        return false;
    }
    if (target.getSize() != source.getSize())
    {
        target.deleteFile();
        return false;
    }
    // A document is never a program, whatever permissions it came with.
    target.setExecutePermission (false);
    return true;
}

juce::File PieceDocuments::freeName (const juce::File& folder, const juce::String& fileName)
{
    auto taken = [] (const juce::File& f) {
        struct stat info {};
        return ::lstat (f.getFullPathName().toRawUTF8(), &info) == 0;
    };

    const auto first = SafePath::join (folder, fileName);
    if (first == juce::File() || ! taken (first))
        return first;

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

juce::File PieceDocuments::addDocument (const juce::File& pieceFolder, const juce::File& file, const juce::String& folderName)
{
    if (! pieceFolder.isDirectory() || ! OutsideFile::isRegularFile (file))
        return {};

    const auto folder = SafePath::join (pieceFolder.getChildFile ("Resources"), folderName);
    if (folder == juce::File() || ! folder.createDirectory())
        return {};

    const auto target = freeName (folder, file.getFileName());
    return target != juce::File() && copyWhole (file, target) ? target : juce::File();
}

juce::File PieceDocuments::defineAsMainScore (const juce::File& pieceFolder, const juce::File& pdf)
{
    const auto scoreFolder = pieceFolder.getChildFile ("Resources").getChildFile (scoreFolderName);
    FolderListing::Options documents;
    documents.links = true;
    const auto former = FolderListing::files (scoreFolder, documents);

    const auto score = addDocument (pieceFolder, pdf, scoreFolderName);
    if (score == juce::File())
        return {};

    // The former scores become the user's documents, under free names.
    const auto userFolder = pieceFolder.getChildFile ("Resources").getChildFile (userFolderName);
    userFolder.createDirectory();
    for (const auto& old : former)
    {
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
        if (! old.moveFileTo (moved) && copyWhole (old, moved))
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

    const auto day = PieceInfo::parseDate (date);
    static const char* months[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    lines.add ("Date: " + juce::String (day.getDayOfMonth()) + " " + months[day.getMonth()] + " " + juce::String (day.getYear()));
    lines.add ("Version: " + version);
    lines.add ("File size: " + sizeText (audioBytes));
    lines.add ("Number of audio channels: " + juce::String (numTracks));
    return lines.joinIntoString ("\r\n");
}
