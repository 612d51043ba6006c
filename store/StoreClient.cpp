/*
 * Runs each store exchange as blocking HTTP requests and turns the answers into results the
 * dialogs can show. Logging in and signing up both fetch a page first, scrape its form token and
 * post it with the user's data, so the GET has to precede the POST. One ExchangeClock, made when
 * an exchange starts, gives each request only the time still left. Cancellation and timeouts are
 * sorted out before StorePages judges the final answer.
 */
#include "store/StoreClient.h"

#include "localisation/StoreAddress.h"
#include "store/StorePages.h"

#include <chrono>

namespace
{
/** The options of the requests of one exchange, each with what is left of its deadline. */
class ExchangeClock
{
public:
    // The end is computed from exchange.deadlineMs, which works because exchange is declared
    // before end and members are initialised in declaration order. Only a reference is kept, so
    // the Exchange must outlive the clock.
    explicit ExchangeClock (const StoreClient::Exchange& exchangeToUse)
        : exchange (exchangeToUse), end (std::chrono::steady_clock::now() + std::chrono::milliseconds (exchange.deadlineMs))
    {
    }

    HttpClient::Options options() const
    {
        HttpClient::Options result;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (end - std::chrono::steady_clock::now()).count();
        // With a deadline of 10000 ms and 4000 ms spent, the next request gets 6000. Once the
        // deadline has passed, the difference is zero or negative and the clamp turns it into 1
        // ms, so the timeout stays positive.
        result.totalTimeoutMs = (int) juce::jlimit<long long> (1, exchange.deadlineMs, (long long) left);
        result.shouldStop = exchange.shouldStop;
        return result;
    }

private:
    const StoreClient::Exchange& exchange;
    const std::chrono::steady_clock::time_point end;
};
} // namespace

juce::String StoreClient::loginAddress() { return StoreAddress::address ("/login"); }
juce::String StoreClient::signUpPageAddress() { return StoreAddress::address ("/purchase?license_type=stereo"); }
juce::String StoreClient::signUpFormAddress() { return StoreAddress::address ("/account?after_signup=%2Faccount"); }
juce::String StoreClient::termsAddress() { return StoreAddress::address ("/en/terms"); }
juce::String StoreClient::versionCheckAddress() { return StoreAddress::address ("/appver/win"); }
juce::String StoreClient::catalogueAddress() { return StoreAddress::address ("/en/library.xml"); }

bool StoreClient::isSafeCatalogueId (const juce::String& id)
{
    // With '/', '?' and '%' left out of the allowed characters, the id stays one path segment. The
    // last test refuses "." and "..", which would name a folder: "a.b" passes, ".." does not.
    return id.isNotEmpty() && id.length() <= 128
        && id.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.")
        && ! id.containsOnly (".");
}

juce::String StoreClient::packageAddress (const juce::String& id)
{
    return packageAddress (id, StoreAddress::storeBaseAddress());
}

juce::String StoreClient::packageAddress (const juce::String& id, const juce::String& base)
{
    // Without the test for an empty base, an unconfigured store would give a bare "/library/..."
    // path instead of the empty string.
    if (! isSafeCatalogueId (id) || base.isEmpty())
        return {};
    return base + "/library/" + id;
}

StoreClient::LoginResult StoreClient::login (const juce::String& email, const juce::String& password, const Exchange& exchange)
{
    const auto address = loginAddress();
    if (address.isEmpty())
        return noConnection;

    const ExchangeClock clock (exchange);
    // An empty optional means the exchange may go on. The aborted flag is tested first, so a
    // response with both flags set counts as cancelled.
    auto interrupted = [] (const HttpClient::Response& response) -> std::optional<LoginResult> {
        if (response.aborted)
            return cancelled;
        if (response.timedOut)
            return serverStoppedAnswering;
        return std::nullopt;
    };

    const auto page = HttpClient::get (address, clock.options());
    if (const auto result = interrupted (page))
        return *result;
    const auto token = StorePages::scrapeFormToken (page.text());
    const auto answer = HttpClient::postForm (address, { { "password", password },
                                                         { "email", email },
                                                         { "authenticity_token", token } },
                                              clock.options());
    if (const auto result = interrupted (answer))
        return *result;
    // The page text decides first, so a logged-in marker counts even when no token was scraped.
    // Otherwise wrongLoginData is given only for a completed answer to a post that carried a
    // token.
    if (StorePages::showsLoggedIn (answer.text()))
        return loggedIn;
    return token.isEmpty() || ! answer.completed ? noConnection : wrongLoginData;
}

StoreClient::FormProblem StoreClient::checkForm (const SignUpForm& form)
{
    // Because this comparison comes first, testing password2 alone for emptiness below covers
    // both: two empty passwords are equal, pass here and end as fieldsMissing.
    if (form.password1 != form.password2)
        return FormProblem::passwordsDiffer;
    if (form.familyName.isEmpty() || form.givenName.isEmpty() || form.email.isEmpty() || form.password2.isEmpty())
        return FormProblem::fieldsMissing;
    if (! form.termsAccepted)
        return FormProblem::termsNotAccepted;
    return FormProblem::none;
}

StoreClient::SignUpOutcome StoreClient::signUp (const SignUpForm& form, const Exchange& exchange)
{
    SignUpOutcome outcome;
    switch (checkForm (form))
    {
        case FormProblem::passwordsDiffer:
            outcome.title = "You entered two different passwords.";
            outcome.message = "Please sign-up again.";
            return outcome;
        case FormProblem::fieldsMissing:
            outcome.title = "You need to fill all the fields.";
            outcome.message = "Please verify your informations.";
            return outcome;
        case FormProblem::termsNotAccepted:
            outcome.title = "You need to accept the Terms and Conditions.";
            outcome.message = "Please sign-up again.";
            return outcome;
        case FormProblem::none:
            break;
    }

    const ExchangeClock clock (exchange);
    // Stays as constructed when no store is configured; with no page text it falls through to the
    // cannot-connect message at the end.
    HttpClient::Response answer;
    if (const auto page = signUpPageAddress(); page.isNotEmpty())
    {
        auto formPage = HttpClient::get (page, clock.options());
        if (formPage.aborted || formPage.timedOut)
            answer = std::move (formPage); // a copy of an empty body would memcpy from null
        else
            answer = HttpClient::postForm (signUpFormAddress(), { { "client[given_name]", form.givenName },
                                                                  { "client[family_name]", form.familyName },
                                                                  { "client[password]", form.password1 },
                                                                  { "client[email]", form.email },
                                                                  { "client[accepts_tc]", "1" },
                                                                  { "authenticity_token", StorePages::scrapeFormToken (formPage.text()) } },
                                           clock.options());
    }
    if (answer.aborted)
    {
        outcome.cancelled = true;
        return outcome;
    }
    if (answer.timedOut)
    {
        outcome.title = stoppedAnsweringTitle;
        outcome.message = stoppedAnsweringMessage;
        return outcome;
    }

    const auto text = answer.text();
    if (StorePages::signUpSucceeded (answer.succeeded(), text))
    {
        outcome.created = true;
        return outcome;
    }

    // A page without an error box, such as an empty one, gives the cannot-connect texts. Once a
    // header is found, its item is used even if empty, so the two pairs of texts never mix.
    const auto box = StorePages::signUpError (text);
    outcome.title = box.header.isNotEmpty() ? box.header : juce::String (cannotConnectTitle);
    outcome.message = box.header.isNotEmpty() ? box.item : juce::String (cannotConnectMessage);
    return outcome;
}

std::optional<AppVersion::Announcement> StoreClient::fetchLatestVersion (const Exchange& exchange)
{
    const auto address = versionCheckAddress();
    if (address.isEmpty())
        return std::nullopt;

    auto options = ExchangeClock (exchange).options();
    options.maxBytes = 4096;
    const auto answer = HttpClient::get (address, options);
    if (! answer.succeeded())
        return std::nullopt;
    return AppVersion::parseAnswer (answer.text());
}
