#pragma once

#include "views/ButtonSwitchWindowsLookAndFeel.h"
#include "views/TransparentOpenGLComponent.h"

/** The frame both orchestra views share: the language's logo at the top centre, the
    button that cross-fades to the other view, and the close button that hides the whole
    views window.

    A switch flips which view is wanted, shows both, and fades them over three ticks of
    60 ms (0.35 a tick); at the end only the wanted view is visible. The wanted view and
    the fade's progress are process-wide, shared by the two views. Message thread.
*/
class VisualisationWindow : public TransparentOpenGLComponent,
                            public juce::Button::Listener,
                            public juce::MultiTimer
{
public:
    enum class Role
    {
        stage,
        mixer
    };

    VisualisationWindow (Role, const juce::String& switchCaptionKey, int switchTimerId);
    ~VisualisationWindow() override;

    /** Starts the cross-fade to the other view. */
    void switchView();

    /** True when the last switch aims at the stage (true at start). */
    static bool isStageWanted() noexcept;
    /** The process-wide stage or mixer view, when it exists. */
    static VisualisationWindow* getView (Role) noexcept;

    void buttonClicked (juce::Button*) override;
    void timerCallback (int timerId) override;
    void resized() override;

    juce::TextButton& getSwitchButton() noexcept { return switchButton; }
    juce::ImageButton& getCloseButton() noexcept { return closeButton; }
    const juce::Image& getLogo() const noexcept { return logo.getImage(); }

    static constexpr int switchTickMs = 60;
    static constexpr float fadeStepPerTick = 0.35f;

protected:
    /** Timers other than the view switch. */
    virtual void viewTimerCallback (int) {}

private:
    void fadeTick();

    const Role role;
    const int switchTimerId;
    ButtonSwitchWindowsLookAndFeel switchLook;
    juce::ImageComponent logo;
    juce::TextButton switchButton;
    juce::ImageButton closeButton { "close button" };

    JUCE_DECLARE_NON_COPYABLE (VisualisationWindow)
};
