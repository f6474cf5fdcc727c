#include "QMBipedBehaviours/Network/AllWirings.h"
#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Limbs/BraceDynamic.h"
#include "QMBipedBehaviours/Limbs/LimbBraceLogic.h"
#include "QMBipedBehaviours/Limbs/LimbLogic.h"
#include "QMBipedBehaviours/Network/Modules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace QMBipedBehaviours;
using QMP::Vector3;

namespace {

// A flat face at z = `z` facing the body (normal -z), with wide bounds.
Environment::Patch faceAt(float z, float mass)
{
    Environment::Patch patch;
    patch.initialise();
    patch.type = Environment::kPatchFace;
    patch.corner = Vector3(0.0f, 1.0f, z);
    patch.knots[0] = Vector3(0.0f, 0.0f, -1.0f);
    patch.boundsMin = Vector3(-10.0f, -10.0f, z - 1.0f);
    patch.boundsMax = Vector3(10.0f, 10.0f, z);
    patch.mass = mass;
    patch.objectIdA = 7;
    patch.objectIdB = 9;
    return patch;
}

// A standing body seen from its right arm: centre of mass 1 m up, shoulders
// 0.4 m above it, the chest between, facing +z; a 5 kg face 1 m ahead at
// chest height comes at it at 3 m/s.
struct ArmBraceFixture
{
    ArmBraceFixture()
    {
        network.totalMass = 60.0f;
        network.minStiffness = 4.0f;
        network.defaultDampingRatio = 1.0f;
        network.gravityDirection = Vector3(0.0f, -1.0f, 0.0f);
        arm.timeScale = 1.0f;
        arm.lengthScale = 1.0f;
        arm.chainLength = 0.6f;
        arm.limbStrength = 16.0f;
        arm.limbDampingRatio = 1.0f;
        arm.limbCompensation = 9.0f;
        armInputs.centreOfShoulders = Vector3(0.0f, 1.4f, 0.0f);
        state.basePosition = Vector3(0.2f, 1.4f, 0.0f);
        state.rootTM.translation = state.basePosition;
        state.endTM.translation = Vector3(0.2f, 0.9f, 0.0f);
        state.centreOfMassState = DynamicState(4.0f);
        state.reachLimit.frame.translation = state.basePosition;
        inputs.bodyDynamicState = DynamicState(60.0f);
        inputs.bodyDynamicState.setPosition(Vector3(0.0f, 1.0f, 0.0f));
        inputs.bodyDynamicStateImportance = 1.0f;
        inputs.chestMotion.position = Vector3(0.0f, 1.3f, 0.0f);
        inputs.chestMotionImportance = 1.0f;
        hazardAhead(3.0f);
    }
    void hazardAhead(float approachSpeed)
    {
        BraceHazard& h = inputs.braceHazard;
        h.patch = faceAt(1.0f, 5.0f);
        h.hazardPosition = Vector3(0.0f, 1.3f, 1.0f);
        h.patchVelocity = Vector3(0.0f, 0.0f, -approachSpeed);
        h.hazardNormal = Vector3(0.0f, 0.0f, -1.0f);
        inputs.braceHazardImportance = 1.0f;
    }
    void update()
    {
        outputs = LimbBraceOutputs{};
        updateArmBrace(arm, armInputs, state, network, inputs, feedbackInputs, data, outputs);
    }

    MyNetworkData network;
    ArmData arm;
    ArmInputs armInputs;
    LimbFeedbackInputs state;
    ArmBraceInputs inputs;
    LimbBraceFeedbackInputs feedbackInputs;
    ArmBraceData data;
    LimbBraceOutputs outputs;
};

// A hanging right leg: hip at 0.9 m, foot off the ground; its reach cone
// looks forward and down.
struct LegBraceFixture
{
    LegBraceFixture()
    {
        network.totalMass = 60.0f;
        network.minStiffness = 4.0f;
        network.defaultDampingRatio = 1.0f;
        network.gravityDirection = Vector3(0.0f, -1.0f, 0.0f);
        leg.timeScale = 1.0f;
        leg.lengthScale = 1.0f;
        leg.chainLength = 0.85f;
        leg.limbStrength = 16.0f;
        leg.limbDampingRatio = 1.0f;
        leg.limbCompensation = 9.0f;
        state.basePosition = Vector3(0.1f, 0.9f, 0.0f);
        state.rootTM.translation = state.basePosition;
        state.endTM.translation = Vector3(0.1f, 0.1f, 0.2f);
        state.centreOfMassState = DynamicState(10.0f);
        state.reachLimit.frame.translation = state.basePosition;
        state.reachLimit.frame.zAxis = Vector3(0.0f, -0.6f, 0.8f);
        state.reachLimit.angle = 1.2f;
        inputs.chestMotion.position = Vector3(0.0f, 1.3f, 0.0f);
        inputs.chestMotionImportance = 1.0f;
        BraceHazard& h = inputs.braceHazard;
        h.patch = faceAt(1.0f, 5.0f);
        h.hazardPosition = Vector3(0.0f, 0.6f, 1.0f);
        h.patchVelocity = Vector3(0.0f, 0.0f, -3.0f);
        h.hazardNormal = Vector3(0.0f, 0.0f, -1.0f);
        inputs.braceHazardImportance = 1.0f;
        inputs.braceSelected = true;
        inputs.braceSelectedImportance = 1.0f;
    }
    void update()
    {
        outputs = LimbBraceOutputs{};
        updateLegBrace(leg, state, network, inputs, feedbackInputs, data, outputs);
    }

    MyNetworkData network;
    LegData leg;
    LimbFeedbackInputs state;
    LegBraceInputs inputs;
    LimbBraceFeedbackInputs feedbackInputs;
    LegBraceData data;
    LimbBraceOutputs outputs;
};

} // namespace

// With m · u < 0, a target at |u × n| = 0.42 from the trunk line keeps an
// active brace (0.42 · 1.3 = 0.55) but does not start one (0.42 · 0.7 = 0.29).
TEST(LimbBrace, ArmDecisionHasHysteresis)
{
    const Vector3 n(0.0f, 1.0f, 0.0f);
    const Vector3 m(0.0f, 1.0f, 0.0f);
    const float s = 0.42f;
    const Vector3 belowTrunk(s, -std::sqrt(1.0f - s * s), 0.0f);
    struct Case
    {
        Vector3 u;
        bool active;
        bool keeps;
    } const cases[] = {
        {belowTrunk, true, true},
        {belowTrunk, false, false},
        // On the shoulders' side (m · u >= 0) a brace starts whatever the angle.
        {Vector3(s, std::sqrt(1.0f - s * s), 0.0f), false, true},
        // Far from the trunk line it starts from below too.
        {Vector3(0.7f, -std::sqrt(1.0f - 0.49f), 0.0f), false, true},
        // Straight down the trunk line an active brace stops.
        {Vector3(0.0f, -1.0f, 0.0f), true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keepsArmBrace(c.u, n, m, c.active), c.keeps) << c.u.x << " active " << c.active;
}

TEST(LimbBrace, ArmDecisionFlagFollowsTheTarget)
{
    ArmBraceFixture f;
    // A hazard from straight below the chest: the target lies on the trunk's
    // line away from the shoulders, so no brace starts.
    f.inputs.braceHazard.hazardPosition = Vector3(-0.2f, -2.0f, 0.0f);
    f.update();
    EXPECT_FALSE(f.data.braceActive);
    EXPECT_EQ(f.outputs.limbControlImportance, 0.0f);

    f.hazardAhead(3.0f);
    f.update();
    EXPECT_TRUE(f.data.braceActive);
    EXPECT_EQ(f.data.hazardObjectID[0], 7);
    EXPECT_EQ(f.data.hazardObjectID[1], 9);
}

TEST(LimbBrace, ArmMeetsAnApproachingHazardTimedByTheTwoBodyModel)
{
    ArmBraceFixture f;
    f.update();
    ASSERT_TRUE(f.data.braceActive);
    ASSERT_GT(f.data.braceAmount, 0.0f);

    // The same collision model built by hand: half the body, half the arm,
    // the hazard's mass; reach from the chest out to the shoulder's distance
    // from it and a chain length, in to 0.2 chain lengths; the chest at rest.
    const Vector3 hazardPoint = nearestPointOnPatch(f.inputs.braceHazard.patch, f.data.braceTarget);
    EXPECT_FLOAT_EQ(hazardPoint.z, 1.0f);
    const Vector3 dir = (hazardPoint - f.inputs.chestMotion.position) * (1.0f / (hazardPoint - f.inputs.chestMotion.position).magnitude());
    BraceDynamic model;
    model.initialise(30.0f, 2.0f, 5.0f);
    model.braceLimit = 0.6f + (f.state.basePosition - f.inputs.chestMotion.position).magnitude();
    model.braceOffset = 0.12f;
    model.setPositions(f.inputs.chestMotion.position, f.state.endTM.translation, hazardPoint);
    model.setVelocities(Vector3(), Vector3(), f.inputs.braceHazard.patchVelocity);
    const float t = model.solve(dir, Vector3());
    ASSERT_GT(t, 0.001f);
    EXPECT_NEAR(f.data.imminence, 1.0f / t, 1e-4f / t);
    // The hazard cannot reach the chest sooner than it would unbraced.
    EXPECT_LT(t, (hazardPoint - f.inputs.chestMotion.position).magnitude() / 3.0f);

    // The hand goes where the hazard's point will be then, with the strength
    // the imminence asks for, and the control carries the brace amount.
    const LimbControl& c = f.outputs.limbControl;
    EXPECT_EQ(f.outputs.limbControlImportance, f.data.braceAmount);
    const Vector3 target = c.getEndTargetPosition();
    EXPECT_NEAR(target.z, 1.0f - 3.0f * t, 1e-4f);
    const float v = 2.4494898f * f.data.imminence / 8.0f;
    EXPECT_NEAR(f.data.braceAmount, std::min(1.0f, v), 1e-4f);
    EXPECT_NEAR(c.getStiffness(), 16.0f * std::min(std::max(1.0f, v), 2.0f), 1e-3f);
    EXPECT_NEAR(c.getDampingRatio(), 0.8f, 1e-5f);
    EXPECT_NEAR(c.getEndTargetNormal().z, -1.0f, 1e-6f);
    EXPECT_NEAR(c.getSkinWidth(), 0.2f, 1e-7f);

    // A nearer hazard is more imminent.
    const float farImminence = f.data.imminence;
    f.inputs.braceHazard.hazardPosition.z = 0.7f;
    f.inputs.braceHazard.patch = faceAt(0.7f, 5.0f);
    f.update();
    EXPECT_GT(f.data.imminence, farImminence);
}

// The hand reaches out from its shoulder, which sits off the chest the
// brace is timed from: the reach the collision model allows from the chest
// is the shoulder's distance from it plus the share of the arm asked for,
// and a hand that may reach farther meets the hazard sooner.
TEST(LimbBrace, ArmReachFromTheChestCountsTheShoulderOnce)
{
    struct Case
    {
        float reachScale;
        float importance;
    } const cases[] = {{1.0f, 0.0f}, {0.8f, 1.0f}, {0.5f, 1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.reachScale);
        // The face 3 m ahead at 6 m/s: far enough that the reach decides
        // when the hand should meet it.
        ArmBraceFixture f;
        f.inputs.braceHazard.patch = faceAt(3.0f, 5.0f);
        f.inputs.braceHazard.hazardPosition.z = 3.0f;
        f.inputs.braceHazard.patchVelocity.z = -6.0f;
        f.inputs.reachScale = c.reachScale;
        f.inputs.reachScaleImportance = c.importance;
        f.update();
        ASSERT_GT(f.data.imminence, 0.0f);

        const Vector3 chest = f.inputs.chestMotion.position;
        const Vector3 hazardPoint = nearestPointOnPatch(f.inputs.braceHazard.patch, f.data.braceTarget);
        const Vector3 dir = (hazardPoint - chest) * (1.0f / (hazardPoint - chest).magnitude());
        const float shoulder = (f.state.basePosition - chest).magnitude();
        const auto timeWithReach = [&](float reach) {
            BraceDynamic model;
            model.initialise(30.0f, 2.0f, 5.0f);
            model.braceLimit = reach;
            model.braceOffset = 0.12f;
            model.setPositions(chest, f.state.endTM.translation, hazardPoint);
            model.setVelocities(Vector3(), Vector3(), f.inputs.braceHazard.patchVelocity);
            return model.solve(dir, Vector3());
        };
        const float t = timeWithReach(0.6f * c.reachScale + shoulder);
        ASSERT_GT(t, 0.001f);
        EXPECT_NEAR(f.data.imminence, 1.0f / t, 1e-4f / t);
        // Not the arm's share alone, nor the share of arm and shoulder.
        EXPECT_GT(std::fabs(1.0f / timeWithReach(0.6f * c.reachScale) - f.data.imminence), 0.01f);
        if (c.reachScale < 1.0f)
        {
            EXPECT_GT(std::fabs(1.0f / timeWithReach((0.6f + shoulder) * c.reachScale) - f.data.imminence), 0.01f);
        }
    }
}

TEST(LimbBrace, RecedingHazardGivesNoControl)
{
    struct Case
    {
        const char* name;
        Vector3 hazardVelocity;
        Vector3 chestVelocity;
    } const cases[] = {
        {"moving away", Vector3(0.0f, 0.0f, 3.0f), Vector3()},
        {"moving with the chest", Vector3(0.0f, 0.0f, 1.0f), Vector3(0.0f, 0.0f, 1.0f)},
        {"passing sideways", Vector3(3.0f, 0.0f, 0.0f), Vector3()},
    };
    for (const Case& c : cases)
    {
        ArmBraceFixture f;
        f.inputs.braceHazard.patchVelocity = c.hazardVelocity;
        f.inputs.chestMotion.velocity = c.chestVelocity;
        f.update();
        EXPECT_EQ(f.data.braceAmount, 0.0f) << c.name;
        EXPECT_EQ(f.outputs.limbControlImportance, 0.0f) << c.name;
        EXPECT_EQ(f.outputs.limbControl.getStiffnessSquared(), 0.0f) << c.name;

        LegBraceFixture g;
        g.inputs.braceHazard.patchVelocity = c.hazardVelocity;
        g.inputs.chestMotion.velocity = c.chestVelocity;
        g.update();
        EXPECT_EQ(g.data.braceAmount, 0.0f) << c.name;
        EXPECT_EQ(g.outputs.limbControlImportance, 0.0f) << c.name;
    }
}

TEST(LimbBrace, ArmWritesNothingWhileConstrainedOrWithoutHazard)
{
    ArmBraceFixture f;
    f.state.isConstrained = true;
    f.data.braceAmount = 0.5f;
    f.update();
    EXPECT_EQ(f.outputs.limbControlImportance, 0.0f);
    EXPECT_EQ(f.data.braceAmount, 0.5f);

    f.state.isConstrained = false;
    f.inputs.braceHazardImportance = 0.0f;
    f.update();
    EXPECT_EQ(f.data.braceAmount, 0.0f);
    EXPECT_EQ(f.outputs.limbControlImportance, 0.0f);
}

TEST(LimbBrace, ArmReachIsLimitedBySmallReachScale)
{
    ArmBraceFixture f;
    f.inputs.reachScale = 0.5f;
    f.inputs.reachScaleImportance = 1.0f;
    f.update();
    ASSERT_GT(f.outputs.limbControlImportance, 0.0f);
    const Vector3 target = f.outputs.limbControl.getEndTargetPosition();
    EXPECT_NEAR((target - f.state.basePosition).magnitude(), 0.3f, 1e-4f);
}

// The approach correction moves the target across the hazard's normal by a
// fraction of the shoulders' height over the centre of mass; the fraction
// is capped at 0.4 for every size of character.
TEST(LimbBrace, ArmApproachCorrectionCapsAtFourTenths)
{
    const Vector3 crossZ(1.0f, 0.0f, 0.0f);
    struct Case
    {
        Vector3 m;
        Vector3 normal;
        float fraction;
    } const cases[] = {
        {Vector3(0.5f, 1.0f, 0.0f), Vector3(-1.0f, 0.0f, 0.0f), 0.0f},
        {Vector3(0.5f, 1.0f, 0.0f), Vector3(0.0f, 0.0f, -1.0f), 0.4f},
        {Vector3(0.0f, 1.0f, 0.0f), Vector3(0.0f, -0.8f, 0.0f), 0.0f},
        {Vector3(0.0f, 1.0f, 0.0f), Vector3(0.0f, -0.3f, 0.0f), 0.2f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(armBraceApproachFraction(c.m, crossZ, c.normal), c.fraction, 1e-6f);

    for (const float lengthScale : {1.0f, 0.5f, 2.0f})
    {
        ArmBraceFixture f;
        f.arm.lengthScale = lengthScale;
        // The hazard's normal along +x: m · N + 0.5 |n × Z| = 1, capped.
        f.inputs.braceHazard.hazardNormal = Vector3(1.0f, 0.0f, 0.0f);
        f.update();
        Vector3 expected = f.inputs.braceHazard.hazardPosition + (f.state.basePosition - f.armInputs.centreOfShoulders);
        shiftTargetByRootFrame(f.armInputs, f.state, lengthScale, f.inputs.braceHazard.hazardPosition, expected,
                               f.state.basePosition - f.armInputs.centreOfShoulders);
        // N × Z = (0, -1, 0); the shoulders are 0.4 above the centre of mass.
        expected.y -= 0.4f * 0.4f;
        EXPECT_NEAR(f.data.braceTarget.x, expected.x, 1e-5f) << lengthScale;
        EXPECT_NEAR(f.data.braceTarget.y, expected.y, 1e-5f) << lengthScale;
        EXPECT_NEAR(f.data.braceTarget.z, expected.z, 1e-5f) << lengthScale;
    }
}

TEST(LimbBrace, ArmFeedbackTurnsTheReachConeTowardTheHazard)
{
    ArmBraceFixture f;
    f.state.reachLimit.frame.zAxis = Vector3(1.0f, 0.0f, 0.0f);
    LimbBraceFeedbackOutputs out;
    f.update();
    ASSERT_GT(f.data.braceAmount, 0.0f);
    f.inputs.rotationStiffnessScale = 0.25f;
    f.inputs.rotationStiffnessScaleImportance = 1.0f;
    feedbackArmBrace(f.arm, f.state, f.inputs, f.data, out);
    EXPECT_EQ(out.endPositionImportance, 1.0f);
    EXPECT_FLOAT_EQ(out.endPosition.y, 0.9f);
    ASSERT_EQ(out.rotationRequestImportance, 1.0f);
    EXPECT_EQ(out.rotationRequest.urgency, f.data.imminence);
    EXPECT_EQ(out.rotationRequest.requestFactorA, 0.25f);
    EXPECT_EQ(out.rotationRequest.requestAxis.x, 1.0f);
    // From +x toward the hazard with three quarters of the vertical part of
    // the brace direction taken out: a turn about -y.
    const Vector3& d = f.data.braceDirection;
    const Vector3 flat = Vector3(d.x, 0.25f * d.y, d.z) * (1.0f / Vector3(d.x, 0.25f * d.y, d.z).magnitude());
    const Vector3& r = out.rotationRequest.request;
    EXPECT_NEAR(r.magnitude(), std::acos(flat.x), 1e-4f);
    EXPECT_LT(r.y, -0.9f * r.magnitude());

    // No brace: only the end position.
    LimbBraceFeedbackOutputs quiet;
    f.data.braceAmount = 0.0f;
    feedbackArmBrace(f.arm, f.state, f.inputs, f.data, quiet);
    EXPECT_EQ(quiet.endPositionImportance, 1.0f);
    EXPECT_EQ(quiet.rotationRequestImportance, 0.0f);
}

TEST(LimbBrace, LegBracesOnlyWhenChosenAndInItsReachCone)
{
    LegBraceFixture f;
    f.update();
    ASSERT_GT(f.data.braceAmount, 0.0f);
    EXPECT_TRUE(f.data.inReachCone);
    EXPECT_EQ(f.outputs.limbControlImportance, f.data.braceAmount);
    EXPECT_NEAR(f.data.braceOrigin.y, 0.9f + 0.3f * 0.4f, 1e-6f);
    EXPECT_FLOAT_EQ(f.data.braceTarget.z, 1.0f);

    // Not chosen by its section: the amount is still worked out.
    f.inputs.braceSelected = false;
    f.update();
    EXPECT_GT(f.data.braceAmount, 0.0f);
    EXPECT_EQ(f.outputs.limbControlImportance, 0.0f);

    // Chosen but pointing away.
    f.inputs.braceSelected = true;
    f.data.inReachCone = false;
    f.state.reachLimit.frame.zAxis = Vector3(0.0f, 0.0f, -1.0f);
    f.update();
    EXPECT_GT(f.data.braceAmount, 0.0f);
    EXPECT_FALSE(f.data.inReachCone);
    EXPECT_EQ(f.outputs.limbControlImportance, 0.0f);
}

TEST(LimbBrace, StandingLegBracesInPlace)
{
    LegBraceFixture f;
    f.state.endPartState.inContact = true;
    f.state.endTM.translation = Vector3(0.1f, 0.05f, 0.1f);
    f.state.endPartState.pointVelocity = Vector3(0.0f, 0.0f, 0.1f);
    f.inputs.braceHazard.patchVelocity = Vector3(0.0f, 0.0f, -10.0f);
    f.state.reachLimit.frame.zAxis = Vector3(0.0f, 0.0f, -1.0f); // the cone is not asked
    f.inputs.braceSelected = false;                              // nor the chooser
    f.update();
    ASSERT_GT(f.data.braceAmount, 0.0f);
    ASSERT_EQ(f.outputs.limbControlImportance, f.data.braceAmount);
    const LimbControl& c = f.outputs.limbControl;
    const Vector3 end = c.getEndTargetPosition();
    EXPECT_NEAR(end.x, 0.1f, 1e-5f);
    EXPECT_NEAR(end.y, 0.05f, 1e-5f);
    EXPECT_NEAR(end.z, 0.1f, 1e-5f);
    // The imminence of bracing in place: the closing speed over three times
    // the distance to the hazard's point.
    const Vector3 toHazard = f.data.braceTarget - f.data.braceOrigin;
    const float closing = 10.0f * toHazard.z / toHazard.magnitude();
    EXPECT_NEAR(f.data.imminence, closing / (3.0f * toHazard.magnitude()), 1e-5f);
    // No braced end position of its own: the root is what moves.
    EXPECT_NEAR(c.getRootPositionWeight(), 1.0f, 1e-5f);
    EXPECT_EQ(c.getGravityCompensation(), 0.0f);
}

TEST(LimbBrace, LegFeedbackReportsItsOffsetFromTheBraceLine)
{
    LegBraceFixture f;
    f.data.braceOrigin = Vector3(0.0f, 1.0f, 0.0f);
    f.data.braceTarget = Vector3(0.0f, 1.0f, 1.0f);
    f.state.endTM.translation = Vector3(0.0f, 0.0f, 0.0f);
    LimbBraceFeedbackOutputs out;
    feedbackLegBrace(f.state, f.data, out);
    EXPECT_EQ(out.braceStateImportance, 1.0f);
    EXPECT_EQ(out.braceState.limbMass, 10.0f);
    EXPECT_NEAR(out.braceState.offsetRotation.magnitude(), 1.5707963f, 1e-5f);
    EXPECT_EQ(out.braceState.offsetRotation.w, 0.0f);
    EXPECT_EQ(out.endPositionImportance, 1.0f);
    EXPECT_EQ(out.rotationRequestImportance, 0.0f);
}

TEST(LimbBrace, StartValuesClearTheArmDecision)
{
    ArmBraceData data;
    data.braceActive = true;
    startArmBrace(data);
    EXPECT_FALSE(data.braceActive);
}

// The braces' own junctions with their source blocks set.
TEST(LimbBrace, BracesTakeTheSectionEndCentreTheBodyStateAndTheChoice)
{
    auto network = std::make_unique<MyNetwork>(3u);
    network->create(nullptr, -1);
    BodySectionFeedbackInputs& upper = *network->upperBody()->block<kBlockFeedbackInputs>();
    upper.braceEndCentre = Vector3(0.1f, 0.2f, 0.3f);
    upper.braceEndCentreImportance = 1.0f;
    BodySectionFeedbackInputs& lower = *network->lowerBody()->block<kBlockFeedbackInputs>();
    lower.braceEndCentre = Vector3(0.4f, 0.5f, 0.6f);
    lower.braceEndCentreImportance = 0.5f;
    BodyFrameFeedbackInputs& frame = *network->bodyFrame()->block<kBlockFeedbackInputs>();
    frame.bodyDynamicState = DynamicState(50.0f);
    frame.bodyDynamicStateImportance = 1.0f;
    ArmInputs& armIn = *network->arms(1)->block<kBlockInputs>();
    armIn.braceSelected = true;
    armIn.braceSelectedImportance = 1.0f;
    LegInputs& legIn = *network->legs(0)->block<kBlockInputs>();
    legIn.braceSelected = true;
    legIn.braceSelectedImportance = 0.7f;

    ArmBrace* arm = network->arms(1)->brace();
    arm->moduleWiring()->combineInputs(arm);
    const ArmBraceInputs& a = *arm->block<kBlockInputs>();
    EXPECT_EQ(a.braceEndCentre.z, 0.3f);
    EXPECT_EQ(a.braceEndCentreImportance, 1.0f);
    EXPECT_EQ(a.bodyDynamicState.mass, 50.0f);
    EXPECT_TRUE(a.braceSelected);

    LegBrace* leg = network->legs(0)->brace();
    leg->moduleWiring()->combineInputs(leg);
    const LegBraceInputs& l = *leg->block<kBlockInputs>();
    EXPECT_EQ(l.braceEndCentre.z, 0.6f);
    EXPECT_EQ(l.braceEndCentreImportance, 0.5f);
    EXPECT_TRUE(l.braceSelected);
    EXPECT_EQ(l.braceSelectedImportance, 0.7f);
}

// The modules read their limb's data, inputs and state through the owner and
// the body's values through the root.
TEST(LimbBrace, ModulesReadTheirLimbAndTheRoot)
{
    auto network = std::make_unique<MyNetwork>(3u);
    network->create(nullptr, -1);
    ArmBraceFixture f;
    *network->data() = f.network;
    Arm& arm = *network->arms(0);
    *arm.block<kBlockData>() = f.arm;
    *arm.block<kBlockInputs>() = f.armInputs;
    *arm.block<kBlockFeedbackInputs>() = f.state;
    ArmBrace& brace = *arm.brace();
    *brace.block<kBlockInputs>() = f.inputs;
    brace.block<kBlockData>()->braceActive = true;
    brace.setStartValues();
    EXPECT_FALSE(brace.block<kBlockData>()->braceActive);
    brace.update(1.0f / 60.0f, nullptr);
    f.update();
    EXPECT_GT(brace.block<kBlockOutputs>()->limbControlImportance, 0.0f);
    EXPECT_EQ(brace.block<kBlockOutputs>()->limbControlImportance, f.outputs.limbControlImportance);
    EXPECT_EQ(brace.block<kBlockData>()->imminence, f.data.imminence);
    brace.feedback(1.0f / 60.0f, nullptr);
    EXPECT_EQ(brace.block<kBlockFeedbackOutputs>()->rotationRequestImportance, 1.0f);

    LegBraceFixture g;
    Leg& leg = *network->legs(1);
    *leg.block<kBlockData>() = g.leg;
    *leg.block<kBlockFeedbackInputs>() = g.state;
    LegBrace& legBrace = *leg.brace();
    *legBrace.block<kBlockInputs>() = g.inputs;
    legBrace.update(1.0f / 60.0f, nullptr);
    g.update();
    EXPECT_GT(legBrace.block<kBlockOutputs>()->limbControlImportance, 0.0f);
    EXPECT_EQ(legBrace.block<kBlockData>()->imminence, g.data.imminence);
    legBrace.feedback(1.0f / 60.0f, nullptr);
    EXPECT_EQ(legBrace.block<kBlockFeedbackOutputs>()->braceState.limbMass, 10.0f);
}

// An arm whose hand already rests on the hazard braces in place: the hand
// stays, and the shoulder is moved across the hazard's path toward the
// section's braced ends.
TEST(LimbBrace, ArmInContactBracesInPlace)
{
    ArmBraceFixture f;
    f.feedbackInputs.contactBrace = true;
    f.feedbackInputs.contactBraceImportance = 1.0f;
    f.inputs.braceHazard.patchVelocity = Vector3(0.0f, 0.0f, -10.0f);
    f.inputs.braceEndCentre = Vector3(0.3f, 1.0f, 0.5f);
    f.state.rootPartState.pointVelocity = Vector3(0.0f, 0.0f, 0.2f);
    f.update();
    ASSERT_GT(f.data.braceAmount, 0.0f);
    ASSERT_EQ(f.outputs.limbControlImportance, f.data.braceAmount);

    const Vector3 hazardPoint = nearestPointOnPatch(f.inputs.braceHazard.patch, f.data.braceTarget);
    const Vector3 toHazard = hazardPoint - f.inputs.chestMotion.position;
    const float distance = toHazard.magnitude();
    const float closing = 10.0f * toHazard.z / distance;
    EXPECT_NEAR(f.data.imminence, closing / (3.0f * std::max(0.12f, distance)), 1e-5f);

    const LimbControl& c = f.outputs.limbControl;
    const Vector3 end = c.getEndTargetPosition();
    EXPECT_NEAR(end.y, 0.9f, 1e-5f);
    EXPECT_NEAR(c.getEndTargetVelocity().z, 0.2f, 1e-4f);
    // The root offset is the braced ends' offset from the chest with its
    // part along the hazard's approach (-z) taken out.
    const Vector3 root = c.getRootTargetPosition();
    EXPECT_NEAR(root.x, 0.2f + 0.3f, 1e-4f);
    EXPECT_NEAR(root.y, 1.4f - 0.3f, 1e-4f);
    EXPECT_NEAR(root.z, 0.0f, 1e-4f);
    EXPECT_NEAR(c.getRootTargetVelocity().z, -10.0f, 1e-3f);
    EXPECT_NEAR(c.getDampingRatio(), 1.0f, 1e-5f);
}
