/*
 * Draws a menu row and sorts its presses: the text area picks the row, the button sends the row's
 * message. The message is put together once in the constructor and taken apart by splitMessage(),
 * so both must keep '-' as the separator. Once the button is clicked, deleted makes the row ignore
 * presses and report a size of zero.
 */
#include "pieces/ui/library/MenuItemDeletable.h"

#include "core/DecimalText.h"
#include "resources/Resources.h"

// False turns off JUCE's automatic triggering, so mouseDown() decides which presses pick the row.
MenuItemDeletable::MenuItemDeletable (const juce::String& itemText, bool active, const juce::String& action, int index)
    : juce::PopupMenu::CustomComponent (false), text (itemText), isActive (active),
      actionMessage (action + "-" + juce::String (index))
{
    const auto off = getResourceImage ("deleteOff_png");
    const auto over = getResourceImage ("deleteOver_png");
    const auto on = getResourceImage ("deleteOn_png");
    deleteButton.setImages (false, true, true, off, 1.0f, {}, over, 1.0f, {}, on, 1.0f, {});
    deleteButton.addListener (this);
    addAndMakeVisible (deleteButton);
}

MenuItemDeletable::~MenuItemDeletable()
{
    deleteButton.removeListener (this);
}

void MenuItemDeletable::getIdealSize (int& idealWidth, int& idealHeight_)
{
    if (deleted)
    {
        idealWidth = idealHeight_ = 0;
        return;
    }

    // The look and feel gives the width and a default height; idealHeight replaces that height
    // unless it is negative.
    getLookAndFeel().getIdealPopupMenuItemSize (text, false, -1, idealWidth, idealHeight_);
    if (idealHeight >= 0)
        idealHeight_ = idealHeight;
}

void MenuItemDeletable::resized()
{
    // In a row 200 wide and 20 high, the button is 12 square and stands at x 185, y 4.
    const int a = (int) (0.6 * getHeight());
    deleteButton.setBounds ((int) (getWidth() - a - 0.2 * a), (int) (0.4 * a), a, a);
}

void MenuItemDeletable::paint (juce::Graphics& g)
{
    // The text may carry a shortcut after a marker five characters long: "Open<end>Ctrl" is drawn
    // as "Open" with the shortcut "Ctrl".
    const int end = text.indexOf ("<end>");
    const auto itemText = end >= 0 ? text.substring (0, end) : text;
    const auto shortcut = end >= 0 ? text.substring (end + 5) : juce::String();

    getLookAndFeel().drawPopupMenuItem (g, { 0, 0, getWidth() - getHeight(), getHeight() }, false, isActive,
                                        isItemHighlighted(), false, false, itemText, shortcut, nullptr, nullptr);
}

void MenuItemDeletable::mouseDown (const juce::MouseEvent& e)
{
    // Leaves out the square at the right end that holds the button: at 200 by 20, presses from x
    // 180 on pick nothing.
    if (e.x < getWidth() - getHeight() && isActive && ! deleted)
        triggerMenuItem();
}

void MenuItemDeletable::buttonClicked (juce::Button*)
{
    // One click only: the row is gone once it has asked for its deletion.
    deleteButton.removeListener (this);
    sendActionMessage (actionMessage);
    deleted = true;
}

std::pair<juce::String, int> MenuItemDeletable::splitMessage (const juce::String& message)
{
    const auto parts = juce::StringArray::fromTokens (message, "-", "");
    // "A-B-3" has three parts and gives "A" with -1, so an action name must not contain '-'
    // itself.
    if (parts.size() != 2)
        return { parts.isEmpty() ? juce::String() : parts[0], -1 };

    if (parts[1].isEmpty() || ! parts[1].containsOnly ("0123456789"))
        return { parts[0], -1 };
    return { parts[0], DecimalText::toInt (parts[1]) };
}
