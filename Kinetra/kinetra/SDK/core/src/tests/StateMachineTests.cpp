// The state machine step and the time transit, on the network of
// StateMachineFixture.h (sources A 3, B 4, C 5; transitions from node 7 on),
// and the checks of the state machine definition's locate.

#include "StateMachineFixture.h"
#include "StateMachineWriter.h"

#include "KR/PlaybackPos.h"
#include "KR/TransitCondition.h"

namespace {

using namespace state_machine_fixture;

class StateMachineStep : public StateMachineNetwork
{
};

// Exits with no conditions fire at the first update; of two, the first.
TEST_F(StateMachineStep, UnconditionedExitFiresFirstInPriorityOrder)
{
    build({R"({"states": [
             {"node": 3, "exits": [{"to": 2}, {"to": 3}]},
             {"node": 4}, {"node": 7}, {"node": 8}]})",
           {{3, 4}, {3, 5}}});
    runFrame();
    EXPECT_EQ(activeState(), 2);
    EXPECT_EQ(activeChild(), 7);
    EXPECT_EQ(net->getActiveParentNodeID(7), kMachine);
    for (int f = 0; f < 4; ++f)
        runFrame();
    EXPECT_EQ(activeState(), 1);
    EXPECT_NEAR(hipsY, 2.0f, 1e-5f);
}

TEST_F(StateMachineStep, ZeroDurationTransitionCompletesInItsFirstUpdate)
{
    build({R"({"states": [{"node": 3, "exits": [{"to": 2}]}, {"node": 4}, {"node": 7}]})", {{3, 4, 0.0f}}});
    runFrame();
    EXPECT_EQ(activeState(), 1);
    EXPECT_EQ(activeChild(), 4);
    EXPECT_NEAR(hipsY, 2.0f, 1e-5f);
    EXPECT_NEAR(spineZ, 0.5f, 1e-5f);
}

// A's own exit (M1 -> to B) beats the any-state exit (M1 or M2 -> to C); the
// any-state exit fires only when no own exit does.
struct ExitCase
{
    bool m1, m2;
    int32_t state;
};

class StateMachineExitOrder : public StateMachineNetwork, public testing::WithParamInterface<ExitCase>
{
};

TEST_P(StateMachineExitOrder, OwnExitBeatsAnyStateExit)
{
    build({R"({"conditions": [{"message": {"id": 0}}, {"message": {"id": 1}}],
             "states": [{"node": 3, "conditions": [0], "exits": [{"to": 2, "conditions": [0]}]},
                        {"node": 4}, {"node": 7}, {"node": 8}],
             "anyState": {"conditions": [0, 1], "exits": [{"to": 3, "conditions": [0]},
                                                         {"to": 3, "conditions": [1]}]}})",
           {{3, 4}, {3, 5}}});
    runFrame();
    if (GetParam().m1)
        sendRequest("M1", true);
    if (GetParam().m2)
        sendRequest("M2", true);
    runFrame();
    EXPECT_EQ(activeState(), GetParam().state);
}

INSTANTIATE_TEST_SUITE_P(Requests, StateMachineExitOrder,
                         testing::Values(ExitCase{true, false, 2}, ExitCase{false, true, 3}, ExitCase{true, true, 2},
                                         ExitCase{false, false, 0}));

// Exit on M1 set and M2 not set (an inverted request).
TEST_F(StateMachineStep, RequestStatusAndInvert)
{
    build({R"({"conditions": [{"message": {"id": 0}}, {"message": {"id": 1, "invert": true}}],
             "states": [{"node": 3, "conditions": [0, 1], "exits": [{"to": 2, "conditions": [0, 1]}]},
                        {"node": 4}, {"node": 7}]})",
           {{3, 4}}});
    runFrame();
    EXPECT_EQ(activeState(), 0);
    sendRequest("M1", true);
    sendRequest("M2", true);
    runFrame();
    EXPECT_EQ(activeState(), 0) << "M2 set keeps the inverted condition unsatisfied";
    sendRequest("M2", true);
    sendRequest("M2", false);
    sendRequest("M1", true);
    runFrame();
    EXPECT_EQ(activeState(), 2);
}

// A request sent while A -> B (node 7) runs, for B's exit to B -> C (node 8):
// a breakout exit takes it and interrupts the transition; any other exit
// does not take it (it could never fire: B's requests are cleared when B
// arrives), and B, once there, takes it and leaves.
class RequestDuringTransition : public StateMachineNetwork, public testing::WithParamInterface<bool>
{
};

TEST_P(RequestDuringTransition, OnlyTheDestinationsBreakoutTakesIt)
{
    const bool breakout = GetParam();
    build({std::string(R"({"conditions": [{"message": {"id": 0}}, {"message": {"id": 1}}],
             "states": [{"node": 3, "conditions": [0], "exits": [{"to": 2, "conditions": [0]}]},
                        {"node": 4, "conditions": [1], "breakoutConditions": )") +
               (breakout ? "1" : "0") + R"(, "exits": [{"to": 3, "conditions": [1]}]},
                        {"node": 7}, {"node": 8}]})",
           {{3, 4}, {4, 5, 0.5f, breakout ? 8 | 0x200 : 8}}});
    runFrame();
    EXPECT_EQ(sendRequest("M1", true), 1u);
    runFrame();
    ASSERT_EQ(activeState(), 2);
    EXPECT_EQ(sendRequest("M2", true), breakout ? 1u : 0u);
    runFrame();
    if (breakout)
    {
        EXPECT_EQ(activeState(), 3);
        return;
    }
    for (int f = 0; f < 4; ++f)
        runFrame();
    EXPECT_EQ(activeState(), 1);
    EXPECT_NEAR(hipsY, 2.0f, 1e-5f);
    EXPECT_EQ(sendRequest("M2", true), 1u);
    runFrame();
    EXPECT_EQ(activeState(), 3);
}

INSTANTIATE_TEST_SUITE_P(Exits, RequestDuringTransition, testing::Values(false, true));

// The reverse control set from the start: the time runs back through 0 and
// the source is kept; the control is cleared for the next transition.
TEST_F(StateMachineStep, ReversedTransitionReturnsTheSource)
{
    Spec spec{R"({"conditions": [{"message": {"id": 0}}],
                 "states": [{"node": 3, "conditions": [0], "exits": [{"to": 2, "conditions": [0]}]},
                            {"node": 4}, {"node": 7}]})",
              {{3, 4, 0.5f, 8, 402, 8}}};
    spec.withReverseControl = true;
    build(spec);
    auto* reverse = static_cast<KR::AttribDataBool*>(net->getOutputCPPin(8, 0)->m_attribDataHandle.m_attribData);
    ASSERT_NE(reverse, nullptr);
    reverse->m_value = 1;
    runFrame();
    sendRequest("M1", true);
    runFrame(); // elapsed 0.125 s
    EXPECT_EQ(activeState(), 2);
    EXPECT_NEAR(hipsY, 1.0f + KR::transitionEase(0.25f), 1e-5f);
    runFrame(); // elapsed 0
    EXPECT_NEAR(hipsY, 1.0f, 1e-5f);
    runFrame(); // elapsed below 0: complete and reversed
    EXPECT_EQ(activeState(), 2);
    EXPECT_NEAR(hipsY, 1.0f, 1e-5f);
    runFrame();
    EXPECT_EQ(activeState(), 0);
    EXPECT_EQ(activeChild(), 3);
    EXPECT_EQ(reverse->m_value & 1, 0);
}

// A transition from any state whose source is its destination (node 8, C to
// C, the way the network compiler writes one) leaves the state the machine
// played: when that state plays a behaviour, its instance is deleted, whether
// the machine played a state (A) or a transition (A to B, node 7, which
// goes with B; a transition between two such states has already let A go),
// and C plays on. Left behind, the instance was neither
// updated nor deleted, and a behaviour it had started went on driving the
// body. A state without one keeps its instance.
struct LeftBehindCase
{
    const char* name;
    bool fromTransition;
    bool behaviour;
    std::vector<uint16_t> left; // the nodes whose instances go (none: A's stays)
};

class AnyStateTransitionLeaving : public StateMachineNetwork, public testing::WithParamInterface<LeftBehindCase>
{
};

TEST_P(AnyStateTransitionLeaving, DeletesWhatTheMachinePlayed)
{
    build({R"({"conditions": [{"message": {"id": 0}}, {"message": {"id": 1}}],
             "states": [{"node": 3, "conditions": [1], "exits": [{"to": 3, "conditions": [1]}]},
                        {"node": 4}, {"node": 5}, {"node": 7}, {"node": 8}],
             "anyState": {"conditions": [0], "exits": [{"to": 4, "conditions": [0]}]}})",
           {{3, 4, 0.5f}, {5, 5, 0.25f}}, 0, false, {}, GetParam().behaviour ? 0x820 : 0});
    runFrame();
    runFrame();
    if (GetParam().fromTransition)
    {
        sendRequest("M2", true);
        runFrame();
        ASSERT_EQ(activeState(), 3);
        EXPECT_NE(net->getNodeBin(4)->m_lastFrameUpdate, KR::kFrameNever);
    }
    for (uint16_t node : GetParam().left)
        EXPECT_NE(net->getNodeBin(node)->m_attributes, nullptr) << "node " << node << " before";
    sendRequest("M1", true);
    runFrame();
    EXPECT_EQ(activeState(), 4);
    if (GetParam().left.empty())
        EXPECT_NE(net->getNodeBin(3)->m_attributes, nullptr);
    for (uint16_t node : GetParam().left)
    {
        EXPECT_EQ(net->getNodeBin(node)->m_attributes, nullptr) << "node " << node;
        EXPECT_EQ(net->getNodeBin(node)->m_lastFrameUpdate, KR::kFrameNever) << "node " << node;
    }
    for (int f = 0; f < 4; ++f)
        runFrame();
    EXPECT_EQ(activeState(), 2);
    EXPECT_EQ(activeChild(), 5);
    EXPECT_NEAR(hipsY, 3.0f, 1e-5f);
    for (uint16_t node : GetParam().left)
        EXPECT_EQ(net->getNodeBin(node)->m_attributes, nullptr) << "node " << node << " after";
}

INSTANTIATE_TEST_SUITE_P(Leaving, AnyStateTransitionLeaving,
                         testing::Values(LeftBehindCase{"AState", false, true, {3}},
                                         LeftBehindCase{"ATransition", true, true, {4, 7}},
                                         LeftBehindCase{"AStateWithoutABehaviour", false, false, {}}),
                         [](const testing::TestParamInfo<LeftBehindCase>& info) { return info.param.name; });

// A completed transition whose destination is no state: the machine keeps
// the index it had and plays the returned node.
TEST_F(StateMachineStep, ReturnedNodeMatchingNoStateKeepsTheIndex)
{
    build({R"({"states": [{"node": 3, "exits": [{"to": 1}]}, {"node": 7}]})", {{3, 5, 0.0f}}});
    runFrame();
    EXPECT_EQ(activeState(), 1);
    EXPECT_EQ(activeChild(), 5);
    runFrame();
    runFrame();
    EXPECT_EQ(activeState(), 1);
    EXPECT_NEAR(hipsY, 3.0f, 1e-5f);
}

TEST(TransitionEase, EndsAndMiddle)
{
    EXPECT_EQ(KR::transitionEase(0.0f), 0.0f);
    EXPECT_EQ(KR::transitionEase(0.5f), 0.5f);
    EXPECT_NEAR(KR::transitionEase(0.999f), 1.0f, 1e-5f);
    EXPECT_LT(KR::transitionEase(0.25f), 0.25f);
    EXPECT_GT(KR::transitionEase(0.75f), 0.75f);
}

// --- locate ------------------------------------------------------------------

KinetraTools::StateMachineDesc validMachine()
{
    KinetraTools::StateMachineDesc d;
    d.conditions = {{601, {0, 0, 0, 0, 0}}, {607, {}}};
    KinetraTools::StateDesc a;
    a.node = 3;
    a.conditions = {0, 1};
    a.numBreakoutConditions = 1;
    a.exits = {{1, {0}}, {0xFFFFFFFFu, {1}}};
    KinetraTools::StateDesc b;
    b.node = 4;
    d.states = {a, b};
    KinetraTools::StateDesc any;
    any.conditions = {1};
    any.exits = {{0, {1}}};
    d.anyState = any;
    return d;
}

class StateMachineDefLocate : public testing::Test
{
protected:
    void SetUp() override { KR::Manager::initLibrary(); }
    void TearDown() override { KR::Manager::termLibrary(); }
    bool locate(KinetraTools::Bytes bytes, int64_t size = -1)
    {
        const size_t padded = (bytes.size() + 15) & ~size_t(15);
        auto* block = static_cast<uint8_t*>(std::aligned_alloc(16, padded));
        std::memset(block, 0, padded);
        std::memcpy(block, bytes.data(), bytes.size());
        auto* attrib = reinterpret_cast<KR::AttribData*>(block);
        const bool located =
            KR::AttribDataStateMachineDef::locate(attrib, static_cast<uint32_t>(size < 0 ? int64_t(bytes.size()) : size));
        if (located)
        {
            KR::AttribDataStateMachineDef::dislocate(attrib);
            // The header's allocator field is cleared by locate; the rest
            // comes back as it was read.
            EXPECT_EQ(std::memcmp(block + 16, bytes.data() + 16, bytes.size() - 16), 0);
        }
        else
        {
            EXPECT_EQ(std::memcmp(block, bytes.data(), bytes.size()), 0) << "a refused definition is left alone";
        }
        std::free(block);
        return located;
    }
};

TEST_F(StateMachineDefLocate, RefusesIndicesPastTheirCounts)
{
    struct Case
    {
        const char* name;
        void (*spoil)(KinetraTools::StateMachineDesc&);
        bool accepted;
    };
    const Case cases[] = {
        {"valid", [](KinetraTools::StateMachineDesc&) {}, true},
        {"default state past the count", [](KinetraTools::StateMachineDesc& d) { d.defaultState = 2; }, false},
        {"exit destination past the count", [](KinetraTools::StateMachineDesc& d) { d.states[0].exits[0].destination = 2; },
         false},
        {"any-state exit past the count", [](KinetraTools::StateMachineDesc& d) { d.anyState->exits[0].destination = 9; },
         false},
        {"state condition past the count", [](KinetraTools::StateMachineDesc& d) { d.states[1].conditions = {2}; },
         false},
        {"exit condition past the count", [](KinetraTools::StateMachineDesc& d) { d.states[0].exits[1].conditions = {7}; },
         false},
        {"more breakout conditions than conditions",
         [](KinetraTools::StateMachineDesc& d) { d.states[0].numBreakoutConditions = 3; }, false},
        {"unknown condition type", [](KinetraTools::StateMachineDesc& d) { d.conditions[1].type = 999; }, false},
        {"no states", [](KinetraTools::StateMachineDesc& d) { d.states.clear(); d.anyState.reset(); }, false},
    };
    for (const Case& c : cases)
    {
        KinetraTools::StateMachineDesc d = validMachine();
        c.spoil(d);
        EXPECT_EQ(locate(KinetraTools::writeStateMachineDefAttrib(d)), c.accepted) << c.name;
    }
    // A condition whose function slots hold anything (they are written by
    // locate, so the value would be lost).
    KinetraTools::Bytes bytes = KinetraTools::writeStateMachineDefAttrib(validMachine());
    uint32_t table, first;
    std::memcpy(&table, bytes.data() + 36, 4);
    std::memcpy(&first, bytes.data() + table, 4);
    bytes[first + 4 + 4 * 3] = 1;
    EXPECT_FALSE(locate(bytes));

    // The any-state record laid over the first state: its offsets would be
    // located twice.
    bytes = KinetraTools::writeStateMachineDefAttrib(validMachine());
    std::memcpy(bytes.data() + 28, bytes.data() + 24, 4);
    EXPECT_FALSE(locate(bytes));
}

TEST_F(StateMachineDefLocate, RefusesATruncatedDefinition)
{
    const KinetraTools::Bytes bytes = KinetraTools::writeStateMachineDefAttrib(validMachine());
    // Cut anywhere short of the last list: every cut is refused.
    uint32_t lastNeeded = static_cast<uint32_t>(bytes.size());
    while (lastNeeded > 0 && bytes[lastNeeded - 1] == 0)
        --lastNeeded;
    for (int64_t size : {0u, 16u, 39u, 40u, 64u, lastNeeded - 1})
        EXPECT_FALSE(locate(bytes, size)) << size;
}

TEST(StateMachineNetworkDef, RefusesAStateNamingNoNode)
{
    KR::Manager::initLibrary();
    KR::Manager::registerQueuingFn(queueTransformsAfterRoot, "testQueueTransformsAfterRoot");
    KR::Manager::allocateSemanticTables();
    KR::registerCoreAttribSemanticsWithNames();
    for (int node : {4, 40, 2})
    {
        Spec spec{R"({"states": [{"node": 3}, {"node": )" + std::to_string(node) + "}]}", {}};
        KinetraTools::BundleDescription d;
        std::string error;
        ASSERT_TRUE(KinetraTools::readBundleDescription(description(spec), d, error)) << error;
        for (const KinetraTools::BundleAsset& asset : d.assets)
        {
            if (asset.type != 10)
                continue;
            KinetraTools::AlignedBytes block(asset.data);
            EXPECT_EQ(KR::Manager::getAssetLocator(10)(10, block.data(), block.size()), node == 4) << node;
        }
    }
    KR::Manager::termLibrary();
}

} // namespace

namespace {

// Where the destination starts: the start value (mode 0) or a sync position
// taken from the source's last position (modes 1 to 4) on the destination's
// one-event track.
struct StartCase
{
    const char* fields;
    bool isFraction;
    int from; // 0: the start value 0.3; 1: the source's fraction; 2: 0.25 + the source's index (0)
};

class TransitStart : public StateMachineNetwork, public testing::WithParamInterface<StartCase>
{
};

TEST_P(TransitStart, DestinationStartPosition)
{
    TransitSpec transit{3, 4};
    transit.extra = std::string(R"(, "startValue": 0.3, "startSyncOffset": 0.25)") + GetParam().fields;
    build({R"({"conditions": [{"message": {"id": 0}}],
             "states": [{"node": 3, "conditions": [0], "exits": [{"to": 2, "conditions": [0]}]},
                        {"node": 4}, {"node": 7}]})",
           {transit}});
    for (int f = 0; f < 3; ++f)
        runFrame();
    const KR::NodeBinEntry* sourceEntry = net->getAttribDataNodeBinEntry(
        KR::ATTRIB_SEMANTIC_UPDATE_SYNC_EVENT_POS, 3, KR::kAnyTarget, net->getCurrentFrameNo(), KR::kAnySet);
    ASSERT_NE(sourceEntry, nullptr);
    const auto* source = static_cast<const KR::AttribDataUpdateSyncEventPlaybackPos*>(
        sourceEntry->m_attribDataHandle.m_attribData);
    const float sourceFraction = source->m_realPos.m_fraction;
    ASSERT_GT(sourceFraction, 0.0f);
    sendRequest("M1", true);
    runFrame();
    ASSERT_EQ(activeState(), 2);
    const KR::NodeBinEntry* entry = net->getAttribDataNodeBinEntry(KR::ATTRIB_SEMANTIC_PLAYBACK_POS_INIT, 4,
                                                                   KR::kAnyTarget, KR::kValidAllFrames, KR::kAnySet);
    ASSERT_NE(entry, nullptr);
    const auto* init = static_cast<const KR::AttribDataPlaybackPosInit*>(entry->m_attribDataHandle.m_attribData);
    EXPECT_EQ(init->m_startValueIsFraction != 0, GetParam().isFraction);
    const float expected = GetParam().from == 0 ? 0.3f : GetParam().from == 1 ? sourceFraction : 0.25f;
    EXPECT_NEAR(init->m_startValue, expected, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Modes, TransitStart,
                         testing::Values(StartCase{"", true, 0}, StartCase{R"(, "startMode": 3)", false, 1},
                                         StartCase{R"(, "startMode": 4)", false, 2},
                                         StartCase{R"(, "startMode": 2)", false, 2}));

} // namespace
