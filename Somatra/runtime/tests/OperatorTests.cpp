// The behaviour operators' work on a fake biped rig with its behaviour body:
// impulses, freefall orientation, rolling down stairs and the physical
// constraint's joint.

#include "BodyDefFixtures.h"
#include "FakeRig.h"
#include "RuntimeFixture.h"

#include "SR/Body.h"
#include "SR/ContactFeedback.h"
#include "SR/Limb.h"
#include "SR/OperatorApplyImpulse.h"
#include "SR/OperatorContactReporter.h"
#include "SR/OperatorHit.h"
#include "SR/OperatorOrientationInFreefall.h"
#include "SR/OperatorPhysicalConstraint.h"
#include "SR/OperatorRollDownStairs.h"

#include "PhysicsLayer/PhysicsRigDef.h"
#include "PhysicsRigWriter.h"
#include "platform/physics/Joints.h"
#include "platform/physics/RecordingPhysics.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace somatratest {
namespace {

namespace pp = platform::physics;

// The fields follow the argument order of receiveImpulse, because the recorder fills them by
// position. Seven floats and three bools stand side by side, so swapping two of a kind still
// compiles but records values under the wrong names.
struct ImpulseCall
{
    int32_t part;
    QMP::Vector3 position, direction;
    float partMagnitude, partTorque, partMassExponent, bodyMagnitude, bodyAngular, bodyLinear, bodyMassExponent;
    bool positionInWorld, directionInWorld, velocityChange;
};

class RecordingRig final : public SomatraTesting::FakeRig
{
public:
    using FakeRig::FakeRig;
    void receiveImpulse(int32_t part, const QMP::Vector3& position, const QMP::Vector3& direction, float a, float b,
                        float c, float d, float e, float f, float g, bool p, bool q, bool r) override
    {
        calls.push_back({part, position, direction, a, b, c, d, e, f, g, p, q, r});
    }
    std::vector<ImpulseCall> calls;
};

// The fake access with a joint map that behaves as the kit rig's: marks,
// and a sweep releasing what was not marked since the last one.
class JointMapAccess final : public SomatraTesting::FakeRigPhysicsAccess
{
public:
    // Adding a joint that is already in the map just sets its mark again. This is how an update
    // keeps its joint alive through the next sweep.
    void addJointToMap(KR::PhysicsRig&, pp::D6Joint* joint) const override { map[joint] = true; }
    // Takes the joint out of the map without releasing it. The caller still has to release it, and
    // a later sweep can no longer do so.
    void removeJointFromMap(KR::PhysicsRig&, pp::D6Joint* joint) const override { map.erase(joint); }
    // Records the mass instead of applying it. A second call for the same part replaces the first.
    void setPartExtraMass(KR::PhysicsRig::Part& part, float mass, const QMP::Vector3& position) const override
    {
        extraMass[&part] = {mass, position};
    }
    // A joint survives one sweep per mark. After an update the mark is true, the first sweep
    // clears it, and a second sweep without another update releases the joint and drops its entry.
    void sweep() const
    {
        for (auto it = map.begin(); it != map.end();)
        {
            if (!it->second)
            {
                it->first->release();
                // Erasing invalidates the iterator, so the loop goes on from the one that erase
                // returns. The release comes first because the key is read through the old
                // iterator.
                it = map.erase(it);
            }
            else
            {
                it->second = false;
                ++it;
            }
        }
    }
    // Mutable because the access interface's functions are const, yet the tests need to see what
    // those calls did.
    mutable std::map<pp::D6Joint*, bool> map;
    mutable std::map<const KR::PhysicsRig::Part*, std::pair<float, QMP::Vector3>> extraMass;
};

class OperatorTest : public testing::Test
{
protected:
    // Binds an actor to each part of the rig and then builds the body on it. The rig is made here
    // and not in a constructor so that a derived fixture's rigDesc is the one called.
    void SetUp() override
    {
        access.kitScene = world.scene;
        access.physics = &world.physics;
        SR::setRigPhysicsAccess(&access);
        layout = SomatraTesting::bipedLayout();
        rig = std::make_unique<RecordingRig>(rigDesc(), &scene);
        for (uint32_t p = 0; p < rig->partCount(); ++p)
            access.bind(*rig, p, world.dynamicActor());
        bodyDef = std::make_unique<LocatedBodyDef>(layout.body);
        ASSERT_TRUE(bodyDef->ok);
        body = SR::Body::create(*bodyDef->def(), *rig, 0);
        ASSERT_NE(body, nullptr);
    }
    // The body is destroyed before the global access is cleared and while the rig still exists.
    // The rig and the world are members and go after this returns.
    void TearDown() override
    {
        SR::Body::destroy(body);
        SR::setRigPhysicsAccess(nullptr);
    }
    // Override this to change the rig under test. SetUp calls it once, before the parts are bound.
    virtual SomatraTesting::FakeRigDesc rigDesc() const { return SomatraTesting::bipedRigDesc(); }

    KitWorld world;
    JointMapAccess access;
    SomatraTesting::FakeScene scene;
    SomatraTesting::BipedLayout layout;
    std::unique_ptr<RecordingRig> rig;
    std::unique_ptr<LocatedBodyDef> bodyDef;
    SR::Body* body = nullptr;
};

// --- ApplyImpulse ---

SR::AttribDataOperatorApplyImpulseDef impulseDef(bool scaleByTimeStep)
{
    SR::AttribDataOperatorApplyImpulseDef def{};
    // Mode 1 is the one that reaches the rig as a velocity change, which the scaling test checks.
    def.m_impulseMode = 1;
    def.m_scaleByTimeStep = scaleByTimeStep;
    def.m_directionInWorld = 1;
    return def;
}

TEST_F(OperatorTest, ImpulseMagnitudesScaleByTheTimeStep)
{
    rig->addReference();
    const auto def = impulseDef(true);
    // Both magnitudes are passed by reference and changed in place. With scaling on and a step of
    // 1/60, the 10 becomes about 0.1667.
    float part = 10.0f, whole = 0.0f;
    ASSERT_TRUE(SR::isImpulseWanted(def, rig.get(), 1.0f / 60.0f, part, whole));
    EXPECT_FLOAT_EQ(part, 10.0f / 60.0f);
    SR::ApplyImpulseInputs in;
    in.part = 3;
    in.partMagnitude = part;
    // The direction has length 5 and must reach the rig with unit length: 3/5 = 0.6 and 4/5 = 0.8.
    in.direction = QMP::Vector3(0, 3, 4);
    SR::deliverImpulse(*rig, def, in);
    ASSERT_EQ(rig->calls.size(), 1u);
    // deliverImpulse takes the magnitude as it is. Scaling there as well would apply the time step
    // twice.
    EXPECT_FLOAT_EQ(rig->calls[0].partMagnitude, 10.0f / 60.0f);
    EXPECT_FLOAT_EQ(rig->calls[0].direction.y, 0.6f);
    EXPECT_FLOAT_EQ(rig->calls[0].direction.z, 0.8f);
    EXPECT_TRUE(rig->calls[0].velocityChange);
    EXPECT_TRUE(rig->calls[0].directionInWorld);
    EXPECT_FALSE(rig->calls[0].positionInWorld);
    rig->removeReference();
}

TEST_F(OperatorTest, NoImpulseForZeroMagnitudesOrAnUnreferencedRig)
{
    const auto def = impulseDef(false);
    // Neither magnitude is zero, so the first two refusals come from the rig: one has no
    // references and the other is null.
    float part = 5.0f, whole = 1.0f;
    EXPECT_FALSE(SR::isImpulseWanted(def, rig.get(), 1.0f, part, whole)); // nobody references the rig
    EXPECT_FALSE(SR::isImpulseWanted(def, nullptr, 1.0f, part, whole));
    rig->addReference();
    part = whole = 0.0f;
    EXPECT_FALSE(SR::isImpulseWanted(def, rig.get(), 1.0f, part, whole));
    rig->removeReference();
}

TEST_F(OperatorTest, ZeroDirectionStillReachesTheRig)
{
    SR::ApplyImpulseInputs in;
    in.bodyMagnitude = 2.0f;
    SR::deliverImpulse(*rig, impulseDef(false), in);
    ASSERT_EQ(rig->calls.size(), 1u);
    // A zero vector has no direction to normalise. It has to arrive as zero, since a division by
    // its length would give NaN and fail this comparison.
    EXPECT_EQ(rig->calls[0].direction.magnitudeSquared(), 0.0f);
    // The part was never set, so the default of -1 is passed on. The impulse then carries just a
    // body magnitude.
    EXPECT_EQ(rig->calls[0].part, -1);
}

// --- OrientationInFreefall ---

SR::AttribDataOperatorOrientationInFreefallDef freefallDef()
{
    SR::AttribDataOperatorOrientationInFreefallDef def{};
    def.m_startTime = 1.0f;
    def.m_endTime = 3.0f;
    def.m_startDuration = 0.5f;
    def.m_endDuration = 0.5f;
    // The three values differ so that a result shows which weights were at work: 10 means start,
    // 20 middle and 30 end.
    def.m_startValue = 10.0f;
    def.m_middleValue = 20.0f;
    def.m_endValue = 30.0f;
    return def;
}

TEST_F(OperatorTest, ContactResetsTheFreefallTime)
{
    EXPECT_FLOAT_EQ(SR::advanceFreefallTime(1.0f, *body, 0.5f), 1.5f);
    body->m_anyLimbInContact = true;
    EXPECT_EQ(SR::advanceFreefallTime(1.0f, *body, 0.5f), 0.0f);
    // Time 0 is a case of its own. The value is 0 and not the start value of 10, which already
    // applies at time 0.5 in the table below.
    const auto out = SR::computeFreefallOutputs(freefallDef(), 0.0f, nullptr, nullptr);
    EXPECT_EQ(out.value, 0.0f);
}

struct FreefallCase
{
    const char* name;
    float t;
    // Any negative number makes the test pass a null pointer, which stands for an input with
    // nothing connected.
    float timeToImpact; // < 0: unconnected
    bool startByImpact, endByImpact;
    float expectedValue;
    float expectedScale; // of the input vector
};

TEST(OrientationInFreefallTest, Weights)
{
    // The expected values fit w1 * start + (1 - w1 - w2) * middle + w2 * end, with the vector
    // scaled by 1 - w1 - w2. When both weights are 1 this gives 10 - 20 + 30 = 20 and a scale of
    // -1. In the last row an impact time of 0.0001 counts as no prediction, so the end value of 30
    // does not show.
    const FreefallCase cases[] = {
        {"start", 0.5f, -1.0f, false, false, 10.0f, 0.0f},        // w1 = 1
        {"middle", 2.0f, -1.0f, false, false, 20.0f, 1.0f},       // w1 = w2 = 0
        {"end", 3.5f, -1.0f, false, false, 30.0f, 0.0f},          // w2 = 1
        {"both", 1.0f, 0.2f, false, true, 40.0f - 20.0f, -1.0f},  // w1 = w2 = 1: the vector negated
        {"tiny impact time", 2.0f, 1.0e-4f, false, true, 20.0f, 1.0f}, // no prediction
    };
    auto def = SR::AttribDataOperatorOrientationInFreefallDef{};
    for (const FreefallCase& c : cases)
    {
        def = freefallDef();
        def.m_startByImpactTime = c.startByImpact;
        def.m_endByImpactTime = c.endByImpact;
        const QMP::Vector3 v(1, 2, 3);
        const float g = c.timeToImpact;
        const auto out = SR::computeFreefallOutputs(def, c.t, &v, g >= 0.0f ? &g : nullptr);
        EXPECT_FLOAT_EQ(out.value, c.expectedValue) << c.name;
        // The y component of the input is 2, so the expected output is twice the scale.
        EXPECT_FLOAT_EQ(out.vector.y, 2.0f * c.expectedScale) << c.name;
    }
    // An unconnected vector gives zero whatever the weights.
    EXPECT_EQ(SR::computeFreefallOutputs(freefallDef(), 2.0f, nullptr, nullptr).vector.magnitudeSquared(), 0.0f);
}

TEST(OrientationInFreefallTest, ZeroStartDurationSwitchesAtTheStartTime)
{
    auto def = freefallDef();
    def.m_startDuration = 0.0f;
    // With the middle and end values at zero, the result is 10 times the start weight. The test
    // therefore reads that weight directly: 1 at time 0.9, then 0 from the start time on.
    def.m_middleValue = 0.0f;
    def.m_endValue = 0.0f;
    EXPECT_FLOAT_EQ(SR::computeFreefallOutputs(def, 0.9f, nullptr, nullptr).value, 10.0f);
    EXPECT_FLOAT_EQ(SR::computeFreefallOutputs(def, 1.0f, nullptr, nullptr).value, 0.0f); // 0/0 weighs 0
    EXPECT_FLOAT_EQ(SR::computeFreefallOutputs(def, 1.1f, nullptr, nullptr).value, 0.0f);
}

// --- RollDownStairs ---

SR::AttribDataOperatorRollDownStairsDef rollDef()
{
    SR::AttribDataOperatorRollDownStairsDef def{};
    def.m_partIndex = 0;
    // Forward and backward limits are equal, so the results do not depend on which way the pelvis
    // part is facing.
    def.m_lowAngleForward = def.m_lowAngleBackward = 10.0f;
    def.m_highAngleForward = def.m_highAngleBackward = 90.0f;
    def.m_lowSlideSpeed = 0.5f;
    def.m_highSlideSpeed = 2.0f;
    def.m_lowRollSpeed = 30.0f;
    def.m_highRollSpeed = 300.0f;
    def.m_rollingThreshold = 0.5f;
    def.m_rollAmountGain = 1.0f;
    return def;
}

TEST_F(OperatorTest, ShallowSlopeRollsSidewaysWithoutPushing)
{
    // The values 0.7 and 0.9 both count as shallow, while the 0.1 used in the other tests counts
    // as steep.
    for (float s : {0.7f, 0.9f})
    {
        const auto out = SR::rollDownStairs(rollDef(), rig.get(), body, s, QMP::Vector3(1, 0, 0), 1.0f);
        EXPECT_FALSE(out.rolling);
        EXPECT_EQ(out.rollAmount, 0.0f);
        // A shallow slope still gets a roll direction of unit length. That separates it from the
        // defaults for a missing rig or body, where the direction is zero and rolling is true.
        EXPECT_NEAR(out.rollDirection.magnitude(), 1.0f, 1e-5f);
    }
    EXPECT_TRUE(access.loads.empty());
}

TEST_F(OperatorTest, RollDownStairsWithoutRigOrBodyGivesTheDefaults)
{
    // The first pass has a body but no rig, and the second has a rig but no body. The slope is
    // steep in both, so it would push if the inputs were complete.
    for (int i = 0; i < 2; ++i)
    {
        const auto out = SR::rollDownStairs(rollDef(), i ? rig.get() : nullptr, i ? nullptr : body, 0.1f,
                                            QMP::Vector3(1, 0, 0), 1.0f);
        EXPECT_EQ(out.rollAmount, 0.0f);
        EXPECT_EQ(out.rollDirection.magnitudeSquared(), 0.0f);
        EXPECT_TRUE(out.rolling);
    }
    auto def = rollDef();
    // An index equal to the part count is the first invalid one and must give the same defaults as
    // a missing rig.
    def.m_partIndex = int32_t(rig->partCount());
    EXPECT_TRUE(SR::rollDownStairs(def, rig.get(), body, 0.1f, QMP::Vector3(1, 0, 0), 1.0f).rolling);
    EXPECT_TRUE(access.loads.empty());
}

TEST_F(OperatorTest, SteepSlopeAtRestPushesIntoTheSlopeAcrossUp)
{
    // A slope going down along -y tilted towards +x: the push is horizontal.
    const QMP::Vector3 slope(0.6f, -0.8f, 0.0f);
    const auto out = SR::rollDownStairs(rollDef(), rig.get(), body, 0.1f, slope, 2.0f);
    EXPECT_FALSE(out.rolling); // not moving: motion factor 0
    const auto& load = access.loads[&rig->part(0)];
    // The push is applied as one force and one torque on the part named in the definition, not
    // spread over the body.
    EXPECT_EQ(load.forceCalls, 1u);
    EXPECT_EQ(load.torqueCalls, 1u);
    EXPECT_NEAR(load.force.y, 0.0f, 1e-5f);
    EXPECT_GT(load.force.magnitude(), 0.0f);
}

TEST_F(OperatorTest, SlidingAtTheHighSpeedStopsThePushAndRolls)
{
    const QMP::Vector3 slope(0.0f, -0.6f, 0.8f);
    // w: into the slope, perpendicular to it; move every part along w fast.
    const QMP::Vector3 up(0, 1, 0);
    // For this slope, up · slope is -0.6, so the part of up perpendicular to it is (0, 0.64,
    // 0.48). Negated and normalised, w is (0, -0.8, -0.6), and its dot product with the slope is
    // 0.
    QMP::Vector3 w = -(up - slope * slope.dot(up));
    w.normalise();
    // All parts get the same velocity, so the body as a whole moves along w. A speed of 100 is far
    // above the high slide speed of 2.
    for (uint32_t p = 0; p < rig->partCount(); ++p)
        rig->part(p).vel = w * 100.0f;
    const auto out = SR::rollDownStairs(rollDef(), rig.get(), body, 0.1f, slope, 2.0f);
    EXPECT_TRUE(out.rolling);
    EXPECT_EQ(access.loads[&rig->part(0)].force.magnitudeSquared(), 0.0f);
}

// --- PhysicalConstraint ---

class ConstraintTest : public OperatorTest
{
protected:
    void SetUp() override
    {
        OperatorTest::SetUp();
        // The first three axes are locked and the rest stay free, which the first test reads back
        // from the joint's X and Twist motions.
        def.m_lockedAxes[0] = def.m_lockedAxes[1] = def.m_lockedAxes[2] = 1;
        def.m_inertiaScale = 2.0f;
        state.m_joint = nullptr;
        // A zeroed state would name part 0, which is a real part. The -1 says that no part is
        // constrained yet.
        state.m_partIndex = -1;
        state.m_rig = nullptr;
        in.partIndex = 3;
    }
    // The joint is released first, while the access, rig and body it was made with are still in
    // place. Some tests have already released theirs, so this must also accept a state without a
    // joint.
    void TearDown() override
    {
        SR::releasePhysicalConstraintJoint(state);
        OperatorTest::TearDown();
    }
    // Actors write release lines to the same log, so a line must also mention D6Joint to be
    // counted.
    size_t countJointReleases() const
    {
        size_t n = 0;
        for (const std::string& line : world.physics.logMatching(".release"))
            n += line.find("D6Joint") != std::string::npos;
        return n;
    }
    size_t creations() const { return world.physics.logMatching("createD6Joint").size(); }
    // Stands for one frame's update. Tests change the inputs between calls to play successive
    // frames, and the state carries the joint from one call to the next.
    void update() { SR::updatePhysicalConstraint(state, def, *rig, in); }

    SR::AttribDataOperatorPhysicalConstraintDef def{};
    SR::AttribDataOperatorPhysicalConstraintState state{};
    SR::PhysicalConstraintInputs in;
};

TEST_F(ConstraintTest, ValidConstraintMakesOneJointWithTheFreeAxes)
{
    update();
    ASSERT_NE(state.m_joint, nullptr);
    EXPECT_EQ(state.m_rig, rig.get());
    EXPECT_EQ(state.m_partIndex, 3);
    EXPECT_EQ(access.map.count(state.m_joint), 1u);
    EXPECT_EQ(state.m_joint->motion(pp::D6Axis::X), pp::D6Motion::Locked);
    EXPECT_EQ(state.m_joint->motion(pp::D6Axis::Twist), pp::D6Motion::Free);
    EXPECT_FLOAT_EQ(access.inertias[&rig->part(3)].x, 2.0f);
    // The same inputs must keep the same joint. Making a new one each frame would raise the
    // creation count to 2.
    update(); // kept, not re-made
    EXPECT_EQ(creations(), 1u);
}

TEST_F(ConstraintTest, TheLimbHoldingTheConstrainedPartIsMarkedHeldAtItsEnd)
{
    // The flags are cleared first, so a flag found set afterwards must come from the update.
    for (uint32_t i = 0; i < body->getNumLimbs(); ++i)
        body->getLimb(int32_t(i))->m_endFlag = false;
    update();
    ASSERT_NE(state.m_joint, nullptr);
    uint32_t marked = 0;
    for (uint32_t i = 0; i < body->getNumLimbs(); ++i)
    {
        const SR::Limb* limb = body->getLimb(int32_t(i));
        bool holds = false;
        // The expectation is worked out from the limb's own chain of parts. A part shared by
        // several limbs should mark all of them.
        for (uint32_t k = 0; k < limb->getNumPartsInChain(); ++k)
            holds |= limb->getPhysicsRigPartIndex(k) == uint32_t(in.partIndex);
        EXPECT_EQ(limb->m_endFlag, holds) << "limb " << i;
        marked += holds;
    }
    // Without this check the test would also pass if no limb held the part, since all the flags
    // would then rightly be false.
    EXPECT_GE(marked, 1u);
}

TEST_F(ConstraintTest, InactiveReleasesInTheSameCall)
{
    update();
    in.active = false;
    update();
    EXPECT_EQ(state.m_joint, nullptr);
    EXPECT_EQ(countJointReleases(), 1u);
    // The joint must leave the map as well as being released. If its entry stayed, a later sweep
    // would release it a second time.
    EXPECT_TRUE(access.map.empty());
}

TEST_F(ConstraintTest, PartChangeReCreatesOnTheNewPart)
{
    update();
    in.partIndex = 4;
    update();
    // Moving from part 3 to part 4 releases the old joint and makes a new one in the same update,
    // so the map holds one joint and not two.
    EXPECT_EQ(countJointReleases(), 1u);
    EXPECT_EQ(creations(), 2u);
    EXPECT_EQ(state.m_partIndex, 4);
    EXPECT_EQ(access.map.size(), 1u);
}

TEST_F(ConstraintTest, PartIndexEqualToTheCountIsInvalid)
{
    in.partIndex = int32_t(rig->getNumParts());
    update();
    EXPECT_EQ(state.m_joint, nullptr);
    EXPECT_EQ(creations(), 0u);
}

TEST_F(ConstraintTest, SkippedUpdateLetsTheSweepReleaseAndTheNextUpdateMakesOneJoint)
{
    update();
    access.sweep(); // the step after the update: kept, mark cleared
    access.sweep(); // the step of the frame without an update: released here
    EXPECT_EQ(countJointReleases(), 1u);
    // Forgetting drops the pointer without releasing, because the sweep has already released that
    // joint. Calling the release function here would touch a joint that no longer exists.
    SR::forgetPhysicalConstraintJoint(state); // the next update finds the frame missed
    update();
    EXPECT_EQ(creations(), 2u);
    EXPECT_EQ(countJointReleases(), 1u); // the swept joint is not released again
    EXPECT_EQ(access.map.size(), 1u);
}

TEST_F(ConstraintTest, DeletingReleasesTheJointExactlyOnce)
{
    update();
    SR::releasePhysicalConstraintJoint(state);
    // Two sweeps are enough to release a joint still in the map: one clears the mark and the next
    // releases. The count staying at 1 shows that deleting removed the entry.
    access.sweep();
    access.sweep();
    EXPECT_EQ(countJointReleases(), 1u);
    EXPECT_EQ(state.m_joint, nullptr);
}

TEST_F(ConstraintTest, HeldObjectMassGoesToThePart)
{
    pp::RigidDynamic* object = world.dynamicActor();
    object->setMass(4.0f);
    in.object = object;
    in.objectMassFactor = 0.5f;
    update();
    ASSERT_EQ(access.extraMass.count(&rig->part(3)), 1u);
    // The part carries the object's mass times the factor, 4 * 0.5 = 2.
    EXPECT_FLOAT_EQ(access.extraMass[&rig->part(3)].first, 2.0f);
    pp::RigidActor *a0 = nullptr, *a1 = nullptr;
    state.m_joint->actors(a0, a1);
    // The held object must be the joint's first actor. The order matters to code that reads the
    // joint's frames by actor.
    EXPECT_EQ(a0, object);
}

TEST(PhysicalConstraintMathTest, ShortRotationVectorIsTheIdentity)
{
    // A vector this short has no usable axis, so the result must be exactly the identity, with w
    // equal to 1.
    const QMP::Quat q = SR::rotationVectorToQuat(QMP::Vector3(1e-8f, 0, 0));
    EXPECT_EQ(q.w, 1.0f);
    // The vector's length is the angle. A turn of pi about y has a half angle of pi/2, so y is
    // sin(pi/2) = 1.
    const QMP::Quat half = SR::rotationVectorToQuat(QMP::Vector3(0, 3.14159265f, 0));
    EXPECT_NEAR(half.y, 1.0f, 1e-6f);
}

// --- Hit operator state ---

SR::HitMessage plainHit(int32_t rigPart)
{
    SR::HitMessage m{};
    m.m_rigPartIndex = rigPart;
    m.m_shotPartImpactMagnitude = 10.0f;
    m.m_shotBodyImpactMagnitude = 5.0f;
    m.m_maxReachSpeed = 1.0f;
    m.m_impulseBalanceErrorDuration = 1.0f;
    return m;
}

TEST_F(OperatorTest, TwoHitNodesEachSeeTheMessageScaledOnce)
{
    auto makeState = [] {
        auto s = std::make_unique<SR::AttribDataOperatorHitState>();
        // The planner points to the view inside the same state object. The state is therefore held
        // by unique_ptr: copying it elsewhere would leave the pointer aimed at the old object.
        s->m_planner.m_body = &s->m_bodyView;
        s->m_lastUpdateFrame = 0;
        s->m_hitPending = false;
        return s;
    };
    auto a = makeState();
    auto b = makeState();
    const SR::HitMessage message = plainHit(5);
    const SR::HitMessage copy = message;
    // The message goes to both nodes twice. If scaling were written back to the message or built
    // up in the state, the second round would give a magnitude scaled more than once.
    for (int send = 0; send < 2; ++send)
    {
        SR::receiveHit(*a, message, body, nullptr, 1);
        SR::receiveHit(*b, message, body, nullptr, 1);
    }
    EXPECT_EQ(std::memcmp(&message, &copy, sizeof message), 0);
    const SR::Body::Scales& s = body->getScales();
    const float impulse = s.lengthScale * s.massScale / s.timeScale;
    // The reach speed is compared with a fresh scaling of the untouched message, so no formula for
    // speeds is repeated here.
    const SR::HitMessage expected = SR::scaleHitMessage(message, s);
    for (auto* state : {a.get(), b.get()})
    {
        EXPECT_TRUE(state->m_hitPending);
        EXPECT_FLOAT_EQ(state->m_incomingParams.m_shotPartImpactMagnitude, 10.0f * impulse);
        EXPECT_FLOAT_EQ(state->m_incomingParams.m_maxReachSpeed, expected.m_maxReachSpeed);
        EXPECT_EQ(state->m_incomingHit.m_rigPartIndex, 5);
        EXPECT_GE(state->m_incomingHit.m_limbIndex, 0); // the rig part's actor belongs to a limb
    }
}

TEST_F(OperatorTest, HitOnAPartOutsideTheRigFindsNoLimb)
{
    SR::AttribDataOperatorHitState state;
    state.m_planner.m_body = &state.m_bodyView;
    state.m_lastUpdateFrame = 0;
    // The index equals the part count, one past the last part. The hit is still received, but
    // without an actor or a limb to go with it.
    SR::receiveHit(state, plainHit(int32_t(rig->partCount())), body, nullptr, 1);
    EXPECT_EQ(state.m_incomingHit.m_actor, nullptr);
    EXPECT_EQ(state.m_incomingHit.m_limbIndex, -1);
}

// --- ContactReporter ---

pp::FilterResult keepUnlessWord0(pp::FilterAttributes, pp::FilterData node, pp::FilterAttributes, pp::FilterData shape,
                                 pp::PairFlags&, const void*, uint32_t)
{
    // Suppresses a pair when the two first words share a bit. With 1 on the shape, a node word of
    // 1 is suppressed, while 2 & 1 = 0 keeps the pair.
    return (node.word0 & shape.word0) ? pp::FilterResult::Suppress : pp::FilterResult::Keep;
}

class ContactReporterTest : public OperatorTest
{
protected:
    // Group 0: the left forearm and hand; group 1: both shins.
    SomatraTesting::FakeRigDesc rigDesc() const override
    {
        SomatraTesting::FakeRigDesc d = SomatraTesting::bipedRigDesc();
        d.partGroups = {{6, 7}, {12, 14}};
        return d;
    }
    void SetUp() override
    {
        OperatorTest::SetUp();
        // The set has to exist before a shape can be registered in it. TearDown destroys it before
        // the base fixture takes the rest down.
        SR::createGrabbableActorSet();
        other = world.staticActor();
        otherShape = KitWorld::shapeOf(other);
        SR::registerGrabbableShape(otherShape, &record);
        // All parts start out marked, so a test clears a mark to leave a part out.
        marked.assign(rig->partCount(), 1);
    }
    void TearDown() override
    {
        SR::destroyGrabbableActorSet();
        OperatorTest::TearDown();
    }
    // Adds a contact at the origin of the part. A report that gives the position in the part's own
    // frame should then read zero. A null shape means the registered one.
    void touch(uint32_t rigPart, float impulse, const pp::Shape* shape = nullptr,
               QMP::Vector3 normal = QMP::Vector3(0, 1, 0))
    {
        body->getPartContactInfo(rigPart)->addContact(other, shape ? shape : otherShape,
                                                      rig->part(rigPart).transform.translation, normal, impulse);
    }
    SR::ContactReport find(float minimum = 1.0f)
    {
        // The node's filter data is all zero, so the filter keeps the pair whatever the shape's
        // word holds.
        return SR::findHardestContact(*body, marked, minimum, {}, keepUnlessWord0);
    }

    int record = 1;
    pp::RigidActor* other = nullptr;
    pp::Shape* otherShape = nullptr;
    std::vector<uint8_t> marked;
};

TEST_F(ContactReporterTest, HardestPartWinsWhateverTheOrder)
{
    for (int order = 0; order < 2; ++order)
    {
        // Contacts add up over the loop. Without clearing, the first round's impulse of 5 on part
        // 6 would still compete in the second.
        body->clearPartContacts();
        // Round 0 gives part 12 an impulse of 3 and part 6 one of 5, and round 1 swaps them. A
        // search that kept the first or the last part it met would fail one of the rounds.
        touch(order ? 6 : 12, 3.0f);
        touch(order ? 12 : 6, 5.0f);
        const SR::ContactReport r = find();
        EXPECT_EQ(r.rigPart, order ? 12 : 6) << "order " << order;
        EXPECT_NEAR(r.impulse.y, 5.0f, 1e-5f);
        EXPECT_NEAR(r.position.magnitude(), 0.0f, 1e-5f); // at the part's origin
    }
}

TEST_F(ContactReporterTest, ImpulseEqualToTheMinimumIsNotReported)
{
    touch(6, 1.0f);
    // The impulse has to be strictly above the minimum: 1.0 against 1.0 reports nothing, and
    // against 0.5 it reports part 6.
    EXPECT_EQ(find(1.0f).rigPart, -1);
    EXPECT_EQ(find(0.5f).rigPart, 6);
}

TEST_F(ContactReporterTest, UnregisteredOrFilteredShapesOnlyAreNeverReported)
{
    // This actor's shape was never registered as grabbable, so its impulse of 5 must be ignored
    // although it is above the minimum.
    pp::RigidActor* stranger = world.staticActor();
    touch(6, 5.0f, KitWorld::shapeOf(stranger));
    EXPECT_EQ(find().rigPart, -1);
    otherShape->setSimulationFilterData({1, 0, 0, 0});
    body->clearPartContacts();
    touch(6, 5.0f);
    EXPECT_EQ(SR::findHardestContact(*body, marked, 1.0f, {1, 0, 0, 0}, keepUnlessWord0).rigPart, -1);
    EXPECT_EQ(SR::findHardestContact(*body, marked, 1.0f, {2, 0, 0, 0}, keepUnlessWord0).rigPart, 6);
}

TEST_F(ContactReporterTest, UnmarkedPartsAreSkippedAndAZeroNormalIsWorldX)
{
    touch(6, 5.0f, nullptr, QMP::Vector3(0, 0, 0));
    // The contact stays the same while the mark changes, so the mark alone decides whether the
    // part is reported.
    marked[6] = 0;
    EXPECT_EQ(find().rigPart, -1);
    marked[6] = 1;
    const SR::ContactReport r = find();
    ASSERT_EQ(r.rigPart, 6);
    const QMP::Matrix34 tm = rig->part(6).transform;
    // The report gives the normal in the part's frame. World x along the part's x axis is xAxis.x,
    // and along its y axis it is yAxis.x.
    EXPECT_NEAR(r.normal.x, tm.xAxis.x, 1e-5f);
    EXPECT_NEAR(r.normal.y, tm.yAxis.x, 1e-5f);
}

TEST_F(ContactReporterTest, SharedBasePartIsReportedWithTheRootLimb)
{
    touch(2, 5.0f); // the spine's last part, base of the head and both arms
    const SR::ContactReport r = find();
    ASSERT_EQ(r.rigPart, 2);
    // Several limbs share this part, so more than one could claim the contact. The root limb must
    // be the one named.
    EXPECT_TRUE(body->getLimb(r.limb)->getIsRootLimb());
}

TEST(ContactReporterDefTest, LocateRefusesBadGroupTablesAndKeepsTheBytes)
{
    struct Case
    {
        const char* name;
        int32_t count;
        uint32_t offset;
        bool ok;
    };
    // The table begins at byte 32 and the block is 40 bytes long, so two indices of 4 bytes just
    // fit and a third would end at 44. An offset of 16 would lie over the definition's own fields.
    // A count of 0 needs no table.
    const Case cases[] = {
        {"valid", 2, 32, true},          {"none", 0, 0, true},
        {"negative count", -1, 32, false}, {"over the fields", 1, 16, false},
        {"absent table", 2, 0, false},   {"past the end", 3, 32, false},
    };
    for (const Case& c : cases)
    {
        alignas(16) uint8_t bytes[40] = {};
        std::memcpy(bytes + 20, &c.count, 4);
        std::memcpy(bytes + 24, &c.offset, 4);
        const int32_t groups[2] = {0, 1};
        std::memcpy(bytes + 32, groups, 8);
        uint8_t before[40];
        std::memcpy(before, bytes, 40);
        auto* def = reinterpret_cast<SR::AttribDataOperatorContactReporterDef*>(bytes);
        ASSERT_EQ(SR::AttribDataOperatorContactReporterDef::locate(def, 40), c.ok) << c.name;
        if (!c.ok)
        {
            // A refused definition must be left as it was, so nothing may be written before all
            // the checks have passed.
            EXPECT_EQ(std::memcmp(bytes, before, 40), 0) << c.name;
            continue;
        }
        EXPECT_EQ(def->groupIndices().size(), size_t(c.count)) << c.name;
        if (c.count > 0)
        {
            EXPECT_EQ(def->groupIndices()[1], 1);
        }
        SR::AttribDataOperatorContactReporterDef::dislocate(def);
        // Dislocating must restore the fields and the table exactly. The first 16 bytes are left
        // out of the comparison.
        EXPECT_EQ(std::memcmp(bytes + 16, before + 16, 24), 0) << c.name;
    }
}

// A located reporter definition naming `groups`, in its own aligned block.
struct ReporterDef
{
    // Writes the minimum impulse, count and table offset at bytes 16, 20 and 24, then the indices
    // from byte 32. The 64-byte block has room for 8 indices, and more would be written past its
    // end.
    explicit ReporterDef(const std::vector<int32_t>& groups, float minimumImpulse = 1.0f)
    {
        const int32_t count = int32_t(groups.size());
        const uint32_t offset = 32;
        std::memcpy(bytes + 16, &minimumImpulse, 4);
        std::memcpy(bytes + 20, &count, 4);
        std::memcpy(bytes + 24, &offset, 4);
        if (!groups.empty())
            std::memcpy(bytes + 32, groups.data(), groups.size() * 4);
        ok = SR::AttribDataOperatorContactReporterDef::locate(def(), uint32_t(32 + groups.size() * 4));
    }
    SR::AttribDataOperatorContactReporterDef* def()
    {
        return reinterpret_cast<SR::AttribDataOperatorContactReporterDef*>(bytes);
    }
    alignas(16) uint8_t bytes[64] = {};
    // Callers must check this before using the definition, because a constructor cannot return the
    // result of locate.
    bool ok = false;
};

TEST_F(ContactReporterTest, OnlyPartsOfTheNamedGroupsAreReported)
{
    touch(6, 5.0f);  // group 0
    touch(12, 3.0f); // group 1
    // This is the hardest contact of the three, so it would win in any case where the groups were
    // ignored.
    touch(4, 9.0f);  // the head, in no group
    const struct
    {
        const char* name;
        std::vector<int32_t> groups;
        int32_t rigPart;
    } cases[] = {
        {"group 0", {0}, 6},
        {"group 1", {1}, 12},
        {"both groups", {1, 0}, 6},
        {"a group past the count is skipped", {2, 1}, 12},
        {"a negative group is skipped", {-1}, -1},
        {"no group", {}, -1},
    };
    // Index 2 is one past the last group and is skipped, yet group 1 after it still counts, so
    // part 12 is reported. With both groups named, part 6 wins by 5 against 3.
    for (const auto& c : cases)
    {
        ReporterDef def(c.groups);
        ASSERT_TRUE(def.ok) << c.name;
        EXPECT_EQ(SR::reportContact(*def.def(), *rig, *body, {}, keepUnlessWord0).rigPart, c.rigPart) << c.name;
    }
}

TEST(ContactReporterDefTest, GroupsOutsideTheRigDefinitionAreSkipped)
{
    KinetraTools::PhysicsRigDefDesc desc;
    desc.parts = {{"A"}, {"B"}, {"C"}, {"D"}, {"E"}};
    desc.collisionSets = {{{0, 4}, false}, {{3, 1}, true}};
    SomatraTesting::AlignedBytes block(KinetraTools::writePhysicsRigDef(desc));
    auto* rigDef = reinterpret_cast<KR::PhysicsRigDef*>(block.data);
    ASSERT_TRUE(rigDef->locate(block.size));

    ReporterDef def({1, 2, -1, 0}); // 2 and -1 name no group
    ASSERT_TRUE(def.ok);
    // Part 4 belongs to group 0 but has no slot here. Marking must stop at the end of this array
    // rather than write past it.
    uint8_t marked[4] = {}; // part 4 lies past the rig this node drives
    EXPECT_FALSE(SR::markContactReporterParts(*def.def(), *rigDef, marked));
    // Group 1 marks parts 3 and 1, and group 0 marks part 0. Part 2 is in neither group and stays
    // 0.
    const uint8_t expected[4] = {1, 1, 0, 1};
    EXPECT_EQ(std::memcmp(marked, expected, 4), 0);

    ReporterDef valid({1});
    ASSERT_TRUE(valid.ok);
    // The return value says whether all the named groups exist. The earlier call returned false
    // but still marked the parts of its valid groups.
    EXPECT_TRUE(SR::markContactReporterParts(*valid.def(), *rigDef, marked));
}

TEST(HitOperatorTest, StateCodeValues)
{
    // The values fit 0.15 + 0.1 * code, so code 2 gives 0.35 and code 3 gives 0.45.
    EXPECT_FLOAT_EQ(SR::hitReactionStateValue(0), 0.15f);
    EXPECT_FLOAT_EQ(SR::hitReactionStateValue(2), 0.35f);
    EXPECT_FLOAT_EQ(SR::hitReactionStateValue(3), 0.45f);
}

} // namespace
} // namespace somatratest
