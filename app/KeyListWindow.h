#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class CommandTable;

/** The key list: every command of the command table with its keys, by group, in the
    interface's language; the section keys are shown as the current layout types them, and
    a key that the top row's sections take in that layout is not listed for another command.
    A borderless window of its own, opened by F1 or "?"; made on first use and kept (hidden
    when closed) until shutdown. Message thread. */
class KeyListWindow : public juce::Component
{
public:
    static KeyListWindow* getInstance();
    static KeyListWindow* getInstanceWithoutCreating() noexcept { return instance; }
    static void deleteInstance();

    ~KeyListWindow() override;

    /** One line of the list: a group's heading, or a command's keys and what it does. */
    struct Row
    {
        bool heading = false;
        juce::String keys;
        juce::String action;
    };
    /** The lines, in the table's order, as they are shown now. */
    static std::vector<Row> rows (const CommandTable&);
    /** Where the second column starts: the group boundary that balances the columns best. */
    static size_t secondColumnStart (const std::vector<Row>&);

    /** Shows the window (its lines made afresh) when hidden, hides it when shown. */
    void toggle();
    void showWindow();
    const std::vector<Row>& getShownRows() const noexcept { return shown; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    /** Escape closes the window; the player's keys work here too. */
    bool keyPressed (const juce::KeyPress&) override;
    void userTriedToCloseWindow() override;

    /** The window's heading, shared with the tutorial of the same name. */
    static constexpr const char* titleCaptionKey = "MAIN_MENU_KEYBOARD_SHORTCUTS";

    static constexpr int windowWidth = 860;
    static constexpr int rowHeight = 18;
    static constexpr int headingHeight = 28;
    static constexpr int top = 56;

private:
    KeyListWindow();

    static KeyListWindow* instance;

    juce::ImageButton closeButton;
    juce::ComponentDragger dragger;
    std::vector<Row> shown;
    size_t splitAt = 0;
};
