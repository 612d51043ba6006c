#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/DocumentCheck.h"

/** One document of the open piece in the drawer's list: its icon and name. A double click
    opens it with the desktop's application when DocumentCheck accepts it and it lies in
    the open piece's folder; otherwise the user is told why. The right button offers
    "Open in Finder", "Delete" (the user's own documents) and "Define as main score"
    (a PDF that is not the main score yet). Its change message asks the list to rebuild. */
class FileDropItem : public juce::Component,
                     public juce::ChangeBroadcaster
{
public:
    FileDropItem (const juce::File& file, bool userDocument, bool isMainScore);

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    /** The right-button menu and what its choices do. */
    juce::PopupMenu buildMenu() const;
    void menuChosen (int result);
    /** Opens the document when it is safe to; false when refused. */
    bool open();

    /** Opens a document of the open piece with the desktop, or tells the user why it is
        refused: DocumentCheck's reasons, and a file outside the open piece's folder (a link
        on its way that leads elsewhere) as not a plain file. False when refused. */
    static bool openDocument (const juce::File& file);

    /** Tells the user, in a message box titled with the file's name, why it is refused. */
    static void tellRefused (const juce::File& file, DocumentCheck::Problem problem);

    /** The caption key of the reason. */
    static juce::String refusalCaptionKey (DocumentCheck::Problem problem);

    const juce::File& getFile() const noexcept { return file; }
    bool isUserDocument() const noexcept { return userDocument; }
    bool isDeleted() const noexcept { return deleted; }

    enum MenuIds
    {
        revealId = 1,
        deleteId = 2,
        mainScoreId = 3
    };

    /** The command message an item posts to its list when it was deleted. */
    static constexpr int removeDeletedCommand = 0x51d0;

private:
    const juce::File file;
    const bool userDocument, isMainScore;
    bool highlighted = false, deleted = false;
    juce::Label nameLabel;
};
