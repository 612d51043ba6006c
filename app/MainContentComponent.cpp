/*
 * Runs the player's main window: it builds the controls, connects them to the player, the engine
 * and the piece loader, and feeds the sound device. Buttons, knobs and command keys lead to the
 * same few methods, while a 15 ms timer works the other way, copying the player's state back to
 * the buttons, moving the drawer and watching the output. getInstance() constructs the object and
 * then calls setUp(); the device opens later, from a timer tick. The message thread and the audio
 * callbacks share the engine and outputWatch. The destructor follows a strict order, because these
 * objects hold callbacks and pointers into one another.
 */
#include "app/MainContentComponent.h"

#include "localisation/CommandTable.h"
#include "app/AudioOutputPage.h"
#include "app/KeyListWindow.h"
#include "app/PracticeMixExport.h"
#include "app/PracticePanel.h"

#include "bookmarks/BookmarkDescriptionComponent.h"
#include "bookmarks/BookmarksManager.h"
#include "bookmarks/CurrentBookmarkList.h"
#include "pieces/EngineObjects.h"
#include "pieces/ui/QNTInstaller.h"
#include "pieces/ui/drawer/FileDropItem.h"
#include "resources/Resources.h"
#include "pieces/GlobalPieceLoader.h"
#include "audio/InstrumentMapper.h"
#include "audio/JackMessages.h"
#include "localisation/AudioOutputState.h"
#include "localisation/Captions.h"
#include "localisation/SettingsManager.h"
#include "pieces/PieceDataManager.h"
#include "pieces/PieceInfo.h"
#include "transport/BarNavigator.h"
#include "transport/InstrumentPlayer.h"
#include "views/ControllerWindowsContainer.h"

namespace
{
constexpr juce::uint32 faceColour = 0xFFEFF1F3;
constexpr juce::uint32 outlineColour = 0xFF5A5A5A;
constexpr juce::uint32 captionColour = 0xFF131313;
constexpr juce::uint32 heldCaptionColour = 0xFFD58100;
constexpr juce::uint32 textButtonColour = 0xFF575C62;
// At 0.1 of the way per tick, the drawer needs about ten ticks, some 150 ms, to open or close.
constexpr int stateSyncPeriodMs = 15;
/** Each press of a wind button doubles the speed, up to this many times the playing speed
    (a held key repeats the press many times a second). */
constexpr int maxWindSpeed = 256;

// The close button, the quit command and a close from the window manager all come here. Without an
// application object it does nothing.
void quitApplication()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}
} // namespace

MainContentComponent* MainContentComponent::instance = nullptr;

MainContentComponent* MainContentComponent::getInstance()
{
    if (instance == nullptr)
    {
        // The pointer is stored before setUp() runs, so code reached from there that asks for the
        // window gets this object instead of starting a second one.
        instance = new MainContentComponent();
        instance->setUp();
    }
    return instance;
}

void MainContentComponent::deleteInstance()
{
    // The destructor clears instance itself, so calling this again deletes a null pointer, which
    // does nothing.
    delete instance;
}

// The engine comes from the player, so the player is made first. Everything else waits for
// setUp(), when instance is already set.
MainContentComponent::MainContentComponent() : engine (InstrumentPlayer::getInstance()->getEngine()) {}

// Detaches and deletes from the outside in: timer, export and change messages first, then the
// sound device, then the window's parts and the views, the player and the bookmarks. Singletons
// that only need detaching are asked for with getInstanceWithoutCreating(), so that quitting does
// not build one just to leave it.
MainContentComponent::~MainContentComponent()
{
    stopTimer();
    // An export still running renders the player's piece: it goes first.
    PracticeMixExport::cancelAndWait();
    storeWindows.reset();
    if (auto* loader = GlobalPieceLoader::getInstanceWithoutCreating())
        loader->removeChangeListener (this);
    if (auto* store = PieceDataManager::getInstanceWithoutCreating())
        store->removeChangeListener (this);
    // After this call no audio callback runs, so the engine and the tracks can go further down. It
    // has to happen here and not in the base class, whose destructor can no longer reach this
    // class's releaseResources().
    shutdownAudio();
    if (auto* settings = SettingsManager::getInstanceWithoutCreating())
        settings->showSoundOutput = nullptr;

    // The loader is cut off only if it still points at this window's engine; an engine set by
    // someone else stays.
    if (auto* loader = GlobalPieceLoader::getInstanceWithoutCreating(); loader != nullptr && loader->getEngine() == &engine)
        loader->setEngine (nullptr);
    // The player is a child component but is not owned by the window. It is taken out here and
    // deleted below, after the views.
    if (auto* player = InstrumentPlayer::getInstanceWithoutCreating())
        removeChildComponent (player);
    menuBar.reset();
    // Texts typed into the drawer are kept at quit.
    if (drawer != nullptr)
        drawer->saveEdits();
    drawer.reset();
    QNTInstaller::deleteInstance();
    // The practice panel works on this window's tools.
    PracticePanel::close();
    // The stage and the mixer listen to the catalogue's nodes: they go first.
    if (auto* commands = CommandTable::getInstanceWithoutCreating())
    {
        // The bound actions and the tick callbacks capture this window, so the table must drop
        // them while the window still exists.
        commands->unbind (this);
        commands->setTicked (CommandTable::countIn, nullptr);
        commands->setTicked (CommandTable::seatPlacement, nullptr);
        removeKeyListener (commands);
    }
    KeyListWindow::deleteInstance();
    ControllerWindowsContainer::deleteInstance();
    InstrumentPlayer::deleteInstance();
    if (auto* bookmarks = BookmarksManager::getInstanceWithoutCreating())
    {
        // These hooks were set in setUp() and capture this window. They are emptied first, so that
        // nothing the manager does while it is deleted can call back into it.
        bookmarks->currentSpeed = nullptr;
        bookmarks->recallSpeed = nullptr;
        bookmarks->currentTrainers = nullptr;
        bookmarks->recallTrainers = nullptr;
        bookmarks->beforeApplyingMix = nullptr;
    }
    BookmarksManager::deleteInstance();
    CurrentBookmarkList::deleteInstance();
    EngineObjects::deleteAll();

    // JUCE requires that no component still refers to a look and feel when that is destroyed.
    // Letting go by hand makes this independent of the order in which the members are declared.
    for (auto* knob : { &volumeKnob, &speedKnob })
        knob->setLookAndFeel (nullptr);
    for (auto* button : { &closeButton, &prefButton })
        button->setLookAndFeel (nullptr);

    // Cleared at the very end: a getInstance() call made during the teardown still returns this
    // object and does not build a new window.
    if (instance == this)
        instance = nullptr;
}

// Finds a button's pictures by its name: "play" loads "playOff_png", "playOver_png" and
// "playOn_png". The name must therefore match the resources exactly. The picture is scaled to the
// button with its proportions kept, and the button keeps its own size.
void MainContentComponent::setUpImageButton (juce::ImageButton& button, const juce::String& name,
                                             const juce::String& tooltip)
{
    const auto off = getResourceImage ((name + "Off_png").toRawUTF8());
    const auto over = getResourceImage ((name + "Over_png").toRawUTF8());
    // This picture shows while the button is held or toggled on; a button without one uses its
    // over picture.
    auto on = getResourceImage ((name + "On_png").toRawUTF8());
    if (! on.isValid())
        on = over;

    button.setName (name);
    button.setImages (false, true, true, off, 1.0f, {}, over, 1.0f, {}, on, 1.0f, {});
    button.setTooltip (tooltip);
    button.addListener (this);
}

// Called by getInstance() right after construction. The labelled controls have to be built before
// setSize() below, and the sound device is deliberately not opened here.
void MainContentComponent::setUp()
{
    setName ("Main Controller");

    setUpImageButton (playButton, "play", "Play");
    labelledPlay = std::make_unique<PlayerLabeledButton> ("", playButton);
    addAndMakeVisible (*labelledPlay);
    // Stays disabled until changeListenerCallback() finds an open piece, like the navigation,
    // drawer and score buttons below.
    playButton.setEnabled (false);

    setUpImageButton (pauseButton, "pause", "Pause");
    labelledPause = std::make_unique<PlayerLabeledButton> ("", pauseButton);
    // Added hidden: play and pause share one cell in resized(), and setPlaying() shows one of them
    // at a time.
    addChildComponent (*labelledPause);

    setUpImageButton (nextBarButton, "nextBar", "Go Next Bar");
    nextBarButton.setEnabled (false);
    setUpImageButton (previousBarButton, "previousBar", "Go Next Bar");
    previousBarButton.setEnabled (false);
    labelledNextBar = std::make_unique<PlayerLabeledButton> ("", nextBarButton);
    labelledPreviousBar = std::make_unique<PlayerLabeledButton> ("", previousBarButton);
    addAndMakeVisible (*labelledNextBar);
    addAndMakeVisible (*labelledPreviousBar);

    // The pictures sit over the text buttons and let every click through to them.
    for (auto* button : { &closeButton, &prefButton })
    {
        button->setLookAndFeel (&lookAndFeel);
        button->setColour (juce::TextButton::buttonColourId, juce::Colour (textButtonColour));
        button->addListener (this);
        addAndMakeVisible (*button);
    }
    closeButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnBottom);
    prefButton.setConnectedEdges (juce::Button::ConnectedOnRight | juce::Button::ConnectedOnBottom);

    for (auto [picture, name, tooltip] : { std::tuple { &closePicture, "XPlayer", "close app button" },
                                           std::tuple { &prefPicture, "pref", "Pref" } })
    {
        const auto off = getResourceImage ((juce::String (name) + "Off_png").toRawUTF8());
        const auto over = getResourceImage ((juce::String (name) + "Over_png").toRawUTF8());
        picture->setImages (false, true, true, off, 1.0f, {}, over, 1.0f, {}, over, 1.0f, {});
        picture->setTooltip (tooltip);
        picture->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*picture);
    }

    // One picture serves all three states, told apart by opacity: full at rest, 0.8 under the
    // pointer, 0.6 while held.
    drawerButton.setName ("drawer");
    const auto drawerPicture = getResourceImage ("tiroirButton_png");
    drawerButton.setImages (false, true, true, drawerPicture, 1.0f, {}, drawerPicture, 0.8f, {}, drawerPicture, 0.6f, {});
    drawerButton.setTooltip ("Open/Close Tiroir");
    drawerButton.addListener (this);
    drawerButton.setEnabled (false);
    addAndMakeVisible (drawerButton);
    drawer = std::make_unique<TiroirComponent>();
    drawer->setThirdColumn (std::make_unique<BookmarkDescriptionComponent>());
    addChildComponent (*drawer);

    setUpImageButton (rewindButton, "rewind", "Rewind");
    rewindButton.setEnabled (false);
    setUpImageButton (fastForwardButton, "fastForward", "Fast Forward");
    fastForwardButton.setEnabled (false);
    labelledRewind = std::make_unique<PlayerLabeledButton> ("", rewindButton);
    labelledFastForward = std::make_unique<PlayerLabeledButton> ("", fastForwardButton);
    addAndMakeVisible (*labelledRewind);
    addAndMakeVisible (*labelledFastForward);

    // Both knobs move in whole steps, the volume from -100 to 40 dB and the speed from -33 to 33
    // percent. setSpeedPercent() relies on this range to limit what it is given.
    for (auto [knob, minimum, maximum] : { std::tuple { &volumeKnob, -100.0, 40.0 }, std::tuple { &speedKnob, -33.0, 33.0 } })
    {
        knob->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        knob->setRange (minimum, maximum, 1.0);
        knob->setValue (0.0, juce::sendNotificationAsync);
        knob->setLookAndFeel (&lookAndFeel);
        knob->addListener (this);
    }
    labelledVolume = std::make_unique<PlayerLabeledButton> (getCaption ("VOLUME"), volumeKnob);
    labelledSpeed = std::make_unique<PlayerLabeledButton> (getCaption ("SPEED"), speedKnob);
    addAndMakeVisible (*labelledVolume);
    addAndMakeVisible (*labelledSpeed);

    PieceDataManager::getInstance()->addChangeListener (this);
    // paint() fills only the face, so the component must not claim to cover its whole area, or
    // JUCE would not draw what lies behind the rest.
    setOpaque (false);
    auto* player = InstrumentPlayer::getInstance();
    addAndMakeVisible (player);
    GlobalPieceLoader::getInstance()->addChangeListener (this);
    GlobalPieceLoader::getInstance()->setEngine (&engine);
    // Every piece starts from the template its keyboard flags choose; bookmarks keep the
    // speed knob.
    auto* bookmarks = BookmarksManager::getInstance();
    bookmarks->currentSpeed = [this] { return (int) speedKnob.getValue(); };
    bookmarks->recallSpeed = [this] (int percent) { setSpeedPercent (percent); };

    // The practice tools: the count-in, the loop-pass trainers (kept by bookmarks while one
    // is on) and the spotlight's depth.
    practice = std::make_unique<PracticeTools> (engine);
    practice->setSpeedKnob = [this] (int percent) { setSpeedPercent (percent); };
    bookmarks->currentTrainers = [this]() -> std::optional<LoopTrainer::Settings> {
        const auto& trainers = practice->getTrainerSettings();
        return trainers.speedOn || trainers.fadeOn ? std::optional<LoopTrainer::Settings> (trainers) : std::nullopt;
    };
    bookmarks->recallTrainers = [this] (const LoopTrainer::Settings& trainers) { practice->setTrainerSettings (trainers); };
    bookmarks->beforeApplyingMix = [this] { practice->endRun(); };
    player->practiceStatus = [this] { return practice != nullptr ? practice->statusText() : juce::String(); };

    setUpImageButton (scoreButton, "scoreWindow", "Open Score");
    scoreButton.setEnabled (false);
    labelledScore = std::make_unique<PlayerLabeledButton> (getCaption ("SCORE"), scoreButton);
    labelledScore->setToggledColour (juce::Colour (0xFF4A0F81));
    labelledScore->setOverColour (juce::Colour (0xFF4A0F81));
    addAndMakeVisible (*labelledScore);

    setUpImageButton (orchestraButton, "monitoringWindow", "Orchestra Window");
    orchestraButton.setToggleState (false, juce::dontSendNotification);
    labelledOrchestra = std::make_unique<PlayerLabeledButton> (getCaption ("ORCHESTRA"), orchestraButton);
    labelledOrchestra->setOverColour (juce::Colour (0xFF3E5946));
    labelledOrchestra->setToggledColour (juce::Colour (0xFF018E33));
    addAndMakeVisible (*labelledOrchestra);

    // Under the pointer these captions keep their normal colour; buttonStateChanged() gives them
    // another one only while they are held.
    for (auto* held : { labelledNextBar.get(), labelledPreviousBar.get(), labelledRewind.get(), labelledFastForward.get() })
        held->setOverColour (juce::Colour (captionColour));

    // The store windows answer the playing keys, the store's and the windows' (not the
    // bars, the loop or the bookmarks, which act on what they do not show).
    storeWindows = std::make_unique<StoreWindows>();

    // No device is not an error: the window works and stays silent. A device that does
    // not play is told above the strip (checkOutput).
    outputProblem.setColour (juce::Label::textColourId, juce::Colour (0xFFB3261E));
    outputProblem.setFont (juce::Font (12.0f, juce::Font::bold));
    outputProblem.setJustificationType (juce::Justification::centred);
    outputProblem.setMinimumHorizontalScale (0.6f);
    outputProblem.setInterceptsMouseClicks (false, false);
    addChildComponent (outputProblem);
    // The output opens once the window is on screen (finishStart): opening a device takes
    // a good part of a second.
    setUpMs = juce::Time::getMillisecondCounterHiRes();

    // Ticks are delivered through the message loop, so the first one comes after setUp() has
    // returned, although parts such as the menu bar are not built yet.
    startTimer (stateSyncPeriodMs);

    // This calls resized(), which uses the labelled controls without testing for null, so each of
    // them must exist by now. The menu bar may still be missing, as resized() checks for it.
    setSize (defaultWidth, closedHeight);
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        setCentrePosition (display->userArea.getCentre());

    labelledVolume->setUnit ("dB");
    labelledSpeed->setUnit ("%");

    // Every key of this window goes to the command table, as the views window's do.
    auto* commands = CommandTable::getInstance();
    setWantsKeyboardFocus (true);
    addKeyListener (commands);
    bindCommands (*commands);
    // The result is not used; the call makes sure that the mapper exists from here on.
    InstrumentMapper::getInstance();

    menuBar = std::make_unique<QuinMenuBarComponent>();
    addAndMakeVisible (*menuBar);
    menuBar->getLibraryMenu().openStore = [this] { storeWindows->showStore(); };
    // The size has not changed since setSize(), so JUCE would not call this by itself and the new
    // menu bar would stay without bounds.
    resized();
    SettingsManager::getInstance()->showSoundOutput = [this] { showSoundOutput(); };
}

// The second half of the start, run from the timer. The flag is set before the work, so a tick
// that arrives while the device is being opened returns at once instead of opening it twice.
void MainContentComponent::finishStart()
{
    if (startFinished)
        return;
    startFinished = true;

    openOutput();
    // The stage and the mixer, whose timer computes the levels, exist from here.
    ControllerWindowsContainer::getInstance();
    storeWindows->start();
}

// Opens two output channels and no input, from the saved state or, when there is none, on JUCE's
// default device. If another output than the saved one ends up playing, the user is told by a
// notice that goes away by itself.
void MainContentComponent::openOutput()
{
    JackMessages::quieten();
    const auto saved = AudioOutputState::load();
    setAudioChannels (0, 2, saved.get());
    if (saved == nullptr)
        return;
    // A saved state the device manager takes without opening anything (it reports no
    // error then) gives way to the default output.
    if (deviceManager.getCurrentAudioDevice() == nullptr)
        deviceManager.initialise (0, 2, nullptr, true);

    // The device manager falls back to the default output by itself and keeps the saved
    // choice for the next start: the output may only be unplugged.
    const auto wanted = AudioOutputPage::missingSavedOutput (deviceManager, *saved);
    if (wanted.isEmpty())
        return;
    const auto text = getCaption ("AUDIO_SAVED_OUTPUT_MISSING").replace ("%s", "\"" + wanted + "\"");
    juce::Logger::writeToLog ("Quintara: " + text);
    // The label is shared with checkOutput(), and a notice already on screen is not overwritten;
    // the log has received the text in either case.
    if (! outputProblem.isVisible())
    {
        outputProblem.setText (text, juce::dontSendNotification);
        outputProblem.setVisible (true);
        // An absolute time in milliseconds, compared in timerCallback(). A value of 0 means that
        // no notice is waiting to be removed.
        outputNoticeEndMs = juce::Time::getMillisecondCounterHiRes() + outputNoticeMs;
    }
}

void MainContentComponent::showSoundOutput()
{
    // A page over a device closed for not playing opens it again with the chosen output.
    AudioOutputPage::showModal (deviceManager);
    // With a device open, neither kind of notice applies any more. The deadline is dropped
    // together with the text, so that it cannot hide a later notice too early.
    if (deviceManager.getCurrentAudioDevice() != nullptr)
    {
        outputNoticeEndMs = 0.0;
        outputProblem.setVisible (false);
    }
}

// Swaps the buttons at once, without waiting for the engine. Their visibility is the window's own
// record of whether it plays: the play/pause key reads it to choose the direction, and the timer
// passes it to the practice tools.
void MainContentComponent::setPlaying (bool shouldPlay)
{
    labelledPlay->setVisible (! shouldPlay);
    labelledPause->setVisible (shouldPlay);

    if (shouldPlay)
    {
        InstrumentPlayer::getInstance()->play();
        practice->playStarted (isLoopOn());
    }
    else
        InstrumentPlayer::getInstance()->pause();
}

bool MainContentComponent::isPlayButtonShown() const
{
    return labelledPlay->isVisible();
}

// The toggle is set without notification, since a notification would arrive as a click in
// buttonClicked(), which calls this method again.
void MainContentComponent::showViews (bool shouldShow)
{
    orchestraButton.setToggleState (shouldShow, juce::dontSendNotification);
    ControllerWindowsContainer::getInstance()->setShown (shouldShow);
}

//==============================================================================
void MainContentComponent::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    engine.prepare (samplesPerBlockExpected, sampleRate);
    outputWatch.deviceStarted (sampleRate);
}

// Runs on the audio thread, so it must not block or touch components. The samples are counted
// whether or not a piece plays, so that checkOutput() judges the device and not the music.
void MainContentComponent::getNextAudioBlock (const juce::AudioSourceChannelInfo& bufferToFill)
{
    outputWatch.countBlock (bufferToFill.numSamples);
    engine.renderDeviceBlock (bufferToFill);
}

void MainContentComponent::releaseResources()
{
    // The watch gets 0 in place of a sample rate when the device stops; prepareToPlay() gives it
    // the real rate when one starts.
    outputWatch.deviceStarted (0.0);
    engine.release();
}

// Called on every timer tick. Only the verdicts silent and racing lead any further; with all
// others the device is left alone.
void MainContentComponent::checkOutput()
{
    const auto verdict = outputWatch.check (juce::Time::getMillisecondCounterHiRes() / 1000.0);
    if (verdict != OutputWatch::Verdict::silent && verdict != OutputWatch::Verdict::racing)
        return;

    // The device is closed: one that races keeps the audio thread spinning for nothing.
    auto* device = deviceManager.getCurrentAudioDevice();
    // The name is put together before the device is closed, because the device manager deletes the
    // device object on closing. It reads like ALSA "Speakers", or "?" when no device is open.
    const auto name = device != nullptr ? device->getTypeName() + " \"" + device->getName() + "\"" : juce::String ("?");
    juce::Logger::writeToLog ("Quintara: the sound output " + name
                              + (verdict == OutputWatch::Verdict::racing ? " takes sound faster than it can play it"
                                                                         : " never asks for sound")
                              + "; it is closed.");
    deviceManager.closeAudioDevice();
    // This notice stays: it replaces a passing one.
    outputNoticeEndMs = 0.0;
    outputProblem.setText (getCaption ("OUTPUT_DOES_NOT_PLAY").replace ("%s", name), juce::dontSendNotification);
    outputProblem.setVisible (true);
}

//==============================================================================
void MainContentComponent::paint (juce::Graphics& g)
{
    // timerCallback() waits for this flag before it opens the sound device, so the window is seen
    // before that slow step begins.
    painted = true;
    const auto face = juce::Rectangle<int> (1, 21, getWidth() - 2, 127);
    g.setColour (juce::Colour (faceColour));
    g.fillRect (face);
    g.setColour (juce::Colour (outlineColour));
    g.drawRect (face, 1);
}

// Places everything from the width alone; the height is a result, set here from the drawer. The
// outer groups keep to the edges and the transport buttons to the middle. At EdgeResizer's minimum
// width of 680 the row runs 25 to 155 for the knobs, 177 to 502 for the transport and 522 to 652
// for the score and orchestra, so a narrower window would soon make them overlap.
void MainContentComponent::resized()
{
    const int w = getWidth();
    // Left edge of a 35 pixel wide middle piece. The further 15 pixels taken off below centre the
    // 65 pixel cell: at width 680, c is 322 and the play cell spans 307 to 372, around 340.
    const float half = (float) w / 2.0f - 17.5f;
    const int c = (int) half;
    constexpr int rowY = 87, cellW = 65, cellH = 61;

    labelledVolume->setBounds (25, rowY, cellW, cellH);
    labelledSpeed->setBounds (90, rowY, cellW, cellH);
    labelledPlay->setBounds (c - 15, rowY, cellW, cellH);
    labelledPause->setBounds (c - 15, rowY, cellW, cellH);
    labelledRewind->setBounds ((int) (half - 65.0f) - 15, rowY, cellW, cellH);
    labelledFastForward->setBounds ((int) (half + 65.0f) - 15, rowY, cellW, cellH);
    labelledPreviousBar->setBounds ((int) (half - 130.0f) - 15, rowY, cellW, cellH);
    labelledNextBar->setBounds ((int) (half + 130.0f) - 15, rowY, cellW, cellH);
    labelledScore->setBounds ((int) ((float) w - 50.0f - 17.5f - 65.0f - 10.0f) - 15, rowY, cellW, cellH);
    labelledOrchestra->setBounds ((int) ((float) w - 50.0f - 17.5f - 10.0f) - 15, rowY, cellW, cellH);

    InstrumentPlayer::getInstance()->setBounds (5, 37, w, 60);
    if (menuBar != nullptr)
        menuBar->setBounds (18, 0, w - 36, 22);
    if (drawer != nullptr)
    {
        // Rounded up so that no part of a row is cut off, and never below 0, which would give the
        // drawer a negative height.
        const int h = (int) std::ceil (juce::jmax (drawer->getDrawerHeight(), 0.0f));
        drawer->setBounds (18, 147, w - 36, h);
        // The window follows the drawer; closed, it has its own height.
        const int wanted = drawerOpenness > 0.0f ? (int) (drawerOpenness * (float) h + (float) closedHeight - 2.0f) : closedHeight;
        // setSize() calls resized() again from inside itself. The wanted height does not depend on
        // the current one, so the second pass finds them equal and the recursion ends.
        if (getHeight() != wanted)
            setSize (w, wanted);
    }
    drawerButton.setBounds (7, 130, 15, 15);
    outputProblem.setBounds (18, 22, w - 36, 15);
    closePicture.setBounds (w - 16, 3, 12, 16);
    closeButton.setBounds (w - 18, 0, 17, 22);
    prefPicture.setBounds (4, 3, 12, 16);
    prefButton.setBounds (1, 0, 18, 22);
}

//==============================================================================
void MainContentComponent::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (EdgeResizer::isOverEdge (e.x, getWidth()) ? juce::MouseCursor::LeftRightResizeCursor
                                                              : juce::MouseCursor::NormalCursor);
}

void MainContentComponent::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
    {
        if (mainMenu != nullptr)
            mainMenu->showMenu (this);
        return;
    }

    // The mode is decided once, at the press, and holds until the button is released, even if the
    // pointer leaves the edge in between.
    resizeMode = EdgeResizer::modeForPress (e.x, getWidth());
    boundsAtMouseDown = getBounds();

    if (resizeMode == EdgeResizer::none)
        dragger.startDraggingComponent (this, e);
}

void MainContentComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (resizeMode == EdgeResizer::none)
    {
        dragger.dragComponent (this, e, nullptr);
        return;
    }

    // Screen positions are needed because the window moves under the pointer when its left edge is
    // dragged. The travel is the total since the press and is applied to the bounds saved then, so
    // steps do not add up: from a width of 800 at the right edge, a travel of -50 gives 750
    // however the pointer got there.
    const int dx = e.getScreenX() - e.getMouseDownScreenX();
    setBounds (EdgeResizer::boundsForDrag (resizeMode, boundsAtMouseDown, dx));
}

void MainContentComponent::mouseUp (const juce::MouseEvent&)
{
    resizeMode = EdgeResizer::none;
}

void MainContentComponent::userTriedToCloseWindow()
{
    quitApplication();
}

//==============================================================================
void MainContentComponent::exportPracticeMix()
{
    // The job is built before the user is asked anything, with the knob values passed as plain
    // numbers, so turning a knob later does not alter this export. That a piece is open, has
    // tracks and no export is running is checked by the command's condition in bindCommands(), not
    // here.
    auto* loader = GlobalPieceLoader::getInstance();
    const auto job = PracticeMixExport::snapshot (engine, juce::File (loader->getCurrentFolder()), loader->getPieceSettings(),
                                                  (int) speedKnob.getValue(), (float) volumeKnob.getValue());
    PracticeMixExport::chooseAndStart (job, loader->getCurrentPiece());
}

// Each binding names this window as its owner, which lets the destructor remove them together with
// unbind (this). The optional last function tells whether the command is available at the moment.
void MainContentComponent::bindCommands (CommandTable& commands)
{
    using C = CommandTable;
    commands.bind (C::playPause, this, [this] { setPlaying (labelledPlay->isVisible()); });
    commands.bind (C::volumeUp, this, [this] { labelledVolume->nudge (3.0); });
    commands.bind (C::volumeDown, this, [this] { labelledVolume->nudge (-3.0); });
    commands.bind (C::speedUp, this, [this] { labelledSpeed->nudge (5.0); });
    commands.bind (C::speedDown, this, [this] { labelledSpeed->nudge (-5.0); });

    // The buttons' own keys click them, with the button's feedback, while they are enabled.
    const std::pair<C::Id, juce::Button*> clicks[] = {
        { C::nextBar, &nextBarButton }, { C::previousBar, &previousBarButton }, { C::rewind, &rewindButton },
        { C::fastForward, &fastForwardButton }, { C::drawer, &drawerButton }, { C::score, &scoreButton },
        { C::orchestra, &orchestraButton },
    };
    // The lambdas copy the button's address and not a reference to the array, which ends with this
    // method. The buttons are members and outlive the bindings.
    for (auto [id, button] : clicks)
        commands.bind (id, this, [button] { button->triggerClick(); }, [button] { return button->isEnabled(); });

    // The destructor resets storeWindows well before it unbinds the commands; in between, this
    // condition makes the command unavailable.
    commands.bind (C::store, this, [this] { storeWindows->toggleStore(); }, [this] { return storeWindows != nullptr; });
    commands.bind (C::keyList, this, [] { KeyListWindow::getInstance()->toggle(); });
    commands.bind (C::exportMix, this, [this] { exportPracticeMix(); }, [] {
        return GlobalPieceLoader::getInstance()->isPieceOpen() && InstrumentPlayer::getInstance()->getNumTracks() > 0
            && ! PracticeMixExport::isRunning();
    });
    commands.bind (C::quit, this, [] { quitApplication(); });

    auto pieceOpen = [] { return GlobalPieceLoader::getInstance()->isPieceOpen(); };
    commands.bind (C::countIn, this, [this] { practice->toggleCountIn(); });
    commands.setTicked (C::countIn, [this] { return practice != nullptr && practice->isCountInOn(); });
    commands.bind (C::practiceTools, this, [this] { PracticePanel::show (*practice); }, pieceOpen);
    commands.bind (C::seatPlacement, this, [this] { practice->toggleSeat(); }, [this] { return practice != nullptr && practice->hasPiece(); });
    commands.setTicked (C::seatPlacement, [this] { return practice != nullptr && practice->isSeatOn(); });
}

//==============================================================================
void MainContentComponent::buttonClicked (juce::Button* button)
{
    auto* player = InstrumentPlayer::getInstance();

    // The wind buttons double the speed on each press: fast forward starts at 4, then 8, 16 and so
    // on up to 256, where it stays. Rewind does the same with negative values. Pressing the
    // opposite button does not slow down step by step: at -16, fast forward finds -32, which is
    // not above 4, and goes straight to 4.
    if (button == &playButton)
        setPlaying (true);
    else if (button == &pauseButton)
        setPlaying (false);
    else if (button == &nextBarButton)
        player->nextBar();
    else if (button == &previousBarButton)
        player->previousBar();
    else if (button == &rewindButton)
        player->setWind (2 * player->getWind() < -4 ? juce::jmax (-maxWindSpeed, 2 * player->getWind()) : -4);
    else if (button == &fastForwardButton)
        player->setWind (2 * player->getWind() > 4 ? juce::jmin (maxWindSpeed, 2 * player->getWind()) : 4);
    else if (button == &orchestraButton)
        showViews (! orchestraButton.getToggleState());
    else if (button == &closeButton)
        quitApplication();
    else if (button == &prefButton)
        SettingsManager::getInstance()->showPreferences();
    else if (button == &drawerButton)
        drawerOpen = ! drawerOpen; // the timer animates
    else if (button == &scoreButton)
        FileDropItem::openDocument (GlobalPieceLoader::getInstance()->mainScoreFile()); // refused with its reason, as in the drawer
}

// Both the piece loader and the metadata store report here. The sender is not looked at;
// everything is read afresh, so a repeated message sets the same button states again. Before the
// first piece is open, nothing is enabled.
void MainContentComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    auto* loader = GlobalPieceLoader::getInstance();
    if (! loader->isPieceOpen())
        return;
    practice->pieceOpened (loader->getCurrentPiece());

    for (auto* button : { &playButton, &rewindButton, &fastForwardButton, &drawerButton })
        button->setEnabled (true);

    // A piece without a bar map can still be played and wound, but has no bars to step through.
    const bool hasBars = BarNavigator::getInstance()->getNumBars() > 0;
    nextBarButton.setEnabled (hasBars);
    previousBarButton.setEnabled (hasBars);

    // Whether the score exists is tested only when a change is reported; a click on the button
    // asks the loader for the path again.
    scorePath = loader->mainScoreFile();
    scoreButton.setEnabled (scorePath.existsAsFile());

    // A user's own stereo recording has no orchestra to show.
    const bool hasOrchestra = ! loader->getCurrentPiece().isUser;
    orchestraButton.setEnabled (hasOrchestra);
    // The views are hidden for such a piece but not shown again by the next one: that one only
    // enables the button.
    if (! hasOrchestra)
        showViews (false);
}

// JUCE reports hovering, pressing and releasing here, and only isDown() counts for the colour. The
// null test is needed because setUp() attaches the listener before it makes the labelled control.
void MainContentComponent::buttonStateChanged (juce::Button* button)
{
    const std::pair<juce::Button*, PlayerLabeledButton*> navigation[] = {
        { &nextBarButton, labelledNextBar.get() }, { &previousBarButton, labelledPreviousBar.get() },
        { &rewindButton, labelledRewind.get() }, { &fastForwardButton, labelledFastForward.get() }
    };

    for (auto [navigationButton, labelled] : navigation)
        if (button == navigationButton && labelled != nullptr)
            labelled->setToggledColour (juce::Colour (button->isDown() ? heldCaptionColour : captionColour));
}

// Follows a knob while it turns. For the speed this is the first of two steps: the engine hears
// each value on the way, and requestStretching() follows when the drag ends.
void MainContentComponent::sliderValueChanged (juce::Slider* slider)
{
    if (slider == &volumeKnob)
        InstrumentPlayer::getInstance()->setTargetDb ((float) volumeKnob.getValue());
    else if (slider == &speedKnob)
        engine.setTempoPercent ((int) speedKnob.getValue());
}

// Sets the speed from a bookmark or a practice tool as if the knob had been turned and let go. The
// synchronous notification makes sliderValueChanged() run before requestStretching(). The value is
// read back from the knob because its range limits it: 50 becomes 33, and the engine must get 33
// too.
void MainContentComponent::setSpeedPercent (int percent)
{
    speedKnob.setValue ((double) percent, juce::sendNotificationSync);
    engine.requestStretching ((int) speedKnob.getValue());
}

void MainContentComponent::sliderDragEnded (juce::Slider* slider)
{
    if (slider != &speedKnob)
        return;

    // A knob let go near the middle jumps to 0, so normal speed is easy to find again: 5 and -5
    // become 0, while 6 stays. This holds for drags only; setSpeedPercent (3) keeps 3.
    if (std::abs (speedKnob.getValue()) < 6.0)
        speedKnob.setValue (0.0, juce::sendNotificationSync);
    engine.requestStretching ((int) speedKnob.getValue());
}

void MainContentComponent::layOutDrawer()
{
    // The button turns with the drawer around its own centre, by half a turn when fully open and a
    // quarter turn at 0.5.
    drawerButton.setTransform (juce::AffineTransform::rotation (drawerOpenness * juce::MathConstants<float>::pi,
                                                                (float) drawerButton.getBounds().getCentreX(),
                                                                (float) drawerButton.getBounds().getCentreY()));
    // Called by hand, since a change of drawerOpenness alone does not make JUCE lay out the
    // window; this is where its height follows.
    resized();
}

// Moves drawerOpenness one step towards what drawerOpen asks for, so a click halfway turns the
// movement round from where it is. The limits make the end values exactly 0 and 1; once there,
// neither branch runs and no tick lays out the window for nothing.
void MainContentComponent::animateDrawer()
{
    if (drawer == nullptr)
        return;

    if (drawerOpen && drawerOpenness < 1.0f)
    {
        drawer->setVisible (true);
        drawerOpenness = juce::jmin (drawerOpenness + 0.1f, 1.0f);
        layOutDrawer();
    }
    else if (! drawerOpen && drawerOpenness > 0.0f)
    {
        drawerOpenness = juce::jmax (drawerOpenness - 0.1f, 0.0f);
        layOutDrawer();
        // Hidden only after the last step, so that the drawer stays visible while it closes; on
        // opening it is shown before the first step.
        if (drawerOpenness <= 0.0f)
            drawer->setVisible (false);
    }
}

bool MainContentComponent::isLoopOn() const
{
    return engine.isLoopEnabled();
}

// One tick first finishes the start if it is due, then looks after the notice, the output and the
// practice tools, and at last brings the buttons and the drawer up to date.
void MainContentComponent::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounterHiRes();
    if (! startFinished && (painted || now - setUpMs > unpaintedStartMs))
        finishStart();
    if (outputNoticeEndMs > 0.0 && now > outputNoticeEndMs)
    {
        outputNoticeEndMs = 0.0;
        outputProblem.setVisible (false);
    }
    checkOutput();
    // The window's own playing state: the engine's follows a command a block or two later.
    practice->tick (! isPlayButtonShown(), isLoopOn() && (engine.isRangeActive() || engine.isInsideRange()));

    // The views can be shown or hidden without this button, so it copies their real state. They
    // are not created here, because until finishStart() has run they are not meant to exist.
    if (auto* views = ControllerWindowsContainer::getInstanceWithoutCreating())
        orchestraButton.setToggleState (views->isVisible(), juce::dontSendNotification);

    // The play button comes back when the piece stops by itself.
    const int state = InstrumentPlayer::getInstance()->getReferenceState();
    // Only a change of state counts. Right after a press on play the state may still be stopped
    // for a few ticks; acting on that value each time would put the play button back at once.
    if (state != shownTrackState)
    {
        shownTrackState = state;
        if (state == InstrumentTrack::stopped)
        {
            labelledPlay->setVisible (true);
            labelledPause->setVisible (false);
        }
        else if (state == InstrumentTrack::playing)
        {
            playButton.setEnabled (true);
        }
    }

    animateDrawer();
}
