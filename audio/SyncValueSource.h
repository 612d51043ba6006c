#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** A value source that tells its listeners at once, on the thread that set it, instead
    of through the message queue; setting an equal value of the same type does nothing. */
class SyncValueSource : public juce::Value::ValueSource
{
public:
    explicit SyncValueSource (const juce::var& initial = {}) : value (initial) {}

    juce::var getValue() const override { return value; }

    void setValue (const juce::var& newValue) override
    {
        if (value.equalsWithSameType (newValue))
            return;

        value = newValue;
        sendChangeMessage (true);
    }

private:
    juce::var value;
};
