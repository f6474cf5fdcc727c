// A two-state machine (an idle clip A and a walk clip B) in a network written
// from a JSON description, played through the host protocol (network layout
// in StateMachineFixture.h): node 7 is the transition Idle -> Walk and node 8
// Walk -> Idle (0.5 s each). Idle leaves on the request "M1"; Walk leaves when
// the Speed control parameter drops below 0.5. Each clip holds one pose, so
// the output is Idle's pose, Walk's pose, or their blend by the transition's
// weight.

#include "StateMachineFixture.h"

namespace {

using namespace state_machine_fixture;

const char* kMachineJson = R"({
  "defaultState": 0,
  "conditions": [{"message": {"id": 0}}, {"floatLess": {"node": 6, "value": 0.5}}],
  "states": [
    {"node": 3, "conditions": [0], "exits": [{"to": 2, "conditions": [0]}]},
    {"node": 4, "conditions": [1], "exits": [{"to": 3, "conditions": [1]}]},
    {"node": 7},
    {"node": 8}]})";

class StateMachineEndToEnd : public StateMachineNetwork
{
protected:
    void SetUp() override { build({kMachineJson, {{3, 4}, {4, 3}}}); }
    // The output is the blend of idle (hips 1, spine 0) and walk (hips 2,
    // spine 0.5) by `w`.
    void expectBlend(float w)
    {
        EXPECT_NEAR(hipsY, 1.0f + w, 1e-5f);
        EXPECT_NEAR(spineZ, 0.5f * w, 1e-5f);
    }
};

TEST_F(StateMachineEndToEnd, RequestAndControlParameterDriveBothTransitions)
{
    for (int f = 0; f < 3; ++f)
    {
        runFrame();
        ASSERT_EQ(activeState(), 0);
        expectBlend(0.0f);
    }

    // The request takes the machine into the transition at the next update;
    // its weight follows the ease over 0.5 s (four frames).
    sendRequest("M1", true);
    const float weights[] = {KR::transitionEase(0.25f), 0.5f, KR::transitionEase(0.75f), 1.0f};
    for (float w : weights)
    {
        runFrame();
        ASSERT_EQ(activeState(), 2);
        ASSERT_EQ(activeChild(), 7);
        expectBlend(w);
    }
    // The request was cleared at the end of the frame it arrived in, and the
    // completed transition hands its slot to Walk.
    runFrame();
    EXPECT_EQ(activeState(), 1);
    EXPECT_EQ(activeChild(), 4);
    EXPECT_EQ(net->getActiveParentNodeID(4), kMachine);
    expectBlend(1.0f);
    runFrame();
    EXPECT_EQ(activeState(), 1);

    // Speed below 0.5 leads back to Idle through the other transition.
    setSpeed(0.2f);
    runFrame();
    EXPECT_EQ(activeState(), 3);
    expectBlend(1.0f - KR::transitionEase(0.25f));
    for (int f = 0; f < 4; ++f)
        runFrame();
    EXPECT_EQ(activeState(), 0);
    EXPECT_EQ(activeChild(), 3);
    expectBlend(0.0f);
}

TEST_F(StateMachineEndToEnd, HostTargetStateSwitchesWithoutTransition)
{
    runFrame();
    ASSERT_EQ(activeState(), 0);
    EXPECT_TRUE(net->setStateMachineTargetState(kMachine, 4));
    runFrame();
    EXPECT_EQ(activeState(), 1);
    EXPECT_EQ(activeChild(), 4);
    expectBlend(1.0f);

    // In the middle of a transition: the transition's instance goes and the
    // target becomes active at once.
    setSpeed(0.2f);
    runFrame();
    ASSERT_EQ(activeState(), 3);
    setSpeed(1.0f);
    EXPECT_TRUE(net->setStateMachineTargetState(kMachine, 4));
    runFrame();
    EXPECT_EQ(activeState(), 1);
    EXPECT_EQ(activeChild(), 4);
    expectBlend(1.0f);

    EXPECT_FALSE(net->setStateMachineTargetState(3, 4)) << "node 3 is not a state machine";
}

// Records the calls of the runtime's state-change hook.
struct HookCalls
{
    static inline int count = 0;
    static inline KR::Network* last = nullptr;
    static void record(KR::Network* net)
    {
        ++count;
        last = net;
    }
};

TEST_F(StateMachineEndToEnd, StateChangeHookRunsOncePerChangeWithTheNetwork)
{
    HookCalls::count = 0;
    HookCalls::last = nullptr;
    KR::Network::setStateChangeHook(HookCalls::record);
    struct Uninstall
    {
        ~Uninstall() { KR::Network::setStateChangeHook(nullptr); }
    } uninstall;

    // Entering the default state at the first update is no change.
    runFrame();
    runFrame();
    EXPECT_EQ(HookCalls::count, 0);

    EXPECT_TRUE(net->setStateMachineTargetState(kMachine, 4));
    runFrame();
    ASSERT_EQ(activeState(), 1);
    EXPECT_EQ(HookCalls::count, 1);
    EXPECT_EQ(HookCalls::last, net);
    runFrame();
    EXPECT_EQ(HookCalls::count, 1) << "staying in a state calls nothing";

    // Walk -> transition -> Idle: two changes, one per frame they happen in.
    setSpeed(0.2f);
    runFrame();
    ASSERT_EQ(activeState(), 3);
    EXPECT_EQ(HookCalls::count, 2);
    for (int f = 0; f < 4 && activeState() == 3; ++f)
        runFrame();
    ASSERT_EQ(activeState(), 0);
    EXPECT_EQ(HookCalls::count, 3);
    EXPECT_EQ(HookCalls::last, net);
}

TEST_F(StateMachineEndToEnd, ClearedRequestDoesNotLeave)
{
    runFrame();
    sendRequest("M1", true);
    sendRequest("M1", false);
    runFrame();
    EXPECT_EQ(activeState(), 0);
    expectBlend(0.0f);
}

} // namespace
