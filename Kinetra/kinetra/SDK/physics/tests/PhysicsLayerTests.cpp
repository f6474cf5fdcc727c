/*
 * Tests the physics layer as the runtime meets it: its functions are registered with the manager,
 * a network is built from a text description, a rig is attached to it, and transit conditions are
 * run against that rig. One fixture does the registration for every test and notes the table sizes
 * beforehand, so that tests can address the new entries relative to them. Tests that need a
 * network call loadNetwork, which must come after registration, as the description names its node
 * functions by string. A second fixture builds condition definitions as raw bytes and updates them
 * through the registered function tables. Teardown runs in reverse: network, allocators,
 * dispatcher, library.
 */
#include "PhysicsRigFixture.h"

#include "AssetWriter.h"
#include "LoadedBundle.h"
#include "KR/AttribSemantics.h"
#include "KR/CharacterController.h"
#include "KR/CoreRegistration.h"
#include "KR/Dispatcher.h"
#include "KR/Manager.h"
#include "KR/Network.h"
#include "KR/NetworkDef.h"
#include "KR/SimpleBundleReader.h"
#include "KR/TransitCondition.h"
#include "PhysicsLayer/PhysicsConditions.h"
#include "PhysicsLayer/PhysicsLayer.h"
#include "PhysicsLayer/PhysicsNode.h"
#include "PhysicsLayer/PhysicsNodeShared.h"
#include "PhysicsLayer/PhysicsTransitNodes.h"
#include "QMP/FastHeapAllocator.h"
#include "QMP/FreelistMemoryAllocator.h"

#include <cstring>
#include <string>

namespace {

using namespace physicstest;

// The network only needs a controller to point at, so the one override does nothing.
class FakeController : public KR::CharacterControllerInterface
{
public:
    void resetRequestedProperties() override {}
};

// Only the hips height varies between calls, so two rigs share their bones and hierarchy but
// remain distinct objects. Head and LeftArm both hang from Chest, which is bone 3.
std::string rigJsonPhysicsLayer(float hipsHeight)
{
    return R"({"parents": [-1, 0, 1, 2, 3, 3], "trajectoryBone": 0, "rootBone": 1,
        "boneNames": ["Trajectory", "Hips", "Spine", "Chest", "Head", "LeftArm"],
        "bindPose": [{"position": [0, 0, 0], "attitude": [0, 0, 0, 1]},
                     {"position": [0, )" + std::to_string(hipsHeight) + R"(, 0], "attitude": [0, 0, 0, 1]},
                     {"position": [0, 0.2, 0], "attitude": [0, 0, 0, 1]},
                     {"position": [0, 0.2, 0], "attitude": [0, 0, 0, 1]},
                     {"position": [0, 0.15, 0], "attitude": [0, 0, 0, 1]},
                     {"position": [0.2, 0.1, 0], "attitude": [0, 0, 0, 1]}]})";
}

// Two anim sets over two rigs of the same shape; set 1 maps the head part to
// the chest channel instead.
std::string descriptionPhysicsLayer()
{
    // The entry for part 2 tells the maps apart: channel 4 (Head) here, channel 3 (Chest) in the
    // other. This map also carries six weights and the other none, so a null weights pointer is
    // covered too.
    const std::string map0 =
        R"({"animToPhysicsMap": {"channels": 6, "partChannels": [1, 2, 4, 5], "weights": [1, 1, 1, 1, 1, 1]}})";
    const std::string map1 = R"({"animToPhysicsMap": {"channels": 6, "partChannels": [1, 2, 3, 5]}})";
    // With a stride of 2, attributes come in pairs for each anim set: the rig at 2 x set + 0 and
    // the map at 2 x set + 1. The map of set 1 is therefore attribute 3. A new semantic must be
    // added to each pair and the stride raised with it.
    return R"({"assets": [
      {"id": 100, "rig": )" + rigJsonPhysicsLayer(1.0f) + R"(},
      {"id": 101, "rig": )" + rigJsonPhysicsLayer(0.8f) + R"(},
      {"id": 1, "networkDef": {
        "animSets": 2,
        "queuingTables": [{}],
        "outputCPTables": [[]],
        "semanticLookupTables": [{"nodeType": 9, "animSetStride": 2, "entries": {"RIG": 0, "ANIM_TO_PHYSICS_MAP": 1}},
                                 {"nodeType": 1, "entries": {}}],
        "nodes": [
          {"type": 9, "children": [1], "queuingTable": 0, "deleteInstance": "nodeShareDeleteInstanceNULL",
           "updateConnections": "nodeShareUpdateConnectionsNULL",
           "attribs": [{"objectRef": {"type": 21, "id": 100}}, )" + map0 + R"(,
                       {"objectRef": {"type": 21, "id": 101}}, )" + map1 + R"(]},
          {"type": 1, "parent": 0, "queuingTable": 0, "deleteInstance": "nodeShareDeleteInstanceNULL",
           "updateConnections": "nodeShareUpdateConnectionsNULL"}],
        "nodeNames": [{"id": 0, "name": "Network"}]}}]})";
}

// Each test gets a freshly initialised library, so registrations do not leak from one test to the
// next. The rig and network stay null until loadNetwork is called.
class PhysicsLayer : public testing::Test
{
protected:
    void SetUp() override
    {
        KR::Manager::initLibrary();
        dispatcher = KR::DispatcherBasic::create();
        // The counts are taken after the library starts and before the physics module registers,
        // so the differences seen later belong to that module alone.
        queuingBefore = KR::Manager::getNumQueuingFns();
        findBefore = KR::Manager::getNumFindGeneratingNodeForSemanticFns();
        outputBefore = KR::Manager::getNumOutputCPTasks();
        updateBefore = KR::Manager::getNumUpdateNodeConnectionsFns();
        initBefore = KR::Manager::getNumInitNodeInstanceFns();
        deleteBefore = KR::Manager::getNumDeleteNodeInstanceFns();
        conditionsBefore = KR::Manager::getNumTransitCondTypes();
        KR::registerPhysicsModule(1, &dispatcher);
        KR::Manager::allocateSemanticTables();
        KR::registerCoreTasks(dispatcher);
        KR::registerCoreAttribSemanticsWithNames();
    }

    void loadNetwork()
    {
        std::string error;
        ASSERT_TRUE(bundle.load(descriptionPhysicsLayer(), error)) << error;
        // Object 1 is the network definition in the description; it can be found by ID only after
        // the bundle has loaded.
        def = static_cast<KR::NetworkDef*>(KR::Manager::findObjectByID(1));
        ASSERT_NE(def, nullptr);
        temp = QMP::FastHeapAllocator::create(64 * 1024);
        persistent = QMP::FreelistMemoryAllocator::create();
        net = KR::Network::create(def, dispatcher, temp, persistent, &controller);
        ASSERT_NE(net, nullptr);

        // The rig definition is written to an aligned block and located in place, and the rig is
        // built on a pointer into that block. The block must therefore live as long as the rig.
        rigDefBlock = std::make_unique<AlignedBlock>(KinetraTools::writePhysicsRigDef(fourPartRig()));
        ASSERT_TRUE(reinterpret_cast<KR::PhysicsRigDef*>(rigDefBlock->data)->locate(rigDefBlock->size));
        rig = std::make_unique<FakeRig>(reinterpret_cast<KR::PhysicsRigDef*>(rigDefBlock->data), &scene);
    }

    void TearDown() override
    {
        // The pointers are null in tests that never load a network. The network goes before the
        // two allocators it was created with.
        if (net)
            net->destroy();
        if (persistent)
            QMP::FreelistMemoryAllocator::destroy(persistent);
        if (temp)
            QMP::FastHeapAllocator::destroy(temp);
        dispatcher->destroy();
        KR::Manager::termLibrary();
    }

    // Counts entries on node 0 by semantic alone, so an entry that holds a null rig counts as
    // well. This is how tests see whether setting a rig added an entry or reused one.
    uint32_t rigEntries() const
    {
        uint32_t count = 0;
        for (KR::NodeBinEntry* e = net->getNodeBin(0)->m_attributes; e; e = e->m_next)
            count += e->m_address.m_semantic == KR::ATTRIB_SEMANTIC_PHYSICS_RIG;
        return count;
    }

    uint32_t queuingBefore = 0, findBefore = 0, outputBefore = 0, updateBefore = 0, initBefore = 0,
             deleteBefore = 0, conditionsBefore = 0;
    KR::Dispatcher* dispatcher = nullptr;
    FakeController controller;
    FakeScene scene;
    KinetraTools::LoadedBundle bundle;
    std::unique_ptr<AlignedBlock> rigDefBlock;
    KR::NetworkDef* def = nullptr;
    QMP::FastHeapAllocator* temp = nullptr;
    QMP::FreelistMemoryAllocator* persistent = nullptr;
    KR::Network* net = nullptr;
    // Declared last and so destroyed first, before the definition block and the scene it was built
    // on.
    std::unique_ptr<FakeRig> rig;
};

TEST_F(PhysicsLayer, RegistersInTableOrder)
{
    // Tasks under their IDs and names.
    for (uint32_t i = 0; i < KR::kNumPhysicsTasks; ++i)
    {
        uint32_t taskID = 0;
        const char* name = KR::getPhysicsTaskName(i, &taskID);
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(dispatcher->getTaskName(taskID), name);
    }
    uint32_t first = 0;
    EXPECT_STREQ(KR::getPhysicsTaskName(0, &first), "TaskApplyPhysicsJointLimitsTransforms");
    EXPECT_EQ(first, 147u);

    // Node functions: each kind's identifiers follow the core's, in table order.
    EXPECT_EQ(KR::Manager::getNumQueuingFns(), queuingBefore + 16);
    // Function identifiers start at 1, so the first physics one is the old count plus 1 and the
    // last of the sixteen is the old count plus 16.
    EXPECT_STREQ(KR::Manager::getQueuingFnName(queuingBefore + 1), "nodePhysicsQueueUpdateTrajectory");
    EXPECT_STREQ(KR::Manager::getQueuingFnName(queuingBefore + 16), "nodeExpandLimitsQueueTrajectoryDeltaAndTransforms");
    EXPECT_EQ(KR::Manager::getNumFindGeneratingNodeForSemanticFns(), findBefore + 3);
    EXPECT_STREQ(KR::Manager::getFindGeneratingNodeForSemanticFnName(findBefore + 2),
                 "nodePhysicsGrouperFindGeneratingNodeForSemantic");
    EXPECT_EQ(KR::Manager::getNumOutputCPTasks(), outputBefore + 2);
    EXPECT_EQ(KR::Manager::getNumUpdateNodeConnectionsFns(), updateBefore + 3);
    EXPECT_STREQ(KR::Manager::getUpdateNodeConnectionsFnName(updateBefore + 1), "nodePhysicsUpdateConnections");
    EXPECT_EQ(KR::Manager::getNumInitNodeInstanceFns(), initBefore + 2);
    EXPECT_EQ(KR::Manager::getNumDeleteNodeInstanceFns(), deleteBefore + 1);
    EXPECT_STREQ(KR::Manager::getDeleteNodeInstanceFnName(deleteBefore + 1), "nodePhysicsDeleteInstance");
    uint32_t nodeFns = 0;
    // The name lookup returns null past its last entry, which ends the loop. The 27 is the sum of
    // the kinds checked above: 16 queuing, 3 find, 2 output, 3 update, 2 init and 1 delete.
    while (KR::getPhysicsNodeFnName(nodeFns))
        ++nodeFns;
    EXPECT_EQ(nodeFns, 27u);

    // Transit conditions in their order.
    ASSERT_EQ(KR::Manager::getNumTransitCondTypes(), conditionsBefore + 5);
    const uint32_t conditions[] = {614, 612, 613, 619, 620};
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(KR::Manager::getTransitCondTypeID(conditionsBefore + i), conditions[i]);

    // Attribute types and the hook.
    EXPECT_EQ(KR::Manager::getAttribDataTypeLocateFn(47), &KR::AttribDataAnimToPhysicsMap::locate);
    EXPECT_EQ(KR::Manager::getAttribDataTypeLocateFn(43), nullptr);
    EXPECT_NE(KR::Manager::getAttribDataTypeLocateFn(68), nullptr);
    EXPECT_NE(KR::Manager::getAttribDataTypeLocateFn(83), nullptr);
    // This hook is what lets a change of anim set rebind an attached rig, as a later test relies
    // on.
    EXPECT_EQ(KR::Manager::getAnimSetChangedHook(), &KR::updatePhysicsRigForAnimSet);
}


TEST_F(PhysicsLayer, RegisteredNamesLeadToTheirBodies)
{
    // Compares addresses, so a name that is registered in the right place but bound to another
    // function is caught here.
    EXPECT_EQ(KR::Manager::getQueuingFn(queuingBefore + 4), &KR::nodePhysicsQueueUpdateTransformsPrePhysics);
    EXPECT_EQ(KR::Manager::getQueuingFn(queuingBefore + 12), &KR::nodePhysicsTransitQueueTransformBuffs);
    const KR::Manager::TransitCondTypeEntry* condition = KR::Manager::findTransitCondType(619);
    ASSERT_NE(condition, nullptr);
    EXPECT_EQ(condition->update, &KR::transitConditionRigMotionUpdate);
    // The definition pointer is null, so success also shows that this locate function reads
    // nothing through it.
    KR::TransitConditionDef* noDef = nullptr;
    EXPECT_TRUE(condition->defLocate(noDef)); // nothing stored to locate
}

TEST_F(PhysicsLayer, NetworkWithoutARigAnswersNull)
{
    loadNetwork();
    EXPECT_EQ(KR::getPhysicsRig(net), nullptr);
    // Asking for a rig must not create the entry that would hold one.
    EXPECT_EQ(rigEntries(), 0u);
}

TEST_F(PhysicsLayer, SettingTheRigTwiceKeepsOneEntry)
{
    loadNetwork();
    KR::setPhysicsRig(net, rig.get());
    EXPECT_EQ(KR::getPhysicsRig(net), rig.get());
    // Attaching also binds the rig to the active anim set: its animation rig and its part map both
    // come from set 0 here.
    EXPECT_EQ(rig->getAnimRig(), net->getActiveRig());
    EXPECT_EQ(rig->getAnimToPhysicsMap(), KR::getAnimToPhysicsMap(def, 0));
    KR::setPhysicsRig(net, rig.get());
    EXPECT_EQ(rigEntries(), 1u);
    EXPECT_EQ(rig->getRefCount(), 0); // attaching is not using
    // Detaching writes null into the existing entry and does not remove it, so the count stays at
    // 1 while the lookup answers null.
    KR::setPhysicsRig(net, nullptr);
    EXPECT_EQ(rigEntries(), 1u);
    EXPECT_EQ(KR::getPhysicsRig(net), nullptr);
}

TEST_F(PhysicsLayer, NullRigOnAFreshNetworkMakesAnEntryHoldingNull)
{
    loadNetwork();
    // Null on a network with no entry still creates one, which makes a detached rig and one that
    // was never set differ in the node bin but not in the lookup.
    KR::setPhysicsRig(net, nullptr);
    EXPECT_EQ(rigEntries(), 1u);
    EXPECT_EQ(KR::getPhysicsRig(net), nullptr);
}

TEST_F(PhysicsLayer, AnimSetChangeRebindsTheRig)
{
    loadNetwork();
    KR::setPhysicsRig(net, rig.get());
    // The change itself must update the rig; no second call to setPhysicsRig is made.
    net->setActiveAnimSet(1);
    EXPECT_EQ(KR::getPhysicsRig(net), rig.get()); // found under every set
    EXPECT_EQ(rig->getAnimRig(), KR::Manager::findObjectByID(101));
    const KR::AnimToPhysicsMap* map1 = KR::getAnimToPhysicsMap(def, 1);
    ASSERT_NE(map1, nullptr);
    EXPECT_EQ(rig->getAnimToPhysicsMap(), map1);
    EXPECT_EQ(map1->getAnimIndexFromPhysicsIndex(2), 3);
    EXPECT_EQ(KR::getAnimToPhysicsMap(def, 0)->getAnimIndexFromPhysicsIndex(2), 4);
    EXPECT_EQ(map1->getWeights(), nullptr);
    EXPECT_EQ(KR::getAnimToPhysicsMap(def, 0)->getWeights()->m_numValues, 6u);
    // Going back shows that the binding follows the active set in both directions.
    net->setActiveAnimSet(0);
    EXPECT_EQ(rig->getAnimRig(), KR::Manager::findObjectByID(100));
}

TEST_F(PhysicsLayer, NoRigDefinitionAnswersNull)
{
    loadNetwork();
    // The description gives the network no physics rig definition attribute, so the lookup has to
    // answer null and not fail.
    EXPECT_EQ(KR::getPhysicsRigDef(def, 0), nullptr);
}


// ---------------------------------------------------------------------------
// Transit conditions, through the registered functions.

class PhysicsConditions : public PhysicsLayer
{
protected:
    // Zeroed storage aligned for a condition instance. Most tests skip instanceInit and use these
    // zeros as the starting state.
    struct Instance
    {
        alignas(16) uint8_t bytes[32] = {};
        KR::TransitCondition* cond() { return reinterpret_cast<KR::TransitCondition*>(bytes); }
    };

    // Every definition shares one buffer, which is cleared here. Fields must be written after this
    // call, and a pointer from an earlier call then refers to the new definition.
    KR::TransitConditionDef* makeDef(uint32_t type)
    {
        std::memset(defBytes, 0, sizeof(defBytes));
        auto* d = reinterpret_cast<KR::TransitConditionDef*>(defBytes);
        d->m_typeID = type;
        return d;
    }
    // The offset counts from the start of the definition, and offset plus size must stay within
    // the 64 bytes. Copying bytes avoids any need for a typed view of the condition's fields.
    template <typename T>
    void put(uint32_t offset, T value)
    {
        std::memcpy(defBytes + offset, &value, sizeof(T));
    }
    // Goes through the type table, so the registered function is what runs. The type in the
    // definition must be a registered one, as the lookup result is used unchecked.
    bool update(KR::TransitCondition* cond, KR::TransitConditionDef* d)
    {
        KR::Manager::findTransitCondType(d->m_typeID)->update(cond, d, net, 1);
        return cond->isSatisfied();
    }
    // At rest the parts still creep at 0.01, so a test with a threshold of 0.1 shows that rest
    // means slow and not exactly still. The loop covers the four parts of the fixture's rig.
    void setRigMoving(bool moving)
    {
        for (uint32_t i = 0; i < 4; ++i)
        {
            rig->part(i).vel = moving ? QMP::Vector3(1, 0, 0) : QMP::Vector3(0.01f, 0, 0);
            rig->part(i).angVel = QMP::Vector3(0, 0, 0);
        }
    }

    alignas(16) uint8_t defBytes[64];
};

TEST_F(PhysicsConditions, ControllerStateValueComparesAgainstTheThreshold)
{
    loadNetwork();
    KR::TransitConditionDef* d = makeDef(614);
    put<float>(36, 0.2f);
    Instance instance;
    // Flag 0 asks for a value below minus the threshold and flag 1 for one above plus the
    // threshold. With 0.2, -0.3 passes only under flag 0 and 0.3 only under flag 1. The instance
    // is shared, so each update must also clear an earlier success.
    struct Case
    {
        float value;
        uint8_t flag;
        bool satisfied;
    } cases[] = {{-0.3f, 0, true}, {-0.1f, 0, false}, {0.3f, 1, true}, {0.1f, 1, false}, {0.3f, 0, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        defBytes[40] = c.flag;
        // The network takes the state value as 32 raw bits, so the float's bit pattern is copied
        // and not converted to an integer.
        uint32_t bits;
        std::memcpy(&bits, &c.value, sizeof(bits));
        net->setCharacterStateValue(bits);
        EXPECT_EQ(update(instance.cond(), d), c.satisfied);
    }
}

TEST_F(PhysicsConditions, RigPresentAndReferencedFollowTheFlag)
{
    loadNetwork();
    Instance instance;
    KR::TransitConditionDef* d = makeDef(612);
    // A flag of 1 asks for the rig to be present. Having no entry and having an entry that holds
    // null must both fail.
    defBytes[36] = 1;
    EXPECT_FALSE(update(instance.cond(), d));
    KR::setPhysicsRig(net, nullptr); // a detached rig
    EXPECT_FALSE(update(instance.cond(), d));
    KR::setPhysicsRig(net, rig.get());
    EXPECT_TRUE(update(instance.cond(), d));

    d = makeDef(613);
    defBytes[36] = 1;
    // The rig is still attached, but attaching takes no reference, so the condition fails until
    // one is added.
    EXPECT_FALSE(update(instance.cond(), d));
    rig->addReference();
    EXPECT_TRUE(update(instance.cond(), d));
    defBytes[36] = 0;
    EXPECT_FALSE(update(instance.cond(), d));
    // Gives back the reference taken above, so the rig's count is at zero again before teardown.
    rig->removeReference();
}

TEST_F(PhysicsConditions, RigMotionWaitsForConsecutiveRestFrames)
{
    loadNetwork();
    KR::setPhysicsRig(net, rig.get());
    KR::TransitConditionDef* d = makeDef(619);
    put<float>(36, 0.1f);
    put<float>(40, 0.1f);
    put<uint32_t>(44, 3);
    defBytes[48] = 1; // wait for rest
    const KR::Manager::TransitCondTypeEntry* type = KR::Manager::findTransitCondType(619);
    Instance instance;
    // The instance is built in the local bytes, and the assertion on its address confirms that.
    // The condition reports a need of 12 bytes, well within the 32 available.
    QMP::Memory::Resource resource{instance.bytes, sizeof(instance.bytes)};
    KR::TransitCondition* cond = type->instanceInit(d, resource, net);
    ASSERT_EQ(reinterpret_cast<uint8_t*>(cond), instance.bytes);
    EXPECT_EQ(cond->m_typeID, 619u);
    EXPECT_EQ(type->instanceMemReqs(d).size, 12u);

    // Three rest frames in a row are needed. The count runs 1, 2, then 0 on the moving frame, then
    // 1, 2, 3, so only the last frame is satisfied although five of the six are at rest.
    const bool moving[] = {false, false, true, false, false, false};
    const bool expected[] = {false, false, false, false, false, true};
    for (size_t f = 0; f < std::size(moving); ++f)
    {
        SCOPED_TRACE(f);
        setRigMoving(moving[f]);
        EXPECT_EQ(update(cond, d), expected[f]);
    }
    type->reset(cond, d);
    EXPECT_FALSE(cond->isSatisfied());
    EXPECT_FALSE(update(cond, d)); // the count starts again
}

TEST_F(PhysicsConditions, RigOfNoPartsCountsAsAtRest)
{
    KinetraTools::PhysicsRigDefDesc empty;
    rigDefBlock = std::make_unique<AlignedBlock>(KinetraTools::writePhysicsRigDef(empty));
    // A trial load on a block of its own: whether an empty rig is accepted decides if there is
    // anything to test.
    if (!reinterpret_cast<KR::PhysicsRigDef*>(rigDefBlock->data)->locate(rigDefBlock->size))
        GTEST_SKIP() << "a rig of no parts is refused at load";
    loadNetwork();
    // Written again because loadNetwork has just replaced the block with the four-part definition.
    rigDefBlock = std::make_unique<AlignedBlock>(KinetraTools::writePhysicsRigDef(empty));
    ASSERT_TRUE(reinterpret_cast<KR::PhysicsRigDef*>(rigDefBlock->data)->locate(rigDefBlock->size));
    FakeRig none(reinterpret_cast<KR::PhysicsRigDef*>(rigDefBlock->data), &scene);
    KR::setPhysicsRig(net, &none);
    KR::TransitConditionDef* d = makeDef(619);
    // One rest frame is enough. The velocity thresholds stay at zero from makeDef, which does not
    // matter when there are no parts to measure.
    put<uint32_t>(44, 1);
    defBytes[48] = 1;
    Instance instance;
    EXPECT_TRUE(update(instance.cond(), d));
    // The rig is a local and ends with this test, while the network is destroyed later in
    // TearDown, so it is detached first.
    KR::setPhysicsRig(net, nullptr);
}

TEST_F(PhysicsConditions, PartDeviationWithNoDurationIsSatisfiedAtOnce)
{
    loadNetwork();
    KR::setPhysicsRig(net, rig.get());
    // Starts an update with a step of 0.25 so that the condition has a frame time to read; the
    // next line confirms that it arrived.
    net->startUpdate(0.25f, false, false, false, false);
    ASSERT_FLOAT_EQ(KR::networkFrameTimeStep(net), 0.25f);
    KR::TransitConditionDef* d = makeDef(620);
    // A required duration of 0 is met by the first update in which the deviation test passes.
    put<float>(36, 0.0f);
    put<float>(40, 0.5f); // the fake rig's deviation is 0: below
    Instance instance;
    EXPECT_TRUE(update(instance.cond(), d));
    defBytes[44] = 1; // now wait for a deviation above the threshold
    EXPECT_FALSE(update(instance.cond(), d));
    float accumulated;
    // Byte 8 of the instance holds the time gathered so far. After an update whose deviation test
    // fails it must be 0, even though the frame step is 0.25.
    std::memcpy(&accumulated, instance.bytes + 8, sizeof(accumulated));
    EXPECT_EQ(accumulated, 0.0f);
}

} // namespace
