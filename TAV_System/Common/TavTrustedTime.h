#pragma once

// A clock the device's clock setting cannot move freely.
//
// The trusted clock asks a time server for the difference between the device
// clock and the server's ("skew" = device time - server time), keeps it, and
// answers with server-based time while an answer is accepted. The last
// trusted time handed out is kept in "CACHE:ClockSet.sav", so the reported
// time never goes back behind it.
//
// Request: GET "<server URL>/?time=<device time, URL-encoded>". Reply: HTTP
// 200 with a JSON object of three strings: "skew", "client" and "vs", the
// last a check value of 40 hex digits (five 32-bit words) over the "skew"
// text followed by the "client" text: HMAC-SHA-1 with the configured check
// key, or plain SHA-1 when no key is configured. A reply is accepted only
// when the check value matches and the skew is within maxSkew of the device
// clock; an accepted reply replaces the remembered trusted time, so a time
// that was once too far ahead does not stay.
//
// States: 0 idle, 1 request outstanding, 3 server time accepted. Going to
// the background releases an outstanding request and forgets it (state 0),
// and turns state 3 back into 0, so the time is asked again after every
// return. All times are whole seconds since 1970 UTC.
//
// Main thread only (per-frame update, application events).

#include <cstdint>

struct TavAppCallbackData;

struct TavTrustedTimeSettings {
    // Key of the reply's check value; empty for the plain digest.
    const char* checkKey = "";
    // Largest accepted |skew| in seconds.
    int64_t maxSkew = 400LL * 24 * 3600;
    // Speed time-out of the time request in seconds.
    int32_t requestTimeout = 10;
    // The host monitor of the server (by default every host counts as
    // reachable): AddHost answers an id (-81 for none), GetStatus 2 or 3 when
    // reachable.
    int32_t (*addHost)(const char* url) = nullptr;
    void (*removeHost)(int32_t id) = nullptr;
    int32_t (*getStatus)(int32_t id) = nullptr;
    // The device's current time (by default the C library's time).
    int64_t (*currentTime)() = nullptr;
};

class TavTrustedTime {
public:
    enum : int32_t { kStateIdle = 0, kStateRequested = 1, kStateAbandoned = 2, kStateAccepted = 3 };
    static constexpr int32_t kNoHost = -81;
    static constexpr float kRetryInterval = 10.0f;

    // Start values, the clock file, the background callback (event 1,
    // priority 3). Answers 1.
    static int32_t Initialise(const TavTrustedTimeSettings& settings = TavTrustedTimeSettings());
    // Undoes Initialise (tests): the callback, the monitor, a request.
    static void Shutdown();

    // A URL equal to the current one ignoring ASCII case changes nothing.
    // Otherwise: stored, an outstanding request released, the old monitor
    // removed, state 0, countdown 0, and a monitor added for a non-empty URL.
    static void SetServerURL(const char* url);
    // Per frame.
    static void Update();

    // In state 3: 1 with the server-based time (also remembered as the last
    // trusted time when later); otherwise 0 and nothing written.
    static int32_t GetServerTime(int64_t* outTime);
    // The device time, or the last trusted time when that is later.
    static int64_t GetTime();

    // 1 when the file's version matched and both times were read.
    static int32_t LoadClockSet();
    static int32_t SaveClockSet();

    // Queues the time request (state 1 when queued); countdown 10 s.
    static void RequestServerTime();

    // The check value of a reply as 40 lower-case hex digits and a NUL.
    static void ComputeCheckValue(const char* skew, const char* client, char outHex[41]);

    static int32_t GetState();
    static int32_t GetRequestId();
    static int64_t GetOffset();
    static int64_t GetLastTrustedTime();
    static int64_t GetBackgroundTime();
    static float GetCountdown();

    static void OnEnteredBackground(int32_t event, const TavAppCallbackData* data);
};
