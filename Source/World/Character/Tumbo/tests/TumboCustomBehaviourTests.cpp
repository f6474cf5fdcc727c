/*
 * Checks the stack of actions behind the custom behaviours against a host that records what it is
 * asked. A request pushes its actions in reverse, so the last one pushed runs first, and each
 * Update moves the top action on by one stage. The tests play the animation network's part by
 * changing the host's flags and routine kind between updates. They then compare the recorded calls
 * and the number of actions left.
 */
#include "TumboCustomBehaviour.h"

#include "AnimationStateFlag.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Stops, parameters and requests go into one list, so a comparison checks their order across the
// three sorts of call as well. The default kind 6 is not one of the busy ones.
class RecordingBehaviourHost final : public CustomBehaviourHost {
public:
    int32_t GetCurrentRoutineKind() const override { return kind; }
    void RequestStopCurrentRoutine() override { calls.push_back("stop"); }
    bool HasMainFlag(uint32_t flag) const override { return flags.count(flag) != 0; }
    void SetControlParameter(const char* name, float value) override
    {
        // The cast drops the fraction, so an index of 3.0 is recorded as "=3".
        calls.push_back(std::string(name) + "=" + std::to_string(static_cast<int>(value)));
    }
    void SendRequest(const char* name) override { calls.push_back(name); }
    int32_t kind = 6;
    std::set<uint32_t> flags;
    std::vector<std::string> calls;
};

TEST(TumboCustomBehaviour, PlayAnimationWithoutDelayPushesTwoActionsGoToIdleOnTop)
{
    RecordingBehaviourHost host;
    TumboCustomBehaviour behaviour(host);
    EXPECT_EQ(behaviour.PlayAnimation(2, 0.0f, 1), 1);
    ASSERT_EQ(behaviour.GetActionCount(), 2);
    EXPECT_NE(dynamic_cast<const TumboActionGoToIdle*>(behaviour.GetAction(1)), nullptr);
    EXPECT_NE(dynamic_cast<const TumboActionPlayAnimation*>(behaviour.GetAction(0)), nullptr);
    // The count becomes 3 and not 5: an accepted request replaces the sequence still waiting. The
    // delay adds a wait on top, which therefore runs first.
    EXPECT_EQ(behaviour.PlayAnimation(2, 1.0f, 1), 1);
    ASSERT_EQ(behaviour.GetActionCount(), 3);
    EXPECT_NE(dynamic_cast<const TumboActionWait*>(behaviour.GetAction(2)), nullptr);
}

TEST(TumboCustomBehaviour, ACheckedRequestIsRefusedWhileABusyRoutineRuns)
{
    for (int32_t kind = -1; kind <= 33; ++kind) {
        const bool busy = kind == 7 || kind == 8 || kind == 9 || kind == 13 || kind == 15 || kind == 18 || kind == 29;
        RecordingBehaviourHost host;
        TumboCustomBehaviour behaviour(host);
        // Puts one action on the stack before the kind changes, so that a refusal has a running
        // sequence to leave alone.
        behaviour.GoToIdle(0);
        host.kind = kind;
        EXPECT_EQ(behaviour.PlayAnimation(0, 1.0f, 1), busy ? 0 : 1) << kind;
        // When accepted, this replaces the animation's sequence with a single action, so the count
        // below is 1 whether the requests were refused or not.
        EXPECT_EQ(behaviour.GoToIdle(1), busy ? 0 : 1) << kind;
        // Refused: the running sequence goes on. Unchecked: never refused.
        EXPECT_EQ(behaviour.GetActionCount(), 1) << kind;
        EXPECT_EQ(behaviour.PlayAnimation(0, 1.0f, 0), 1) << kind;
    }
}

TEST(TumboCustomBehaviour, GoToIdleWhileIdleIdleCompletesInThreeFramesSendingNothing)
{
    RecordingBehaviourHost host;
    host.flags = {IDLE, IDLE_IDLE};
    TumboCustomBehaviour behaviour(host);
    behaviour.GoToIdle(1);
    behaviour.Update(0.1f);
    behaviour.Update(0.1f);
    EXPECT_EQ(behaviour.GetActionCount(), 1);
    behaviour.Update(0.1f);
    EXPECT_EQ(behaviour.GetActionCount(), 0);
    EXPECT_TRUE(host.calls.empty());
}

TEST(TumboCustomBehaviour, AFullSequenceStopsTheRoutinePlaysTheAnimationAndWaitsForIdle)
{
    RecordingBehaviourHost host;
    // Not a busy kind, so the checked request is accepted, and there is still a routine to stop.
    host.kind = 10;
    TumboCustomBehaviour behaviour(host);
    behaviour.PlayAnimation(3, 0.0f, 1);
    behaviour.Update(0.1f); // go-to-idle starts
    behaviour.Update(0.1f); // not idle: stop the routine, leave the custom state
    EXPECT_EQ(host.calls, std::vector<std::string>({"stop", TumboCustomBehaviour::kStopRequest}));
    host.calls.clear();
    host.kind = 6;
    host.flags = {IDLE, IDLE_IDLE};
    behaviour.Update(0.1f); // idle-idle: done
    behaviour.Update(0.1f); // finished, removed
    EXPECT_EQ(behaviour.GetActionCount(), 1);
    behaviour.Update(0.1f); // play starts
    behaviour.Update(0.1f); // asks
    EXPECT_EQ(host.calls, std::vector<std::string>({std::string(TumboCustomBehaviour::kAnimIndexParameter) + "=3",
                                                    TumboCustomBehaviour::kStartRequest}));
    // Shows the animation as started; the play action waits for this before it begins to wait for
    // idle.
    host.flags = {CUSTOM_BEHAVIOUR};
    behaviour.Update(0.1f); // playing
    behaviour.Update(0.1f); // not idle yet
    EXPECT_EQ(behaviour.GetPhase(), 1);
    host.flags = {IDLE, IDLE_IDLE};
    behaviour.Update(0.1f);
    behaviour.Update(0.1f);
    EXPECT_EQ(behaviour.GetActionCount(), 0);
}

TEST(TumboCustomBehaviour, AWaitLastsItsDelay)
{
    RecordingBehaviourHost host;
    host.flags = {IDLE, IDLE_IDLE};
    TumboCustomBehaviour behaviour(host);
    behaviour.PlayAnimation(0, 0.25f, 0);
    int32_t frames = 0;
    // The loop ends once the wait is removed and two actions are left. The limit of 100 keeps a
    // wait that never ends from hanging the test.
    while (behaviour.GetActionCount() == 3 && frames < 100) {
        behaviour.Update(0.1f);
        ++frames;
    }
    // Start, three updates (0.15, 0.05, -0.05), finish.
    EXPECT_EQ(frames, 5);
}

} // namespace
