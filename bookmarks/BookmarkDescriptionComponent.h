#pragma once

#include "pieces/ui/drawer/TiroirSectionComponent.h"

/** The drawer's column for the current bookmark's description. The text shown follows
    the bookmark manager; what the user types reaches the bookmark (and its file, when it
    is stored) when the editor loses the keyboard focus, not while typing. */
class BookmarkDescriptionComponent : public TiroirSectionComponent,
                                     private juce::ChangeListener,
                                     public juce::TextEditor::Listener
{
public:
    BookmarkDescriptionComponent();
    ~BookmarkDescriptionComponent() override;

    void resized() override;
    /** The editor lost the focus: its text becomes the description. */
    void textEditorFocusLost (juce::TextEditor&) override;

    juce::TextEditor editor;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
};
