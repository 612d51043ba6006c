#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "audio/LoopTrainer.h"
#include "bookmarks/Bookmark.h"

#include <array>
#include <optional>

class InstrumentPlayer;

/** The bookmarks of the open piece, the four templates, and the current bookmark: applies
    bookmarks to the player and the mix, captures the player's state into bookmark files,
    and starts every piece from the template its keyboard flags choose.

    Its change message (asynchronous) tells the menu bar and the description editor that
    the current bookmark or its content changed. Message thread.
*/
class BookmarksManager : public juce::ChangeBroadcaster,
                         private juce::ChangeListener
{
public:
    BookmarksManager();
    ~BookmarksManager() override;

    static BookmarksManager* getInstance();
    static BookmarksManager* getInstanceWithoutCreating() noexcept { return instance; }
    static void deleteInstance();

    //==============================================================================
    /** The bookmark last applied from a file, or created; empty otherwise. */
    const Bookmark& getCurrentBookmark() const noexcept { return current; }
    void setCurrentBookmark (const Bookmark& bookmark);
    void clearCurrentBookmark() { current = Bookmark::empty(); }
    /** Its file is a plain file that exists, or it is a template. */
    bool isCurrentStored() const { return current.isStored(); }

    /** Restores a bookmark: opens its piece when it is on disk, then the range, a forced
        seek, the description and the mix. A document that cannot be read, or lacks a
        part, applies what it has and leaves no current bookmark. */
    void applyBookmark (const Bookmark& bookmark);
    /** Captures the player's state into the bookmark's file (not for read-only ones),
        then brings its copies in line. */
    bool saveBookmark (const Bookmark& bookmark);
    /** The player's state (position, range, speed when lent, the mix) as a bookmark
        document of the piece. */
    std::unique_ptr<juce::XmlElement> captureDocument (const PieceId& piece, const juce::String& description) const;
    /** Writes the current bookmark's description into its file. */
    void writeDescription();
    void deleteBookmark (const Bookmark& bookmark, bool alsoFromLists);
    /** Overwrites every other file of the same name (in the piece's "Bookmarks" folder
        and in the lists) with the bookmark's file. */
    void syncCopies (const Bookmark& bookmark);

    //==============================================================================
    // The open piece's bookmarks.
    juce::StringArray listPieceBookmarks();
    Bookmark pieceBookmark (int index) const;
    juce::String selectPieceBookmark (int index);
    juce::String previousPieceBookmark();
    juce::String nextPieceBookmark();
    /** The creation dialog ("New Bookmark", a name field holding "bookmark", OK and
        Cancel); OK creates the bookmark of the open piece under that name. Asynchronous:
        done, when given, is told the new bookmark (the empty one when cancelled or when
        the name cannot be a file name, which is reported). */
    void askNewBookmark (std::function<void (const Bookmark&)> done = {});
    /** A new bookmark of the open piece in that file, saved and made current. */
    Bookmark createBookmarkFile (const juce::File& file);
    /** The file a new bookmark named so gets in the open piece: 32 hexadecimal digits of
        a fresh UUID, "_", the name, ".qntb". An invalid file (and why, when asked) when
        the name cannot be part of a file name. */
    static juce::File newBookmarkFile (const juce::File& folder, const juce::String& name, juce::String* why = nullptr);
    void overwriteCurrentBookmark();
    void deleteCurrentBookmark();

    /** The template for the piece's keyboard flags. */
    const Bookmark& templateFor (int muteKeyboards1, int muteKeyboards2) const;

    /** The speed knob, which the player window owns: read when a bookmark is saved, set
        when one that kept the speed is applied. Unset, bookmarks keep no speed. */
    std::function<int()> currentSpeed;
    std::function<void (int)> recallSpeed;
    /** The loop-pass trainers, which the player window's practice tools own: kept by a
        bookmark saved while one is on, and set again when it is applied. */
    std::function<std::optional<LoopTrainer::Settings>()> currentTrainers;
    std::function<void (const LoopTrainer::Settings&)> recallTrainers;
    /** Told before a bookmark's mix is applied: a trainer's run ends first. */
    std::function<void()> beforeApplyingMix;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    /** Every file of that name in the lists and in the piece's "Bookmarks" folder. */
    juce::Array<juce::File> findCopies (const Bookmark& bookmark) const;

    static BookmarksManager* instance;

    Bookmark current;
    std::array<std::unique_ptr<juce::XmlElement>, 4> templateDocuments;
    std::array<Bookmark, 4> templates;
    juce::Array<Bookmark> pieceBookmarks;
    int pieceIndex = -1;
    int beforeOpeningHandle = 0;

    JUCE_DECLARE_NON_COPYABLE (BookmarksManager)
};
