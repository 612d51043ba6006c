#pragma once

#include "views/VisualisationWindow.h"

/** The views window: a borderless 1034 × 822 desktop window holding the stage view and
    the mixer view on top of each other (one visible at rest), painted through OpenGL when
    the display offers it and with the normal renderer otherwise. Its keys are the player's:
    the window hands them to the command table, where it binds Tab to switch the views. The
    background drags the window.

    One per process; created hidden by the player window, which shows and hides it.
    Message thread (an attached OpenGL context paints on its own thread, under the
    message manager's lock).
*/
class ControllerWindowsContainer : public juce::Component,
                                   public juce::Button::Listener
{
public:
    static ControllerWindowsContainer* getInstance();
    static ControllerWindowsContainer* getInstanceWithoutCreating() noexcept { return instance; }
    /** Deletes the window, then the stage and mixer views (before the catalogue goes). */
    static void deleteInstance();

    ~ControllerWindowsContainer() override;

    /** Shows or hides the window, which stays above the other windows; the first show
        puts it on the desktop and chooses the renderer. */
    void setShown (bool shouldShow);

    /** The platform's rendering engines and "OpenGL Renderer", last. */
    juce::StringArray getRenderingEngines() const;
    /** Chooses an engine by index; "OpenGL Renderer" attaches the OpenGL context when the
        display offers OpenGL, and falls back to the normal renderer otherwise. */
    void setRenderingEngine (int index);
    bool isUsingOpenGL() const noexcept { return usingOpenGL; }

    /** The background's blend between the mixer's tone (0) and the stage's (1). */
    float getBackgroundBlend() const;

    static constexpr int windowWidth = 1034;
    static constexpr int windowHeight = 822;
    static inline const juce::String openGLEngineName { "OpenGL Renderer" };

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    /** The window system's close request hides the window, as its close button does. */
    void userTriedToCloseWindow() override;
    void visibilityChanged() override;
    void buttonClicked (juce::Button*) override {}

private:
    ControllerWindowsContainer();
    void setUp();

    static ControllerWindowsContainer* instance;

    juce::OpenGLContext openGLContext;
    bool usingOpenGL = false;
    juce::ComponentDragger dragger;

    JUCE_DECLARE_NON_COPYABLE (ControllerWindowsContainer)
};
