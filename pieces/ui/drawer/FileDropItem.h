#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** One document of the open piece in the drawer's list: its icon and name. A double click
    opens it with the desktop's application (plain documents only); the right button offers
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
