#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include "audio/OutputWatch.h"
#include "audio/PlaybackEngine.h"
#include "app/EdgeResizer.h"
#include "app/PracticeTools.h"
#include "bookmarks/QuinMenuBarComponent.h"
#include "store/StoreWindows.h"
#include "localisation/NativeMenuBarModel.h"
#include "pieces/ui/drawer/TiroirComponent.h"
#include "transport/PlayerLookAndFeel.h"
#include "transport/PlayerLabeledButton.h"

class CommandTable;

/** The player window: a borderless desktop window with the transport buttons, the volume
    and speed knobs, the close and preferences buttons, moved by dragging its body and
    resized at its left and right edges. It is also the audio source of the default output
    device (two channels, no input).

    One instance per process, created and set up by getInstance(). Everything runs on the
    message thread except prepareToPlay, getNextAudioBlock and releaseResources, which run
    on the audio device's thread.
*/
class MainContentComponent : public juce::AudioAppComponent,
                             public juce::Button::Listener,
                             public juce::ChangeListener,
                             public juce::Slider::Listener,
                             private juce::Timer
{
public:
    /** The single instance, created and set up on first use. */
    static MainContentComponent* getInstance();
    static MainContentComponent* getInstanceWithoutCreating() noexcept { return instance; }
    static void deleteInstance();

    ~MainContentComponent() override;

    /** true: show pause, hide play and play; false: the opposite and pause. */
    void setPlaying (bool shouldPlay);

    bool isPlayButtonShown() const;

    /** Shows or hides the views window (stage and mixer); the orchestra button follows. */
    void showViews (bool shouldShow);

    /** Turns the speed knob to percent (-33 to 33) and plays at that speed, as letting go
        of the knob there does. */
    void setSpeedPercent (int percent);
    int getSpeedPercent() const { return (int) speedKnob.getValue(); }

    /** Looks at the sound output's pace (OutputWatch): one that does not play is closed,
        and the window says so, naming it. The timer calls it. */
    void checkOutput();
    const juce::Label& getOutputProblem() const noexcept { return outputProblem; }

    /** What the window needs only once it is on screen: the sound output, opened from the
        user's saved choice (a saved output that is gone gives way to the default, with a
        notice above the strip), the views window with the stage and the mixer, and the
        store's start. Runs once; the timer calls it after the first paint, or a second
        after set-up for a window that is never painted. */
    void finishStart();
    bool hasFinishedStart() const noexcept { return startFinished; }

    /** Runs the sound output page of the preferences over this window's device. */
    void showSoundOutput();
    OutputWatch& getOutputWatch() noexcept { return outputWatch; }

    //==============================================================================
    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& bufferToFill) override;
    void releaseResources() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    /** The window system's close request (the title bar, the task bar, Alt+F4 as a
        window manager takes it): the application quits, as with the close button. */
    void userTriedToCloseWindow() override;

    void buttonClicked (juce::Button*) override;
    /** A piece was opened or its metadata changed: the buttons follow it. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonStateChanged (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    static constexpr int defaultWidth = 990;
    static constexpr int closedHeight = 150;

    /** The transport controls, for the parts that enable them and for tests. */
    juce::ImageButton playButton, pauseButton, nextBarButton, previousBarButton, rewindButton,
        fastForwardButton, scoreButton, orchestraButton, drawerButton;
    juce::Slider volumeKnob, speedKnob;

    /** The information drawer, and how far it is open (0 to 1). */
    TiroirComponent* getDrawer() const noexcept { return drawer.get(); }
    float getDrawerOpenness() const noexcept { return drawerOpenness; }

    /** The application's menu, shown on a right click on the window. Not owned. */
    void setMainMenu (NativeMenuBarModel* model) noexcept { mainMenu = model; }

private:
    MainContentComponent();
    void setUp();
    void timerCallback() override;
    void setUpImageButton (juce::ImageButton&, const juce::String& name, const juce::String& tooltip);
    /** Asks where to save the practice mix of what plays now, and exports it. */
    void exportPracticeMix();
    /** Gives the command table this window's actions: transport, knobs, windows. */
    void bindCommands (CommandTable&);
    bool isLoopOn() const;
    void openOutput();

    static MainContentComponent* instance;

    PlayerLookAndFeel lookAndFeel;
    OutputWatch outputWatch;
    juce::Label outputProblem;
    std::unique_ptr<PlayerLabeledButton> labelledPlay, labelledPause, labelledNextBar, labelledPreviousBar,
        labelledRewind, labelledFastForward, labelledScore, labelledOrchestra, labelledVolume, labelledSpeed;
    juce::TextButton closeButton, prefButton;
    juce::ImageButton closePicture, prefPicture;
    juce::TooltipWindow tooltips { this };

    PlaybackEngine& engine;
    std::unique_ptr<QuinMenuBarComponent> menuBar;
    std::unique_ptr<StoreWindows> storeWindows;
    std::unique_ptr<TiroirComponent> drawer;
    std::unique_ptr<PracticeTools> practice;
    NativeMenuBarModel* mainMenu = nullptr;
    bool drawerOpen = false;
    float drawerOpenness = 0.0f;

    void animateDrawer();
    /** The drawer's place, the button's turn and the window's height for the openness. */
    void layOutDrawer();
    juce::File scorePath;
    int shownTrackState = 0;

    bool painted = false, startFinished = false;
    double setUpMs = 0.0;
    /** When the notice of a missing saved output goes; 0 while none is shown. */
    double outputNoticeEndMs = 0.0;
    static constexpr double unpaintedStartMs = 1000.0, outputNoticeMs = 12000.0;

    juce::ComponentDragger dragger;
    EdgeResizer::Mode resizeMode = EdgeResizer::none;
    juce::Rectangle<int> boundsAtMouseDown;

    JUCE_DECLARE_NON_COPYABLE (MainContentComponent)
};
