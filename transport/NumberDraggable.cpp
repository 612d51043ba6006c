/*
 * Shows a bar number that the user can drag or type, and reports changes as change messages.
 * Dragging, typing and outside callers all end in setValue, which limits the value, looks up the
 * bar's printed number and writes it to the label. Typing uses a box that startTyping puts on the
 * parent component; finishTyping hides it and turns the number back into a bar index. The limits
 * start at 0 and 10, so setRange has to come before a larger value can be held.
 */
#include "transport/NumberDraggable.h"

#include "resources/Resources.h"
#include "transport/BarNavigator.h"
#include "transport/InstrumentPlayer.h"

namespace
{
// Labels of a disabled field are drawn at half alpha: nearly black reads as a mid grey.
const juce::Colour enabledText { juce::Colours::white }, disabledText { 0xFF05080C };
} // namespace

NumberDraggable::NumberDraggable (const juce::String& caption, int offset)
    : shownBarOffset (offset)
{
    onArrow.setImage (getResourceImage ("draggableArrowOn_png"), juce::RectanglePlacement::centred);
    offArrow.setImage (getResourceImage ("draggableArrowOff_png"), juce::RectanglePlacement::centred);
    for (auto* arrow : { &onArrow, &offArrow })
    {
        // The arrows and labels let the mouse through, so that hovering and dragging reach the
        // field itself.
        arrow->setInterceptsMouseClicks (false, false);
        addChildComponent (*arrow);
    }
    offArrow.setVisible (true);

    for (auto* label : { &captionLabel, &valueLabel })
    {
        label->setInterceptsMouseClicks (false, false);
        label->setLookAndFeel (&lookAndFeel);
        label->setColour (juce::Label::textColourId, juce::Colours::white);
        label->setFont (juce::Font (12.0f));
        addAndMakeVisible (*label);
    }
    captionLabel.setJustificationType (juce::Justification::centredRight);
    valueLabel.setJustificationType (juce::Justification::centredLeft);
    captionLabel.setText (caption, juce::dontSendNotification);

    // Digits only, and five at most, so the typed text can be neither negative nor too large for
    // an int.
    entry.setInputRestrictions (5, "0123456789");
    entry.setJustification (juce::Justification::centredLeft);
    entry.setFont (juce::Font (12.0f));
    entry.setIndents (2, 0);
    entry.setBorder ({});
    entry.setColour (juce::TextEditor::backgroundColourId, juce::Colours::white);
    entry.setColour (juce::TextEditor::textColourId, juce::Colour (0xFF131313));
    entry.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xFF277FCA));
    entry.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xFF277FCA));
    entry.onReturnKey = [this] { finishTyping (true); };
    entry.onEscapeKey = [this] { finishTyping (false); };
    entry.onFocusLost = [this] { finishTyping (false); };

    enablementChanged();
    setValue (0, false);
}

NumberDraggable::~NumberDraggable()
{
    // The labels are declared before lookAndFeel and so outlive it; they must drop their pointer
    // to it here.
    captionLabel.setLookAndFeel (nullptr);
    valueLabel.setLookAndFeel (nullptr);
}

void NumberDraggable::setValue (int newValue, bool notify)
{
    // The minimum is applied last and wins if the limits ever cross.
    value = juce::jmax (juce::jmin (newValue, maximum), minimum);
    // With offset -1, value 5 shows the bar at index 4; value 0 would give -1 and is raised to
    // index 0.
    const auto shown = BarNavigator::getInstance()->barNumberAt (juce::jmax (0, value + shownBarOffset));
    // Keeps what follows "mes. ". The label would be empty if barText stopped writing exactly that
    // prefix.
    valueLabel.setText (InstrumentPlayer::barText (shown).fromFirstOccurrenceOf ("mes. ", false, false), juce::dontSendNotification);

    if (notify)
        sendChangeMessage();
}

void NumberDraggable::setValueNotifyingChange (int newValue)
{
    const int old = value;
    setValue (newValue, false);
    // Compares after limiting: asking for 12 when the value already stands at a maximum of 10
    // sends nothing.
    if (value != old)
        sendChangeMessage();
}

void NumberDraggable::setRange (int newMinimum, int newMaximum)
{
    // The current value is not limited again until the next setValue.
    minimum = newMinimum;
    maximum = newMaximum;
}

void NumberDraggable::highlight()
{
    onArrow.setVisible (true);
    offArrow.setVisible (false);
    backgroundColour = juce::Colour (isEnabled() ? 0xFF277FCA : 0xFFC5CDD6);
    repaint();
}

void NumberDraggable::unhighlight()
{
    offArrow.setVisible (true);
    onArrow.setVisible (false);
    backgroundColour = juce::Colour (isEnabled() ? 0xFF446785 : 0xFFD8DEE5);
    repaint();
}

void NumberDraggable::setLinkedEnabled (bool enabled)
{
    setEnabled (enabled);
}

void NumberDraggable::mouseEnter (const juce::MouseEvent&) { LinkedComponents::highlightAll(); }
void NumberDraggable::mouseExit (const juce::MouseEvent&) { LinkedComponents::unhighlightAll(); }

void NumberDraggable::mouseDown (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;
    dragStartY = e.getPosition().y;
    valueAtDragStart = value;
}

void NumberDraggable::mouseDrag (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;
    // Counts from where the drag began, so fractions do not add up between events. From 8, a move
    // of 25 pixels up gives 8 + 2.5 = 10.5, cut to 10.
    setValue ((int) ((double) valueAtDragStart - (double) (e.getPosition().y - dragStartY) / pixelsPerStep), true);
}

void NumberDraggable::mouseDoubleClick (const juce::MouseEvent&)
{
    startTyping();
}

void NumberDraggable::startTyping()
{
    if (BarNavigator::getInstance()->getNumBars() == 0)
        return;
    // The box sits on the field's parent: a field switched off (the loop is off) could not
    // give its own child the keyboard.
    auto* parent = getParentComponent();
    if (parent == nullptr)
        return;
    if (entry.getParentComponent() != parent)
        parent->addChildComponent (entry);
    const int captionWidth = getWidth() - valueWidth - spacing;
    // getBounds is in the parent's coordinates, as the box needs, being the parent's child.
    entry.setBounds (getBounds().withTrimmedLeft (captionWidth));
    entry.setText (valueLabel.getText().trimCharactersAtStart ("0"), juce::dontSendNotification);
    entry.setVisible (true);
    entry.toFront (false);
    entry.selectAll();
    entry.grabKeyboardFocus();
}

void NumberDraggable::finishTyping (bool apply)
{
    // Hiding the box can take its focus away, which asks for another finishTyping (false); that
    // call finds the box hidden and ends here.
    if (! entry.isVisible())
        return;
    const auto text = entry.getText().trim();
    entry.setVisible (false);
    if (! apply || text.isEmpty())
        return;

    const int index = BarNavigator::getInstance()->barIndexOfNumber (text.getIntValue());
    // A number that belongs to no bar leaves both the value and the loop switch alone.
    if (index < 0)
        return;
    // A typed bar is a loop asked for: it switches on.
    if (! isEnabled())
        LinkedComponents::setAllEnabled (true);
    // Undoes the offset used for showing: a bar at index 4 typed into a field with offset -1
    // becomes value 5.
    setValue (index - shownBarOffset, true);
}

void NumberDraggable::enablementChanged()
{
    for (auto* label : { &captionLabel, &valueLabel })
        label->setColour (juce::Label::textColourId, isEnabled() ? enabledText : disabledText);
    repaint();
}

void NumberDraggable::paint (juce::Graphics& g)
{
    g.fillAll (isEnabled() ? backgroundColour : juce::Colour (0xFFD8DEE5));
}

void NumberDraggable::resized()
{
    const int captionWidth = getWidth() - valueWidth - spacing;
    captionLabel.setBounds (0, 0, captionWidth, getHeight());
    // With a width of 100 the caption takes 100 - 30 - 8 = 62, and the value starts at 62 + 5 =
    // 67, since 5.6 is cut to 5.
    valueLabel.setBounds (captionWidth + (int) (spacing * 0.7), 0, valueWidth, getHeight());
    onArrow.setBounds (captionWidth - 5, 0, getHeight(), getHeight());
    offArrow.setBounds (captionWidth - 5, 0, getHeight(), getHeight());
}
