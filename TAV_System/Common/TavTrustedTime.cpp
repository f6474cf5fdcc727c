/*
 * Works out the server's time from the device clock and a skew that the server reports, and
 * remembers it across runs. After Initialise and SetServerURL, repeated Update calls drive a small
 * state machine: idle counts down and asks, requested polls for the reply, accepted rests until
 * the app goes to the background or the address changes. A reply counts once its check value
 * matches and its skew is within the bound; CollectReply then stores the offset, saves and raises
 * the accepted event. All of this shares g_clock, which is also what the getters read.
 * GetServerTime answers in the accepted state alone, while GetTime always gives a value.
 */
#include "TavTrustedTime.h"

#include "TavAppCallback.h"
#include "TavFile.h"
#include "TavHTTP.h"
#include "TavHTTPResponse.h"
#include "TavJSON.h"
#include "TavSHA1.h"
#include "TavString.h"
#include "TavTimer.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <strings.h>

namespace {

constexpr float kClockSetVersion = 1.1f;
constexpr const char* kClockSetPath = "CACHE:ClockSet.sav";

struct TrustedTimeState {
    TavTrustedTimeSettings settings;
    // An owned copy of the caller's key; when it is empty, CheckWords takes a plain SHA-1 instead
    // of an HMAC.
    std::string checkKey;
    std::string serverURL;
    int32_t reachabilityId = TavTrustedTime::kNoHost;
    int32_t lastStatus = 0;
    // -1 means no request is held.
    int32_t requestId = -1;
    int32_t requestTimeout = 10;
    int32_t state = TavTrustedTime::kStateIdle;
    // Time left before Update may ask again, in the unit of TavTimer::GetFrameTime. It stands
    // still while a request is out or an answer is accepted.
    float countdown = 0.0f;
    // Device time minus server time: with the device at 1000 and an offset of 30, the server time
    // is 970. It keeps its value after the state leaves accepted.
    int64_t offset = 0;
    // The latest server time handed out or accepted, and the floor for GetTime. GetServerTime can
    // raise it, but an accepted reply may also lower it.
    int64_t lastTrustedTime = 0;
    int64_t backgroundTime = 0;
    bool initialised = false;
};

TrustedTimeState g_clock;

int64_t DeviceTime()
{
    return g_clock.settings.currentTime ? g_clock.settings.currentTime() : static_cast<int64_t>(std::time(nullptr));
}

int32_t AddHost(const char* url)
{
    return g_clock.settings.addHost ? g_clock.settings.addHost(url) : 0;
}

void RemoveHost(int32_t id)
{
    if (g_clock.settings.removeHost && id != TavTrustedTime::kNoHost)
        g_clock.settings.removeHost(id);
}

// Without a status hook the answer is 2, one of the two values that let Update send a request.
int32_t HostStatus(int32_t id)
{
    return g_clock.settings.getStatus ? g_clock.settings.getStatus(id) : 2;
}

// Releases the held request, if there is one. It leaves the state alone, so callers must also move
// the clock out of requested.
void ForgetRequest()
{
    if (g_clock.requestId >= 0)
        TavHTTP::ReleaseRequest(g_clock.requestId);
    g_clock.requestId = -1;
}

// Five 32-bit words from 40 hex digits; false for anything else.
bool ParseWords(const char* text, uint32_t outWords[5])
{
    // With the length fixed at 40 first, the index word * 8 + i (at most 39) stays inside the
    // text.
    if (std::strlen(text) != 40)
        return false;
    for (int word = 0; word < 5; ++word) {
        uint32_t value = 0;
        for (int i = 0; i < 8; ++i) {
            const char c = text[word * 8 + i];
            uint32_t digit;
            if (c >= '0' && c <= '9')
                digit = static_cast<uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                digit = static_cast<uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                digit = static_cast<uint32_t>(c - 'A' + 10);
            else
                return false;
            // The first digit is the most significant: "0000001f" gives 31. Upper and lower case
            // digits give the same word.
            value = (value << 4) | digit;
        }
        outWords[word] = value;
    }
    return true;
}

// A signed decimal integer: leading white space, an optional sign, digits
// up to the first other character. False when there are no digits or the
// value does not fit.
bool ParseSkew(const char* text, int64_t* out)
{
    while (std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    bool negative = false;
    // The increment happens for either sign, while only '-' makes the result negative: "-12x"
    // gives -12, "+12" gives 12.
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    if (!std::isdigit(static_cast<unsigned char>(*text)))
        return false;
    int64_t value = 0;
    while (std::isdigit(static_cast<unsigned char>(*text))) {
        // Tested before the multiplication, so value * 10 plus a digit up to 9 cannot overflow,
        // and the later negation stays in range too.
        if (value > (INT64_MAX - 9) / 10)
            return false;
        value = value * 10 + (*text++ - '0');
    }
    *out = negative ? -value : value;
    return true;
}

// HMAC with SHA-1: the digest of the outer pad followed by the digest of the inner pad and
// message. The key fills a 64-byte block padded with zeros; a longer key is first replaced by its
// 20-byte digest.
void HmacSha1(const std::string& key, const std::string& message, uint32_t outWords[5])
{
    uint8_t block[64] = {};
    if (key.size() > 64) {
        uint32_t hashed[5];
        TavSHA1::ComputeDigest(hashed, key.data(), key.size());
        for (int i = 0; i < 5; ++i)
            for (int b = 0; b < 4; ++b)
                block[i * 4 + b] = static_cast<uint8_t>(hashed[i] >> (24 - 8 * b));
    } else {
        std::memcpy(block, key.data(), key.size());
    }
    uint8_t inner[64];
    uint8_t outer[64];
    for (int i = 0; i < 64; ++i) {
        inner[i] = block[i] ^ 0x36;
        outer[i] = block[i] ^ 0x5c;
    }
    TavSHA1 first;
    first.Update(inner, sizeof(inner));
    first.Update(message.data(), message.size());
    first.Finish();
    uint8_t innerDigest[20];
    for (int i = 0; i < 5; ++i)
        for (int b = 0; b < 4; ++b)
            innerDigest[i * 4 + b] = static_cast<uint8_t>(first.GetDigest()[i] >> (24 - 8 * b));
    TavSHA1 second;
    second.Update(outer, sizeof(outer));
    second.Update(innerDigest, sizeof(innerDigest));
    second.Finish();
    std::memcpy(outWords, second.GetDigest(), 5 * sizeof(uint32_t));
}

// The message is the two texts joined as received: skew "30" and client "ab" hash "30ab". The text
// matters, not its number, so "30" and "+30" give different words.
void CheckWords(const char* skew, const char* client, uint32_t outWords[5])
{
    const std::string message = std::string(skew) + client;
    if (g_clock.checkKey.empty())
        TavSHA1::ComputeDigest(outWords, message.data(), message.size());
    else
        HmacSha1(g_clock.checkKey, message, outWords);
}

// True when the reply is well formed, carries the right check value and a
// skew within the bound; the skew then in outSkew.
bool CheckReply(const TavHTTPResponse& response, int64_t* outSkew)
{
    if (response.GetStatusCode() != 200 || response.GetTransferResult() != 0 || !response.GetData())
        return false;
    TavJSON json;
    if (!json.Parse(response.GetData(), static_cast<size_t>(response.GetSize())))
        return false;
    std::string skew, client, check;
    const TavJSONValue* root = json.GetRoot();
    if (!TavJSON::GetStringByName(root, &skew, "skew") || !TavJSON::GetStringByName(root, &client, "client") ||
        !TavJSON::GetStringByName(root, &check, "vs"))
        return false;
    uint32_t received[5];
    if (!ParseWords(check.c_str(), received))
        return false;
    uint32_t expected[5];
    CheckWords(skew.c_str(), client.c_str(), expected);
    if (std::memcmp(received, expected, sizeof(expected)) != 0)
        return false;
    int64_t value = 0;
    if (!ParseSkew(skew.c_str(), &value))
        return false;
    // The bound is inclusive on both sides: with maxSkew 100, skews of 100 and -100 pass and 101
    // is refused.
    if (value > g_clock.settings.maxSkew || value < -g_clock.settings.maxSkew)
        return false;
    *outSkew = value;
    return true;
}

// Polls the request once. While the reply is pending nothing changes; a failed or refused reply
// puts the clock back to idle, where Update waits out the countdown before asking again.
void CollectReply()
{
    TavHTTPResponse response;
    const int32_t result = TavHTTP::GetResponse(g_clock.requestId, response);
    if (result == TavHTTP::kResponseFailed || result == TavHTTP::kResponseUnknown) {
        // An unknown id means the request is gone; waiting for it would
        // stop the clock from ever asking again.
        g_clock.state = TavTrustedTime::kStateIdle;
        g_clock.requestId = -1;
        return;
    }
    if (result != TavHTTP::kResponseDone)
        return;
    // Kept because the state is reset before the reply is judged, so that each early return below
    // leaves the clock idle.
    const int32_t previous = g_clock.state;
    g_clock.state = TavTrustedTime::kStateIdle;
    g_clock.requestId = -1;
    int64_t skew = 0;
    if (previous != TavTrustedTime::kStateRequested || !CheckReply(response, &skew))
        return;
    g_clock.state = TavTrustedTime::kStateAccepted;
    g_clock.offset = skew;
    // The server's answer is the authority: it replaces whatever was
    // remembered, including a time that an earlier answer set too far ahead.
    g_clock.lastTrustedTime = DeviceTime() - skew;
    // State, offset and remembered time are set before the event is raised, so a listener that
    // calls GetServerTime already gets the new time.
    TavTrustedTime::SaveClockSet();
    TavAppCallbackData data;
    TavAppCallback::Call(kTavAppEventServerTimeAccepted, &data);
}

// Writes the low byte first whatever the host's byte order, so 0x0102 in two bytes is stored as 02
// 01. ReadLE is the inverse.
void WriteLE(uint8_t* out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t ReadLE(const uint8_t* in, int bytes)
{
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<uint64_t>(in[i]) << (8 * i);
    return value;
}

} // namespace

int32_t TavTrustedTime::Initialise(const TavTrustedTimeSettings& settings)
{
    g_clock = TrustedTimeState();
    g_clock.settings = settings;
    g_clock.checkKey = settings.checkKey ? settings.checkKey : "";
    // The caller's pointer is not kept, so its buffer need not outlive this call; checkKey holds
    // the copy.
    g_clock.settings.checkKey = nullptr;
    g_clock.requestTimeout = settings.requestTimeout;
    // Must follow the copying of the settings: loading uses their maxSkew and their time hook.
    LoadClockSet();
    TavAppCallback::Add(kTavAppEventEnteredBackground, &OnEnteredBackground, 3);
    g_clock.initialised = true;
    return 1;
}

void TavTrustedTime::Shutdown()
{
    if (!g_clock.initialised)
        return;
    TavAppCallback::Remove(kTavAppEventEnteredBackground, &OnEnteredBackground);
    ForgetRequest();
    RemoveHost(g_clock.reachabilityId);
    g_clock = TrustedTimeState();
}

// Changing the address drops the request and the host registration of the old one and lets Update
// ask at once. An address that differs only in letter case counts as the same and changes nothing.
// Null or empty leaves no host, so Update sends nothing. The offset and remembered time stay.
void TavTrustedTime::SetServerURL(const char* url)
{
    const char* text = url ? url : "";
    if (strcasecmp(text, g_clock.serverURL.c_str()) == 0)
        return;
    g_clock.serverURL = text;
    ForgetRequest();
    RemoveHost(g_clock.reachabilityId);
    g_clock.reachabilityId = kNoHost;
    g_clock.state = kStateIdle;
    g_clock.countdown = 0.0f;
    if (*text)
        g_clock.reachabilityId = AddHost(text);
}

void TavTrustedTime::Update()
{
    switch (g_clock.state) {
    case kStateRequested:
    case kStateAbandoned:
        CollectReply();
        return;
    case kStateAccepted:
        return;
    default:
        break;
    }
    g_clock.countdown -= TavTimer::GetFrameTime();
    if (g_clock.countdown < 0.0f)
        g_clock.countdown = 0.0f;
    if (g_clock.reachabilityId == kNoHost || g_clock.countdown > 0.0f)
        return;
    g_clock.lastStatus = HostStatus(g_clock.reachabilityId);
    if (g_clock.lastStatus == 2 || g_clock.lastStatus == 3)
        RequestServerTime();
}

void TavTrustedTime::RequestServerTime()
{
    char now[32];
    std::snprintf(now, sizeof(now), "%lld", static_cast<long long>(DeviceTime()));
    TavStringT nowText(now);
    TavStringT encoded;
    TavStringT::URLEncode(nowText, encoded);
    std::string url = g_clock.serverURL + "/?time=" + encoded.CStr();
    TavHTTPRequestOptions options(nullptr, 0, g_clock.requestTimeout, nullptr, 0, 0);
    g_clock.requestId = TavHTTP::GetAsync(url.c_str(), &options, 0);
    if (g_clock.requestId != -1)
        g_clock.state = kStateRequested;
    // Set even when no request could be started, so a failing start is retried after the interval
    // and not on every Update.
    g_clock.countdown = kRetryInterval;
}

int32_t TavTrustedTime::GetServerTime(int64_t* outTime)
{
    if (g_clock.state != kStateAccepted)
        return 0;
    const int64_t time = DeviceTime() - g_clock.offset;
    if (outTime)
        *outTime = time;
    // Raised in memory only; it reaches the file with the next SaveClockSet, for instance on
    // entering the background.
    if (time > g_clock.lastTrustedTime)
        g_clock.lastTrustedTime = time;
    return 1;
}

// The later of the device time and the remembered server time. If the device clock is set back to
// 900 after 970 was remembered, the answer stays 970 until the device passes it.
int64_t TavTrustedTime::GetTime()
{
    const int64_t device = DeviceTime();
    return g_clock.lastTrustedTime > device ? g_clock.lastTrustedTime : device;
}

// The file is 20 bytes: a 4-byte version, then the background time and the remembered time at 8
// bytes each. A missing file, another size or another version answers 0 and leaves both times as
// they were.
int32_t TavTrustedTime::LoadClockSet()
{
    TavFile file;
    if (!file.Load(kClockSetPath) || file.GetSize() != 20)
        return 0;
    const auto* bytes = static_cast<const uint8_t*>(file.GetData());
    const uint32_t versionBits = static_cast<uint32_t>(ReadLE(bytes, 4));
    float version;
    std::memcpy(&version, &versionBits, sizeof(version));
    // Exact float comparison works here because SaveClockSet stores the bits of this same
    // constant.
    if (version != kClockSetVersion)
        return 0;
    const int64_t background = static_cast<int64_t>(ReadLE(bytes + 4, 8));
    const int64_t trusted = static_cast<int64_t>(ReadLE(bytes + 12, 8));
    g_clock.backgroundTime = background;
    // A remembered time further ahead than any accepted skew allows is not
    // one this clock handed out; it is not allowed to hold the clock.
    const int64_t device = DeviceTime();
    // With maxSkew 100 and the device at 1000, a remembered 1100 is kept and 1101 becomes 0, which
    // leaves GetTime on the device clock.
    g_clock.lastTrustedTime = (trusted - device > g_clock.settings.maxSkew) ? 0 : trusted;
    return 1;
}

int32_t TavTrustedTime::SaveClockSet()
{
    uint8_t bytes[20];
    uint32_t versionBits;
    std::memcpy(&versionBits, &kClockSetVersion, sizeof(versionBits));
    WriteLE(bytes, versionBits, 4);
    WriteLE(bytes + 4, static_cast<uint64_t>(g_clock.backgroundTime), 8);
    WriteLE(bytes + 12, static_cast<uint64_t>(g_clock.lastTrustedTime), 8);
    return TavFile::Save(kClockSetPath, bytes, sizeof(bytes));
}

// Gives the 40 lower-case hex digits that ParseWords reads back, plus the NUL. It uses the key in
// g_clock, so the result depends on the last Initialise.
void TavTrustedTime::ComputeCheckValue(const char* skew, const char* client, char outHex[41])
{
    uint32_t words[5];
    CheckWords(skew, client, words);
    std::snprintf(outHex, 41, "%08x%08x%08x%08x%08x", words[0], words[1], words[2], words[3], words[4]);
}

// Ends the accepted state too, so GetServerTime answers 0 until a new reply is accepted. With the
// countdown at zero, the next Update can ask without waiting.
void TavTrustedTime::OnEnteredBackground(int32_t, const TavAppCallbackData*)
{
    g_clock.countdown = 0.0f;
    if (g_clock.state == kStateRequested) {
        // The request is released, so no reply of it can be taken, and the
        // clock is free to ask again on return.
        ForgetRequest();
        g_clock.state = kStateIdle;
    } else if (g_clock.state == kStateAccepted) {
        g_clock.state = kStateIdle;
    }
    g_clock.backgroundTime = DeviceTime();
    SaveClockSet();
}

int32_t TavTrustedTime::GetState()
{
    return g_clock.state;
}

int32_t TavTrustedTime::GetRequestId()
{
    return g_clock.requestId;
}

int64_t TavTrustedTime::GetOffset()
{
    return g_clock.offset;
}

int64_t TavTrustedTime::GetLastTrustedTime()
{
    return g_clock.lastTrustedTime;
}

int64_t TavTrustedTime::GetBackgroundTime()
{
    return g_clock.backgroundTime;
}

float TavTrustedTime::GetCountdown()
{
    return g_clock.countdown;
}
