#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "localisation/SectionShortcuts.h"

#include <functional>
#include <map>
#include <vector>

/** Every key of the player, in one table: what each command is called, which group of the
    key list it belongs to and which keys give it. The windows that act on a command bind
    it (the transport to play, the bookmark bar to its menu's items, and so on); the
    player window, the views window, the store windows and the key list hand their keys to
    keyPressed, which finds the command through JUCE's key mappings and runs its action.

    The section keys are the one exception to matching by key code: the top row counts by
    position, whatever the layout types there (SectionShortcuts), so a key of that row is
    turned into its digit before the mappings are asked. Message thread. */
class CommandTable : public juce::ApplicationCommandTarget, public juce::KeyListener
{
public:
    enum Id : juce::CommandID
    {
        playPause = 1,
        volumeUp,
        volumeDown,
        speedUp,
        speedDown,
        nextBar,
        previousBar,
        rewind,
        fastForward,
        toggleLoop,
        rangeLater,
        rangeEarlier,
        fromLater,
        fromEarlier,
        toLater,
        toEarlier,
        soloSection1, // ... to soloSection10 (the keys 1 to 9 and A)
        clearSolos = soloSection1 + 10,
        muteSection1, // ... to muteSection10 (Alt with the same keys)
        clearMutes = muteSection1 + 10,
        nextBookmark,
        previousBookmark,
        newBookmark,
        deleteBookmark,
        overwriteBookmark,
        saveBookmarkToList,
        newList,
        deleteList,
        saveListAs,
        exportList,
        bookmarkMenu,
        libraryMenu,
        drawer,
        score,
        orchestra,
        store,
        switchStageView,
        keyList,
        quit,
        exportMix,
        spotlightSection1, // ... to spotlightSection10 (Shift with the section keys)
        spotlightSection10 = spotlightSection1 + 9,
        countIn,
        practiceTools,
        seatPlacement
    };

    /** One row of the table. */
    struct Command
    {
        Id id;
        /** The group it is listed under ("KEYS_GROUP_..." caption keys). */
        const char* groupKey;
        /** What it does: a caption key, or for the sections a format caption key that the
            section's name completes. */
        const char* captionKey;
        juce::Array<juce::KeyPress> keys;
        /** The section a section command acts on (its caption key), or null. */
        const char* sectionKey = nullptr;
    };

    static CommandTable* getInstance();
    static CommandTable* getInstanceWithoutCreating() noexcept { return instance; }
    static void deleteInstance();

    /** The table, in the key list's order. */
    static const std::vector<Command>& commands();
    static const Command* find (juce::CommandID);

    /** Gives a command its action, and optionally when it can run (a command that cannot
        leaves its key to whatever else takes it). The latest binding of a command acts;
        unbind removes every binding of an owner, and the one before comes back. */
    void bind (Id, const void* owner, std::function<void()> perform, std::function<bool()> isActive = {});
    void unbind (const void* owner);

    /** The one entry for keys: true when a command took the key. A text box that can be
        typed into keeps every key but Tab and Alt+F4 while it has the keyboard. A key held
        down repeats only the commands that step (bars, volume, speed, the loop's bounds,
        bookmarks): the others act once per press. */
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;
    /** The same, for the commands that allowed accepts only. */
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin, const std::function<bool (Id)>& allowed);
    /** A key released: the next press of the held key acts again. */
    bool keyStateChanged (bool isKeyDown, juce::Component* origin) override;

    /** Whether a held key repeats the command. */
    static bool repeats (Id);
    /** The commands the store windows answer besides their own keys: playing, the store,
        the orchestra window, the key list and quitting. */
    static bool answersInStoreWindows (Id);

    /** A command that switches something on and off tells the menus its state. */
    void setTicked (Id, std::function<bool()> isOn);
    bool isTicked (Id) const;

    /** Runs a command as its key would; false when it is unbound or cannot run. */
    bool invoke (Id);
    bool canRun (Id);

    /** What the command is called, in the interface's language. */
    static juce::String nameOf (const Command&);
    /** A key as the key list and the menus show it, in the interface's language: "Ctrl+N",
        "Alt+Maj+→". The section keys show what the current layout's top row types. */
    juce::String describe (const juce::KeyPress&) const;
    /** The first key of a command, described; empty when it has none. */
    juce::String shortcutText (Id) const;

    /** Where the views window's Tab applies: the origin of the key being handled. */
    juce::Component* getCurrentOrigin() const noexcept { return currentOrigin; }

    SectionShortcuts& getSectionShortcuts() noexcept { return sectionShortcuts; }
    const SectionShortcuts& getSectionShortcuts() const noexcept { return sectionShortcuts; }
    juce::ApplicationCommandManager& getCommandManager() noexcept { return manager; }

    static bool keysBelongToTextEntry (const juce::KeyPress&);

    // ApplicationCommandTarget
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>&) override;
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) override;
    bool perform (const InvocationInfo&) override;

private:
    CommandTable();
    ~CommandTable() override;

    struct Binding
    {
        juce::CommandID id;
        const void* owner;
        std::function<void()> perform;
        std::function<bool()> isActive;
    };
    const Binding* bindingFor (juce::CommandID) const;

    static CommandTable* instance;

    juce::ApplicationCommandManager manager;
    SectionShortcuts sectionShortcuts;
    std::vector<Binding> bindings;
    std::map<juce::CommandID, std::function<bool()>> ticks;
    juce::Component* currentOrigin = nullptr;
    /** The last key that ran a command that does not repeat, and when (ms): its auto-repeats
        are swallowed until it is released. */
    juce::KeyPress heldKey;
    juce::Component* heldKeyOrigin = nullptr;
    juce::uint32 heldKeyPressedAt = 0;
    /** Longer than the X server's delay before it repeats a held key (660 ms by default). */
    static constexpr juce::uint32 repeatWindowMs = 1000;
};
