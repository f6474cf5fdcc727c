/*
 * Checks VariationTracker, which times and picks idle variations, variation routines, high fives
 * and touch reactions. The tracker is a single static instance that reads its settings from a data
 * file and sees the game only through FakeGame. Each test writes a data file with Make, sets flags
 * and fields in g_game, advances the clocks with Update, then reads the tracker's fields or its
 * static answers. SetUp and TearDown start and end that shared state around each test.
 */
#include "VariationTracker.h"

#include "AIRoutine.h"
#include "AnimNetworkInstance.h"
#include "AnimationStateFlag.h"

#include "TavFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

namespace {

// What the fake game shows the tracker.
struct FakeGame final : public VariationTracker::Game {
    // Flags are keyed by set and flag together, so the same flag can be up in one set and down in
    // another.
    bool HasFlag(uint32_t set, uint32_t flag) override { return flags.count({set, flag}) != 0; }
    int32_t AttachedBalloons() override { return balloons; }
    bool IsTutorialRunning() override { return tutorial; }
    int32_t CurrentRoutineKind() override { return routine; }
    void QueueHighFive() override { ++highFivesQueued; }

    std::set<std::pair<uint32_t, uint32_t>> flags;
    int32_t balloons = 0;
    bool tutorial = false;
    int32_t routine = -1;
    int32_t highFivesQueued = 0;
};
FakeGame g_game;

class VariationTrackerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both directories point at the same temporary one, so the data file and the saved timers
        // can be written and read through the same Write helper.
        TavFile::SetResourceDirectory(m_temp.Str().c_str());
        TavFile::SetDocumentsDirectory(m_temp.Str().c_str());
        TavFile::InitialiseFileSystem();
        // g_game outlives the tests, so it is replaced to drop the flags, balloons and counters
        // left by the one before.
        g_game = FakeGame();
        VariationTracker::SetGame(&g_game);
    }
    void TearDown() override
    {
        // Initialise keeps an existing instance, so without this the next test would run on these
        // settings and clocks. The game and the file system go only after the tracker that uses
        // them.
        VariationTracker::Deinitialise();
        VariationTracker::SetGame(nullptr);
        TavFile::ShutdownFileSystem();
    }

    void Write(const std::string& name, const std::string& text)
    {
        std::filesystem::create_directories((m_temp.Path() / name).parent_path());
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the tracker opens the file. An existing file is replaced.
        std::ofstream(m_temp.Path() / name) << text;
    }
    // A tracker on a data file with these idle-variation weights (clip index
    // = position) and the given times.
    VariationTracker* Make(std::initializer_list<int> weights, const std::string& times = "")
    {
        std::string text = "{\"IdleVariations\": [";
        int index = 0;
        for (int weight : weights) {
            text += (index ? ", " : "") + std::string("{\"Name\": \"v") + std::to_string(index) +
                    "\", \"KinetraIndex\": " + std::to_string(index) + ", \"Factor\": " + std::to_string(weight) +
                    "}";
            ++index;
        }
        text += "]" + times + "}";
        Write("Media/AI/VariationData.json", text);
        return VariationTracker::Initialise();
    }
    static void Show(uint32_t set, uint32_t flag) { g_game.flags.insert({set, flag}); }

    tavtest::TempDir m_temp;
};

TEST_F(VariationTrackerTest, TheDataFileGivesTheVariationsAndTimesAndAMissingFileLeavesZeros)
{
    VariationTracker* t = Make({2, 3}, R"(, "MinTimeBetweenReactions": 4, "MinTimeBetweenIdleVariations": 8.5,
        "MinIdleTimeBeforeIdleVariation": 5, "MinTimeBetweenHighFives": 180, "MinTimeBetweenVariationRoutines": 45,
        "MinIdleTimeBeforeVariationRoutine": 20.25)");
    ASSERT_EQ(t->idleVariations.size(), 2u);
    EXPECT_STREQ(t->idleVariations[1].name, "v1");
    EXPECT_EQ(t->idleVariations[1].weight, 3);
    EXPECT_EQ(t->minTimeBetweenIdleVariations, 8.5f);
    EXPECT_EQ(t->minIdleTimeBeforeVariationRoutine, 20.25f);
    // The high-five clock starts full: the first offer needs no wait.
    EXPECT_EQ(t->highFiveTime, 180.0f);
    // The starting slot is checked only against its range, 0 to 8, and not for one value.
    EXPECT_GE(t->variationSlot, 0);
    EXPECT_LT(t->variationSlot, 9);
    VariationTracker::Deinitialise();

    std::filesystem::remove(m_temp.Path() / "Media/AI/VariationData.json");
    t = VariationTracker::Initialise();
    // Without the file there are no variations and every interval checked is 0, and the high five
    // clock, which starts at its interval, is 0 too.
    EXPECT_TRUE(t->idleVariations.empty());
    EXPECT_EQ(t->minTimeBetweenReactions, 0.0f);
    EXPECT_EQ(t->highFiveTime, 0.0f);
    // A second call keeps the instance.
    EXPECT_EQ(VariationTracker::Initialise(), t);
}

TEST_F(VariationTrackerTest, PickingNeverRepeatsTheCurrentVariationAndFollowsTheDraw)
{
    Make({1, 3});
    // With variation 0 current, 1 is the only candidate, so each draw must give it. 4000000000
    // does not fit in int32_t, so the draw has to stay unsigned.
    for (uint32_t r : {0u, 1u, 2u, 7u, 4000000000u}) {
        // Set back each time, because the pick before has moved it to 1.
        VariationTracker::GetInstance()->currentIdleVariation = 0;
        VariationTracker::PickIdleVariationWith(0, r);
        EXPECT_EQ(VariationTracker::GetInstance()->currentIdleVariation, 1) << r;
    }
    VariationTracker::Deinitialise();

    Make({2, 2, 2});
    // The second is current: the other weights sum to 4.
    const struct {
        uint32_t r;
        int32_t picked;
    } cases[] = {{0, 2}, {1, 2}, {2, 2}, {3, 0}, {4, 2}, {7, 0}};
    for (const auto& c : cases) {
        VariationTracker::GetInstance()->currentIdleVariation = 1;
        VariationTracker::PickIdleVariationWith(1, c.r);
        EXPECT_EQ(VariationTracker::GetInstance()->currentIdleVariation, c.picked) << c.r;
        EXPECT_EQ(VariationTracker::GetIdleVariationIndex(), c.picked);
    }
}

TEST_F(VariationTrackerTest, WithNoOtherWeightTheCurrentVariationStaysAndTheTimersRestart)
{
    // The other weights sum to 0, which cannot serve as a modulus. The pick must handle that total
    // apart: it keeps the current variation but still restarts both timers.
    VariationTracker* t = Make({3, 0, 0});
    t->idleTime = 9.0f;
    t->timeSinceLastIdleVariation = 9.0f;
    for (uint32_t r : {0u, 1u, 0xFFFFFFFFu})
        VariationTracker::PickIdleVariationWith(0, r);
    EXPECT_EQ(t->currentIdleVariation, 0);
    EXPECT_EQ(t->idleTime, 0.0f);
    EXPECT_EQ(t->timeSinceLastIdleVariation, 0.0f);
    // An index no variation has changes nothing.
    t->idleTime = 2.0f;
    VariationTracker::PickIdleVariationWith(42, 0);
    EXPECT_EQ(t->idleTime, 2.0f);
}

TEST_F(VariationTrackerTest, IdleTimersGrowOnlyWhileIdleWithoutBalloonsAndTheDueTestsHonourTheTutorial)
{
    VariationTracker* t = Make({1, 1}, R"(, "MinTimeBetweenIdleVariations": 1, "MinIdleTimeBeforeIdleVariation": 1,
        "MinTimeBetweenVariationRoutines": 1, "MinIdleTimeBeforeVariationRoutine": 1)");
    VariationTracker::Update(0.6f);
    EXPECT_EQ(t->idleTime, 0.0f); // not following the animation
    // Two separate idle clocks are told apart here: routineIdleTime grows when the union set shows
    // idle, while idleTime also needs idle in the main set.
    Show(AnimNetworkInstance::kAllFlags, FOLLOW_ANIMATION);
    Show(AnimNetworkInstance::kAllFlags, IDLE_IDLE);
    VariationTracker::Update(0.6f);
    EXPECT_EQ(t->idleTime, 0.0f); // idle only in the union set
    EXPECT_FLOAT_EQ(t->routineIdleTime, 0.6f);
    Show(AnimNetworkInstance::kMainFlags, IDLE_IDLE);
    VariationTracker::Update(0.6f);
    EXPECT_FLOAT_EQ(t->idleTime, 0.6f);
    // idleTime is 0.6, still under its minimum of 1. The next Update takes it to 1.2 and the
    // variation becomes due.
    EXPECT_FALSE(VariationTracker::IsIdleVariationDue());
    VariationTracker::Update(0.6f);
    EXPECT_TRUE(VariationTracker::IsIdleVariationDue());
    EXPECT_TRUE(VariationTracker::IsVariationRoutineDue());
    // The clocks are left as they are; the tutorial only makes both due tests answer false, so
    // they can answer true again once it ends.
    g_game.tutorial = true;
    EXPECT_FALSE(VariationTracker::IsIdleVariationDue());
    EXPECT_FALSE(VariationTracker::IsVariationRoutineDue());
    g_game.tutorial = false;

    // A variant playing keeps the routine clock; a held balloon clears both.
    g_game.flags.erase({AnimNetworkInstance::kAllFlags, IDLE_IDLE});
    Show(AnimNetworkInstance::kAllFlags, IDLE_VARIANT);
    // Three updates of 0.6 have counted, so this is about 1.8. The next two updates must neither
    // raise nor clear it.
    const float kept = t->routineIdleTime;
    VariationTracker::Update(0.5f);
    EXPECT_EQ(t->routineIdleTime, kept);
    g_game.balloons = 1;
    Show(AnimNetworkInstance::kAllFlags, IDLE_IDLE);
    VariationTracker::Update(0.5f);
    EXPECT_EQ(t->idleTime, 0.0f);
    EXPECT_EQ(t->routineIdleTime, kept); // the variant flag still holds it

    // Moving to the next slot also restarts both variation routine clocks, so the next routine has
    // to wait its full interval again.
    VariationTracker::AdvanceIdleVariationSlot();
    EXPECT_EQ(t->routineIdleTime, 0.0f);
    EXPECT_EQ(t->timeSinceLastVariationRoutine, 0.0f);
}

TEST_F(VariationTrackerTest, TheSlotRotationWrapsAfterNine)
{
    VariationTracker* t = Make({1});
    // There are nine slots, 0 to 8: 7 goes to 8, and 8 goes back to 0.
    t->variationSlot = 7;
    VariationTracker::AdvanceIdleVariationSlot();
    EXPECT_EQ(VariationTracker::GetIdleVariationSlot(), 8);
    VariationTracker::AdvanceIdleVariationSlot();
    EXPECT_EQ(VariationTracker::GetIdleVariationSlot(), 0);
}

TEST_F(VariationTrackerTest, HighFiveRangesExcludeTheirMaximumAndQueueTheFlowEvent)
{
    Make({1});
    const struct {
        int32_t slot;
        int32_t value;
        bool queued;
    } cases[] = {{1, 10, false}, {1, 0, true}, {1, 9, true}, {0, 0, false}, {2, 0, false}, {3, 50, false},
                 {3, 51, true},  {4, 50, false}, {5, 11, true}, {5, 10, false}, {6, 0, false}, {-1, 0, false}};
    for (const auto& c : cases) {
        // The counter keeps growing over the loop, so each row checks only its own difference.
        const int32_t before = g_game.highFivesQueued;
        EXPECT_EQ(VariationTracker::QueueHighFiveInRange(c.slot, c.value), c.queued) << c.slot << "," << c.value;
        EXPECT_EQ(g_game.highFivesQueued - before, c.queued ? 1 : 0);
    }
}

TEST_F(VariationTrackerTest, TheHighFiveEventOffersOnlyAfterTheWaitAndNeverWithABalloon)
{
    VariationTracker* t = Make({1}, R"(, "MinTimeBetweenHighFives": 10)");
    // A held balloon keeps the clock at 0, so nothing is offered.
    g_game.balloons = 1;
    // The clock started full at 10, so this shows that a balloon clears it and does not merely
    // stop it.
    VariationTracker::Update(20.0f);
    EXPECT_EQ(t->highFiveTime, 0.0f);
    VariationTracker::OnHighFiveStart(nullptr, nullptr);
    EXPECT_FALSE(VariationTracker::IsVariationRoutinePending());
    // With no offer made and no high five running, the event counts as finished at once, so
    // whatever waits on it is not held up.
    EXPECT_TRUE(VariationTracker::IsHighFiveFinished(nullptr, nullptr));

    g_game.balloons = 0;
    VariationTracker::Update(9.0f);
    VariationTracker::OnHighFiveStart(nullptr, nullptr);
    EXPECT_FALSE(VariationTracker::IsVariationRoutinePending());
    // 9 + 1 reaches the interval of 10 exactly, and that is enough for an offer.
    VariationTracker::Update(1.0f);
    VariationTracker::OnHighFiveStart(nullptr, nullptr);
    EXPECT_TRUE(VariationTracker::IsVariationRoutinePending());
    EXPECT_FALSE(VariationTracker::IsHighFiveFinished(nullptr, nullptr));
    // The high five running holds the event; the network's high five clears
    // the offer and the clock.
    g_game.routine = RoutineKind::kHighFive;
    Show(AnimNetworkInstance::kAllFlags, HIGH_FIVE);
    VariationTracker::Update(0.1f);
    EXPECT_FALSE(VariationTracker::IsVariationRoutinePending());
    EXPECT_EQ(t->highFiveTime, 0.0f);
    // The offer is gone, but the routine still runs, and either one alone keeps the event open. It
    // finishes when the routine goes back to Idle.
    EXPECT_FALSE(VariationTracker::IsHighFiveFinished(nullptr, nullptr));
    g_game.routine = RoutineKind::kIdle;
    EXPECT_TRUE(VariationTracker::IsHighFiveFinished(nullptr, nullptr));
    // Set by hand to show that the finish handler drops an offer that was never taken up.
    t->variationRoutinePending = true;
    VariationTracker::OnHighFiveFinish(nullptr, nullptr);
    EXPECT_FALSE(VariationTracker::IsVariationRoutinePending());
}

TEST_F(VariationTrackerTest, TouchReactionsWaitForTheirInterval)
{
    Make({1}, R"(, "MinTimeBetweenReactions": 4)");
    // The reaction clock starts at 0, unlike the high five clock, so even the first reaction waits
    // the whole 4: 3.9 is too early, and the next 0.1 makes it due.
    VariationTracker::Update(3.9f);
    EXPECT_FALSE(VariationTracker::IsTouchReactionDue());
    VariationTracker::Update(0.1f);
    EXPECT_TRUE(VariationTracker::IsTouchReactionDue());
    VariationTracker::ResetReactionTime();
    EXPECT_FALSE(VariationTracker::IsTouchReactionDue());
    VariationTracker::Deinitialise();
    EXPECT_FALSE(VariationTracker::IsTouchReactionDue()); // no tracker, no reaction
}

TEST_F(VariationTrackerTest, SavedTimersRoundTripAndLoadWithinTheirLimits)
{
    VariationTracker* t = Make({1, 1, 1});
    EXPECT_FALSE(VariationTracker::Load()); // no file yet
    t->timeSinceLastReaction = 12.5f;
    t->timeSinceLastIdleVariation = 3.0f;
    t->timeSinceLastVariationRoutine = 40.0f;
    t->currentIdleVariation = 2;
    t->variationSlot = 5;
    EXPECT_EQ(VariationTracker::Save(), 1);
    // Cleared so that the values checked after Load can only come from the file.
    t->timeSinceLastReaction = t->timeSinceLastIdleVariation = t->timeSinceLastVariationRoutine = 0.0f;
    t->currentIdleVariation = t->variationSlot = 0;
    ASSERT_TRUE(VariationTracker::Load());
    EXPECT_EQ(t->timeSinceLastReaction, 12.5f);
    EXPECT_EQ(t->timeSinceLastIdleVariation, 3.0f);
    EXPECT_EQ(t->timeSinceLastVariationRoutine, 40.0f);
    EXPECT_EQ(t->currentIdleVariation, 2);
    EXPECT_EQ(t->variationSlot, 5);

    const struct {
        const char* text;
        float reaction;
        float idle;
        int32_t next;
        int32_t slot;
    } cases[] = {
        {R"({"TimeSinceLastReaction": 100000, "TimeSinceLastIdleVariation": -5,
             "NextIdleVariation": 7, "NextVariationRoutine": 12})", 21600.0f, 0.0f, 2, 8},
        {R"({"TimeSinceLastReaction": 7, "NextIdleVariation": -3, "NextVariationRoutine": -1})", 7.0f, 3.0f, 0, 0},
        {R"({"TimeSinceLastReaction": "soon"})", 12.5f, 3.0f, 0, 0},
    };
    for (const auto& c : cases) {
        // Only these two clocks are restored for each row; the index and slot carry over. The
        // third row's text names neither, and the second row has already left both at 0, so the
        // order of the rows matters.
        t->timeSinceLastReaction = 12.5f;
        t->timeSinceLastIdleVariation = 3.0f;
        Write("AI/VariationTimers", c.text);
        ASSERT_TRUE(VariationTracker::Load()) << c.text;
        EXPECT_EQ(t->timeSinceLastReaction, c.reaction) << c.text;
        EXPECT_EQ(t->timeSinceLastIdleVariation, c.idle) << c.text;
        EXPECT_EQ(t->currentIdleVariation, c.next) << c.text;
        EXPECT_EQ(t->variationSlot, c.slot) << c.text;
    }
    // Text that is not JSON keeps every timer.
    Write("AI/VariationTimers", "{\"TimeSinceLastReaction\": ");
    t->timeSinceLastReaction = 1.0f;
    // The object is cut off after its key, so parsing fails as a whole: Load answers false and the
    // clock keeps the 1 set just before.
    EXPECT_FALSE(VariationTracker::Load());
    EXPECT_EQ(t->timeSinceLastReaction, 1.0f);
}

} // namespace
