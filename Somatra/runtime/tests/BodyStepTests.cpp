// The body's per-step control on the fake biped: limb drives and IK targets,
// gravity compensation, soft and coupled limits and end constraints.

#include "RuntimeFixture.h"

#include "SR/BodyDef.h"
#include "SR/EndConstraint.h"
#include "SR/GravityCompensation.h"
#include "SR/Limb.h"
#include "SR/LimbIK.h"
#include "SR/TwistSwing.h"

#include "platform/physics/Joints.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <span>
#include <string>

namespace somatratest {
namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr uint32_t kArm = 2;        // Arm_0: parts 2, 5, 6, 7; joints 4, 5, 6
constexpr uint32_t kHandPart = 7;
constexpr uint32_t kForearmPart = 6;

QMP::Quat axisAngle(const QMP::Vector3& axis, float angle)
{
    const float s = std::sin(0.5f * angle);
    return QMP::Quat{axis.x * s, axis.y * s, axis.z * s, std::cos(0.5f * angle)};
}

float quatAngle(const QMP::Quat& a, const QMP::Quat& b)
{
    float c = std::fabs(a.dot(b));
    c = c > 1.0f ? 1.0f : c;
    return 2.0f * std::acos(c);
}

class BodyStepTests : public BipedFixture
{
protected:
    void SetUp() override
    {
        BipedFixture::SetUp();
        access.physics = &world.physics;
    }
    void TearDown() override
    {
        SR::Body::destroy(body);
        BipedFixture::TearDown();
    }
    // Rebuilds the definition from `layout` (after a test changed it) and
    // makes the body with only the given features on.
    void make(uint32_t features = 0xFFFFFFFFu)
    {
        bodyDef = std::make_unique<LocatedBodyDef>(layout.body);
        ASSERT_TRUE(bodyDef->ok);
        body = createBody();
        ASSERT_NE(body, nullptr);
        body->m_featureFlags = features;
    }
    SR::Limb& limb(uint32_t i) { return *body->getLimb(int32_t(i)); }
    KR::PhysicsRig::Joint& joint(uint32_t j) { return *rig->getJoint(int32_t(j)); }
    SomatraTesting::FakeRigPhysicsAccess::JointDrive& drive(uint32_t j) { return access.drives[&joint(j)]; }
    // Only limb i takes part in the limb pass.
    void onlyLimb(uint32_t i)
    {
        for (uint32_t l = 0; l < body->getNumLimbs(); ++l)
            limb(l).m_enabled = l == i;
    }
    // Turns the arm's forearm (and the hand with it) about `axis` at the
    // elbow, in the fake rig, and refreshes the limb.
    QMP::Quat bendElbow(const QMP::Vector3& axis, float angle)
    {
        const QMP::Quat q = axisAngle(axis, angle);
        SomatraTesting::FakePart& forearm = rig->part(kForearmPart);
        SomatraTesting::FakePart& hand = rig->part(kHandPart);
        forearm.transform.fromQuat(q);
        forearm.transform.translation = rig->part(5).transform.translation + QMP::Vector3{-0.3f, 0.0f, 0.0f};
        hand.transform.fromQuat(q);
        hand.transform.translation = forearm.transform.translation + q.rotateVector({-0.25f, 0.0f, 0.0f});
        limb(kArm).update(0.0f);
        return q;
    }

    SR::Body* body = nullptr;
};

constexpr uint32_t kNoFeatures = 0;
constexpr uint32_t feature(uint32_t k)
{
    return 0x80000000u >> k;
}

TEST_F(BodyStepTests, FeatureKIsBit31MinusK)
{
    make(kNoFeatures);
    for (uint32_t k = 0; k < 4; ++k)
    {
        body->m_featureFlags = 0x80000000u >> k;
        for (uint32_t f = 0; f < 4; ++f)
            EXPECT_EQ(body->getFeature(f), f == k) << "word " << std::hex << body->m_featureFlags << " feature " << f;
    }
}

struct LimitCase
{
    const char* name;
    QMP::Vector3 v; // lower twist, second swing, first swing, upper twist
    float lowerTwist, upperTwist, swing1, swing2;
    bool hinge;
};

TEST_F(BodyStepTests, SetJointLimitsConvertsToQuarterAngleTangents)
{
    make();
    const LimitCase cases[] = {
        {"cone", {-0.4f, 0.6f, 0.8f, 1.2f}, std::tan(-1.2f / 4), std::tan(0.4f / 4), std::tan(0.6f / 4),
         std::tan(0.8f / 4), false},
        {"one swing", {-0.4f, 0.6f, 0.0f, 0.2f}, std::tan(-0.2f / 4), std::tan(0.4f / 4), std::tan(0.6f / 4), 0.0f,
         false},
        {"hinge", {-1.0f, 0.0f, 0.0f, 1.0f}, std::tan(-0.25f), std::tan(0.25f), 0.0f, 0.0f, true},
    };
    SR::LimbIK& ik = limb(kArm).getIK();
    for (const LimitCase& c : cases)
    {
        ik.setJointLimits(1, c.v);
        const QMRU::IKJointParams& record = ik.getParams()->joints[1];
        EXPECT_NEAR(record.limits.lowerTwist, c.lowerTwist, 1e-6f) << c.name;
        EXPECT_NEAR(record.limits.upperTwist, c.upperTwist, 1e-6f) << c.name;
        EXPECT_NEAR(record.limits.swingLimit1, c.swing1, 1e-6f) << c.name;
        EXPECT_NEAR(record.limits.swingLimit2, c.swing2, 1e-6f) << c.name;
        EXPECT_EQ(record.isHinge != 0, c.hinge) << c.name;
        EXPECT_EQ(ik.getLimitCopy(1).upperTwist, record.limits.upperTwist) << c.name;
    }
}

TEST_F(BodyStepTests, ScaleJointLimitsScalesTheLastSetLimits)
{
    make();
    SR::LimbIK& ik = limb(kArm).getIK();
    ik.setJointLimits(2, {-0.4f, 0.6f, 0.8f, 1.2f});
    ik.scaleJointLimits(2, 0.5f);
    const QMRU::JointLimits::Params& limits = ik.getParams()->joints[2].limits;
    EXPECT_FLOAT_EQ(limits.upperTwist, 0.5f * std::tan(0.1f));
    EXPECT_FLOAT_EQ(limits.swingLimit2, 0.5f * std::tan(0.2f));
    ik.scaleJointLimits(2, 1.0f);
    EXPECT_FLOAT_EQ(limits.swingLimit2, std::tan(0.2f));
}

TEST_F(BodyStepTests, WithoutEndWeightsOnlyTheDrivesAreSet)
{
    make(kNoFeatures);
    onlyLimb(kArm);
    float* e = limb(kArm).m_effectorA.words;
    e[40] = e[41] = e[42] = 0.0f;
    e[45] = 400.0f;
    e[46] = 20.0f;
    access.driveScales[&joint(5)] = {2.0f, 1.0f, 1.0f};
    body->prePhysicsStep(kDt, nullptr);
    EXPECT_FLOAT_EQ(drive(4).stiffness, 400.0f);
    EXPECT_FLOAT_EQ(drive(5).stiffness, 800.0f);
    EXPECT_FLOAT_EQ(drive(4).damping, 20.0f);
    for (uint32_t j = 4; j <= 6; ++j)
        EXPECT_EQ(drive(j).targetWrites, 0u) << "joint " << j;
    EXPECT_FLOAT_EQ(limb(kArm).m_previousStiffness, 400.0f);
}

TEST_F(BodyStepTests, EndJointOfArmsAndLegsIsDampedHarderAndYieldsLess)
{
    make(kNoFeatures);
    for (uint32_t l = 0; l < body->getNumLimbs(); ++l)
    {
        float* e = limb(l).m_effectorA.words;
        e[40] = e[41] = e[42] = 0.0f;
        e[46] = 10.0f;
        e[48] = 1.0f;
        e[49] = 1.0f; // no time factor
    }
    body->prePhysicsStep(kDt, nullptr);
    struct Case
    {
        uint32_t joint;
        float damping, compliance;
    };
    // Arm_0 ends at joint 6, Leg_0 at 11, the head at 3 and the spine at 1.
    const Case cases[] = {{5, 10.0f, 1.0f}, {6, 30.0f, 0.75f}, {10, 10.0f, 1.0f}, {11, 30.0f, 0.75f},
                          {3, 10.0f, 1.0f}, {1, 10.0f, 1.0f}};
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(drive(c.joint).damping, c.damping) << "joint " << c.joint;
        EXPECT_FLOAT_EQ(drive(c.joint).externalCompliance, c.compliance) << "joint " << c.joint;
    }
    // Drive compensation 19 gives an internal compliance value of 19.
    EXPECT_FLOAT_EQ(access.internalCompliance[&joint(5)], 19.0f);
}

TEST_F(BodyStepTests, ComplianceTimeFactorScalesByTheDriveResponse)
{
    make(kNoFeatures);
    onlyLimb(kArm);
    float* e = limb(kArm).m_effectorA.words;
    e[40] = e[41] = e[42] = 0.0f;
    e[45] = 100.0f;
    e[46] = 10.0f;
    e[49] = 0.5f;
    body->prePhysicsStep(0.1f, nullptr);
    const float k = 100.0f, d = 10.0f, dt = 0.1f, c = 0.5f;
    const float expected = (1 + d * dt + k * dt * dt) / (1 + d * c * dt + k * c * dt * c * dt);
    EXPECT_NEAR(drive(5).externalCompliance, expected, 1e-5f);
}

struct PredictionCase
{
    const char* name;
    float maxDistance;
    float expectedX;
};

TEST_F(BodyStepTests, EndPredictionIsCutToTheMaximumDistance)
{
    const PredictionCase cases[] = {{"cut", 0.5f, 1.5f}, {"free", 1.0e10f, 2.0f}};
    for (const PredictionCase& c : cases)
    {
        SR::LimbInterface::EffectorControlParams e;
        e.words[0] = 1.0f;
        e.words[16] = 10.0f; // 10 m/s for 0.1 s
        e.words[46] = 0.0f;
        e.words[50] = c.maxDistance;
        const SR::LimbControlTargets t = SR::Limb::computeControlTargets(e, 0.1f, QMP::Matrix34::identity());
        EXPECT_NEAR(t.endPosition.x, c.expectedX, 1e-5f) << c.name;
    }
}

TEST_F(BodyStepTests, RootTargetsBlendByTheirWeights)
{
    SR::LimbInterface::EffectorControlParams e;
    e.words[46] = 0.0f;
    e.words[24] = 2.0f; // root target position x
    e.words[43] = 0.5f;
    const QMP::Quat half = axisAngle({0.0f, 1.0f, 0.0f}, 1.0f);
    e.words[28] = half.x;
    e.words[29] = half.y;
    e.words[30] = half.z;
    e.words[31] = half.w;
    e.words[44] = 1.0f;
    const SR::LimbControlTargets t = SR::Limb::computeControlTargets(e, kDt, QMP::Matrix34::identity());
    EXPECT_NEAR(t.rootPosition.x, 1.0f, 1e-6f);
    EXPECT_LT(quatAngle(t.rootOrientation, half), 1e-4f);
}

TEST_F(BodyStepTests, StiffnessReturningRestartsTheIKFromTheRigPose)
{
    make(kNoFeatures);
    onlyLimb(kArm);
    float* e = limb(kArm).m_effectorA.words;
    e[45] = 0.0f;
    body->prePhysicsStep(kDt, nullptr);
    EXPECT_EQ(limb(kArm).m_previousStiffness, 0.0f);

    const QMP::Quat bent = bendElbow({0.0f, 0.0f, 1.0f}, 0.3f);
    const QMP::Vector3 end = limb(kArm).m_endTransform.translation;
    e[0] = end.x;
    e[1] = end.y;
    e[2] = end.z;
    e[40] = 1.0f;
    e[41] = 0.0f;
    e[42] = 0.0f;
    e[45] = 500.0f;
    e[46] = 0.0f;
    body->prePhysicsStep(kDt, nullptr);
    // The target is where the bent arm already reaches: started from the rig
    // pose the solve keeps the bend.
    EXPECT_LT(quatAngle(drive(5).target, bent), 0.05f);
    EXPECT_LT(quatAngle(limb(kArm).m_jointQuatsA[1], bent), 1e-4f);
}

TEST_F(BodyStepTests, HalfTargetFractionDoublesTheStiffness)
{
    make(kNoFeatures);
    onlyLimb(kArm);
    float* e = limb(kArm).m_effectorA.words;
    const QMP::Vector3 end = limb(kArm).m_endTransform.translation;
    e[0] = end.x;
    e[1] = end.y - 0.2f;
    e[2] = end.z;
    e[41] = 0.0f;
    e[45] = 500.0f;
    e[51] = 0.5f;
    body->prePhysicsStep(kDt, nullptr);
    for (uint32_t j = 4; j <= 6; ++j)
        EXPECT_FLOAT_EQ(drive(j).stiffness, 1000.0f) << "joint " << j;
    EXPECT_GT(drive(5).targetWrites, 0u);
}

TEST_F(BodyStepTests, HalfTargetFractionAimsHalfWay)
{
    make(kNoFeatures);
    SR::Limb& arm = limb(kArm);
    QMP::Vector3 position{0.0f, 0.0f, 1.0f};
    QMP::Quat orientation = axisAngle({0.0f, 0.0f, 1.0f}, 1.0f);
    QMP::Vector3 pointing{0.0f, 1.0f, 0.0f};
    const QMP::Quat rest[3];
    const QMP::Matrix34 root = arm.m_rootTransform;
    const QMP::Matrix34 reached = arm.getIK().computeEndTransform(root.toQuat(), root.translation, rest);
    // At rest the chain reaches the limb's end frame.
    EXPECT_NEAR((reached.translation - arm.m_endTransform.translation).magnitude(), 0.0f, 1e-5f);
    arm.blendTargetsWithCurrentPose(0.5f, position, orientation, pointing, {1.0f, 0.0f, 0.0f}, root.toQuat(),
                                    root.translation, rest);
    const QMP::Vector3 halfWay = (reached.translation + QMP::Vector3{0.0f, 0.0f, 1.0f}) * 0.5f;
    EXPECT_NEAR((position - halfWay).magnitude(), 0.0f, 1e-5f);
    EXPECT_NEAR(quatAngle(orientation, axisAngle({0.0f, 0.0f, 1.0f}, 0.5f) * reached.toQuat()), 0.0f, 1e-3f);
}

TEST_F(BodyStepTests, DefaultPoseBlendsTowardsThePositiveOrNegativePose)
{
    const QMP::Quat positive = axisAngle({0.0f, 0.0f, 1.0f}, 0.8f);
    const QMP::Quat negative = axisAngle({0.0f, 1.0f, 0.0f}, -0.6f);
    auto& arm = layout.body.limbs[kArm];
    arm.positivePose.assign(3, {positive.x, positive.y, positive.z, positive.w});
    arm.negativePose.assign(3, {negative.x, negative.y, negative.z, negative.w});
    make();
    SR::Limb& l = limb(kArm);
    l.m_effectorA.words[52] = 2.0f; // clamped to the upper bound 1
    l.updateDefaultPose();
    EXPECT_EQ(l.m_controlValue, 1.0f);
    EXPECT_LT(quatAngle(l.m_defaultJointQuats[1], positive), 1e-3f);

    l.m_effectorA.words[52] = -0.5f;
    l.updateDefaultPose();
    QMP::Quat half;
    half.slerp(QMP::Quat::identity(), negative, 0.5f);
    QMP::Quat got = l.m_defaultJointQuats[1];
    got.normalise();
    EXPECT_LT(quatAngle(got, half), 1e-3f);

    l.m_defaultJointQuats[1] = QMP::Quat{1.0f, 0.0f, 0.0f, 0.0f};
    l.updateDefaultPose(); // the same value again: nothing is touched
    EXPECT_EQ(l.m_defaultJointQuats[1].x, 1.0f);
}

TEST(SupportForceTests, ZeroOffsetOrZeroSupportVectorGiveGravity)
{
    const QMP::Vector3 g{0.0f, -9.8f, 0.0f};
    struct Case
    {
        const char* name;
        QMP::Vector3 offset, mean, com, expected;
    };
    const Case cases[] = {
        {"zero offset", {}, {0.3f, 0.0f, 0.2f}, {0.0f, 1.0f, 0.0f}, g},
        {"T zero", {}, {0.3f, 1.0f, 0.2f}, {0.0f, 1.0f, 0.0f}, g},
        // T = (1, -1, 0): the part of gravity along it.
        {"offset", {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {4.9f, -4.9f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        const QMP::Vector3 f = SR::GravityCompensation::supportForce(g, c.offset, c.mean, c.com);
        EXPECT_NEAR((f - c.expected).magnitude(), 0.0f, 1e-4f) << c.name;
    }
}

class GravityTests : public BodyStepTests
{
protected:
    void makeForGravity()
    {
        make(feature(SR::Body::kFeatureGravityCompensation));
        for (uint32_t l = 0; l < body->getNumLimbs(); ++l)
        {
            float* e = limb(l).m_effectorA.words;
            e[40] = e[41] = e[42] = 0.0f;
        }
    }
    SR::GravityCompensation::LimbData& data(uint32_t l) { return body->getGravityCompensation()->limbData[l]; }
    QMP::Vector3 torque(uint32_t part) { return access.loads[&rig->part(part)].torque; }
};

TEST_F(GravityTests, NoSupportAndNoBlendOnlyResetsTheJointWeights)
{
    makeForGravity();
    limb(kArm).m_jointWeights[1] = 5.0f;
    body->prePhysicsStep(kDt, nullptr);
    EXPECT_EQ(limb(kArm).m_jointWeights[1], 1.0f);
    EXPECT_TRUE(access.loads.empty());
}

struct ClampCase
{
    const char* name;
    float stiffness;
    bool clamped;
};

TEST_F(GravityTests, TorqueIsCutToWhatTheDriveCouldHold)
{
    const ClampCase cases[] = {{"weak drive", 1e-3f, true}, {"strong drive", 1e6f, false}, {"limp", 0.0f, true}};
    for (const ClampCase& c : cases)
    {
        makeForGravity();
        data(kArm).gravityBlend = 1.0f;
        for (uint32_t l = 0; l < body->getNumLimbs(); ++l)
            limb(l).m_effectorA.words[45] = c.stiffness;
        access.loads.clear();
        body->prePhysicsStep(kDt, nullptr);
        // The elbow holds forearm and hand (2 kg, their centre 0.125 m out):
        // tau = 0.125 x 19.6 about z, taken from the forearm.
        const float mu = 2.0f * 13.0f / 15.0f;
        const float reach = 0.2f * body->getLengthScale();
        const float tauMax = mu * c.stiffness * reach * reach;
        const float expected = c.clamped ? tauMax : 0.125f * 19.6f;
        const QMP::Vector3 t = torque(kForearmPart) + QMP::Vector3{0.0f, 0.0f, 0.0f};
        EXPECT_NEAR(t.magnitude(), expected, 1e-4f * (1.0f + expected)) << c.name;
        if (expected > 0.0f)
        {
            EXPECT_LT(t.z, 0.0f) << c.name;
        }
        // The hand hangs at its own joint's anchor: no torque of its own.
        EXPECT_NEAR(torque(kHandPart).magnitude(), 0.0f, 1e-6f) << c.name;
        SR::Body::destroy(body);
        body = nullptr;
    }
}

TEST_F(GravityTests, UncontrolledJointGetsNoTorqueButItsWeight)
{
    makeForGravity();
    data(kArm).gravityBlend = 1.0f;
    limb(kArm).m_effectorA.words[45] = 1e6f;
    body->m_jointOutputFlags[5] = 0;
    body->prePhysicsStep(kDt, nullptr);
    EXPECT_NEAR(torque(kForearmPart).magnitude(), 0.0f, 1e-6f);
    // Forearm and hand (2 of 15 kg) hang on the elbow; the rest (13 kg) is
    // what the elbow's load is measured against.
    EXPECT_NEAR(limb(kArm).m_jointWeights[1], 1.0f + 2.0f / 13.0f, 1e-5f);
}

TEST_F(GravityTests, SupportsLevelWithTheCentreOfMassGiveFiniteTorques)
{
    makeForGravity();
    for (uint32_t l = 0; l < body->getNumLimbs(); ++l)
        limb(l).m_effectorA.words[45] = 1e6f;
    // Every part weighs 1 kg: the centre of mass is the mean part position.
    QMP::Vector3 com;
    for (uint32_t p = 0; p < rig->partCount(); ++p)
        com = com + rig->part(p).transform.translation;
    com = com * (1.0f / float(rig->partCount()));
    for (uint32_t leg : {4u, 5u})
    {
        data(leg).supporting = 1;
        limb(leg).m_endTransform.translation.y = com.y;
    }
    data(kArm).gravityBlend = 1.0f;
    body->prePhysicsStep(kDt, nullptr);
    bool any = false;
    for (const auto& [part, l] : access.loads)
    {
        EXPECT_TRUE(std::isfinite(l.torque.x) && std::isfinite(l.torque.y) && std::isfinite(l.torque.z));
        any = any || l.torque.magnitude() > 0.0f;
    }
    EXPECT_TRUE(any);
}

// Standing on both legs with the spine as the root limb and every free limb
// passing its full weight: the walks visit the free limbs first (the arms
// and the head bring their parts' loads to the chest), then the spine from
// the chest down to the pelvis (no support above the pelvis, so everything
// flows there), then each leg outwards from the pelvis to its foot. Every
// part weighs 1 kg (15 kg in all); a joint's load multiplier is
// 1 + (15 - mL) / mL with mL the mass on the far side of the walk.
TEST_F(GravityTests, SupportAndRootLimbWalksCarryTheLoadsToTheFeet)
{
    makeForGravity();
    for (uint32_t l = 0; l < body->getNumLimbs(); ++l)
        limb(l).m_effectorA.words[45] = 1e6f;
    SR::GravityCompensation& gc = *body->getGravityCompensation();
    gc.rootLimb = 0; // Spine_0
    for (uint32_t l : {1u, 2u, 3u})
        data(l).gravityBlend = 1.0f;
    for (uint32_t leg : {4u, 5u})
        data(leg).supporting = 1;
    body->prePhysicsStep(kDt, nullptr);

    struct Case
    {
        const char* name;
        uint32_t limb, chainJoint;
        float weight;
    };
    const Case cases[] = {
        // Arm, inwards: the hand (1 kg beyond the wrist), forearm and hand,
        // the whole arm.
        {"wrist", kArm, 2, 1.0f + 1.0f / 14.0f},
        {"elbow", kArm, 1, 1.0f + 2.0f / 13.0f},
        {"shoulder", kArm, 0, 1.0f + 3.0f / 12.0f},
        // Spine, inwards from the chest: the chest holds itself, the head
        // (2) and both arms (6): 9 kg; the lower spine 10 kg.
        {"upper spine", 0, 1, 1.0f + 9.0f / 6.0f},
        {"lower spine", 0, 0, 1.0f + 10.0f / 5.0f},
        // Leg, outwards from the pelvis: the leg's own 2 kg, then the foot.
        {"hip", 4, 0, 1.0f + 13.0f / 2.0f},
        {"ankle", 4, 1, 1.0f + 14.0f / 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(limb(c.limb).m_jointWeights[c.chainJoint], c.weight, 1e-4f) << c.name;
    EXPECT_NEAR(gc.totalMass, 15.0f, 1e-5f);

    // Torques come in pairs across each joint: they turn the parts against
    // each other and leave the body's total untouched.
    QMP::Vector3 total;
    float largest = 0.0f;
    for (const auto& [part, l] : access.loads)
    {
        total = total + l.torque;
        largest = std::max(largest, l.torque.magnitude());
    }
    EXPECT_GT(largest, 1.0f) << "no load was carried";
    EXPECT_NEAR(total.magnitude(), 0.0f, 1e-4f * largest);
}

TEST_F(BodyStepTests, ZeroStepOnlyClearsTheContactRecords)
{
    make();
    for (uint32_t l = 0; l < body->getNumLimbs(); ++l)
        body->getGravityCompensation()->limbData[l].gravityBlend = 1.0f;
    body->m_softLimitStiffnessScale = 10.0f;
    access.softLimits[5] = SR::JointSoftLimit{QMP::Quat::identity(), 0, 0, 0, 0.01f, 0.01f, -0.01f, 0.01f, 1.0f};
    bendElbow({0.0f, 0.0f, 1.0f}, 0.3f);
    for (uint32_t p = 0; p < rig->partCount(); ++p)
    {
        body->getPartContactInfo(p)->otherShapeCount = 1;
        body->getPartContactInfo(p)->inContact = 1;
    }
    body->prePhysicsStep(0.0f, nullptr);
    EXPECT_TRUE(access.drives.empty());
    EXPECT_TRUE(access.loads.empty());
    for (uint32_t p = 0; p < rig->partCount(); ++p)
    {
        EXPECT_EQ(body->getPartContactInfo(p)->otherShapeCount, 0u) << "part " << p;
        EXPECT_EQ(body->getPartContactInfo(p)->inContact, 0) << "part " << p;
    }
}

TEST_F(BodyStepTests, LimbsNameTheirPartsToTheRig)
{
    make(kNoFeatures);
    onlyLimb(99);
    limb(kArm).m_rigPartListIndex = 7;
    limb(4).m_rigPartListIndex = 12;
    body->prePhysicsStep(kDt, nullptr);
    ASSERT_EQ(access.partIndexCount, 2u);
    EXPECT_EQ(access.partIndexList[0], 7);
    EXPECT_EQ(access.partIndexList[1], 12);
}

// Soft limits: the elbow (joint 5) bent 0.3 rad about z against a soft cone
// of 0.1 rad.
class SoftLimitTests : public BodyStepTests
{
protected:
    void makeSoft(float scale, float relaxation)
    {
        make(feature(SR::Body::kFeatureSoftLimits));
        onlyLimb(99);
        body->m_softLimitStiffnessScale = scale;
        body->m_jointValueA[5] = relaxation;
        access.softLimits[5] = SR::JointSoftLimit{QMP::Quat::identity(), 0, 0, 0, 0.1f, 0.1f, -0.1f, 0.1f, 1.0f};
        bendElbow({0.0f, 0.0f, 1.0f}, 0.3f);
        drive(5).stiffness = 100.0f;
        drive(5).damping = 5.0f;
    }
};

struct SoftCase
{
    const char* name;
    float scale, relaxation;
    bool acts;
};

TEST_F(SoftLimitTests, StrengthScaleAndRelaxationSwitchTheSoftLimit)
{
    const SoftCase cases[] = {{"s 0", 0.0f, 0.0f, false},
                              {"on", 10.0f, 0.0f, true},
                              {"relaxed 0.99", 10.0f, 0.99f, false},
                              {"relaxed 0.5: the bounds open past the bend", 10.0f, 0.5f, false},
                              {"relaxed 0.1", 10.0f, 0.1f, true}};
    for (const SoftCase& c : cases)
    {
        makeSoft(c.scale, c.relaxation);
        body->prePhysicsStep(kDt, nullptr);
        EXPECT_EQ(drive(5).targetWrites > 0, c.acts) << c.name;
        if (c.acts)
        {
            const float k = 100.0f * (1.0f - 0.0f); // strength x (s b)^2 = 1 x 10^2
            EXPECT_FLOAT_EQ(drive(5).stiffness, 100.0f + k) << c.name;
            EXPECT_FLOAT_EQ(drive(5).damping, 5.0f + 2.0f * std::sqrt(k)) << c.name;
            // Pulled back towards the cone: less swing than the bend.
            const QMP::Vector3 target = SR::twistSwingFromQuat(drive(5).target);
            EXPECT_GT(target.y, 0.0f) << c.name;
            EXPECT_LT(target.y, SR::twistSwingFromQuat(axisAngle({0.0f, 0.0f, 1.0f}, 0.3f)).y) << c.name;
        }
        else
        {
            EXPECT_FLOAT_EQ(drive(5).stiffness, 100.0f) << c.name;
        }
        SR::Body::destroy(body);
        body = nullptr;
        access.drives.clear();
    }
}

TEST_F(SoftLimitTests, RotationInsideTheBoundsContributesNothing)
{
    makeSoft(10.0f, 0.0f);
    bendElbow({0.0f, 0.0f, 1.0f}, 0.05f);
    body->prePhysicsStep(kDt, nullptr);
    EXPECT_EQ(drive(5).targetWrites, 0u);
}

TEST_F(SoftLimitTests, AllMotionsLockedIgnoresTheDefinition)
{
    makeSoft(10.0f, 0.0f);
    access.softLimits[5].swing1Motion = access.softLimits[5].swing2Motion = access.softLimits[5].twistMotion = 1;
    body->prePhysicsStep(kDt, nullptr);
    EXPECT_EQ(drive(5).targetWrites, 0u);
}

TEST_F(BodyStepTests, SoftLimitTwistClampAndEllipse)
{
    SR::Body::PerLinkData p;
    p.rotation = QMP::Vector3{0.5f, 0.0f, 0.0f};
    p.twistLow = -0.2f;
    p.twistHigh = 0.2f;
    p.softLimitStiffness = 1.0f;
    SR::Body::applySoftLimit(p, true, true);
    EXPECT_TRUE(p.modified);
    EXPECT_NEAR(p.target.x, 0.2f, 1e-6f);
    // Twist exactly at a bound stays; swing off leaves the ellipse alone.
    SR::Body::PerLinkData q;
    q.rotation = QMP::Vector3{0.2f, 3.0f, 0.0f};
    q.twistLow = -0.2f;
    q.twistHigh = 0.2f;
    q.softLimitStiffness = 1.0f;
    SR::Body::applySoftLimit(q, false, true);
    EXPECT_FALSE(q.modified);
}

TEST_F(BodyStepTests, CoupledExcessShiftsEveryChainJointsTarget)
{
    auto& arm = layout.body.limbs[kArm];
    arm.coupledLimitEnabled = true;
    arm.coupledLimitAxes.assign(3, {1.0f, 0.0f, 0.0f, 0.0f});
    arm.coupledLimitLimit = 0.0f;
    arm.coupledLimitStiffness = 3.0f;
    make(feature(SR::Body::kFeatureSoftLimits) | feature(SR::Body::kFeatureCoupledLimits));
    onlyLimb(99);
    // Twisting the elbow about x: the twist-swing vector's first component.
    bendElbow({1.0f, 0.0f, 0.0f}, -0.3f);
    const float twist = SR::twistSwingFromQuat(axisAngle({1.0f, 0.0f, 0.0f}, -0.3f)).x;
    ASSERT_GT(twist, 0.0f);
    body->prePhysicsStep(kDt, nullptr);
    const float excess = twist / 3.0f;
    EXPECT_NEAR(SR::twistSwingFromQuat(drive(5).target).x, twist - excess, 1e-4f);
    EXPECT_NEAR(SR::twistSwingFromQuat(drive(4).target).x, -excess, 1e-4f);
    EXPECT_NEAR(SR::twistSwingFromQuat(drive(6).target).x, -excess, 1e-4f);
    EXPECT_FLOAT_EQ(drive(4).stiffness, 9.0f);

    // Within the limit, or with the limit pass off, nothing moves.
    SR::Body::destroy(body);
    body = nullptr;
    access.drives.clear();
    make(feature(SR::Body::kFeatureCoupledLimits));
    onlyLimb(99);
    bendElbow({1.0f, 0.0f, 0.0f}, -0.3f);
    body->prePhysicsStep(kDt, nullptr);
    EXPECT_EQ(drive(5).targetWrites, 0u);
}

TEST(CoupledLimitTests, AtTheLimitNothingChanges)
{
    SR::Body::PerLinkData records[2];
    records[0].rotation = QMP::Vector3{0.3f, 0.0f, 0.0f};
    records[1].rotation = QMP::Vector3{0.3f, 0.0f, 0.0f};
    SR::CoupledLimit limit;
    limit.count = 2;
    limit.axes[0] = limit.axes[1] = QMP::Vector3{1.0f, 0.0f, 0.0f};
    limit.jointIndices[0] = 0;
    limit.jointIndices[1] = 1;
    limit.limit = 0.3f;
    limit.apply(records, 1.0f);
    EXPECT_FALSE(records[0].modified);
    EXPECT_NEAR(limit.excess, 0.0f, 1e-6f);
}

TEST(BodyDefCoupledTests, MoreThanSixCoupledJointsAreRefused)
{
    for (bool coupled : {false, true})
    {
        SomatraTesting::BodyDesc desc;
        SomatraTesting::LimbDesc l;
        l.name = "Long";
        l.partIndices = {0, 1, 2, 3, 4, 5, 6, 7};
        l.jointIndices = {0, 1, 2, 3, 4, 5, 6};
        l.coupledLimitEnabled = coupled;
        desc.limbs = {l};
        LocatedBodyDef def(desc);
        EXPECT_EQ(def.ok, !coupled) << (coupled ? "coupled" : "not coupled");
    }
}

// End constraints on Arm_0's hand, with a target fixed in the world.
class EndConstraintTests : public BodyStepTests
{
protected:
    void makeConstraint()
    {
        make(kNoFeatures);
        c = &limb(kArm).m_endConstraint;
        c->enabled = 1;
        L = body->getLengthScale();
    }
    void targetAt(const QMP::Vector3& offset, float twist = 0.0f)
    {
        QMP::Matrix34 frame = limb(kArm).m_endTransform;
        const QMP::Matrix34 turn = QMP::Matrix34::createFromQuat(axisAngle({1.0f, 0.0f, 0.0f}, twist));
        QMP::Matrix34 turned;
        turned.multiply(turn, frame);
        turned.translation = frame.translation + offset;
        c->setTarget(turned, SR::kNoPhysicsObject);
    }
    SomatraTesting::FakeRigPhysicsAccess::PartLoads& loads(uint32_t part) { return access.loads[&rig->part(part)]; }

    SR::EndConstraint* c = nullptr;
    float L = 1.0f;
};

TEST_F(EndConstraintTests, PullsWhenNearJoinsWhenCloseHoldsUntilFar)
{
    makeConstraint();
    targetAt({0.15f * L, 0.0f, 0.0f});
    c->update(kDt);
    EXPECT_EQ(c->joint, nullptr);
    const float T = body->getTimeScale();
    EXPECT_NEAR(loads(kHandPart).force.x, 0.15f * L * 500.0f / (T * T), 1e-2f);
    EXPECT_NEAR(loads(2).force.x, -loads(kHandPart).force.x, 1e-4f);

    targetAt({0.05f * L, 0.0f, 0.0f});
    c->update(kDt);
    ASSERT_NE(c->joint, nullptr);
    EXPECT_EQ(world.physics.logMatching("createD6Joint").size(), 1u);
    EXPECT_EQ(access.inertias[&rig->part(kHandPart)].x, 10.0f);
    EXPECT_EQ(access.inertias[&rig->part(kForearmPart)].x, 10.0f);

    targetAt({0.19f * L, 0.0f, 0.0f});
    c->update(kDt);
    EXPECT_NE(c->joint, nullptr);
    targetAt({0.21f * L, 0.0f, 0.0f});
    c->update(kDt);
    EXPECT_EQ(c->joint, nullptr);
}

TEST_F(EndConstraintTests, DestroyingTheBodyReleasesAHeldJoint)
{
    makeConstraint();
    targetAt({0.05f * L, 0.0f, 0.0f});
    c->update(kDt);
    ASSERT_NE(c->joint, nullptr);
    const std::string name = world.physics.nameOf(c->joint);
    ASSERT_FALSE(name.empty());
    world.physics.clearLog();
    SR::Body::destroy(body);
    body = nullptr;
    EXPECT_EQ(world.physics.logMatching(name + ".release").size(), 1u);
}

TEST_F(EndConstraintTests, OrientationLockEngagesBelow120AndHoldsTo150Degrees)
{
    makeConstraint();
    c->angularLockMask = 7;
    const float degree = 0.017453292f;
    targetAt({}, 130.0f * degree);
    c->update(kDt); // makes the joint
    ASSERT_NE(c->joint, nullptr);
    c->update(kDt);
    EXPECT_EQ(c->orientationBlendTime, 0.0f);
    EXPECT_EQ(c->joint->motion(platform::physics::D6Axis::Twist), platform::physics::D6Motion::Free);

    targetAt({}, 110.0f * degree);
    c->update(kDt);
    EXPECT_GT(c->orientationBlendTime, 0.0f);
    EXPECT_EQ(c->joint->motion(platform::physics::D6Axis::Twist), platform::physics::D6Motion::Locked);
    targetAt({}, 140.0f * degree);
    c->update(kDt);
    EXPECT_GT(c->orientationBlendTime, kDt * 1.5f);
    targetAt({}, 155.0f * degree);
    c->update(kDt);
    EXPECT_EQ(c->orientationBlendTime, 0.0f);
    EXPECT_EQ(c->joint->motion(platform::physics::D6Axis::Twist), platform::physics::D6Motion::Free);
}

TEST_F(EndConstraintTests, DisablingGivesTheCollisionBackWithOrWithoutAJoint)
{
    for (bool withJoint : {true, false})
    {
        makeConstraint();
        access.collision.clear();
        targetAt({(withJoint ? 0.05f : 0.3f) * L, 0.0f, 0.0f});
        c->update(kDt);
        EXPECT_EQ(c->joint != nullptr, withJoint);
        EXPECT_FALSE(access.getPartCollision(rig->part(kHandPart)));
        c->enabled = 0;
        c->update(kDt);
        EXPECT_EQ(c->joint, nullptr);
        EXPECT_TRUE(access.getPartCollision(rig->part(kHandPart))) << (withJoint ? "with joint" : "no joint");
        EXPECT_EQ(c->collisionDisabled, 0);
        SR::Body::destroy(body);
        body = nullptr;
    }
}

TEST_F(EndConstraintTests, StickOnContactHoldsWhereTheEndTouched)
{
    makeConstraint();
    c->enabled = 0;
    c->stickOnContact = 1;
    targetAt({1.0f, 0.0f, 0.0f});
    body->getPartContactInfo(kHandPart)->otherShapeCount = 1;
    c->update(kDt);
    ASSERT_NE(c->joint, nullptr);
    EXPECT_EQ(c->targetObject, SR::kNoPhysicsObject);
    EXPECT_NEAR((c->target.translation - limb(kArm).m_endTransform.translation).magnitude(), 0.0f, 1e-6f);
    // Touching and sticking leaves the collision as it was.
    EXPECT_TRUE(access.getPartCollision(rig->part(kHandPart)));
}

TEST_F(EndConstraintTests, TargetOnADynamicBodyFollowsItAndSwitchingBodiesRejoins)
{
    makeConstraint();
    SR::createGrabbableActorSet();
    int record = 0;
    platform::physics::RigidDynamic* boxA = world.dynamicActor();
    platform::physics::RigidDynamic* boxB = world.dynamicActor();
    platform::physics::Shape* shapeA = KitWorld::shapeOf(boxA);
    platform::physics::Shape* shapeB = KitWorld::shapeOf(boxB);
    ASSERT_TRUE(SR::registerGrabbableShape(shapeA, &record));
    ASSERT_TRUE(SR::registerGrabbableShape(shapeB, &record));
    const QMP::Vector3 end = limb(kArm).m_endTransform.translation;
    boxA->setGlobalPose(platform::physics::Transform{platform::physics::Vec3{end.x, end.y, end.z}});
    boxB->setGlobalPose(platform::physics::Transform{platform::physics::Vec3{end.x, end.y, end.z}});

    QMP::Matrix34 frame = limb(kArm).m_endTransform;
    frame.translation = end + QMP::Vector3{0.02f * L, 0.0f, 0.0f};
    c->setTarget(frame, SR::toPhysicsObjectID(shapeA));
    // Kept in the body's frame: the body sits at the end.
    EXPECT_NEAR(c->target.translation.x, 0.02f * L, 1e-5f);
    c->update(kDt);
    ASSERT_NE(c->joint, nullptr);
    EXPECT_EQ(c->jointActor, boxA);
    platform::physics::RigidActor* a0 = nullptr;
    platform::physics::RigidActor* a1 = nullptr;
    c->joint->actors(a0, a1);
    EXPECT_EQ(a0, boxA);

    // The body moves away: the world target moves with it, past the
    // detach distance.
    boxA->setGlobalPose(platform::physics::Transform{platform::physics::Vec3{end.x + 0.5f * L, end.y, end.z}});
    EXPECT_NEAR(c->worldTarget(boxA).translation.x, end.x + 0.52f * L, 1e-5f);
    c->update(kDt);
    EXPECT_EQ(c->joint, nullptr);

    // Switching to the other body in reach makes a joint on it.
    boxA->setGlobalPose(platform::physics::Transform{platform::physics::Vec3{end.x, end.y, end.z}});
    c->update(kDt);
    ASSERT_NE(c->joint, nullptr);
    c->setTarget(frame, SR::toPhysicsObjectID(shapeB));
    c->update(kDt);
    ASSERT_NE(c->joint, nullptr);
    EXPECT_EQ(c->jointActor, boxB);
    EXPECT_EQ(world.physics.logMatching("createD6Joint").size(), 3u);
    SR::destroyGrabbableActorSet();
}

// Every limb controlled, gravity compensated and limits on: after the first
// steps nothing is taken from the runtime's allocation hooks.
std::atomic<int> g_stepAllocations{0};
QMP::Memory::Hooks g_hooks;
void* countAllocate(size_t size)
{
    ++g_stepAllocations;
    return g_hooks.allocate(size);
}
void* countAllocateAligned(size_t size, size_t alignment)
{
    ++g_stepAllocations;
    return g_hooks.allocateAligned(size, alignment);
}

TEST_F(BodyStepTests, StepsAllocateNothing)
{
    make();
    body->m_softLimitStiffnessScale = 10.0f;
    access.softLimits[5] = SR::JointSoftLimit{QMP::Quat::identity(), 0, 0, 0, 0.1f, 0.1f, -0.1f, 0.1f, 1.0f};
    for (uint32_t leg : {4u, 5u})
        body->getGravityCompensation()->limbData[leg].supporting = 1;
    limb(kArm).m_endConstraint.enabled = 1;
    limb(kArm).m_endConstraint.setTarget(limb(kArm).m_endTransform, SR::kNoPhysicsObject);
    for (uint32_t l = 0; l < body->getNumLimbs(); ++l)
    {
        float* e = limb(l).m_effectorA.words;
        const QMP::Vector3 end = limb(l).m_endTransform.translation;
        e[0] = end.x + 0.05f;
        e[1] = end.y - 0.05f;
        e[2] = end.z;
    }
    body->prePhysicsStep(kDt, nullptr); // warm-up: the fake's maps fill
    g_hooks = QMP::Memory::defaultHooks();
    QMP::Memory::Hooks hooks = g_hooks;
    hooks.allocate = &countAllocate;
    hooks.allocateAligned = &countAllocateAligned;
    QMP::Memory::initialise(hooks);
    g_stepAllocations = 0;
    for (int step = 0; step < 20; ++step)
        body->prePhysicsStep(kDt, nullptr);
    const int allocations = g_stepAllocations;
    QMP::Memory::shutdown();
    EXPECT_EQ(allocations, 0);
}

} // namespace
} // namespace somatratest
