/*
 * Judges the store's pages by plain text searches for fixed markers, without parsing HTML; scraped
 * values end at the next quote or tag.
 */
#include "store/StorePages.h"

juce::String StorePages::scrapeFormToken (const juce::String& page)
{
    const int start = page.indexOf (tokenMarker);
    if (start < 0)
        return {};
    return page.substring (start + (int) strlen (tokenMarker)).upToFirstOccurrenceOf ("\"", false, false);
}

bool StorePages::showsLoggedIn (const juce::String& page)
{
    return page.contains (accountMarker) || page.contains (redirectMarker);
}

bool StorePages::signUpSucceeded (bool successStatus, const juce::String& page)
{
    // An empty page has no error marker either, so it is ruled out separately.
    return successStatus && page.isNotEmpty() && ! page.contains (errorMarker);
}

StorePages::ErrorBox StorePages::signUpError (const juce::String& page)
{
    const int start = page.indexOf (errorHeaderMarker);
    if (start < 0)
        return {};
    const auto rest = page.substring (start + (int) strlen (errorHeaderMarker));
    ErrorBox box;
    box.header = rest.upToFirstOccurrenceOf ("<", false, false);
    // Searched only after the header: "Oops</h2><li>Taken</li>" gives the header "Oops" and the
    // item "Taken", 4 being the length of "<li>".
    const int item = rest.indexOf ("<li>");
    if (item >= 0)
        box.item = rest.substring (item + 4).upToFirstOccurrenceOf ("<", false, false);
    return box;
}
