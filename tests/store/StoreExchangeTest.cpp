/*
 * Checks what the store client and its HTTP layer send, accept and refuse, using a local HTTPS
 * server that logs each request. The fixture resets the configuration, accounts, cookies and log,
 * so a test can address requests by position from 0. A test sets the server's behaviour as JSON,
 * calls the client and then compares both the returned result and the log, which shows whether a
 * form was sent at all. Some tests change the store's address or authority through environment
 * variables, and the setup of the next test puts them back. The tests at the end call address,
 * deadline and form functions without a server.
 */
#include <gtest/gtest.h>

#include "store/HttpClient.h"
#include "store/StoreClient.h"
#include "StoreTestServer.h"

namespace
{
class StoreExchange : public testing::Test
{
protected:
    // The server object outlives each test, so whatever an earlier one left behind is replaced
    // here. The password contains a quote, an ampersand and an equals sign, which break a form
    // whose values are not encoded.
    void SetUp() override
    {
        ASSERT_TRUE (server.isRunning());
        server.useAsStore();
        server.setConfig ("{}");
        server.setAccounts ({ { "ada@example.org", "s3cr\"et&=" } });
        HttpClient::clearCookies();
        server.clearRequests();
    }

    // Removes the authority in case a test put another one in its place; useAsStore() is called
    // again before the next test.
    void TearDown() override { ::unsetenv ("QUINTARA_STORE_CA"); }

    StoreTestServer& server = StoreTestServer::shared();
};

// Takes the text after the name up to the next semicolon, or up to the end when the cookie is the
// last one. "a=1; _store_session=abc; b=2" gives "abc", and a request without the cookie gives an
// empty string.
juce::String sessionCookieOf (const juce::var& request)
{
    return request["cookies"].toString().fromFirstOccurrenceOf ("_store_session=", false, false).upToFirstOccurrenceOf (";", false, false);
}
} // namespace

TEST_F (StoreExchange, LoginResultsFieldsAndCookies)
{
    const struct
    {
        const char* config;
        const char* password;
        StoreClient::LoginResult result;
    } cases[] = {
        { "{}", "s3cr\"et&=", StoreClient::loggedIn },
        { "{}", "wrong", StoreClient::wrongLoginData },
        { "{\"login_token\": false}", "s3cr\"et&=", StoreClient::noConnection },
    };
    for (const auto& c : cases)
    {
        // Cookies and log are cleared for each case, since the checks below expect a first request
        // without cookies and count from position 0.
        server.setConfig (c.config);
        HttpClient::clearCookies();
        server.clearRequests();

        EXPECT_EQ (StoreClient::login ("ada@example.org", c.password), c.result) << c.password;

        const auto requests = server.requests();
        // Stops the test before the indexing below when fewer requests were made.
        ASSERT_GE (requests.size(), 2) << c.password;
        EXPECT_EQ (requests[0]["method"].toString(), "GET");
        EXPECT_EQ (requests[0]["path"].toString(), "/login");
        EXPECT_EQ (requests[0]["cookies"].toString(), "");
        EXPECT_EQ (requests[1]["method"].toString(), "POST");
        EXPECT_EQ (requests[1]["path"].toString(), "/login");

        // The session cookie of the login page goes back with the form.
        const auto session = sessionCookieOf (requests[1]);
        EXPECT_EQ (session.length(), 32);
        // The fields are compared in their decoded form and in the order sent. A password sent
        // unencoded would be split at its ampersand and give more than three fields.
        const auto fields = StoreTestServer::fieldsOf (requests[1]);
        ASSERT_EQ (fields.size(), 3);
        EXPECT_EQ (fields[0], "password=" + juce::String (c.password));
        EXPECT_EQ (fields[1], "email=ada@example.org");
        EXPECT_TRUE (fields[2].startsWith ("authenticity_token="));
        // Compares two conditions: the token is empty exactly in the case whose login page has
        // none. The form is still posted then, with an empty token, and the result is
        // noConnection, not wrongLoginData.
        EXPECT_EQ (fields[2].length() == juce::String ("authenticity_token=").length(), c.result == StoreClient::noConnection);

        if (c.result == StoreClient::loggedIn)
        {
            // The redirect's answer set a new session, which its target received.
            ASSERT_EQ (requests.size(), 3);
            EXPECT_EQ (requests[1]["status"].toString(), "302");
            EXPECT_EQ (requests[2]["path"].toString(), "/account");
            // The session changes at login, so the cookie from the redirect's answer has to
            // replace the old one before the next request goes out.
            EXPECT_NE (sessionCookieOf (requests[2]), session);
            EXPECT_EQ (sessionCookieOf (requests[2]).length(), 32);
        }
        else
        {
            EXPECT_EQ (requests.size(), 2);
        }
    }
}

TEST_F (StoreExchange, WithoutAStoreNothingIsSent)
{
    ::unsetenv ("QUINTARA_STORE_URL");
    // Having no address and having one with plain http give the same result, and the empty log
    // below shows that neither fell back to the test server.
    EXPECT_EQ (StoreClient::login ("ada@example.org", "x"), StoreClient::noConnection);
    ::setenv ("QUINTARA_STORE_URL", "http://127.0.0.1:1", 1);
    EXPECT_EQ (StoreClient::login ("ada@example.org", "x"), StoreClient::noConnection);
    EXPECT_TRUE (server.requests().isEmpty());
}

TEST_F (StoreExchange, FailedSignUpChecksSendNothing)
{
    // The family name comes first, then the given name. Each case changes a copy, so this form
    // stays valid.
    const StoreClient::SignUpForm good { "Lovelace", "Ada", "new@example.org", "pw", "pw", true };
    const struct
    {
        // The first two cases have several mistakes at once and so fix the order of the checks:
        // differing passwords, then empty fields, then the terms. With all three wrong, only the
        // message about the passwords appears.
        std::function<void (StoreClient::SignUpForm&)> change;
        const char *title, *message;
    } cases[] = {
        { [] (auto& f) { f.password2 = "other"; f.givenName = ""; f.termsAccepted = false; }, "You entered two different passwords.", "Please sign-up again." },
        { [] (auto& f) { f.givenName = ""; f.termsAccepted = false; }, "You need to fill all the fields.", "Please verify your informations." },
        { [] (auto& f) { f.familyName = ""; }, "You need to fill all the fields.", "Please verify your informations." },
        { [] (auto& f) { f.email = ""; }, "You need to fill all the fields.", "Please verify your informations." },
        { [] (auto& f) { f.password1 = f.password2 = ""; }, "You need to fill all the fields.", "Please verify your informations." },
        { [] (auto& f) { f.termsAccepted = false; }, "You need to accept the Terms and Conditions.", "Please sign-up again." },
    };
    for (const auto& c : cases)
    {
        auto form = good;
        c.change (form);
        const auto outcome = StoreClient::signUp (form);
        EXPECT_FALSE (outcome.created);
        EXPECT_EQ (outcome.title, c.title);
        EXPECT_EQ (outcome.message, c.message);
    }
    // The log covers all the cases, so a form sent by even one of them would show here.
    EXPECT_TRUE (server.requests().isEmpty());
}

TEST_F (StoreExchange, SignUpSendsTheFormAndShowsTheServersErrorBox)
{
    const StoreClient::SignUpForm form { "Lovelace", "Ada", "grace@example.org", "p&w d", "p&w d", true };
    EXPECT_TRUE (StoreClient::signUp (form).created);

    const auto requests = server.requests();
    ASSERT_GE (requests.size(), 3);
    EXPECT_EQ (requests[0]["path"].toString(), "/purchase");
    EXPECT_EQ (requests[0]["query"].toString(), "license_type=stereo");
    EXPECT_EQ (requests[1]["method"].toString(), "POST");
    EXPECT_EQ (requests[1]["path"].toString(), "/account");
    // The form went with the session cookie its token belongs to (the server checks both).
    EXPECT_EQ (sessionCookieOf (requests[1]).length(), 32);
    EXPECT_EQ (requests[1]["status"].toString(), "302");
    const auto fields = StoreTestServer::fieldsOf (requests[1]);
    ASSERT_EQ (fields.size(), 7);
    // The token differs from run to run, so the last field is cut off here and checked separately
    // below.
    EXPECT_EQ (fields.joinIntoString ("|").upToLastOccurrenceOf ("|", false, false),
               "after_signup=/account|client[given_name]=Ada|client[family_name]=Lovelace|client[password]=p&w d"
               "|client[email]=grace@example.org|client[accepts_tc]=1");
    // The name and its equals sign take 19 characters, so more than 40 in all means a token of at
    // least 22.
    EXPECT_TRUE (fields[6].startsWith ("authenticity_token=") && fields[6].length() > 40);

    // The same address again: the server's error box names the problem.
    HttpClient::clearCookies();
    // Without the old session cookie, the second attempt starts as a new visitor, and the taken
    // address is the only thing wrong with it.
    const auto again = StoreClient::signUp (form);
    EXPECT_FALSE (again.created);
    EXPECT_EQ (again.title, "Email has already been taken");
    EXPECT_EQ (again.message, "Please choose another address");

    // No server: the connection message.
    ::setenv ("QUINTARA_STORE_URL", "https://127.0.0.1:1", 1);
    const auto offline = StoreClient::signUp (form);
    EXPECT_FALSE (offline.created);
    EXPECT_EQ (offline.title, StoreClient::cannotConnectTitle);
    EXPECT_EQ (offline.message, StoreClient::cannotConnectMessage);
}

TEST_F (StoreExchange, VersionAnswers)
{
    const auto origin = server.origin();
    const struct
    {
        juce::String answer;
        bool announced;
    } cases[] = {
        { "1.1.4 " + origin + "/get", true },   { "1.1.3 " + origin + "/get", false },
        { "1.2 " + origin + "/get", true },     { "1.0.0.0 " + origin + "/get", false },
        { "1.1.4  " + origin + "/get", false }, { "1.1.4 http://127.0.0.1/get", false },
    };
    for (const auto& c : cases)
    {
        // The var made from this pointer below shares ownership by reference count and frees the
        // object, so there is no delete.
        auto* config = new juce::DynamicObject();
        config->setProperty ("version", c.answer);
        server.setConfig (juce::JSON::toString (juce::var (config)));
        const auto announcement = StoreClient::fetchLatestVersion();
        // The announcement is tested first because a malformed answer gives none. Both a malformed
        // answer and an older version count as nothing announced.
        const bool newer = announcement && AppVersion::isNewerVersion (announcement->version, AppVersion::current);
        EXPECT_EQ (newer, c.announced) << c.answer;
    }
    // All six cases asked the server, so the ones not announced were turned down after reading the
    // answer, not for lack of one.
    EXPECT_EQ (server.requestsTo ("/appver/win").size(), 6);
}

TEST_F (StoreExchange, TheTransportRefusesWhatItMustRefuse)
{
    // The run's authority is trusted; another one is not, and the system's are not enough.
    EXPECT_TRUE (HttpClient::get (server.origin() + "/appver/win").succeeded());
    ::setenv ("QUINTARA_STORE_CA", server.otherAuthority().getFullPathName().toRawUTF8(), 1);
    // The authority is looked up for each request, so the changed variable takes effect without a
    // restart.
    const auto wrongAuthority = HttpClient::get (server.origin() + "/appver/win");
    EXPECT_FALSE (wrongAuthority.completed);
    EXPECT_TRUE (wrongAuthority.error.isNotEmpty());
    ::unsetenv ("QUINTARA_STORE_CA");
    EXPECT_FALSE (HttpClient::get (server.origin() + "/appver/win").completed);
    server.useAsStore();

    // A redirect to plain http is not followed.
    const auto redirected = HttpClient::get (server.origin() + "/to-http");
    EXPECT_FALSE (redirected.completed);
    // The single entry is the first request of this test. The two with a wrong or absent authority
    // ended in the handshake, before any request could be logged, and the redirect added none.
    EXPECT_EQ (server.requestsTo ("/appver/win").size(), 1);

    // The same server and port with plain http: the scheme alone has to be enough for a refusal.
    EXPECT_FALSE (HttpClient::get ("http://127.0.0.1:" + server.origin().fromLastOccurrenceOf (":", false, false) + "/appver/win").completed);

    // An error page is read but does not count as success.
    const auto missing = HttpClient::get (server.origin() + "/nothing-here");
    // completed means that a whole answer arrived, whatever its status; succeeded() also looks at
    // the status. A caller that tests only the first would take this error page for content.
    EXPECT_TRUE (missing.completed);
    EXPECT_EQ (missing.status, 404);
    EXPECT_FALSE (missing.succeeded());

    // A cap ends a long answer.
    HttpClient::Options small;
    // The login page is longer than 20 bytes, so the cap is reached in the middle of the answer.
    // tooLarge sets this apart from a broken connection.
    small.maxBytes = 20;
    const auto capped = HttpClient::get (server.origin() + "/login", small);
    EXPECT_FALSE (capped.completed);
    EXPECT_TRUE (capped.tooLarge);

    // A stop request ends the transfer.
    HttpClient::Options stopping;
    stopping.shouldStop = [] { return true; };
    const auto stopped = HttpClient::get (server.origin() + "/login", stopping);
    EXPECT_FALSE (stopped.completed);
    EXPECT_TRUE (stopped.aborted);
}

TEST_F (StoreExchange, AFormFollowsNoRedirectToAnotherOrigin)
{
    const auto other = server.otherOrigin();
    const struct
    {
        // By the HTTP rules, 307 and 308 repeat the POST with its body, so following one to
        // another origin would hand over the password. 302 and 303 lead to a GET without the form,
        // but the login refuses them too when they leave the origin.
        int status;
        // May be a full address or only a path: the last case has to be resolved against the
        // address that was posted to.
        juce::String location;
        StoreClient::LoginResult result;
    } cases[] = {
        { 307, other + "/login", StoreClient::noConnection },
        { 308, other + "/login", StoreClient::noConnection },
        { 302, other + "/account", StoreClient::noConnection },
        { 303, other + "/account", StoreClient::noConnection },
        // Within the origin the form is posted again, and the login goes on.
        { 307, server.origin() + "/login-moved", StoreClient::loggedIn },
        { 308, "/login-moved", StoreClient::loggedIn },
    };
    for (const auto& c : cases)
    {
        const auto trace = juce::String (c.status) + " " + c.location;
        auto* redirect = new juce::DynamicObject();
        // The status and the location travel as a JSON array, so the last case is sent as [308,
        // "/login-moved"].
        redirect->setProperty ("login_redirect", juce::Array<juce::var> { c.status, c.location });
        server.setConfig (juce::JSON::toString (juce::var (redirect)));
        HttpClient::clearCookies();
        server.clearRequests();

        EXPECT_EQ (StoreClient::login ("ada@example.org", "s3cr\"et&="), c.result) << trace;
        // The other origin (which claims every login worked) never hears of the form.
        EXPECT_TRUE (server.requestsFrom ("other").isEmpty()) << trace;
        const auto moved = server.requestsTo ("/login-moved");
        if (c.result == StoreClient::loggedIn)
        {
            ASSERT_EQ (moved.size(), 1) << trace;
            EXPECT_EQ (moved[0]["method"].toString(), "POST") << trace;
            // The method alone would not show that the body came along, so the password is checked
            // as well.
            EXPECT_EQ (StoreTestServer::fieldsOf (moved[0])[0], "password=s3cr\"et&=") << trace;
        }
        else
        {
            EXPECT_TRUE (moved.isEmpty()) << trace;
        }
    }

    // The refused redirect is reported as such, with nothing of its page.
    auto* redirect = new juce::DynamicObject();
    redirect->setProperty ("login_redirect", juce::Array<juce::var> { 307, other + "/login" });
    server.setConfig (juce::JSON::toString (juce::var (redirect)));
    // Calls the HTTP layer directly, because login() folds this case into noConnection and hides
    // the reason.
    const auto refused = HttpClient::postForm (server.origin() + "/login", { { "password", "x" } });
    EXPECT_FALSE (refused.completed);
    EXPECT_TRUE (refused.redirectRefused);
    EXPECT_TRUE (refused.text().isEmpty());

    // A GET still follows an https redirect to another origin.
    const auto followed = HttpClient::get (server.origin() + "/to-other");
    EXPECT_TRUE (followed.succeeded());
    // The cases above left this count at 0, so the one request is the GET just made.
    EXPECT_EQ (server.requestsFrom ("other").size(), 1);
}

TEST_F (StoreExchange, AnAnswerThatTricklesEndsAsTheServerStoppingToAnswer)
{
    // The trickle sends its 120 bytes at 2 a second: a minute, unless the deadline or the
    // stall limit ends the request first.
    server.setConfig ("{\"trickle\": [\"/login\", \"/purchase\"]}");
    // 120 bytes at 2 a second take 60 seconds. The checks below allow a third of that, 20 seconds,
    // which leaves a slow machine some margin and still proves that the answer was cut short.
    const auto trickleMs = 60000.0;

    const struct
    {
        const char* name;
        // Each row lets one limit act alone. In the first, a stall rate of 0 bytes cannot be
        // undercut, so the deadline of 2 seconds ends the request. In the second, the deadline is
        // as long as the trickle itself, and 2 bytes a second stay below 64 for 2 seconds.
        int deadlineMs, stallSeconds, stallBytesPerSecond;
    } limits[] = {
        { "deadline", 2000, 15, 0 },
        { "stall", 60000, 2, 64 },
    };
    for (const auto& l : limits)
    {
        HttpClient::Options options;
        options.totalTimeoutMs = l.deadlineMs;
        options.stallTimeoutSeconds = l.stallSeconds;
        options.stallBytesPerSecond = l.stallBytesPerSecond;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto answer = HttpClient::get (server.origin() + "/login", options);
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, trickleMs / 3) << l.name;
        EXPECT_FALSE (answer.completed) << l.name;
        // Both limits are reported in the same way, and not as aborted, which is kept for a stop
        // the caller asked for.
        EXPECT_TRUE (answer.timedOut) << l.name;
        EXPECT_FALSE (answer.aborted) << l.name;
    }

    // A connection that cannot be made is not the server stopping to answer.
    const auto refused = HttpClient::get ("https://127.0.0.1:1/login");
    EXPECT_FALSE (refused.completed);
    // Callers show different messages for the two, so a refused connection must not be marked as
    // timed out.
    EXPECT_FALSE (refused.timedOut);

    // The exchanges report it, by the deadline of the whole exchange, and send no form.
    StoreClient::Exchange shortExchange;
    shortExchange.deadlineMs = 2000;
    auto start = juce::Time::getMillisecondCounterHiRes();
    EXPECT_EQ (StoreClient::login ("ada@example.org", "s3cr\"et&=", shortExchange), StoreClient::serverStoppedAnswering);
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, trickleMs / 3);

    start = juce::Time::getMillisecondCounterHiRes();
    const auto outcome = StoreClient::signUp ({ "Lovelace", "Ada", "slow@example.org", "pw", "pw", true }, shortExchange);
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, trickleMs / 3);
    EXPECT_FALSE (outcome.created);
    // Running out of time and being cancelled both leave the account uncreated; this flag tells
    // them apart, and here the user did nothing.
    EXPECT_FALSE (outcome.cancelled);
    EXPECT_EQ (outcome.title, StoreClient::stoppedAnsweringTitle);

    // Cancelled: said so, and sooner still.
    StoreClient::Exchange cancelled;
    // The moment is fixed once and copied into the function. The login runs for about half a
    // second before it is cancelled; by the time the sign-up starts, the moment has passed and its
    // first check already says stop.
    const auto cancelAt = juce::Time::getMillisecondCounterHiRes() + 500;
    cancelled.shouldStop = [cancelAt] { return juce::Time::getMillisecondCounterHiRes() > cancelAt; };
    EXPECT_EQ (StoreClient::login ("ada@example.org", "s3cr\"et&=", cancelled), StoreClient::cancelled);
    EXPECT_TRUE (StoreClient::signUp ({ "Lovelace", "Ada", "slow@example.org", "pw", "pw", true }, cancelled).cancelled);

    // Looks at the whole log of this test: every exchange ended while its page was still being
    // read, so no password or sign-up data was posted.
    for (const auto& request : server.requests())
        EXPECT_EQ (request["method"].toString(), "GET");
}

TEST (HttpClient, OriginsCompareSchemeHostAndPort)
{
    const struct
    {
        // The path and query do not count, the host is compared without regard to case, and a
        // missing port equals 443 for https. A host that merely begins with the same text is
        // another one, and what stands before an @ is a user name, so the sixth address belongs to
        // store.example.org. Text that is not an address matches nothing.
        const char *a, *b;
        bool same;
    } cases[] = {
        { "https://store.example/login", "https://store.example/account?x=1", true },
        { "https://store.example/login", "https://STORE.example:443/x", true },
        { "https://store.example/login", "https://store.example:8443/login", false },
        { "https://store.example/login", "http://store.example/login", false },
        { "https://store.example/login", "https://store.example.evil/login", false },
        { "https://store.example/login", "https://evil@store.example.org/", false },
        { "https://store.example/login", "not an address", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (HttpClient::sameOrigin (c.a, c.b), c.same) << c.a << " " << c.b;
}

TEST (HttpClient, ADownloadIsGivenTimeForItsSizeOnASlowLine)
{
    // A 700 MB package on a 1 MB/s line takes 12 minutes: a fixed 10-minute deadline
    // would cut every such download off.
    const struct
    {
        // Small sizes get the fixed minimum, larger ones the time they take at the slowest
        // accepted rate. The last row is 64 GiB, 68719476736 bytes, and asks for at least 500000
        // seconds, which a rate of about 137000 bytes a second or less gives.
        juce::int64 bytes;
        juce::int64 atLeastMs;
    } cases[] = {
        { 0, HttpClient::downloadTimeoutMs },
        { 1000, HttpClient::downloadTimeoutMs },
        { (juce::int64) 700 * 1000 * 1000, (juce::int64) 700 * 1000 * 1000 / HttpClient::slowestDownloadBytesPerSecond * 1000 },
        { (juce::int64) 64 << 30, (juce::int64) 500000 * 1000 },
    };
    for (const auto& c : cases)
    {
        // The deadline is an int in milliseconds, so it is widened for the first comparison. The
        // second one shows that a size never shortens the minimum.
        const auto deadline = HttpClient::downloadDeadlineMs (c.bytes);
        EXPECT_GE ((juce::int64) deadline, c.atLeastMs) << c.bytes;
        EXPECT_GE (deadline, HttpClient::downloadTimeoutMs);
    }
    // The largest size would need far more milliseconds than an int can hold, so the result stops
    // at the largest int, about 24 days, and does not wrap to a negative deadline. A negative size
    // is treated like an empty one.
    EXPECT_EQ (HttpClient::downloadDeadlineMs (std::numeric_limits<juce::int64>::max()), std::numeric_limits<int>::max());
    EXPECT_EQ (HttpClient::downloadDeadlineMs (-5), HttpClient::downloadTimeoutMs);
}

TEST (HttpClient, FormsAndQueries)
{
    // Names are encoded as well as values, a space becomes %20, and the accented letter becomes
    // its two UTF-8 bytes, %C3%A9. An empty value keeps its equals sign.
    EXPECT_EQ (HttpClient::encodeForm ({ { "client[email]", "a b@c.d" }, { "x", juce::String::fromUTF8 ("&=%\"\xc3\xa9") }, { "e", "" } }),
               "client%5Bemail%5D=a%20b%40c.d&x=%26%3D%25%22%C3%A9&e=");
    // Reading accepts more than encodeForm() writes: a plus sign also stands for a space, and a
    // name without an equals sign gets an empty value.
    const auto [address, fields] = HttpClient::splitQuery ("https://s/account?after_signup=%2Faccount&b=x+y&c");
    EXPECT_EQ (address, "https://s/account");
    ASSERT_EQ (fields.size(), 3u);
    EXPECT_EQ (fields[0], (std::pair<juce::String, juce::String> { "after_signup", "/account" }));
    EXPECT_EQ (fields[1], (std::pair<juce::String, juce::String> { "b", "x y" }));
    EXPECT_EQ (fields[2], (std::pair<juce::String, juce::String> { "c", "" }));
    // Without a question mark there are no fields at all, not one empty field that would then be
    // sent along with a form.
    EXPECT_EQ (HttpClient::splitQuery ("https://s/login").second.size(), 0u);
}
