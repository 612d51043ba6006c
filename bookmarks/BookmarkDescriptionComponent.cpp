/*
 * Shows the current bookmark's description in a text editor and carries edits back to the bookmark
 * manager. A change message from the manager reloads the text, while losing the focus sends it the
 * other way. The component is registered with the shared manager from construction to destruction.
 */
#include "bookmarks/BookmarkDescriptionComponent.h"

#include "bookmarks/BookmarksManager.h"
#include "localisation/Captions.h"

BookmarkDescriptionComponent::BookmarkDescriptionComponent() : TiroirSectionComponent (getCaption ("BOOKMARK_DESCRIPTION"))
{
    editor.setMultiLine (true, true);
    editor.setReturnKeyStartsNewLine (true);
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::textColourId, juce::Colour (0xFFD1D2D4));
    editor.setColour (juce::TextEditor::highlightColourId, juce::Colour (0xFFD1D2D4));
    editor.setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (0xFF131313));
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xFF6396C1));
    editor.addListener (this);
    addAndMakeVisible (editor);

    auto* manager = BookmarksManager::getInstance();
    manager->addChangeListener (this);
    // Filled once here, since change messages only tell of later changes.
    editor.setText (manager->getCurrentBookmark().description, juce::dontSendNotification);
}

BookmarkDescriptionComponent::~BookmarkDescriptionComponent()
{
    // The manager may already be gone at shutdown; unregistering must not create a new one.
    if (auto* manager = BookmarksManager::getInstanceWithoutCreating())
        manager->removeChangeListener (this);
}

void BookmarkDescriptionComponent::resized()
{
    TiroirSectionComponent::resized();
    editor.setBounds (5, 20, getWidth() - 10, getHeight() - 5);
}

void BookmarkDescriptionComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    editor.setText (BookmarksManager::getInstance()->getCurrentBookmark().description, juce::dontSendNotification);
}

void BookmarkDescriptionComponent::textEditorFocusLost (juce::TextEditor&)
{
    auto* manager = BookmarksManager::getInstance();
    // The edit is made on a copy and takes effect through setCurrentBookmark. That call comes
    // before writeDescription, which is given no text of its own.
    auto bookmark = manager->getCurrentBookmark();
    bookmark.description = editor.getText();
    manager->setCurrentBookmark (bookmark);
    if (manager->isCurrentStored())
        manager->writeDescription();
}
