#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include "pieces/ui/drawer/DocumentCopier.h"
#include "pieces/ui/drawer/FileDropItem.h"
#include "pieces/ui/drawer/TiroirSectionComponent.h"

/** The drawer's middle column: the open piece's documents and audio files from its
    resource folders (score, extras, the user's, the teachers'). Files dropped here are
    copied into the user's folder under free names on a worker (DocumentCopier), with a
    progress bar in place of the hint while it works; each appears in the list when its
    copy is whole. A file that DocumentCheck would not let the desktop open is refused
    with its reason. The copies stop, leaving nothing behind, when another piece opens,
    the drawer closes or the column goes. Message thread. */
class FileDropComponent : public TiroirSectionComponent,
                          public juce::FileDragAndDropTarget,
                          private juce::ChangeListener,
                          private juce::Timer
{
public:
    FileDropComponent();
    ~FileDropComponent() override;

    void rebuildList();
    void addFolderItems (const juce::File& folder, bool userDocument);
    /** With copyIntoPiece, queues the copy and returns at once: the item comes with the
        copy. */
    void addItem (const juce::File& file, bool copyIntoPiece, bool userDocument);
    bool isAudioFile (const juce::File& file);

    void setViewportSize (int width, int height);

    void paint (juce::Graphics&) override;
    void resized() override;
    void handleCommandMessage (int command) override;

    bool isInterestedInFileDrag (const juce::StringArray&) override { return true; }
    void fileDragEnter (const juce::StringArray&, int, int) override;
    void fileDragExit (const juce::StringArray&) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    /** Stops the copies of dropped files; nothing of them is left behind. */
    void cancelCopies();
    bool isCopying() const { return copier.isBusy(); }

    const std::vector<std::unique_ptr<FileDropItem>>& getDocuments() const noexcept { return documents; }
    const std::vector<std::unique_ptr<FileDropItem>>& getAudio() const noexcept { return audio; }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;
    void copyFinished (const DocumentCopier::Outcome& outcome);
    void showCopyProgress();

    juce::AudioFormatManager formats;
    juce::Label hintLabel, documentsLabel, audioLabel;
    std::vector<std::unique_ptr<FileDropItem>> documents, audio;
    bool dragOver = false;
    int viewportWidth = 300, viewportHeight = 200;

    double copyFraction = 0.0;
    juce::ProgressBar copyBar { copyFraction };
    DocumentCopier copier { [this] (const DocumentCopier::Outcome& outcome) { copyFinished (outcome); } };
};
