#pragma once

#include <juce_graphics/juce_graphics.h>
#include <juce_events/juce_events.h>

#include "pieces/PieceValues.h"

#include <limits>
#include <map>

/** The metadata store: reads a piece folder's "QuinMeta.qntb" into the registered
    variables, the bar map and the stage grid, and writes them back.

    The file is the system's format, shared with packages and other installations:
    "PIECE_DATA" holding GLOBAL (one element per value: the integers, then the floats, then
    the strings, each group ordered by key), BARS, POSITIONS_INSTRUMENTS_GRID and INSTALL,
    written with CRLF line ends and two-space indentation. Missing numbers keep their value,
    missing strings become empty, and a file without GLOBAL changes nothing at all.

    Threads: the message thread and the installer, stereo-import and download workers all
    use the store. Every operation takes the store's lock, and a worker that needs several
    operations to stay together (read the install information, then save) holds getLock()
    around them. Owners of registered variables read and write them on the message thread.
*/
class PieceDataManager : public juce::ChangeBroadcaster
{
public:
    /** The stage grid's side of the file: it applies and produces the
        "POSITIONS_INSTRUMENTS_GRID" element. The store calls both on the message thread
        only: an element read by a worker is handed over through the message queue, and a
        worker's save writes the element the stage last produced (or the one it has not
        applied yet). */
    struct GridPositions
    {
        virtual ~GridPositions() = default;
        virtual void applyPositions (const juce::XmlElement& positions) = 0;
        virtual std::unique_ptr<juce::XmlElement> createPositionsXml() = 0;
        /** The layout of a piece that stores none: every instrument seated as an
            orchestra sits. */
        virtual void applyStandardSeating() = 0;
    };

    PieceDataManager();
    ~PieceDataManager() override;

    static PieceDataManager* getInstance();
    static PieceDataManager* getInstanceWithoutCreating() noexcept { return instance; }
    static void deleteInstance();

    void registerIntValue (const juce::String& key, int* value);
    /** A float value of the metadata file. A stored value that is not finite or lies
        outside minimum..maximum is not used: the value takes its registered default. */
    void registerFloatValue (const juce::String& key, float* value, bool hasDefault,
                             float minimum = -std::numeric_limits<float>::max(),
                             float maximum = std::numeric_limits<float>::max());
    void registerStringValue (const juce::String& key, juce::String* value);
    /** Forgets a key while it still points at value (owners that go away call it). */
    void unregisterValue (const juce::String& key, const void* value);

    void loadPiece (const juce::File& pieceFolder);
    /** Writes the document over the metadata file in one step (FileReplacement); false
        when it could not be written whole, and the old file is then kept. */
    bool savePiece (const juce::File& pieceFolder);
    void setInstallInfo (const juce::String& composerFolder, bool isUserFile);
    /** Reads only INSTALL; false when the file does not parse. Without INSTALL the
        outputs keep what the caller put in them. */
    bool readInstallInfo (const juce::File& pieceFolder, juce::String& composer, bool& isUserFile);

    static juce::File metadataFile (const juce::File& pieceFolder) { return pieceFolder.getChildFile ("QuinMeta.qntb"); }
    static bool hasMetadataFile (const juce::File& folder) { return metadataFile (folder).existsAsFile(); }

    /** Pictures pass PictureCheck: one over its limits is replaced by the default picture,
        one that cannot be decoded gives none. writeComposerPicture copies the pending
        picture only when it passes and decodes, and writes the default picture
        otherwise; the destination is replaced in one step (FileReplacement). */
    void setPendingPicture (const juce::String& path);
    void writeComposerPicture (const juce::File& destination);
    void loadComposerPicture (const juce::File& pieceFolder);
    juce::Image getComposerPicture() const;
    void savePieceWithPicture (const juce::File& pieceFolder);

    PieceValues& getPieceValues() noexcept { return values; }

    /** The stage grid registers itself here (message thread); until it does, the store
        keeps the grid element it last read and writes it back unchanged, so no file loses
        its stage. A piece that stores no stage gets the standard seating, and is saved
        without a stage still: nothing is written that the user did not arrange. */
    void setGridPositions (GridPositions* grid);

    /** The stage changed what it would write (tiles came or went): the copy a worker's
        save uses is taken again. Message thread. */
    void gridChanged();

    const juce::CriticalSection& getLock() const noexcept { return lock; }

    /** The whole document as it is written, for a piece's current state. */
    std::unique_ptr<juce::XmlElement> createDocument();

    /** The embedded "defaultComposer_png". */
    static juce::Image defaultComposerPicture();

private:
    static juce::Image readPicture (const juce::File& file);

    struct FloatEntry
    {
        float* value;
        float defaultValue;
        bool hasDefault;
        float minimum, maximum;
    };

    static PieceDataManager* instance;

    juce::CriticalSection lock;
    std::map<juce::String, int*> intValues;
    std::map<juce::String, FloatEntry> floatValues;
    std::map<juce::String, juce::String*> stringValues;
    std::unique_ptr<juce::XmlElement> document;
    juce::String composerFolder;
    bool isUserFile = false;
    juce::String pendingPicture;
    juce::Image composerPicture;
    PieceValues values;

    /** Positions to apply, or none for the standard seating. */
    void handOverGrid (const juce::XmlElement* positions);
    void applyKeptGrid();
    std::unique_ptr<juce::XmlElement> gridElementToWrite();

    GridPositions* grid = nullptr;
    /** Read but not applied yet (no stage, or a worker read it). */
    std::unique_ptr<juce::XmlElement> keptGridPositions;
    /** A piece without positions was read, and the stage has not been seated for it yet. */
    bool keptStandardSeating = false;
    /** The piece last read stores its stage: only then is the stage written back. */
    bool pieceStoresGrid = true;
    /** What the stage produced last, for saves made on a worker thread. */
    std::unique_ptr<juce::XmlElement> gridSnapshot;
    juce::uint64 gridHandOver = 0;
    /** Lets a hand-over queued to the message thread see that the store is gone. */
    std::shared_ptr<int> lifeToken = std::make_shared<int> (0);

    JUCE_DECLARE_NON_COPYABLE (PieceDataManager)
};
