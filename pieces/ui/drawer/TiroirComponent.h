#pragma once

#include "pieces/ui/drawer/ComposerDescriptionComponent.h"
#include "pieces/ui/drawer/FileDropComponent.h"
#include "pieces/ui/drawer/ResizerComponent.h"

/** The information drawer below the player: the composer and piece description, the
    piece's documents, and a third column given by the owner (the bookmark description),
    with a strip at the bottom to drag its height. */
class TiroirComponent : public juce::Component,
                        private juce::ChangeListener
{
public:
    TiroirComponent();
    ~TiroirComponent() override;

    /** The right-hand column; owned by the drawer. */
    void setThirdColumn (std::unique_ptr<juce::Component> column);

    void paint (juce::Graphics&) override;
    void resized() override;
    /** A drawer that closes stops the copies of files dropped on it. */
    void visibilityChanged() override;

    /** The height the drawer asks for. */
    float getDrawerHeight() const noexcept { return drawerHeight; }
    void setDrawerHeight (float height) noexcept { drawerHeight = height; }

    /** Writes edited texts of a user piece (before quitting). */
    void saveEdits() { description.saveEdits(); }

    ComposerDescriptionComponent description;
    FileDropComponent documents;
    ResizerComponent resizer;

    static constexpr float minimumHeight = 60.0f;
    static constexpr float maximumHeight = 2000.0f;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    juce::Viewport descriptionView, documentsView;
    std::unique_ptr<juce::Component> thirdColumn;
    float drawerHeight = 200.0f;
};
