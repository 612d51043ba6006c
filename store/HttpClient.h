#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <utility>
#include <vector>

/** The store's HTTP client, on libcurl.

    Every request of a run shares one cookie store, so the session cookie that the login
    page sets goes back with the login form, and cookies set by a redirect's answer reach
    its target. Only https is spoken, on the first hop and on every redirect; certificates
    and host names are always verified, against the system's authorities and, when the
    environment names one in QUINTARA_STORE_CA, that file's as well.

    A GET follows https redirects anywhere. A form follows a redirect only within its own
    origin (scheme, host and port): a 307 or 308 posts it again there, any other redirect
    becomes a GET of its target, and a redirect to another origin is not followed at all
    and fails the request, so that a password never leaves the server it was typed for.

    Every request has a total deadline, covering its redirects; a transfer that moves fewer
    than stallBytesPerSecond for stallTimeoutSeconds is given up; both are reported as
    timedOut, apart from a connection that could not be made. An answer larger than its cap
    is cut off and counts as failed, and a transfer ends soon after shouldStop says so.

    JUCE's URL streams are not used: they keep no cookies and drop a redirect's headers.
    Any thread; a request blocks its caller until it ends.
*/
class HttpClient
{
public:
    using Fields = std::vector<std::pair<juce::String, juce::String>>;

    struct Options
    {
        /** Answers longer than this are cut off and fail. */
        juce::int64 maxBytes = 4 * 1024 * 1024;
        int connectTimeoutSeconds = 15;
        /** The whole request, redirects included, ends after this long. */
        int totalTimeoutMs = exchangeTimeoutMs;
        /** A transfer slower than stallBytesPerSecond for this long is given up. */
        int stallTimeoutSeconds = 15;
        int stallBytesPerSecond = 64;
        /** Polled while the transfer runs; true aborts it. */
        std::function<bool()> shouldStop;
        /** When set, the body goes here instead of into Response::body; returning false
            aborts the transfer. Called on the requesting thread. */
        std::function<bool (const void* data, size_t size)> sink;
        /** Told of the bytes received so far. */
        std::function<void (juce::int64 received, juce::int64 expected)> progress;
    };

    struct Response
    {
        /** True when the transfer ran to its end without a network or TLS error; the
            status may still be an error page. */
        bool completed = false;
        long status = 0;
        juce::String error;
        juce::MemoryBlock body;
        /** Bytes of body received (also when they went to a sink). */
        juce::int64 bytesReceived = 0;
        /** The Content-Length of the last answer, -1 when it gave none. */
        juce::int64 contentLength = -1;
        bool aborted = false;
        bool tooLarge = false;
        /** Connected, but the answer stalled or did not end before the deadline: the
            server stopped answering (a connection that failed is not this). */
        bool timedOut = false;
        /** A form's redirect to another origin, which was not followed. */
        bool redirectRefused = false;

        bool succeeded() const noexcept { return completed && status >= 200 && status < 300; }
        /** The body as text (OutsideText: UTF-8 when it is valid UTF-8); empty unless
            the transfer completed. */
        juce::String text() const;
    };

    static Response get (const juce::String& address);
    static Response get (const juce::String& address, const Options& options);

    /** Posts the fields, in order, as an application/x-www-form-urlencoded body. */
    static Response postForm (const juce::String& address, const Fields& fields);
    static Response postForm (const juce::String& address, const Fields& fields, const Options& options);

    /** "name=value&..." with both %-escaped (everything but letters, digits and "-._~"). */
    static juce::String encodeForm (const Fields& fields);

    /** Splits an address at '?' into the address without its query and the unescaped
        query pairs, in order. */
    static std::pair<juce::String, Fields> splitQuery (const juce::String& address);

    /** Forgets every cookie of the run (tests). */
    static void clearCookies();

    /** Whether two absolute addresses share scheme, host and port (default ports
        filled in); false when either does not parse. */
    static bool sameOrigin (const juce::String& a, const juce::String& b);

    static constexpr const char* caVariable = "QUINTARA_STORE_CA";
    /** The deadline of an exchange of pages (login, sign-up, version, catalogue). */
    static constexpr int exchangeTimeoutMs = 30 * 1000;
    /** The least deadline of a package download. */
    static constexpr int downloadTimeoutMs = 10 * 60 * 1000;
    /** The slowest line a download is given time for, in bytes per second. */
    static constexpr int slowestDownloadBytesPerSecond = 128 * 1024;

    /** The deadline of a download of the given size: 10 minutes, and the time the package
        takes on a slow line on top, so that a large package on a slow but steady line
        is not cut off (a line that stalls ends sooner, by the stall limit). */
    static int downloadDeadlineMs (juce::int64 bytes);
    static constexpr int maxRedirects = 5;

private:
    /** One request; with followRedirects, curl follows up to redirectsLeft https redirects
        itself, otherwise the target of a redirect answer goes to redirectTarget. */
    static Response perform (const juce::String& address, const juce::String* postBody, const Options& options,
                             juce::int64 deadlineMs, bool followRedirects, long redirectsLeft, juce::String* redirectTarget);
};
