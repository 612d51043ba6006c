/*
 * Shows the practice settings in a single dialog and hands each change straight to the tools. The
 * constructor fills the controls from the tools and connects the callbacks last. The beats and the
 * spotlight's depth have setters of their own, while the other controls all lead to
 * trainersChanged(), which rebuilds the trainer settings as a whole. The list of parts is taken
 * once, at construction, and ties the box's item ids to node names. show() and close() share a
 * pointer to the one window.
 */
#include "app/PracticePanel.h"

#include "app/PracticeTools.h"
#include "audio/InstrumentMapper.h"
#include "localisation/Captions.h"

namespace
{
// The range is set before the value because the slider limits a value to its range: 15 beats would
// show as 12. Nothing is sent, so the tools keep their own value until the user changes something.
void setUpSlider (juce::Slider& slider, double low, double high, double step, double value)
{
    slider.setSliderStyle (juce::Slider::IncDecButtons);
    slider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 50, 24);
    slider.setRange (low, high, step);
    slider.setValue (value, juce::dontSendNotification);
}

// Walks the tree depth first, so a section comes before its groups and they before their
// instruments.
void collect (const AudioController& node, std::vector<std::pair<juce::String, juce::String>>& out)
{
    // Leaves out the whole branch: nothing below a node of kind 0, or below one without a present
    // child, is visited.
    if (node.getKind() == 0 || ! node.hasPresentChild())
        return;
    // A display name set on the node wins over the caption looked up by its name.
    const auto caption = node.displayName.toString().isNotEmpty() ? node.displayName.toString() : getCaption (node.getName());
    // A node without a usable name cannot be stored as a choice, but its children are still
    // visited.
    if (node.getName().isNotEmpty() && node.getName() != "NO_NAME")
        out.push_back ({ node.getName(), caption });
    for (const auto* child : node.getChildren())
        collect (*child, out);
}
} // namespace

std::vector<std::pair<juce::String, juce::String>> PracticePanel::fadeChoices()
{
    std::vector<std::pair<juce::String, juce::String>> out;
    // Asks for the catalogue without creating it; when there is none the list is empty and so is
    // the box.
    if (const auto* catalogue = InstrumentMapper::getInstanceWithoutCreating())
        for (const auto* section : catalogue->getSections())
            collect (*section, out);
    return out;
}

PracticePanel::PracticePanel (PracticeTools& t) : tools (t), choices (fadeChoices())
{
    const auto& trainers = tools.getTrainerSettings();
    setUpSlider (beats, 1, 12, 1, tools.getBeats());
    setUpSlider (speedFrom, LoopTrainer::minSpeedPercent, LoopTrainer::maxSpeedPercent, 1, trainers.speedFrom);
    setUpSlider (speedTo, LoopTrainer::minSpeedPercent, LoopTrainer::maxSpeedPercent, 1, trainers.speedTo);
    setUpSlider (speedStep, LoopTrainer::minSpeedStep, LoopTrainer::maxSpeedStep, 1, trainers.speedStep);
    setUpSlider (fadeStep, LoopTrainer::minFadeStepDb, LoopTrainer::maxFadeStepDb, 0.1, trainers.fadeStepDb);
    setUpSlider (spotlightDepth, -30, -6, 1, tools.getSpotlightDb());

    speedOn.setButtonText (getCaption ("PRACTICE_SPEED_RAMP"));
    speedOn.setToggleState (trainers.speedOn, juce::dontSendNotification);
    fadeOn.setButtonText (getCaption ("PRACTICE_FADE"));
    fadeOn.setToggleState (trainers.fadeOn, juce::dontSendNotification);
    // Ids start at 1 because a JUCE combo box uses 0 for no selection: choices[2] has id 3, and
    // trainersChanged() subtracts the 1 again.
    for (size_t i = 0; i < choices.size(); ++i)
        fadeNode.addItem (choices[i].second, (int) i + 1);
    // A stored part that is not among the choices matches nothing and leaves the box without a
    // selection.
    for (size_t i = 0; i < choices.size(); ++i)
        if (choices[i].first == trainers.fadeNode)
            fadeNode.setSelectedId ((int) i + 1, juce::dontSendNotification);

    const std::pair<juce::Label*, const char*> labels[] = {
        { &beatsLabel, "PRACTICE_COUNT_IN_BEATS" }, { &fromLabel, "PRACTICE_SPEED_FROM" }, { &toLabel, "PRACTICE_SPEED_TO" },
        { &stepLabel, "PRACTICE_SPEED_STEP" },      { &nodeLabel, "PRACTICE_FADE_NODE" },  { &fadeStepLabel, "PRACTICE_FADE_STEP" },
        { &spotlightLabel, "PRACTICE_SPOTLIGHT_DEPTH" },
    };
    for (auto [label, key] : labels)
    {
        label->setText (getCaption (key), juce::dontSendNotification);
        addAndMakeVisible (*label);
    }
    for (auto* c : std::initializer_list<juce::Component*> { &beats, &speedFrom, &speedTo, &speedStep, &fadeStep, &spotlightDepth,
                                                             &speedOn, &fadeOn, &fadeNode })
        addAndMakeVisible (*c);

    // Connected only now that the controls hold the tools' values. trainersChanged() reads all the
    // trainer controls together, so a call half-way through the set-up would store unfilled ones
    // over the user's settings.
    beats.onValueChange = [this] { tools.setBeats ((int) beats.getValue()); };
    spotlightDepth.onValueChange = [this] { tools.setSpotlightDb ((float) spotlightDepth.getValue()); };
    for (auto* slider : { &speedFrom, &speedTo, &speedStep, &fadeStep })
        slider->onValueChange = [this] { trainersChanged(); };
    speedOn.onClick = [this] { trainersChanged(); };
    fadeOn.onClick = [this] { trainersChanged(); };
    fadeNode.onChange = [this] { trainersChanged(); };
    setSize (520, 262);
}

// Starts from fresh settings and fills them from the controls, so a new trainer setting must be
// read here as well or each change would put it back to its default.
void PracticePanel::trainersChanged()
{
    LoopTrainer::Settings trainers;
    trainers.speedOn = speedOn.getToggleState();
    trainers.speedFrom = (int) speedFrom.getValue();
    trainers.speedTo = (int) speedTo.getValue();
    trainers.speedStep = (int) speedStep.getValue();
    // No selection gives 0 - 1 = -1, which fails the range test and yields an empty name.
    const int chosen = fadeNode.getSelectedId() - 1;
    trainers.fadeNode = chosen >= 0 && chosen < (int) choices.size() ? choices[(size_t) chosen].first : juce::String();
    // The fade needs a part: without one it stays off, and its box shows it.
    trainers.fadeOn = fadeOn.getToggleState() && trainers.fadeNode.isNotEmpty();
    // Sent without notification, or the button's onClick would call this method again. Ticking the
    // fade with no part chosen thus clears the box at once, and choosing a part later does not
    // tick it again.
    fadeOn.setToggleState (trainers.fadeOn, juce::dontSendNotification);
    trainers.fadeStepDb = (float) fadeStep.getValue();
    tools.setTrainerSettings (trainers);
}

void PracticePanel::resized()
{
    auto area = getLocalBounds().reduced (12);
    // Each call takes a row of 28 pixels and a gap of 8. The six rows use 6 * 36 = 216 of the 238
    // pixels that the margins leave of the height of 262, so a seventh needs a larger setSize().
    auto row = [&area] { auto r = area.removeFromTop (28); area.removeFromTop (8); return r; };

    auto r = row();
    beatsLabel.setBounds (r.removeFromLeft (330));
    beats.setBounds (r.removeFromLeft (120));

    speedOn.setBounds (row());
    r = row();
    // Three pairs of 40 + 120 pixels take 480 of the 496 inside the margins.
    for (auto [label, slider] : { std::pair { &fromLabel, &speedFrom }, std::pair { &toLabel, &speedTo }, std::pair { &stepLabel, &speedStep } })
    {
        label->setBounds (r.removeFromLeft (40));
        slider->setBounds (r.removeFromLeft (120));
    }

    fadeOn.setBounds (row());
    r = row();
    nodeLabel.setBounds (r.removeFromLeft (60));
    fadeNode.setBounds (r.removeFromLeft (190));
    fadeStepLabel.setBounds (r.removeFromLeft (80));
    fadeStep.setBounds (r.removeFromLeft (120));

    r = row();
    spotlightLabel.setBounds (r.removeFromLeft (330));
    spotlightDepth.setBounds (r.removeFromLeft (120));
}

namespace
{
// Becomes null by itself when the window is deleted, whether the user closes it or close() does,
// so show() can rely on it to tell if the window exists.
juce::Component::SafePointer<juce::DialogWindow> open;
} // namespace

void PracticePanel::close()
{
    // Deletes the panel too, since the window owns it. Without a window this deletes null, which
    // does nothing.
    delete open.getComponent();
}

void PracticePanel::show (PracticeTools& tools)
{
    if (open != nullptr)
    {
        open->toFront (true);
        return;
    }
    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned (new PracticePanel (tools));
    options.dialogTitle = getCaption ("PRACTICE_TITLE");
    options.dialogBackgroundColour = juce::Colours::darkgrey;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    // Returns at once with the window left open; the pointer is kept so that the next show()
    // raises this window instead of making another.
    open = options.launchAsync();
}
