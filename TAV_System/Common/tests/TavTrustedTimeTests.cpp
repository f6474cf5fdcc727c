/*
 * Runs the trusted-time client against a loopback HTTP server, with the device clock, the frame
 * timer's clock and the host-reachability calls replaced by fakes that work on the globals below.
 * A test sets the server's next answer with SetReply(), configures the client with Start(), then
 * drives it by hand: Frame() moves the injected clock and updates timer, HTTP and trusted time,
 * and RunUntilAnswered() repeats that in tiny steps while a request is out. Results are read from
 * the client's state and times, the counters, the requests the server recorded and the saved clock
 * file.
 */
#include "TavTrustedTime.h"

#include "TavAppCallback.h"
#include "TavHTTP.h"
#include "TavSHA1.h"
#include "TavTimer.h"

#include "TavFileTestFixture.h"
#include "TavLoopbackServer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The device clock in seconds. The skew in a reply is subtracted from it: at 1000, a skew of 120
// gives a server time of 880.
int64_t g_deviceTime = 0;
uint64_t g_microseconds = 0;
// What the client is told about its host. With 1 it sends nothing; 2 and 3 both let a request go
// out.
int32_t g_hostStatus = 2;
int32_t g_hostsAdded = 0;
int32_t g_hostsRemoved = 0;
int32_t g_accepted = 0;

int64_t FakeDeviceTime() { return g_deviceTime; }
uint64_t FakeClock() { return g_microseconds; }
// The handle 4 is arbitrary here: the other two fakes ignore their argument, so only the number of
// calls is checked.
int32_t FakeAddHost(const char*) { ++g_hostsAdded; return 4; }
void FakeRemoveHost(int32_t) { ++g_hostsRemoved; }
int32_t FakeStatus(int32_t) { return g_hostStatus; }
void CountAccepted(int32_t, const TavAppCallbackData*) { ++g_accepted; }

std::string Sha1Hex(const std::string& text)
{
    // 40 hex digits for the 20-byte digest, plus the terminator.
    char hex[41];
    TavSHA1::ComputeHex(hex, text.data(), text.size());
    return hex;
}

struct TimeReply {
    std::string skew = "120";
    std::string client = "c-1";
    std::string vs; // empty: the plain digest of skew + client
    bool omitVs = false;
};

class TavTrustedTimeTest : public TavFileSystemFixture {
protected:
    void SetUp() override
    {
        TavFileSystemFixture::SetUp();
        g_deviceTime = 1000;
        g_microseconds = 1000000;
        g_hostStatus = 2;
        g_hostsAdded = g_hostsRemoved = g_accepted = 0;
        TavTimer::SetClock(&FakeClock);
        TavTimer::Initialise();
        ASSERT_EQ(TavHTTP::Initialise(), 1);
        TavAppCallback::Add(kTavAppEventServerTimeAccepted, &CountAccepted, 1);
        // The reply is built when a request arrives, so SetReply() also affects a server that is
        // already running. Both sides take m_mutex, because the server may be answering while the
        // test thread changes m_reply.
        m_server = std::make_unique<tavtest::LoopbackServer>([this](const tavtest::HttpRequest&) {
            tavtest::HttpReply reply;
            std::lock_guard<std::mutex> lock(m_mutex);
            const std::string vs = m_reply.vs.empty() ? Sha1Hex(m_reply.skew + m_reply.client) : m_reply.vs;
            // The skew travels as a JSON string, not a number, so a test can send blanks in it.
            reply.body = "{\"skew\":\"" + m_reply.skew + "\",\"client\":\"" + m_reply.client + "\"" +
                         (m_reply.omitVs ? std::string() : ",\"vs\":\"" + vs + "\"") + "}";
            return reply;
        });
    }

    void TearDown() override
    {
        TavTrustedTime::Shutdown();
        // The handler uses m_mutex and m_reply, which are declared after m_server and so are
        // destroyed before it. Stopping the server here ends its work while they still exist.
        m_server->Stop();
        TavHTTP::Shutdown();
        TavAppCallback::Remove(kTavAppEventServerTimeAccepted, &CountAccepted);
        TavTimer::SetClock(nullptr);
        TavTimer::Initialise();
        TavFileSystemFixture::TearDown();
    }

    void Start(const char* key = "")
    {
        TavTrustedTimeSettings settings;
        settings.checkKey = key;
        // The bound works on both signs: 7200 is refused below, while -3000 is accepted.
        settings.maxSkew = 3600;
        settings.addHost = &FakeAddHost;
        settings.removeHost = &FakeRemoveHost;
        settings.getStatus = &FakeStatus;
        settings.currentTime = &FakeDeviceTime;
        ASSERT_EQ(TavTrustedTime::Initialise(settings), 1);
        TavTrustedTime::SetServerURL(m_server->Url("/clock").c_str());
    }

    void SetReply(const TimeReply& reply)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_reply = reply;
    }

    // One frame of `seconds` on the injected clock.
    static void Frame(float seconds = 0.1f)
    {
        g_microseconds += static_cast<uint64_t>(seconds * 1e6f);
        // The order matters: the new time step and any answer that has come in should be in place
        // before the trusted time is updated.
        TavTimer::Update();
        TavHTTP::Update();
        TavTrustedTime::Update();
    }

    // Frames until the outstanding request is answered (bounded).
    static void RunUntilAnswered()
    {
        // At most 3000 rounds, which is at least 6 seconds of real time for the server but only 3
        // seconds on the injected clock. That stays short of the ten-second retry, so no second
        // request can slip in.
        for (int i = 0; i < 3000 && TavTrustedTime::GetState() == TavTrustedTime::kStateRequested; ++i) {
            ::usleep(2000);
            // Short frames: the answer is waited for, not the retry.
            g_microseconds += 1000;
            TavTimer::Update();
            TavHTTP::Update();
            TavTrustedTime::Update();
        }
    }

    std::unique_ptr<tavtest::LoopbackServer> m_server;
    std::mutex m_mutex;
    TimeReply m_reply;
};

TEST_F(TavTrustedTimeTest, SkewIsAppliedAndTimeNeverGoesBack)
{
    Start();
    Frame();
    Frame();
    ASSERT_EQ(TavTrustedTime::GetState(), TavTrustedTime::kStateRequested);
    RunUntilAnswered();
    ASSERT_EQ(TavTrustedTime::GetState(), TavTrustedTime::kStateAccepted);
    EXPECT_EQ(g_accepted, 1);
    // The client adds the slash and the device time to the configured "/clock".
    EXPECT_EQ(m_server->Requests().at(0).path, "/clock/?time=1000");

    int64_t time = 0;
    ASSERT_EQ(TavTrustedTime::GetServerTime(&time), 1);
    EXPECT_EQ(time, 880);
    g_deviceTime = 500; // the clock set back
    // GetTime() follows the device clock but does not fall below the last trusted time. At 500 it
    // therefore holds 880, while GetServerTime() plainly gives 500 - 120 = 380. At 2000 the device
    // clock is ahead again and is returned as it is, not as 1880.
    EXPECT_EQ(TavTrustedTime::GetTime(), 880);
    ASSERT_EQ(TavTrustedTime::GetServerTime(&time), 1);
    EXPECT_EQ(time, 380);
    EXPECT_EQ(TavTrustedTime::GetTime(), 880);
    g_deviceTime = 2000;
    EXPECT_EQ(TavTrustedTime::GetTime(), 2000);
}

TEST_F(TavTrustedTimeTest, NegativeSkewWithBlanks)
{
    // The check value covers the text as sent, leading blank included, so the client has to hash
    // before it trims. The result is 1000 - (-75) = 1075.
    SetReply({" -75", "abc", "", false});
    Start();
    Frame();
    RunUntilAnswered();
    ASSERT_EQ(TavTrustedTime::GetState(), TavTrustedTime::kStateAccepted);
    int64_t time = 0;
    TavTrustedTime::GetServerTime(&time);
    EXPECT_EQ(time, 1075);
}

TEST_F(TavTrustedTimeTest, BadRepliesAreIgnoredAndAskedAgainAfterTenSeconds)
{
    // Each entry breaks one rule only. The third has 39 correct digits and a wrong last character;
    // the fourth has a matching check value, so only the bound of 3600 can refuse it.
    const TimeReply bad[] = {
        {"120", "c-1", std::string(40, '0'), false},                 // wrong check value
        {"120", "c-1", "", true},                                    // no check value
        {"120", "c-1", Sha1Hex("120c-1").substr(0, 39) + "g", false}, // not hex
        {"7200", "c-1", "", false},                                  // beyond the bound
    };
    Start();
    size_t expectedRequests = 0;
    for (const TimeReply& reply : bad) {
        // Set before the waiting loop, since the request goes out inside it. The first pass asks
        // on its first frame; later ones need about 40 frames of 0.25 s, and 200 is only the limit
        // that stops a hang.
        SetReply(reply);
        // Ten seconds after the previous request the next one goes out.
        for (int i = 0; i < 200 && TavTrustedTime::GetState() == TavTrustedTime::kStateIdle; ++i)
            Frame(0.25f);
        ++expectedRequests;
        RunUntilAnswered();
        EXPECT_EQ(TavTrustedTime::GetState(), TavTrustedTime::kStateIdle) << reply.skew;
        // With no accepted time the call returns 0, and a null pointer is allowed.
        EXPECT_EQ(TavTrustedTime::GetServerTime(nullptr), 0);
        EXPECT_EQ(m_server->RequestCount(), expectedRequests);
        // The countdown starts with the request, not with the answer. Waiting for the answer costs
        // 1 ms of injected time per round, so nearly all of the ten seconds is left.
        EXPECT_GT(TavTrustedTime::GetCountdown(), 9.0f);
    }
    EXPECT_EQ(g_accepted, 0);
}

TEST_F(TavTrustedTimeTest, KeyedCheckValue)
{
    // HMAC-SHA-1 known answer: key "key" over the pangram.
    TavTrustedTimeSettings settings;
    settings.checkKey = "key";
    TavTrustedTime::Initialise(settings);
    char hex[41];
    // The two parts are hashed as one joined message, so the pangram may be split anywhere. The
    // key comes from the settings, which is why Initialise() has to run first.
    TavTrustedTime::ComputeCheckValue("The quick brown fox ", "jumps over the lazy dog", hex);
    EXPECT_STREQ(hex, "de7c9b85b8b78aa6bc8a7a36f70a90701c9db4d9");
    TavTrustedTime::Shutdown();

    // With a key configured the plain digest no longer passes.
    Start("key");
    Frame();
    RunUntilAnswered();
    EXPECT_EQ(TavTrustedTime::GetState(), TavTrustedTime::kStateIdle);
    char keyed[41];
    // Computed with the key that Start() configured, so it is the value the client expects for
    // this skew and client.
    TavTrustedTime::ComputeCheckValue("120", "c-1", keyed);
    SetReply({"120", "c-1", keyed, false});
    for (int i = 0; i < 200 && TavTrustedTime::GetState() == TavTrustedTime::kStateIdle; ++i)
        Frame(0.25f);
    RunUntilAnswered();
    EXPECT_EQ(TavTrustedTime::GetState(), TavTrustedTime::kStateAccepted);
}

TEST_F(TavTrustedTimeTest, UnreachableHostIsNotAsked)
{
    g_hostStatus = 1;
    Start();
    // Two seconds of frames with no request. The next frame after the status changes sends one, so
    // it was the host status that held it back and not the countdown.
    for (int i = 0; i < 20; ++i)
        Frame();
    EXPECT_EQ(TavTrustedTime::GetState(), TavTrustedTime::kStateIdle);
    EXPECT_EQ(m_server->RequestCount(), 0u);
    g_hostStatus = 3;
    Frame();
    EXPECT_EQ(TavTrustedTime::GetState(), TavTrustedTime::kStateRequested);
}

TEST_F(TavTrustedTimeTest, BackgroundDuringARequestForgetsItAndAsksAgain)
{
    Start();
    Frame();
    ASSERT_EQ(TavTrustedTime::GetState(), TavTrustedTime::kStateRequested);
    // Waits until the request has really reached the server, so that an answer is on its way when
    // the background event arrives. Only HTTP is updated here.
    for (int i = 0; i < 500 && !m_server->WaitForRequests(1, 10); ++i)
        TavHTTP::Update();
    ASSERT_EQ(m_server->RequestCount(), 1u);
    // Differs from the 1000 sent with the request, which shows that the background time is read at
    // the event itself.
    g_deviceTime = 1234;
    TavAppCallbackData data;
    TavAppCallback::Call(kTavAppEventEnteredBackground, &data);
    EXPECT_EQ(TavTrustedTime::GetState(), TavTrustedTime::kStateIdle);
    EXPECT_EQ(TavTrustedTime::GetRequestId(), -1);
    EXPECT_EQ(TavTrustedTime::GetBackgroundTime(), 1234);
    // Let the released request finish; its answer is never taken.
    for (int i = 0; i < 20; ++i) {
        TavHTTP::Update();
        ::usleep(2000);
    }
    EXPECT_EQ(g_accepted, 0);
    // Back in the foreground: the countdown is 0, so it asks at once.
    Frame();
    EXPECT_EQ(TavTrustedTime::GetState(), TavTrustedTime::kStateRequested);
    RunUntilAnswered();
    EXPECT_EQ(TavTrustedTime::GetState(), TavTrustedTime::kStateAccepted);
    // An accepted time is asked again after the next return.
    TavAppCallback::Call(kTavAppEventEnteredBackground, &data);
    EXPECT_EQ(TavTrustedTime::GetState(), TavTrustedTime::kStateIdle);
}

TEST_F(TavTrustedTimeTest, SameURLInOtherCaseRestartsNothing)
{
    Start();
    Frame();
    ASSERT_EQ(TavTrustedTime::GetState(), TavTrustedTime::kStateRequested);
    // Only the path's case differs. The URL counts as unchanged, so the request stays out and no
    // second host is added.
    std::string upper = m_server->Url("/CLOCK");
    TavTrustedTime::SetServerURL(upper.c_str());
    EXPECT_EQ(TavTrustedTime::GetState(), TavTrustedTime::kStateRequested);
    EXPECT_EQ(g_hostsAdded, 1);
    TavTrustedTime::SetServerURL("");
    EXPECT_EQ(TavTrustedTime::GetState(), TavTrustedTime::kStateIdle);
    EXPECT_EQ(g_hostsRemoved, 1);
}

TEST_F(TavTrustedTimeTest, ClockFileLayoutAndBounds)
{
    Start();
    Frame();
    RunUntilAnswered();
    ASSERT_EQ(TavTrustedTime::GetState(), TavTrustedTime::kStateAccepted);
    g_deviceTime = 1500;
    TavAppCallbackData data;
    TavAppCallback::Call(kTavAppEventEnteredBackground, &data);
    // A 4-byte float followed by two 8-byte integers, at offsets 0, 4 and 12. The first integer is
    // the device time on entering the background. The second is the trusted time as it was on
    // acceptance, 880, and not 1500 - 120 = 1380.
    const std::string bytes = ReadDisk("cache/ClockSet.sav");
    ASSERT_EQ(bytes.size(), 20u);
    // 1.1f = 0x3f8ccccd, then 1500 and 880, little-endian.
    const unsigned char expected[20] = {0xcd, 0xcc, 0x8c, 0x3f, 0xdc, 0x05, 0, 0, 0, 0,
                                        0,    0,    0x70, 0x03, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bytes.data(), expected, 20), 0);

    TavTrustedTime::Shutdown();
    // The remembered 880 is 780 seconds ahead of this clock, within the bound of 3600, so it still
    // holds GetTime() up after a restart.
    g_deviceTime = 100;
    Start();
    EXPECT_EQ(TavTrustedTime::GetLastTrustedTime(), 880);
    EXPECT_EQ(TavTrustedTime::GetTime(), 880);

    // A remembered time far beyond any accepted skew does not hold the clock.
    TavTrustedTime::Shutdown();
    unsigned char ahead[20];
    std::memcpy(ahead, expected, 20);
    // Byte 15 is the fourth byte of the integer at offset 12, so it adds 16777216. The file is
    // written between Shutdown() and Start() because starting reads it.
    ahead[15] = 0x01; // 2^24 + 880 seconds
    WriteDisk("cache/ClockSet.sav", std::string(reinterpret_cast<char*>(ahead), 20));
    Start();
    EXPECT_EQ(TavTrustedTime::GetTime(), 100);

    // Damaged files leave the start values.
    TavTrustedTime::Shutdown();
    WriteDisk("cache/ClockSet.sav", "short");
    Start();
    EXPECT_EQ(TavTrustedTime::LoadClockSet(), 0);
    EXPECT_EQ(TavTrustedTime::GetLastTrustedTime(), 0);
}

// The rule that time does not go back is tied to the newest accepted answer. Skew -3000 gives 1000
// + 3000 = 4000; a later skew of 0 gives 1000, and GetTime() must follow it down instead of
// staying at 4000.
TEST_F(TavTrustedTimeTest, LaterAnswerCorrectsATimeThatWasTooFarAhead)
{
    SetReply({"-3000", "c", "", false}); // accepted, yet 50 min ahead
    Start();
    Frame();
    RunUntilAnswered();
    ASSERT_EQ(TavTrustedTime::GetState(), TavTrustedTime::kStateAccepted);
    int64_t time = 0;
    TavTrustedTime::GetServerTime(&time);
    EXPECT_EQ(time, 4000);
    TavAppCallbackData data;
    // Entering the background drops the accepted state, which is what makes the client ask a
    // second time.
    TavAppCallback::Call(kTavAppEventEnteredBackground, &data);
    SetReply({"0", "c", "", false});
    Frame();
    RunUntilAnswered();
    ASSERT_EQ(TavTrustedTime::GetState(), TavTrustedTime::kStateAccepted);
    EXPECT_EQ(TavTrustedTime::GetTime(), 1000);
}

} // namespace
