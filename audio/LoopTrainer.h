#pragma once

#include <juce_core/juce_core.h>

#include "audio/AudioController.h"

#include <optional>

class InstrumentMapper;

/** The loop-pass trainers: while a loop plays over and over, each completed pass can
    step the speed toward a target and lower one mix node (a section, group or
    instrument) until it is silent, so a musician takes over its part pass by pass.

    A run starts when playback starts with the loop on (begin) and ends on stop, pause or
    leaving the loop (end). The class owns no transport: begin and passCompleted return
    the speed to set, which the player window puts on its speed knob and quintara-render
    hands to PlaybackEngine::setTempoPercent and requestStretching (both take
    toKnobPercent of it). The fade is applied here, to the node given to begin, through
    its volume value; end puts that value back exactly as begin found it, while the speed
    stays where the run left it.

    Speeds are whole percents of the recording's own speed (67 to 133, as far as the speed
    knob's -33..+33 reaches); volumes are decibels. Message thread, or the only thread of
    a command-line tool.
*/
class LoopTrainer
{
public:
    struct Settings
    {
        bool speedOn = false;
        /** The first pass plays at speedFrom; each pass after it moves speedStep closer to
            speedTo (up or down) and stays there once reached. */
        int speedFrom = 70, speedTo = 100, speedStep = 5;
        bool fadeOn = false;
        /** A mix node's name as the catalogue names it ("SECTION_STRINGS", "GROUP_HORNS",
            "INSTRUMENT_033"); may be empty while the fade is off. */
        juce::String fadeNode;
        /** How far the node goes down per completed pass, in decibels. */
        float fadeStepDb = 6.0f;

        bool operator== (const Settings& other) const;
        bool operator!= (const Settings& other) const { return ! operator== (other); }
    };

    static constexpr int minSpeedPercent = 67, maxSpeedPercent = 133;
    static constexpr int minSpeedStep = 1, maxSpeedStep = maxSpeedPercent - minSpeedPercent;
    static constexpr float minFadeStepDb = 1.0f, maxFadeStepDb = 24.0f;
    static constexpr int maxNodeNameLength = 64;
    /** Where a faded node ends: the bottom of the mixer's volume strips, below
        AudioController::silenceBelowDecibels, so the node is silent and its strip shows it. */
    static constexpr double silentDecibels = -50.0;
    static_assert (silentDecibels < AudioController::silenceBelowDecibels);

    LoopTrainer() = default;
    ~LoopTrainer();

    /** Takes settings that pass isValid (others are refused: false, nothing changes). A
        run under way keeps the settings it began with; the new ones count from the next
        begin. */
    bool setSettings (const Settings& newSettings);
    const Settings& getSettings() const noexcept { return settings; }

    /** True when either trainer is switched on. */
    bool isActive() const noexcept { return settings.speedOn || settings.fadeOn; }

    /** Starts a run (ending one under way first). fadeNode is the node settings.fadeNode
        names (findNode), or nullptr when there is none, which leaves the fade out; the
        node must outlive the run. Returns the speed to set, in percent of the recording's
        speed, while the speed trainer is on; none otherwise (nothing runs when neither
        trainer is on). */
    std::optional<int> begin (AudioController* fadeNode);

    /** The loop went round: lowers the fade node by one more step and returns the speed to
        set when it changed; none when no run is under way or the speed stays. */
    std::optional<int> passCompleted();

    /** Ends the run: the fade node's volume value is what begin found. Nothing happens
        when no run is under way. */
    void end();

    bool isRunning() const noexcept { return running; }
    /** The pass playing now, from 1; 0 while no run is under way. */
    int getPass() const noexcept { return running ? passesDone + 1 : 0; }
    /** The speed the run set last (percent of the recording's speed); none while no run is
        under way or the speed trainer is off. */
    std::optional<int> getSpeedPercent() const noexcept;

    //==============================================================================
    /** The value the speed knob, the bookmark's SPEED and PlaybackEngine::setTempoPercent
        take for a speed: its difference from the recording's own speed. */
    static constexpr int toKnobPercent (int speedPercent) noexcept { return speedPercent - 100; }

    /** Every value within its bounds, the node name valid or empty, and a name whenever the
        fade is on. */
    static bool isValid (const Settings& settings);

    /** Upper-case ASCII letters, digits and "_", 1 to maxNodeNameLength characters. */
    static bool isValidNodeName (const juce::String& name);

    /** A section, group or instrument node of the catalogue by its exact name; nullptr
        when the catalogue has none (tracks are never given). */
    static AudioController* findNode (const InstrumentMapper& catalogue, const juce::String& name);

    /** Strict readers of one value each: plain decimal digits without sign, blanks or
        exponent, within the bounds above; none for anything else. The fade step may have a
        fraction ("6", "4.5"). */
    static std::optional<int> parseSpeedPercent (const juce::String& text);
    static std::optional<int> parseSpeedStep (const juce::String& text);
    static std::optional<float> parseFadeStepDb (const juce::String& text);

    /** The command line's "FROM:TO:STEP" ("70:100:5"): base (or the default settings) with the speed trainer on and
        those three values; none when the text is anything else, a value is out of bounds
        or base itself does not pass isValid. */
    static std::optional<Settings> parseSpeedRamp (const juce::String& text, Settings base);
    static std::optional<Settings> parseSpeedRamp (const juce::String& text);
    /** The command line's "NODE:DB" ("SECTION_STRINGS:6"): base with the fade on, that node
        and that step (none as for parseSpeedRamp). The name is checked for its form only;
        findNode tells whether the catalogue has it. */
    static std::optional<Settings> parseFade (const juce::String& text, Settings base);
    static std::optional<Settings> parseFade (const juce::String& text);

private:
    bool nodeIsAlive() const;
    /** The user moved the node: the fade leaves it as it is from now on. */
    void letGoOfNode();
    void applyFade();

    Settings settings, runSettings;
    bool running = false;
    int passesDone = 0;
    int speedPercent = 100;

    AudioController* fadeNode = nullptr;
    juce::var volumeBefore;
    /** What the fade wrote last: a node found at another value was set by the user (the
        mixer, a bookmark), who keeps it; the fade stops there. */
    juce::var volumeWritten;
    double decibelsBefore = 0.0;
    bool fading = false;

    JUCE_DECLARE_NON_COPYABLE (LoopTrainer)
};
