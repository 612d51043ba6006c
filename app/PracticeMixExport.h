#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "audio/MixRenderer.h"
#include "audio/PlaybackEngine.h"
#include "pieces/PieceId.h"

#include <atomic>
#include <map>
#include <memory>

/** The practice mix: what the player plays now (the mix tree's gains, the master volume,
    the speed, and the loop range when the loop is on, else the whole piece) rendered
    offline into a WAV, FLAC or Ogg file at the piece's own rate, through the renderer that
    quintara-render uses.

    The player's state is taken when the user asks for the export (before the file is
    chosen), so changes made meanwhile do not reach the file. A second engine, whose tracks stay out of the catalogue, is built and
    deleted on the message thread and renders on a worker thread of low priority, while
    the player keeps playing. A window shows the progress and offers Cancel. The file is
    written under a temporary name beside the chosen one and takes the chosen name only
    when complete: a cancelled or failed export leaves nothing. Message thread, except
    run(). */
class PracticeMixExport : public juce::Component,
                          private juce::Thread,
                          private juce::Timer
{
public:
    /** What to render, taken from the player on the message thread. */
    struct Job
    {
        juce::File pieceFolder;
        PlaybackEngine::PieceSettings pieceSettings;
        /** The gain each file of the piece plays at now, by file name. */
        std::map<juce::String, float> gains;
        /** While the player listens from a seat: each file's seat gains (left, right), by
            file name; empty otherwise. */
        std::map<juce::String, std::pair<float, float>> seats;
        int speedPercent = 0;
        float volumeDb = 0.0f;
        /** The loop range as proportions of the piece, when the loop is on; else -1. */
        double loopLower = -1.0, loopUpper = -1.0;
    };

    /** The player's state now, for its open piece and its engine. */
    static Job snapshot (const PlaybackEngine& player, const juce::File& pieceFolder,
                         const PlaybackEngine::PieceSettings& settings, int speedPercent, float volumeDb);

    /** "COMPOSER - PIECE (practice mix).wav", from the piece's folder names. */
    static juce::String defaultFileName (const PieceId& piece);
    /** The folder the chooser opens in: the user's music folder (XDG), or home. */
    static juce::File defaultFolder();

    /** Asks where to save (a chooser that warns before replacing), refuses a file whose
        extension is not one of the renderer's with a message that lists them, and starts.
        Nothing happens while an export runs. */
    static void chooseAndStart (const Job& job, const PieceId& piece);
    /** Starts exporting to the file (whose extension was checked). */
    static void start (const Job& job, const juce::File& output);
    static bool isRunning() noexcept { return current != nullptr; }
    /** Stops an export that runs and waits for its thread: nothing is written and no one
        is told. The player window calls it before it goes. */
    static void cancelAndWait();
    static PracticeMixExport* getCurrent() noexcept { return current; }

    /** Builds the engine for the job, renders it into the file and deletes the engine: the
        whole export on the calling thread, for tests and quintara-render's comparison.
        Message thread. */
    static MixRenderer::Result renderNow (const Job& job, const juce::File& output, juce::String& error);

    /** Stops the render; the file is not written. */
    void cancel();
    double getProgress() const noexcept { return progress.load(); }

    /** Called on the message thread when an export ended: the file, or invalid when it was
        cancelled or failed (then with the reason, empty for a cancel). Tests listen. */
    static inline std::function<void (const juce::File& written, const juce::String& error)> onFinished;

    ~PracticeMixExport() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void userTriedToCloseWindow() override;

    static constexpr int blockSize = 1024;

private:
    PracticeMixExport (const Job& job, const juce::File& output);

    /** The engine holding the job's piece, prepared at its rate; null with the reason. */
    static std::unique_ptr<PlaybackEngine> makeEngine (const Job& job, juce::String& error);
    static MixRenderer::Settings settingsFor (const Job& job, const PlaybackEngine& engine);

    void run() override;
    void timerCallback() override;
    void finish();

    static PracticeMixExport* current;

    Job job;
    juce::File output;
    std::unique_ptr<juce::TemporaryFile> temporary;
    std::unique_ptr<PlaybackEngine> engine;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    std::shared_ptr<std::atomic<bool>> writeFailed = std::make_shared<std::atomic<bool>> (false);
    MixRenderer::Result result;
    juce::String failure;
    std::atomic<double> progress { 0.0 };
    double shownProgress = 0.0;
    juce::ProgressBar progressBar { shownProgress };
    juce::TextButton cancelButton;
    juce::Label title;
};
