// The operator node functions on a small network without a physics rig: the
// pins they create and what they do when the rig is missing.

#include "SR/AttribDataBehaviour.h"
#include "SR/HitMessage.h"
#include "SR/HitReactionPlanner.h"
#include "SR/OperatorApplyImpulse.h"
#include "SR/OperatorHit.h"
#include "SR/OperatorOrientationInFreefall.h"
#include "SR/OperatorPhysicalConstraint.h"
#include "SR/OperatorRegistration.h"
#include "SR/OperatorRollDownStairs.h"

#include "BodyDefFixtures.h"
#include "FakeRig.h"
#include "RuntimeFixture.h"

#include "SR/Body.h"
#include "PhysicsLayer/PhysicsLayer.h"
#include "LoadedBundle.h"
#include "KR/AttribDataTypes.h"
#include "KR/AttribSemantics.h"
#include "KR/CharacterController.h"
#include "KR/CoreRegistration.h"
#include "KR/Dispatcher.h"
#include "KR/Manager.h"
#include "KR/Message.h"
#include "KR/Network.h"
#include "KR/NetworkDef.h"
#include "KR/NodeDef.h"
#include "QMP/FastHeapAllocator.h"
#include "QMP/FreelistMemoryAllocator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace somatratest {
namespace {

// Network::create takes a controller pointer, and these tests have no character to move. The empty
// override is enough to make the class concrete, so the fixture can hold an instance and pass its
// address.
class OperatorNodeNullController : public KR::CharacterControllerInterface
{
public:
    void resetRequestedProperties() override {}
};

// Root 0 over an operator node 1 with 26 output pins and no inputs.
constexpr const char* kOperatorNetwork = R"({"assets": [
  {"id": 1, "networkDef": {
    "animSets": 1,
    "queuingTables": [{}],
    "outputCPTables": [[]],
    "semanticLookupTables": [{"nodeType": 9, "entries": {}}, {"nodeType": 1, "entries": {}}],
    "nodes": [
      {"type": 9, "children": [1], "queuingTable": 0, "deleteInstance": "nodeShareDeleteInstanceNULL",
       "updateConnections": "nodeShareUpdateConnectionsNULL"},
      {"type": 1, "parent": 0, "outputCPPins": 26, "queuingTable": 0,
       "deleteInstance": "nodeShareDeleteInstanceNULL", "updateConnections": "nodeShareUpdateConnectionsNULL"}],
    "nodeNames": [{"id": 0, "name": "Network"}]}}]})";

// Builds a live network from the definition above so that a test can call the node functions
// directly, without queuing tasks on the dispatcher. Pins and state are then read back from the
// network's own bins.
class OperatorNodeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        KR::Manager::initLibrary();
        dispatcher = KR::DispatcherBasic::create();
        KR::Manager::allocateSemanticTables();
        KR::registerCoreTasks(dispatcher);
        KR::registerCoreAttribSemanticsWithNames();
        SR::registerBehaviourAttribDataTypes();
        SR::registerBehaviourOperatorAttribDataTypes();
        SR::registerBehaviourOperatorNodeFns();
        std::string error;
        // A failed ASSERT leaves SetUp at once. Google Test then skips the test body but still
        // runs TearDown, which therefore has to cope with pointers that were not yet filled in.
        ASSERT_TRUE(bundle.load(kOperatorNetwork, error)) << error;
        // The id 1 is the one given to the asset in the JSON text above, so the two must change
        // together.
        auto* def = static_cast<KR::NetworkDef*>(KR::Manager::findObjectByID(1));
        ASSERT_NE(def, nullptr);
        temp = QMP::FastHeapAllocator::create(64 * 1024);
        persistent = QMP::FreelistMemoryAllocator::create();
        net = KR::Network::create(def, dispatcher, temp, persistent, &controller);
        ASSERT_NE(net, nullptr);
        // Node 1 is the operator node with 26 pins, so pin indices run from 0 to 25. The hit tests
        // read pin 25, the last one.
        node = def->getNodeDef(1);
        ASSERT_NE(node, nullptr);
    }
    // The network goes first because it was created with both allocators, and the library is
    // closed last. The null checks cover a SetUp that stopped early.
    void TearDown() override
    {
        if (net)
            net->destroy();
        if (persistent)
            QMP::FreelistMemoryAllocator::destroy(persistent);
        if (temp)
            QMP::FastHeapAllocator::destroy(temp);
        dispatcher->destroy();
        KR::Manager::termLibrary();
    }
    // Finds the state of node 1 for whatever target, frame or animation set it was stored under.
    // It gives null when no entry exists. The type is not checked here, so the caller must cast to
    // the state of the operator it ran.
    KR::AttribData* state() const
    {
        KR::NodeBinEntry* e = net->getAttribDataNodeBinEntry(KR::ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE, 1,
                                                             KR::kAnyTarget, KR::kAnyFrame, KR::kAnySet);
        return e ? e->m_attribDataHandle.m_attribData : nullptr;
    }

    KR::Dispatcher* dispatcher = nullptr;
    OperatorNodeNullController controller;
    KinetraTools::LoadedBundle bundle;
    QMP::FastHeapAllocator* temp = nullptr;
    QMP::FreelistMemoryAllocator* persistent = nullptr;
    KR::Network* net = nullptr;
    KR::NodeDef* node = nullptr;
};

TEST_F(OperatorNodeTest, FreefallWithoutARigWritesZerosAndKeepsTheTime)
{
    SR::nodeOperatorOrientationInFreefallInitInstance(node, net);
    auto* s = static_cast<SR::AttribDataOperatorOrientationInFreefallState*>(state());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_typeID, SR::kAttribTypeOperatorOrientationInFreefallState);
    // A value other than zero tells the cases apart: an update that reset the time would leave 0,
    // and one that advanced it would leave more than 0.5.
    s->m_timeInFreefall = 0.5f;
    auto* vector = static_cast<KR::AttribDataVector3*>(SR::nodeOperatorOrientationInFreefallOutputCPUpdate(node, 0, net));
    auto* value = static_cast<KR::AttribDataFloat*>(SR::nodeOperatorOrientationInFreefallOutputCPUpdate(node, 1, net));
    ASSERT_NE(vector, nullptr);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(vector->m_value.magnitudeSquared(), 0.0f);
    EXPECT_EQ(value->m_value, 0.0f);
    EXPECT_EQ(s->m_timeInFreefall, 0.5f);
}

TEST_F(OperatorNodeTest, ApplyImpulseAndConstraintPinsReadZeroWithoutARig)
{
    auto* out = static_cast<KR::AttribDataInt*>(SR::nodeOperatorApplyImpulseOutputCPUpdate(node, 0, net));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->m_value, 0);
    // The pin must be stamped with the current frame even when there is no rig, so its zero counts
    // as this frame's value.
    EXPECT_EQ(net->getOutputCPPin(1, 0)->m_lastUpdateFrame, net->getCurrentFrameNo());
    auto* constraint = static_cast<KR::AttribDataInt*>(SR::nodeOperatorPhysicalConstraintOutputCPUpdate(node, 0, net));
    EXPECT_EQ(constraint, static_cast<KR::AttribData*>(out)); // the same pin 0
    auto* s = static_cast<SR::AttribDataOperatorPhysicalConstraintState*>(state());
    // No init function is called in this test, so the state is expected to come from the update
    // calls themselves.
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_joint, nullptr);
    // Deleting has to work on a state whose joint was never made, which is what a node that ran
    // without a rig leaves behind.
    SR::nodeOperatorPhysicalConstraintOutputDeleteInstance(node, net, 1);
}

TEST_F(OperatorNodeTest, RollDownStairsWithoutARigGivesTheDefaults)
{
    auto* amount = static_cast<KR::AttribDataFloat*>(SR::nodeOperatorRollDownStairsOutputCPUpdate(node, 0, net));
    EXPECT_EQ(amount->m_value, 0.0f);
    // One update of pin 0 also fills pin 2. The flag defaults to true here, the same default that
    // rollDownStairs returns when its rig or body is absent.
    EXPECT_EQ(static_cast<KR::AttribDataBool*>(net->getOutputCPPin(1, 2)->m_attribDataHandle.m_attribData)->m_value,
              1);
}

// A message record with its payload behind it, so the payload offset reaches.
struct alignas(16) HitMessageBlock
{
    KR::Message message;
    uint8_t pad[12];
    // Must be at least as large as SR::HitMessage, because makeMessage copies the whole struct in
    // without checking the size.
    uint8_t data[200];
};

// The claimed size is separate from the bytes copied. A test can thus announce a payload one byte
// short while the block still holds a complete message, and the refusal then depends on the size
// alone.
void makeMessage(HitMessageBlock& block, const SR::HitMessage& hit, uint32_t size)
{
    std::memset(block.data, 0, sizeof block.data);
    std::memcpy(block.data, &hit, sizeof hit);
    block.message.m_id = 0;
    block.message.m_status = 0;
    block.message.m_data.set(block.data);
    block.message.m_dataSize = size;
    block.message.m_type = SR::kMessageTypeHit;
}

TEST_F(OperatorNodeTest, HitNodeTakesWellFormedMessagesOnly)
{
    SR::nodeOperatorHitInitInstance(node, net);
    auto* s = static_cast<SR::AttribDataOperatorHitState*>(state());
    ASSERT_NE(s, nullptr);
    // Init alone must give the pins their data, before any update has run. Pin numbers are
    // streamed so that a failure names the pin.
    for (uint16_t pin = 0; pin < SR::kOperatorHitNumOutputs; ++pin)
        EXPECT_NE(net->getOutputCPPin(1, pin)->m_attribDataHandle.m_attribData, nullptr) << pin;

    SR::HitMessage hit{};
    // A negative part index must be refused although the size is right: the handler returns 0 and
    // leaves no hit pending.
    hit.m_rigPartIndex = -1;
    HitMessageBlock block;
    makeMessage(block, hit, sizeof hit);
    EXPECT_EQ(SR::nodeOperatorHitMessageHandler(&block.message, 1, net), 0u);
    EXPECT_FALSE(s->m_hitPending);
    hit.m_rigPartIndex = 2;
    // Here the part index is valid and the size is one byte short, so the second refusal can come
    // only from the size check.
    makeMessage(block, hit, sizeof hit - 1);
    EXPECT_EQ(SR::nodeOperatorHitMessageHandler(&block.message, 1, net), 0u);
    EXPECT_FALSE(s->m_hitPending);

    hit.m_shotPartImpactMagnitude = 7.0f;
    makeMessage(block, hit, sizeof hit);
    EXPECT_EQ(SR::nodeOperatorHitMessageHandler(&block.message, 1, net), 1u);
    EXPECT_TRUE(s->m_hitPending);
    EXPECT_EQ(s->m_incomingHit.m_rigPartIndex, 2);
    // The handler must not write to the payload, since other nodes may be given the same message.
    // Scaling has to happen on a copy.
    EXPECT_EQ(std::memcmp(block.data, &hit, sizeof hit), 0);

    // Without a rig the planner does not run; the outputs are published.
    auto* reaction = static_cast<KR::AttribDataFloat*>(SR::nodeOperatorHitOutputCPUpdate(node, 25, net));
    // 0.15 is what hitReactionStateValue gives for state code 0.
    EXPECT_FLOAT_EQ(reaction->m_value, 0.15f);
    // The pending hit is used up even though no planner ran. It does not wait for a rig to appear
    // later.
    EXPECT_FALSE(s->m_hitPending);
    EXPECT_EQ(static_cast<KR::AttribDataInt*>(net->getOutputCPPin(1, 2)->m_attribDataHandle.m_attribData)->m_value,
              -1);
}

// The same network driving a fake biped rig with its behaviour body.
class HitNodeOnRigTest : public OperatorNodeTest
{
protected:
    // Keeps the part and the two magnitudes of an impulse and drops the other arguments. The
    // number of entries shows how often the node delivered.
    class RecordingRig final : public SomatraTesting::FakeRig
    {
    public:
        using FakeRig::FakeRig;
        void receiveImpulse(int32_t part, const QMP::Vector3&, const QMP::Vector3&, float partMagnitude, float,
                            float, float bodyMagnitude, float, float, float, bool, bool, bool) override
        {
            calls.push_back({part, partMagnitude, bodyMagnitude});
        }
        struct Call
        {
            int32_t part;
            float partMagnitude, bodyMagnitude;
        };
        std::vector<Call> calls;
    };

    // The base fixture runs first because the rig is attached to its network. The rig is handed
    // over only after its parts are bound to actors and the body is built on it.
    void SetUp() override
    {
        OperatorNodeTest::SetUp();
        access.kitScene = world.scene;
        SR::setRigPhysicsAccess(&access);
        rig = std::make_unique<RecordingRig>(SomatraTesting::bipedRigDesc(), &scene);
        for (uint32_t p = 0; p < rig->partCount(); ++p)
            access.bind(*rig, p, world.dynamicActor());
        bodyDef = std::make_unique<LocatedBodyDef>(SomatraTesting::bipedLayout().body);
        ASSERT_TRUE(bodyDef->ok);
        body = SR::Body::create(*bodyDef->def(), *rig, 0);
        ASSERT_NE(body, nullptr);
        KR::setPhysicsRig(net, rig.get());
        // The planner needs a time step above zero to run, so a usual 60 Hz step is set for the
        // tests that do not choose their own.
        scene.setNextPhysicsTimeStep(1.0f / 60.0f);
    }
    // The rig is detached and the body destroyed while the rig object still exists. The access
    // pointer is global, so it is cleared before the member it points to goes away.
    void TearDown() override
    {
        KR::setPhysicsRig(net, nullptr);
        SR::Body::destroy(body);
        SR::setRigPhysicsAccess(nullptr);
        OperatorNodeTest::TearDown();
    }
    float pinFloat(uint16_t pin) const
    {
        return static_cast<KR::AttribDataFloat*>(net->getOutputCPPin(1, pin)->m_attribDataHandle.m_attribData)->m_value;
    }
    // Runs one update of the hit node at frame n. Asking for pin 0 refreshes the others too, which
    // is why the tests read pins 14 and 25 straight afterwards. The numbers must follow one
    // another, because a gap counts as missed frames.
    void frame(uint32_t n)
    {
        net->setCurrentFrameNo(n);
        SR::nodeOperatorHitOutputCPUpdate(node, 0, net);
    }

    KitWorld world;
    SomatraTesting::FakeRigPhysicsAccess access;
    SomatraTesting::FakeScene scene;
    std::unique_ptr<RecordingRig> rig;
    std::unique_ptr<LocatedBodyDef> bodyDef;
    SR::Body* body = nullptr;
};

TEST_F(HitNodeOnRigTest, ImpulseIsDeliveredOnceTheUpdateAfterTheHit)
{
    // Hit ids come from a counter shared by all tests in the process. Without the reset, the
    // expected id of 1 would depend on which tests ran earlier.
    SR::resetHitIDs();
    net->setCurrentFrameNo(1);
    SR::nodeOperatorHitInitInstance(node, net);
    auto* s = static_cast<SR::AttribDataOperatorHitState*>(state());
    SR::HitMessage hit{};
    hit.m_rigPartIndex = 6;
    hit.m_shotPartImpactMagnitude = 10.0f;
    hit.m_impulseBalanceErrorDuration = 1.0f;
    hit.m_shotImpulseYield = 0.25f;
    hit.m_impulseYieldDuration = 1.0f;
    HitMessageBlock block;
    makeMessage(block, hit, sizeof hit);
    ASSERT_EQ(SR::nodeOperatorHitMessageHandler(&block.message, 1, net), 1u);
    frame(1);
    ASSERT_EQ(s->m_planner.m_numHits, 1);
    EXPECT_EQ(s->m_planner.m_hits[0].m_hitID, 1);
    EXPECT_TRUE(rig->calls.empty()); // the hit is not yet older than 0
    // The 0.75 equals 1 minus the yield of 0.25 in the message. It is published in the update that
    // takes the hit, before the impulse itself is delivered.
    EXPECT_FLOAT_EQ(pinFloat(14), 0.75f);
    frame(2);
    ASSERT_EQ(rig->calls.size(), 1u);
    const SR::Body::Scales& sc = body->getScales();
    // The message holds 10 in unscaled units. An impulse is mass times length over time, so the
    // body's scales enter as lengthScale * massScale / timeScale.
    EXPECT_FLOAT_EQ(rig->calls[0].partMagnitude, 10.0f * sc.lengthScale * sc.massScale / sc.timeScale);
    EXPECT_EQ(rig->calls[0].part, 6);
    frame(3);
    // A third update must not deliver the impulse again, although the hit stays in the planner.
    EXPECT_EQ(rig->calls.size(), 1u);
    EXPECT_FLOAT_EQ(pinFloat(25), 0.15f);

    // No physics step this frame: the planner waits, the outputs stay.
    scene.setNextPhysicsTimeStep(0.0f);
    // The ages are compared exactly, so even a tiny advance during a zero step would fail the
    // test.
    const float age = s->m_planner.m_hits[0].m_age;
    frame(4);
    EXPECT_EQ(s->m_planner.m_hits[0].m_age, age);
    EXPECT_FLOAT_EQ(pinFloat(14), 0.75f);
}

TEST_F(HitNodeOnRigTest, MissedFramesStartTheReactionAfresh)
{
    net->setCurrentFrameNo(1);
    SR::nodeOperatorHitInitInstance(node, net);
    auto* s = static_cast<SR::AttribDataOperatorHitState*>(state());
    SR::HitMessage hit{};
    hit.m_rigPartIndex = 6;
    // A duration of 5 is far longer than a few steps of 1/60. When the planner is empty at frame
    // 5, the cause is the gap in frame numbers and not this duration running out.
    hit.m_impulseBalanceErrorDuration = 5.0f;
    HitMessageBlock block;
    makeMessage(block, hit, sizeof hit);
    SR::nodeOperatorHitMessageHandler(&block.message, 1, net);
    frame(1);
    ASSERT_EQ(s->m_planner.m_numHits, 1);
    frame(5); // frames 2 to 4 missed
    EXPECT_EQ(s->m_planner.m_numHits, 0);
}

} // namespace
} // namespace somatratest
