/*
 * Runs a thought manager against a fake display and character, and checks when a thought bubble
 * shows, how it fades and which pictures it loads. Thoughts start through the static SetActivity
 * or the instance's ShowActivity; Update then ages the thought and the timer for the next one, and
 * Render projects the head and draws. The fakes report through globals, which the fixture resets
 * before each test. The last test needs no fixture, as the random pick depends only on the number
 * passed in.
 */
#include "Emotion/ThoughtManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

int32_t g_thoughtRoutine = -1;
std::vector<std::string> g_loaded;
int32_t g_released = 0;
int32_t g_drawn = 0;
// Only its address matters: it serves as a non-null picture handle.
int g_picture = 0;

// A 1024-pixel screen with the head at (500, 300), 3 m away; the pictures
// loaded, released and drawn are counted.
class CountingDisplay final : public ThoughtManager::Display {
public:
    void* LoadPicture(const char* path) override
    {
        g_loaded.emplace_back(path);
        return &g_picture;
    }
    void ReleasePicture(void*) override { ++g_released; }
    // The position is ignored, so bubble sizes depend only on the fixed distance: 1.5 / 3 of 1024
    // pixels is 512.
    bool Project(const QMP::Vector3&, float* x, float* y, float* d) override
    {
        *x = 500.0f;
        *y = 300.0f;
        *d = 3.0f;
        return true;
    }
    float GetScreenWidth() override { return 1024.0f; }
    void Draw(void*, float, float, float, float, float) override { ++g_drawn; }
};

// A character whose routine is g_thoughtRoutine.
class RoutineCharacter final : public ThoughtCharacter {
public:
    int32_t CurrentRoutineKind() const override { return g_thoughtRoutine; }
};

class ThoughtManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_thoughtRoutine = -1;
        g_loaded.clear();
        g_released = 0;
        g_drawn = 0;
        // The display is shared by the class and points at a member of this fixture. It is set
        // before Initialise and cleared only after Shutdown, so the manager has a display
        // throughout its life and no pointer to a destroyed one stays behind.
        ThoughtManager::SetDisplay(&display);
        thoughts.Initialise(&character);
    }
    void TearDown() override
    {
        thoughts.Shutdown();
        // The switch is static too; left on, it would carry over into the next test, and the first
        // one asserts that it is off.
        ThoughtManager::ThoughtsEnabled = false;
        ThoughtManager::SetDisplay(nullptr);
    }
    CountingDisplay display;
    RoutineCharacter character;
    ThoughtManager thoughts;
};

TEST_F(ThoughtManagerTest, SwitchedOffNothingShowsButTheTimerStillRestarts)
{
    ASSERT_FALSE(ThoughtManager::ThoughtsEnabled);
    // A static call with no instance named: it reaches the manager that SetUp initialised, as the
    // victory test shows with the switch on.
    ThoughtManager::SetActivity(ThoughtManager::kTypeVictory);
    EXPECT_FALSE(thoughts.IsShowing());
    EXPECT_EQ(thoughts.GetThoughtType(), -1);
    for (int i = 0; i < 361; ++i)
        thoughts.Update(1.0f);
    EXPECT_FALSE(thoughts.IsShowing());
    EXPECT_TRUE(g_loaded.empty());
    // Expired once (past 360 s) and started again.
    EXPECT_FLOAT_EQ(thoughts.GetNextThoughtTimer(), ThoughtManager::kThoughtInterval);
    thoughts.Update(1.0f);
    EXPECT_FLOAT_EQ(thoughts.GetNextThoughtTimer(), ThoughtManager::kThoughtInterval - 1.0f);
    EXPECT_FALSE(thoughts.Render(QMP::Vector3(0, 1, 0, 1)));
    EXPECT_EQ(g_drawn, 0);
}

TEST_F(ThoughtManagerTest, AVictoryShowsAtOnceFullyVisibleAndFadesOut)
{
    ThoughtManager::ThoughtsEnabled = true;
    ThoughtManager::SetActivity(ThoughtManager::kTypeVictory);
    ASSERT_TRUE(thoughts.IsShowing());
    EXPECT_EQ(g_loaded, std::vector<std::string>{"Media/Thoughts/TD_Victory.png"});
    ThoughtManager::Bubble bubble;
    ASSERT_TRUE(thoughts.Render(QMP::Vector3(0, 1, 0, 1), &bubble));
    EXPECT_FLOAT_EQ(bubble.alpha, 1.0f);
    // A square of 1.5 / 3 of the screen's width, up and left of the head.
    EXPECT_FLOAT_EQ(bubble.right - bubble.left, 512.0f);
    EXPECT_FLOAT_EQ(bubble.bottom - bubble.top, 512.0f);
    // The right edge is at 141.6 and the left therefore at -370.4: the square is not clamped to
    // the screen.
    EXPECT_FLOAT_EQ(bubble.right, 500.0f - 0.7f * 512.0f);
    // The same type again reuses the picture.
    ThoughtManager::SetActivity(ThoughtManager::kTypeVictory);
    EXPECT_EQ(g_loaded.size(), 1u);
    thoughts.Update(3.75f);
    ASSERT_TRUE(thoughts.Render(QMP::Vector3(0, 1, 0, 1), &bubble));
    // Half faded 3.75 s in; the next half second takes it past its end.
    EXPECT_FLOAT_EQ(bubble.alpha, 0.5f);
    thoughts.Update(0.5f);
    EXPECT_FALSE(thoughts.Render(QMP::Vector3(0, 1, 0, 1)));
    EXPECT_FALSE(thoughts.IsShowing());
}

TEST_F(ThoughtManagerTest, APunchBagThoughtHidesWhenThePunchBagRoutineStartsAndTrainingHoldsTheTimer)
{
    ThoughtManager::ThoughtsEnabled = true;
    thoughts.ShowActivity(0);
    // A seven-second thought stays invisible for its first second.
    EXPECT_FALSE(thoughts.Render(QMP::Vector3(0, 1, 0, 1)));
    thoughts.Update(1.5f);
    EXPECT_TRUE(thoughts.Render(QMP::Vector3(0, 1, 0, 1)));
    // The routine that the thought was about has begun, so the next Update hides it long before
    // its seven seconds are up.
    g_thoughtRoutine = 13;
    thoughts.Update(0.1f);
    EXPECT_FALSE(thoughts.IsShowing());
    // Training (ball tap included) holds the next thought back.
    const float timer = thoughts.GetNextThoughtTimer();
    // These four updates would take 20 s off the timer if any kind let it run; the exact
    // comparison below allows no change at all.
    for (int32_t kind : {9, 13, 16, 18}) {
        g_thoughtRoutine = kind;
        thoughts.Update(5.0f);
    }
    EXPECT_EQ(thoughts.GetNextThoughtTimer(), timer);
    g_thoughtRoutine = 6;
    thoughts.Update(5.0f);
    // Only this update's 5 s come off: the time spent training is not made up afterwards.
    EXPECT_EQ(thoughts.GetNextThoughtTimer(), timer - 5.0f);
}

TEST_F(ThoughtManagerTest, AThoughtEndsWithItsTimeWhetherOrNotItIsDrawn)
{
    ThoughtManager::ThoughtsEnabled = true;
    thoughts.ShowActivity(0);
    ASSERT_TRUE(thoughts.IsShowing());
    // Seven seconds of frames, none of them drawn.
    for (int i = 0; i < 70; ++i)
        thoughts.Update(0.1f);
    // Seventy float steps of 0.1 may add up to just under seven seconds, so a little more makes
    // sure the end is passed.
    thoughts.Update(0.05f);
    EXPECT_FALSE(thoughts.IsShowing());
    EXPECT_FALSE(thoughts.Render(QMP::Vector3(0, 1, 0, 1)));
    EXPECT_EQ(g_drawn, 0);
}

TEST_F(ThoughtManagerTest, AThoughtWithoutAPictureDrawsNoBubble)
{
    ThoughtManager::ThoughtsEnabled = true;
    thoughts.ShowActivity(3);
    thoughts.ShowActivity(4);
    // Showing a new type releases the old picture even though no new one takes its place.
    EXPECT_EQ(g_released, 1); // the deflection picture went
    EXPECT_FALSE(thoughts.HasPicture());
    // Two seconds is past the invisible first second, so Render fails below for want of a picture
    // and not because of the fade. The thought itself still runs its time.
    thoughts.Update(2.0f);
    EXPECT_TRUE(thoughts.IsShowing());
    EXPECT_FALSE(thoughts.Render(QMP::Vector3(0, 1, 0, 1)));
    EXPECT_EQ(g_drawn, 0);
}

TEST(ThoughtPick, TheListGivesDeflectionTwice)
{
    int counts[ThoughtManager::kNumTypes] = {};
    // 600 consecutive draws divide evenly over a list of six: an entry listed once comes up 100
    // times, and type 3, listed twice, 200 times.
    for (uint32_t draw = 0; draw < 600; ++draw)
        ++counts[ThoughtManager::PickRandomThought(draw)];
    EXPECT_EQ(counts[0], 100);
    EXPECT_EQ(counts[3], 200);
    EXPECT_EQ(counts[4], 100);
    // Type 5 is not in the list, so a random pick never gives it.
    EXPECT_EQ(counts[5], 0);
}

} // namespace
