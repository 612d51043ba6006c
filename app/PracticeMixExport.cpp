/*
 * Renders the practice mix into an audio file in the background while a small window shows the
 * progress. A Job freezes the player's state, a chooser gives the target, and start() makes an
 * object that owns itself. Its constructor builds a second engine and a writer on a temporary
 * file, then starts the thread; run() only renders. A timer on the message thread copies the
 * progress and, once the thread has ended, calls finish(), which puts the file in place, reports
 * and deletes the object. The static pointer to the current export keeps a second one from
 * starting, and renderNow() takes the same engine and settings through without window or thread.
 */
#include "app/PracticeMixExport.h"

#include "core/SafePath.h"
#include "localisation/Captions.h"
#include "pieces/ui/library/UserDialogs.h"

// Set by the constructor and cleared by the destructor, so isRunning() stays true from the first
// step of an export until its object is gone.
PracticeMixExport* PracticeMixExport::current = nullptr;

namespace
{
constexpr juce::uint32 backgroundColour = 0xFF232A30;
// The timer both moves the bar and notices the thread's end, so finish() can come about this long
// after the last block.
constexpr int checkPeriodMs = 100;
} // namespace

//==============================================================================
PracticeMixExport::Job PracticeMixExport::snapshot (const PlaybackEngine& player, const juce::File& pieceFolder,
                                                    const PlaybackEngine::PieceSettings& settings, int speedPercent,
                                                    float volumeDb)
{
    Job job;
    job.pieceFolder = pieceFolder;
    job.pieceSettings = settings;
    job.speedPercent = speedPercent;
    job.volumeDb = volumeDb;
    // Gains and seats are stored by file name, not by track index, because makeEngine() looks them
    // up in tracks that another engine has loaded.
    for (int i = 0; i < player.getNumTracks(); ++i)
        if (const auto* track = player.getTrack (i))
        {
            job.gains[track->getFile().getFileName()] = track->effectiveGain();
            if (player.isSeatPlacementOn())
                job.seats[track->getFile().getFileName()] = { track->getSeatLeft(), track->getSeatRight() };
        }
    // With the loop off both bounds keep their -1, which makeEngine() and settingsFor() take as
    // the whole piece.
    if (player.isLoopEnabled())
    {
        job.loopLower = player.getLoopLower();
        job.loopUpper = player.getLoopUpper();
    }
    return job;
}

juce::String PracticeMixExport::defaultFileName (const PieceId& piece)
{
    // Folder names use underscores for spaces: "Trio_in_C" becomes "Trio in C". Characters that a
    // file name may not hold are dropped afterwards, once both names are joined.
    const auto readable = [] (const juce::String& folderName) { return folderName.replaceCharacter ('_', ' ').trim(); };
    return juce::File::createLegalFileName (readable (piece.composerName) + " - " + readable (piece.pieceName)
                                            + " (practice mix).wav");
}

juce::File PracticeMixExport::defaultFolder()
{
    const auto music = juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    return music.isDirectory() ? music : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

void PracticeMixExport::chooseAndStart (const Job& job, const PieceId& piece)
{
    if (isRunning())
        return;
    // The proposed name is made of the piece's folder names, which packages choose: it meets
    // the folder through the one join that refuses "~"-led and other unsafe names.
    auto proposed = SafePath::join (defaultFolder(), defaultFileName (piece));
    // An empty File means that the join refused the name. The fixed name holds nothing taken from
    // the package, so it needs no such check.
    if (proposed == juce::File())
        proposed = defaultFolder().getChildFile ("practice mix.wav");
    // The callback keeps its own copy of the job, so the state rendered is that of the request,
    // however long the choice takes. It asks isRunning() again because another export can have
    // started in between.
    UserDialogs::get().chooseSaveFile (getCaption ("EXPORT_CHOOSER_TITLE"), proposed,
                                       "*.wav;*.flac;*.ogg", [job] (const juce::File& chosen) {
                                           if (chosen == juce::File() || isRunning())
                                               return;
                                           // The comparison ignores case, so an ending typed in
                                           // capitals passes like the same one in small letters.
                                           if (! MixRenderer::extensions().contains (chosen.getFileExtension(), true))
                                           {
                                               UserDialogs::get().tell (juce::MessageBoxIconType::WarningIcon,
                                                                        getCaption ("EXPORT_CHOOSER_TITLE"),
                                                                        getCaption ("EXPORT_WRONG_EXTENSION")
                                                                            .replace ("%s", MixRenderer::extensions().joinIntoString (", ")));
                                               return;
                                           }
                                           start (job, chosen);
                                       });
}

std::unique_ptr<PlaybackEngine> PracticeMixExport::makeEngine (const Job& job, juce::String& error)
{
    auto engine = std::make_unique<PlaybackEngine>();
    // Faster than real time: the files are read on the rendering thread.
    engine->setReadAhead (false);
    engine->setOfflineRendering (true);
    engine->setDetachedGains (job.gains);
    // The folder is loaded before the steps below: the seats need existing tracks, and the sample
    // rate is known only from the loaded piece.
    const auto report = engine->loadFolder (job.pieceFolder.getChildFile ("Audio Files"), job.pieceSettings);
    // Without a track or a rate there is nothing to prepare or to open a writer with. The folder's
    // path serves as the reason, which finish() shows under its caption.
    if (report.numTracks == 0 || engine->getPieceSampleRate() <= 0.0)
    {
        error = job.pieceFolder.getFullPathName();
        return nullptr;
    }
    // The tracks are detached from the mix tree: each keeps the seat it plays from now.
    if (! job.seats.empty())
    {
        for (int i = 0; i < engine->getNumTracks(); ++i)
            if (auto* track = engine->getTrack (i))
                if (const auto seat = job.seats.find (track->getFile().getFileName()); seat != job.seats.end())
                    track->setSeatGains (seat->second.first, seat->second.second);
        engine->setSeatPlacement (true);
    }
    // The piece's own rate, whatever the device runs at.
    engine->prepare (blockSize, engine->getPieceSampleRate());
    // Keep this test equal to the one in settingsFor(). It rejects the -1 bounds and also an empty
    // range, such as 0.5 to 0.5, and both then render the whole piece.
    if (job.loopLower >= 0.0 && job.loopUpper > job.loopLower)
    {
        engine->setLoopRange (job.loopLower, job.loopUpper);
        engine->setLoopEnabled (false); // one pass: the renderer stops at the range's end
    }
    return engine;
}

MixRenderer::Settings PracticeMixExport::settingsFor (const Job& job, const PlaybackEngine& engine)
{
    MixRenderer::Settings settings;
    settings.sampleRate = engine.getPieceSampleRate();
    settings.blockSize = blockSize;
    settings.speedPercent = job.speedPercent;
    settings.volumeDb = job.volumeDb;
    if (job.loopLower >= 0.0 && job.loopUpper > job.loopLower)
    {
        // The bounds are proportions and the renderer wants sample positions: with a length of
        // 1,000,000, a loop from 0.25 to 0.5 gives 250,000 to 500,000.
        const auto length = (double) engine.getLength();
        settings.start = (juce::int64) std::llround (job.loopLower * length);
        settings.end = (juce::int64) std::llround (job.loopUpper * length);
    }
    return settings;
}

// Unlike the windowed export this writes straight into the given file, with no temporary one, and
// blocks until the render is over. The error text of the result tells the stage that failed:
// "load", "open", "write" or the renderer's own.
MixRenderer::Result PracticeMixExport::renderNow (const Job& job, const juce::File& output, juce::String& error)
{
    auto engine = makeEngine (job, error);
    if (engine == nullptr)
        return { 0, false, "load" };
    std::shared_ptr<std::atomic<bool>> writeFailed;
    auto writer = MixRenderer::createWriter (output, engine->getPieceSampleRate(), 24, error, writeFailed);
    if (writer == nullptr)
        return { 0, false, "open" };
    auto result = MixRenderer::render (*engine, settingsFor (job, *engine), *writer);
    // The writer must go before the check below, since deleting it completes the file. The failure
    // flag is shared, so it can still be read afterwards.
    writer.reset();
    engine.reset();
    if (result.error.isEmpty() && ! result.cancelled && (writeFailed->load() || ! MixRenderer::holdsFrames (output, result.frames)))
        result.error = "write";
    return result;
}

// Deletes the object without passing through finish(), so neither a message nor onFinished
// follows. With no export the pointer is null and the delete does nothing.
void PracticeMixExport::cancelAndWait()
{
    // The destructor stops the thread and removes the unfinished file.
    delete current;
}

void PracticeMixExport::start (const Job& job, const juce::File& output)
{
    if (isRunning())
        return;
    new PracticeMixExport (job, output); // owns itself until it ends
}

//==============================================================================
PracticeMixExport::PracticeMixExport (const Job& j, const juce::File& file)
    : juce::Thread ("practice mix export"), job (j), output (file)
{
    current = this;
    setName ("Practice Mix Export");

    title.setText (getCaption ("EXPORT_TITLE") + "\n" + output.getFileName(), juce::dontSendNotification);
    title.setColour (juce::Label::textColourId, juce::Colours::white);
    title.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (title);
    progressBar.setPercentageDisplay (true);
    addAndMakeVisible (progressBar);
    cancelButton.setButtonText (getCaption ("CANCEL"));
    cancelButton.onClick = [this] { cancel(); };
    addAndMakeVisible (cancelButton);
    setSize (440, 150);

    // Without a display the window is left off the desktop and the export still runs.
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
    {
        setCentrePosition (display->userArea.getCentre());
        addToDesktop (juce::ComponentPeer::windowHasDropShadow | juce::ComponentPeer::windowAppearsOnTaskbar);
        setVisible (true);
        toFront (false);
    }

    juce::String error;
    engine = makeEngine (job, error);
    // JUCE places the temporary file in the target's folder and keeps its extension, so the
    // finished file can take the target's place by a rename.
    temporary = std::make_unique<juce::TemporaryFile> (output);
    if (engine != nullptr)
        writer = MixRenderer::createWriter (temporary->getFile(), engine->getPieceSampleRate(), 24, error, writeFailed);
    // The object cannot delete itself inside its constructor. It marks the result "open", for a
    // failed load too, and starts the timer without a thread, so the first tick goes to finish().
    if (engine == nullptr || writer == nullptr)
    {
        failure = error.isNotEmpty() ? error : output.getFullPathName();
        result.error = "open";
        startTimer (checkPeriodMs); // ends at once, on the message loop
        return;
    }

    // Started last, because run() uses the engine and the writer without checking them.
    startThread (juce::Thread::Priority::background);
    startTimer (checkPeriodMs);
}

PracticeMixExport::~PracticeMixExport()
{
    // The order matters: the thread uses the engine and the writer, so it is stopped first, and
    // the writer closes the file before the temporary file is deleted. After finish() the writer
    // and engine are already gone and their resets do nothing.
    stopThread (10000);
    writer.reset();
    engine.reset();
    temporary.reset(); // deletes the unfinished file
    if (current == this)
        current = nullptr;
}

// Worker thread. The result needs no lock, since finish() reads it only after the thread has
// ended; the progress is read during the render and is therefore atomic.
void PracticeMixExport::run()
{
    MixRenderer::Hooks hooks;
    hooks.keepGoing = [this] (double done) {
        progress.store (done);
        return ! threadShouldExit();
    };
    result = MixRenderer::render (*engine, settingsFor (job, *engine), *writer, hooks);
}

// Only raises the flag that keepGoing returns to the renderer. The window stays until the timer
// sees the thread gone.
void PracticeMixExport::cancel()
{
    signalThreadShouldExit();
}

void PracticeMixExport::timerCallback()
{
    // The progress bar holds a reference to a plain double, so the atomic value is copied here, on
    // the thread that paints.
    shownProgress = progress.load();
    if (isThreadRunning())
        return;
    // Stopped first so that finish() runs once; it deletes this object, so nothing may follow the
    // call.
    stopTimer();
    finish();
}

void PracticeMixExport::finish()
{
    // The file is complete once its writer is gone.
    writer.reset();
    engine.reset();

    juce::File written;
    juce::String error;
    // The order picks the message. A cancel comes first, because its short file would otherwise
    // count as a failure. The target is replaced only after the temporary file has passed the
    // frame check.
    if (result.cancelled)
        error = {};
    else if (result.error == "open")
        error = getCaption ("EXPORT_CANNOT_START").replace ("%s", output.getFullPathName()) + "\n" + failure;
    else if (result.error.isNotEmpty() || writeFailed->load() || ! MixRenderer::holdsFrames (temporary->getFile(), result.frames))
        error = getCaption ("EXPORT_FAILED").replace ("%s", output.getFullPathName());
    else if (! temporary->overwriteTargetFileWithTemporary())
        error = getCaption ("EXPORT_FAILED").replace ("%s", output.getFullPathName());
    else
        written = output;

    setVisible (false);
    if (error.isNotEmpty())
        UserDialogs::get().tell (juce::MessageBoxIconType::WarningIcon, getCaption ("EXPORT_CHOOSER_TITLE"), error);
    // The object still exists here, so isRunning() is true inside the callback and a start() made
    // from it does nothing.
    if (onFinished)
        onFinished (written, error);
    delete this;
}

void PracticeMixExport::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
}

void PracticeMixExport::resized()
{
    auto area = getLocalBounds().reduced (16);
    title.setBounds (area.removeFromTop (48));
    area.removeFromTop (8);
    progressBar.setBounds (area.removeFromTop (24));
    area.removeFromTop (14);
    cancelButton.setBounds (area.removeFromTop (28).withSizeKeepingCentre (120, 28));
}

void PracticeMixExport::userTriedToCloseWindow()
{
    cancel();
}
