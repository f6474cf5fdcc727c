/*
 * Checks the frame-interval arithmetic, the multisample filter, the start-up record, the service
 * start order and the list of open-URL callbacks. RecordingServices supplies lambdas that log into
 * g_appStartUpCalls. The fixture installs them before each of its tests, so a call to
 * TavStartEngineSubsystems can be read back as a list of names. Services, configuration, flags and
 * folders are shared by the whole process, so TearDown has to put them back for the tests that
 * follow.
 */
#include "TavAppStartUp.h"
#include "TavFile.h"
#include "TavHTTP.h"
#include "TavSystem.h"
#include "TavTrustedTime.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct RateCase {
    uint32_t rate;
    int32_t firstActivation; // 60 / rate, 1 for 0
    int32_t afterwards;      // single-precision rule
};

// Hand-computed: e.g. 24 gives 59.999996/24 + 0.49999991 = 2.9999997 -> 2;
// 120 gives 0.49999997 + 0.49999991 = 0.9999999 -> 0 -> raised to 1.
const RateCase kRates[] = {
    {0, 1, 1}, {20, 3, 3}, {24, 2, 2}, {25, 2, 2}, {30, 2, 2}, {40, 1, 1}, {60, 1, 1}, {120, 0, 1},
};

TEST(TavAppStartUpTest, FrameIntervalTable)
{
    for (const RateCase& c : kRates) {
        // The two results part only at 120: 60 / 120 is 0 in whole numbers and the first
        // activation passes that on, while the later rule raises it to 1.
        EXPECT_EQ(TavFirstActivationFrameInterval(c.rate), c.firstActivation) << "rate " << c.rate;
        EXPECT_EQ(TavFrameIntervalForRate(c.rate), c.afterwards) << "rate " << c.rate;
    }
    // The constants sit just below 60 and 0.5: 40 fps is 1.5 exactly in real
    // numbers, and still gives 1.
    EXPECT_EQ(TavFrameIntervalForRate(15), 4);
    // 59.999996 + 0.49999991 is just under 60.5 and is cut down to 60.
    EXPECT_EQ(TavFrameIntervalForRate(1), 60);
}

struct MultisampleCase {
    int32_t level;
    // Both masks are bit sets: 6 and 2 share bit 2, while 4 and 2 share nothing. Zero in either
    // mask means no restriction.
    uint32_t benchmarkMask;
    uint32_t classMask;
    int32_t expected;
};

TEST(TavAppStartUpTest, MultisampleCheckTable)
{
    const MultisampleCase cases[] = {
        {2, 4, 2, 0}, // no shared class: dropped
        {2, 6, 2, 2}, // shares class 2: kept
        {2, 0, 2, 2}, // no benchmark result yet: kept
        {2, 4, 0, 2}, // any class may keep it
        {0, 4, 2, 0},
        {1, 1, 2, 0},
    };
    for (const MultisampleCase& c : cases)
        EXPECT_EQ(TavCheckMultisampleLevel(c.level, c.benchmarkMask, c.classMask), c.expected)
            << c.level << " " << c.benchmarkMask << " " << c.classMask;
}

TEST(TavAppStartUpTest, DefaultsAndTheNameField)
{
    TavAppStartUp record;
    EXPECT_STREQ(record.applicationName, "TavAppStartUp");
    EXPECT_EQ(record.graphics.depthFormat, 66);
    EXPECT_EQ(record.graphics.multisampleLevel, 0);
    EXPECT_EQ(record.multisampleClassMask, 0u);
    EXPECT_EQ(record.initCallback, nullptr);
    EXPECT_EQ(record.colourFormat, 0);
    EXPECT_EQ(TavAppStartUp::ApplyPlatformDefaults(&record), &record);

    // 100 characters are cut to 63, which leaves index 63 for the terminator.
    std::string longName(100, 'x');
    record.SetApplicationName(longName.c_str());
    EXPECT_EQ(std::strlen(record.applicationName), 63u);
    EXPECT_EQ(record.applicationName[63], 0);
}

// Order in which the start of the engine services reached each service.
std::vector<std::string> g_appStartUpCalls;
// Answer of the recorded perfDeviceClassMask; 0 stands for no benchmark result yet.
uint32_t g_benchmarkMask = 0;
// -1 means graphicsInitialise has not run, so it can't be confused with a level of 0.
int32_t g_levelSeenByGraphics = -1;

TavSystemServices RecordingServices()
{
    TavSystemServices s;
    s.deviceInitialiseSystem = [] { g_appStartUpCalls.push_back("device"); };
    s.notificationsInitialise = [] { g_appStartUpCalls.push_back("notifications"); };
    s.deviceInitialiseSessionTracker = [] { g_appStartUpCalls.push_back("session"); };
    s.inputInitialise = [] { g_appStartUpCalls.push_back("input"); };
    s.perfInitialise = [] { g_appStartUpCalls.push_back("perf"); };
    // The query is not logged, so the expected lists hold service starts only.
    s.perfDeviceClassMask = [] { return g_benchmarkMask; };
    s.graphicsInitialise = [](TavBackBufferDesc* block) {
        g_appStartUpCalls.push_back("graphics");
        // The level is copied during the call; reading the block later could not show what the
        // device saw when it started.
        g_levelSeenByGraphics = block->multisampleLevel;
    };
    return s;
}

class TavStartEngineSubsystemsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These globals outlive a fixture object, so leftovers of an earlier test would show up in
        // the next one.
        g_appStartUpCalls.clear();
        g_benchmarkMask = 0;
        g_levelSeenByGraphics = -1;
        TavSetSystemServices(RecordingServices());
        // The system start opens the file system on these folders.
        TavFile::SetResourceDirectory(m_folder.Str().c_str());
        TavFile::SetDocumentsDirectory(m_folder.Str().c_str());
        TavFile::SetCacheDirectory(m_folder.Str().c_str());
    }
    void TearDown() override
    {
        TavTrustedTime::Shutdown();
        TavHTTP::Shutdown();
        TavFile::ShutdownFileSystem();
        // Without this, later tests in the process would still call the recording lambdas.
        TavSetSystemServices(TavSystemServices{});
        TavGetAppConfig() = TavAppStartUp{};
        *TavGetStartUpFlags() = 0;
    }

    // A member is destroyed after TearDown has run, so the folder outlasts the file system opened
    // on it.
    tavtest::TempDir m_folder;
};

TEST_F(TavStartEngineSubsystemsTest, FlagsChooseTheServicesInTheirOrder)
{
    struct Case {
        uint32_t flags;
        std::vector<std::string> calls;
    };
    // Each flag bit brings its own group: 1 the device, notifications and session, 2 the input, 4
    // perf and then graphics. 7 is all three bits, and the groups keep that order.
    const Case cases[] = {
        {0, {}},
        {1, {"device", "notifications", "session"}},
        {2, {"input"}},
        {4, {"perf", "graphics"}},
        {7, {"device", "notifications", "session", "input", "perf", "graphics"}},
    };
    for (const Case& c : cases) {
        // All cases run inside one fixture object, so SetUp does not clear the list between them.
        g_appStartUpCalls.clear();
        *TavGetStartUpFlags() = c.flags;
        TavStartEngineSubsystems();
        EXPECT_EQ(g_appStartUpCalls, c.calls) << "flags " << c.flags;
    }
}

TEST_F(TavStartEngineSubsystemsTest, TheMultisampleCheckRunsBeforeTheGraphicsDeviceStarts)
{
    TavAppStartUp record;
    record.graphics.multisampleLevel = 2;
    record.multisampleClassMask = 2;
    TavApplyStartUpConfig(&record);
    *TavGetStartUpFlags() = 4;
    // Set only after the configuration was applied. With the mask still 0 at that point the level
    // 2 would have been kept, so the drop to 0 (4 and 2 share no bit) must happen while the
    // subsystems start.
    g_benchmarkMask = 4;
    TavStartEngineSubsystems();
    EXPECT_EQ(g_levelSeenByGraphics, 0);
    // The lowered level is also what the shared configuration reports afterwards.
    EXPECT_EQ(TavGetAppConfig().graphics.multisampleLevel, 0);
}

namespace {
std::vector<std::string> g_urls;
} // namespace

TEST(TavAppStartUpTest, OpenURLCallbacksAreKeptInTheOrderAdded)
{
    // The list belongs to the process and may already hold entries, so the count is compared with
    // its starting value.
    const uint32_t before = TavGetOpenURLCallbacks().GetCount();
    TavOpenURLNode* a = TavAddOpenURLCallback([](const char* url, const char*) { g_urls.push_back(std::string("a:") + url); });
    TavOpenURLNode* b = TavAddOpenURLCallback([](const char* url, const char*) { g_urls.push_back(std::string("b:") + url); });
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(TavGetOpenURLCallbacks().GetCount(), before + 2);
    EXPECT_EQ(a->node.next, &b->node);
    g_urls.clear();
    // Starting at a's own node instead of the head leaves out callbacks that were registered
    // earlier.
    for (auto* n = &a->node; n; n = n->next)
        n->item->callback("u", nullptr);
    EXPECT_EQ(g_urls, (std::vector<std::string>{"a:u", "b:u"}));
}

} // namespace
