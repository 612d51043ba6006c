#include <gtest/gtest.h>

#include "localisation/Captions.h"
#include "localisation/CommandTable.h"
#include "pieces/LibraryPaths.h"
#include "store/DownloadWindow.h"
#include "store/DownloadWindowContent.h"
#include "store/HttpClient.h"
#include "store/LoginStore.h"
#include "store/ServerCommunication.h"
#include "store/StoreTask.h"
#include "store/Tutorial.h"
#include "StoreTestServer.h"
#include "TestPackages.h"
#include "../support/ScopedConfigHome.h"
#include "../support/ScopedHome.h"

namespace
{
/** A store with four pieces (three over a million bytes), a fresh HOME and settings, and
    the window's content built without a screen. */
class StoreWindow : public testing::Test
{
protected:
    // Prepares the server completely before the window's content is built, because the content
    // asks for the catalogue by itself. A failed ASSERT in here makes googletest skip the test
    // body.
    void SetUp() override
    {
        ASSERT_TRUE (server.isRunning());
        Captions::load();
        server.useAsStore();
        // Drops slow or refused paths that an earlier test configured on the shared server.
        server.setConfig ("{}");
        server.setAccounts ({ { "ada@example.org", "pw" } });
        HttpClient::clearCookies();
        // createTempFile only picks an unused name, so the directory has to be made. TMPDIR then
        // points into it, and temporary files placed there go away with it in TearDown.
        temp.createDirectory();
        ::setenv ("TMPDIR", temp.getFullPathName().toRawUTF8(), 1);

        juce::String items;
        // The ids follow this order and not the composers: id0 is Brahms, id1 Bach, id2 Mahler and
        // id3 Dvorak. Sorted by composer, the rows are therefore id1, id0, id3, id2.
        const char* names[] = { "Brahms_Symphony_Four", "Bach_Suite_One", "Mahler_Symphony_Five", "Dvorak_Symphony_Nine" };
        for (int i = 0; i < 4; ++i)
        {
            // Only id3 is made small; the import refuses it, which one of the tests relies on.
            const auto package = TestPackages::make (temp.getChildFile ("made"), names[i], i < 3 ? 1100000 : 5000);
            server.putPackage ("id" + juce::String (i), package);
            items += TestPackages::item ("id" + juce::String (i), juce::String (names[i]) + ".qnt", package.getSize(),
                                         "<name-en>Title " + juce::String (i) + "</name-en><released-on>2016-5-24</released-on>");
        }
        server.setCatalogue ("<library>" + items + "</library>");
        // Forgets the requests so far, so that tests count only those made from here on.
        server.clearRequests();

        warnings.clear();
        content = std::make_unique<DownloadWindowContent>();
        // Title and message are joined by " / ", so a warning with an empty message is recorded
        // with " / " at its end.
        content->showWarning = [this] (const juce::String& title, const juce::String& message) { warnings.add (title + " / " + message); };
        // The catalogue arrives through the message loop. The tests that use this content rely on
        // its four rows being there.
        pumpUntil ([this] { return content->getNumRows() == 4; });
    }

    // The content goes first, while the communication object still exists. Deleting that singleton
    // also drops the login, the shortened deadlines and the hooks a test has set, some of which
    // refer to the test's local variables.
    void TearDown() override
    {
        content.reset();
        ServerCommunication::deleteInstance();
        ::unsetenv ("TMPDIR");
        temp.deleteRecursively();
    }

    // Runs the message loop in slices of 10 ms until the condition holds, for at most 3000 slices,
    // about 30 seconds. The condition is tested before the first slice, so one that already holds
    // costs no time. It is evaluated once more for the return value, which a condition with side
    // effects must allow for.
    template <typename Condition>
    static bool pumpUntil (Condition condition)
    {
        for (int i = 0; i < 3000 && ! condition(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        return condition();
    }

    // Finds the row by id, since sorting moves the rows; -1 if the id is not in the catalogue.
    int rowOf (const juce::String& id) const
    {
        const auto& entries = content->getEntries();
        for (size_t row = 0; row < entries.size(); ++row)
            if (entries[row].id == id)
                return (int) row;
        return -1;
    }

    // The id must be in the catalogue, because its row is used directly as an index.
    bool installed (const juce::String& id) const { return content->isInstalled (content->getEntries()[(size_t) rowOf (id)]); }

    /** A left click on a cell of a row, pressed and released on the table's own row
        component as the window system delivers it: JUCE selects a row in the mouse-down
        and calls cellClicked there or in the mouse-up. The message loop then runs, as it
        does between two clicks of a user's. */
    void click (const juce::String& id, int columnId = CatalogueEntry::statusColumn)
    {
        auto& table = content->table;
        const int row = rowOf (id);
        // The table has components only for rows on screen; without scrolling, the lookup below
        // could give null.
        table.scrollToEnsureRowIsOnscreen (row);
        auto* rowComponent = table.getComponentForRowNumber (row);
        // In a helper, a failed ASSERT leaves only the helper: the failure is recorded and the
        // calling test goes on.
        ASSERT_NE (rowComponent, nullptr) << id;
        // getColumnPosition expects an index among the visible columns and not a column id, hence
        // the conversion first.
        const auto cell = table.getHeader().getColumnPosition (table.getHeader().getIndexOfColumnId (columnId, true));
        const juce::Point<float> at ((float) cell.getCentreX(), rowComponent->getHeight() * 0.5f);
        const auto now = juce::Time::getCurrentTime();
        // One event serves as press and release: same place, one click, not dragged, so the table
        // takes it for a click and not for the start of a drag.
        const juce::MouseEvent press (juce::Desktop::getInstance().getMainMouseSource(), at,
                                      juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                      rowComponent, rowComponent, now, at, now, 1, false);
        rowComponent->mouseDown (press);
        rowComponent->mouseUp (press);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    /** The user's way to a download: a click that selects the row, one on its button. */
    void clickDownload (const juce::String& id)
    {
        // On a row that is already selected the first click would start the download, so the
        // selecting click is left out there.
        if (! content->table.isRowSelected (rowOf (id)))
            click (id);
        click (id);
    }

    // One server serves all the tests, so its configuration, accounts and catalogue stay until
    // they are set again.
    StoreTestServer& server = StoreTestServer::shared();
    // As members, the two scopes take effect before SetUp builds the content and end after
    // TearDown has destroyed it.
    ScopedHome home;
    ScopedConfigHome config;
    const juce::File temp = juce::File::createTempFile ("window");
    std::unique_ptr<DownloadWindowContent> content;
    juce::StringArray warnings;
};
} // namespace

TEST_F (StoreWindow, TheCatalogueFillsTheTableSortedByComposer)
{
    const auto& entries = content->getEntries();
    ASSERT_EQ (entries.size(), 4u);
    const char* composers[] = { "Bach", "Brahms", "Dvorak", "Mahler" };
    for (size_t row = 0; row < 4; ++row)
        EXPECT_EQ (entries[row].columnText (1), composers[row]);
    // Bach was the second package made, with index 1.
    EXPECT_EQ (entries[0].columnText (2), "Title 1");
    EXPECT_EQ (server.requestsTo ("/en/library.xml").size(), 1);

    // Size order, largest first, then back to the composers.
    content->sortOrderChanged (7, false);
    // Dvorak is the one small package, so it comes last when the largest is first.
    EXPECT_EQ (content->getEntries().back().columnText (1), "Dvorak");
    content->sortOrderChanged (1, true);
    EXPECT_EQ (content->getEntries().front().columnText (1), "Bach");

    // Three packages of about 1.1 million bytes and one of 5000 make roughly 3.3 million, which
    // begins with "3." in decimal as well as in binary megabytes.
    EXPECT_TRUE (content->librarySizeLabel.getText().startsWith ("Quintara Library : 3."));
    EXPECT_EQ (content->installedSizeLabel.getText(), "hard drive space used : 0 bytes");
}

TEST_F (StoreWindow, LoggingInFromThePanelShowsLoggedInAndStoresTheLogin)
{
    content->emailField.setText ("ada@example.org");
    content->passwordField.setText ("wrong");
    content->logIn();
    ASSERT_TRUE (pumpUntil ([this] { return ! content->isLoggingIn(); }));
    EXPECT_EQ (warnings, juce::StringArray { "Your login datas are incorrect. / " });
    EXPECT_EQ (content->loginLabel.getText(), "Login");
    // A refused login must not leave a stored one behind.
    EXPECT_FALSE (LoginStore::file().exists());

    content->passwordField.setText ("pw");
    content->logIn();
    ASSERT_TRUE (pumpUntil ([this] { return ! content->isLoggingIn(); }));
    EXPECT_EQ (content->loginLabel.getText(), "Logged-In");
    EXPECT_TRUE (content->loginButton.getToggleState());
    juce::String email, password;
    ASSERT_TRUE (LoginStore::load (email, password));
    EXPECT_EQ (email, "ada@example.org");
    EXPECT_EQ (password, "pw");

    // The next window offers the stored login.
    DownloadWindowContent next;
    EXPECT_EQ (next.emailField.getText(), "ada@example.org");
    EXPECT_EQ (next.passwordField.getText(), "pw");
}

TEST_F (StoreWindow, ATricklingLoginEndsByItsDeadlineWhileTheWindowGoesOn)
{
    // The login page trickles for a minute; the exchange's deadline is 2 s.
    auto* communication = ServerCommunication::getInstance();
    // Set before the login starts, so that this exchange runs under the short deadline.
    communication->exchangeDeadlineMs = 2000;
    server.setConfig ("{\"trickle\": [\"/login\"]}");
    content->emailField.setText ("ada@example.org");
    content->passwordField.setText ("pw");

    const auto start = juce::Time::getMillisecondCounterHiRes();
    content->logIn();
    // The click returns at once; the window offers Cancel while the login waits.
    EXPECT_TRUE (content->isLoggingIn());
    EXPECT_TRUE (content->cancelLoginButton.isVisible());
    EXPECT_FALSE (content->loginButton.isEnabled());
    EXPECT_EQ (content->loginLabel.getText(), "Logging in...");

    // Counts how often the condition is tested, which happens once per slice of the loop. Two
    // seconds allow for up to about 200 slices, so more than 10 shows that the window went on
    // handling messages during the wait.
    int messages = 0;
    ASSERT_TRUE (pumpUntil ([&] { ++messages; return ! content->isLoggingIn(); }));
    // The limit lies far above the 2 s deadline, to leave room for a slow machine, and far below
    // the minute the server would take.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 20000.0);
    EXPECT_GT (messages, 10);
    EXPECT_EQ (warnings, juce::StringArray { "The store server stopped answering. / Please try again later." });
    EXPECT_EQ (content->loginLabel.getText(), "Login");
    EXPECT_TRUE (content->loginButton.isEnabled());
    EXPECT_FALSE (content->cancelLoginButton.isVisible());
    EXPECT_FALSE (communication->isLoggedIn());
    EXPECT_FALSE (LoginStore::file().exists());
    EXPECT_TRUE (StoreTestServer::shared().requestsTo ("/login").size() == 1); // the form was never sent

    // Cancel gives up at once, with nothing to report, under the full deadline.
    communication->exchangeDeadlineMs = HttpClient::exchangeTimeoutMs;
    warnings.clear();
    content->logIn();
    // Gives the login time to get under way; the check below makes sure that there is still
    // something to cancel.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    ASSERT_TRUE (content->isLoggingIn());
    // triggerClick only posts the click, so it takes effect once the loop runs in the next line.
    content->cancelLoginButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return ! content->isLoggingIn(); }));
    EXPECT_TRUE (warnings.isEmpty()) << warnings.joinIntoString ("\n");
    EXPECT_EQ (content->loginLabel.getText(), "Login");
    EXPECT_TRUE (content->loginButton.isEnabled());

    // The next login goes through.
    server.setConfig ("{}");
    // The fields still hold the right email and password; only the server's behaviour has changed.
    content->logIn();
    ASSERT_TRUE (pumpUntil ([this] { return ! content->isLoggingIn(); }));
    EXPECT_EQ (content->loginLabel.getText(), "Logged-In");
    EXPECT_TRUE (communication->isLoggedIn());
}

TEST_F (StoreWindow, SignUpWaitsForTheServerInAWindowWithCancel)
{
    auto* communication = ServerCommunication::getInstance();
    communication->exchangeDeadlineMs = 2000;
    server.setConfig ("{\"trickle\": [\"/purchase\"]}");
    juce::StringArray shown;
    communication->showWarning = [&] (const juce::String& title, const juce::String& message) { shown.add (title + " / " + message); };
    int dialogs = 0;
    // Returns 1 for a form sent off and 2 for Cancel. The first dialog submits and runs into the
    // deadline, whereupon signUp asks again; the second one cancels, which ends the loop.
    communication->runSignUpDialog = [&] (StoreClient::SignUpForm& form) {
        form = { "Lovelace", "Ada", "slow@example.org", "pw", "pw", true };
        return ++dialogs == 1 ? 1 : 2;
    };

    // The message loop runs while the form's page trickles, and the deadline ends it.
    int pumped = 0;
    // Stands in for the waiting window: true means that the task has finished, false that the user
    // cancelled. Counting the slices shows that the loop keeps running meanwhile.
    communication->waitForTask = [&] (StoreTask& task) {
        while (! task.isDone())
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
            ++pumped;
        }
        return true;
    };
    juce::String email, password;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    EXPECT_EQ (communication->signUp (email, password), 3); // the second dialog is cancelled
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 20000.0);
    EXPECT_GT (pumped, 10);
    EXPECT_EQ (dialogs, 2);
    EXPECT_EQ (shown, juce::StringArray { "The store server stopped answering. / Please try again later." });
    EXPECT_FALSE (communication->isLoggedIn());

    // Cancel in the waiting window (which needs a window manager to be shown, so the
    // wait is answered here as its Cancel answers it) ends the wait: no message, no
    // second dialog, and nothing posted.
    communication->exchangeDeadlineMs = HttpClient::exchangeTimeoutMs;
    communication->waitForTask = [] (StoreTask& task) {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        // The cancellation only tests something if the task is still running at this point.
        EXPECT_FALSE (task.isDone());
        return false;
    };
    // Starts the count again, so that the next dialog is once more the first and submits its form.
    dialogs = 0;
    shown.clear();
    const auto cancelStart = juce::Time::getMillisecondCounterHiRes();
    EXPECT_EQ (communication->signUp (email, password), 3);
    // Giving up must not wait for the trickling page, although the full deadline applies again.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - cancelStart, 20000.0);
    EXPECT_EQ (dialogs, 1);
    EXPECT_TRUE (shown.isEmpty()) << shown.joinIntoString ("\n");
    // The requests were last cleared in SetUp, so this covers both attempts above.
    EXPECT_TRUE (StoreTestServer::shared().requestsTo ("/account").isEmpty());
}

TEST_F (StoreWindow, ThreeQueuedDownloadsInstallInOrderWhateverTheSorting)
{
    // Logged out: the click is refused with the message and nothing is fetched.
    clickDownload ("id0");
    EXPECT_EQ (warnings, juce::StringArray { "You need to be logged-in to download from Quintara. / Please click on the Login button above." });
    EXPECT_TRUE (content->getCurrentId().isEmpty());

    ASSERT_EQ (ServerCommunication::getInstance()->login ("ada@example.org", "pw"), 0);
    warnings.clear();
    // The server holds the first package until the queue has been looked at: answered at
    // once, it could be in before the next two clicks.
    server.setConfig ("{\"packages\": {\"id2\": \"held\"}}");
    for (const auto* id : { "id2", "id0", "id1" })
        clickDownload (id);
    EXPECT_EQ (content->getCurrentId(), "id2");
    EXPECT_EQ (content->getQueue(), (juce::StringArray { "id0", "id1" }));
    EXPECT_EQ (content->statusText (rowOf ("id0")), "Waiting (1)");
    EXPECT_EQ (content->statusText (rowOf ("id1")), "Waiting (2)");

    // A second click on a queued or downloading row, and a re-sort, change nothing.
    EXPECT_FALSE (content->enqueueDownload ("id0"));
    EXPECT_FALSE (content->enqueueDownload ("id2"));
    EXPECT_FALSE (content->enqueueDownload ("nothing"));
    content->sortOrderChanged (2, false);
    EXPECT_EQ (content->getQueue(), (juce::StringArray { "id0", "id1" }));

    server.setConfig ("{}");
    ASSERT_TRUE (pumpUntil ([this] { return content->getCurrentId().isEmpty() && content->getQueue().isEmpty(); }));
    EXPECT_TRUE (warnings.isEmpty()) << warnings.joinIntoString ("\n");
    for (const auto* id : { "id0", "id1", "id2" })
        EXPECT_TRUE (installed (id)) << id;
    EXPECT_FALSE (installed ("id3"));
    EXPECT_EQ (content->statusText (rowOf ("id0")), "installed");

    juce::StringArray fetched;
    for (const auto& request : server.requests())
        if (request["path"].toString().startsWith ("/library/"))
            fetched.add (request["path"].toString());
    EXPECT_EQ (fetched, (juce::StringArray { "/library/id2", "/library/id0", "/library/id1" }));

    // An installed row cannot be queued again.
    EXPECT_FALSE (content->enqueueDownload ("id0"));
    EXPECT_TRUE (content->installedSizeLabel.getText().startsWith ("hard drive space used : 3."));

    // A package of a million bytes or less is reported with an empty message.
    EXPECT_TRUE (content->enqueueDownload ("id3"));
    ASSERT_TRUE (pumpUntil ([this] { return content->getCurrentId().isEmpty(); }));
    EXPECT_EQ (warnings, juce::StringArray { "Something went wrong with the import. / " });
}

TEST_F (StoreWindow, TheClickThatSelectsARowOnlySelectsItAndTheNextOneDownloads)
{
    ASSERT_EQ (ServerCommunication::getInstance()->login ("ada@example.org", "pw"), 0);

    // Wherever the first press lands in a row, it selects the row and shows its button.
    for (const int column : { CatalogueEntry::statusColumn, 2 })
    {
        const juce::String id = column == CatalogueEntry::statusColumn ? "id1" : "id2";
        click (id, column);
        EXPECT_TRUE (content->table.isRowSelected (rowOf (id))) << id;
        EXPECT_EQ (content->statusText (rowOf (id)), "Download") << id;
        EXPECT_TRUE (content->getCurrentId().isEmpty()) << id;
        EXPECT_TRUE (content->getQueue().isEmpty()) << id;
    }

    // The button takes the next click; a row chosen from the keyboard offers it at once.
    // The server holds the first package until the queue has been looked at: answered at
    // once, it could be installed before the second click, which would then start id1
    // instead of queueing it.
    server.setConfig ("{\"packages\": {\"id2\": \"held\"}}");
    click ("id2");
    EXPECT_EQ (content->getCurrentId(), "id2");
    content->table.selectRow (rowOf ("id1"));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    click ("id1");
    EXPECT_EQ (content->getCurrentId(), "id2");
    EXPECT_EQ (content->getQueue(), juce::StringArray ("id1"));
    EXPECT_TRUE (warnings.isEmpty()) << warnings.joinIntoString ("\n");

    server.setConfig ("{}");
    ASSERT_TRUE (pumpUntil ([this] { return content->getCurrentId().isEmpty() && content->getQueue().isEmpty(); }));
    EXPECT_TRUE (warnings.isEmpty()) << warnings.joinIntoString ("\n");
    EXPECT_TRUE (installed ("id2"));
    EXPECT_TRUE (installed ("id1"));
}

TEST_F (StoreWindow, AFailedDownloadIsReportedAndTheQueueGoesOn)
{
    ASSERT_EQ (ServerCommunication::getInstance()->login ("ada@example.org", "pw"), 0);
    server.setConfig ("{\"packages\": {\"id0\": \"forbidden\"}}");
    // Queues directly, without clicks, as only the handling of the queue matters here.
    EXPECT_TRUE (content->enqueueDownload ("id0"));
    EXPECT_TRUE (content->enqueueDownload ("id1"));
    ASSERT_TRUE (pumpUntil ([this] { return content->getCurrentId().isEmpty() && content->getQueue().isEmpty(); }));
    // Exactly one warning: the refused package is reported, and the one after it installs
    // silently.
    EXPECT_EQ (warnings, juce::StringArray { "Something went wrong with the import. / This could be related to your internet connection." });
    EXPECT_FALSE (installed ("id0"));
    EXPECT_TRUE (installed ("id1"));
}

TEST_F (StoreWindow, SelectingANewRowRemovesItsNewMarkForGood)
{
    // Released in 2016: nothing is new. A piece released now is.
    EXPECT_FALSE (content->hasNewPieces());
    EXPECT_EQ (content->statusText (0), "not installed");

    const auto today = juce::Time::getCurrentTime();
    // The content built in SetUp has already loaded the old catalogue, so a second one is created
    // below to read this. No package is stored for the piece, since it is never downloaded.
    server.setCatalogue ("<library>" + TestPackages::item ("n1", "Ravel_Bolero_One.qnt", 5, "<released-on>" + today.formatted ("%Y-%m-%d") + "</released-on>")
                         + "</library>");
    DownloadWindowContent fresh;
    pumpUntil ([&] { return fresh.getNumRows() == 1; });
    EXPECT_TRUE (fresh.hasNewPieces());
    EXPECT_EQ (fresh.statusText (0), "New !");
    // Selecting the row is what removes the mark; nothing has to be downloaded for it.
    fresh.table.selectRow (0);
    EXPECT_EQ (fresh.statusText (0), "Download");
    EXPECT_EQ (fresh.getDownloadRow(), 0);
    EXPECT_FALSE (fresh.hasNewPieces());
    // The entry holds the composer and the file name without its ".qnt" ending.
    EXPECT_TRUE (fresh.getIgnoreList().contains ({ false, "Ravel", "Ravel_Bolero_One" }));
    fresh.table.deselectAllRows();
    // The row reads "not installed" and not "New !" again, so the mark does not come back with the
    // selection gone.
    EXPECT_EQ (fresh.statusText (0), "not installed");
}

TEST_F (StoreWindow, SignUpShowsTheServersErrorBoxThenCreatesTheAccount)
{
    // This local variable hides the fixture's test server of the same name, which is therefore
    // reached through StoreTestServer::shared() below.
    auto* server = ServerCommunication::getInstance();
    juce::StringArray shown;
    server->showWarning = [&] (const juce::String& title, const juce::String& message) { shown.add (title + " / " + message); };
    server->waitForTask = [] (StoreTask& task) {
        while (! task.isDone())
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        return true;
    };
    int runs = 0;
    // The form keeps its contents from one dialog to the next. The second run changes only the
    // email, so the names and the password "pw2" from the first attempt are sent again.
    server->runSignUpDialog = [&] (StoreClient::SignUpForm& form) {
        ++runs;
        if (runs == 1)
            form = { "Lovelace", "Ada", "ada@example.org", "pw2", "pw2", true }; // taken
        else if (runs == 2)
            form.email = "new@example.org";
        return 1;
    };
    juce::String email, password;
    // 0 means that the account was created; only then do the two outputs receive the email and
    // password.
    EXPECT_EQ (server->signUp (email, password), 0);
    EXPECT_EQ (runs, 2);
    EXPECT_EQ (shown, juce::StringArray { "Email has already been taken / Please choose another address" });
    EXPECT_EQ (email, "new@example.org");
    EXPECT_EQ (password, "pw2");
    EXPECT_TRUE (server->isLoggedIn());

    // Cancelling (2), or a window closed or dismissed by quitting (0), returns 3, leaves
    // the outputs alone and sends nothing, however complete the form is.
    for (const int dismissal : { 2, 0 })
    {
        SCOPED_TRACE (dismissal);
        // The successful sign-up above has already called these paths, so its requests must go
        // before they are checked for being unused.
        StoreTestServer::shared().clearRequests();
        int asked = 0;
        server->runSignUpDialog = [&] (StoreClient::SignUpForm& form) {
            ++asked;
            form = { "Hopper", "Grace", "grace@example.org", "pw3", "pw3", true };
            return dismissal;
        };
        // One string serves for both outputs, so a write to either of them would show.
        juce::String untouched = "kept";
        EXPECT_EQ (server->signUp (untouched, untouched), 3);
        EXPECT_EQ (asked, 1);
        EXPECT_EQ (untouched, "kept");
        // Not even the form's page is requested: the dialog comes first, and the server is
        // contacted only after it returns 1.
        EXPECT_TRUE (StoreTestServer::shared().requestsTo ("/purchase").isEmpty());
        EXPECT_TRUE (StoreTestServer::shared().requestsTo ("/account").isEmpty());
    }
}

TEST_F (StoreWindow, EveryPressOfAKeyLetGoInBetweenActs)
{
    // The keys reach the window as the window system delivers them: each press, and each
    // change of the keys' state (a release).
    auto* commands = CommandTable::getInstance();
    const int owner = 0;
    int plays = 0, loops = 0;
    commands->bind (CommandTable::playPause, &owner, [&] { ++plays; });
    commands->bind (CommandTable::toggleLoop, &owner, [&] { ++loops; });
    DownloadWindow window;
    const juce::KeyPress space (juce::KeyPress::spaceKey);

    // 'P' a press of Space, 'R' its release: a press after a release plays or pauses
    // again however soon it comes; a press with none before it is the held key repeating.
    const struct
    {
        const char* keys;
        int plays;
    } cases[] = { { "P", 1 }, { "PRP", 2 }, { "PRPRP", 3 }, { "PP", 1 }, { "PPRP", 2 } };
    for (const auto& c : cases)
    {
        plays = 0;
        for (const char* k = c.keys; *k != 0; ++k)
        {
            if (*k == 'P')
                EXPECT_TRUE (window.keyPressed (space)) << c.keys;
            else
                window.keyStateChanged (false);
        }
        window.keyStateChanged (false);
        EXPECT_EQ (plays, c.plays) << c.keys;
    }

    // The loop acts on what the store window does not show: its key is left alone here.
    EXPECT_FALSE (window.keyPressed (juce::KeyPress ('l')));
    window.keyStateChanged (false);
    EXPECT_EQ (loops, 0);
    commands->unbind (&owner);
}

TEST (Tutorial, ClosingOpensTheStoreWhetherOrNotTheUserLoggedIn)
{
    // Loaded here because this test does not use the fixture; the button's text is checked below.
    Captions::load();
    Tutorial welcome;
    EXPECT_EQ (welcome.getName(), "Tutorial");
    EXPECT_EQ (welcome.getBounds(), juce::Rectangle<int> (250, 100, 900, 530));
    EXPECT_EQ (welcome.signUpButton.getBounds(), juce::Rectangle<int> (700, 140, 130, 30));
    EXPECT_EQ (welcome.closeButton.getBounds(), juce::Rectangle<int> (5, 5, 17, 17));
    EXPECT_EQ (welcome.signUpButton.getButtonText(), "Create Account");
    EXPECT_FALSE (welcome.isVisible());

    int opened = 0;
    // Counts the requests to open the store instead of opening it.
    welcome.showStore = [&] { ++opened; };
    welcome.closeButton.triggerClick();
    // The click is only posted, so the loop has to run before its effects can be checked.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (opened, 1);
    EXPECT_FALSE (welcome.isVisible());
}

TEST (ServerCommunication, ANewerVersionIsAnnouncedOnceAndItsAddressOpened)
{
    auto& server = StoreTestServer::shared();
    ASSERT_TRUE (server.isRunning());
    server.useAsStore();
    // An answer is a version, a blank and an address. 1.1.4 is announced and 1.1.3 is not; 2.0 is
    // higher than both but comes without an address and is not announced either.
    const struct
    {
        juce::String answer;
        int alerts;
    } cases[] = { { "1.1.4 " + server.origin() + "/get", 1 }, { "1.1.3 " + server.origin() + "/get", 0 }, { "2.0", 0 } };
    for (const auto& c : cases)
    {
        // The var made from this pointer shares ownership by reference counting, so the object is
        // not deleted by hand.
        auto* config = new juce::DynamicObject();
        config->setProperty ("version", c.answer);
        server.setConfig (juce::JSON::toString (juce::var (config)));
        server.clearRequests();

        auto* communication = ServerCommunication::getInstance();
        juce::StringArray alerts, opened;
        // Answers the alert at once with 1, the choice that leads to the address being opened.
        communication->showVersionAlert = [&] (const juce::String& version, std::function<void (int)> done) {
            alerts.add (version);
            done (1);
        };
        communication->openAddress = [&] (const juce::String& address) { opened.add (address); };
        communication->startVersionCheck();
        // Waits for at most 1000 slices, about 10 seconds. Where no alert is expected, the second
        // part is false from the start and only the request is waited for.
        for (int i = 0; i < 1000 && (server.requestsTo ("/appver/win").isEmpty() || alerts.size() < c.alerts); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        // Later timer periods announce nothing more (and nothing at all for an old version).
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1200);
        EXPECT_EQ (alerts.size(), c.alerts) << c.answer;
        EXPECT_EQ (opened.size(), c.alerts) << c.answer;
        if (c.alerts == 1)
        {
            EXPECT_EQ (alerts[0], "1.1.4");
            EXPECT_EQ (opened[0], server.origin() + "/get");
        }
        // Gives the next case a new instance that has announced nothing yet, and removes the hooks
        // before the local lists they refer to go out of scope.
        ServerCommunication::deleteInstance();
    }
}
