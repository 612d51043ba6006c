#include "app/FileTypeRegistration.h"

#include "core/DesktopLauncher.h"
#include "core/FileReplacement.h"
#include "core/OutsideFile.h"

namespace
{
bool writeIfChanged (const juce::File& file, const juce::String& text, bool& changed)
{
    // Read as outside data: a pipe in the entry's place would block the start-up in open.
    const auto bytes = text.getNumBytesAsUTF8();
    juce::MemoryBlock existing;
    if (OutsideFile::read (file, bytes, existing) == OutsideFile::Problem::none && existing.matches (text.toRawUTF8(), bytes))
        return true;

    changed = true;
    // Replaced all at once: a full disk leaves the previous entry, not a cut one.
    return file.getParentDirectory().createDirectory().wasOk()
           && FileReplacement::replaceWithData (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

} // namespace

juce::File FileTypeRegistration::userDataHome()
{
    // A relative XDG_DATA_HOME is ignored like an unset one, as the XDG base directory rules
    // require.
    const auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    if (xdg.isNotEmpty() && juce::File::isAbsolutePath (xdg))
        return juce::File (xdg);

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share");
}

juce::String FileTypeRegistration::quoteExecArgument (const juce::String& path)
{
    // Inside double quotes the Exec key reserves ", `, $ and \ (each escaped with a
    // backslash); the key's value is itself a string, so every backslash is doubled
    // again, and a literal % is written %%.
    juce::String quoted;
    // The path /a$b 5% comes out as "/a\\$b 5%%": reading the entry's string turns the two
    // backslashes into one, which then escapes the dollar sign for Exec. A single backslash
    // becomes four in the same way.
    for (auto c : path)
    {
        if (c == '"' || c == '`' || c == '$')
            quoted << "\\\\" << juce::String::charToString (c);
        else if (c == '\\')
            quoted << "\\\\\\\\";
        else if (c == '%')
            quoted << "%%";
        else
            quoted << juce::String::charToString (c);
    }
    return "\"" + quoted + "\"";
}

juce::String FileTypeRegistration::desktopEntryText (const juce::File& executable)
{
    juce::String text;
    text << "[Desktop Entry]\n"
         << "Type=Application\n"
         << "Name=Quintara\n"
         << "Comment=Multitrack orchestral player\n"
         // The package installs it in the hicolor theme; from a source build it is absent
         // and the entry simply goes without.
         << "Icon=quintara\n"
         << "Exec=" << quoteExecArgument (executable.getFullPathName()) << " %f\n"
         << "Terminal=false\n"
         << "NoDisplay=false\n"
         << "Categories=AudioVideo;Audio;Player;Music;\n"
         << "MimeType=" << packageMimeType << ";" << listMimeType << ";\n";
    return text;
}

juce::String FileTypeRegistration::mimePackageText()
{
    // The type names come from the same constants as the desktop entry's MimeType line; that match
    // is what links the file patterns to the player.
    juce::String text;
    text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         << "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
         << "  <mime-type type=\"" << packageMimeType << "\">\n"
         << "    <comment>Quintara audio file</comment>\n"
         << "    <glob pattern=\"*.qnt\"/>\n"
         << "  </mime-type>\n"
         << "  <mime-type type=\"" << listMimeType << "\">\n"
         << "    <comment>Quintara play list</comment>\n"
         << "    <glob pattern=\"*.qntl\"/>\n"
         << "  </mime-type>\n"
         << "</mime-info>\n";
    return text;
}

bool FileTypeRegistration::registerFileTypes (const juce::File& executable, const juce::File& dataHome,
                                              bool refreshDatabases)
{
    bool desktopChanged = false, mimeChanged = false;
    const auto applications = dataHome.getChildFile ("applications");
    const auto mime = dataHome.getChildFile ("mime");

    // The two results are kept apart, so a failed desktop entry does not stop the MIME package
    // from being written.
    const bool desktopOk = writeIfChanged (applications.getChildFile ("quintara.desktop"),
                                           desktopEntryText (executable), desktopChanged);
    const bool mimeOk = writeIfChanged (mime.getChildFile ("packages/quintara.xml"), mimePackageText(), mimeChanged);

    // The tool takes the mime directory itself, not the packages directory below it where the XML
    // lies.
    if (refreshDatabases && mimeChanged && mimeOk)
        DesktopLauncher::spawnDetached ({ "update-mime-database", mime.getFullPathName().toStdString() });
    if (refreshDatabases && desktopChanged && desktopOk)
        DesktopLauncher::spawnDetached ({ "update-desktop-database", applications.getFullPathName().toStdString() });

    return desktopOk && mimeOk;
}
