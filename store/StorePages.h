#pragma once

#include <juce_core/juce_core.h>

/** What the system reads out of the store's HTML pages: the form token, the markers of a
    logged-in account and the sign-up form's error box. Pure text functions; any thread.
*/
class StorePages
{
public:
    /** The text after the first `csrf-token" content="` up to the next double quote (the
        rest of the page when none follows); empty without the marker. */
    static juce::String scrapeFormToken (const juce::String& page);

    /** The page of a logged-in account, or the server's redirect notice towards it. */
    static bool showsLoggedIn (const juce::String& page);

    /** A sign-up answer counts as an account created when it came with a success status,
        is not empty and holds no error box. */
    static bool signUpSucceeded (bool successStatus, const juce::String& page);

    struct ErrorBox
    {
        juce::String header, item;
    };

    /** The header of the form's error box and the text of its first list item. */
    static ErrorBox signUpError (const juce::String& page);

    static constexpr const char* tokenMarker = "csrf-token\" content=\"";
    static constexpr const char* accountMarker = "article class=\"registration\"";
    static constexpr const char* redirectMarker = "/account\">redirected";
    static constexpr const char* errorMarker = "errorExplanation";
    static constexpr const char* errorHeaderMarker = "errorExplanation\"><h2 class=\"header\">";
};
