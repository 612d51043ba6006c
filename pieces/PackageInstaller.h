#pragma once

#include <juce_core/juce_core.h>

#include "pieces/PieceId.h"

#include <functional>

/** Installs a piece package (a ".qnt" ZIP archive holding one piece folder, or a piece
    folder given directly) into the store library, replacing an earlier installation of
    the same piece.

    Packages come from outside (the file manager, a second launch, the store), so they
    never go into the user's own library, whatever their metadata says: the user library
    holds only the user's own recordings, which the stereo import makes. A package whose
    "INSTALL" names a composer folder goes into the store library under that folder, and
    one without, under the composer field of its folder's name.

    The package is taken apart in a scratch folder of this installation only: an archive
    by SafeArchive, a folder by SafeFolderCopy (plain files and folders only, no link
    followed, no pipe opened). The composer folder name goes through the library's
    folder-name check and the target must lie inside its library. An installed piece of
    the same name is moved aside into a hidden ".replaced-*" folder of its composer folder
    and restored if anything fails; once the new piece is in place, the old one's
    "Bookmarks" and "Resources/User" (the user's own data) move into it. A package that
    holds a file at one of those names, or at "Resources", is refused before anything is
    replaced; when a move of the user's data fails, the old piece comes back with all of
    it and the installation fails. A kill in between is settled at the next start (of the
    player or of quintara-install) by settleInterruptedInstallations. One installation
    runs at a time. Any thread (the metadata store is used under its lock).
*/
class PackageInstaller
{
public:
    struct Options
    {
        /** Called before an installed piece is replaced (the player closes it when it is
            open); on the installing thread. */
        std::function<void (const PieceId&)> beforeReplacing;
        /** Asked before an installed piece is replaced; false keeps the installed piece and
            ends the installation. Packages from a file ask the user; left empty (the store's
            downloads), the piece is replaced. On the installing thread; it may wait for the
            user. */
        std::function<bool (const PieceId&)> confirmReplace;
        /** Polled between steps, before every entry and while an entry is copied. */
        std::function<bool()> shouldStop;
        /** The status line: "Decompressing...", "Extracting installation datas...", "Cleaning...". */
        std::function<void (const juce::String&)> status;
    };

    struct Result
    {
        bool ok = false;
        /** The user chose to keep the installed piece: nothing was changed. */
        bool kept = false;
        /** The title of the message to show when it failed ("Your qnt file seems corrupted.",
            "An error occured during the import." or keptTitle), and the detail for the log. */
        juce::String title, detail;
        PieceId piece;
        juce::File folder;

        explicit operator bool() const noexcept { return ok; }
    };

    static Result install (const juce::File& package, const Options& options = {});

    /** The folder itself if it holds "QuinMeta.qntb", else its first sub-folder (in
        listing order) holding it, else an invalid file. */
    static juce::File findPieceRoot (const juce::File& folder);

    /** Settles what an installation killed half-way left behind; called once at start,
        before anything is installed. Scratch folders ("temp/install-*") are removed. A
        piece hidden in a ".replaced-*" folder comes back when its piece folder is missing;
        when the new piece is there, the hidden one's bookmarks and user documents move
        into it (carryUserData) and the rest is removed; when they cannot, the new piece
        gives back what of them had already moved into it, and is replaced by the hidden
        one. What cannot be settled without losing the user's data stays hidden. Returns
        how many leftovers it settled. Does nothing while another process installs (the
        lock of the data folder). Any thread. */
    static int settleInterruptedInstallations();

    /** Moves the user's own data of an installed piece ("Bookmarks", "Resources/User")
        into the piece that replaces it; an entry of the same name in the new piece is
        replaced by the user's. Returns whether all of it moved; when a move fails, what
        had moved goes back into the old piece, and false is returned. */
    static bool carryUserData (const juce::File& oldPiece, const juce::File& newPiece);

    static constexpr const char* corruptedTitle = "Your qnt file seems corrupted.";
    static constexpr const char* importErrorTitle = "An error occured during the import.";
    static constexpr const char* contactMessage = "Please contact the Quintara team.";
    static constexpr const char* keptTitle = "The piece is already in your library: it was kept as it was.";
    static constexpr const char* replaceQuestion = "This piece is already in your library. Replace it?";
    static constexpr const char* replacePrefix = ".replaced-";
    static constexpr const char* scratchPrefix = "install-";
};
