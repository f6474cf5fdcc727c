/*
 * Drives a real AIDirector over recording routines and checks which routine it stacks, starts,
 * refuses or stops. Tests stack routines through the Request calls, script them through R(kind)
 * fields such as finishNow, then call Update, which does the switching. Stack() lists kinds bottom
 * first, so back() is the routine on top. The last two tests leave the stack aside and check how
 * TumboPositioning blends its distances by aspect ratio and reads overrides from JSON.
 */
#include "AIDirector.h"
#include "FakeDirector.h"

#include "TavJSON.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <vector>

namespace {

const QMP::Vector3 kOrigin;

TEST(AIDirector, InitialiseRegistersEveryRoutineAndStacksIdleAlone)
{
    DirectorFixture f;
    EXPECT_EQ(f.director.GetRegisteredRoutines().size(), 32u);
    EXPECT_EQ(f.Stack(), std::vector<int32_t>({6}));
    // Idle is stacked at once but nothing is current: the kind stays -1 until the first Update
    // starts the top routine.
    EXPECT_EQ(f.director.GetCurrentRoutineKind(), -1);
    f.director.Update(0.1f);
    EXPECT_EQ(f.director.GetCurrentRoutineKind(), 6);
    // Kind 7 is not on the stack, yet it gets its background update in the same frame.
    EXPECT_EQ(f.R(7).backgroundUpdates, 1);
}

TEST(AIDirector, WhenTheTopFinishesTheOneBelowStartsAfreshInTheSameFrame)
{
    DirectorFixture f;
    f.director.RequestMeditate(kOrigin, kOrigin); // A
    f.director.RequestSneeze();               // B
    f.director.Update(0.1f);                  // Idle winds down; B starts
    ASSERT_EQ(f.director.GetCurrentRoutineKind(), 11);
    EXPECT_EQ(f.Stack(), std::vector<int32_t>({6, 10, 11}));
    // Sneeze (11) ends in the next Update. It is popped, and Meditate (10) must be activated and
    // updated once within that same call, so no frame passes without a running routine.
    f.R(11).finishNow = true;
    f.director.Update(0.1f);
    EXPECT_EQ(f.Stack(), std::vector<int32_t>({6, 10}));
    EXPECT_EQ(f.director.GetCurrentRoutineKind(), 10);
    EXPECT_EQ(f.director.GetPreviousRoutineKind(), 11);
    EXPECT_EQ(f.R(10).activations, 1);
    EXPECT_EQ(f.R(10).updates, 1);
}

TEST(AIDirector, IdleFinishingOnTopGoesToTheBottomAndTheNextOneRuns)
{
    DirectorFixture f;
    f.director.Update(0.1f);
    f.director.RequestMeditate(kOrigin, kOrigin); // X
    f.director.RequestSneeze();               // Y
    // Idle is already stacked at the bottom, so the move request lifts it to the top instead of
    // adding a second entry: {6, 10, 11} becomes {10, 11, 6}.
    ASSERT_NE(f.director.RequestMoveTo(QMP::Vector3(1, 0, 1), kOrigin, false, 0.0f, 2.0f), nullptr);
    EXPECT_EQ(f.Stack(), std::vector<int32_t>({10, 11, 6}));
    EXPECT_EQ(f.R(6).last.operation, RoutineRequest::kMoveTo);
    // One move request prepares two routines: Idle gets the move itself and kind 29 gets the high
    // place target, though 29 is not stacked.
    EXPECT_EQ(f.R(29).last.operation, RoutineRequest::kHighPlaceTarget);
    // Idle is not popped when it finishes. It goes back under the others, so the stack never runs
    // empty, and Sneeze, now on top, becomes current.
    f.R(6).finishNow = true;
    f.director.Update(0.1f);
    EXPECT_EQ(f.Stack(), std::vector<int32_t>({6, 10, 11}));
    EXPECT_EQ(f.director.GetCurrentRoutineKind(), 11);
}

TEST(AIDirector, ARequestForTheTopChangesNothing)
{
    DirectorFixture f;
    f.director.RequestSneeze();
    // Compares the whole stack, so a duplicate entry or a change of order would show, not just a
    // different top.
    const std::vector<int32_t> before = f.Stack();
    f.director.RequestSneeze();
    EXPECT_EQ(f.Stack(), before);
}

// Idle stays stacked after it ends, so a director that restarted whatever is on top until
// something kept running would never leave Update here. Each of the two routines is activated once
// in the first frame; Idle then waits for the second frame for its next activation, while Sneeze
// is already gone.
TEST(AIDirector, RoutinesThatEndOnEveryActivationLetTheFrameFinish)
{
    DirectorFixture f;
    f.R(6).endEveryUpdate = true;
    f.R(11).endEveryUpdate = true;
    f.director.RequestSneeze();
    f.director.Update(0.1f);
    EXPECT_EQ(f.R(11).activations, 1);
    EXPECT_EQ(f.R(6).activations, 1);
    f.director.Update(0.1f);
    EXPECT_EQ(f.R(6).activations, 2);
    EXPECT_EQ(f.R(11).activations, 1);
}

TEST(AIDirector, RefusalsAndUnpushedAnswers)
{
    struct Case {
        const char* name;
        int32_t running;
        int32_t requested;
        // 0: refused (null); 1: pushed; 2: the routine, unpushed.
        int32_t expected;
    };
    const Case cases[] = {
        {"customize while idle", 6, 25, 1},      {"customize while sneezing", 11, 25, 0},
        {"hit while punching", 13, 14, 0},       {"hit while dummy", 18, 14, 0},
        {"hit while bored", 23, 14, 0},          {"hit while idle", 6, 14, 1},
        {"punch bag while bored", 23, 13, 0},    {"punch bag while idle", 6, 13, 1},
        {"second dummy", 18, 18, 2},             {"second trampoline", 9, 9, 2},
    };
    for (const Case& c : cases) {
        // A new fixture for each row, so that no row sees the stack or the counters of the one
        // before.
        DirectorFixture f;
        f.Run(c.running);
        const std::vector<int32_t> before = f.Stack();
        AIRoutine* answer = nullptr;
        switch (c.requested) {
        case 25: answer = f.director.RequestCustomize(kOrigin); break;
        case 14: answer = f.director.RequestHitDynamicObject(nullptr, 0); break;
        case 13: answer = f.director.RequestPunchBag(nullptr); break;
        case 18: answer = f.director.RequestDummy(nullptr); break;
        case 9: answer = f.director.RequestTrampoline(nullptr); break;
        default: break;
        }
        if (c.expected == 0) {
            EXPECT_EQ(answer, nullptr) << c.name;
            EXPECT_EQ(f.Stack(), before) << c.name;
        }
        else {
            EXPECT_EQ(answer, f.director.GetRoutine(c.requested)) << c.name;
            if (c.expected == 2) {
                EXPECT_EQ(f.Stack(), before) << c.name;
                // The running routine is handed back as the answer without being prepared again,
                // so its current request is left as it was. Only the returned pointer tells this
                // case from a refusal, since the stack is unchanged in both.
                EXPECT_EQ(f.R(c.requested).prepares, 0) << c.name;
            }
            else
                EXPECT_EQ(f.Stack().back(), c.requested) << c.name;
        }
    }
}

TEST(AIDirector, OutOfActionRequestsRecoveryUnlessItRuns)
{
    DirectorFixture f;
    f.director.Update(0.1f);
    f.senses.flags.insert(41);
    f.director.Update(0.1f);
    // A single Update both requests Recovery (0) and switches to it from the running Idle.
    EXPECT_EQ(f.director.GetCurrentRoutineKind(), 0);
    EXPECT_EQ(f.R(0).last.values[0], -1.0f);
    EXPECT_EQ(f.R(0).last.values[2], -1.0f);
    EXPECT_EQ(f.R(0).prepares, 1);
    // The running Recovery is not asked for again.
    f.director.Update(0.1f);
    EXPECT_EQ(f.R(0).prepares, 1);
}

TEST(AIDirector, SkatingIsRequestedUnlessRecoveryOrSkatingRuns)
{
    // Idle (6) gives way to Skating, so one request is prepared. With Recovery (0) or Skating
    // itself (32) running, the same flag prepares none.
    for (const int32_t running : {6, 0, 32}) {
        DirectorFixture f;
        f.Run(running);
        f.senses.flags.insert(126);
        // Calls the selection step directly, so the count comes from that choice alone and not
        // from a whole frame.
        f.director.SelectRoutine();
        EXPECT_EQ(f.R(32).prepares, running == 6 ? 1 : 0) << running;
    }
}

TEST(AIDirector, TickleNeedsATickleInteraction)
{
    DirectorFixture f;
    f.director.Update(0.1f);
    // The flag alone is not enough: Idle stays current until a tickle is also counted. The second
    // Update then switches to Tickle (3) and deactivates Idle once.
    f.senses.flags.insert(74);
    f.director.Update(0.1f);
    EXPECT_EQ(f.director.GetCurrentRoutineKind(), 6);
    DirectorFixture::tickles = 1;
    f.director.Update(0.1f);
    EXPECT_EQ(f.director.GetCurrentRoutineKind(), 3);
    EXPECT_EQ(f.R(6).deactivations, 1);
}

TEST(AIDirector, CancelOfAKindNotOnTheStackLeavesItAndAnswersFalse)
{
    DirectorFixture f;
    f.director.RequestSneeze();
    f.director.RequestYoga();
    const std::vector<int32_t> before = f.Stack();
    EXPECT_FALSE(f.director.CancelRoutine(13, false));
    EXPECT_FALSE(f.director.CancelRoutine(13, true));
    EXPECT_EQ(f.Stack(), before);
    // Not running: rotated to the bottom, false.
    EXPECT_FALSE(f.director.CancelRoutine(11, false));
    // The whole stack turns as a ring until the cancelled kind is at the bottom. {6, 11, 30}
    // becomes {11, 30, 6}, so Idle ends up on top and the others keep their cyclic order.
    EXPECT_EQ(f.Stack(), std::vector<int32_t>({11, 30, 6}));
}

TEST(AIDirector, CancelOfTheRunningRoutineAsksItToStop)
{
    DirectorFixture f;
    f.Run(10);
    EXPECT_TRUE(f.director.CancelRoutine(10, true));
    EXPECT_EQ(f.R(10).stopRequests, 1);
    // The cancelled routine has left the stack when the call returns, without waiting for an
    // Update.
    EXPECT_EQ(f.Stack(), std::vector<int32_t>({6}));
}

TEST(AIDirector, SampledEventsSwitchTheControllerFilter)
{
    DirectorFixture f;
    f.senses.events = {38, 39};
    f.director.Update(0.1f);
    EXPECT_EQ(f.senses.filter, 1);
    // Replaces the events instead of adding to them. With 39 gone the next Update sets the filter
    // back to 0, so the filter follows the events of the frame.
    f.senses.events = {38};
    f.director.Update(0.1f);
    EXPECT_EQ(f.senses.filter, 0);
}

TEST(AIDirector, TargetsGesturesAndRemovals)
{
    DirectorFixture f;
    f.director.RequestMeditate(QMP::Vector3(2, 5, 3), QMP::Vector3(0, 0, 1));
    EXPECT_FLOAT_EQ(f.R(10).last.position.w, 1.0f);
    // Height is ignored, 0 against the target's 5. An offset of 0.005 along x still counts as the
    // same place, while 0.02 does not.
    EXPECT_TRUE(f.director.IsRoutineTargetAt(QMP::Vector3(2.005f, 0, 3)));
    EXPECT_FALSE(f.director.IsRoutineTargetAt(QMP::Vector3(2.02f, 0, 3)));
    EXPECT_TRUE(f.director.IsRoutineStacked(10));
    EXPECT_FALSE(f.director.IsRoutineStacked(13));
    EXPECT_FALSE(f.director.CurrentRoutineHandlesGesture(3));
    f.director.Update(0.1f);
    f.director.Update(0.1f);
    f.R(10).handledGesture = 3;
    EXPECT_TRUE(f.director.CurrentRoutineHandlesGesture(3));
    f.director.NotifyObjectRemoved(nullptr);
    // Kind 31 was never requested here, so removal notices also reach routines outside the stack.
    EXPECT_EQ(f.R(31).removals, 1);
}

TEST(TumboPositioning, OutsideTheRangeTakesTheNearerEndAndNotANumberTheMinimum)
{
    FakeSenses senses;
    AIDirector director(nullptr, senses, nullptr, 1.5f);
    const TumboPositioning& p = director.GetPositioningData();
    const struct {
        float aspect;
        float t;
    } cases[] = {{1.0f, 0.0f}, {1.5f, 0.0f}, {3.0f, 1.0f}, {NAN, 0.0f}, {INFINITY, 1.0f}};
    for (const auto& c : cases) {
        director.ApplyAspectRatio(c.aspect);
        for (int32_t i = 0; i < TumboPositioning::kNumDistances; ++i)
            EXPECT_FLOAT_EQ(director.GetPlacement().distance[i],
                            p.distanceMin[i] + c.t * (p.distanceMax[i] - p.distanceMin[i]))
                << c.aspect;
    }
    // The midpoint is 1.6375, halfway through the range, which gives 0.5.
    EXPECT_FLOAT_EQ(p.BlendFactor((960.0f / 640.0f + 1136.0f / 640.0f) / 2.0f), 0.5f);
}

TEST(TumboPositioning, KeysOverrideAndMissingKeysKeepTheBuiltInValues)
{
    const char text[] = R"({"MinDeviceXResolution": 1000, "MinDeviceYResolution": 1000,
        "MaxDeviceXResolution": 2000, "MaxDeviceYResolution": 1000,
        "EntryPosition_deviceMin": [0, 0, 0], "EntryPosition_deviceMax": [2, 4, 6],
        "HighFiveZFromCamera_deviceMin": 1.0, "HighFiveZFromCamera_deviceMax": 3.0,
        "TapScreenZFromCamera_deviceMin": "not a number"})";
    TavJSON document;
    ASSERT_EQ(document.Parse(text, std::strlen(text)), 1);
    TumboPositioning p;
    const float tapBefore = p.distanceMin[TumboPositioning::kTapScreenZ];
    // Eight of the nine keys count: four resolutions, two entry positions and two high five
    // distances. The ninth holds a string where a number is needed, so it is not counted and its
    // distance keeps the earlier value.
    EXPECT_EQ(p.Read(document.GetRoot(), false), 8);
    EXPECT_FLOAT_EQ(p.distanceMin[TumboPositioning::kTapScreenZ], tapBefore);
    // The new resolutions move the range to 1000/1000 = 1 up to 2000/1000 = 2, so 1.5 now lies
    // halfway.
    EXPECT_FLOAT_EQ(p.BlendFactor(1.5f), 0.5f);
    EXPECT_FLOAT_EQ(p.entryMax.y, 4.0f);
    // The array gives three numbers; w is 1 all the same.
    EXPECT_FLOAT_EQ(p.entryMax.w, 1.0f);
}

} // namespace
