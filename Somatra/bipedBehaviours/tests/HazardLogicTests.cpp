/*
 * Checks the hazard side of a biped controller with GoogleTest: free fall, the response to a
 * hazard, the chest impact predictor, the wiring between these modules, object tracking, probe
 * paths and the patch set. The module tests use a small rig that owns persistent data, inputs,
 * feedback inputs and a unit-scale network, calls the start function where there is one, and
 * clears the result record before a run. State therefore passes from step to step through the data
 * record alone. The wiring test writes into the blocks of a real network and calls the combine
 * functions by hand, so no module logic runs there. The remaining tests call free functions on
 * plain structs and compare with numbers worked out from simple motion.
 */
#include "QMBipedBehaviours/Network/AllWirings.h"
#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Hazard/HazardLogic.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "BipedTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace QMBipedBehaviours;
using QMP::Vector3;
using somatratest::finite;
using somatratest::kDt;

namespace {

// Compares each component on its own, so a failure shows which one is off. The checks do not stop
// the test. Passing empty braces as the expected value stands for the zero vector.
void expectNearCoarse(const Vector3& a, const Vector3& b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Unit scales, gravity 10 down y, a 60 kg body.
std::unique_ptr<MyNetworkData> hazardNetwork()
{
    // With all scales at 1, the thresholds and results in the tests can be read directly in
    // seconds, metres and kilograms. The caller owns the returned data, and each rig makes its
    // own.
    auto n = std::make_unique<MyNetworkData>();
    n->timeScale = 1.0f;
    n->lengthScale = 1.0f;
    n->massScale = 1.0f;
    n->gravity = {0.0f, -10.0f, 0.0f};
    // Direction, magnitude and up are stored beside the gravity vector and nothing here derives
    // one from another. Change them together: gravity must equal direction times magnitude, here
    // -1 times 10, and up must point the other way.
    n->gravityDirection = {0.0f, -1.0f, 0.0f};
    n->upDirection = {0.0f, 1.0f, 0.0f};
    n->gravityMagnitude = 10.0f;
    n->totalMass = 60.0f;
    return n;
}

// The body falling straight down at 2 m/s, unturned.
HazardManagementFeedbackInputs fallingBody()
{
    HazardManagementFeedbackInputs h;
    // The same 60 kg as the network's total mass; the far hazard test relies on this figure when
    // it puts a hazard on either side of it.
    h.bodyDynamicState = DynamicState(60.0f);
    h.bodyDynamicState.setVelocity({0.0f, -2.0f, 0.0f});
    h.chestTM.translation = {0.0f, 1.5f, 0.0f};
    return h;
}

// The top face (y = 1) of a 2 m box on the origin.
Environment::Patch hazardTopFace(float mass)
{
    Environment::Patch p;
    // The reset comes first, so that fields not set below hold their reset values and the ones set
    // below are not wiped.
    p.reset();
    p.boundsMin = {-1, -1, -1};
    p.boundsMax = {1, 1, 1};
    p.corner = {0, 1, 0};
    p.nearestPoint = {0, 1, 0};
    // For a face, the first knot holds the outward normal. The thrown box test fills it the same
    // way, with -z for the side facing the chest.
    p.knots[0] = {0, 1, 0};
    p.type = Environment::kPatchFace;
    p.mass = mass;
    // The response tests look for this 7 when they check that the patch and its object were passed
    // on and remembered.
    p.objectIdA = 7;
    p.objectIdB = 0;
    return p;
}

// --- free fall -------------------------------------------------------------

struct FreeFallRig
{
    FreeFallManagementData data;
    FreeFallManagementInputs inputs;
    FreeFallManagementFeedbackInputs fb;
    HazardManagementFeedbackInputs hmfb = fallingBody();
    std::unique_ptr<MyNetworkData> network = hazardNetwork();
    FreeFallManagementOutputs out;

    FreeFallRig()
    {
        // The start call prepares the persistent data and must come before the first step, since
        // the update reads and advances what it finds there.
        startFreeFallManagement(data);
        inputs.freeFallParametersImportance = 1.0f;
        FreeFallParameters& p = inputs.freeFallParameters;
        p.orientationOffset = QMP::Quat::identity();
        p.rotationStiffness = 10.0f;
        p.orientationWeight = 1.0f;
        p.orientationTime = 0.5f;
        p.upperBodyRotationScale = 1.0f;
        p.lowerBodyRotationScale = 1.0f;
        p.startOrientationTime = -1.0f; // from the first moment of the fall
        p.stopOrientationTime = 10.0f;
        p.bodyAxisA = 0; // +x of the pelvis
        p.targetDirectionA = 1; // up
        // The B pair adds nothing to the turn in the tests that keep these values: the expected
        // request there is the quarter turn of axis A alone.
        p.bodyAxisB = 6;
        p.targetDirectionB = 3;
    }
    void step()
    {
        out = FreeFallManagementOutputs(); // outputs are cleared every step
        // Only the data record carries over between calls, so the count of steps before a fall and
        // the fall time must live in it.
        updateFreeFallManagement(data, inputs, fb, hmfb, *network, out, kDt);
    }
};

TEST(FreeFallManagement, TheFallStartsOnTheFourthStepOrAtOnceWithoutSupport)
{
    struct Case
    {
        float support;
        bool inContact;
        int firstFallingStep; // 0: never within six steps
    };
    const Case cases[] = {
        {0.5f, false, 4},  // moving with gravity, some support: the fourth step
        {0.005f, false, 1}, // no support to speak of: at once
        {0.5f, true, 0},   // any contact ends it
        {1.0f, false, 0},  // full support ends it
    };
    for (const Case& c : cases)
    {
        // A new rig for each case, because steps counted in one case would otherwise bring the
        // next fall forward.
        FreeFallRig rig;
        rig.fb.supportAmount = c.support;
        rig.fb.inContact = c.inContact;
        int first = 0;
        // The loop stops at the first falling step, so a value of 0 afterwards means that all six
        // steps ran without a fall. With support 0.5 and no contact, steps 1 to 3 leave the flag
        // false and step 4 sets it.
        for (int step = 1; step <= 6 && first == 0; ++step)
        {
            rig.step();
            if (rig.data.isFalling)
                first = step;
        }
        EXPECT_EQ(first, c.firstFallingStep) << c.support << " " << c.inContact;
        if (first == 0)
        {
            EXPECT_EQ(rig.data.fallTime, 0.0f);
        }
    }

    // A contact while falling ends the fall and its time at once.
    FreeFallRig rig;
    // Without support the first step already falls, and it counts towards the time: two steps give
    // two time steps, not one.
    rig.fb.supportAmount = 0.0f;
    rig.step();
    rig.step();
    EXPECT_NEAR(rig.data.fallTime, 2.0f * kDt, 1e-6f);
    rig.fb.inContact = true;
    rig.step();
    EXPECT_FALSE(rig.data.isFalling);
    EXPECT_EQ(rig.data.fallTime, 0.0f);
}

TEST(FreeFallManagement, TurnsThePelvisAxisOntoItsTargetDirection)
{
    FreeFallRig rig;
    // One step is enough, as the rig leaves the support amount at its default. The assertion stops
    // the test if the fall has not begun, since the outputs below depend on it.
    rig.step();
    ASSERT_TRUE(rig.data.isFalling);
    // +x onto up: a quarter turn about +z.
    expectNearCoarse(rig.out.upperBodyRotation.request, {0.0f, 0.0f, 1.5707964f});
    // Both halves of the body get the same request because both rotation scales are 1.
    expectNearCoarse(rig.out.lowerBodyRotation.request, {0.0f, 0.0f, 1.5707964f});
    EXPECT_NEAR(rig.out.upperBodyRotation.urgency, 2.0f, 1e-6f); // 1 / orientationTime
    EXPECT_NEAR(rig.out.orientationErrorDegrees, 90.0f, 1e-3f);
    EXPECT_EQ(rig.out.upperBodyRotationImportance, 1.0f);
    // The spring turns the body the same way.
    EXPECT_GT(rig.out.bodyForce.angular.z, 0.0f);
    EXPECT_EQ(rig.out.bodyForceImportance, 1.0f);
    // The eyes look where the chest lands: ahead along x and down.
    EXPECT_NEAR(rig.out.landingLookTarget.target.x, 1.0f, 1e-5f);
    EXPECT_LT(rig.out.landingLookTarget.target.y, 1.5f);
    EXPECT_EQ(rig.out.landingLookTarget.requestFactorC, 0.5f);
}

TEST(FreeFallManagement, ANegativeOrientationWeightPutsNoNaNOnTheBody)
{
    // Running with and without damping separates the two parts of the torque: the negative weight
    // must silence the spring, while damping has to go on working by itself.
    for (const float damping : {0.0f, 3.0f})
    {
        FreeFallRig rig;
        rig.inputs.freeFallParameters.orientationWeight = -1.0f;
        rig.inputs.freeFallParameters.angularDamping = damping;
        // The spin about +y gives damping something to oppose, so the expected torque is negative
        // about y.
        rig.hmfb.bodyDynamicState.setAngularVelocity({0.0f, 1.0f, 0.0f});
        rig.step();
        ASSERT_TRUE(rig.data.isFalling);
        EXPECT_TRUE(finite(rig.out.bodyForce.angular)) << damping;
        EXPECT_TRUE(finite(rig.out.upperBodyRotation.request));
        // Importance and force are independent here: the importance is 0 in both runs, yet with
        // damping 3 the force record still holds a torque.
        EXPECT_EQ(rig.out.bodyForceImportance, 0.0f) << damping; // weight clamped to 0
        if (damping > 0.0f)
            EXPECT_LT(rig.out.bodyForce.angular.y, 0.0f); // damping alone still acts
        else
            expectNearCoarse(rig.out.bodyForce.angular, {});
    }
}

TEST(FreeFallManagement, OneBodyAxisNamedTwiceTurnsOnlyThatAxis)
{
    FreeFallRig single;
    single.step();
    FreeFallRig twice;
    // Axis A already asks for +x to point up, so a second target for -x would compete for the same
    // axis. The request must equal that of the rig with one axis, which shows that the first pair
    // wins.
    twice.inputs.freeFallParameters.bodyAxisB = 3; // -x: the same row as +x
    twice.inputs.freeFallParameters.targetDirectionB = 0;
    twice.inputs.freeFallParameters.alignmentLimit = 1.0f;
    twice.step();
    ASSERT_TRUE(twice.data.isFalling);
    expectNearCoarse(twice.out.upperBodyRotation.request, single.out.upperBodyRotation.request);
    EXPECT_TRUE(finite(twice.out.bodyForce.angular));
}

TEST(FreeFallManagement, NumbersOutsideTheAxisTablesNameNoAxis)
{
    FreeFallRig rig;
    // One number lies above the valid range and one below it, so both ends are covered. The fall
    // itself must still start; only the turn and its error drop to zero.
    rig.inputs.freeFallParameters.bodyAxisA = 9;
    rig.inputs.freeFallParameters.targetDirectionA = -4;
    rig.step();
    ASSERT_TRUE(rig.data.isFalling);
    expectNearCoarse(rig.out.upperBodyRotation.request, {});
    EXPECT_EQ(rig.out.orientationErrorDegrees, 0.0f);
}

TEST(FreeFallManagement, AWindowBeforeImpactWithoutAHazardNeverOpens)
{
    FreeFallRig rig;
    // The start time now counts back from the predicted impact. The rig supplies no hazard, so
    // there is no impact to count from, and the importances stay 0 although the body is falling.
    rig.inputs.freeFallParameters.startOrientationAtTimeBeforeImpact = true;
    rig.inputs.freeFallParameters.startOrientationTime = 0.5f;
    rig.step();
    ASSERT_TRUE(rig.data.isFalling);
    EXPECT_EQ(rig.out.upperBodyRotationImportance, 0.0f);
    EXPECT_EQ(rig.out.orientationErrorDegreesImportance, 0.0f);

    FreeFallManagementFeedbackOutputs fo;
    // The feedback reads the state that the update left in the data, so it has to be called after
    // the step.
    feedbackFreeFallManagement(rig.data, fo);
    EXPECT_TRUE(fo.isFalling);
    EXPECT_EQ(fo.isFallingImportance, 1.0f);
}

// --- hazard response -------------------------------------------------------

struct ResponseRig
{
    HazardResponseData data;
    HazardResponseInputs inputs;
    HazardResponseFeedbackInputs fb;
    HazardManagementFeedbackInputs hmfb = fallingBody();
    std::unique_ptr<MyNetworkData> network = hazardNetwork();
    HazardResponseOutputs out;

    ResponseRig()
    {
        // The values are matched to the fields by their order in the struct. The second is the
        // spin limit of 5 rad/s that the spinning test goes past.
        inputs.shieldParameters = {3.0f, 5.0f, 0.5f};
        inputs.shieldParametersImportance = 1.0f;
        inputs.braceWeight = 0.8f;
        inputs.dodgeWeight = 1.0f;
        // These weights scale the importance of the incoming support target, which is 0.6 below:
        // 0.5 * 0.6 gives 0.3 for support and 0.25 * 0.6 gives 0.15 for placement.
        inputs.supportTargetWeight = 0.5f;
        inputs.placementWeight = 0.25f;
        fb.hazard.patch = hazardTopFace(10.0f);
        fb.hazard.position = {0.0f, 1.0f, 0.0f};
        fb.hazard.normal = {0.0f, 1.0f, 0.0f};
        fb.hazard.trajectory.position = {0.0f, 1.5f, 0.0f};
        fb.hazard.trajectory.velocity = {0.0f, -2.0f, 0.0f};
        fb.hazard.trajectory.radius = 0.25f;
        // Less than the time scale of 1 s, so by default the hazard is near and the brace and
        // dodge branch is taken. Tests that need a far hazard raise this value.
        fb.hazard.timeToImpact = 0.4f;
        fb.hazardImportance = 1.0f;
        fb.supportTarget.position = {0.3f, 1.0f, 0.0f};
        fb.supportTargetImportance = 0.6f;
    }
    void step()
    {
        out = HazardResponseOutputs();
        updateHazardResponse(data, inputs, fb, hmfb, *network, out);
    }
};

TEST(HazardResponse, ASpinningBodyShieldsAlongTheChestsSecondAxis)
{
    ResponseRig rig;
    // The chest's second axis is turned onto z, so that the result cannot be confused with the
    // hazard normal or the direction of the fall, which both lie along y.
    rig.hmfb.chestTM.yAxis = {0.0f, 0.0f, 1.0f};
    rig.hmfb.bodyDynamicState.setAngularVelocity({6.0f, 0.0f, 0.0f}); // above 5 rad/s
    // The hazard is only 10 kg against a body of 60 kg, so its mass gives no reason to shield. The
    // spin of 6 rad/s alone selects this branch.
    rig.fb.hazard.timeToImpact = 3.0f;                                 // however far off
    rig.step();
    expectNearCoarse(rig.out.shieldDirection, {0.0f, 0.0f, 1.0f});
    EXPECT_EQ(rig.out.shieldDirectionImportance, 1.0f);
    // Shielding: no brace, dodge, impact speed or targets this step.
    EXPECT_EQ(rig.out.braceHazardImportance, 0.0f);
    EXPECT_EQ(rig.out.dodgeHazardImportance, 0.0f);
    EXPECT_EQ(rig.out.impactSpeedImportance, 0.0f);
    EXPECT_EQ(rig.out.supportTargetImportance, 0.0f);
}

TEST(HazardResponse, ASlowHazardIsBracedAgainstAndDodged)
{
    ResponseRig rig;
    rig.step();
    EXPECT_EQ(rig.out.shieldDirectionImportance, 0.0f);
    EXPECT_EQ(rig.out.braceHazardImportance, 0.8f);
    expectNearCoarse(rig.out.braceHazard.hazardPosition, {0.0f, 1.0f, 0.0f});
    EXPECT_EQ(rig.out.braceHazard.patch.objectIdA, 7);
    // Closing at 2 m/s along the normal, 0.4 s away.
    EXPECT_NEAR(rig.out.impactSpeed, 2.0f, 1e-5f);
    EXPECT_NEAR(rig.out.impactSpeedImportance, 0.5f, 1e-6f);
    EXPECT_EQ(rig.out.dodgeHazardImportance, 1.0f);
    EXPECT_NEAR(rig.out.dodgeHazard.radius, 0.125f, 1e-6f); // half the probe radius
    expectNearCoarse(rig.out.dodgeHazard.velocity, {0.0f, 2.0f, 0.0f}); // patch relative to the body
    EXPECT_NEAR(rig.out.supportTargetImportance, 0.3f, 1e-6f);
    EXPECT_NEAR(rig.out.placementTargetImportance, 0.15f, 1e-6f);
    EXPECT_EQ(rig.data.lastHazardObjectID[0], 7);
    EXPECT_EQ(rig.data.lastHazardImportance, 1.0f);
}

TEST(HazardResponse, AFarHazardShieldsOnlyWhenHeavierThanTheBody)
{
    // One mass on each side of the body's 60 kg, with everything else equal, so the comparison of
    // masses alone decides the outcome.
    for (const float mass : {10.0f, 1000.0f})
    {
        ResponseRig rig;
        rig.fb.hazard.timeToImpact = 2.0f; // beyond one time scale
        rig.fb.hazard.patch.mass = mass;
        rig.fb.hazard.normal = {0.0f, -1.0f, 0.0f}; // the body falls into it
        rig.step();
        EXPECT_EQ(rig.out.shieldDirectionImportance, mass > 60.0f ? 1.0f : 0.0f) << mass;
        // The chest is at y = 1.5 and the hazard point at y = 1, so the offset (0, -0.5, 0)
        // normalises to straight down.
        if (mass > 60.0f)
            expectNearCoarse(rig.out.shieldDirection, {0.0f, -1.0f, 0.0f}); // towards the hazard point
    }
}

TEST(HazardResponse, WithoutAHazardOnlyTheTargetsPassOn)
{
    ResponseRig rig;
    // The hazard record stays filled in and only its importance is cleared, which shows that the
    // importance decides whether the record counts.
    rig.fb.hazardImportance = 0.0f;
    rig.step();
    EXPECT_EQ(rig.out.braceHazardImportance, 0.0f);
    EXPECT_EQ(rig.out.shieldDirectionImportance, 0.0f);
    EXPECT_EQ(rig.out.impactSpeedImportance, 0.0f);
    EXPECT_NEAR(rig.out.supportTargetImportance, 0.3f, 1e-6f);
    // The placement target is filled from the same incoming support target; only its weight
    // differs.
    expectNearCoarse(rig.out.placementTarget.position, {0.3f, 1.0f, 0.0f});
    // The object id is stored even when the hazard does not count. Read it together with the
    // importance next to it, which is 0 here.
    EXPECT_EQ(rig.data.lastHazardObjectID[0], 7);
    EXPECT_EQ(rig.data.lastHazardImportance, 0.0f);
}

// --- chest impact predictor ------------------------------------------------

struct PredictorRig
{
    ImpactPredictorData data;
    ImpactPredictorInputs inputs;
    ImpactPredictorFeedbackInputs fb;
    HazardManagementFeedbackInputs hmfb = fallingBody();
    std::unique_ptr<MyNetworkData> network = hazardNetwork();
    ImpactPredictorFeedbackOutputs fo;
    ImpactPredictorOutputs out;

    PredictorRig()
    {
        startImpactPredictor(data);
        inputs.protectParameters = {1.0f, 0.5f, 0.6f, 1.0f};
        // This is the wide radius. The narrow pass uses half of it, 0.2 m, and the times expected
        // in the tests are worked out from that half.
        inputs.probeSize = 0.4f;
        inputs.probeSizeImportance = 1.0f;
        fb.patches.patches[0] = hazardTopFace(100.0f);
        fb.patches.numPatches = 1;
        fb.patchesImportance = 1.0f;
        // One metre above the face at y = 1. Tests that need another gap overwrite the position
        // and set their own velocity.
        hmfb.chestMotion.position = {0.0f, 2.0f, 0.0f};
        hmfb.chestMotion.mass = 40.0f;
    }
    void feedback()
    {
        // Clearing the result first keeps a hazard or support target found by an earlier call from
        // showing up in this one.
        fo = ImpactPredictorFeedbackOutputs();
        feedbackImpactPredictor(data, inputs, fb, hmfb, 1.0f, *network, fo);
    }
};

TEST(ImpactPredictor, AHeadOnHitEndsAtTheNarrowRadiusAndIsNotGlancing)
{
    PredictorRig rig;
    rig.hmfb.chestMotion.velocity = {0.0f, -4.0f, 0.0f}; // straight down onto the face
    rig.feedback();
    // Checked first, as the other hazard fields mean something only when a hazard was found.
    ASSERT_GT(rig.fo.hazardImportance, 0.0f);
    // The narrow sphere (radius 0.2) meets the face 0.8 m down: 0.2 s.
    EXPECT_NEAR(rig.fo.hazard.timeToImpact, 0.2f, 1e-3f);
    EXPECT_FALSE(rig.fo.hazard.glancing);
    expectNearCoarse(rig.fo.hazard.normal, {0.0f, 1.0f, 0.0f});
    // The hazard's own mass field holds the 40 kg of the chest, not the 100 kg of the patch.
    EXPECT_EQ(rig.fo.hazard.mass, 40.0f);
    // Whatever pass won, the published trajectory has the wide radius.
    EXPECT_EQ(rig.data.probeTrajectory.radius, 0.4f);
    EXPECT_EQ(rig.fo.hazard.trajectory.radius, 0.4f);

    rig.out = ImpactPredictorOutputs();
    // The update publishes the trajectory that the feedback stored in the data, so this order of
    // calls matters.
    updateImpactPredictor(rig.data, rig.inputs, rig.fb, rig.hmfb, *rig.network, rig.out, kDt);
    EXPECT_EQ(rig.out.probeTrajectoryImportance, 1.0f);
    EXPECT_EQ(rig.out.probeTrajectory.radius, 0.4f);
    EXPECT_EQ(rig.out.hazardLookTargetImportance, 1.0f); // 4 m/s, 0.2 s away: urgent
    EXPECT_GT(rig.out.hazardLookTarget.urgency, 1.0f);
}

TEST(ImpactPredictor, AGrazingPathRunsTheWidePassAndIsGlancing)
{
    PredictorRig rig;
    // Mostly sideways over the face, sinking slowly onto it.
    rig.hmfb.chestMotion.position = {-0.5f, 1.5f, 0.0f};
    rig.hmfb.chestMotion.velocity = {3.0f, -0.5f, 0.0f};
    rig.feedback();
    ASSERT_GT(rig.fo.hazardImportance, 0.0f);
    EXPECT_TRUE(rig.fo.hazard.glancing);
    EXPECT_EQ(rig.fo.hazard.trajectory.radius, 0.4f);
}

// A 0.3 m box thrown at a still chest, 2.5 m away at 5 m/s and falling
// under gravity onto the chest's height: the corner or the face it leads
// with is hit in about half a second, on the chest's side of the box.
TEST(ImpactPredictor, ABoxThrownAtAStillChestIsAHazard)
{
    struct Case
    {
        const char* name;
        Environment::PatchType type;
    };
    for (const Case c : {Case{"corner", Environment::kPatchCorner}, Case{"face", Environment::kPatchFace}})
    {
        SCOPED_TRACE(c.name);
        PredictorRig rig;
        Environment::Patch& box = rig.fb.patches.patches[0];
        // Clears the top face that the rig's constructor put in this slot. The patch count stays
        // at 1.
        box.reset();
        box.boundsMin = {-0.15f, 2.9f, 2.5f};
        box.boundsMax = {0.15f, 3.2f, 2.8f};
        box.centre = {0.0f, 3.05f, 2.65f};
        box.velocity = {0.0f, 0.0f, -5.0f};
        // In 0.46 s the box drops 0.5 * 10 * 0.46^2, about 1.06 m, which brings its centre from
        // 3.05 to about 1.99, level with the chest at 2.
        box.acceleration = {0.0f, -10.0f, 0.0f};
        box.mass = 2.0f;
        box.objectIdA = 9;
        box.type = c.type;
        if (c.type == Environment::kPatchCorner)
        {
            box.corner = {0.15f, 3.2f, 2.5f};
            // For a corner the three knots hold the outward normals of the faces that meet there.
            // They must fit the chosen point: largest x, largest y and smallest z, the side
            // nearest the chest.
            box.knots[0] = {1, 0, 0};
            box.knots[1] = {0, 1, 0};
            box.knots[2] = {0, 0, -1};
            box.edgeCount = 3;
        }
        else
        {
            box.corner = {0.0f, 3.05f, 2.5f};
            box.knots[0] = {0, 0, -1};
        }
        box.nearestPoint = box.corner;
        rig.hmfb.chestMotion.position = {0.0f, 2.0f, 0.0f};
        rig.hmfb.chestMotion.velocity = {0.0f, 0.0f, 0.0f};
        rig.feedback();
        ASSERT_GT(rig.fo.hazardImportance, 0.0f);
        // The narrow sphere (radius 0.2) is reached after 2.3 m.
        EXPECT_NEAR(rig.fo.hazard.timeToImpact, 0.46f, 0.02f);
        EXPECT_LT(rig.fo.hazard.normal.z, -0.99f) << "the hit is on the chest's side of the box";
        EXPECT_EQ(rig.fo.hazard.patch.objectIdA, 9);
    }
}

TEST(ImpactPredictor, NoPatchesNoHazardAndOnlyTheTrajectoryWithoutSensitivity)
{
    PredictorRig rig;
    // The slot still holds a valid face, so the count alone must keep it from being used.
    rig.fb.patches.numPatches = 0;
    rig.hmfb.chestMotion.velocity = {0.0f, -4.0f, 0.0f};
    rig.feedback();
    EXPECT_EQ(rig.fo.hazardImportance, 0.0f);
    EXPECT_EQ(rig.data.hazardousness, 0.0f);

    // A count from outside beyond the three slots reads no further.
    rig.fb.patches.numPatches = 1000;
    rig.feedback();

    // Without sensitivity the eyes get no target, but the trajectory is still sent out, since
    // environment awareness takes it as its request.
    rig.inputs.protectParameters.hazardSensitivity = 0.0f;
    rig.out = ImpactPredictorOutputs();
    updateImpactPredictor(rig.data, rig.inputs, rig.fb, rig.hmfb, *rig.network, rig.out, kDt);
    EXPECT_EQ(rig.out.probeTrajectoryImportance, 1.0f);
    EXPECT_EQ(rig.out.hazardLookTargetImportance, 0.0f);
}

TEST(ImpactPredictor, FindsASupportTargetWithinReach)
{
    PredictorRig rig;
    rig.hmfb.chestMotion.position = {0.0f, 1.5f, 0.0f};
    rig.fb.patches.patches[0].auxiliaryScalar = 4.0f; // support value
    rig.feedback();
    EXPECT_GT(rig.fo.supportTargetImportance, 0.0f);
    expectNearCoarse(rig.fo.supportTarget.position, {0.0f, 1.0f, 0.0f});
    expectNearCoarse(rig.fo.supportTarget.normal, {0.0f, 1.0f, 0.0f});
    // Out of reach: none.
    rig.inputs.protectParameters.reachDistance = 0.3f;
    rig.feedback();
    EXPECT_EQ(rig.fo.supportTargetImportance, 0.0f);
}

// --- junctions -------------------------------------------------------------

TEST(HazardWirings, TheHazardModulesPassTheirRecordsOn)
{
    // The module and block pointers taken below are raw and are not freed by the test; the network
    // stays alive until the test ends.
    auto network = std::make_unique<MyNetwork>(3u);
    network->create(nullptr, -1);
    HazardManagement* hm = network->hazardManagement();
    ImpactPredictor* predictor = hm->chestImpactPredictor();

    // Environment awareness's nearest patches reach the predictor.
    EnvironmentAwarenessFeedbackOutputs& ea = *network->environmentAwareness()->block<kBlockFeedbackOutputs>();
    // Slot 1 is filled instead of slot 0, so the check shows that the whole set is passed on and
    // not just its first entry.
    ea.nearestPatches.patches[1] = hazardTopFace(5.0f);
    ea.nearestPatches.numPatches = 2;
    ea.nearestPatchesImportance = 1.0f;
    // It is the receiving module's wiring that gathers the inputs. The source block has to be
    // written before this call, and later changes to it do not show until the next one.
    predictor->moduleWiring()->combineFeedbackInputs(predictor);
    const ImpactPredictorFeedbackInputs& pin = *predictor->block<kBlockFeedbackInputs>();
    EXPECT_EQ(pin.patches.numPatches, 2);
    EXPECT_EQ(pin.patches.patches[1].mass, 5.0f);
    EXPECT_EQ(pin.patchesImportance, 1.0f);

    // The predictor's hazard reaches the response and the free fall; a
    // hazard of importance 0 is not copied.
    ImpactPredictorFeedbackOutputs& pfo = *predictor->block<kBlockFeedbackOutputs>();
    pfo.hazard.timeToImpact = 0.7f;
    pfo.hazardImportance = 0.4f;
    pfo.multipleHazards = true;
    pfo.multipleHazardsImportance = 1.0f;
    HazardResponse* response = hm->hazardResponse();
    response->moduleWiring()->combineFeedbackInputs(response);
    EXPECT_EQ(response->block<kBlockFeedbackInputs>()->hazard.timeToImpact, 0.7f);
    EXPECT_EQ(response->block<kBlockFeedbackInputs>()->hazardImportance, 0.4f);
    EXPECT_TRUE(response->block<kBlockFeedbackInputs>()->multipleHazards);
    FreeFallManagement* fall = hm->freeFallManagement();
    // The new time differs from the 0.7 used before, so the 0 read back shows that the free fall
    // kept its default and copied neither value.
    pfo.hazard.timeToImpact = 0.9f;
    pfo.hazardImportance = 0.0f;
    fall->moduleWiring()->combineFeedbackInputs(fall);
    EXPECT_EQ(fall->block<kBlockFeedbackInputs>()->hazard.timeToImpact, 0.0f);
    EXPECT_EQ(fall->block<kBlockFeedbackInputs>()->hazardImportance, 0.0f);

    // The response's impact speed becomes the hazard management's.
    HazardResponseOutputs& ro = *response->block<kBlockOutputs>();
    ro.impactSpeed = 2.5f;
    ro.impactSpeedImportance = 0.5f;
    // This goes up the hierarchy: the parent gathers the outputs of its child into its own output
    // block.
    hm->moduleWiring()->combineOutputs(hm);
    EXPECT_EQ(hm->block<kBlockOutputs>()->impactSpeed, 2.5f);
    EXPECT_EQ(hm->block<kBlockOutputs>()->impactSpeedImportance, 0.5f);

    // The free fall's body force reaches apply-impulse.
    FreeFallManagementOutputs& fo = *fall->block<kBlockOutputs>();
    fo.bodyForce.angular = {0.0f, 3.0f, 0.0f};
    fo.bodyForceImportance = 0.6f;
    ApplyImpulse* impulse = network->applyImpulse();
    impulse->moduleWiring()->combineInputs(impulse);
    expectNearCoarse(impulse->block<kBlockInputs>()->bodyForce.angular, {0.0f, 3.0f, 0.0f});
    EXPECT_EQ(impulse->block<kBlockInputs>()->bodyForceImportance, 0.6f);
    // The force must arrive in the body slot alone and leave the pelvis slot without effect.
    EXPECT_EQ(impulse->block<kBlockInputs>()->pelvisForceImportance, 0.0f);

    // The predictor's probe trajectory is environment awareness's request.
    ImpactPredictorOutputs& po = *predictor->block<kBlockOutputs>();
    po.probeTrajectory.timeHorizon = 1.5f;
    po.probeTrajectoryImportance = 1.0f;
    EnvironmentAwareness* awareness = network->environmentAwareness();
    awareness->moduleWiring()->combineInputs(awareness);
    EXPECT_EQ(awareness->block<kBlockInputs>()->trajectoryRequests[0].timeHorizon, 1.5f);
    EXPECT_EQ(awareness->block<kBlockInputs>()->trajectoryRequestsImportance[0], 1.0f);
}

// --- object tracks and probe paths -----------------------------------------

TEST(ObjectTrack, ANewTrackStartsAtRestAndAJoltIsCut)
{
    const auto network = hazardNetwork();
    const int32_t id[2] = {5, 0};
    const int32_t other[2] = {6, 0};
    ObjectTrack track;
    // Without a previous track there is no earlier velocity to compare with. The 1 m/s must
    // therefore not be read as a jump from rest.
    trackObject(track, nullptr, {1.0f, 0.0f, 0.0f}, {}, id, *network, kDt);
    expectNearCoarse(track.acceleration, {});
    EXPECT_EQ(track.trackedSteps, 0);

    // Steady motion counts up.
    for (int i = 0; i < 4; ++i)
        trackObject(track, &track, {1.0f, 0.0f, 0.0f}, {}, id, *network, kDt);
    EXPECT_EQ(track.trackedSteps, 4);

    // 60 m/s in one step is far past twice the 20 m/s^2 limit: cut to zero,
    // and the count starts again.
    trackObject(track, &track, {61.0f, 0.0f, 0.0f}, {}, id, *network, kDt);
    expectNearCoarse(track.acceleration, {});
    // A jolt sets the count to 1, while a new track starts at 0, so the two cases can be told
    // apart.
    EXPECT_EQ(track.trackedSteps, 1);

    // Another object in the slot starts a new track.
    trackObject(track, &track, {0.0f, 0.0f, 3.0f}, {}, other, *network, kDt);
    EXPECT_EQ(track.trackedSteps, 0);
    EXPECT_EQ(track.shapeId[0], 6);
}

TEST(ObjectTrack, TheSmallerOfTwoRawAccelerationsIsUsedButAFallIsTakenAtOnce)
{
    const auto network = hazardNetwork();
    const int32_t id[2] = {5, 0};
    ObjectTrack track;
    trackObject(track, nullptr, {}, {}, id, *network, kDt);
    trackObject(track, &track, {}, {}, id, *network, kDt);
    // A sideways kick of 6 m/s^2 after a step of none: the none is kept.
    trackObject(track, &track, {0.1f, 0.0f, 0.0f}, {}, id, *network, kDt);
    expectNearCoarse(track.acceleration, {});
    // This field holds the square of the newest raw value, 6 * 6, and not that of the acceleration
    // in use, which is 0.
    EXPECT_NEAR(track.accelerationSquared, 36.0f, 1e-2f);

    // Falling at G from rest: the vertical part is taken whole at once.
    ObjectTrack falling;
    trackObject(falling, nullptr, {}, {}, id, *network, kDt);
    trackObject(falling, &falling, {}, {}, id, *network, kDt);
    // The change matches gravity exactly, so the rule of the smaller value does not delay it;
    // otherwise the result would be 0 after this step.
    trackObject(falling, &falling, {0.0f, -10.0f * kDt, 0.0f}, {}, id, *network, kDt);
    EXPECT_NEAR(falling.acceleration.y, -10.0f, 1e-3f);
}

TEST(ObjectTrack, TracksFollowTheirObjectsToNewPlacesInTheList)
{
    const auto network = hazardNetwork();
    ObjectTrack tracks[16];
    SensedMotion objects[3];
    for (int32_t k = 0; k < 2; ++k)
    {
        objects[k].shapeId[0] = 10 + k;
        objects[k].velocity = {float(k), 0.0f, 0.0f};
    }
    trackObjects(tracks, objects, 2, *network, kDt);
    for (int32_t k = 0; k < 2; ++k)
        objects[k].previousIndex = k;
    trackObjects(tracks, objects, 2, *network, kDt);
    ASSERT_EQ(tracks[1].trackedSteps, 1);

    // The two swap places and a third object joins; a stored index past the
    // list starts a new track.
    SensedMotion swapped[3] = {objects[1], objects[0], {}};
    swapped[2].shapeId[0] = 12;
    swapped[2].previousIndex = 99;
    trackObjects(tracks, swapped, 3, *network, kDt);
    EXPECT_EQ(tracks[0].shapeId[0], 11);
    EXPECT_EQ(tracks[0].trackedSteps, 2);
    EXPECT_EQ(tracks[1].shapeId[0], 10);
    EXPECT_EQ(tracks[1].trackedSteps, 2);
    EXPECT_EQ(tracks[2].trackedSteps, 0);
}

TEST(ProbePath, AStraightPathIsOneSegmentAndACurvedOneTwo)
{
    const int32_t id[2] = {3, 0};
    ProbeTrajectory t;
    t.position = {0.0f, 1.0f, 0.0f};
    t.velocity = {2.0f, 0.0f, 0.0f};
    t.radius = 0.1f;
    // Over one second at 2 m/s the path is 2 m long, and with no acceleration the first segment
    // covers it all.
    ProbePath straight = makeProbePath(t, {}, {}, id, 0, 0.0f, 1.0f);
    expectNearCoarse(straight.start, {0.0f, 1.0f, 0.0f});
    expectNearCoarse(straight.segmentA, {2.0f, 0.0f, 0.0f});
    expectNearCoarse(straight.segmentB, {});
    EXPECT_EQ(straight.objectID[0], 3);

    // Thrown up and falling back: the path bends through its top.
    t.velocity = {1.0f, 4.0f, 0.0f};
    t.acceleration = {0.0f, -10.0f, 0.0f};
    ProbePath curved = makeProbePath(t, {}, {}, id, 0, 0.0f, 0.8f);
    EXPECT_GT(curved.segmentB.magnitudeSquared(), 0.0f);
    // After 0.8 s the height is back at 1, because 4 * 0.8 and 0.5 * 10 * 0.8^2 are both 3.2. A
    // single straight segment would run level and miss the rise in between.
    expectNearCoarse(curved.start + curved.segmentA + curved.segmentB, {0.8f, 1.0f + 3.2f - 3.2f, 0.0f}, 1e-4f);
    EXPECT_NEAR(curved.segmentA.y, 0.8f, 1e-3f); // the top: 4^2 / 20
}

// --- the patch set ---------------------------------------------------------

struct PatchSet
{
    Environment::Patch patches[3];
    Environment::StoredPatch local[3];
    int32_t numPatches = 0;
    int32_t writeIndex = 0;
    // The merge and carry functions receive this temporary and still change the count and index of
    // the set, so the view refers to the members and must not outlive the set.
    PatchSetView view() { return {patches, local, numPatches, writeIndex}; }
};

// The patches differ only in their object id, which is enough for the merge to take them as
// separate pieces.
Environment::Patch patchOf(int32_t object)
{
    Environment::Patch p = hazardTopFace(1.0f);
    p.objectIdA = object;
    return p;
}

TEST(PatchSet, AFourthPieceGoesToTheCyclicSlot)
{
    PatchSet set;
    const Environment::StoredPatch local;
    for (int32_t object = 1; object <= 3; ++object)
        mergePatch(set.view(), patchOf(object), local, true);
    EXPECT_EQ(set.numPatches, 3);
    // The write index does not move while free slots are being filled. It advances only when a
    // full set has an entry replaced: pieces 4 and 5 go to slots 0 and 1 and leave it at 2.
    EXPECT_EQ(set.writeIndex, 0);
    mergePatch(set.view(), patchOf(4), local, true);
    mergePatch(set.view(), patchOf(5), local, true);
    EXPECT_EQ(set.numPatches, 3);
    EXPECT_EQ(set.patches[0].objectIdA, 4);
    EXPECT_EQ(set.patches[1].objectIdA, 5);
    EXPECT_EQ(set.patches[2].objectIdA, 3);
    EXPECT_EQ(set.writeIndex, 2);

    // The same piece again replaces nothing new; without updateMatched a
    // plain face keeps its geometry, a type-6 patch takes the new one.
    Environment::Patch moved = patchOf(3);
    moved.corner = {0.0f, 5.0f, 0.0f};
    mergePatch(set.view(), moved, local, false);
    EXPECT_EQ(set.numPatches, 3);
    expectNearCoarse(set.patches[2].corner, {0.0f, 1.0f, 0.0f});
    set.patches[2].type = Environment::kPatchFixedFace;
    set.patches[2].velocity = {1.0f, 0.0f, 0.0f};
    mergePatch(set.view(), moved, local, false);
    expectNearCoarse(set.patches[2].corner, {0.0f, 5.0f, 0.0f});
    expectNearCoarse(set.patches[2].velocity, {1.0f, 0.0f, 0.0f}); // its own motion stays

    // Counts read back from outside stay within the slots.
    set.numPatches = 40;
    set.writeIndex = -7;
    mergePatch(set.view(), patchOf(9), local, true);
    EXPECT_EQ(set.patches[0].objectIdA, 9);
}

TEST(PatchSet, AStrayPatchIsDroppedOnlyWhenTheEyesFocusNearIt)
{
    PatchSet set;
    const Environment::StoredPatch local;
    for (int32_t object = 1; object <= 3; ++object)
        mergePatch(set.view(), patchOf(object), local, true);
    set.patches[0].centre = {0.0f, 0.0f, 0.0f};
    set.patches[0].velocity = {1.0f, 0.0f, 0.0f};

    // Looking elsewhere: kept, carried on and excluded.
    carryStrayPatch(set.view(), 0, {10.0f, 0.0f, 0.0f}, 1.0f, 0.5f);
    EXPECT_EQ(set.numPatches, 3);
    expectNearCoarse(set.patches[0].centre, {0.5f, 0.0f, 0.0f});
    EXPECT_TRUE(set.patches[0].extraFlag);

    // Looking at it: forgotten, the last patch takes its slot.
    carryStrayPatch(set.view(), 0, {1.0f, 0.0f, 0.0f}, 1.0f, 0.5f);
    EXPECT_EQ(set.numPatches, 2);
    // Removal does not keep the order: patch 3 moves from slot 2 to slot 0. After a drop, the same
    // index refers to another patch, and one that has not been handled yet if the slots are walked
    // upwards.
    EXPECT_EQ(set.patches[0].objectIdA, 3);
}

} // namespace
