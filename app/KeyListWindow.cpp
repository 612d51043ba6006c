/*
 * Lays out the commands and their keys in two columns of a borderless window. Each showing
 * rebuilds the lines from the command table, picks the split between the columns and sizes the
 * window to the taller one; paint then only walks the stored lines and split. The two must
 * therefore be set together, and the row heights used for measuring must match the steps taken in
 * paint.
 */
#include "app/KeyListWindow.h"

#include "localisation/CommandTable.h"
#include "localisation/Captions.h"
#include "resources/Resources.h"

KeyListWindow* KeyListWindow::instance = nullptr;

namespace
{
constexpr juce::uint32 backgroundColour = 0xFF232A30;
constexpr juce::uint32 headingColour = 0xFF6396C1;
constexpr juce::uint32 keyColour = 0xFFF0C75E;
constexpr int margin = 24;
constexpr int keyColumnWidth = 150;

int heightOf (const std::vector<KeyListWindow::Row>& rows, size_t from, size_t to)
{
    int height = 0;
    for (auto i = from; i < to; ++i)
        height += rows[i].heading ? KeyListWindow::headingHeight : KeyListWindow::rowHeight;
    return height;
}
} // namespace

KeyListWindow* KeyListWindow::getInstance()
{
    if (instance == nullptr)
        instance = new KeyListWindow();
    return instance;
}

void KeyListWindow::deleteInstance()
{
    // The destructor clears the pointer, so a later getInstance makes a new window.
    delete instance;
}

KeyListWindow::KeyListWindow()
{
    // Set first, so that a getInstance call made during the rest of the constructor finds this
    // window instead of building another.
    instance = this;
    setName ("Keys");
    const auto off = getResourceImage ("DLXOff_png");
    const auto over = getResourceImage ("DLXOver_png");
    closeButton.setImages (false, true, true, off, 1.0f, {}, over, 1.0f, {}, over, 1.0f, {});
    closeButton.onClick = [this] { setVisible (false); };
    addAndMakeVisible (closeButton);
    setWantsKeyboardFocus (true);
    // JUCE asks key listeners before the component's own keyPressed, so Escape reaches the handler
    // below only if the command table leaves it unused.
    addKeyListener (CommandTable::getInstance());
    setSize (windowWidth, 400);
}

KeyListWindow::~KeyListWindow()
{
    // The listener is taken off only while the command table still exists.
    if (auto* commands = CommandTable::getInstanceWithoutCreating())
        removeKeyListener (commands);
    if (instance == this)
        instance = nullptr;
}

std::vector<KeyListWindow::Row> KeyListWindow::rows (const CommandTable& table)
{
    std::vector<Row> lines;
    juce::String group;
    for (const auto& command : CommandTable::commands())
    {
        // A heading is added whenever the group key changes, so the commands of one group must
        // stand together in the table; a group split in two would get two headings.
        if (group != command.groupKey)
        {
            group = command.groupKey;
            lines.push_back ({ true, {}, getCaption (group) });
        }

        const bool sectionCommand = juce::String (command.groupKey) == "KEYS_GROUP_SECTIONS";
        juce::StringArray keys;
        for (const auto& key : command.keys)
        {
            // Another command's key that the top row types in this layout is a section key.
            if (! sectionCommand && table.getSectionShortcuts().sectionKeyFor (key).isValid())
                continue;
            // Two keys may have the same description in the current layout; it is listed once.
            keys.addIfNotAlreadyThere (table.describe (key));
        }
        // A command whose keys were all skipped, or that has none, gets no line.
        if (! keys.isEmpty())
            lines.push_back ({ false, keys.joinIntoString (", "), CommandTable::nameOf (command) });
    }
    return lines;
}

size_t KeyListWindow::secondColumnStart (const std::vector<Row>& lines)
{
    // The starting value means no split: without a second heading all lines stay in one column,
    // and splitAt is never reached in paint.
    size_t best = lines.size();
    int bestHeight = heightOf (lines, 0, lines.size());
    // Starts at 1 because a split at 0 would leave the first column empty. With groups of 2, 1 and
    // 1 commands the heights are 64, 46 and 46: splitting at the second heading gives max(64, 92)
    // = 92, at the third max(110, 46) = 110, so the second wins. On a tie the earlier heading
    // stays.
    for (size_t i = 1; i < lines.size(); ++i)
    {
        if (! lines[i].heading)
            continue;
        const int height = juce::jmax (heightOf (lines, 0, i), heightOf (lines, i, lines.size()));
        if (height < bestHeight)
        {
            bestHeight = height;
            best = i;
        }
    }
    return best;
}

void KeyListWindow::toggle()
{
    if (isVisible())
        setVisible (false);
    else
        showWindow();
}

void KeyListWindow::showWindow()
{
    // Made afresh because the language or keyboard layout may have changed since the last showing.
    shown = rows (*CommandTable::getInstance());
    splitAt = secondColumnStart (shown);
    const int columns = juce::jmax (heightOf (shown, 0, splitAt), heightOf (shown, splitAt, shown.size()));
    int height = top + columns + margin;

    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    if (display != nullptr)
        height = juce::jmin (height, display->userArea.getHeight());
    setSize (windowWidth, height);

    // Centred only when first put on the desktop, so a window the user has moved reappears where
    // it was left. The size must already be set, since centring depends on it.
    if (! isOnDesktop())
    {
        if (display == nullptr)
            return; // no screen to show it on
        setCentrePosition (display->userArea.getCentre());
        addToDesktop (juce::ComponentPeer::windowHasDropShadow);
    }
    setVisible (true);
    // The true also asks for keyboard focus, which Escape and the command keys need.
    toFront (true);
    repaint();
}

void KeyListWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (20.0f, juce::Font::bold));
    g.drawText (getCaption (titleCaptionKey), 0, 14, getWidth(), 26, juce::Justification::centred);

    // Two columns and three margins fill the width: (860 - 72) / 2 = 394, so the second column
    // starts at 24 + 394 + 24 = 442.
    const int columnWidth = (getWidth() - 3 * margin) / 2;
    int x = margin, y = top;
    for (size_t i = 0; i < shown.size(); ++i)
    {
        if (i == splitAt)
        {
            x += columnWidth + margin;
            y = top;
        }
        const auto& row = shown[i];
        if (row.heading)
        {
            g.setColour (juce::Colour (headingColour));
            g.setFont (juce::Font (15.0f, juce::Font::bold));
            g.drawText (row.action, x, y + 6, columnWidth, headingHeight - 8, juce::Justification::bottomLeft);
            y += headingHeight;
            continue;
        }
        g.setFont (juce::Font (13.0f, juce::Font::bold));
        g.setColour (juce::Colour (keyColour));
        g.drawFittedText (row.keys, x, y, keyColumnWidth - 8, rowHeight, juce::Justification::centredLeft, 1, 0.7f);
        g.setFont (juce::Font (13.0f));
        g.setColour (juce::Colours::white);
        g.drawFittedText (row.action, x + keyColumnWidth, y, columnWidth - keyColumnWidth, rowHeight,
                          juce::Justification::centredLeft, 1, 0.7f);
        y += rowHeight;
    }
}

void KeyListWindow::resized()
{
    closeButton.setBounds (5, 5, 15, 15);
}

void KeyListWindow::mouseDown (const juce::MouseEvent& e)
{
    // Without a title bar, the window's own surface serves as the drag handle.
    dragger.startDraggingComponent (this, e);
}

void KeyListWindow::mouseDrag (const juce::MouseEvent& e)
{
    dragger.dragComponent (this, e, nullptr);
}

bool KeyListWindow::keyPressed (const juce::KeyPress& key)
{
    if (key.isKeyCode (juce::KeyPress::escapeKey))
    {
        setVisible (false);
        return true;
    }
    return false;
}

void KeyListWindow::userTriedToCloseWindow()
{
    setVisible (false);
}
