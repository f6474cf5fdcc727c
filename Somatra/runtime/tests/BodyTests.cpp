/*
 * Builds an SR::Body from a fake biped rig and a limb definition, then checks its starting state,
 * its lookups, its stepping and the inputs it refuses. The fixture supplies the rig, the
 * definition, the actors and the access object that the tests share, and createBody ties them
 * together. Tests that need another rig or definition swap it in before createBody, since limbs,
 * scales and IK data are set up at creation. BodyTests keeps the result in one member so that
 * teardown can destroy it and compare allocated bytes with the starting count.
 */
#include "RuntimeFixture.h"

#include "SR/Limb.h"

#include "PhysicsLayer/PhysicsRigDef.h"

#include <cmath>
#include <functional>
#include <map>

namespace somatratest {
namespace {

// Length and mass scales are plain ratios to the reference, while the time scale is the square
// root of length ratio over gravity ratio. In the half-size case that is sqrt(0.5 / 0.25) =
// sqrt(2). Zero gravity would divide by zero, so the expected time scale there is 1. NaN has its
// own case because it compares false with everything, so a test for mass <= 0 would not catch it.
TEST(BodyScalesTests, ScalesAgainstTheReferenceCharacter)
{
    struct Case
    {
        const char* what;
        QMP::Vector3 extent;
        float mass;
        QMP::Vector3 gravity;
        bool ok;
        SR::Body::Scales expected;
    } cases[] = {
        {"reference", {0.0f, 2.0137229f, 0.0f}, 75.924644f, {0.0f, -9.8f, 0.0f}, true, {1.0f, 1.0f, 1.0f}},
        {"zero gravity", {0.0f, 2.0137229f, 0.0f}, 75.924644f, {}, true, {1.0f, 1.0f, 1.0f}},
        {"half size, quarter gravity", {0.0f, 1.00686145f, 0.0f}, 37.962322f, {0.0f, -2.45f, 0.0f}, true,
         {std::sqrt(2.0f), 0.5f, 0.5f}},
        {"zero extent refused", {}, 75.924644f, {0.0f, -9.8f, 0.0f}, false, {}},
        {"zero mass refused", {0.0f, 2.0f, 0.0f}, 0.0f, {0.0f, -9.8f, 0.0f}, false, {}},
        {"NaN mass refused", {0.0f, 2.0f, 0.0f}, NAN, {0.0f, -9.8f, 0.0f}, false, {}},
    };
    for (const Case& c : cases)
    {
        SR::Body::Scales scales;
        ASSERT_EQ(SR::Body::computeScales(c.extent, c.mass, c.gravity, scales), c.ok) << c.what;
        // A refused case has no expected scales, so only the return value is checked for it.
        if (!c.ok)
            continue;
        EXPECT_NEAR(scales.timeScale, c.expected.timeScale, 1e-5f) << c.what;
        EXPECT_NEAR(scales.lengthScale, c.expected.lengthScale, 1e-6f) << c.what;
        EXPECT_NEAR(scales.massScale, c.expected.massScale, 1e-6f) << c.what;
    }
}

// Owns the body that a test creates. Tests assign to the member instead of a local so that the
// body is released even when a fatal assertion leaves the test early.
class BodyTests : public BipedFixture
{
protected:
    void TearDown() override
    {
        // Must come before the byte count, or the live body would show up as a leak. In the
        // refusal tests body is still null here, so destroy has to accept null.
        SR::Body::destroy(body);
        EXPECT_EQ(QMP::Memory::allocatedBytes(), startBytes);
        BipedFixture::TearDown();
    }
    SR::Body* body = nullptr;
};

TEST_F(BodyTests, CreationSetsTheLimbsUpFromTheDefinition)
{
    body = createBody();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(rig->m_owner, body);
    EXPECT_EQ(body->getNumLimbs(), 6u);
    EXPECT_FLOAT_EQ(body->m_mass, 15.0f);
    EXPECT_FLOAT_EQ(body->m_sizeMeasure, 0.25f * 2.0f * 2.0f);
    // Covers the whole fixed-size arrays, including the slots past the rig's own 14 joints.
    for (uint32_t j = 0; j < SR::Body::kMaxJoints; ++j)
    {
        EXPECT_EQ(body->m_jointOutputFlags[j], 1);
        EXPECT_EQ(body->m_jointValueA[j], 0.0f);
        EXPECT_EQ(body->m_jointValueB[j], 1.0f);
    }
    EXPECT_TRUE(body->getFeature(SR::Body::kFeatureHardLimits));
    EXPECT_EQ(body->m_debugDrawFlags, 0u);
    EXPECT_EQ(body->getDefinitionLimbIndex(), 0);
    // Six limbs give valid indices 0 to 5, so 6 and -1 probe just outside both ends and must give
    // null, not a stray pointer.
    EXPECT_EQ(body->getLimb(6), nullptr);
    EXPECT_EQ(body->getLimb(-1), nullptr);

    const SR::Limb& arm = *body->getLimb(2);
    EXPECT_STREQ(arm.getName(), "Arm_0");
    EXPECT_FLOAT_EQ(arm.getMass(), 3.0f); // the shared base part belongs to the spine
    EXPECT_FLOAT_EQ(body->getLimb(0)->getMass(), 3.0f);
    // Arm parts 5, 6, 7 at x -0.2, -0.5, -0.75.
    EXPECT_NEAR(arm.getCentreOfMass().x, -0.48333333f, 1e-5f);
    // All three flags start true because every joint output flag starts at 1; a step or a new mask
    // changes them later.
    EXPECT_TRUE(arm.m_rootFlag && arm.m_endFlag && arm.m_enabled);
    EXPECT_EQ(arm.m_rigPartListIndex, -1);
    EXPECT_NEAR(arm.m_endTransform.translation.x, -0.75f, 1e-6f);
}

TEST_F(BodyTests, EffectorDefaultsAreThe53Words)
{
    body = createBody();
    ASSERT_NE(body, nullptr);
    // Zero-filled first, so the loop also proves that each word not set below is exactly zero.
    // Both effectors of each limb must start with the same words.
    float expected[53] = {};
    expected[5] = expected[8] = expected[15] = expected[31] = expected[40] = expected[41] = 1.0f;
    expected[45] = 1000.0f;
    expected[46] = 100.0f;
    expected[47] = 19.0f;
    expected[48] = 1.0f;
    expected[50] = 1.0e10f;
    expected[51] = 1.0f;
    expected[52] = 2.0f;
    for (uint32_t l = 0; l < body->getNumLimbs(); ++l)
        for (uint32_t w = 0; w < 53; ++w)
        {
            EXPECT_EQ(body->getLimb(int32_t(l))->m_effectorA.words[w], expected[w]) << "word " << w;
            EXPECT_EQ(body->getLimb(int32_t(l))->m_effectorB.words[w], expected[w]) << "word " << w;
        }
}

TEST_F(BodyTests, EndConstraintStartsAtItsInitialValues)
{
    body = createBody();
    ASSERT_NE(body, nullptr);
    const float L = body->getLengthScale();
    // Guards the two distance checks below: with a length scale of zero they would compare zero
    // with zero and prove nothing.
    EXPECT_GT(L, 0.0f);
    const SR::EndConstraint& ec = body->getLimb(3)->m_endConstraint;
    EXPECT_FLOAT_EQ(ec.attachDistance, 0.1f * L);
    EXPECT_FLOAT_EQ(ec.detachDistance, 0.2f * L);
    EXPECT_FLOAT_EQ(ec.up.y, 1.0f);
    EXPECT_EQ(ec.limb, body->getLimb(3));
    EXPECT_EQ(ec.linearLockMask, 7);
    EXPECT_EQ(ec.angularLockMask, 0);
    EXPECT_EQ(ec.disableEndCollision, 1);
    EXPECT_EQ(ec.savedCollision, 1);
    EXPECT_FLOAT_EQ(ec.anchorBlend, 0.5f);
    // The angles are in radians: 2π/3 (120 degrees) to lock and 5π/6 (150 degrees) to unlock. As
    // with the attach and detach distances, the release threshold is the wider one.
    EXPECT_FLOAT_EQ(ec.lockAngle, 2.0943952f);
    EXPECT_FLOAT_EQ(ec.unlockAngle, 2.6179938f);
    EXPECT_EQ(ec.joint, nullptr);
    EXPECT_EQ(ec.targetObject, 0);
}

class ZeroGravityBodyTests : public BipedFixture
{
protected:
    ZeroGravityBodyTests() : BipedFixture({0.0f, 0.0f, 0.0f}) {}
};

// With no gravity there is no direction to derive up from, so a fixed fallback of minus X is
// expected. This fixture has no teardown of its own for the body, hence the explicit destroy at
// the end.
TEST_F(ZeroGravityBodyTests, UpIsMinusXAndTimeScaleOne)
{
    SR::Body* body = createBody();
    ASSERT_NE(body, nullptr);
    EXPECT_FLOAT_EQ(body->getTimeScale(), 1.0f);
    const QMP::Vector3 up = body->getLimb(0)->m_endConstraint.up;
    EXPECT_EQ(up.x, -1.0f);
    EXPECT_EQ(up.y, 0.0f);
    EXPECT_EQ(up.z, 0.0f);
    SR::Body::destroy(body);
}

TEST_F(BodyTests, LimbAndPartOfAnActor)
{
    body = createBody();
    ASSERT_NE(body, nullptr);
    // Part numbers count within the limb, with the shared base at 0. Rig parts 8, 9 and 10 belong
    // to limb 3 as parts 1, 2 and 3, so actor 9 is limb 3, part 2.
    struct Case
    {
        const platform::physics::Actor* actor;
        int32_t type, limb, part;
    } cases[] = {
        {partActors[0], SR::LimbDef::kTypeSpine, 0, 0}, // the shared base: only the root limb has it
        {partActors[2], SR::LimbDef::kTypeSpine, 0, 2},
        {partActors[9], SR::LimbDef::kTypeArm, 3, 2},
        {partActors[12], SR::LimbDef::kTypeLeg, 4, 2},
        {partActors[4], SR::LimbDef::kTypeHead, 1, 2},
        {world.dynamicActor(), SR::LimbDef::kTypeNone, -1, -1},
        {nullptr, SR::LimbDef::kTypeNone, -1, -1},
    };
    for (const Case& c : cases)
    {
        // Starts at 99, a value no case expects, so a miss passes only if the lookup really writes
        // -1 to both outputs.
        int32_t limb = 99, part = 99;
        EXPECT_EQ(body->getLimbAndPartForActor(c.actor, limb, part), c.type);
        EXPECT_EQ(limb, c.limb);
        EXPECT_EQ(part, c.part);
        int32_t shapeLimb = 99, shapePart = 99;
        EXPECT_EQ(body->getLimbAndPartForShape(c.actor, shapeLimb, shapePart), c.type);
        EXPECT_EQ(shapeLimb, c.limb);
        EXPECT_EQ(shapePart, c.part);
    }
    EXPECT_EQ(body->getActorForLimbPart(3, 2), partActors[9]);
    // An arm has four parts, base included, so 3 is its last valid part index and 4 must give
    // null.
    EXPECT_EQ(body->getActorForLimbPart(3, 4), nullptr);
    EXPECT_EQ(body->getActorForLimbPart(6, 0), nullptr);
    EXPECT_EQ(body->getPhysicsRigPartActor(14), partActors[14]);
    EXPECT_EQ(body->getPhysicsRigPartActor(15), nullptr);
    EXPECT_EQ(body->getPhysicsRigPartActor(-1), nullptr);
}

TEST_F(BodyTests, PostStepOfZeroChangesNothing)
{
    body = createBody();
    ASSERT_NE(body, nullptr);
    // Part 7 is the end part of limb 2. Moving it behind the body's back shows whether a step
    // refreshed the cached end transform.
    rig->part(7).transform.translation.x = -3.0f;
    body->postStep(0.0f);
    EXPECT_EQ(body->m_jointOutputFlags[5], 1);
    EXPECT_TRUE(body->getLimb(2)->m_enabled);
    EXPECT_NEAR(body->getLimb(2)->m_endTransform.translation.x, -0.75f, 1e-6f);
    // A step of non-zero length reads the moved part and clears the joint output flags, which in
    // turn disables the limb until flags are set again.
    body->postStep(1.0f / 60);
    EXPECT_EQ(body->m_jointOutputFlags[5], 0);
    EXPECT_FALSE(body->getLimb(2)->m_enabled);
    EXPECT_NEAR(body->getLimb(2)->m_endTransform.translation.x, -3.0f, 1e-6f);
}

TEST_F(BodyTests, OutputFlagsFollowTheMask)
{
    body = createBody();
    ASSERT_NE(body, nullptr);
    // Clears the flags left at 1 by creation; without this step the zeros expected below would not
    // show what the mask did.
    body->postStep(1.0f / 60);
    uint8_t mask[16] = {};
    mask[10] = 1; // channel 10 = part 9, moved by joint 8 (right arm)
    // The root flag of limb 3 is expected true although its first joint, 7, is off in the mask.
    // Limb 4 has neither a masked joint nor this kinematic part, and its root flag stays false.
    access.kinematic[rig->getPart(2)] = true;
    body->setOutputFlags(mask, *rig->getDef(), *rig->getAnimToPhysicsMap());
    EXPECT_EQ(body->m_jointOutputFlags[8], 1);
    EXPECT_EQ(body->m_jointOutputFlags[7], 0);
    EXPECT_TRUE(body->getLimb(3)->m_enabled);
    EXPECT_FALSE(body->getLimb(2)->m_enabled);
    EXPECT_TRUE(body->getLimb(3)->m_rootFlag);
    // The limb's last joint is 9, which the mask leaves off, so the end does not count as driven
    // even though the limb is enabled.
    EXPECT_FALSE(body->getLimb(3)->m_endFlag);
    EXPECT_FALSE(body->getLimb(4)->m_rootFlag);
}

TEST_F(BodyTests, LimbIKStartsAtRest)
{
    body = createBody();
    ASSERT_NE(body, nullptr);
    const SR::LimbIK& ik = body->getLimb(2)->getIK();
    ASSERT_EQ(ik.getNumJoints(), 3u);
    EXPECT_EQ(ik.settings().iterationCount, 1);
    EXPECT_FLOAT_EQ(ik.settings().scalarC, 0.3f);
    EXPECT_FLOAT_EQ(ik.settings().chainScalar, 0.5f);
    EXPECT_EQ(ik.settings().biasMode, 0);
    const QMRU::HybridIK::Params& params = *ik.getParams();
    // Compares the whole word, so exactly bits 0, 3, 6 and 9 may be set: 1 + 8 + 64 + 512 = 585.
    EXPECT_EQ(params.controlFlags, (1u << 0) | (1u << 3) | (1u << 6) | (1u << 9));
    EXPECT_FLOAT_EQ(params.scalarC, 0.3f);
    // Position and pointing both weighted and switched on: the last joint is the end effector.
    EXPECT_EQ(params.joints[2].isEndEffector, 1);
    EXPECT_EQ(params.joints[1].isEndEffector, 0);
    // Index 3 is one past the arm's three joints, so this looks at an unused slot.
    EXPECT_EQ(params.joints[3].byteH, 0);
    // The chain walks the arm: joint frames offset by the child parts' offsets.
    EXPECT_NEAR(ik.getChain()[0].t.x, -0.2f, 1e-6f);
    EXPECT_NEAR(ik.getChain()[1].t.x, -0.3f, 1e-6f);
    EXPECT_NEAR(ik.getChain()[2].t.x, -0.25f, 1e-6f);
    for (uint32_t j = 0; j < 3; ++j)
    {
        QMP::Quat q;
        ik.getJointQuat(j, q);
        EXPECT_NEAR(q.w, 1.0f, 1e-6f);
        // Limits 0.5, 0.5, -0.5, 0.5 as quarter-angle tangents.
        EXPECT_NEAR(params.joints[j].limits.upperTwist, std::tan(0.5f / 4.0f), 1e-6f);
        EXPECT_NEAR(params.joints[j].limits.lowerTwist, std::tan(-0.5f / 4.0f), 1e-6f);
        EXPECT_EQ(params.joints[j].limitsEnabled, 1);
        EXPECT_EQ(params.joints[j].isHinge, 0);
    }
}

TEST_F(BodyTests, IKBiasWeightsComeFromTheDefinition)
{
    // Each bias weight is the scalar times the joint's flag: 0.25 * {1, 0, 1} gives 0.25, 0, 0.25.
    // The non-zero scalar also moves biasMode from its usual 0 to 1. The per-joint scale is copied
    // regardless of the flag, so joint 1 still gets 3.
    layout.body.limbs[2].ikScalarA = 0.25f;
    layout.body.limbs[2].ikJointFlags = {1, 0, 1};
    layout.body.limbs[2].ikJointValues1 = {2.0f, 3.0f, 4.0f};
    // The definition has to be rebuilt from the edited layout before createBody, which works from
    // bodyDef.
    bodyDef = std::make_unique<LocatedBodyDef>(layout.body);
    ASSERT_TRUE(bodyDef->ok);
    body = createBody();
    ASSERT_NE(body, nullptr);
    const SR::LimbIK::Settings& s = body->getLimb(2)->getIK().settings();
    EXPECT_EQ(s.biasMode, 1);
    EXPECT_FLOAT_EQ(s.biasWeights[0], 0.25f);
    EXPECT_FLOAT_EQ(s.biasWeights[1], 0.0f);
    EXPECT_FLOAT_EQ(s.biasWeights[2], 0.25f);
    EXPECT_FLOAT_EQ(s.jointScaleA[1], 3.0f);
}

TEST_F(BodyTests, HingeJointHasNoSwing)
{
    SomatraTesting::FakeRigDesc desc = SomatraTesting::bipedRigDesc();
    // Each entry holds the two swing limits, then lower and upper twist. Zero for both swings is
    // what makes a joint a hinge.
    desc.limits.assign(14, {0.5f, 0.5f, -0.5f, 0.5f});
    desc.limits[5] = {0.0f, 0.0f, -1.0f, 0.2f}; // the left elbow
    rig = std::make_unique<SomatraTesting::FakeRig>(desc, &scene);
    body = createBody();
    ASSERT_NE(body, nullptr);
    const QMRU::IKJointParams& elbow = body->getLimb(2)->getIK().getParams()->joints[1];
    EXPECT_EQ(elbow.isHinge, 1);
    EXPECT_EQ(elbow.limits.swingLimit1, 0.0f);
    EXPECT_EQ(elbow.limits.swingLimit2, 0.0f);
}

TEST_F(BodyTests, TwistSwingRoundTrip)
{
    body = createBody();
    ASSERT_NE(body, nullptr);
    SR::Limb& arm = *body->getLimb(2);
    QMP::Vector3 ts[3];
    // A fresh limb has identity joint rotations, so the result must be exactly zero, not merely
    // close.
    arm.getJointTwistSwings(ts);
    for (const QMP::Vector3& v : ts)
        EXPECT_EQ(v.magnitudeSquared(), 0.0f);
    // The middle joint is given no rotation at all, to check that a zero angle survives the
    // conversion both ways.
    const QMP::Vector3 in[3] = {{0.1f, -0.2f, 0.3f}, {}, {0.0f, 0.4f, 0.0f}};
    arm.setJointTwistSwings(in);
    arm.getJointTwistSwings(ts);
    for (int j = 0; j < 3; ++j)
    {
        EXPECT_NEAR(ts[j].x, in[j].x, 1e-5f);
        EXPECT_NEAR(ts[j].y, in[j].y, 1e-5f);
        EXPECT_NEAR(ts[j].z, in[j].z, 1e-5f);
    }
}

// Refusals keep nothing: no body, no bytes, the rig without owner.
TEST_F(BodyTests, RigsThatDoNotFitAreRefused)
{
    // Rig parts run from 0 to 14 and joints from 0 to 13, so 15 and 14 are the first indices out
    // of range. Parts 11 and 12 are all that limb 4 owns; its base is counted elsewhere, so
    // clearing these two leaves the limb without mass while the rig still has some.
    struct Case
    {
        const char* what;
        std::function<void(SomatraTesting::BipedLayout&, SomatraTesting::FakeRig&)> change;
    } cases[] = {
        {"part index beyond the rig", [](SomatraTesting::BipedLayout& l, SomatraTesting::FakeRig&) { l.body.limbs[2].partIndices[3] = 15; }},
        {"end index beyond the rig", [](SomatraTesting::BipedLayout& l, SomatraTesting::FakeRig&) { l.body.limbs[2].endIndex = 20; }},
        {"joint index beyond the rig", [](SomatraTesting::BipedLayout& l, SomatraTesting::FakeRig&) { l.body.limbs[2].jointIndices[2] = 14; }},
        {"massless limb", [](SomatraTesting::BipedLayout&, SomatraTesting::FakeRig& r) { r.part(11).mass = 0.0f; r.part(12).mass = 0.0f; }},
        {"massless rig",
         [](SomatraTesting::BipedLayout&, SomatraTesting::FakeRig& r) {
             for (uint32_t p = 0; p < r.partCount(); ++p)
                 r.part(p).mass = 0.0f;
         }},
    };
    for (const Case& c : cases)
    {
        // Layout and rig are rebuilt for each case so that one change cannot cause the next case's
        // refusal.
        layout = SomatraTesting::bipedLayout();
        rig = std::make_unique<SomatraTesting::FakeRig>(SomatraTesting::bipedRigDesc(), &scene);
        c.change(layout, *rig);
        bodyDef = std::make_unique<LocatedBodyDef>(layout.body);
        // The definition itself must load, so that the null below comes from creating the body and
        // not from a bad definition.
        ASSERT_TRUE(bodyDef->ok) << c.what;
        EXPECT_EQ(createBody(), nullptr) << c.what;
        EXPECT_EQ(rig->m_owner, nullptr) << c.what;
        EXPECT_EQ(QMP::Memory::allocatedBytes(), startBytes) << c.what;
    }
}

TEST_F(BodyTests, RigOfMoreThan64JointsIsRefused)
{
    SomatraTesting::FakeRigDesc desc;
    // 66 parts in a single chain need 65 joints, one more than the limit.
    desc.offsets.assign(66, QMP::Vector3{0.0f, 0.1f, 0.0f});
    for (int32_t j = 0; j < 65; ++j)
        desc.jointParents.push_back(j);
    rig = std::make_unique<SomatraTesting::FakeRig>(desc, &scene);
    EXPECT_EQ(createBody(), nullptr);
}

TEST_F(BodyTests, ZeroExtentRigIsRefused)
{
    SomatraTesting::FakeRigDesc desc = SomatraTesting::bipedRigDesc();
    // With every offset zero the parts share one point and the rig has no extent to scale by.
    for (QMP::Vector3& o : desc.offsets)
        o = QMP::Vector3{};
    rig = std::make_unique<SomatraTesting::FakeRig>(desc, &scene);
    EXPECT_EQ(createBody(), nullptr);
}

TEST_F(BodyTests, JointControlValuesGoToTheLimbsRigJoints)
{
    body = createBody();
    ASSERT_NE(body, nullptr);
    body->getLimb(3)->setJointControlValues(0.3f, 0.7f);
    // Limb 3 drives rig joints 7 to 9, so its first and last slots take the values. Joint 6
    // belongs to limb 2 and must keep its starting 0.
    EXPECT_FLOAT_EQ(body->m_jointValueA[7], 0.3f);
    EXPECT_FLOAT_EQ(body->m_jointValueB[9], 0.7f);
    EXPECT_FLOAT_EQ(body->m_jointValueA[6], 0.0f);
    // The first link is 0.2 along x with 0.1 sideways, sqrt(0.04 + 0.01) = sqrt(0.05); the other
    // two are straight, 0.3 + 0.25 = 0.55.
    EXPECT_NEAR(body->getLimb(3)->calculateChainLength(), std::sqrt(0.05f) + 0.55f, 1e-5f);
    body->getLimb(3)->setPartsShapeValue(0.5f);
    // Comparing the whole map also proves that the shared base part was not touched.
    EXPECT_EQ(access.shapeValues, (std::map<uint32_t, float>{{8, 0.5f}, {9, 0.5f}, {10, 0.5f}}));
}

TEST_F(BodyTests, KinematicCompanionsAreFoundSeparately)
{
    platform::physics::RigidDynamic* companion = world.dynamicActor();
    // Registered before createBody so that the body can pick up the companion while it is being
    // set up.
    access.kinematicActors[rig->getPart(6)] = companion;
    body = createBody();
    ASSERT_NE(body, nullptr);
    int32_t limb = 0, part = 0;
    EXPECT_EQ(body->getLimbAndPartForKinematicActor(companion, limb, part), SR::LimbDef::kTypeArm);
    EXPECT_EQ(limb, 2);
    EXPECT_EQ(part, 2);
    // The two lookups must not overlap: the companion is unknown to the ordinary one, and the
    // part's own actor is unknown to the kinematic one.
    EXPECT_EQ(body->getLimbAndPartForActor(companion, limb, part), SR::LimbDef::kTypeNone);
    EXPECT_EQ(body->getLimbAndPartForKinematicActor(partActors[6], limb, part), SR::LimbDef::kTypeNone);
    EXPECT_EQ(limb, -1);
}

} // namespace
} // namespace somatratest
