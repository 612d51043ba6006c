#pragma once

#include "views/ButtonSwitchWindowsLookAndFeel.h"
#include "views/TransparentOpenGLComponent.h"

/** The frame both orchestra views share: the language's logo at the top centre, the
    button that cross-fades to the other view, and the close button that hides the whole
    views window. The logo's lettering is dark, or light where the view tells that what it
    paints under the logo is dark (the stage's curtain).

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
    /** The logo picture as the view shows it (its lettering toned for the header), at the
        picture's own size. */
    const juce::Image& getLogo() const noexcept { return tonedLogo; }

    static constexpr int logoWidth = 150;
    static constexpr int logoHeight = 40;
    static constexpr int switchTickMs = 60;
    static constexpr float fadeStepPerTick = 0.35f;

    /** The lettering tones of the logo: the picture's own dark one, and the light one for
        a dark header. */
    static constexpr juce::uint32 darkLettering = 0xFF1E232A;
    static constexpr juce::uint32 lightLettering = 0xFFF4F1EA;

protected:
    /** Timers other than the view switch. */
    virtual void viewTimerCallback (int) {}

    juce::Rectangle<int> getLogoBounds() const noexcept { return logo.getBounds(); }
    /** What the view paints under the logo (at getLogoBounds()): the logo's lettering takes
        the tone that reads best on the darkest and the lightest of it. */
    void setLogoBackdrop (const juce::Image& backdrop);

private:
    void fadeTick();

    const Role role;
    const int switchTimerId;
    ButtonSwitchWindowsLookAndFeel switchLook;
    /** Shows the toned logo scaled down once, smoothly, to the size it takes on screen. */
    void showLogo();

    const juce::Image logoPicture;
    /** The logo picture with its lettering in the tone the header asks for, full size. */
    juce::Image tonedLogo;
    bool lightLogo = false;
    juce::ImageComponent logo;
    juce::TextButton switchButton;
    juce::ImageButton closeButton { "close button" };

    JUCE_DECLARE_NON_COPYABLE (VisualisationWindow)
};
