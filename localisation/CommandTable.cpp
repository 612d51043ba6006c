/*
 * Builds the fixed table of commands and default keys, then turns key presses and direct calls
 * into the actions that windows have bound. A press goes from keyPressed through the text-box
 * check and the section translation to JUCE's key mappings, and the manager then calls back into
 * getCommandInfo and perform. Both read the bindings list, which bind and unbind change while the
 * program runs, so a command with no binding does nothing. The table itself holds no actions, and
 * its order is the order in which commands are registered.
 */
#include "localisation/CommandTable.h"

#include "localisation/Captions.h"

// Set by the constructor and cleared by the destructor, so it is null before the first getInstance
// and again after deleteInstance.
CommandTable* CommandTable::instance = nullptr;

namespace
{
using Key = juce::KeyPress;
using Mods = juce::ModifierKeys;

// Plain ints, so that they combine with | before key() wraps them. JUCE's commandModifier is Ctrl
// everywhere but on Apple systems.
constexpr int ctrl = Mods::commandModifier;
constexpr int alt = Mods::altModifier;
constexpr int shift = Mods::shiftModifier;

// The text character is left at 0, which JUCE's KeyPress comparison treats as matching any. It
// also ignores the case of plain letters, so 'K' here matches a typed "k".
Key key (int code, int modifiers = 0) { return Key (code, Mods (modifiers), 0); }

/** JUCE's X11 peer never gives the numberPad codes: it turns the keypad's keys into the
    main keyboard's (its plus is "+", its digits are digits), and its minus into the keysym
    "hyphen". Nor does it give the media keys' codes (playKey and the others): the table
    holds only keys that the peer can deliver. */
constexpr int keypadMinusOnX11 = 0xAD;

// Rows are listed group by group, whatever the order of their ids. A key with its modifiers may
// stand in one row only, because the mappings return the first command that holds it. Rows without
// a fifth value get a null sectionKey.
std::vector<CommandTable::Command> makeTable()
{
    using C = CommandTable;
    std::vector<C::Command> table {
        { C::playPause, "KEYS_GROUP_PLAYING", "KEY_PLAY_PAUSE", { key (Key::spaceKey) } },
        { C::volumeUp, "KEYS_GROUP_PLAYING", "KEY_VOLUME_UP", { key (Key::upKey, ctrl) } },
        { C::volumeDown, "KEYS_GROUP_PLAYING", "KEY_VOLUME_DOWN", { key (Key::downKey, ctrl) } },
        // "=" is shifted on some layouts (a German keyboard's Shift+0), "+" on others.
        { C::speedUp, "KEYS_GROUP_PLAYING", "KEY_SPEED_UP", { key ('=', ctrl), key ('=', ctrl | shift), key ('+', ctrl), key ('+', ctrl | shift) } },
        { C::speedDown, "KEYS_GROUP_PLAYING", "KEY_SPEED_DOWN", { key ('-', ctrl) } },
        { C::exportMix, "KEYS_GROUP_PLAYING", "KEY_EXPORT_MIX", { key ('E', ctrl) } },
        { C::countIn, "KEYS_GROUP_PLAYING", "KEY_COUNT_IN", { key ('K') } },
        { C::seatPlacement, "KEYS_GROUP_PLAYING", "KEY_SEAT", { key ('H') } },

        { C::nextBar, "KEYS_GROUP_MOVING", "KEY_NEXT_BAR", { key (Key::rightKey) } },
        { C::previousBar, "KEYS_GROUP_MOVING", "KEY_PREVIOUS_BAR", { key (Key::leftKey) } },
        { C::fastForward, "KEYS_GROUP_MOVING", "KEY_FAST_FORWARD", { key (Key::rightKey, ctrl) } },
        { C::rewind, "KEYS_GROUP_MOVING", "KEY_REWIND", { key (Key::leftKey, ctrl) } },

        { C::toggleLoop, "KEYS_GROUP_LOOP", "KEY_LOOP", { key ('L') } },
        // Ctrl does not matter with Alt+Shift.
        { C::rangeLater, "KEYS_GROUP_LOOP", "KEY_RANGE_LATER", { key (Key::rightKey, alt | shift), key (Key::rightKey, alt | shift | ctrl) } },
        { C::rangeEarlier, "KEYS_GROUP_LOOP", "KEY_RANGE_EARLIER", { key (Key::leftKey, alt | shift), key (Key::leftKey, alt | shift | ctrl) } },
        { C::fromLater, "KEYS_GROUP_LOOP", "KEY_FROM_LATER", { key (Key::rightKey, shift) } },
        { C::fromEarlier, "KEYS_GROUP_LOOP", "KEY_FROM_EARLIER", { key (Key::leftKey, shift) } },
        { C::toLater, "KEYS_GROUP_LOOP", "KEY_TO_LATER", { key (Key::rightKey, alt) } },
        { C::toEarlier, "KEYS_GROUP_LOOP", "KEY_TO_EARLIER", { key (Key::leftKey, alt) } },
    };

    const std::vector<C::Command> bookmarks {
        { C::nextBookmark, "KEYS_GROUP_BOOKMARKS", "KEY_NEXT_BOOKMARK", { key ('-'), key (keypadMinusOnX11) } },
        // As for the speed: "=" and "+" with or without Shift, as the layout types them (the
        // keypad's plus is an unshifted "+", a US keyboard's Shift+= a shifted one).
        { C::previousBookmark, "KEYS_GROUP_BOOKMARKS", "KEY_PREVIOUS_BOOKMARK", { key ('='), key ('=', shift), key ('+'), key ('+', shift) } },
        { C::bookmarkMenu, "KEYS_GROUP_BOOKMARKS", "KEY_BOOKMARK_MENU", { key ('B') } },
        { C::newBookmark, "KEYS_GROUP_BOOKMARKS", "MENU_CREATE_BOOKMARK", { key ('N', ctrl) } },
        { C::overwriteBookmark, "KEYS_GROUP_BOOKMARKS", "MENU_OVERWRITE_CURRENT_BOOKMARK", { key ('S', ctrl) } },
        { C::deleteBookmark, "KEYS_GROUP_BOOKMARKS", "MENU_DELETE_CURRENT_BOOKMARK", { key (Key::backspaceKey, ctrl) } },
        { C::saveBookmarkToList, "KEYS_GROUP_BOOKMARKS", "MENU_SAVE_CURRENT_BOOKMARK_TO_BOOKMARK_LIST", { key ('L', ctrl) } },
        { C::newList, "KEYS_GROUP_BOOKMARKS", "MENU_CREATE_NEW_BOOKMARK_LIST", { key ('N', ctrl | shift) } },
        { C::saveListAs, "KEYS_GROUP_BOOKMARKS", "MENU_SAVE_CURRENT_BOOKMARK_LIST_AS", { key ('S', ctrl | shift) } },
        { C::exportList, "KEYS_GROUP_BOOKMARKS", "MENU_EXPORT_CURRENT_BOOKMARK_LIST", { key ('E', ctrl | shift) } },
        { C::deleteList, "KEYS_GROUP_BOOKMARKS", "MENU_DELETE_CURRENT_BOOKMARK_LIST", { key (Key::backspaceKey, ctrl | shift) } },
    };
    // Appended here so that the bookmark rows come after the loop rows and before the sections.
    table.insert (table.end(), bookmarks.begin(), bookmarks.end());

    // The sections of the keys 1 to 9 and A, in the catalogue's order for them.
    static const char* const sections[] = { "SECTION_WOODWINDS", "SECTION_SAXES", "SECTION_BRASSES", "SECTION_PERCUSSION",
                                            "SECTION_STRINGS", "SECTION_HARPS", "SECTION_KEYBOARDS", "SECTION_SOLO_STRINGS",
                                            "SECTION_REDUCTIONS", "SECTION_AMBIENCE" };
    // The ids are computed, so the enum must keep ten consecutive values free from soloSection1.
    // For i = 0 this gives soloSection1 on '1'; for i = 8, '9'; for i = 9, the tenth section on
    // 'A', as '0' is taken by the clearing command.
    for (int i = 0; i < 10; ++i)
        table.push_back ({ (C::Id) (C::soloSection1 + i), "KEYS_GROUP_SECTIONS", "KEY_SOLO_SECTION", { key (i < 9 ? '1' + i : 'A') }, sections[i] });
    table.push_back ({ C::clearSolos, "KEYS_GROUP_SECTIONS", "KEY_CLEAR_SOLOS", { key ('0') } });
    // The same keys and section order with Alt. The enum puts clearMutes ten after muteSection1,
    // so i = 9 gives the last id before it.
    for (int i = 0; i < 10; ++i)
        table.push_back ({ (C::Id) (C::muteSection1 + i), "KEYS_GROUP_SECTIONS", "KEY_MUTE_SECTION", { key (i < 9 ? '1' + i : 'A', alt) }, sections[i] });
    table.push_back ({ C::clearMutes, "KEYS_GROUP_SECTIONS", "KEY_CLEAR_MUTES", { key ('0', alt) } });
    // Shift+0 is left free: on a German keyboard it types "=".
    for (int i = 0; i < 10; ++i)
        table.push_back ({ (C::Id) (C::spotlightSection1 + i), "KEYS_GROUP_SECTIONS", "KEY_SPOTLIGHT_SECTION", { key (i < 9 ? '1' + i : 'A', shift) }, sections[i] });

    const std::vector<C::Command> windows {
        { C::libraryMenu, "KEYS_GROUP_WINDOWS", "KEY_LIBRARY_MENU", { key ('C') } },
        { C::drawer, "KEYS_GROUP_WINDOWS", "KEY_DRAWER", { key ('D') } },
        { C::score, "KEYS_GROUP_WINDOWS", "KEY_SCORE", { key ('S') } },
        { C::orchestra, "KEYS_GROUP_WINDOWS", "KEY_ORCHESTRA", { key ('O') } },
        { C::switchStageView, "KEYS_GROUP_WINDOWS", "KEY_SWITCH_STAGE_VIEW", { key (Key::tabKey) } },
        { C::store, "KEYS_GROUP_WINDOWS", "KEY_STORE", { key ('M') } },
        // "?" is shifted on most layouts and not on some: both count.
        { C::keyList, "KEYS_GROUP_WINDOWS", "KEY_LIST", { key (Key::F1Key), key ('?'), key ('?', shift) } },
        { C::practiceTools, "KEYS_GROUP_WINDOWS", "MENU_PRACTICE", { key ('P', ctrl) } },
        { C::quit, "KEYS_GROUP_WINDOWS", "KEY_QUIT", { key (Key::F4Key, alt) } },
    };
    table.insert (table.end(), windows.begin(), windows.end());
    return table;
}
} // namespace

CommandTable* CommandTable::getInstance()
{
    if (instance == nullptr)
        instance = new CommandTable();
    return instance;
}

// Deleting null does nothing, so this may be called twice. A getInstance afterwards makes a new
// object with no bindings or ticks.
void CommandTable::deleteInstance()
{
    delete instance;
}

CommandTable::CommandTable()
{
    instance = this;
    // Calls back into getAllCommands and getCommandInfo at once. Nothing is bound yet, so every
    // command registers as inactive; that does no harm, since JUCE asks for the state again at
    // each invocation.
    manager.registerAllCommandsForTarget (this);
    // The manager's search for a target starts here instead of at the focused component.
    manager.setFirstCommandTarget (this);
}

CommandTable::~CommandTable()
{
    // The manager holds a bare pointer to this object, so it is dropped before the members are
    // destroyed.
    manager.setFirstCommandTarget (nullptr);
    if (instance == this)
        instance = nullptr;
}

const std::vector<CommandTable::Command>& CommandTable::commands()
{
    // Built on the first call and never changed, so the pointers that find returns stay valid.
    static const auto table = makeTable();
    return table;
}

const CommandTable::Command* CommandTable::find (juce::CommandID id)
{
    for (const auto& command : commands())
        if (command.id == id)
            return &command;
    return nullptr;
}

// Binding again with the same owner replaces that owner's action and moves it to the end. If A
// binds playPause, then B, then A again, A's new action runs, and B's comes back once A unbinds.
// The functions are kept until then, so an owner must unbind before anything they capture is
// destroyed.
void CommandTable::bind (Id id, const void* owner, std::function<void()> perform, std::function<bool()> isActive)
{
    // The latest binding acts; an earlier owner's comes back when the later one unbinds.
    bindings.erase (std::remove_if (bindings.begin(), bindings.end(),
                                    [id, owner] (const Binding& b) { return b.id == id && b.owner == owner; }),
                    bindings.end());
    bindings.push_back ({ id, owner, std::move (perform), std::move (isActive) });
}

void CommandTable::unbind (const void* owner)
{
    bindings.erase (std::remove_if (bindings.begin(), bindings.end(), [owner] (const Binding& b) { return b.owner == owner; }),
                    bindings.end());
}

// Searches from the newest binding back. The pointer leads into the vector, so it must not be kept
// across a bind or unbind.
const CommandTable::Binding* CommandTable::bindingFor (juce::CommandID id) const
{
    for (auto it = bindings.rbegin(); it != bindings.rend(); ++it)
        if (it->id == id)
            return &*it;
    return nullptr;
}

// Only the newest binding is asked: when its isActive says no, the command cannot run, even if an
// older binding could. No isActive means it can run whenever it has an action.
bool CommandTable::canRun (Id id)
{
    const auto* binding = bindingFor (id);
    return binding != nullptr && binding->perform != nullptr && (binding->isActive == nullptr || binding->isActive());
}

// An empty function removes the entry, so isTicked can call whatever it finds without testing it.
void CommandTable::setTicked (Id id, std::function<bool()> isOn)
{
    if (isOn)
        ticks[id] = std::move (isOn);
    else
        ticks.erase (id);
}

bool CommandTable::isTicked (Id id) const
{
    const auto found = ticks.find (id);
    return found != ticks.end() && found->second();
}

bool CommandTable::invoke (Id id)
{
    if (! canRun (id))
        return false;
    // The false asks for a synchronous call: the action has finished when this returns. The
    // held-key record is not touched.
    return manager.invokeDirectly (id, false);
}

bool CommandTable::keysBelongToTextEntry (const juce::KeyPress& key)
{
    // With no focused component the cast gives null, and the key is free for commands.
    auto* editor = dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent());
    if (editor == nullptr || editor->isReadOnly() || ! editor->isShowing())
        return false;
    // Tab still moves on, and Alt+F4 still quits.
    return ! key.isKeyCode (juce::KeyPress::tabKey) && key != juce::KeyPress (juce::KeyPress::F4Key, juce::ModifierKeys::altModifier, 0);
}

// A command not listed acts once per press. A switch such as toggleLoop must stay out, or holding
// its key would flip it back and forth.
bool CommandTable::repeats (Id id)
{
    switch (id)
    {
        case volumeUp: case volumeDown: case speedUp: case speedDown: case nextBar: case previousBar:
        case rangeLater: case rangeEarlier: case fromLater: case fromEarlier: case toLater: case toEarlier:
        case nextBookmark: case previousBookmark:
            return true;
        default:
            return false;
    }
}

bool CommandTable::answersInStoreWindows (Id id)
{
    switch (id)
    {
        case playPause: case volumeUp: case volumeDown: case speedUp: case speedDown: case store: case orchestra:
        case keyList: case quit:
            return true;
        default:
            return false;
    }
}

// JUCE does not say which key was released, so any release clears the record. Returning false lets
// other listeners see the change too.
bool CommandTable::keyStateChanged (bool isKeyDown, juce::Component*)
{
    if (! isKeyDown)
        heldKey = {};
    return false;
}

bool CommandTable::keyPressed (const juce::KeyPress& pressed, juce::Component* origin)
{
    // An empty function means that no command is filtered out.
    return keyPressed (pressed, origin, {});
}

bool CommandTable::keyPressed (const juce::KeyPress& pressed, juce::Component* origin, const std::function<bool (Id)>& allowed)
{
    // A text box that has the keyboard keeps every key: one it does not take (Alt+5, say)
    // goes nowhere rather than to a command.
    if (keysBelongToTextEntry (pressed))
        return true;

    // The mappings compare all the modifier flags, so a mouse button held during the press would
    // keep the key from matching.
    const juce::KeyPress key (pressed.getKeyCode(), pressed.getModifiers().withoutMouseButtons(), pressed.getTextCharacter());
    auto* mappings = manager.getKeyMappings();
    // The setter puts the former value back on every return, so getCurrentOrigin gives this origin
    // only while the key is being handled.
    const juce::ScopedValueSetter<juce::Component*> originDuringKey (currentOrigin, origin);

    const auto tryKey = [this, mappings, origin, &allowed] (const juce::KeyPress& k) {
        const auto id = mappings->findCommandForKeyPress (k);
        // Refused before the held key is recorded, so a command that is filtered out or cannot run
        // leaves the key to others.
        if (id == 0 || (allowed && ! allowed ((Id) id)) || ! canRun ((Id) id))
            return false;
        // The counter is a 32-bit count of milliseconds that wraps; the unsigned subtraction below
        // still gives the right interval across the wrap.
        const auto now = juce::Time::getMillisecondCounter();
        if (! repeats ((Id) id))
        {
            // A held key's repeats: taken, and nothing done.
            const bool repeat = k == heldKey && origin == heldKeyOrigin && now - heldKeyPressedAt < repeatWindowMs;
            // The time is renewed on swallowed repeats too, so the window slides. A press at 0 ms
            // acts; repeats at 660 and 700 ms are 660 and 40 ms after the one before, both under
            // 1000, and a key held for minutes stays swallowed.
            heldKey = k;
            heldKeyOrigin = origin;
            heldKeyPressedAt = now;
            if (repeat)
                return true;
        }
        juce::ApplicationCommandTarget::InvocationInfo info (id);
        info.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromKeyPress;
        info.keyPress = k;
        info.isKeyDown = true;
        info.originatingComponent = origin;
        // Synchronous, as the action may read currentOrigin, which is restored as soon as
        // keyPressed returns.
        return manager.invoke (info, false);
    };

    // The top row's keys are the sections' by position, before what they type: on some
    // layouts that row types one of the bookmark keys (the sixth key types "-" on a
    // French keyboard). The keypad's minus and plus still step the bookmarks there.
    const auto section = sectionShortcuts.sectionKeyFor (key);
    // When the section's command does not take the key, the typed character gets its turn. On a
    // French layout the sixth key is tried as '6', and as "-" for the next bookmark only if that
    // solo cannot run.
    if (section.isValid() && tryKey (section))
        return true;
    return tryKey (key);
}

void CommandTable::getAllCommands (juce::Array<juce::CommandID>& ids)
{
    for (const auto& command : commands())
        ids.add (command.id);
}

// For an id outside the table, info is left as JUCE passed it.
void CommandTable::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    const auto* command = find (id);
    if (command == nullptr)
        return;
    // These are caption keys, not translated text; nameOf gives the text to show, in the language
    // current at the time of the call.
    info.shortName = command->captionKey;
    info.categoryName = command->groupKey;
    info.defaultKeypresses = command->keys;
    // JUCE reads this flag just before it performs a command and refuses one that is inactive.
    info.setActive (canRun ((Id) id));
}

// Reached through the manager for keys and for invoke alike. False tells JUCE that the command was
// not performed.
bool CommandTable::perform (const InvocationInfo& info)
{
    const auto* binding = bindingFor (info.commandID);
    if (binding == nullptr || binding->perform == nullptr)
        return false;
    // The action may rebind or unbind (a window closing): it runs from a copy.
    const auto action = binding->perform;
    action();
    return true;
}

//==============================================================================
juce::String CommandTable::nameOf (const Command& command)
{
    const auto text = getCaption (command.captionKey);
    // The section's caption takes the place of "%s", and a format without "%s" comes out
    // unchanged.
    return command.sectionKey == nullptr ? text : text.replace ("%s", getCaption (command.sectionKey));
}

// Finds the key's name from its code first, then puts the modifiers before it, always in the order
// Ctrl, Alt, Shift.
juce::String CommandTable::describe (const juce::KeyPress& key) const
{
    const int code = key.getKeyCode();
    const auto mods = key.getModifiers();
    juce::String name;

    if (code >= '0' && code <= '9')
    {
        // A section key: what the top row types there in the user's layout.
        const auto rows = sectionShortcuts.currentLayout ? sectionShortcuts.currentLayout() : std::vector<SectionShortcuts::RowCharacters>();
        // The row runs from 1 to 0: '1' gives 0, '9' gives 8 and '0' gives 9.
        const auto position = code == '0' ? 9 : code - '1';
        juce::juce_wchar typed = code;
        // The unshifted row is read even for a key with Shift. Without a layout, or where the row
        // holds nothing printable, the digit itself is shown.
        if (! rows.empty() && rows[0][(size_t) position] > ' ')
            typed = rows[0][(size_t) position];
        // As the key's cap shows it: é stays é.
        name = juce::String::charToString (typed < 0x80 ? juce::CharacterFunctions::toUpperCase (typed) : typed);
    }
    else if (code == juce::KeyPress::spaceKey)
        name = getCaption ("KEY_NAME_SPACE");
    else if (code == juce::KeyPress::tabKey)
        name = getCaption ("KEY_NAME_TAB");
    else if (code == juce::KeyPress::backspaceKey)
        name = getCaption ("KEY_NAME_BACKSPACE");
    else if (code == juce::KeyPress::rightKey)
        name = juce::String::charToString ((juce::juce_wchar) 0x2192);
    else if (code == juce::KeyPress::leftKey)
        name = juce::String::charToString ((juce::juce_wchar) 0x2190);
    else if (code == juce::KeyPress::upKey)
        name = juce::String::charToString ((juce::juce_wchar) 0x2191);
    else if (code == juce::KeyPress::downKey)
        name = juce::String::charToString ((juce::juce_wchar) 0x2193);
    else if (code == juce::KeyPress::numberPadSubtract || code == keypadMinusOnX11)
        name = getCaption ("KEY_NAME_KEYPAD").replace ("%s", "-");
    else if (code == juce::KeyPress::numberPadAdd)
        name = getCaption ("KEY_NAME_KEYPAD").replace ("%s", "+");
    else if (code >= juce::KeyPress::F1Key && code <= juce::KeyPress::F12Key)
        name = "F" + juce::String (code - juce::KeyPress::F1Key + 1);
    else
        name = juce::String::charToString (juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) code));

    // Shift is how a punctuation mark is typed, not part of its name ("?").
    const bool printable = code > ' ' && code < 0x7F;
    // Judged by the key's code, not by the name shown. '?' with Shift is named "?" alone, while
    // 'N' keeps its Shift, and so does a section digit even where the layout types a punctuation
    // mark there.
    const bool shiftIsTyping = printable && ! juce::CharacterFunctions::isLetterOrDigit ((juce::juce_wchar) code);

    juce::String text;
    if (mods.isCommandDown())
        text << getCaption ("KEY_NAME_CTRL") << "+";
    if (mods.isAltDown())
        text << getCaption ("KEY_NAME_ALT") << "+";
    if (mods.isShiftDown() && ! shiftIsTyping)
        text << getCaption ("KEY_NAME_SHIFT") << "+";
    return text + name;
}

juce::String CommandTable::shortcutText (Id id) const
{
    const auto* command = find (id);
    // The order of a row's keys therefore matters: speedUp shows Ctrl with "=", and keyList shows
    // F1, not their alternatives.
    return command == nullptr || command->keys.isEmpty() ? juce::String() : describe (command->keys.getFirst());
}
