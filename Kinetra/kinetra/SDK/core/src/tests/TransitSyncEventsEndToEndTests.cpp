// The idle/walk machine of StateMachineEndToEndTests with transitions
// measured in sync events, in a network written from a JSON description and
// played through the host protocol. Each clip is one second with one sync
// event, so the blended track is one event of one second and a frame of
// 0.125 s moves the transition by 0.125 events.

#include "StateMachineFixture.h"

#include "Nodes/NodeTransitSyncEvents.h"

namespace {

using namespace state_machine_fixture;

const char* kTransitSyncEventsEndToEndMachineJson = R"({
  "defaultState": 0,
  "conditions": [{"message": {"id": 0}}, {"floatLess": {"node": 6, "value": 0.5}}],
  "states": [
    {"node": 3, "conditions": [0], "exits": [{"to": 2, "conditions": [0]}]},
    {"node": 4, "conditions": [1], "exits": [{"to": 3, "conditions": [1]}]},
    {"node": 7},
    {"node": 8}]})";

TransitSpec syncTransit(int from, int to, float events, int reverseControl = -1)
{
    TransitSpec t{from, to, events};
    t.syncEvents = true;
    t.reverseControl = reverseControl;
    return t;
}

class TransitSyncEventsEndToEnd : public StateMachineNetwork
{
protected:
    void expectBlend(float w)
    {
        EXPECT_NEAR(hipsY, 1.0f + w, 1e-5f);
        EXPECT_NEAR(spineZ, 0.5f * w, 1e-5f);
    }
    float elapsed(uint16_t transit) const
    {
        const KR::NodeBinEntry* entry = net->getAttribDataNodeBinEntry(KR::ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE, transit,
                                                                       KR::kAnyTarget, KR::kAnyFrame, KR::kAnySet);
        return entry ? KR::getTransitSyncEventsElapsed(
                           *static_cast<const KR::AttribDataTransitSyncEventsState*>(entry->m_attribDataHandle.m_attribData))
                     : -100.0f;
    }
};

TEST_F(TransitSyncEventsEndToEnd, RequestAndControlParameterBlendOverEvents)
{
    build({kTransitSyncEventsEndToEndMachineJson, {syncTransit(3, 4, 0.5f), syncTransit(4, 3, 0.5f)}});
    for (int f = 0; f < 3; ++f)
        runFrame();
    ASSERT_EQ(activeState(), 0);
    expectBlend(0.0f);

    // Half an event at 0.125 events a frame: the ease at a quarter, a half,
    // three quarters, then exactly the duration (weight 1, not yet complete),
    // then past it (complete); the next update hands over to Walk.
    sendRequest("M1", true);
    const float weights[] = {KR::transitionEase(0.25f), 0.5f, KR::transitionEase(0.75f), 1.0f, 1.0f};
    for (size_t f = 0; f < std::size(weights); ++f)
    {
        runFrame();
        ASSERT_EQ(activeState(), 2) << "frame " << f;
        ASSERT_EQ(activeChild(), 7);
        EXPECT_NEAR(elapsed(7), 0.125f * static_cast<float>(f + 1), 1e-5f);
        expectBlend(weights[f]);
    }
    runFrame();
    EXPECT_EQ(activeState(), 1);
    EXPECT_EQ(activeChild(), 4);
    EXPECT_EQ(net->getActiveParentNodeID(4), kMachine);
    expectBlend(1.0f);

    setSpeed(0.2f);
    runFrame();
    EXPECT_EQ(activeState(), 3);
    expectBlend(1.0f - KR::transitionEase(0.25f));
    for (int f = 0; f < 6 && activeState() == 3; ++f)
        runFrame();
    EXPECT_EQ(activeState(), 0);
    EXPECT_EQ(activeChild(), 3);
    expectBlend(0.0f);
}

TEST_F(TransitSyncEventsEndToEnd, SampledEventsCombineBothChildrenWhileTransitioning)
{
    build({kTransitSyncEventsEndToEndMachineJson, {syncTransit(3, 4, 0.5f), syncTransit(4, 3, 0.5f)}});
    // Asked for at the output; kept a frame on the transit to be looked at.
    wantSampledEvents = true;
    net->addPostUpdateAccess(7, KR::ATTRIB_SEMANTIC_SAMPLED_EVENTS_BUFFER, 1, false);
    net->addPostUpdateAccess(7, KR::ATTRIB_SEMANTIC_DURATION_EVENT_TRACK_SET, 1, false);
    auto sampledEvents = [&] {
        return net->getAttribDataNodeBinEntry(KR::ATTRIB_SEMANTIC_SAMPLED_EVENTS_BUFFER, 7, KR::kAnyTarget,
                                              net->getCurrentFrameNo(), KR::kAnySet);
    };
    runFrame();
    sendRequest("M1", true);
    runFrame();
    ASSERT_EQ(activeState(), 2);
    // The transit combined its children's sampled events (and its own
    // duration events, its parent handing down time) this frame.
    EXPECT_NE(sampledEvents(), nullptr);
    EXPECT_NE(net->getAttribDataNodeBinEntry(KR::ATTRIB_SEMANTIC_DURATION_EVENT_TRACK_SET, 7, KR::kAnyTarget,
                                             net->getCurrentFrameNo(), KR::kAnySet),
              nullptr);
    expectBlend(KR::transitionEase(0.25f));
    for (int f = 0; f < 6 && activeState() == 2; ++f)
        runFrame();
    EXPECT_EQ(activeState(), 1);
}

TEST_F(TransitSyncEventsEndToEnd, ZeroDurationFinishesAtTheFirstUpdate)
{
    build({kTransitSyncEventsEndToEndMachineJson, {syncTransit(3, 4, 0.0f), syncTransit(4, 3, 0.0f)}});
    runFrame();
    sendRequest("M1", true);
    runFrame();
    EXPECT_EQ(activeState(), 1);
    EXPECT_EQ(activeChild(), 4);
    expectBlend(1.0f);
}

TEST_F(TransitSyncEventsEndToEnd, ReverseControlReturnsToTheSourceWithoutANegativeWeight)
{
    // Node 9 is the bool reverse control of the Idle -> Walk transition.
    Spec spec{kTransitSyncEventsEndToEndMachineJson, {syncTransit(3, 4, 0.5f, 9), syncTransit(4, 3, 0.5f)}};
    spec.withReverseControl = true;
    build(spec);
    runFrame();
    sendRequest("M1", true);
    runFrame();
    runFrame();
    ASSERT_EQ(activeState(), 2);
    expectBlend(0.5f);

    auto* reverse = static_cast<KR::AttribDataBool*>(net->getOutputCPPin(9, 0)->m_attribDataHandle.m_attribData);
    reverse->m_value = 1;
    runFrame();
    expectBlend(KR::transitionEase(0.25f));
    runFrame();
    expectBlend(0.0f);
    // Below zero: complete and reversed, the source alone (weight 0, never
    // -1), and the next update keeps Idle and clears the control.
    runFrame();
    EXPECT_EQ(activeState(), 2);
    EXPECT_LT(elapsed(7), 0.0f);
    expectBlend(0.0f);
    runFrame();
    EXPECT_EQ(activeState(), 0);
    EXPECT_EQ(activeChild(), 3);
    expectBlend(0.0f);
    EXPECT_EQ(reverse->m_value & 1, 0);
}

} // namespace
