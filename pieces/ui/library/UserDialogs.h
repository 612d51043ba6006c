#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The questions the menus ask the user: confirmations, a choice from a box, a file.
    Every dialog is modal and answers through its callback on the message thread, after
    the dialog has closed. Tests put their own answers in place with setInstance. */
class UserDialogs
{
public:
    virtual ~UserDialogs() = default;

    using Answer = std::function<void (int result)>;
    using Choice = std::function<void (int result, const juce::String& text, int index)>;

    /** Warning icon; "OK" (1, Return) and the caption "CANCEL" (0, Escape). */
    virtual void confirm (const juce::String& title, const juce::String& message, Answer answer);

    /** Warning icon; "Yes" (1, Return), "No" (2) and "Cancel" (0, Escape). */
    virtual void yesNoCancel (const juce::String& title, const juce::String& message, Answer answer);

    /** No icon; a combo box named comboName holding items, editable when editable, showing
        initialText (or the first item when initialText is empty), and "OK" (1) and
        "Cancel" (0). The callback gets the result, the box's text and its selected index
        (-1 for typed text that is not an item). */
    virtual void choose (const juce::String& title, const juce::String& message, const juce::String& comboName,
                         const juce::StringArray& items, bool editable, const juce::String& initialText, Choice choice);

    /** A native chooser for one existing file; cancelled gives an invalid file. */
    virtual void chooseFile (const juce::String& title, const juce::String& patterns,
                             std::function<void (const juce::File&)> chosen);

    /** A chooser for a file to write, starting at initial (its folder and name), warning
        before one that exists is replaced; cancelled gives an invalid file. */
    virtual void chooseSaveFile (const juce::String& title, const juce::File& initial, const juce::String& patterns,
                                 std::function<void (const juce::File&)> chosen);

    /** No icon; "OK" (1, Return) and a second button (2). */
    virtual void okOrOther (const juce::String& title, const juce::String& otherButton, Answer answer);

    /** A message box with one "OK" button. */
    virtual void tell (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message);

    static UserDialogs& get();
    /** Replaces the dialogs (tests); nullptr restores the real ones. Not owned. */
    static void setInstance (UserDialogs* dialogs) noexcept;

private:
    std::unique_ptr<juce::FileChooser> chooser;
};
