#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "pieces/PieceId.h"
#include "pieces/ui/library/ThreadEncoding.h"

#include <functional>

/** The library menu of the menu bar: the user library (with "Import Stereo Audio File"),
    the store's row, and the store library, each as one sub-menu per composer. A piece's
    menu id is its 1-based position in the entry table, which is rebuilt with every menu;
    its row's delete button asks before the piece is deleted. Owns the stereo import.
    Message thread. */
class LibraryMenu : private juce::ChangeListener,
                    public juce::ActionListener
{
public:
    LibraryMenu();
    ~LibraryMenu() override;

    /** Clears the entry table and builds the menu from the disk. */
    juce::PopupMenu buildLibraryMenu();
    void addLibraryItems (juce::PopupMenu& menu, bool isUser);
    /** Builds the menu and shows it under the target; the result goes to onLibraryMenuResult. */
    void showMenu (juce::Component* target);
    void onLibraryMenuResult (int result);

    void importStereoFile();
    /** Asks before deleting the piece of that menu id. */
    void confirmDeletePiece (int id);

    const juce::Array<PieceId>& getEntries() const noexcept { return entries; }
    bool isConfirmationOpen() const noexcept { return confirmationOpen; }
    /** Made on the first import: its window needs a display. */
    ThreadEncoding& getEncoder();

    /** An import finished: opens the new piece and offers to show it. */
    void importFinished (const juce::File& pieceFolder, const juce::String& composer);

    /** The height of the piece rows, and the look of the menus. */
    void setItemHeight (int height) noexcept { itemHeight = height; }
    void setLookAndFeel (juce::LookAndFeel* laf) noexcept { lookAndFeel = laf; }

    /** Opens the store's download window (the store row of the menu). */
    std::function<void()> openStore;

    /** The text of a piece's row: the piece name for the user's pieces; for the store's,
        "title detail" when the name splits, else the name. */
    static juce::String pieceLabel (bool isUser, const juce::String& pieceName);

    static constexpr int importId = 1000000;
    static constexpr int storeId = -1;
    static constexpr const char* deleteAction = "DELETE_QNT_FILE";

    /** "DELETE_QNT_FILE-ID" from a row's delete button. */
    void actionListenerCallback (const juce::String& message) override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    juce::Array<PieceId> entries;
    bool confirmationOpen = false;
    int itemHeight = -1;
    juce::LookAndFeel* lookAndFeel = nullptr;
    std::unique_ptr<ThreadEncoding> encoder;
};
