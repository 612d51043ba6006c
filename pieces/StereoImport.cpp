/*
 * Turns a recording into a piece folder through two calls: prepare() checks the names and fills a
 * Request with finished metadata text, and build() consumes that Request without changing it.
 * Inside build(), the reading format is found from the content, which fixes the extension of the
 * stored copy, and that copy is then reopened by extension alone as a final test. Everything is
 * assembled under a scratch folder, and place() moves it into the library as the last step.
 * Failures travel as a sentence in Result::error, while a cancel sets only the cancelled flag and
 * leaves the error empty.
 */
#include "pieces/StereoImport.h"

#include "audio/AudioFileCheck.h"
#include "core/FileReplacement.h"
#include "core/FolderListing.h"
#include "core/OutsideFile.h"
#include "core/SafeFolderCopy.h"
#include "core/SafePath.h"
#include "core/SafeXml.h"
#include "pieces/LibraryPaths.h"
#include "pieces/PieceDataManager.h"
#include "resources/Resources.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// "(NN)" that a taken name gets, and the ".qnt".
constexpr int numberedSuffixBytes = 8 + 4;

// Reuses the child element when the default document already has one, so a key is overridden
// rather than listed twice. The text goes into the attribute, as in <IsUserFile value="1"/>.
void setValue (juce::XmlElement& parent, const char* key, const juce::String& value)
{
    auto* element = parent.getChildByName (key);
    if (element == nullptr)
        element = parent.createNewChildElement (key);
    element->setAttribute ("value", value);
}

/** The format that reads the recording by its content: the one its extension names is
    tried first, then every other. Null when none reads it. */
juce::AudioFormat* formatReading (juce::AudioFormatManager& formats, const juce::File& file)
{
    // The returned pointer belongs to the format manager, so it must not be deleted or outlive the
    // manager.
    auto* named = formats.findFormatForFileExtension (file.getFileExtension());
    juce::Array<juce::AudioFormat*> order;
    if (named != nullptr)
        order.add (named);
    // A format placed first by its extension is not tried a second time here.
    for (auto* format : formats)
        order.addIfNotAlreadyThere (format);

    for (auto* format : order)
    {
        // Each attempt needs a fresh stream: createReaderFor takes ownership of the one it gets,
        // and with true deletes it even when the format refuses the content.
        auto in = file.createInputStream();
        if (in == nullptr)
            return nullptr;
        // The reader serves only as proof that the format accepts the content; it is destroyed at
        // once, and closes its stream with it.
        if (std::unique_ptr<juce::AudioFormatReader> (format->createReaderFor (in.release(), true)) != nullptr)
            return format;
    }
    return nullptr;
}

/** The extension the stored copy takes: the player picks a file's reader by its extension,
    so it must name the format that read the recording. The recording's own extension is
    kept when it does ("take.aif" stays ".aif"); otherwise the format's first one (a FLAC
    recording named "take.wav" is stored as ".flac"). */
juce::String storedExtension (juce::AudioFormatManager& formats, juce::AudioFormat& format, const juce::File& source)
{
    // The recording's own extension goes first so that it wins when it leads back to the same
    // format. For a FLAC recording named "take" the first candidate is empty, fails the dot test,
    // and ".flac" is tried next.
    juce::StringArray candidates (source.getFileExtension());
    candidates.addArray (format.getFileExtensions());
    for (const auto& extension : candidates)
        if (extension.startsWithChar ('.') && formats.findFormatForFileExtension (extension) == &format)
            return extension;
    // No extension leads back to this format, so a copy could not be reopened by name; build()
    // refuses the recording on an empty result.
    return {};
}

/** Opens the stored copy as the player will, by its extension, and checks it can be played;
    the problem is told with the recording's own name. */
juce::String playableProblem (juce::AudioFormatManager& formats, const juce::File& stored, const juce::File& source)
{
    // Unlike formatReading(), there is no fallback to other formats here: a copy that only another
    // format could read has to fail.
    std::unique_ptr<juce::AudioFormatReader> reader;
    if (auto* format = formats.findFormatForFileExtension (stored.getFileExtension()))
        if (auto in = stored.createInputStream())
            reader.reset (format->createReaderFor (in.release(), true));
    // Covers three cases at once: no format for the extension, a file that does not open, and a
    // format that rejects the content.
    if (reader == nullptr)
        return "\"" + source.getFileName() + "\" is not an audio file that can be played.";

    const auto checked = AudioFileCheck::check (stored, *reader);
    if (! checked.accepted)
        return "\"" + source.getFileName() + "\" cannot be played: " + checked.reason;
    return {};
}

/** Copies in chunks; false when a read or write fails or the copy was stopped. */
bool copyInChunks (const juce::File& source, const juce::File& target, const StereoImport::Progress& progress,
                   bool& stopped, juce::String& error)
{
    juce::FileInputStream in (source);
    if (in.failedToOpen())
    {
        error = "\"" + source.getFileName() + "\" cannot be read.";
        return false;
    }

    // A JUCE output stream appends to a file that exists, so the target has to be a new name;
    // build() passes one in a folder it has just made.
    std::unique_ptr<juce::FileOutputStream> out (target.createOutputStream());
    if (out == nullptr || out->failedToOpen())
    {
        error = "The new piece cannot be written in the library.";
        return false;
    }

    // The size is taken once, before the first read, and is what the final count is compared with.
    const auto total = in.getTotalLength();
    juce::HeapBlock<char> buffer (StereoImport::copyChunkBytes);
    juce::int64 copied = 0;

    while (! in.isExhausted())
    {
        // Polled before each chunk, so a cancel takes effect after at most one more chunk of 1
        // MiB. The error stays empty, which is how the caller tells a cancel from a failure.
        if (progress.shouldStop && progress.shouldStop())
        {
            stopped = true;
            return false;
        }

        const int read = in.read (buffer.get(), (int) StereoImport::copyChunkBytes);
        if (read < 0)
        {
            error = "\"" + source.getFileName() + "\" cannot be read.";
            return false;
        }
        // A read that yields nothing before the end would otherwise loop for ever; the count check
        // after the loop turns it into an error.
        if (read == 0)
            break;
        if (! out->write (buffer.get(), (size_t) read))
        {
            error = "The disk is full: the recording could not be copied.";
            return false;
        }
        // A recording of 2.5 MiB is copied in three rounds and reports 0.4, 0.8 and 1.0.
        copied += read;
        if (progress.setProgress && total > 0)
            progress.setProgress ((double) copied / (double) total);
    }

    // The stream buffers its output, so a successful write() does not yet mean the bytes are in
    // the file. The copy counts as done only when the count matches and the flush has succeeded
    // too.
    if (copied != total || ! FileReplacement::flushedWhole (*out, copied))
    {
        error = "The recording could not be copied completely.";
        return false;
    }
    return true;
}
} // namespace

// Starts from the built-in default document and overrides a few values, leaving its other entries
// as they are. Without a usable default it still returns a document, holding just those values.
juce::String StereoImport::newPieceMetadata (const juce::String& composer)
{
    int size = 0;
    const auto* bytes = getNamedResource ("defaultQNTB_xml", size);
    auto document = bytes != nullptr ? SafeXml::parse (bytes, (size_t) size, SafeXml::Kind::metadata).root : nullptr;
    if (document == nullptr)
        document = std::make_unique<juce::XmlElement> ("PIECE_DATA");

    // A missing section is created, so the values below are written whatever the default document
    // contains.
    auto* global = document->getChildByName ("GLOBAL");
    if (global == nullptr)
        global = document->createNewChildElement ("GLOBAL");
    setValue (*global, "EncryptionType", "1");

    auto* install = document->getChildByName ("INSTALL");
    if (install == nullptr)
        install = document->createNewChildElement ("INSTALL");
    setValue (*install, "ComposerFolder", composer);
    setValue (*install, "IsUserFile", "1");

    return document->toString();
}

// With create, the returned folder exists and belongs to the caller. Without it the name was
// merely free when looked at, so the caller must claim it with a step that fails on a taken name,
// as place() does.
juce::File StereoImport::newPieceFolder (const juce::File& composerFolder, const juce::String& sourceName, bool create)
{
    // "NAME.qnt", then "NAME(2).qnt", "NAME(3).qnt"...; made with mkdir, which fails on a
    // name that is taken, so the folder returned is this import's own even when another
    // import or installation writes into the composer folder at the same time.
    for (int number = 1; number < 10000; ++number)
    {
        // With "Song.qnt" and "Song(2).qnt" taken, the third round yields "Song(3).qnt".
        const auto name = number == 1 ? sourceName : sourceName.trim() + "(" + juce::String (number) + ")";
        const auto folder = SafePath::join (composerFolder, name + LibraryPaths::pieceExtension);
        if (folder == juce::File())
            return {};
        if (! create)
        {
            // lstat does not follow links, so a link whose target is gone still counts as a taken
            // name.
            struct stat info {};
            if (::lstat (folder.getFullPathName().toRawUTF8(), &info) != 0)
                return folder;
            continue;
        }
        if (::mkdir (folder.getFullPathName().toRawUTF8(), 0755) == 0)
            return folder;
        // Only a taken name is worth another number; a missing parent or a refused permission
        // would fail the same way for each of them.
        if (errno != EEXIST)
            return {};
    }
    return {};
}

// The request is written only after the checks have passed, so a refused import leaves it as it
// was.
juce::String StereoImport::prepare (const juce::File& source, const juce::String& typedComposer, Request& request)
{
    const auto composer = typedComposer.trim();
    if (! LibraryPaths::isSafeFolderName (composer))
        return "\"" + typedComposer + "\" cannot be the name of a composer folder.";
    if (! OutsideFile::isRegularFile (source))
        return "\"" + source.getFullPathName() + "\" is not a file.";
    const auto pieceName = source.getFileNameWithoutExtension();
    // Room is reserved for the numbering: the longest ending, "(9999).qnt", takes 10 of the 12
    // bytes. The "audio" name is checked as well because the stored copy may keep the recording's
    // extension.
    if (! LibraryPaths::isSafeFolderName (pieceName, numberedSuffixBytes)
        || SafePath::checkName (pieceName + LibraryPaths::pieceExtension).isNotEmpty()
        || SafePath::checkName ("audio" + source.getFileExtension()).isNotEmpty())
        return "\"" + source.getFileName() + "\" cannot be the name of a piece: please rename the file.";

    request.source = source;
    request.composer = composer;
    request.metadataText = newPieceMetadata (composer);
    return {};
}

StereoImport::Result StereoImport::build (const Request& request, const Progress& progress)
{
    Result result;
    auto status = [&] (const juce::String& text) {
        if (progress.setStatus)
            progress.setStatus (text);
    };
    // A value outside 0 to 1 makes a JUCE progress bar show activity without an amount, which
    // suits the checks before the copy.
    if (progress.setProgress)
        progress.setProgress (-1.0);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // Runs before formatReading(), so no format is asked to parse a recording that this check
    // rejects.
    if (const auto unreadable = AudioFileCheck::findUnreadableStructure (request.source); unreadable.isNotEmpty())
    {
        result.error = "\"" + request.source.getFileName() + "\" cannot be played: " + unreadable;
        return result;
    }
    auto* format = formatReading (formats, request.source);
    // An empty extension stands for both refusals, no format reading the content and no extension
    // leading back to the format, and both get the same message.
    const auto extension = format != nullptr ? storedExtension (formats, *format, request.source) : juce::String();
    if (extension.isEmpty())
    {
        result.error = "\"" + request.source.getFileName() + "\" is not an audio file that can be played.";
        return result;
    }

    // The piece is built in a scratch folder of the data folder and enters the library in
    // one rename, so that a kill leaves either no piece or the whole piece (and a scratch
    // folder that InterruptedWrites removes at the next start).
    const auto library = LibraryPaths::userLibraryFolder();
    const auto composerFolder = LibraryPaths::composerFolder (true, request.composer, false);
    struct stat composerInfo {};
    // Remembered for place(), which may move the whole composer folder only when there was none.
    // As lstat sees links themselves, a dangling link counts as existing and has to pass the test
    // below.
    const bool composerExists = composerFolder != juce::File()
                                && ::lstat (composerFolder.getFullPathName().toRawUTF8(), &composerInfo) == 0;
    if (composerFolder == juce::File() || (composerExists && ! LibraryPaths::resolvesWhereItIsNamed (composerFolder, true)))
    {
        result.error = "The composer folder \"" + request.composer + "\" cannot be made in the user library.";
        return result;
    }

    // A recording of 50 MiB needs 51 MiB free.
    const auto needed = request.source.getSize() + spareBytes;
    if (library.getBytesFreeOnVolume() < needed)
    {
        result.error = "There is not enough free space on the disk to import \"" + request.source.getFileName() + "\".";
        return result;
    }

    const juce::File scratch (LibraryPaths::dataFolder().getFullPathName() + "/temp/" + scratchPrefix
                              + FileReplacement::randomTag());
    // The staged folder already bears the composer's name and holds the piece, so it can become
    // the library's composer folder by a rename.
    const auto stagedComposer = SafePath::join (scratch, request.composer);
    // From here on each return has to be preceded by undo(), or the scratch folder stays behind.
    auto undo = [&] { scratch.deleteRecursively(); };
    const auto folder = stagedComposer != juce::File() && stagedComposer.createDirectory()
                            ? newPieceFolder (stagedComposer, request.source.getFileNameWithoutExtension(), true)
                            : juce::File();
    if (folder == juce::File())
    {
        result.error = "The new piece cannot be written in the library.";
        undo();
        return result;
    }
    const juce::File audioFolder (folder.getFullPathName() + "/Audio Files");
    bool stopped = false;

    if (! audioFolder.createDirectory())
    {
        result.error = "The new piece cannot be written in the library.";
        undo();
        return result;
    }

    status ("copying audio");
    const auto audio = SafePath::join (audioFolder, "audio" + extension);
    // The copy writes its message straight into the result; when it was stopped, that message is
    // empty and only the flag is set.
    if (! copyInChunks (request.source, audio, progress, stopped, result.error))
    {
        result.cancelled = stopped;
        undo();
        return result;
    }
    if (auto problem = playableProblem (formats, audio, request.source); problem.isNotEmpty())
    {
        result.error = problem;
        undo();
        return result;
    }

    status ("encrypting files");
    const auto files = FolderListing::files (audioFolder, {});
    for (int i = 0; i < files.size(); ++i)
    {
        if (progress.setProgress)
            progress.setProgress ((double) (i + 1) / (double) files.size());
        if (progress.shouldStop && progress.shouldStop())
        {
            status ("failed to encrypt files");
            result.cancelled = true;
            undo();
            return result;
        }
    }

    status ("copy documents");
    status ("make folder a package file");
    // The chain ends at the first failure, and "Contents" comes first because PkgInfo goes inside
    // it. Lengths are in bytes without the closing zero: an "é" in the composer's name counts as
    // two.
    const bool written = folder.getChildFile ("Contents").createDirectory()
                         && FileReplacement::replaceWithData (folder.getChildFile ("Contents/PkgInfo"), "BNDL", 4)
                         && FileReplacement::replaceWithData (PieceDataManager::metadataFile (folder),
                                                              request.metadataText.toRawUTF8(),
                                                              request.metadataText.getNumBytesAsUTF8());
    // The picture is required: without the resource the import fails, whereas missing default
    // metadata has a fallback.
    int pictureSize = 0;
    const auto* picture = getNamedResource ("defaultComposer_png", pictureSize);
    const bool pictureWritten = picture != nullptr
                                && FileReplacement::replaceWithData (folder.getChildFile ("Composer.png"), picture, (size_t) pictureSize);

    if (! written || ! pictureWritten)
    {
        result.error = "The new piece cannot be written in the library.";
        undo();
        return result;
    }

    // The last point at which a cancel is honoured; once place() begins, the import runs to its
    // end.
    if (progress.shouldStop && progress.shouldStop())
    {
        result.cancelled = true;
        undo();
        return result;
    }

    // Must come before undo(), since the staged piece lies inside the scratch folder. On success,
    // undo() clears what the move or copy left there.
    result.pieceFolder = place (stagedComposer, folder, composerFolder, composerExists);
    undo();
    if (result.pieceFolder == juce::File())
        result.error = "The new piece cannot be written in the library.";
    return result;
}

// For a new composer, "import-…/Bach" becomes the library's "Bach" with the piece already inside.
// If that rename fails, for instance because the folder has appeared since build() looked, the
// piece alone is moved into the composer's folder.
juce::File StereoImport::place (const juce::File& stagedComposer, const juce::File& piece, const juce::File& composerFolder,
                                bool composerExists)
{
    // A new composer folder goes in whole, with the piece in it.
    if (! composerExists && FileReplacement::renameWithoutReplacing (stagedComposer, composerFolder))
        return composerFolder.getChildFile (piece.getFileName());

    // Into the composer's folder, under the first free name; never over a piece that took
    // the name meanwhile.
    if (! composerFolder.isDirectory() && ! composerFolder.createDirectory())
        return {};
    // Takes off just the last extension, so "Take 1.5.qnt" gives "Take 1.5" and numbering starts
    // again from the plain name in the library.
    const auto name = piece.getFileNameWithoutExtension();
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        // Called without create, because a folder made here would itself block the rename below.
        // The composer folder is tested again in each round, as it may have changed since the last
        // one.
        const auto target = newPieceFolder (composerFolder, name);
        if (target == juce::File() || ! LibraryPaths::resolvesWhereItIsNamed (composerFolder, true))
            return {};
        if (FileReplacement::renameWithoutReplacing (piece, target))
            return target;
        // errno still describes the failed rename here, so no other call may come between the two.
        if (errno == EXDEV)
        {
            // A user library on another volume than the data folder: copied instead, as the
            // installer does.
            return SafeFolderCopy::copy (piece, target).ok ? target : juce::File();
        }
        // Both codes mean that the name was taken after it was looked up, so the next round
        // searches for another. Other errors would only repeat, and the number of rounds is capped
        // at 100.
        if (errno != EEXIST && errno != ENOTEMPTY)
            return {};
    }
    return {};
}
