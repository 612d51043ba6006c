#pragma once

#include "store/AppVersion.h"
#include "store/HttpClient.h"

#include <functional>

/** The exchanges with the store's web server: logging in, creating an account, asking for
    the latest version, and the addresses of the catalogue and of a piece's package. Every
    address is the configured store origin followed by a fixed path; with no store
    configured nothing is sent and every exchange fails as without a connection.

    Each exchange ends by its deadline (all of its requests together) or soon after its
    shouldStop says so. No GUI: the dialogs around these exchanges are
    ServerCommunication's. Any thread; each call blocks until its requests end.
*/
class StoreClient
{
public:
    /** The limits of one exchange. */
    struct Exchange
    {
        int deadlineMs = HttpClient::exchangeTimeoutMs;
        /** Polled during the requests; true cancels the exchange. */
        std::function<bool()> shouldStop;
    };

    enum LoginResult
    {
        loggedIn = 0,
        wrongLoginData = 1,
        noConnection = 2,
        /** Connected, but an answer stalled or missed the deadline. */
        serverStoppedAnswering = 3,
        cancelled = 4
    };

    /** GETs the login page for its form token, then posts password, email and token. An
        answer that cannot be read (no connection, a redirect to another origin) is
        noConnection. */
    static LoginResult login (const juce::String& email, const juce::String& password, const Exchange& exchange);
    static LoginResult login (const juce::String& email, const juce::String& password) { return login (email, password, Exchange()); }

    struct SignUpForm
    {
        juce::String familyName, givenName, email, password1, password2;
        bool termsAccepted = false;
    };

    enum class FormProblem
    {
        none,
        passwordsDiffer,
        fieldsMissing,
        termsNotAccepted
    };

    /** The first thing wrong with the form, in the order the user is told of them. */
    static FormProblem checkForm (const SignUpForm& form);

    struct SignUpOutcome
    {
        bool created = false;
        /** Stopped by shouldStop: nothing to tell the user. */
        bool cancelled = false;
        /** The message box's title and message when the account was not created. */
        juce::String title, message;
    };

    /** Sends the form when checkForm finds nothing wrong (nothing is sent otherwise) and
        tells what happened. */
    static SignUpOutcome signUp (const SignUpForm& form, const Exchange& exchange);
    static SignUpOutcome signUp (const SignUpForm& form) { return signUp (form, Exchange()); }

    /** The server's announcement of the latest version, if it made a valid one. */
    static std::optional<AppVersion::Announcement> fetchLatestVersion (const Exchange& exchange);
    static std::optional<AppVersion::Announcement> fetchLatestVersion() { return fetchLatestVersion (Exchange()); }

    /** Whether a catalogue id may go into an address: 1 to 128 of letters, digits, '-',
        '_' and '.', and not only dots. */
    static bool isSafeCatalogueId (const juce::String& id);

    static juce::String loginAddress();
    static juce::String signUpPageAddress();
    static juce::String signUpFormAddress();
    static juce::String termsAddress();
    static juce::String versionCheckAddress();
    static juce::String catalogueAddress();
    /** The package address of a catalogue id; empty for an unsafe id. */
    static juce::String packageAddress (const juce::String& id);
    /** The same below a store base address read once for many ids. */
    static juce::String packageAddress (const juce::String& id, const juce::String& base);

    static constexpr const char* cannotConnectTitle = "Quintara cannot connect to the server.";
    static constexpr const char* cannotConnectMessage = "Please verify your connection.";
    static constexpr const char* stoppedAnsweringTitle = "The store server stopped answering.";
    static constexpr const char* stoppedAnsweringMessage = "Please try again later.";
};
