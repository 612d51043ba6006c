#pragma once

#include "pieces/PieceId.h"

/** Where the libraries live on disk and how their paths are formed:
    documents/Quintara/Library/{UserLib,QuintaraLib}/COMPOSER/PIECE.qnt, and
    documents/Quintara/BookmarkLists. Nothing is cached: every listing reads the disk.

    Composer and piece names come from outside (package metadata, the store's catalogue,
    the user's dialogs). composerFolder and pieceFolder are the only places where such a
    name is joined into a path, through SafePath::join, and both refuse a name that could
    leave its library or fail on disk: empty or only whitespace, "." or "..", beginning
    with "~", holding '/', '\' or a control character, longer than 255 bytes with its
    ".qnt", or leading through a link out of the library. A folder formed here may still
    be a symbolic link inside the library; resolvesWhereItIsNamed tells whether it leads
    where its name says.
    Any thread.
*/
class LibraryPaths
{
public:
    struct PieceNameParts
    {
        juce::String composer, title, detail, scoreInfo;
    };

    static juce::File documentsFolder();
    static juce::File dataFolder();
    static juce::File libraryFolder();
    static juce::File userLibraryFolder();
    static juce::File storeLibraryFolder();
    static juce::File bookmarkListsFolder();
    static juce::File libraryFolder (bool isUser) { return isUser ? userLibraryFolder() : storeLibraryFolder(); }

    /** The library's child named composer, created when asked; an invalid file for a
        name that is not a safe folder name. */
    static juce::File composerFolder (bool isUser, const juce::String& composer, bool create);

    /** library/composer/piece.qnt; an invalid file when either name is empty or unsafe.
        Nothing is created. */
    static juce::File pieceFolder (const PieceId& id);

    /** The same path when the piece's own entry may be a link that leads out of the
        library, for removing it without following it; the composer folder must still
        lie inside. */
    static juce::File pieceEntry (const PieceId& id);

    static juce::StringArray listComposers (bool isUser);
    static juce::StringArray listPieces (bool isUser, const juce::String& composer);

    /** composer_title_detail[_scoreInfo]; fewer than three fields give four empty parts. */
    static PieceNameParts splitPieceName (const juce::String& pieceName);
    static juce::String displayName (const PieceId& id) { return id.composerName + " / " + id.pieceName; }

    /** Whether a name can be a folder of its own inside a library, once suffixBytes more
        are added to it. */
    static bool isSafeFolderName (const juce::String& name, int suffixBytes = 0);

    /** True when a folder inside the library, with every link on its path resolved, is
        still the path its names form: no component of it is a link that leads elsewhere,
        out of the library or into another of its folders. */
    static bool resolvesWhereItIsNamed (const juce::File& folder, bool isUser);

    /** The path with every link resolved (realpath); empty when it does not exist. */
    static juce::String resolvedPath (const juce::File& file);

    static constexpr size_t maxNameBytes = 255;
    static constexpr const char* pieceExtension = ".qnt";

private:
    static juce::File piecePath (const PieceId& id, bool mayBeALink);
    static juce::File childFolder (const juce::File& parent, const char* child);
};
