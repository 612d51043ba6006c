/*
 * Exercises a wrapper that lays out a button or knob with a caption and a value label, and colours
 * and fades both labels. A test builds the control first and hands it to the wrapper, which places
 * and changes that same object, so results are read from the control as well as from the labels.
 * The control is declared first and so outlives its wrapper.
 */
#include <gtest/gtest.h>

#include "transport/PlayerLabeledButton.h"

TEST (PlayerLabeledButton, ASquarePictureInA65By61CellSitsAt17By13)
{
    juce::Image square (juce::Image::ARGB, 64, 64, true);
    juce::ImageButton button;
    button.setImages (false, true, true, square, 1.0f, {}, square, 1.0f, {}, square, 1.0f, {});
    PlayerLabeledButton labelled ("PLAY", button);
    labelled.setBounds (0, 0, 65, 61);

    // 30 px centred in 65 leaves 17.5 on the left, cut to 17. The button ends at 13 + 30 = 43,
    // where the caption begins.
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (17, 13, 30, 30));
    EXPECT_EQ (labelled.getCaptionLabel().getBounds(), juce::Rectangle<int> (0, 43, 65, 13));
}

TEST (PlayerLabeledButton, KnobsSnapToZeroOnlyWithinTwoAndAHalf)
{
    // With steps of 1 the knob can only show that 2 snaps and 3 does not.
    const std::pair<double, double> cases[] = { { -2.0, 0.0 }, { 2.0, 0.0 }, { -3.0, -3.0 }, { 3.0, 3.0 }, { 0.0, 0.0 } };

    for (auto [released, expected] : cases)
    {
        juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        knob.setRange (-100.0, 40.0, 1.0);
        PlayerLabeledButton labelled ("VOLUME", knob);
        knob.setValue (released, juce::dontSendNotification);

        labelled.sliderDragEnded (&knob);
        // Gives a snap that arrives as a message 20 ms to get there.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

        EXPECT_DOUBLE_EQ (knob.getValue(), expected) << released;
    }
}

TEST (PlayerLabeledButton, NudgeMovesTheKnobAndShowsTheValueWithItsUnit)
{
    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    knob.setRange (-100.0, 40.0, 1.0);
    PlayerLabeledButton labelled ("VOLUME", knob);
    labelled.setUnit ("dB");

    labelled.nudge (3.0);
    EXPECT_DOUBLE_EQ (knob.getValue(), 3.0);
    EXPECT_EQ (labelled.getValueLabel().getText(), "3dB");
    EXPECT_FLOAT_EQ (labelled.getValueLabel().getAlpha(), 1.0f);

    // Without the pointer on it, the value fades out within four ticks.
    for (int tick = 0; tick < 4; ++tick)
        labelled.refreshLook();
    EXPECT_FLOAT_EQ (labelled.getValueLabel().getAlpha(), 0.0f);
}

TEST (PlayerLabeledButton, ADisabledButtonKeepsTheNormalCaptionColour)
{
    juce::Image square (juce::Image::ARGB, 64, 64, true);
    juce::ImageButton button;
    button.setImages (false, true, true, square, 1.0f, {}, square, 1.0f, {}, square, 1.0f, {});
    button.setEnabled (false);
    PlayerLabeledButton labelled ("SCORE", button);
    labelled.setOverColour (juce::Colour (0xFF4A0F81));
    labelled.refreshLook();
    EXPECT_EQ (labelled.getCaptionLabel().findColour (juce::Label::textColourId), juce::Colour (0xFF3D3D3D));

    // The button is still disabled: being toggled on decides the colour all the same.
    button.setToggleState (true, juce::dontSendNotification);
    labelled.setToggledColour (juce::Colour (0xFF018E33));
    labelled.refreshLook();
    EXPECT_EQ (labelled.getCaptionLabel().findColour (juce::Label::textColourId), juce::Colour (0xFF018E33));
}
