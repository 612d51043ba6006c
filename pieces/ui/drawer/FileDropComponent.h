#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include "pieces/ui/drawer/FileDropItem.h"
#include "pieces/ui/drawer/TiroirSectionComponent.h"

/** The drawer's middle column: the open piece's documents and audio files from its
    resource folders (score, extras, the user's, the teachers'). Files dropped here are
    copied into the user's folder under free names; a file that DocumentCheck would not
    let the desktop open is refused with its reason. Message thread. */
class FileDropComponent : public TiroirSectionComponent,
                          public juce::FileDragAndDropTarget,
                          private juce::ChangeListener
{
public:
    FileDropComponent();
    ~FileDropComponent() override;

    void rebuildList();
    void addFolderItems (const juce::File& folder, bool userDocument);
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

    const std::vector<std::unique_ptr<FileDropItem>>& getDocuments() const noexcept { return documents; }
    const std::vector<std::unique_ptr<FileDropItem>>& getAudio() const noexcept { return audio; }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    juce::AudioFormatManager formats;
    juce::Label hintLabel, documentsLabel, audioLabel;
    std::vector<std::unique_ptr<FileDropItem>> documents, audio;
    bool dragOver = false;
    int viewportWidth = 300, viewportHeight = 200;
};
