/*
 * Writes the open piece and player state to one file and later checks and applies it again through
 * BookmarksManager.
 */
#include "bookmarks/SessionMemory.h"

#include "bookmarks/BookmarkDocument.h"
#include "bookmarks/BookmarksManager.h"
#include "core/SafeXml.h"
#include "localisation/SettingsManager.h"
#include "pieces/GlobalPieceLoader.h"
#include "pieces/LibraryPaths.h"

juce::File SessionMemory::file()
{
    return SettingsManager::settingsFolder().getChildFile ("lastSession.qntb");
}

bool SessionMemory::save()
{
    auto* loader = GlobalPieceLoader::getInstanceWithoutCreating();
    auto* bookmarks = BookmarksManager::getInstanceWithoutCreating();
    if (loader == nullptr || bookmarks == nullptr || ! loader->isPieceOpen())
    {
        // The old file is removed so that the next start does not bring back an earlier piece.
        // Neither singleton is created just for saving.
        file().deleteFile();
        return false;
    }

    const auto document = bookmarks->captureDocument (loader->getCurrentPiece(), {});
    return file().getParentDirectory().createDirectory() && BookmarkDocument::write (*document, file());
}

bool SessionMemory::restore()
{
    if (! file().existsAsFile())
        return false;

    // Written by this player, but a file in the user's folder like any other.
    const auto document = SafeXml::read (file(), SafeXml::Kind::bookmark);
    if (! document)
        return false;

    auto bookmark = Bookmark::fromTemplate (*document.root);
    bookmark.piece = PieceId::readFrom (*document.root);
    const auto folder = LibraryPaths::pieceFolder (bookmark.piece);
    // Checked before applying, so a piece whose folder has gone leaves the player untouched.
    if (bookmark.piece.isEmpty() || folder == juce::File() || ! folder.isDirectory())
        return false;

    BookmarksManager::getInstance()->applyBookmark (bookmark);
    // Success is judged by the outcome: a piece must be open, and it must be the remembered one.
    return GlobalPieceLoader::getInstance()->isPieceOpen() && GlobalPieceLoader::getInstance()->getCurrentPiece() == bookmark.piece;
}
