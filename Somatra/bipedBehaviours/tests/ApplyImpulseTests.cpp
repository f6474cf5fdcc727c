/*
 * Checks how requested pushes become forces and torques on the parts of a character's physics rig.
 * Most tests fill an input record by hand, pass it to applyImpulses and read back the loads that
 * the access object has recorded under the part's address. The last test starts further up: it
 * fills free-fall parameters and a body state in a whole network, runs one update pass and looks
 * for the resulting torque in the same record. That record outlives a single call, so it is
 * cleared before a new measurement.
 */
#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Hazard/HazardLogic.h"
#include "QMBipedBehaviours/Network/Modules.h"

#include "BipedNetworkFixture.h"

#include "QMBipedBehaviours/Network/Library.h"
#include "SR/Character.h"

#include "SR/Body.h"
#include "SR/Limb.h"
#include "BipedTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace QMBipedBehaviours;
using QMP::Vector3;
using somatratest::expectNear;

namespace {

class ApplyImpulseTest : public somatratest::BipedFixture
{
protected:
    void SetUp() override
    {
        BipedFixture::SetUp();
        body = createBody();
        ASSERT_NE(body, nullptr);
        network = std::make_unique<MyNetwork>(1u);
        network->create(nullptr, -1);
        network->bindLimbsFrom(*bodyDef->def(), body);
        // A copy, taken after create and bindLimbsFrom so that it holds what they wrote. The tests
        // change totalMass in this copy and leave the network's own data alone.
        data = *network->data();
        // Parts of different masses, so that mass-weighted and equal shares
        // differ.
        data.totalMass = 0.0f;
        for (uint32_t p = 0; p < rig->getNumParts(); ++p)
        {
            // Masses run 1, 2, 3 and so on. With three parts the total would be 6 and the shares
            // 1/6, 1/3 and 1/2, so an equal split of 1/3 would show up as a mismatch.
            part(p).mass = 1.0f + float(p);
            data.totalMass += part(p).mass;
        }
    }
    void TearDown() override
    {
        // The network was bound to the body's limbs, so it goes first, while the body still
        // exists.
        network.reset();
        SR::Body::destroy(body);
        BipedFixture::TearDown();
    }
    SomatraTesting::FakePart& part(uint32_t i) { return *static_cast<SomatraTesting::FakePart*>(rig->getPart(int32_t(i))); }
    const SomatraTesting::FakeRigPhysicsAccess::PartLoads& load(const KR::PhysicsRig::Part* p)
    {
        // Indexing adds an empty entry for a part that has none. Tests that check that a part got
        // no load must therefore query access.loads itself, and a returned reference must not be
        // used after the next apply, which clears the record.
        return access.loads[p];
    }
    void apply(const ApplyImpulseInputs& in)
    {
        access.loads.clear();
        applyImpulses(in, *body, data, access);
    }
    // Needs at least one spine; the test that uses it asserts data.numSpines first.
    SR::Limb& spine() { return *body->getLimb(data.spineLimbIndices[0]); }

    SR::Body* body = nullptr;
    std::unique_ptr<MyNetwork> network;
    MyNetworkData data;
};

ImpulseRequest onePartPush()
{
    ImpulseRequest r;
    r.position = {0.0f, 0.1f, 0.0f};
    r.direction = {1.0f, 0.0f, 0.0f};
    r.magnitude = 2.0f;
    r.angularMultiplier = 1.0f;
    r.limbIndex = 0;
    r.partIndex = 0;
    r.positionInWorldSpace = true;
    r.directionInWorldSpace = true;
    return r;
}

// An importance of 0 switches the request off, while 0.3 and 1 both give the full force of 2 along
// x. A scaled result would be 0.6 for the middle case.
TEST_F(ApplyImpulseTest, ImportanceGatesButDoesNotScale)
{
    ApplyImpulseInputs in;
    in.impulses[0] = onePartPush();
    const KR::PhysicsRig::Part* target = body->getLimb(0)->getPart(0);
    Vector3 forces[3];
    const float importances[3] = {0.0f, 0.3f, 1.0f};
    for (int i = 0; i < 3; ++i)
    {
        in.impulsesImportance[0] = importances[i];
        apply(in);
        forces[i] = load(target).force;
    }
    expectNear(forces[0], {});
    expectNear(forces[1], {2.0f, 0.0f, 0.0f});
    expectNear(forces[2], forces[1]);
}

TEST_F(ApplyImpulseTest, BothSinglePartFormsAgreeWithAMultiplierOfOne)
{
    ApplyImpulseInputs in;
    in.impulses[0] = onePartPush();
    in.impulsesImportance[0] = 1.0f;
    const KR::PhysicsRig::Part* target = body->getLimb(0)->getPart(0);
    apply(in);
    // Force and torque are copied by value because the second apply clears the entries they come
    // from.
    const Vector3 force = load(target).force;
    const Vector3 torque = load(target).torque;
    in.impulses[0].applyAtPosition = true;
    apply(in);
    expectNear(load(target).force, force);
    expectNear(load(target).torque, torque);
    // Guards the comparison above: two torques of zero would agree as well.
    EXPECT_GT(torque.magnitude(), 0.0f);
}

// A limbIndex of -1 addresses the whole body, and applyAtPosition then chooses between two ways of
// sharing. When set, a part gets the full 3 along y whatever its mass; when clear, it gets 3 times
// its share of the total mass, so masses 1, 2 and 3 would get 0.5, 1 and 1.5.
TEST_F(ApplyImpulseTest, WholeBodyVelocityChangeIsTheSameForEveryPart)
{
    ApplyImpulseInputs in;
    in.impulses[1].direction = {0.0f, 1.0f, 0.0f};
    in.impulses[1].magnitude = 3.0f;
    in.impulses[1].limbIndex = -1;
    in.impulsesImportance[1] = 1.0f;
    for (const bool velocityChange : {true, false})
    {
        in.impulses[1].applyAtPosition = velocityChange;
        apply(in);
        for (uint32_t p = 0; p < rig->getNumParts(); ++p)
        {
            const float share = velocityChange ? 1.0f : part(p).mass / data.totalMass;
            expectNear(load(&part(p)).force, {0.0f, 3.0f * share, 0.0f});
        }
    }
}

TEST_F(ApplyImpulseTest, RequestsForLimbsOrPartsTheBodyLacksAreIgnored)
{
    struct Case
    {
        int32_t limb;
        int32_t part;
    };
    // The first limb index is exactly one past the last limb, the nearest value that must be
    // refused. The second case asks for a whole limb, so the limb index alone has to stop it.
    const Case cases[] = {{int32_t(body->getNumLimbs()), 0}, {1000000, -1}, {0, 1000000}, {0, 64}};
    for (const Case& c : cases)
    {
        ApplyImpulseInputs in;
        in.impulses[0] = onePartPush();
        in.impulses[0].limbIndex = c.limb;
        in.impulses[0].partIndex = c.part;
        in.impulsesImportance[0] = 1.0f;
        apply(in);
        EXPECT_TRUE(access.loads.empty()) << c.limb << " " << c.part;
    }
}

TEST_F(ApplyImpulseTest, PartsThatAreNotRigidBodiesAreSkipped)
{
    const KR::PhysicsRig::Part* first = body->getLimb(0)->getPart(0);
    // The access is bound by the part's index in the rig, which need not equal its index in the
    // limb, hence the lookup.
    const uint32_t rigIndex = body->getLimb(0)->getPhysicsRigPartIndex(0);
    access.bind(*rig, rigIndex, world.staticActor());
    ApplyImpulseInputs in;
    in.impulses[0] = onePartPush();
    in.impulses[0].partIndex = -1; // the whole limb
    in.impulsesImportance[0] = 1.0f;
    apply(in);
    EXPECT_EQ(access.loads.count(first), 0u);
    EXPECT_GT(access.loads.size(), 0u); // the limb's other parts
}

TEST_F(ApplyImpulseTest, PelvisChestAndBodyLoads)
{
    ASSERT_GT(data.numSpines, 0u);
    const KR::PhysicsRig::Part* pelvis = spine().getPart(0);
    // Pelvis and chest are the two ends of the first spine's chain. Both loads go out in one call,
    // and the checks read force on one end and torque on the other.
    const KR::PhysicsRig::Part* chest = spine().getPart(spine().getNumPartsInChain() - 1);
    ApplyImpulseInputs in;
    in.pelvisForce.linear = {1.0f, 0.0f, 0.0f};
    in.pelvisForceImportance = 1.0f;
    in.chestImpulse.angular = {0.0f, 0.0f, 2.0f};
    in.chestImpulseImportance = 1.0f;
    apply(in);
    expectNear(load(pelvis).force, {1.0f, 0.0f, 0.0f});
    expectNear(load(chest).torque, {0.0f, 0.0f, 2.0f});

    // The whole-body impulse acts as the whole-body force does: shares of the
    // angular load by part mass.
    for (const bool impulse : {true, false})
    {
        ApplyImpulseInputs b;
        ForceRecord& r = impulse ? b.bodyImpulse : b.bodyForce;
        (impulse ? b.bodyImpulseImportance : b.bodyForceImportance) = 1.0f;
        r.angular = {0.0f, 6.0f, 0.0f};
        apply(b);
        Vector3 torque;
        for (uint32_t p = 0; p < rig->getNumParts(); ++p)
            torque = torque + load(&part(p)).torque;
        // Shares of mass over total mass add up to 1, so the parts' torques add up to the
        // requested 6 about y. The tolerance covers rounding in the sum.
        expectNear(torque, {0.0f, 6.0f, 0.0f}, 1e-4f);
    }
}

// The modules in a network on a character: a falling, turning body asks for
// a whole-body turn, which apply-impulse puts on the rig.
class FreeFallOnTheRigTest : public somatratest::BipedNetworkFixture
{
};

TEST_F(FreeFallOnTheRigTest, TheFreeFallsTurnReachesTheRigThroughApplyImpulse)
{
    const int32_t hazardManagement = network->hazardManagement()->getNetworkIndex();
    const int32_t freeFall = network->hazardManagement()->freeFallManagement()->getNetworkIndex();
    const int32_t applyImpulse = network->applyImpulse()->getNetworkIndex();
    for (const int32_t id : {hazardManagement, freeFall, applyImpulse})
        network->enableModule(id);
    EXPECT_EQ(network->hazardManagement()->block<kBlockData>()->timeHorizon, network->data()->timeScale);

    // The free-fall interface's parameters reach the module through its input
    // junction.
    FreeFallBehaviourInterfaceOutputs& in = *network->freeFallBehaviourInterface()->block<kBlockOutputs>();
    in.freeFallParameters.orientationOffset = QMP::Quat::identity();
    in.freeFallParameters.angularDamping = 2.0f;
    in.freeFallParameters.orientationWeight = 1.0f;
    in.freeFallParameters.startOrientationTime = -1.0f;
    in.freeFallParameters.stopOrientationTime = 10.0f;
    in.freeFallParameters.bodyAxisA = 6;
    in.freeFallParameters.bodyAxisB = 6;
    // The parameters count only with an importance; the values above are written to the
    // interface's outputs, not to the module.
    in.freeFallParametersImportance = 1.0f;
    HazardManagementFeedbackInputs& hmfb = *network->hazardManagement()->block<kBlockFeedbackInputs>();
    hmfb.pelvisTM = QMP::Matrix34();
    hmfb.chestTM = QMP::Matrix34();
    hmfb.bodyDynamicState = DynamicState(60.0f);
    hmfb.bodyDynamicState.setVelocity({0.0f, -3.0f, 0.0f});
    // The body falls along -y and spins at +1 about z, so damping must show as a negative torque
    // about z.
    hmfb.bodyDynamicState.setAngularVelocity({0.0f, 0.0f, 1.0f});

    access.loads.clear();
    // A single pass has to carry the request from the free-fall module to the rig, as nothing is
    // run again before the loads are read.
    network->runUpdatePass(1.0f / 60.0f);
    const FreeFallManagementOutputs& out = *network->hazardManagement()->freeFallManagement()->block<kBlockOutputs>();
    ASSERT_EQ(out.bodyForceImportance, 1.0f);
    EXPECT_LT(out.bodyForce.angular.z, 0.0f); // damping the spin
    Vector3 torque;
    for (uint32_t p = 0; p < rig->getNumParts(); ++p)
        torque = torque + access.loads[rig->getPart(int32_t(p))].torque;
    EXPECT_LT(torque.z, 0.0f);
    EXPECT_NEAR(torque.x, 0.0f, 1e-4f);
}

} // namespace
