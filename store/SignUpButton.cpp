/*
 * The click blocks in signUp until its dialogs end; only a result of 0 reaches onAccountCreated,
 * if set.
 */
#include "store/SignUpButton.h"

#include "localisation/Captions.h"
#include "store/ServerCommunication.h"

SignUpButton::SignUpButton() : juce::TextButton (getCaption ("SIGN_UP")) {}

void SignUpButton::clicked()
{
    juce::String email, password;
    if (ServerCommunication::getInstance()->signUp (email, password) == 0 && onAccountCreated)
        onAccountCreated (email, password);
}
