// Sequence and switch nodes: the switch's weight selection, and both nodes
// as node 2 of the network of StateMachineFixture.h (children A 3, B 4, C 5,
// clips of 1 s played in steps of 0.125 s; the switch reads Speed, node 6).

#include "StateMachineFixture.h"

#include "Nodes/NodeSequenceSwitch.h"

namespace {

using namespace state_machine_fixture;

TEST(SwitchSelection, WeightIndexByMode)
{
    const float up[] = {0.0f, 1.0f, 2.0f};
    const float down[] = {2.0f, 1.0f, 0.0f};
    struct Case
    {
        const float* weights;
        float value;
        uint32_t mode;
        uint32_t index;
    };
    const Case cases[] = {
        {up, 1.4f, 0, 1},  {up, 1.5f, 0, 2},   {up, 0.5f, 0, 1},  {up, 0.49f, 0, 0}, {up, -3.0f, 0, 0},
        {up, 7.0f, 0, 2},  {down, 0.4f, 0, 2}, {down, 1.6f, 0, 0}, {up, 1.9f, 1, 1}, {up, 1.0f, 1, 1},
        {up, 0.99f, 1, 0}, {up, 1.1f, 2, 2},   {up, 1.0f, 2, 1},  {up, 0.2f, 2, 1},  {up, 1.5f, 7, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KR::switchSelectWeightIndex(c.value, c.weights, 3, c.mode), c.index)
            << c.value << " mode " << c.mode << (c.weights == down ? " descending" : "");
}

TEST(SwitchSelection, CyclicExtraWeightSelectsTheFirstChild)
{
    const float weights[] = {0.0f, 1.0f, 2.0f, 3.0f};
    const uint32_t index = KR::switchSelectWeightIndex(3.5f, weights, 4, 0);
    EXPECT_EQ(index, 3u);
    // With four weights for three children the last weight stands for the first child again, so
    // index 3 becomes slot 0. Index 2 stays slot 2 with or without the extra weight.
    EXPECT_EQ(KR::switchChildSlot(index, 4, 3), 0u);
    EXPECT_EQ(KR::switchChildSlot(2, 4, 3), 2u);
    EXPECT_EQ(KR::switchChildSlot(2, 3, 3), 2u);
}

class SequenceSwitchNetwork : public StateMachineNetwork
{
protected:
    static std::string sequence(bool loop)
    {
        return std::string(R"({"type": 133, "parent": 1, "children": [3, 4], "queuingTable": 2,
          "initInstance": "nodeShareInitInstanceInvalidateAllChildren",
          "deleteInstance": "nodeSequenceAndSwitchDeleteInstance",
          "updateConnections": "nodeSequenceUpdateConnections",
          "findGeneratingNode": "filterNodeFindGeneratingNodeForSemantic",
          "attribs": [{"bool": )") + (loop ? "true" : "false") + "}]}";
    }
    // The order of the attributes matters: the fixture's lookup table for type 134 takes the
    // weights from attribute 0 and the node's definition from attribute 1. Only the first payload
    // number differs between the two variants.
    static std::string switchNode(bool onlyAtEnd)
    {
        return std::string(R"({"type": 134, "parent": 1, "children": [3, 4, 5], "inputCPs": [[6, 0]],
          "queuingTable": 2, "initInstance": "nodeShareInitInstanceInvalidateAllChildren",
          "deleteInstance": "nodeSequenceAndSwitchDeleteInstance",
          "updateConnections": "nodeSwitchUpdateConnections",
          "findGeneratingNode": "filterNodeFindGeneratingNodeForSemantic",
          "attribs": [{"floatArray": [0, 1, 2]},
                      {"fixed": {"type": 1, "size": 32, "payload": [)") +
               (onlyAtEnd ? "1" : "0") + ", 0, 0, 0, 0]}}]}";
    }
    void buildWith(const std::string& node)
    {
        Spec spec{"{}", {}};
        spec.node2 = node;
        build(spec);
    }
    // The frames (from 0) at which the active child changed, over `frames`.
    std::vector<std::pair<int, uint16_t>> play(int frames)
    {
        std::vector<std::pair<int, uint16_t>> changes;
        // 0xFFFF is no node of this network, so frame 0 is recorded as a change and entry 0 names
        // the starting child.
        uint16_t last = 0xFFFF;
        for (int f = 0; f < frames; ++f)
        {
            runFrame();
            if (activeChild() != last)
                changes.push_back({f, last = activeChild()});
        }
        return changes;
    }
};

TEST_F(SequenceSwitchNetwork, SequenceWithoutLoopStaysOnItsLastChild)
{
    buildWith(sequence(false));
    const auto changes = play(40);
    // 40 frames are 5 s, longer than both clips together, so exactly two entries mean that the
    // sequence never went back to A.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0], std::make_pair(0, uint16_t(3)));
    EXPECT_EQ(changes[1].second, 4);
    // A 1 s clip in steps of 1/8 s: it moves on when the next step would end it.
    EXPECT_GE(changes[1].first, 7);
    EXPECT_LE(changes[1].first, 9);
    EXPECT_NEAR(hipsY, 2.0f, 1e-5f);
    EXPECT_EQ(net->getNumActiveChildren(kMachine), 1);
}

TEST_F(SequenceSwitchNetwork, LoopingSequenceComesBackToItsFirstChild)
{
    buildWith(sequence(true));
    const auto changes = play(30);
    ASSERT_GE(changes.size(), 3u);
    EXPECT_EQ(changes[1].second, 4);
    EXPECT_EQ(changes[2].second, 3);
    // Both clips last 1 s, so B must run for as many frames as A did: a change at frame 8 calls
    // for the next one at 16.
    EXPECT_EQ(changes[2].first - changes[1].first, changes[1].first - changes[0].first);
}

TEST_F(SequenceSwitchNetwork, SwitchFollowsTheControlParameter)
{
    buildWith(switchNode(false));
    struct Step
    {
        float speed;
        uint16_t child;
        float hips;
    };
    // The steps share one network and run in order. 1.4 is still nearest to B's weight of 1, while
    // 1.5, halfway, moves on to C. The pose is wholly the new child's in the same frame, without a
    // blend.
    for (const Step& s : {Step{1.0f, 4, 2.0f}, Step{1.4f, 4, 2.0f}, Step{1.5f, 5, 3.0f}, Step{0.2f, 3, 1.0f}})
    {
        setSpeed(s.speed);
        runFrame();
        EXPECT_EQ(activeChild(), s.child) << s.speed;
        EXPECT_NEAR(hipsY, s.hips, 1e-5f) << s.speed;
    }
}

TEST_F(SequenceSwitchNetwork, SwitchAtEndWaitsForTheChildToWrap)
{
    buildWith(switchNode(true));
    setSpeed(1.0f);
    runFrame();
    ASSERT_EQ(activeChild(), 4);
    setSpeed(2.0f);
    int changedAt = -1;
    // Frame 0 was played above, so counting starts at 1. Without a change changedAt stays -1 and
    // fails the lower bound below.
    for (int f = 1; f < 20 && changedAt < 0; ++f)
    {
        runFrame();
        if (activeChild() != 4)
            changedAt = f;
    }
    EXPECT_EQ(activeChild(), 5);
    EXPECT_GE(changedAt, 7) << "B keeps playing until its clip wraps";
    EXPECT_LE(changedAt, 10);
}

} // namespace
