#include "store/StoreClient.h"

#include "localisation/StoreAddress.h"
#include "store/StorePages.h"

juce::String StoreClient::loginAddress() { return StoreAddress::address ("/login"); }
juce::String StoreClient::signUpPageAddress() { return StoreAddress::address ("/purchase?license_type=stereo"); }
juce::String StoreClient::signUpFormAddress() { return StoreAddress::address ("/account?after_signup=%2Faccount"); }
juce::String StoreClient::termsAddress() { return StoreAddress::address ("/en/terms"); }
juce::String StoreClient::versionCheckAddress() { return StoreAddress::address ("/appver/win"); }
juce::String StoreClient::catalogueAddress() { return StoreAddress::address ("/en/library.xml"); }

bool StoreClient::isSafeCatalogueId (const juce::String& id)
{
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
    if (! isSafeCatalogueId (id) || base.isEmpty())
        return {};
    return base + "/library/" + id;
}

StoreClient::LoginResult StoreClient::login (const juce::String& email, const juce::String& password)
{
    const auto address = loginAddress();
    if (address.isEmpty())
        return noConnection;

    const auto token = StorePages::scrapeFormToken (HttpClient::get (address).text());
    const auto answer = HttpClient::postForm (address, { { "password", password },
                                                         { "email", email },
                                                         { "authenticity_token", token } });
    if (StorePages::showsLoggedIn (answer.text()))
        return loggedIn;
    return token.isEmpty() ? noConnection : wrongLoginData;
}

StoreClient::FormProblem StoreClient::checkForm (const SignUpForm& form)
{
    if (form.password1 != form.password2)
        return FormProblem::passwordsDiffer;
    if (form.familyName.isEmpty() || form.givenName.isEmpty() || form.email.isEmpty() || form.password2.isEmpty())
        return FormProblem::fieldsMissing;
    if (! form.termsAccepted)
        return FormProblem::termsNotAccepted;
    return FormProblem::none;
}

StoreClient::SignUpOutcome StoreClient::signUp (const SignUpForm& form)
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

    HttpClient::Response answer;
    if (const auto page = signUpPageAddress(); page.isNotEmpty())
    {
        const auto token = StorePages::scrapeFormToken (HttpClient::get (page).text());
        answer = HttpClient::postForm (signUpFormAddress(), { { "client[given_name]", form.givenName },
                                                              { "client[family_name]", form.familyName },
                                                              { "client[password]", form.password1 },
                                                              { "client[email]", form.email },
                                                              { "client[accepts_tc]", "1" },
                                                              { "authenticity_token", token } });
    }

    const auto text = answer.text();
    if (StorePages::signUpSucceeded (answer.succeeded(), text))
    {
        outcome.created = true;
        return outcome;
    }

    const auto box = StorePages::signUpError (text);
    outcome.title = box.header.isNotEmpty() ? box.header : juce::String (cannotConnectTitle);
    outcome.message = box.header.isNotEmpty() ? box.item : juce::String (cannotConnectMessage);
    return outcome;
}

std::optional<AppVersion::Announcement> StoreClient::fetchLatestVersion (std::function<bool()> shouldStop)
{
    const auto address = versionCheckAddress();
    if (address.isEmpty())
        return std::nullopt;

    HttpClient::Options options;
    options.maxBytes = 4096;
    options.shouldStop = std::move (shouldStop);
    const auto answer = HttpClient::get (address, options);
    if (! answer.succeeded())
        return std::nullopt;
    return AppVersion::parseAnswer (answer.text());
}
