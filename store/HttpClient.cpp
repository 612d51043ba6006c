/*
 * Fetches pages and files and submits forms over https with libcurl, using one cookie store for
 * the whole process. The public get and postForm turn the timeout into a fixed deadline and hand
 * it to perform, which runs one curl handle on the calling thread and fills a Response. While it
 * runs, curl calls receive with the data and progressed with the counts, and either can end the
 * transfer. curl follows the redirects of a get itself, whereas postForm decides about each
 * redirect of a form.
 */
#include "store/HttpClient.h"

#include "core/OutsideText.h"

#include <curl/curl.h>

#include <array>
#include <chrono>
#include <mutex>
#include <optional>
#include <cstring>

namespace
{
// One share object for the process: libcurl keeps the run's cookies in it and calls back
// here to lock them, since requests run on several threads at once.
struct SharedCookies
{
    // The global set-up has to come before other curl calls, which is why functions here call
    // sharedCookies even when they need no cookies. curl keeps the pointer to this object for its
    // lock calls, so the object must not move.
    SharedCookies()
    {
        curl_global_init (CURL_GLOBAL_DEFAULT);
        share = curl_share_init();
        curl_share_setopt (share, CURLSHOPT_LOCKFUNC, lock);
        curl_share_setopt (share, CURLSHOPT_UNLOCKFUNC, unlock);
        curl_share_setopt (share, CURLSHOPT_USERDATA, this);
        curl_share_setopt (share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    }

    static void lock (CURL*, curl_lock_data data, curl_lock_access, void* user)
    {
        // One mutex for each kind of shared data; the remainder keeps the index inside the array.
        static_cast<SharedCookies*> (user)->mutexes[(size_t) data % numLocks].lock();
    }

    static void unlock (CURL*, curl_lock_data data, void* user)
    {
        static_cast<SharedCookies*> (user)->mutexes[(size_t) data % numLocks].unlock();
    }

    static constexpr size_t numLocks = CURL_LOCK_DATA_LAST;
    std::array<std::mutex, numLocks> mutexes;
    CURLSH* share = nullptr;
};

SharedCookies& sharedCookies()
{
    // Built on first use and never destroyed: a worker may still be ending at exit.
    static auto* cookies = new SharedCookies();
    return *cookies;
}

// What the two callbacks work on. It refers to the options and the response of the perform call
// under way and is valid only during that call.
struct Transfer
{
    const HttpClient::Options& options;
    HttpClient::Response& response;
    juce::MemoryOutputStream body;
};

// Passes a block to the sink, or to the body when there is no sink. Returning fewer bytes than
// were offered makes curl end the transfer with an error.
size_t receive (char* data, size_t size, size_t count, void* user)
{
    auto& transfer = *static_cast<Transfer*> (user);
    const auto bytes = size * count;

    // Checked before the block is kept, which also covers answers that do not announce their
    // length. With a limit of 1000 and 900 received, a block of 200 is refused and the count stays
    // at 900; a block of 100 still fits.
    if (transfer.response.bytesReceived + (juce::int64) bytes > transfer.options.maxBytes)
    {
        transfer.response.tooLarge = true;
        return 0;
    }
    if (transfer.options.sink ? ! transfer.options.sink (data, bytes) : ! transfer.body.write (data, bytes))
        return 0;

    transfer.response.bytesReceived += (juce::int64) bytes;
    return bytes;
}

// curl calls this while nothing arrives as well, so shouldStop can also end a silent wait. A value
// other than 0 aborts the transfer. The expected size is 0 as long as it is unknown.
int progressed (void* user, curl_off_t expected, curl_off_t received, curl_off_t, curl_off_t)
{
    auto& transfer = *static_cast<Transfer*> (user);
    if (transfer.options.shouldStop && transfer.options.shouldStop())
    {
        transfer.response.aborted = true;
        return 1;
    }
    if (transfer.options.progress)
        transfer.options.progress ((juce::int64) received, (juce::int64) expected);
    return 0;
}

// A steady clock, so that setting the system time neither shortens nor stretches a deadline.
juce::int64 nowMs()
{
    return (juce::int64) std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Origin
{
    juce::String scheme, host, port;
};

// Splits an address into the parts that make up its origin, or gives nothing when curl cannot
// parse it. They are put in lower case so that they compare without regard to case. An https
// address without a port gets 443, so it matches one that names 443.
std::optional<Origin> originOf (const juce::String& address)
{
    CURLU* url = curl_url();
    if (url == nullptr)
        return std::nullopt;
    std::optional<Origin> result;
    if (curl_url_set (url, CURLUPART_URL, address.toRawUTF8(), 0) == CURLUE_OK)
    {
        auto part = [url] (CURLUPart which, unsigned int flags, juce::String& into) {
            char* text = nullptr;
            if (curl_url_get (url, which, &text, flags) != CURLUE_OK)
                return false;
            into = OutsideText::fromBytes (text, std::strlen (text)).toLowerCase();
            curl_free (text);
            return true;
        };
        Origin origin;
        if (part (CURLUPART_SCHEME, 0, origin.scheme) && part (CURLUPART_HOST, 0, origin.host)
            && part (CURLUPART_PORT, CURLU_DEFAULT_PORT, origin.port))
            result = origin;
    }
    curl_url_cleanup (url);
    return result;
}

// Percent-encodes the UTF-8 bytes of a text: "a b&c" becomes "a%20b%26c". curl allocates the
// result, so curl has to free it.
juce::String escape (CURL* curl, const juce::String& text)
{
    const auto utf8 = text.toStdString();
    char* escaped = curl_easy_escape (curl, utf8.data(), (int) utf8.size());
    juce::String result = juce::String::fromUTF8 (escaped);
    curl_free (escaped);
    return result;
}
} // namespace

// Gives no text for a transfer that broke off, although body may then hold the part that arrived.
juce::String HttpClient::Response::text() const
{
    if (! completed)
        return {};
    return OutsideText::fromBytes (body);
}

// Names and values are escaped before they are joined, so a "&" or "=" inside a value cannot be
// taken for a separator. The order of the fields is kept.
juce::String HttpClient::encodeForm (const Fields& fields)
{
    sharedCookies();
    CURL* curl = curl_easy_init();
    juce::StringArray pairs;
    for (const auto& [name, value] : fields)
        pairs.add (escape (curl, name) + "=" + escape (curl, value));
    curl_easy_cleanup (curl);
    return pairs.joinIntoString ("&");
}

// Turns "page?a=1&&b=x+y" into "page" and the pairs a, "1" and b, "x y"; the empty pair is
// skipped. A pair without "=" becomes a name with an empty value.
std::pair<juce::String, HttpClient::Fields> HttpClient::splitQuery (const juce::String& address)
{
    const int question = address.indexOfChar ('?');
    if (question < 0)
        return { address, {} };

    Fields fields;
    for (const auto& pair : juce::StringArray::fromTokens (address.substring (question + 1), "&", {}))
    {
        if (pair.isEmpty())
            continue;
        const auto name = pair.upToFirstOccurrenceOf ("=", false, false);
        const auto value = pair.fromFirstOccurrenceOf ("=", false, false);
        // The plus signs become spaces before the escapes are resolved, so that an escaped plus,
        // "%2B", remains a plus.
        fields.emplace_back (juce::URL::removeEscapeChars (name.replaceCharacter ('+', ' ')),
                             juce::URL::removeEscapeChars (value.replaceCharacter ('+', ' ')));
    }
    return { address.substring (0, question), fields };
}

void HttpClient::clearCookies()
{
    CURL* curl = curl_easy_init();
    // The handle has to join the share first, so that "ALL" erases the common store and not just
    // its own cookies.
    curl_easy_setopt (curl, CURLOPT_SHARE, sharedCookies().share);
    curl_easy_setopt (curl, CURLOPT_COOKIELIST, "ALL");
    curl_easy_cleanup (curl);
}

int HttpClient::downloadDeadlineMs (juce::int64 bytes)
{
    // The division comes first and drops fractions: 2.5 seconds' worth of bytes at the slowest
    // speed adds 2000 ms. A negative size counts as 0, and the sum is capped in 64 bits before it
    // is narrowed to int.
    const auto transferMs = juce::jmax ((juce::int64) 0, bytes) / slowestDownloadBytesPerSecond * 1000;
    return (int) juce::jmin ((juce::int64) std::numeric_limits<int>::max(), (juce::int64) downloadTimeoutMs + transferMs);
}

// An address that cannot be parsed has no origin and matches nothing, not even itself.
bool HttpClient::sameOrigin (const juce::String& a, const juce::String& b)
{
    sharedCookies(); // curl's global set-up
    const auto first = originOf (a), second = originOf (b);
    return first && second && first->scheme == second->scheme && first->host == second->host && first->port == second->port;
}

HttpClient::Response HttpClient::get (const juce::String& address)
{
    return get (address, Options());
}

HttpClient::Response HttpClient::postForm (const juce::String& address, const Fields& fields)
{
    return postForm (address, fields, Options());
}

HttpClient::Response HttpClient::get (const juce::String& address, const Options& options)
{
    return perform (address, nullptr, options, nowMs() + options.totalTimeoutMs, true, maxRedirects, nullptr);
}

HttpClient::Response HttpClient::postForm (const juce::String& address, const Fields& fields, const Options& options)
{
    // The address's own query pairs open the body, and the form goes to the address
    // without them, as a browser submits a form whose action carries a query.
    auto [target, all] = splitQuery (address);
    all.insert (all.end(), fields.begin(), fields.end());
    const auto body = encodeForm (all);
    // Set once, so the redirects share the time of the first request and do not start it afresh.
    const auto deadline = nowMs() + options.totalTimeoutMs;

    // curl would post the form again to wherever a 307 or 308 points, so the redirects of
    // a form are followed here, and only within the form's own origin.
    for (long hop = 0;; ++hop)
    {
        juce::String next;
        auto response = perform (target, &body, options, deadline, false, 0, &next);
        if (! response.completed || response.status < 300 || response.status > 399 || next.isEmpty())
            return response;

        // Turns an answer that did arrive into a failure. The body is emptied so that the
        // redirect's page is not taken for the form's answer.
        auto fail = [&response] (const juce::String& why, bool refused) {
            response.completed = false;
            response.redirectRefused = refused;
            response.error = why;
            response.body.reset();
            return response;
        };
        if (hop >= maxRedirects)
            return fail ("too many redirects", false);
        if (! sameOrigin (target, next))
            return fail ("a form's redirect to another origin is not followed", true);
        // 307 and 308 ask for the same request again, so the same body goes to the new address.
        if (response.status == 307 || response.status == 308)
        {
            target = next;
            continue;
        }
        // 301, 302 and 303 answer a form with a page to GET, as a browser does.
        return perform (next, nullptr, options, deadline, true, maxRedirects - hop - 1, nullptr);
    }
}

// Makes one request and reports trouble in the Response. An expired deadline or an address that is
// not https is turned down before curl is involved. The redirect target is written only when the
// caller asks for it and the transfer completed.
HttpClient::Response HttpClient::perform (const juce::String& address, const juce::String* postBody, const Options& options,
                                          juce::int64 deadlineMs, bool followRedirects, long redirectsLeft, juce::String* redirectTarget)
{
    Response response;
    const auto timeLeftMs = deadlineMs - nowMs();
    if (timeLeftMs <= 0)
    {
        response.timedOut = true;
        response.error = "the deadline passed";
        return response;
    }
    if (! address.startsWithIgnoreCase ("https://"))
    {
        response.error = "only https addresses are fetched";
        return response;
    }

    auto& cookies = sharedCookies();
    CURL* curl = curl_easy_init();
    if (curl == nullptr)
    {
        response.error = "libcurl could not start";
        return response;
    }

    Transfer transfer { options, response, {} };
    char errorText[CURL_ERROR_SIZE] = {};
    // curl does not copy the post body, so these strings have to live until curl_easy_perform has
    // returned.
    const auto url = address.toStdString();
    const auto ca = juce::SystemStats::getEnvironmentVariable (caVariable, {}).toStdString();
    std::string body = postBody != nullptr ? postBody->toStdString() : std::string();

    curl_easy_setopt (curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt (curl, CURLOPT_SHARE, cookies.share);
    curl_easy_setopt (curl, CURLOPT_COOKIEFILE, ""); // the cookie engine, with no file
    curl_easy_setopt (curl, CURLOPT_PROTOCOLS_STR, "https");
    // Applies to the redirects curl follows, so one that leads to plain http fails.
    curl_easy_setopt (curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt (curl, CURLOPT_FOLLOWLOCATION, followRedirects ? 1L : 0L);
    curl_easy_setopt (curl, CURLOPT_MAXREDIRS, redirectsLeft);
    curl_easy_setopt (curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt (curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (! ca.empty())
    {
        // The named file is trusted besides the system's authorities, which the folder
        // brings back (a CA file alone would replace them).
        curl_easy_setopt (curl, CURLOPT_CAINFO, ca.c_str());
        curl_easy_setopt (curl, CURLOPT_CAPATH, "/etc/ssl/certs");
    }
    // Requests run on several threads, where curl's use of signals for timeouts would not do.
    curl_easy_setopt (curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt (curl, CURLOPT_CONNECTTIMEOUT, (long) options.connectTimeoutSeconds);
    // Covers the whole call, including the redirects curl follows. The low-speed pair below ends a
    // transfer earlier when it stays under the rate for that many seconds.
    curl_easy_setopt (curl, CURLOPT_TIMEOUT_MS, (long) timeLeftMs);
    curl_easy_setopt (curl, CURLOPT_LOW_SPEED_LIMIT, (long) options.stallBytesPerSecond);
    curl_easy_setopt (curl, CURLOPT_LOW_SPEED_TIME, (long) options.stallTimeoutSeconds);
    // Refuses a file whose announced length is over the limit; receive counts what actually
    // arrives.
    curl_easy_setopt (curl, CURLOPT_MAXFILESIZE_LARGE, (curl_off_t) options.maxBytes);
    curl_easy_setopt (curl, CURLOPT_USERAGENT, "Quintara/" JUCE_APPLICATION_VERSION_STRING);
    curl_easy_setopt (curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt (curl, CURLOPT_WRITEFUNCTION, receive);
    curl_easy_setopt (curl, CURLOPT_WRITEDATA, &transfer);
    // Without this curl would not call progressed, and shouldStop would go unheard.
    curl_easy_setopt (curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt (curl, CURLOPT_XFERINFOFUNCTION, progressed);
    curl_easy_setopt (curl, CURLOPT_XFERINFODATA, &transfer);
    if (postBody != nullptr)
    {
        curl_easy_setopt (curl, CURLOPT_POST, 1L);
        curl_easy_setopt (curl, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt (curl, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t) body.size());
    }

    const auto code = curl_easy_perform (curl);
    curl_easy_getinfo (curl, CURLINFO_RESPONSE_CODE, &response.status);
    curl_off_t length = -1;
    if (curl_easy_getinfo (curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
        response.contentLength = (juce::int64) length;

    // Completed means that the answer arrived whole, whatever its status: a 404 page counts as
    // completed too.
    response.completed = code == CURLE_OK;
    if (code == CURLE_FILESIZE_EXCEEDED)
        response.tooLarge = true;
    if (code == CURLE_OPERATION_TIMEDOUT)
    {
        // The same code ends a connection that was never made: that is no answer at all.
        curl_off_t connected = 0;
        // The time is above 0 only once the TLS handshake is done, so timedOut means a server that
        // was reached and then fell silent.
        response.timedOut = curl_easy_getinfo (curl, CURLINFO_APPCONNECT_TIME_T, &connected) == CURLE_OK && connected > 0;
    }
    // With following switched off, curl gives the address it would have gone to next. The text
    // belongs to the handle, so it is copied before the clean-up.
    if (response.completed && redirectTarget != nullptr)
    {
        char* location = nullptr;
        if (curl_easy_getinfo (curl, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location != nullptr)
            *redirectTarget = OutsideText::fromBytes (location, std::strlen (location));
    }
    if (! response.completed)
        // curl's detail may quote what the server sent (a certificate's names).
        response.error = juce::String (curl_easy_strerror (code))
                       + (errorText[0] != 0 ? ": " + OutsideText::fromBytes (errorText, ::strnlen (errorText, sizeof (errorText))) : juce::String());
    // With a sink the data has already been handed over and body stays empty.
    if (options.sink == nullptr)
        response.body = transfer.body.getMemoryBlock();

    curl_easy_cleanup (curl);
    return response;
}
