#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "store/AppVersion.h"
#include "store/StoreClient.h"
#include "store/StoreTask.h"

#include <atomic>
#include <functional>
#include <mutex>

/** The process-wide link to the store: the logged-in state, logging in and signing up
    with their dialogs, the start-up version check, and the stored login.

    The version check's request runs on this object's worker thread ("CheckingUpdate");
    its answer is handed over under a lock and shown by the 500 ms timer on the message
    thread. The sign-up form is sent from a StoreTask while a window with a Cancel button
    waits for it; the download window logs in from a StoreTask of its own. Every exchange
    ends by exchangeDeadlineMs.
*/
class ServerCommunication : private juce::Thread,
                            private juce::Timer
{
public:
    ServerCommunication();
    ~ServerCommunication() override;

    JUCE_DECLARE_SINGLETON (ServerCommunication, false)

    /** Starts the worker unless it runs, and (re)starts the 500 ms timer. */
    void startVersionCheck();

    /** 0 logged in, 1 wrong login data, 2 no connection, 3 the server stopped answering,
        4 cancelled; sets the logged-in state unless cancelled. Any thread: it blocks for
        its requests. */
    int login (const juce::String& email, const juce::String& password, const StoreClient::Exchange& exchange);
    /** The same with exchangeDeadlineMs and no cancelling; message thread. */
    int login (const juce::String& email, const juce::String& password);

    /** Takes the result of a login that ran elsewhere (StoreClient::login on a worker):
        sets the logged-in state unless the result is "cancelled". The window calls it
        only for the attempt it still waits for, so an attempt given up with Cancel
        changes nothing when it ends. */
    void takeLoginResult (int result);

    /** Runs the sign-up dialog until an account is created (0, with what the user
        entered) or the dialog, or the wait for the server, ends without OK (3). */
    int signUp (juce::String& email, juce::String& password);

    bool isLoggedIn() const noexcept { return loggedIn.load(); }

    void openUserManual();

    /** Writes the login file, then tells onLoginStored (the download window shows it). */
    void storeLogin (const juce::String& email, const juce::String& password);
    void loadLogin (juce::String& email, juce::String& password);

    //==============================================================================
    /** Told when a login was stored; message thread. */
    std::function<void (const juce::String& email, const juce::String& password)> onLoginStored;

    /** The sign-up dialog: fills the form and returns 1 for OK, 2 for Cancel and 0 when
        it was closed without an answer. Replaceable so that tests can answer it. */
    std::function<int (StoreClient::SignUpForm&)> runSignUpDialog;
    /** Waits for a running exchange while the message loop goes on, in a window with a
        Cancel button: true when the task is done, false when the user cancelled it.
        Replaceable so that tests can answer it. */
    std::function<bool (StoreTask&)> waitForTask;
    /** A warning box (title, message). */
    std::function<void (const juce::String&, const juce::String&)> showWarning;
    /** Shows the newer-version alert without blocking; it calls its second argument with
        1 for Download and 0 for Later. */
    std::function<void (const juce::String& version, std::function<void (int)>)> showVersionAlert;
    /** Opens an address in the browser. */
    std::function<void (const juce::String&)> openAddress;

    /** The deadline of every exchange; message thread (tests shorten it). */
    int exchangeDeadlineMs = HttpClient::exchangeTimeoutMs;

    static constexpr int versionTimerMs = 500;

private:
    void run() override;
    void timerCallback() override;

    int runSignUpWindow (StoreClient::SignUpForm& form);
    static bool runWaitingWindow (StoreTask& task);

    std::atomic<bool> loggedIn { false };
    bool versionAnnounced = false;
    mutable std::mutex versionLock;
    juce::String latestVersion, downloadPageAddress;

    JUCE_DECLARE_NON_COPYABLE (ServerCommunication)
};
