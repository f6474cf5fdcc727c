// Dead blending: the rates measured from two poses, their integration, the
// trajectory blend, and a breakout in a running network (the interrupted
// transition keeps its source as a cached pose).

#include "StateMachineFixture.h"

#include "Nodes/DeadBlend.h"
#include "QMP/HeapAllocator.h"

#include <cmath>

namespace {

using namespace state_machine_fixture;

QMP::Quat aboutYDeadBlend(float angle)
{
    return {0.0f, std::sin(angle * 0.5f), 0.0f, std::cos(angle * 0.5f)};
}

class DeadBlendPoses : public testing::Test
{
protected:
    QMP::DataBuffer* make(uint32_t channels = 3)
    {
        QMP::DataBuffer* b = QMP::DataBuffer::createPosQuat(
            heap, QMP::DataBuffer::getPosQuatMemoryRequirements(channels), channels);
        for (uint32_t i = 0; i < channels; ++i)
        {
            *b->getPosQuatChannelPos(i) = QMP::Vector3(float(i), 1.0f, 0.0f);
            *b->getPosQuatChannelQuat(i) = QMP::Quat::identity();
        }
        b->setAllChannelsUsed();
        b->calculateFullFlag();
        buffers.push_back(b);
        return b;
    }
    void TearDown() override
    {
        for (QMP::DataBuffer* b : buffers)
            heap.free(b);
    }
    QMP::HeapAllocator heap;
    std::vector<QMP::DataBuffer*> buffers;
};

TEST_F(DeadBlendPoses, EqualPosesOrNoRatesGiveZeroRatesAndTheLastPose)
{
    struct Case
    {
        bool computeRates;
        float timeStep;
        bool samePoses;
    };
    for (const Case& c : {Case{true, 0.1f, true}, Case{false, 0.1f, false}, Case{true, 0.0f, false}})
    {
        QMP::DataBuffer* t1 = make();
        QMP::DataBuffer* t2 = make();
        *t1->getPosQuatChannelQuat(1) = aboutYDeadBlend(0.3f);
        if (c.samePoses)
            *t2->getPosQuatChannelQuat(1) = aboutYDeadBlend(0.3f);
        QMP::DataBuffer* state = make();
        QMP::DataBuffer* rates = make();
        KR::initialiseDeadBlendTransformsImpl(state, rates, c.computeRates, c.timeStep, 3, t1, t2);
        for (uint32_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ(rates->getPosQuatChannelQuat(i)->magnitudeSquared(), 0.0f) << i;
            EXPECT_EQ(rates->getPosQuatChannelPos(i)->magnitudeSquared(), 0.0f) << i;
        }
        EXPECT_TRUE(rates->isFull());
        EXPECT_NEAR(state->getPosQuatChannelQuat(1)->y, std::sin(0.15f), 1e-6f);
        // Zero rates leave the cached pose where it is.
        KR::integrateTransformRates(state, rates, 0.5f);
        EXPECT_NEAR(state->getPosQuatChannelQuat(1)->y, std::sin(0.15f), 1e-6f);
        EXPECT_EQ(state->getPosQuatChannelPos(2)->x, 2.0f);
    }
}

TEST_F(DeadBlendPoses, RatesKeepTheCachedPoseTurning)
{
    QMP::DataBuffer* t1 = make();
    QMP::DataBuffer* t2 = make();
    // Channel 0 and 1 turn by 0.1 rad about y between the frames; channel 2
    // is missing from the older pose.
    *t2->getPosQuatChannelQuat(0) = aboutYDeadBlend(0.2f);
    *t1->getPosQuatChannelQuat(0) = aboutYDeadBlend(0.3f);
    *t2->getPosQuatChannelQuat(1) = aboutYDeadBlend(0.2f);
    *t1->getPosQuatChannelQuat(1) = aboutYDeadBlend(0.3f);
    *t1->getPosQuatChannelQuat(2) = aboutYDeadBlend(0.3f);
    t2->setChannelUnused(2);
    QMP::DataBuffer* state = make();
    QMP::DataBuffer* rates = make();
    KR::initialiseDeadBlendTransformsImpl(state, rates, true, 0.1f, 3, t1, t2);
    EXPECT_EQ(rates->getPosQuatChannelQuat(0)->magnitudeSquared(), 0.0f) << "the root never moves";
    EXPECT_NEAR(rates->getPosQuatChannelQuat(1)->y, 1.0f, 1e-4f);
    EXPECT_NEAR(rates->getPosQuatChannelQuat(1)->x, 0.0f, 1e-6f);
    EXPECT_EQ(rates->getPosQuatChannelQuat(2)->magnitudeSquared(), 0.0f);
    EXPECT_EQ(rates->getPosQuatChannelPos(1)->magnitudeSquared(), 0.0f);

    // Ten small steps of 0.01 s turn it on by about 0.1 rad.
    for (int i = 0; i < 10; ++i)
        KR::integrateTransformRates(state, rates, 0.01f);
    const QMP::Quat& q = *state->getPosQuatChannelQuat(1);
    EXPECT_NEAR(2.0f * std::atan2(q.y, q.w), 0.4f, 1e-3f);
    EXPECT_NEAR(q.magnitudeSquared(), 1.0f, 1e-5f);
    EXPECT_NEAR(state->getPosQuatChannelQuat(2)->y, std::sin(0.15f), 1e-6f) << "no rate, no motion";
}

TEST(DeadBlendTrajectory, FilteredCases)
{
    const QMP::Vector3 cachedPos(1, 0, 0), destPos(0, 0, 2);
    const QMP::Quat cachedAtt = aboutYDeadBlend(0.4f), destAtt = aboutYDeadBlend(0.2f);
    struct Case
    {
        bool cachedFiltered, destFiltered;
        QMP::Vector3 pos;
        bool filtered;
    };
    const Case cases[] = {
        {true, true, QMP::Vector3(0, 0, 0), true},
        {true, false, destPos, false},
        {false, true, cachedPos, false},
        {false, false, QMP::Vector3(0.5f, 0, 1), false},
    };
    for (const Case& c : cases)
    {
        QMP::Vector3 pos;
        QMP::Quat att;
        bool filtered = true;
        KR::blendDeadBlendTrajectory(pos, att, filtered, cachedPos, cachedAtt, c.cachedFiltered, destPos, destAtt,
                                     c.destFiltered, 0, false, 0.5f);
        EXPECT_EQ(filtered, c.filtered);
        EXPECT_NEAR(pos.x, c.pos.x, 1e-6f);
        EXPECT_NEAR(pos.z, c.pos.z, 1e-6f);
    }
    // Additive position: cached + destination x weight; weights clamp.
    QMP::Vector3 pos;
    QMP::Quat att;
    bool filtered;
    KR::blendDeadBlendTrajectory(pos, att, filtered, cachedPos, cachedAtt, false, destPos, destAtt, false, 1, false,
                                 3.0f);
    EXPECT_NEAR(pos.x, 1.0f, 1e-6f);
    EXPECT_NEAR(pos.z, 2.0f, 1e-6f);
}

// A -> B (node 7, its source may be taken over) is interrupted by B's
// breakout exit to B -> A (node 8): the running transition collapses to B
// with A's pose cached, A restarts, and the new transition blends from the
// collapsed one towards A. A breakout of type 400 may not interrupt 402.
class Breakout : public StateMachineNetwork, public testing::WithParamInterface<int>
{
};

TEST_P(Breakout, InterruptsARunningTransition)
{
    // 403: the interrupted transition is measured in sync events (half an
    // event of the one-second clips: the same weights), broken by a 402.
    const bool syncEvents = GetParam() == 403;
    const int breakoutType = syncEvents ? 402 : GetParam();
    TransitSpec first{3, 4, 0.5f, 8 | 0x400, 402};
    first.syncEvents = syncEvents;
    build({R"({"conditions": [{"message": {"id": 0}}, {"message": {"id": 1}}],
             "states": [{"node": 3, "conditions": [0], "exits": [{"to": 2, "conditions": [0]}]},
                        {"node": 4, "conditions": [1], "breakoutConditions": 1, "exits": [{"to": 3, "conditions": [1]}]},
                        {"node": 7}, {"node": 8}]})",
           {first, {4, 3, 0.5f, 8 | 0x200, breakoutType}}});
    runFrame();
    sendRequest("M1", true);
    runFrame();
    runFrame();
    ASSERT_EQ(activeState(), 2);
    ASSERT_NEAR(hipsY, 1.5f, 1e-5f);

    sendRequest("M2", true);
    runFrame();
    if (breakoutType == 400)
    {
        EXPECT_EQ(activeState(), 2);
        EXPECT_NEAR(hipsY, 1.0f + KR::transitionEase(0.75f), 1e-5f);
        return;
    }
    ASSERT_EQ(activeState(), 3);
    ASSERT_EQ(activeChild(), 8);
    EXPECT_EQ(net->getActiveChildNodeID(8, 0), 7);
    EXPECT_EQ(net->getActiveChildNodeID(8, 1), 3);
    ASSERT_EQ(net->getNumActiveChildren(7), 1);
    EXPECT_EQ(net->getActiveChildNodeID(7, 0), 4);
    const KR::NodeDef* collapsed = def->getNodeDef(7);
    EXPECT_TRUE(KR::isDeadBlending(collapsed, net));
    // Half a second either way: 0.5 s, or half an event of a one-second
    // clip from where A was.
    EXPECT_NEAR(KR::getDeadBlendStateAttrib(collapsed, net)->m_duration, 0.5f, 1e-5f);
    if (syncEvents)
    {
        // With one child its track passes through from B (task 168, which
        // keeps its start event in the transit's bin).
        EXPECT_NE(net->getAttribDataNodeBinEntry(KR::ATTRIB_SEMANTIC_CP_UINT, 7, KR::kAnyTarget, KR::kAnyFrame,
                                                 KR::kAnySet),
                  nullptr);
    }
    // It kept its source's history while it ran (flag 0x0400): A's last
    // pose is the cached one, blended into B by the collapsed transition's own
    // weight; the new transition blends that into A.
    const KR::NodeBinEntry* history = net->getAttribDataNodeBinEntry(
        KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER_T_MINUS_ONE, 7, KR::kAnyTarget, KR::kAnyFrame, KR::kAnySet);
    ASSERT_NE(history, nullptr);
    EXPECT_NEAR(static_cast<const KR::AttribDataTransformBuffer*>(history->m_attribDataHandle.m_attribData)
                    ->m_transformBuffer->getPosQuatChannelPos(1)->y,
                1.0f, 1e-5f);
    const float fromCollapsed = 1.0f + KR::transitionEase(0.75f);
    EXPECT_NEAR(hipsY, fromCollapsed + (1.0f - fromCollapsed) * KR::transitionEase(0.25f), 1e-5f);

    for (int f = 0; f < 4; ++f)
        runFrame();
    EXPECT_EQ(activeState(), 0);
    EXPECT_EQ(activeChild(), 3);
    EXPECT_NEAR(hipsY, 1.0f, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Types, Breakout, testing::Values(402, 400, 403));

} // namespace
