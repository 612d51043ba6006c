#pragma once

#include <juce_events/juce_events.h>

#include "audio/PlaybackEngine.h"
#include "pieces/PieceId.h"

#include <functional>
#include <vector>

/** Knows which piece is open: opens a piece by its identity (metadata first, then the
    audio folder into the playback engine), closes and deletes pieces, saves the open piece's
    metadata and hands out its folders. Every open, failed or not, tells the listeners
    synchronously, after everything else, so a listener sees the new piece complete.
    Message thread.
*/
class GlobalPieceLoader : public juce::ChangeBroadcaster
{
public:
    /** The open piece's resource folders, inside "Resources". */
    enum ResourceKind
    {
        score = 0,
        nativeExtra = 1,
        teachers = 2,
        user = 3
    };

    GlobalPieceLoader();
    ~GlobalPieceLoader() override;

    static GlobalPieceLoader* getInstance();
    static GlobalPieceLoader* getInstanceWithoutCreating() noexcept { return instance; }
    static void deleteInstance();

    void openPiece (const PieceId& id);
    void openFolder (const juce::String& path);
    void closePiece();
    /** Removes a piece of the libraries (closing it first when it is open), and its
        composer folder when that was its last piece and the folder holds nothing but
        empty folders and composer pictures. Nothing is removed through a link that leads
        elsewhere: a composer folder that is a link is refused, a piece folder that is a
        link is only unlinked. */
    void deletePiece (const PieceId& id);

    /** Writes the open piece's metadata; false when there is none open or the file could not
        be written (the old one is kept). */
    bool saveCurrentPieceData();
    void setComposerPicture (const juce::File& picture);

    /** The open piece's folder of that kind, created if missing; an invalid file when no
        piece is open. */
    juce::File resourceFolder (ResourceKind kind) const;
    /** The first visible file of the score folder that isOpenableScore, with its links
        resolved; an invalid file when there is none. */
    juce::File mainScoreFile() const;
    /** A regular PDF file (named ".pdf", beginning "%PDF-") inside the score folder once
        every link is resolved: the only kind of file the score button hands to the
        desktop. */
    static bool isOpenableScore (const juce::File& file, const juce::File& scoreFolder);
    juce::File bookmarkFolder() const;

    const juce::String& getCurrentFolder() const noexcept { return currentFolder; }
    const PieceId& getCurrentPiece() const noexcept { return currentPiece; }
    bool isPieceOpen() const noexcept { return pieceOpen; }

    /** The engine that plays the open piece (the player's, or a tool's); none plays
        nothing. It must outlive the loader or be replaced before it goes. */
    void setEngine (PlaybackEngine* newEngine) noexcept { engine = newEngine; }
    PlaybackEngine* getEngine() const noexcept { return engine; }

    /** The open piece's stored-sample mode ("EncryptionType" of its metadata). */
    int getEncryptionType() const noexcept { return encryptionType; }
    /** The open piece's values the engine loads it with. */
    PlaybackEngine::PieceSettings getPieceSettings() const;

    /** Run first on every open, while the previous piece is still the current one: the
        bookmark manager clears the current bookmark, the drawer saves edited texts.
        Returns a handle for removeBeforeOpening. */
    int addBeforeOpening (std::function<void()> callback);
    void removeBeforeOpening (int handle);

    static juce::String resourceFolderName (ResourceKind kind);

private:
    static GlobalPieceLoader* instance;

    void setPieceOpen (bool open);
    void runBeforeOpening();
    void load (const juce::String& path);

    std::vector<std::pair<int, std::function<void()>>> beforeOpening;
    int nextHandle = 1;

    PlaybackEngine* engine = nullptr;
    int encryptionType = 1;
    bool pieceOpen = false;
    juce::String currentFolder;
    PieceId currentPiece;

    JUCE_DECLARE_NON_COPYABLE (GlobalPieceLoader)
};
