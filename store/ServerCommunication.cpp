#include "store/ServerCommunication.h"

#include "core/DesktopLauncher.h"
#include "localisation/Captions.h"
#include "localisation/StoreAddress.h"
#include "store/LoginStore.h"

JUCE_IMPLEMENT_SINGLETON (ServerCommunication)

namespace
{
/** The terms toggle with its link beside it, the sign-up window's custom component. */
class TermsComponent : public juce::Component
{
public:
    TermsComponent()
    {
        toggle.setButtonText (getCaption ("DOWNLOAD_POPUP_SIGNUP_ACCEPT_TERMS"));
        toggle.setClickingTogglesState (true);
        toggle.setToggleState (false, juce::dontSendNotification);
        addAndMakeVisible (toggle);
        link.setButtonText ("Terms and Conditions");
        link.onClick = [] {
            if (auto* server = ServerCommunication::getInstanceWithoutCreating())
                server->openAddress (StoreClient::termsAddress());
        };
        addAndMakeVisible (link);
        setSize (520, 40);
    }

    void resized() override
    {
        toggle.setBounds (40, 10, 225, 25);
        link.setBounds (toggle.getRight(), toggle.getY(), 250, 20);
    }

    juce::ToggleButton toggle;
    juce::HyperlinkButton link;
};
} // namespace

ServerCommunication::ServerCommunication() : juce::Thread ("CheckingUpdate")
{
    runSignUpDialog = [this] (StoreClient::SignUpForm& form) { return runSignUpWindow (form); };
    waitForTask = [] (StoreTask& task) { return runWaitingWindow (task); };
    showWarning = [] (const juce::String& title, const juce::String& message) {
        juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::WarningIcon, title, message, "OK");
    };
    // Asynchronous: a modal loop run from the timer would keep the application from
    // quitting while the alert is open.
    showVersionAlert = [] (const juce::String& version, std::function<void (int)> done) {
        // Download answers to Return (1), Later to Escape (0).
        juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                          .withIconType (juce::MessageBoxIconType::InfoIcon)
                                          .withTitle (getCaption ("MORE_RECENT_VERSION_AVAILABLE"))
                                          .withMessage (getCaption ("LAST_VERSION") + " : " + version)
                                          .withButton (getCaption ("DOWNLOAD"))
                                          .withButton (getCaption ("LATER")),
                                      std::move (done));
    };
    openAddress = [] (const juce::String& address) { DesktopLauncher::openAddress (address); };
}

ServerCommunication::~ServerCommunication()
{
    stopTimer();
    signalThreadShouldExit();
    waitForThreadToExit (-1);
    clearSingletonInstance();
}

void ServerCommunication::startVersionCheck()
{
    if (! isThreadRunning())
        startThread();
    startTimer (versionTimerMs);
}

void ServerCommunication::run()
{
    StoreClient::Exchange exchange;
    exchange.shouldStop = [this] { return threadShouldExit(); };
    const auto announcement = StoreClient::fetchLatestVersion (exchange);
    if (! announcement)
        return;
    const std::lock_guard<std::mutex> lock (versionLock);
    latestVersion = announcement->version;
    downloadPageAddress = announcement->downloadPage;
}

void ServerCommunication::timerCallback()
{
    if (isThreadRunning())
        return;

    // The worker has ended: what it read will not change until the next check starts.
    stopTimer();
    juce::String version, address;
    {
        const std::lock_guard<std::mutex> lock (versionLock);
        version = latestVersion;
        address = downloadPageAddress;
    }
    if (versionAnnounced || ! AppVersion::isNewerVersion (version, AppVersion::current))
        return;

    versionAnnounced = true;
    showVersionAlert (version, [this, address] (int result) {
        if (result != 0)
            openAddress (address);
    });
}

int ServerCommunication::login (const juce::String& email, const juce::String& password, const StoreClient::Exchange& exchange)
{
    const auto result = StoreClient::login (email, password, exchange);
    takeLoginResult ((int) result);
    return (int) result;
}

void ServerCommunication::takeLoginResult (int result)
{
    if (result != StoreClient::cancelled)
        loggedIn = result == StoreClient::loggedIn;
}

int ServerCommunication::login (const juce::String& email, const juce::String& password)
{
    StoreClient::Exchange exchange;
    exchange.deadlineMs = exchangeDeadlineMs;
    return login (email, password, exchange);
}

int ServerCommunication::signUp (juce::String& email, juce::String& password)
{
    StoreClient::SignUpForm form;
    for (;;)
    {
        // Only OK goes on. The window also ends with 0 when it is closed or the
        // application quits under it: that is no answer, and sending the form then
        // would create an account nobody asked for (and, with a failing server, repeat
        // the request for ever, since a quitting loop returns at once).
        if (runSignUpDialog (form) != 1)
            return 3;

        // The form goes from a worker, so that the window stays responsive and can be
        // cancelled; nothing else reads the form or the outcome until the task is done.
        StoreClient::SignUpOutcome outcome;
        bool waited = true;
        if (StoreClient::checkForm (form) != StoreClient::FormProblem::none)
        {
            outcome = StoreClient::signUp (form); // refused here: nothing is sent
        }
        else
        {
            StoreTask task ("SignUp", [&outcome, sent = form, deadline = exchangeDeadlineMs] (const std::function<bool()>& shouldStop) {
                StoreClient::Exchange exchange;
                exchange.deadlineMs = deadline;
                exchange.shouldStop = shouldStop;
                outcome = StoreClient::signUp (sent, exchange);
            });
            waited = waitForTask (task);
            // Leaving the scope cancels an unfinished exchange and waits for it: it ends at
            // its next progress check, within about a second.
        }

        // An account the server created before the cancel took effect is the user's.
        if (! outcome.created && (! waited || outcome.cancelled))
            return 3;

        email = form.email;
        password = form.password1;
        loggedIn = outcome.created;
        if (outcome.created)
            return 0;
        showWarning (outcome.title, outcome.message);
    }
}

int ServerCommunication::runSignUpWindow (StoreClient::SignUpForm& form)
{
    juce::AlertWindow window (getCaption ("DOWNLOAD_POPUP_SIGNUP_H"), {}, juce::MessageBoxIconType::NoIcon);
    window.addTextEditor ("FamilyName", form.familyName, getCaption ("DOWNLOAD_POPUP_SIGNUP_FAMILY_NAME"));
    window.addTextEditor ("GivenName", form.givenName, getCaption ("DOWNLOAD_POPUP_SIGNUP_GIVEN_NAME"));
    window.addTextEditor ("email", form.email, "Email");
    window.addTextEditor ("password1", form.password1, getCaption ("PASSWORD"), true);
    window.addTextEditor ("password2", form.password2, getCaption ("DOWNLOAD_POPUP_SIGNUP_VERIFY_PASSWORD"), true);
    TermsComponent terms;
    terms.toggle.setToggleState (form.termsAccepted, juce::dontSendNotification);
    window.addCustomComponent (&terms);
    window.addButton (getCaption ("CANCEL"), 2, juce::KeyPress (juce::KeyPress::escapeKey));
    window.addButton (getCaption ("OK"), 1, juce::KeyPress (juce::KeyPress::returnKey));

    // The family name is the first thing to type: it takes the keyboard once the window
    // is up, from inside the modal loop.
    juce::Component::SafePointer<juce::TextEditor> firstField (window.getTextEditor ("FamilyName"));
    juce::MessageManager::callAsync ([firstField] {
        if (firstField != nullptr && firstField->isShowing())
            firstField->grabKeyboardFocus();
    });
    const int result = window.runModalLoop();
    form.familyName = window.getTextEditorContents ("FamilyName");
    form.givenName = window.getTextEditorContents ("GivenName");
    form.email = window.getTextEditorContents ("email");
    form.password1 = window.getTextEditorContents ("password1");
    form.password2 = window.getTextEditorContents ("password2");
    form.termsAccepted = terms.toggle.getToggleState();
    window.removeCustomComponent (0);
    return result;
}

bool ServerCommunication::runWaitingWindow (StoreTask& task)
{
    if (task.isDone())
        return true;

    juce::AlertWindow window ("Contacting the store...", "Your account is being created.", juce::MessageBoxIconType::NoIcon);
    window.addButton (getCaption ("CANCEL"), 0, juce::KeyPress (juce::KeyPress::escapeKey));

    struct DonePoll : juce::Timer
    {
        DonePoll (StoreTask& t, juce::Component& w) : task (t), window (w) {}
        void timerCallback() override
        {
            if (task.isDone())
                window.exitModalState (1);
        }
        StoreTask& task;
        juce::Component& window;
    } poll (task, window);
    poll.startTimer (50);

    // Cancel (0), or a window closed or ended by quitting, leaves the exchange unfinished.
    return window.runModalLoop() == 1 && task.isDone();
}

void ServerCommunication::openUserManual()
{
    if (const auto address = StoreAddress::userManualAddress(); address.isNotEmpty())
        openAddress (address);
}

void ServerCommunication::storeLogin (const juce::String& email, const juce::String& password)
{
    // A failure to write is not reported: the window shows the login all the same.
    LoginStore::store (email, password);
    if (onLoginStored)
        onLoginStored (email, password);
}

void ServerCommunication::loadLogin (juce::String& email, juce::String& password)
{
    LoginStore::load (email, password);
}
