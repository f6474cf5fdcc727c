// The physics grouper inside a network: which child gives the root motion
// (trajectory priorities, 0 counted as 2, the tie-break flag) and the
// controller override level it asks for while the rig is in use.

#include "PhysicsRigFixture.h"

#include "KR/CharacterController.h"
#include "KR/CoreRegistration.h"
#include "KR/Dispatcher.h"
#include "KR/Manager.h"
#include "KR/Network.h"
#include "KR/NetworkDef.h"
#include "KR/NodeDef.h"
#include "PhysicsLayer/PhysicsGrouper.h"
#include "KR/AttribSemantics.h"
#include "PhysicsLayer/PhysicsLayer.h"
#include "PhysicsLayer/PhysicsNode.h"
#include "PhysicsLayer/PhysicsOperatorNodes.h"
#include "PhysicsLayer/PhysicsPoseNodes.h"
#include "KR/Manager.h"
#include "KR/Task.h"
#include "KR/TaskQueue.h"
#include "QMP/FastHeapAllocator.h"
#include "QMP/FreelistMemoryAllocator.h"
#include "LoadedBundle.h"

#include <string>

namespace {

using namespace physicstest;

// Stands in for the game's controller and records what is asked of it. The values hold the latest
// request only, while the count tells a request that carried default values from no request at
// all.
class NullController : public KR::CharacterControllerInterface
{
public:
    // Does nothing, so the count and values stay readable after a reset; a test that wants a fresh
    // record assigns a new NullController.
    void resetRequestedProperties() override {}
    void requestProperties(float horizontalScale, float verticalScale, bool collisionEnabled) override
    {
        ++requests;
        horizontal = horizontalScale;
        vertical = verticalScale;
        collision = collisionEnabled;
    }
    int requests = 0;
    float horizontal = 0.0f;
    float vertical = 0.0f;
    bool collision = false;
};

// Root 0 over grouper 1 (flag 0x40) with base 2 and override 3; the
// grouper's definition is a bool: its tie-break flag.
std::string description(uint32_t baseFlags, uint32_t overrideFlags, bool baseWinsTies, uint32_t id)
{
    // The rig gets 100 + id and the network 1 + id, so the two never share an ID within one
    // bundle: id 1 gives rig 101 and network 2. load() finds the network by the same sum.
    const std::string rigID = std::to_string(100 + id);
    // The part each node has in common. It ends without a comma, so each use adds one before the
    // attribs that follow.
    const std::string node = R"("queuingTable": 0, "deleteInstance": "nodeShareDeleteInstanceNULL",
           "updateConnections": "nodeShareUpdateConnectionsNULL")";
    // The lookup tables give the index into a node's attribs: RIG at 0 is the root's object
    // reference, NODE_SPECIFIC_DEF at 0 is the grouper's bool. The base and the override hold null
    // in that slot and so have no definition.
    return R"({"assets": [
      {"id": )" + rigID + R"(, "rig": {"parents": [-1, 0], "trajectoryBone": 0, "rootBone": 1,
        "boneNames": ["Trajectory", "Hips"],
        "bindPose": [{"position": [0, 0, 0], "attitude": [0, 0, 0, 1]},
                     {"position": [0, 1, 0], "attitude": [0, 0, 0, 1]}]}},
      {"id": )" + std::to_string(1 + id) + R"(, "networkDef": {
        "animSets": 1,
        "queuingTables": [{}],
        "outputCPTables": [[]],
        "semanticLookupTables": [{"nodeType": 9, "entries": {"RIG": 0}},
                                 {"nodeType": 1, "entries": {"NODE_SPECIFIC_DEF": 0}}],
        "nodes": [
          {"type": 9, "children": [1], )" + node + R"(, "attribs": [{"objectRef": {"type": 21, "id": )" + rigID + R"(}}]},
          {"type": 1, "parent": 0, "flags": 64, "children": [2, 3], )" + node +
           R"(, "attribs": [{"bool": )" + (baseWinsTies ? "true" : "false") + R"(}]},
          {"type": 1, "parent": 1, "flags": )" + std::to_string(baseFlags) + ", " + node + R"(, "attribs": [null]},
          {"type": 1, "parent": 1, "flags": )" + std::to_string(overrideFlags) + ", " + node + R"(, "attribs": [null]}],
        "nodeNames": [{"id": 0, "name": "Network"}]}}]})";
}

// Root 0 over two physics nodes 1 and 2 without definitions of their own.
std::string physicsPair(uint32_t id)
{
    // Same ID scheme as description(), since load() looks both up in the same way.
    const std::string rigID = std::to_string(100 + id);
    const std::string node = R"("queuingTable": 0, "deleteInstance": "nodeShareDeleteInstanceNULL",
           "updateConnections": "nodeShareUpdateConnectionsNULL")";
    // Six bones but four parts: partChannels puts parts 0 to 3 on channels 1, 2, 4 and 5. Part 2
    // is therefore channel 4, the head, while the trajectory bone and the chest have no part.
    return R"({"assets": [
      {"id": )" + rigID + R"(, "rig": {"parents": [-1, 0, 1, 2, 3, 3], "trajectoryBone": 0, "rootBone": 1,
        "boneNames": ["Trajectory", "Hips", "Spine", "Chest", "Head", "LeftArm"],
        "bindPose": [{"position": [0, 0, 0], "attitude": [0, 0, 0, 1]},
                     {"position": [0, 1, 0], "attitude": [0, 0, 0, 1]},
                     {"position": [0, 0.2, 0], "attitude": [0, 0, 0, 1]},
                     {"position": [0, 0.2, 0], "attitude": [0, 0, 0, 1]},
                     {"position": [0, 0.15, 0], "attitude": [0, 0, 0, 1]},
                     {"position": [0.2, 0.1, 0], "attitude": [0, 0, 0, 1]}]}},
      {"id": )" + std::to_string(1 + id) + R"(, "networkDef": {
        "animSets": 1,
        "queuingTables": [{}],
        "outputCPTables": [[]],
        "semanticLookupTables": [{"nodeType": 9, "entries": {"RIG": 0, "ANIM_TO_PHYSICS_MAP": 1}},
                                 {"nodeType": 1, "entries": {"NODE_SPECIFIC_DEF": 0}}],
        "nodes": [
          {"type": 9, "children": [1, 2], )" + node + R"(, "attribs": [{"objectRef": {"type": 21, "id": )" + rigID + R"(}},
            {"animToPhysicsMap": {"channels": 6, "partChannels": [1, 2, 4, 5]}}]},
          {"type": 1, "parent": 0, "flags": 32, )" + node + R"(, "attribs": [null]},
          {"type": 1, "parent": 0, "flags": 32, )" + node + R"(, "attribs": [null]}],
        "nodeNames": [{"id": 0, "name": "Network"}]}}]})";
}

// Root 0 over a physics info node 1: part 2, world-space flag clear.
std::string physicsInfo(uint32_t id)
{
    // This and the builders below edit the text of physicsPair. std::string::replace throws
    // std::out_of_range when find returned npos, so a changed spelling or spacing there ends the
    // test instead of leaving the network unedited.
    std::string text = physicsPair(id);
    const std::string from = R"({"type": 1, "parent": 0, "flags": 32, )";
    // find returns the first match, so only node 1 changes: it loses the physics flag and gains
    // two output pins. Node 2 stays as it was.
    text.replace(text.find(from), from.size(), R"({"type": 1, "parent": 0, "outputCPPins": 2, )");
    // The 18 is the length of the searched text, closing brace included. The root's attribs are
    // not null, so the first match belongs to node 1.
    text.replace(text.find(R"("attribs": [null]})"), 18, R"("attribs": [{"uint": 2}]})");
    return text;
}

// Root 0 over a trajectory override node 1 with no direction input; its
// children 2 and 3 give animated root motion.
std::string overrideWithoutDirection(uint32_t id)
{
    std::string text = physicsPair(id);
    const std::string tables = R"("queuingTables": [{}],)";
    // The nodes name these tables by position: 0 stays empty, 1 is for the override node and 2 for
    // the child that answers with animated root motion.
    text.replace(text.find(tables), tables.size(),
                 R"("queuingTables": [{}, {"TRAJECTORY_DELTA_TRANSFORM": "nodeTrajectoryOverrideQueueUpdate"},
                                      {"TRAJECTORY_DELTA_TRANSFORM": "nodePhysicsQueueUpdateAnimatedTrajectory"}],)");
    const std::string first = R"({"type": 1, "parent": 0, "flags": 32, "queuingTable": 0)";
    // Must come before the next replacement. Both search for the same text, and only once node 1
    // has been rewritten is node 2 the first match.
    text.replace(text.find(first), first.size(),
                 R"({"type": 1, "parent": 0, "children": [2], "queuingTable": 1)");
    const std::string second = R"({"type": 1, "parent": 0, "flags": 32, "queuingTable": 0)";
    // Node 2 moves from the root to node 1, which already lists it as a child; the root's own
    // child list is cut to node 1 below so that both directions agree.
    text.replace(text.find(second), second.size(), R"({"type": 1, "parent": 1, "queuingTable": 2)");
    const std::string rootChildren = R"("children": [1, 2])";
    text.replace(text.find(rootChildren), rootChildren.size(), R"("children": [1])");
    return text;
}

// physicsPair with node 1 given both definitions: the root control value and
// the controller request values and flag.
std::string physicsPairWithDefinitions(uint32_t id, uint32_t rootControl)
{
    std::string text = physicsPair(id);
    const std::string lookup = R"({"nodeType": 1, "entries": {"NODE_SPECIFIC_DEF": 0}})";
    // Adds the second slot to the lookup table for node type 1, so that the second attrib written
    // below can be found by its semantic.
    text.replace(text.find(lookup), lookup.size(),
                 R"({"nodeType": 1, "entries": {"NODE_SPECIFIC_DEF": 0, "NODE_SPECIFIC_DEF_ANIM_SET": 1}})");
    const std::string attribs = R"("attribs": [null]})";
    // Replaces the first null attrib list only, which is node 1's. The order of the two entries
    // follows the lookup table: definition at 0, per-set definition at 1.
    text.replace(text.find(attribs), attribs.size(),
                 R"("attribs": [{"physicsNode": {"rootControl": )" + std::to_string(rootControl) +
                     R"(}}, {"physicsNodeSet": {"controllerRequest": true, "requestValues": [1.5, 0.5]}}]})");
    return text;
}

// Holds the library, the allocators and one network at a time. A test calls load(), or builds a
// network by the same steps, as often as it needs; each time the previous network is destroyed
// first and the ID counter moves on.
class GrouperNetwork : public testing::Test
{
protected:
    void SetUp() override
    {
        KR::Manager::initLibrary();
        // The dispatcher must exist before the physics module and the core tasks are registered,
        // as both calls are given it.
        dispatcher = KR::DispatcherBasic::create();
        KR::registerPhysicsModule(1, &dispatcher);
        KR::Manager::allocateSemanticTables();
        KR::registerCoreTasks(dispatcher);
        KR::registerCoreAttribSemanticsWithNames();
        // One pair of allocators serves all the networks of a test, so both must outlive each
        // network created with them.
        temp = QMP::FastHeapAllocator::create(64 * 1024);
        persistent = QMP::FreelistMemoryAllocator::create();
    }
    // Chooses one of four networks. trajectoryOverride goes before info, info before pair, and the
    // grouper network is what remains; the two flag words and the tie-break matter only for that
    // last one. cc is used with info alone, and the other networks get the recording controller
    // whatever cc is.
    void load(uint32_t baseFlags, uint32_t overrideFlags, bool baseWinsTies, bool pair = false, bool info = false,
              KR::CharacterControllerInterface* cc = nullptr, bool trajectoryOverride = false)
    {
        // The network was created from a definition in the old bundle, so it goes before that
        // bundle is replaced.
        if (net)
            net->destroy();
        // The ASSERTs below return from load() early. With net cleared, TearDown does not destroy
        // the old network a second time.
        net = nullptr;
        bundle = std::make_unique<KinetraTools::LoadedBundle>();
        std::string error;
        // Counted up before the text is built, so the first load uses id 1 and each later one has
        // IDs of its own.
        ++loads;
        ASSERT_TRUE(bundle->load(trajectoryOverride ? overrideWithoutDirection(loads)
                                 : info             ? physicsInfo(loads)
                                 : pair ? physicsPair(loads)
                                        : description(baseFlags, overrideFlags, baseWinsTies, loads),
                                 error))
            << error;
        // The same 1 + id that the builders write for the network.
        auto* def = static_cast<KR::NetworkDef*>(KR::Manager::findObjectByID(1 + loads));
        ASSERT_NE(def, nullptr);
        // Only the info network can run without a controller, by way of a null cc.
        net = KR::Network::create(def, dispatcher, temp, persistent, info ? cc : &controller);
        ASSERT_NE(net, nullptr);
    }
    void TearDown() override
    {
        // Teardown runs from user to used: the network before its bundle and allocators, then the
        // dispatcher, and the library last. A test that stopped before creating a network leaves
        // net null.
        if (net)
            net->destroy();
        bundle.reset();
        QMP::FreelistMemoryAllocator::destroy(persistent);
        QMP::FastHeapAllocator::destroy(temp);
        dispatcher->destroy();
        KR::Manager::termLibrary();
    }

    KR::Dispatcher* dispatcher = nullptr;
    QMP::FastHeapAllocator* temp = nullptr;
    QMP::FreelistMemoryAllocator* persistent = nullptr;
    // Networks are given this member's address, so tests reset it by assignment and the pointer
    // stays good.
    NullController controller;
    std::unique_ptr<KinetraTools::LoadedBundle> bundle;
    KR::Network* net = nullptr;
    // Networks built so far in this test; the source of the asset IDs.
    uint32_t loads = 0;
};

// A child flag that gives trajectory priority 1. Without it the children here have priority 0,
// which is compared as 2.
constexpr uint32_t kPriorityOne = 0x800;
// Equal to the decimal 32 in the physicsPair text, the flag of a physics node.
constexpr uint32_t kPhysical = 0x20;

TEST_F(GrouperNetwork, PriorityZeroCountsAsTwoAndWins)
{
    // Covers each side winning on priority and both outcomes of a tie. Flags and tie-break are
    // part of the definition, so each case needs a network of its own.
    struct Case
    {
        uint32_t baseFlags, overrideFlags;
        bool baseWinsTies;
        // An index among the grouper's children, not a node ID: 0 is the base, node 2, and 1 is
        // the override, node 3.
        uint32_t chosen;
    } cases[] = {
        {kPriorityOne, 0, false, 1}, // 1 against 0 (= 2): the override
        {0, kPriorityOne, false, 0}, // 0 (= 2) against 1: the base
        {0, 0, false, 1},            // a tie: the override
        {0, 0, true, 0},             // a tie with the flag: the base
    };
    for (const Case& c : cases)
    {
        // Gives each case its own number in a failure message: 20480, 2048, 0 and 1 in table
        // order.
        SCOPED_TRACE(c.baseFlags * 10 + c.overrideFlags + (c.baseWinsTies ? 1 : 0));
        load(c.baseFlags, c.overrideFlags, c.baseWinsTies);
        EXPECT_EQ(KR::chooseTrajectoryChild(net, 1), c.chosen);
    }
    // With priority 1 on both children the result is 1 whichever child is chosen, so this checks
    // the value handed up through the grouper and not the choice.
    load(kPriorityOne, kPriorityOne, false);
    EXPECT_EQ(KR::getTrajectoryPriority(net, 1), 1u);
    EXPECT_EQ(KR::getTrajectoryPriority(net, 0), 1u); // the root takes its child's
}

TEST_F(GrouperNetwork, AnimatedChildRaisesTheOverrideLevelWhileTheRigIsUsed)
{
    // Declared before the scene and the rig because the rig keeps to this definition. Locals are
    // destroyed in reverse order, so the rig goes first and the block last.
    std::unique_ptr<AlignedBlock> rigDefBlock =
        std::make_unique<AlignedBlock>(KinetraTools::writePhysicsRigDef(fourPartRig()));
    // The written block is located before the rig is built on it; a definition that fails the
    // check ends the test here.
    ASSERT_TRUE(reinterpret_cast<KR::PhysicsRigDef*>(rigDefBlock->data)->locate(rigDefBlock->size));
    FakeScene scene;
    FakeRig rig(reinterpret_cast<KR::PhysicsRigDef*>(rigDefBlock->data), &scene);
    // The base is physical in all cases. The level rises only when the override child is animated
    // and the rig has a user; the other two rows each take away one of those conditions.
    struct Case
    {
        uint32_t overrideFlags;
        bool inUse;
        bool raised;
    } cases[] = {{0, true, true}, {kPhysical, true, false}, {0, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.overrideFlags + (c.inUse ? 1 : 0));
        load(kPhysical, c.overrideFlags, false);
        // The rig is set on the network and not in the definition, so it has to be set again after
        // each load.
        KR::setPhysicsRig(net, &rig);
        // A reference is what makes the rig count as in use; setting it on the network is not
        // enough, as the third case shows.
        if (c.inUse)
            rig.addReference();
        // Read just before the call, so the cases without a rise compare with whatever level the
        // new network starts at and not with a fixed number.
        const int32_t before = net->getCharacterControllerOverride();
        KR::NodeDef* grouper = net->getNetworkDef()->getNodeDef(1);
        // Called directly on the grouper, so no frame has to run and nothing else gets a chance to
        // change the level.
        KR::nodePhysicsGrouperUpdateConnections(grouper, net);
        if (c.raised)
            EXPECT_EQ(net->getCharacterControllerOverride(), 2);
        else
            EXPECT_EQ(net->getCharacterControllerOverride(), before);
        // Gives the reference back, so that the next case starts with an unused rig.
        if (c.inUse)
            rig.removeReference();
        // The rig is a local that ends before TearDown destroys the network, so the network must
        // not be left pointing at it.
        KR::setPhysicsRig(net, nullptr);
    }
}


// The first physics node leaves the rig to its pre-physics task, which
// places it; a second node on the same rig joins at once and moves nothing.
TEST_F(GrouperNetwork, SecondPhysicsNodeOnARigJoinsWithoutMovingIt)
{
    load(0, 0, false, true);
    std::unique_ptr<AlignedBlock> rigDefBlock =
        std::make_unique<AlignedBlock>(KinetraTools::writePhysicsRigDef(fourPartRig()));
    ASSERT_TRUE(reinterpret_cast<KR::PhysicsRigDef*>(rigDefBlock->data)->locate(rigDefBlock->size));
    FakeScene scene;
    FakeRig rig(reinterpret_cast<KR::PhysicsRigDef*>(rigDefBlock->data), &scene);
    KR::setPhysicsRig(net, &rig);
    KR::NodeDef* first = net->getNetworkDef()->getNodeDef(1);
    KR::NodeDef* second = net->getNetworkDef()->getNodeDef(2);
    // Looks the state up afresh on each call and returns null while the node has none, which is
    // why the tests assert on it before reading its bytes.
    auto stateOf = [&](uint16_t node) -> KR::AttribData* {
        KR::NodeBinEntry* e = net->getAttribDataNodeBinEntry(KR::ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE, node,
                                                             KR::kAnyTarget, KR::kAnyFrame, KR::kAnySet);
        return e ? e->m_attribDataHandle.m_attribData : nullptr;
    };

    KR::nodePhysicsUpdateConnections(first, net);
    ASSERT_NE(stateOf(1), nullptr);
    // Byte 32 of the state tells whether the node has taken the rig: 0 while it waits for the
    // task, 1 once it holds its reference.
    EXPECT_EQ(stateOf(1)->bytes()[32], 0); // not yet: its pre-physics task takes it
    EXPECT_EQ(rig.getRefCount(), 0);
    // What the first pre-physics task does with the node's initialisation.
    KR::NodeBinEntry* init = net->getAttribDataNodeBinEntry(KR::ATTRIB_SEMANTIC_PHYSICS_INITIALISATION, 1,
                                                            KR::kAnyTarget, KR::kAnyFrame, KR::kAnySet);
    ASSERT_NE(init, nullptr);
    // Called by hand because no frame runs here. It takes the reference and adds the rig once, and
    // the second node must leave that count of additions at 1.
    KR::initialiseRigForPhysicsNode(init->m_attribDataHandle.m_attribData, &rig, stateOf(1), dispatcher);
    EXPECT_EQ(rig.getRefCount(), 1);
    EXPECT_EQ(rig.additions, 1);

    // A marker velocity. Placing the rig again would overwrite it, so finding the same value with
    // zero tolerance afterwards shows that the second node left the parts alone.
    rig.part(0).vel = {7, 7, 7};
    KR::nodePhysicsUpdateConnections(second, net);
    ASSERT_NE(stateOf(2), nullptr);
    EXPECT_EQ(stateOf(2)->bytes()[32], 1);
    EXPECT_EQ(rig.getRefCount(), 2);
    EXPECT_EQ(rig.additions, 1);
    expectNear(rig.part(0).vel, {7, 7, 7}, 0.0f);

    // Leaving the network drops each node's reference.
    KR::nodePhysicsDeleteInstance(second, net, 2);
    // Each deletion drops one reference, so the count goes from 2 to 0 only if both nodes let go.
    KR::nodePhysicsDeleteInstance(first, net, 1);
    EXPECT_EQ(rig.getRefCount(), 0);
    KR::setPhysicsRig(net, nullptr);
}


// The drives of two states share their input: the one that plays it takes
// it, and deleting the other (the state left behind) leaves it playing.
TEST_F(GrouperNetwork, ASharedInputAnswersToTheDrivePlayingItAndOutlivesTheOther)
{
    // Goes through the steps of load() by hand, because none of its four networks has a node
    // shared by two parents.
    bundle = std::make_unique<KinetraTools::LoadedBundle>();
    ++loads;
    std::string text = physicsPair(loads);
    // Must match the text in physicsPair to the letter, line break and indentation included,
    // because it becomes part of the search string below.
    const std::string node = R"("queuingTable": 0, "deleteInstance": "nodeShareDeleteInstanceNULL",
           "updateConnections": "nodeShareUpdateConnectionsNULL")";
    // Takes in both physics nodes and the end of the node array, so one replacement can rewrite
    // the two and append a third.
    const std::string pair = R"({"type": 1, "parent": 0, "flags": 32, )" + node + R"(, "attribs": [null]},
          {"type": 1, "parent": 0, "flags": 32, )" + node + R"(, "attribs": [null]}])";
    ASSERT_NE(text.find(pair), std::string::npos);
    // Nodes 1 and 2 both list node 3 as their child, while node 3 names node 1 as its parent. Its
    // delete function is a real one, so its deletion can be seen in its last update frame.
    text.replace(text.find(pair), pair.size(),
                 R"({"type": 1, "parent": 0, "flags": 32, "children": [3], )" + node + R"(, "attribs": [null]},
          {"type": 1, "parent": 0, "flags": 32, "children": [3], )" + node + R"(, "attribs": [null]},
          {"type": 1, "parent": 1, "queuingTable": 0, "deleteInstance": "nodeShareDeleteInstanceNoChildren",
           "updateConnections": "nodeShareUpdateConnectionsNULL"}])");
    std::string error;
    ASSERT_TRUE(bundle->load(text, error)) << error;
    auto* def = static_cast<KR::NetworkDef*>(KR::Manager::findObjectByID(1 + loads));
    ASSERT_NE(def, nullptr);
    net = KR::Network::create(def, dispatcher, temp, persistent, &controller);
    ASSERT_NE(net, nullptr);
    KR::NodeDef* first = def->getNodeDef(1);
    KR::NodeDef* second = def->getNodeDef(2);

    // Leaves node 3 with parent 1, which is also what its definition says; the telling check is
    // the change to 2 after the second node's update.
    KR::nodePhysicsUpdateConnections(first, net);
    EXPECT_EQ(net->getActiveParentNodeID(3), 1);
    // Wipes the frame mark left by the first update, so a valid mark further down can only come
    // from the second node.
    net->getNodeBin(3)->m_lastFrameUpdate = KR::kFrameNever;
    KR::nodePhysicsUpdateConnections(second, net);
    EXPECT_EQ(net->getActiveParentNodeID(3), 2);
    // Kept to compare with after the first drive is deleted: the shared input must have neither
    // been reset nor updated again.
    const uint32_t played = net->getNodeBin(3)->m_lastFrameUpdate;
    ASSERT_NE(played, KR::kFrameNever);
    // The drive left behind goes; the input plays on under the other.
    KR::nodePhysicsDeleteInstance(first, net, 0);
    EXPECT_EQ(net->getActiveParentNodeID(3), 2);
    EXPECT_EQ(net->getNodeBin(3)->m_lastFrameUpdate, played);
    // The drive playing it takes it along.
    KR::nodePhysicsDeleteInstance(second, net, 0);
    // The mark is back at never, and the active parent is again node 1, the one in the definition.
    EXPECT_EQ(net->getNodeBin(3)->m_lastFrameUpdate, KR::kFrameNever);
    EXPECT_EQ(net->getActiveParentNodeID(3), 1);
}

TEST_F(GrouperNetwork, PhysicsInfoReportsInTheCharactersFrameOnlyWithAController)
{
    std::unique_ptr<AlignedBlock> rigDefBlock =
        std::make_unique<AlignedBlock>(KinetraTools::writePhysicsRigDef(fourPartRig()));
    ASSERT_TRUE(reinterpret_cast<KR::PhysicsRigDef*>(rigDefBlock->data)->locate(rigDefBlock->size));
    FakeScene scene;
    FakeRig rig(reinterpret_cast<KR::PhysicsRigDef*>(rigDefBlock->data), &scene);
    // Placed in world space once, before the loop. Both cases read the same part, so only the
    // controller makes the difference.
    rig.part(2).transform.translation = {3, 2, 1};
    rig.part(2).vel = {0, 0, 4};
    for (KR::CharacterControllerInterface* cc : {static_cast<KR::CharacterControllerInterface*>(&controller),
                                                 static_cast<KR::CharacterControllerInterface*>(nullptr)})
    {
        SCOPED_TRACE(cc != nullptr);
        load(0, 0, false, false, true, cc);
        if (cc)
        {
            // The character stands at (1, 0, 0) turned half a turn about y.
            QMP::Matrix34 root = QMP::Matrix34::createFromQuat(axisAngle(0, 1, 0, 3.14159265f), {1, 0, 0});
            // The expected numbers follow from this frame: (3, 2, 1) less (1, 0, 0) is (2, 2, 1),
            // and undoing the half turn negates x and z, giving (-2, 2, -1). The velocity (0, 0,
            // 4) is only turned, to (0, 0, -4).
            net->getCharacterControllerAttrib()->m_worldRootTransform = root;
        }
        KR::setPhysicsRig(net, &rig);
        KR::NodeDef* info = net->getNetworkDef()->getNodeDef(1);
        // The instance is initialised before its output is asked for, since this test calls the
        // node functions itself.
        KR::nodeOperatorPhysicsInfoInitInstance(info, net);
        const auto* position =
            static_cast<const KR::AttribDataVector3*>(KR::nodeOperatorPhysicsInfoOutputCPUpdate(info, 0, net));
        // Read straight from pin 1 with no update call of its own: the call for pin 0 has filled
        // in the velocity as well.
        const auto* velocity =
            static_cast<const KR::AttribDataVector3*>(net->getOutputCPPin(1, 1)->m_attribDataHandle.m_attribData);
        if (cc)
        {
            // The tolerance allows for the rounded value of pi in the half turn. Without a
            // controller no transform is applied, so the values below are those set on the part.
            expectNear(position->m_value, {-2, 2, -1}, 1e-4f);
            expectNear(velocity->m_value, {0, 0, -4}, 1e-4f);
        }
        else
        {
            expectNear(position->m_value, {3, 2, 1});
            expectNear(velocity->m_value, {0, 0, 4});
        }
        KR::setPhysicsRig(net, nullptr);
    }
}


// Without a facing direction the override has nothing to override with: the
// request goes on to the first child, and no override task is queued.
TEST_F(GrouperNetwork, TrajectoryOverrideWithoutADirectionPassesThrough)
{
    load(0, 0, false, false, false, nullptr, true);
    KR::NodeDef* node = net->getNetworkDef()->getNodeDef(1);
    // Makes sure the network really lacks the direction input; with one connected, the test would
    // say nothing about the pass-through.
    ASSERT_EQ(node->getNumInputCPConnections(), 0u);
    KR::nodeTrajectoryOverrideUpdateConnections(node, net);
    net->startUpdate(0.1f, false, false, false, false);
    // Plays the part of a task that needs the trajectory delta. Its first parameter becomes the
    // request, addressed to node 1 for the current frame.
    KR::Task* consumer = net->getTaskQueue()->createIndependentTask(
        KR::Manager::getCreateReferenceTaskID(KR::ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM), 0, 1);
    ASSERT_NE(consumer, nullptr);
    KR::TaskParameter* request = &consumer->m_params[0];
    request->init(KR::ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM, 1, KR::kAnyTarget, KR::TPARAM_FLAG_INPUT,
                  net->getCurrentFrameNo(), 0, 0);
    // Called as the queuing table would call it. With no direction, node 1 must hand the same
    // request on to node 2.
    KR::nodeTrajectoryOverrideQueueUpdate(node, net->getTaskQueue(), net, consumer, request);
    bool overrideQueued = false;
    bool childQueued = false;
    // Queued tasks are listed per node, so node 1's list shows whether the override ran and node
    // 2's whether the request reached the child. Both are searched whole, as other tasks may be
    // there too.
    for (KR::NodeTaskListEntry* e = net->getNodeBin(1)->m_queuedTaskList; e; e = e->m_next)
        overrideQueued = overrideQueued || e->m_task->m_taskid == 201;
    for (KR::NodeTaskListEntry* e = net->getNodeBin(2)->m_queuedTaskList; e; e = e->m_next)
        childQueued = childQueued || e->m_task->m_taskid == 148;
    EXPECT_FALSE(overrideQueued);
    EXPECT_TRUE(childQueued);
}

// A physics node that leaves the root to the controller passes its request
// values and flag to the controller each frame; one that drives the root
// (root control 1) asks nothing of the capsule.
TEST_F(GrouperNetwork, PhysicsNodeRequestsTheControllersProperties)
{
    // Root controls 0 and 2 leave the root to the controller and make one request per update; 1
    // makes none.
    const struct
    {
        uint32_t rootControl;
        int requests;
    } cases[] = {{0, 1}, {2, 1}, {1, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.rootControl);
        if (net)
            net->destroy();
        net = nullptr;
        bundle = std::make_unique<KinetraTools::LoadedBundle>();
        std::string error;
        ++loads;
        ASSERT_TRUE(bundle->load(physicsPairWithDefinitions(loads, c.rootControl), error)) << error;
        auto* def = static_cast<KR::NetworkDef*>(KR::Manager::findObjectByID(1 + loads));
        ASSERT_NE(def, nullptr);
        // Clears the count and values of the previous case before the new network is given the
        // same address.
        controller = NullController{};
        net = KR::Network::create(def, dispatcher, temp, persistent, &controller);
        ASSERT_NE(net, nullptr);
        KR::nodePhysicsUpdateConnections(net->getNetworkDef()->getNodeDef(1), net);
        EXPECT_EQ(controller.requests, c.requests);
        // Without a request the controller still holds its defaults, so there are no values to
        // compare.
        if (c.requests)
        {
            // The definition's requestValues are [1.5, 0.5]: the first is the horizontal scale and
            // the second the vertical, so a swap of the two would show.
            EXPECT_EQ(controller.horizontal, 1.5f);
            EXPECT_EQ(controller.vertical, 0.5f);
            EXPECT_TRUE(controller.collision);
        }
    }
}

} // namespace
