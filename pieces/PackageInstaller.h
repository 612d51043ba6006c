#pragma once

#include <juce_core/juce_core.h>

#include "pieces/PieceId.h"

#include <functional>

/** Installs a piece package (a ".qnt" ZIP archive holding one piece folder, or a piece
    folder given directly) into the store or the user library, replacing an earlier
    installation of the same piece.

    Where the piece goes: the "INSTALL" element of its metadata ("ComposerFolder", and
    "IsUserFile", true when absent) or, without a composer folder, the store library under
    the composer field of the folder's name. The archive is unpacked by SafeArchive into a
    scratch folder of this installation only; the composer folder name goes through the
    library's folder-name check; the target must lie inside its library. An installed piece
    of the same name is moved aside and restored if anything fails, so a failed
    installation never leaves a missing or half-filled piece. One installation runs at a
    time. Any thread (the metadata store is used under its lock).
*/
class PackageInstaller
{
public:
    struct Options
    {
        /** Called before an installed piece is replaced (the player closes it when it is
            open); on the installing thread. */
        std::function<void (const PieceId&)> beforeReplacing;
        /** Polled between steps and while unpacking. */
        std::function<bool()> shouldStop;
        /** The status line: "Decompressing...", "Extracting installation datas...", "Cleaning...". */
        std::function<void (const juce::String&)> status;
    };

    struct Result
    {
        bool ok = false;
        /** The title of the message to show when it failed ("Your qnt file seems corrupted."
            or "An error occured during the import."), and the detail for the log. */
        juce::String title, detail;
        PieceId piece;
        juce::File folder;

        explicit operator bool() const noexcept { return ok; }
    };

    static Result install (const juce::File& package, const Options& options = {});

    /** The folder itself if it holds "QuinMeta.qntb", else its first sub-folder (in
        listing order) holding it, else an invalid file. */
    static juce::File findPieceRoot (const juce::File& folder);

    static constexpr const char* corruptedTitle = "Your qnt file seems corrupted.";
    static constexpr const char* importErrorTitle = "An error occured during the import.";
    static constexpr const char* contactMessage = "Please contact the Quintara team.";
};
