#pragma once

// The engine's HTTP and HTTPS client on libcurl.
//
// Asynchronous GET and POST requests run on the "TavHTTP Thread" and are
// polled by id (0-31); a synchronous request and two synchronous downloads
// into files run on the calling thread. Bodies are always requested with
// gzip content encoding and inflated by libcurl.
//
// Polling results (GetResponse): 11 done, 12 queued or running, 13 failed,
// 14 unknown id; the asynchronous calls answer -1 when all 32 pooled
// requests are in use.
//
// Time-outs are speed limits: a transfer is aborted when it moves less than
// 1 byte per second for the given number of seconds; there is no limit on the
// total time.
//
// Redirects (when asked for) are followed once, and never from HTTPS to plain
// HTTP; a POST body is re-sent only to the same host. A refused redirect is
// delivered as the 3xx answer it was.
//
// Sizes chosen by the server are bounded: an engine-grown body stops the
// transfer past TavHTTPSettings::maxBodySize, header lines past the 32nd are
// ignored and each header text is cut at kMaxHeaderText bytes.

#include <cstddef>
#include <cstdint>

class TavMutex;
class TavStringT;
class TavHTTPResponse;
struct TavHTTPHeader;

// Options of one request; without options a request uses no extra headers,
// timeout 30, an engine-grown body and no redirects.
struct TavHTTPRequestOptions {
    TavHTTPRequestOptions() = default;
    TavHTTPRequestOptions(const TavStringT* inHeaders, int32_t inHeaderCount, int32_t inTimeout, void* inUserBuffer,
                          int32_t inUserBufferSize, uint8_t inFollowRedirects)
        : headers(inHeaders), headerCount(inHeaderCount), timeout(inTimeout), userBuffer(inUserBuffer),
          userBufferSize(inUserBufferSize), followRedirects(inFollowRedirects)
    {
    }

    // Complete header lines without line end ("Content-Encoding: gzip").
    const TavStringT* headers = nullptr;
    int32_t headerCount = 0;
    // Seconds of the speed limit; values below 1 mean 30.
    int32_t timeout = 30;
    // Caller's buffer for the body, or null for an engine-grown body.
    void* userBuffer = nullptr;
    int32_t userBufferSize = 0;
    uint8_t followRedirects = 0;
    // Largest body this request accepts, in bytes; a bigger answer stops the
    // transfer (as TavHTTPSettings::maxBodySize does, which caps it). 0: the
    // settings' limit.
    int32_t maxBodySize = 0;
    // Seconds the whole transfer may take, connecting included, however fast
    // the bytes come; 0: no total limit (the speed limit still applies).
    int32_t totalTimeout = 0;
    // A PEM file of the certificate authorities an HTTPS peer must chain to,
    // instead of the system's; null or empty: the system's. Copied when the
    // request is queued.
    const char* caFile = nullptr;
};

// Progress and cancel handle of a synchronous transfer. Read and cancelled
// from any thread; the transfer's thread fills it.
class TavHTTPTransferToken {
public:
    TavHTTPTransferToken();
    ~TavHTTPTransferToken();
    TavHTTPTransferToken(const TavHTTPTransferToken&) = delete;
    TavHTTPTransferToken& operator=(const TavHTTPTransferToken&) = delete;

    // 1 while a transfer is attached.
    int32_t IsTransferring();
    // Asks the running transfer to stop (it ends with result 42). A Cancel
    // before a transfer starts is forgotten when it starts.
    void Cancel();
    float GetBytesExpected();
    float GetBytesReceived();
    float GetSecondsElapsed();

    // Used by the transfer.
    void Attach(void* handle);
    void Detach();
    // Stores the progress; answers 1 when the transfer must stop.
    int32_t Progress(float expected, float received, float elapsed);

private:
    TavMutex* m_mutex;
    void* m_handle = nullptr;
    float m_bytesExpected = 0.0f;
    float m_bytesReceived = 0.0f;
    float m_secondsElapsed = 0.0f;
    uint8_t m_cancel = 0;
};

// What the user agent and the download writer need of the device.
struct TavHTTPSettings {
    const char* bundleName = "Tav";
    const char* bundleVersion = "0";
    const char* systemName = "Linux";
    const char* systemVersion = "0";
    // Milliseconds the download writer sleeps per piece (slow devices).
    int32_t workerDelay = 0;
    // Largest engine-grown body; a bigger answer stops the transfer (result
    // 23, write error).
    int32_t maxBodySize = 64 * 1024 * 1024;
};

class TavHTTP {
public:
    enum : int32_t {
        kResponseDone = 11,
        kResponsePending = 12,
        kResponseFailed = 13,
        kResponseUnknown = 14,
    };
    // Download results.
    enum : int32_t {
        kDownloaded = 1,
        kDownloadFailed = 2,
        kNotModified = 3,
        kTimedOut = 4,
        kNameNotResolved = 5,
        kNoConnection = 6,
        kForbidden = 7,
        kRangeError = 8,
        kBadContentEncoding = 9,
        kAborted = 10,
    };
    static constexpr int32_t kMaxHeaderText = 8192;

    // Keeps the settings and starts the HTTP thread, which opens libcurl (at
    // run time, not linked), does its global set-up and makes the user agent
    // "<bundle name>/<bundle version> TavHTTP/<libcurl version> <system name>/<system version>"
    // off the caller's thread when the first asynchronous request is queued;
    // a synchronous transfer begun first does it itself. A run that sends
    // nothing never opens it. 1; a second call answers 1 and changes
    // nothing. When libcurl is missing or cannot start, every transfer fails
    // and the log says why.
    static int32_t Initialise(const TavHTTPSettings& settings = TavHTTPSettings());
    // Stops the HTTP thread, frees the pool and ends libcurl (tests and
    // orderly exits; the running game never calls it).
    static void Shutdown();
    static int32_t IsInitialised();
    // Opens libcurl on the calling thread when the HTTP thread has not yet,
    // as the agent names its version; empty when libcurl is missing.
    static const char* GetUserAgent();
    static int32_t GetWorkerDelay();
    static int32_t GetMaxBodySize();

    // Per frame: wakes the HTTP thread while a request is queued or running.
    static void Update();

    // Queue a request; its id (0-31), or -1 when no pooled request is free.
    // PostAsync copies the body; without a body (null or size 0) it sends a
    // GET. With releaseWhenFinished the request is freed by the thread when
    // its transfer ends and never reported as done.
    static int32_t GetAsync(const char* url, const TavHTTPRequestOptions* options, uint8_t releaseWhenFinished);
    static int32_t PostAsync(const char* url, const void* body, int32_t bodySize, const TavHTTPRequestOptions* options,
                             uint8_t releaseWhenFinished);
    // 14 for an id not in use (or released); 12 while queued or running; 11
    // when done: the response is moved into `response` (reset first) and the
    // request freed; 13 for a failed request (freed).
    static int32_t GetResponse(int32_t id, TavHTTPResponse& response);
    // The request is freed at the thread's next pass, whatever its state (a
    // running transfer is stopped); wakes the thread.
    static void ReleaseRequest(int32_t id);

    // One transfer on the calling thread: POST when a body and a size are
    // given, else GET. The response is reset first. 1 when the transfer
    // completed (transfer result 0; the status is stored), else 0 with the
    // transfer result stored.
    static int32_t SendRequest(const char* url, const void* body, int32_t bodySize,
                               const TavHTTPRequestOptions* options, TavHTTPResponse& response,
                               TavHTTPTransferToken* token);

    // Downloads into a file (engine path); answers a download result.
    // With resume, an existing non-empty file is kept, fed to the digests and
    // the transfer continues at its size; an existing empty file is written
    // in place, so a cut transfer keeps what arrived for the next resume. On results 1 and 8 the MD5 is
    // written as 32 lower-case hex digits and a NUL into md5Text (33 bytes)
    // and the SHA-1 of sha1Prefix followed by the content is appended to
    // sha1Result as 40 lower-case hex digits (each when given). The digests
    // cover exactly the bytes stored: a piece that cannot be written stops
    // the transfer and the result is 2.
    static int32_t GetAndSaveToFile(const char* url, const char* localPath, int32_t resume, int32_t timeout,
                                    TavHTTPTransferToken* token, char* md5Text, const char* sha1Prefix,
                                    TavStringT* sha1Result);
    // As above without resuming, sending "If-Modified-Since: <dateText>".
    // On results 1 and 8 dateResult receives the first "Last-Modified"
    // header's value, or dateText when there is none.
    static int32_t GetAndSaveToFileIfModified(const char* url, const char* localPath, int32_t timeout,
                                              const char* dateText, TavStringT* dateResult,
                                              TavHTTPTransferToken* token, char* md5Text, const char* sha1Prefix,
                                              TavStringT* sha1Result);

    // Fixed texts for the usual status codes; "Unknown" otherwise.
    static const char* GetStatusText(int32_t statusCode);

    // One received header line (with its line end) into the next of 32
    // slots: status lines and lines without ':' are ignored; the name is the
    // text before the first ':'; the value starts two characters after it
    // and runs to the first CR (empty when there is no CR after it).
    static void ParseHeaderLine(TavHTTPHeader* slots, int32_t* count, const char* line, size_t length);

    // The redirect rule: the target must be http or https, never plain http
    // after https; when the body is re-sent (keepsBody) the target's host
    // must be the same as the source's (letter case ignored).
    static int32_t IsRedirectAllowed(const char* fromURL, const char* toURL, int32_t keepsBody);

    // Maps a transfer result and HTTP status to a download result.
    static int32_t MapDownloadResult(int32_t transferResult, int32_t statusCode);
};
