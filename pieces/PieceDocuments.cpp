#include "pieces/PieceDocuments.h"

#include "core/OutsideFile.h"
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
    return true;
}

juce::File PieceDocuments::addDocument (const juce::File& pieceFolder, const juce::File& file, const juce::String& folderName)
{
    if (! pieceFolder.isDirectory() || ! OutsideFile::isRegularFile (file))
        return {};

    const auto folder = pieceFolder.getChildFile ("Resources").getChildFile (folderName);
    if (! folder.createDirectory())
        return {};

    const auto target = folder.getNonexistentChildFile (file.getFileNameWithoutExtension(), file.getFileExtension(), true);
    return copyWhole (file, target) ? target : juce::File();
}

juce::File PieceDocuments::defineAsMainScore (const juce::File& pieceFolder, const juce::File& pdf)
{
    const auto scoreFolder = pieceFolder.getChildFile ("Resources").getChildFile (scoreFolderName);
    const auto former = scoreFolder.isDirectory() ? scoreFolder.findChildFiles (juce::File::findFiles, false, "*")
                                                  : juce::Array<juce::File>();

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
        const auto moved = userFolder.getNonexistentChildFile (old.getFileNameWithoutExtension(), old.getFileExtension(), true);
        if (! old.moveFileTo (moved) && copyWhole (old, moved))
            old.deleteFile();
    }

    if (pdf != score && pdf.existsAsFile())
        pdf.deleteFile();
    return score;
}

bool PieceDocuments::isSafeToOpen (const juce::File& file)
{
    struct stat info {};
    if (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
        return false;
    if ((info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0)
        return false;
    if (file.hasFileExtension ("desktop"))
        return false;

    char head[4] = {};
    juce::FileInputStream in (file);
    const auto read = in.openedOk() ? in.read (head, 4) : 0;
    if (read >= 2 && head[0] == '#' && head[1] == '!')
        return false;
    if (read == 4 && head[0] == 0x7f && head[1] == 'E' && head[2] == 'L' && head[3] == 'F')
        return false;
    return in.openedOk();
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
