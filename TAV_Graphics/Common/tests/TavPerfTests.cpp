#include "TavAppCallback.h"
#include "TavPerf.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct ScoreCase {
    double score;
    uint8_t isPad;
    int32_t perfClass;
};

TEST(TavPerfTest, ClassFromScoreAtTheThresholds)
{
    const ScoreCase cases[] = {
        {0, 0, 23},    {2000, 0, 23},   {2000.5, 0, 19}, {4000, 0, 19},  {4000.5, 0, 17},
        {1220, 1, 39}, {1220.5, 1, 35}, {1510, 1, 35},   {1600, 1, 33},
    };
    for (const ScoreCase& c : cases)
        EXPECT_EQ(TavPerf::ClassFromScore(c.score, c.isPad), c.perfClass) << c.score << " pad " << int(c.isPad);
}

TEST(TavPerfTest, ResultsFileRoundTripsAndRefusesAnythingElse)
{
    uint8_t bytes[TavPerf::kResultsFileSize];
    TavPerf::FormatResults(bytes, 6.1, 2.5, 19, 2345.5);
    int32_t perfClass = 0;
    double score = 0;
    ASSERT_EQ(TavPerf::ParseResults(bytes, sizeof bytes, 6.1, 2.5, &perfClass, &score), 1);
    EXPECT_EQ(perfClass, 19);
    EXPECT_EQ(score, 2345.5);

    struct Bad {
        const char* name;
        size_t size;
        double os;
        double app;
        int patchOffset;
        uint8_t patchByte;
    };
    const Bad bad[] = {
        {"short", sizeof bytes - 1, 6.1, 2.5, -1, 0},
        {"empty", 0, 6.1, 2.5, -1, 0},
        {"other OS version", sizeof bytes, 7.0, 2.5, -1, 0},
        {"other application version", sizeof bytes, 6.1, 2.6, -1, 0},
        {"bad marker", sizeof bytes, 6.1, 2.5, 7, 0x40},
        {"class no benchmark gives", sizeof bytes, 6.1, 2.5, 24, 5},
        {"score not a number", sizeof bytes, 6.1, 2.5, 35, 0xFF},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        std::vector<uint8_t> copy(bytes, bytes + sizeof bytes);
        copy.push_back(0);
        if (b.patchOffset >= 0)
            copy[b.patchOffset] = b.patchByte;
        if (b.patchOffset == 35)
            std::memset(copy.data() + 28, 0xFF, 8);
        perfClass = -5;
        EXPECT_EQ(TavPerf::ParseResults(copy.data(), b.size, b.os, b.app, &perfClass, &score), 0);
        EXPECT_EQ(perfClass, -5);
    }
    EXPECT_EQ(TavPerf::ParseResults(nullptr, sizeof bytes, 6.1, 2.5, &perfClass, &score), 0);
}

// A clock that moves 1000 microseconds on every reading: each timed frame
// lasts exactly 1 ms.
uint64_t g_perfNow = 0;
uint64_t SteppingClock()
{
    g_perfNow += 1000;
    return g_perfNow;
}

std::vector<int32_t> g_settings;
int g_readBacks = 0;
void RecordingScene(int32_t setting, uint8_t readBack)
{
    g_settings.push_back(setting);
    g_readBacks += readBack;
}

class TavPerfMeasureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TavPerf::Reset();
        g_perfNow = 0;
        g_settings.clear();
        g_readBacks = 0;
        TavPerf::SetClock(SteppingClock);
        TavPerf::SetScene(RecordingScene);
        TavPerf::SetSystem(6.1, 1.0, 0);
        TavPerf::Initialise();
    }
    void TearDown() override { TavPerf::Reset(); }

    int RunToEnd()
    {
        int steps = 0;
        while (!TavPerf::IsFinished() && steps < 1000) {
            TavPerf::Update();
            ++steps;
        }
        return steps;
    }
};

TEST_F(TavPerfMeasureTest, EightRunsOfFifteenFramesScoreTheAccumulatedSum)
{
    EXPECT_EQ(TavPerf::GetState(), TavPerf::kIdle);
    TavPerf::Restart();
    RunToEnd();
    ASSERT_EQ(TavPerf::IsFinished(), 1);
    ASSERT_EQ(g_settings.size(), 120u);
    EXPECT_EQ(g_settings.front(), 3);
    EXPECT_EQ(g_settings[15], 67);
    EXPECT_EQ(g_settings.back(), 123);
    EXPECT_EQ(g_readBacks, 8);
    // Frame k (1 to 120) adds k ms: 7260 ms in all, x 0.125 / 1.1.
    EXPECT_NEAR(TavPerf::GetScore(), 7260 * 0.125 / 1.1, 1e-9);
    EXPECT_EQ(TavPerf::GetDeviceClassMask(), 23u);
}

TEST_F(TavPerfMeasureTest, AnInterruptionRestartsFromTheFirstRunWithTheTimeCleared)
{
    TavPerf::Restart();
    for (int i = 0; i < 40; ++i)
        TavPerf::Update();
    // Going to the background interrupts the running measurement.
    TavAppCallback::Call(kTavAppEventEnteredBackground, nullptr);
    EXPECT_EQ(TavPerf::GetState(), TavPerf::kInterrupted);
    g_settings.clear();
    RunToEnd();
    ASSERT_EQ(g_settings.size(), 120u);
    EXPECT_NEAR(TavPerf::GetScore(), 7260 * 0.125 / 1.1, 1e-9);
    // A finished measurement no longer listens.
    TavAppCallback::Call(kTavAppEventEnteredBackground, nullptr);
    EXPECT_EQ(TavPerf::GetState(), TavPerf::kFinished);
}

TEST_F(TavPerfMeasureTest, TheClockIsSixtyFourBitAndMonotonic)
{
    TavPerf::SetClock(nullptr);
    const uint64_t a = TavPerf::NowMicroseconds();
    const uint64_t b = TavPerf::NowMicroseconds();
    EXPECT_LE(a, b);
    static_assert(sizeof(TavPerf::NowMicroseconds()) == 8);
}

} // namespace
