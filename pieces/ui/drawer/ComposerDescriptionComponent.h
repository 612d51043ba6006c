#pragma once

#include "pieces/ui/drawer/TiroirSectionComponent.h"

/** The drawer's left column: the composer's picture and description, the piece's own text
    and its information lines. A user's piece can be described and given a picture; its
    texts are saved when an editor loses the focus, before another piece opens and at quit.
    A store piece is shown read-only, in the interface language. Message thread. */
class ComposerDescriptionComponent : public TiroirSectionComponent,
                                     public juce::FileDragAndDropTarget,
                                     private juce::ChangeListener,
                                     private juce::TextEditor::Listener
{
public:
    ComposerDescriptionComponent();
    ~ComposerDescriptionComponent() override;

    /** Reloads texts, picture and information for the open piece. */
    void refresh();
    /** Puts as much of the text into topEditor as fits beside the picture; returns the
        number of characters placed. */
    int fitTopText (const juce::String& text);
    /** Writes edited texts of the open user piece. */
    void saveEdits();

    /** The viewport that shows the column, for the layout. */
    void setViewportSize (int width, int height);

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;

    juce::String composerDescriptionEn, composerDescriptionFr, userText;
    juce::TextEditor topEditor { "TopTextEditor" }, mainEditor, infoEditor;
    juce::Label noticeLabel;
    int pictureWidth = 90, pictureHeight = 0;
    bool textDirty = false;

    const juce::Image& getPicture() const noexcept { return picture; }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    bool showsUserPiece() const;
    void takePicture (const juce::File& file);
    /** Cuts an insertion into topEditor back from the end of the text when it made the text
        too tall for the box; deletions stay as they are. */
    void trimTopText();
    /** The tallest text, in pixels, that the box beside the picture takes. */
    int topTextLimit() const noexcept { return pictureWidth - 12; }

    juce::Image picture;
    juce::String acceptedTopText;
    bool acceptedTopTextFits = true;
    int viewportWidth = 300, viewportHeight = 200;
    int beforeOpeningHandle = 0;
    bool trimming = false;
};
