// What the store's server sends and what lies in the login file: a catalogue, the
// version file, the login and sign-up pages, and the login file's bytes, read as the
// store window, the version check and the login panel read them.

#include "core/OutsideText.h"
#include "store/AppVersion.h"
#include "store/Catalogue.h"
#include "store/LoginStore.h"
#include "store/StorePages.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static const bool configured = [] {
        ::setenv ("QUINTARA_STORE_URL", "https://store.example", 1);
        return true;
    }();
    juce::ignoreUnused (configured);

    const auto text = OutsideText::fromBytes (data, size);
    for (int language : { 0, 1 })
        if (const auto entries = Catalogue::parse (text, language))
            for (const auto& entry : *entries)
                if (entry.downloadAddress().isNotEmpty() && ! entry.downloadAddress().startsWith ("https://store.example/library/"))
                    std::abort();

    if (const auto announcement = AppVersion::parseAnswer (text))
    {
        if (! announcement->downloadPage.startsWithIgnoreCase ("https://"))
            std::abort();
        AppVersion::isNewerVersion (announcement->version, AppVersion::current);
    }
    AppVersion::isNewerVersion (text, AppVersion::current);
    StorePages::scrapeFormToken (text);
    StorePages::signUpError (text);

    juce::String email, password;
    LoginStore::parse (juce::MemoryBlock (data, size), { LoginStore::defaultKey, strlen (LoginStore::defaultKey) }, email, password);
    return 0;
}
