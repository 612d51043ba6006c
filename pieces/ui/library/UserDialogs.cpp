/*
 * Builds message, choice and file dialogs that return at once and deliver their answer later
 * through a callback. Callers go through get, which yields either a substituted object or one
 * shared real instance. The alert-based questions share one path: create a window, add buttons
 * whose numbers become the result, then hand it to showModal. File questions instead keep their
 * chooser in a member until it is replaced.
 */
#include "pieces/ui/library/UserDialogs.h"

#include "localisation/Captions.h"

namespace
{
// A borrowed pointer: whoever installs it must keep the object alive until setInstance is called
// with null or another object.
UserDialogs* replacement = nullptr;

juce::AlertWindow* newWindow (const juce::String& title, const juce::String& message, juce::MessageBoxIconType icon)
{
    // The raw pointer has no owner until showModal passes it to the modal state, so each window
    // created here must reach that call.
    return new juce::AlertWindow (title, message, icon);
}

/** Shows the window modally; it deletes itself when it closes, after the callback ran. */
void showModal (juce::AlertWindow* window, std::function<void (int)> onClose)
{
    // The first true takes keyboard focus, which the button shortcuts need; the last true makes
    // the window delete itself on dismissal. An empty onClose is skipped, because calling an empty
    // std::function throws.
    window->enterModalState (true, juce::ModalCallbackFunction::create ([onClose] (int result) {
        if (onClose)
            onClose (result);
    }), true);
}
} // namespace

UserDialogs& UserDialogs::get()
{
    static UserDialogs real;
    // The choice is made on each call, so a reference kept from an earlier get does not follow a
    // later setInstance.
    return replacement != nullptr ? *replacement : real;
}

void UserDialogs::setInstance (UserDialogs* dialogs) noexcept
{
    replacement = dialogs;
}

void UserDialogs::confirm (const juce::String& title, const juce::String& message, Answer answer)
{
    auto* window = newWindow (title, message, juce::MessageBoxIconType::WarningIcon);
    window->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton (getCaption ("CANCEL"), 0, juce::KeyPress (juce::KeyPress::escapeKey));
    showModal (window, std::move (answer));
}

void UserDialogs::yesNoCancel (const juce::String& title, const juce::String& message, Answer answer)
{
    auto* window = newWindow (title, message, juce::MessageBoxIconType::WarningIcon);
    window->addButton ("Yes", 1, juce::KeyPress (juce::KeyPress::returnKey));
    // This button has no shortcut, so a key press can give only Yes (1) or Cancel (0), and No (2)
    // has to be chosen deliberately.
    window->addButton (getCaption ("NO"), 2);
    window->addButton (getCaption ("CANCEL"), 0, juce::KeyPress (juce::KeyPress::escapeKey));
    showModal (window, std::move (answer));
}

void UserDialogs::choose (const juce::String& title, const juce::String& message, const juce::String& comboName,
                          const juce::StringArray& items, bool editable, const juce::String& initialText, Choice choice)
{
    auto* window = newWindow (title, message, juce::MessageBoxIconType::NoIcon);
    window->addComboBox (comboName, items, {});
    // The box is looked up by the name it was just added under; the callback below uses the same
    // name to find it again.
    auto* box = window->getComboBoxComponent (comboName);
    box->setEditableText (editable);
    box->setJustificationType (juce::Justification::centred);
    // Initial text wins over the list, and it need not be one of the items. With neither text nor
    // items the box stays blank. Notifications are suppressed because this is set-up, not a user's
    // choice.
    if (initialText.isNotEmpty())
        box->setText (initialText, juce::dontSendNotification);
    else if (items.size() > 0)
        box->setSelectedItemIndex (0, juce::dontSendNotification);
    window->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton (getCaption ("CANCEL"), 0, juce::KeyPress (juce::KeyPress::escapeKey));
    // Adding buttons lays the window out again, so this placement has to follow them or it would
    // be overwritten. A 360-pixel-wide window gives a 300-pixel box with 30 pixels on either side.
    if (editable)
        box->setBounds (30, 100, window->getWidth() - 60, 24);

    // The captured window pointer is still valid here because deletion follows the callback. The
    // choice also runs on Cancel, with result 0 and whatever the box holds, so callers must test
    // the result before using the text or index.
    showModal (window, [window, comboName, choice] (int result) {
        auto* combo = window->getComboBoxComponent (comboName);
        if (choice)
            choice (result, combo->getText(), combo->getSelectedItemIndex());
    });
}

void UserDialogs::chooseFile (const juce::String& title, const juce::String& patterns,
                              std::function<void (const juce::File&)> chosen)
{
    // launchAsync returns before the user answers, so the chooser lives in a member; a local one
    // would be destroyed while its dialog is open. Starting another file question, open or save,
    // replaces it.
    chooser = std::make_unique<juce::FileChooser> (title, juce::File(), patterns);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [chosen] (const juce::FileChooser& c) {
                              if (chosen)
                                  chosen (c.getResult());
                          });
}

void UserDialogs::chooseSaveFile (const juce::String& title, const juce::File& initial, const juce::String& patterns,
                                  std::function<void (const juce::File&)> chosen)
{
    chooser = std::make_unique<juce::FileChooser> (title, initial, patterns);
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting,
                          [chosen] (const juce::FileChooser& c) {
                              // Cancelling reaches this callback too, so the receiver has to check
                              // the file before writing to it.
                              if (chosen)
                                  chosen (c.getResult());
                          });
}

void UserDialogs::okOrOther (const juce::String& title, const juce::String& otherButton, Answer answer)
{
    auto* window = newWindow (title, {}, juce::MessageBoxIconType::NoIcon);
    window->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    // Escape closes an AlertWindow by default even without a matching button and gives 0, so
    // callers can receive 0 as well as 1 and 2.
    window->addButton (otherButton, 2);
    showModal (window, std::move (answer));
}

void UserDialogs::tell (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync (icon, title, message);
}
