#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A popup-menu row with a delete button at its right end. A press on the text picks the
    row as any menu item does; a click on the button sends actionMessage (the action, '-'
    and the row's index, e.g. "DELETE_QNT_FILE-3") to the action listeners once, and the
    row then shrinks to nothing the next time the menu lays out. The click does not close
    the menu. */
class MenuItemDeletable : public juce::PopupMenu::CustomComponent,
                          public juce::ActionBroadcaster,
                          private juce::Button::Listener
{
public:
    MenuItemDeletable (const juce::String& text, bool isActive, const juce::String& action, int index);
    ~MenuItemDeletable() override;

    void getIdealSize (int& idealWidth, int& idealHeight) override;
    void resized() override;
    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

    void setIdealHeight (int height) noexcept { idealHeight = height; }
    bool isDeleted() const noexcept { return deleted; }
    const juce::String& getActionMessage() const noexcept { return actionMessage; }

    /** Splits "COMMAND-INDEX": exactly two parts give the command and the index; anything
        else gives the index -1. */
    static std::pair<juce::String, int> splitMessage (const juce::String& message);

    juce::ImageButton deleteButton { "Go To Begining" };

private:
    void buttonClicked (juce::Button*) override;

    const juce::String text;
    const bool isActive;
    const juce::String actionMessage;
    int idealHeight = -1;
    bool deleted = false;

    JUCE_DECLARE_NON_COPYABLE (MenuItemDeletable)
};
