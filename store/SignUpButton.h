#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** "Create Account": runs the store's sign-up (ServerCommunication::signUp) and, when an
    account was created, tells onAccountCreated what the user entered. Message thread. */
class SignUpButton : public juce::TextButton
{
public:
    SignUpButton();

    std::function<void (const juce::String& email, const juce::String& password)> onAccountCreated;

private:
    void clicked() override;
};
