/*
 * Checks the functions that turn behaviour settings into network requests, and those that bring
 * feedback back to the behaviours. The tests fill in a behaviour's data, run one update or
 * feedback call on it and compare the output block, so no network has to run. Many of the checks
 * concern conversion: degrees become radians or quaternions, lengths and times take the body's
 * scale, and rates are divided by the time scale. The others cover when an output's importance is
 * written and what replaces input that is zero, negative or out of range.
 */
#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Behaviours/SmallInterfaceLogic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace QMBipedBehaviours;

namespace {

// The default scales differ from one and from each other, so a quantity scaled by the wrong one is
// noticed: a length grows by 1.5, a duration by 2, and a rate is halved. Tests that are not about
// scaling pass 1 for the factor they want out of the way.
MyNetworkData scaledBody(float timeScale = 2.0f, float lengthScale = 1.5f)
{
    MyNetworkData network;
    network.numArms = 2;
    network.numHeads = 1;
    network.numLegs = 2;
    network.numSpines = 1;
    network.timeScale = timeScale;
    network.lengthScale = lengthScale;
    network.massScale = 1.0f;
    return network;
}

} // namespace

// The reduction is one minus the scale, with the scale first raised to at least zero. A scale of
// 1.5 gives -0.5, so strengthening is let through, while -0.2 gives 1.0 and not 1.2.
TEST(SmallInterfaces, CharacteristicsReductionHasNoUpperClamp)
{
    struct Case
    {
        float scale, reduction;
    } cases[] = {{1.5f, -0.5f}, {-0.2f, 1.0f}, {0.25f, 0.75f}, {0.0f, 1.0f}};
    CharacteristicsBehaviourData behaviour;
    for (int i = 0; i < 4; ++i)
    {
        // Each array is filled in a different slot pattern, so reading one array in place of
        // another, or with a shifted index, yields the wrong reduction.
        behaviour.strengthScale[i] = cases[i].scale;
        behaviour.compensationScale[i + 3] = cases[i].scale;
        behaviour.extraScale[i] = cases[i].scale;
        behaviour.dampingRatioScale[6 - i] = cases[i].scale;
    }
    auto out = std::make_unique<CharacteristicsBehaviourInterfaceOutputs>();
    updateCharacteristicsInterface(behaviour, *out);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(out->strengthReduction[i], cases[i].reduction) << "scale " << cases[i].scale;
        EXPECT_FLOAT_EQ(out->compensationReduction[i + 3], cases[i].reduction);
        EXPECT_FLOAT_EQ(out->extraReduction[i], cases[i].reduction);
        EXPECT_FLOAT_EQ(out->dampingRatioReduction[6 - i], cases[i].reduction);
        EXPECT_EQ(out->strengthReductionImportance[i], 1.0f);
    }
}

// The quaternion holds the sine and cosine of half the angle: 90 degrees about z gives sin 45 and
// cos 45, both 0.7071. For 180 degrees the cosine is only nearly zero in floating point, hence the
// comparison with a tolerance.
TEST(SmallInterfaces, FreeFallTargetOrientationBecomesAQuaternion)
{
    struct Case
    {
        QMP::Vector3 degrees;
        QMP::Quat expected;
    } cases[] = {
        {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}},
        {{180.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, std::cos(3.14159265f / 2.0f)}},
        {{0.0f, 0.0f, 90.0f}, {0.0f, 0.0f, std::sqrt(0.5f), std::sqrt(0.5f)}},
    };
    const MyNetworkData network = scaledBody();
    for (const Case& c : cases)
    {
        FreeFallBehaviourData behaviour;
        behaviour.targetOrientation = c.degrees;
        auto fb = std::make_unique<FreeFallBehaviourInterfaceFeedbackInputs>();
        auto out = std::make_unique<FreeFallBehaviourInterfaceOutputs>();
        updateFreeFallInterface(behaviour, network, *fb, *out);
        const QMP::Quat& q = out->freeFallParameters.orientationOffset;
        EXPECT_NEAR(q.x, c.expected.x, 1e-6f);
        EXPECT_NEAR(q.y, c.expected.y, 1e-6f);
        EXPECT_NEAR(q.z, c.expected.z, 1e-6f);
        EXPECT_NEAR(q.w, c.expected.w, 1e-6f);
        EXPECT_EQ(out->freeFallParametersImportance, 1.0f);
        // A duration, so it is multiplied by the time scale of 2.
        EXPECT_FLOAT_EQ(out->freeFallParameters.orientationTime, behaviour.orientationTime * 2.0f);
        EXPECT_EQ(out->freeFallParameters.stopOrientationAtTimeBeforeImpact, true);
    }
}

// A spin amount is sent only while the body falls and only if it is above zero; zero and negative
// amounts leave their importance at zero. Those that pass are rates and are divided by the time
// scale: 3 / 2 = 1.5 for the arm and 1 / 2 = 0.5 for the leg.
TEST(SmallInterfaces, FreeFallSpinAmountsOnlyWhileFallingAndAboveZero)
{
    const MyNetworkData network = scaledBody();
    FreeFallBehaviourData behaviour;
    behaviour.armSpinAmount[0] = 3.0f;
    behaviour.armSpinAmount[1] = 0.0f;
    behaviour.legSpinAmount[0] = -1.0f;
    behaviour.legSpinAmount[1] = 1.0f;
    auto fb = std::make_unique<FreeFallBehaviourInterfaceFeedbackInputs>();
    auto out = std::make_unique<FreeFallBehaviourInterfaceOutputs>();
    updateFreeFallInterface(behaviour, network, *fb, *out);
    EXPECT_EQ(out->armSpinAmountImportance[0], 0.0f) << "not falling: no spin";
    EXPECT_EQ(out->spinEnabledImportance, 0.0f);

    fb->isFalling = true;
    // Uses the same output block again. That works because the first call left the spin
    // importances at zero.
    updateFreeFallInterface(behaviour, network, *fb, *out);
    EXPECT_FLOAT_EQ(out->armSpinAmount[0], 1.5f);
    EXPECT_EQ(out->armSpinAmountImportance[0], 1.0f);
    EXPECT_EQ(out->armSpinAmountImportance[1], 0.0f);
    EXPECT_EQ(out->legSpinAmountImportance[0], 0.0f);
    EXPECT_FLOAT_EQ(out->legSpinAmount[1], 0.5f);
    EXPECT_EQ(out->spinEnabled, true);

    auto fbOut = std::make_unique<FreeFallBehaviourInterfaceFeedbackOutputs>();
    // The error comes in as radians and is reported in degrees, to the outputs and to the
    // behaviour alike. Its importance of 0.5 is passed on unchanged and does not scale the angle.
    fb->orientationError = 3.14159265f;
    fb->orientationErrorImportance = 0.5f;
    feedbackFreeFallInterface(behaviour, *fb, *fbOut);
    EXPECT_NEAR(fbOut->orientationErrorDegrees, 180.0f, 1e-3f);
    EXPECT_EQ(fbOut->orientationErrorDegreesImportance, 0.5f);
    EXPECT_EQ(behaviour.orientationErrorDegrees, fbOut->orientationErrorDegrees);
}

// The same two weights, 1.7 and -0.5, go to both interfaces. The windmill forwards them as they
// are, while the pedal limits them to 0..1, giving 1 and 0.
TEST(SmallInterfaces, WindmillPassesTheSpinWeightAndPedalClampsIt)
{
    const MyNetworkData network = scaledBody(2.0f, 1.5f);
    ArmsWindmillBehaviourData windmill;
    windmill.spinWeight[0] = 1.7f;
    windmill.spinWeight[1] = -0.5f;
    windmill.spinVelocity = QMP::Vector3(90.0f, 0.0f, 0.0f);
    windmill.spinInBodyFrame = false;
    // A small 0.001 is added to the response time before the division, so a response time of zero
    // still gives a finite urgency. The value is chosen to make the sum exactly 0.5.
    windmill.spinResponseTime = 0.499f;
    auto wfb = std::make_unique<ArmsWindmillBehaviourInterfaceFeedbackInputs>();
    auto wout = std::make_unique<ArmsWindmillBehaviourInterfaceOutputs>();
    updateArmsWindmillInterface(windmill, network, *wfb, *wout);
    EXPECT_FLOAT_EQ(wout->spinRequestImportance[0], 1.7f);
    EXPECT_FLOAT_EQ(wout->spinRequestImportance[1], -0.5f);
    // The 90 degrees are only converted to radians. The time scale of 2 does not divide this
    // velocity, unlike the spin amounts below.
    EXPECT_NEAR(wout->spinRequest[0].request.x, 1.5707963f, 1e-6f);
    EXPECT_FLOAT_EQ(wout->spinRequest[0].urgency, 1.0f) << "1 / ((0.499 + 0.001) x 2)";
    EXPECT_FLOAT_EQ(wout->spinRequest[0].requestFactorA, 2.0f);
    EXPECT_FLOAT_EQ(wout->spinParams.radius, windmill.spinParam0 * 1.5f);
    EXPECT_FLOAT_EQ(wout->spinAmount[0], windmill.spinAmount[0] / 2.0f);
    EXPECT_FLOAT_EQ(wout->spinParams.crossRadius, windmill.swingParam3 * 1.5f);

    LegsPedalBehaviourData pedal;
    pedal.spinWeight[0] = 1.7f;
    pedal.spinWeight[1] = -0.5f;
    auto pfb = std::make_unique<LegsPedalBehaviourInterfaceFeedbackInputs>();
    auto pout = std::make_unique<LegsPedalBehaviourInterfaceOutputs>();
    updateLegsPedalInterface(pedal, network, *pfb, *pout);
    EXPECT_EQ(pout->spinRequestImportance[0], 1.0f);
    EXPECT_EQ(pout->spinRequestImportance[1], 0.0f);
    EXPECT_EQ(pout->spinParams.compensationScale, 1.0f);
    // Despite the name of the output, this is scaled by the time scale of 2 and not by the length
    // scale of 1.5, since it is made from a time limit.
    EXPECT_FLOAT_EQ(pout->swingDistance, pedal.swingTimeLimit * 2.0f);
}

// With the flag set, the velocity's components are taken along the rows of the pelvis frame. The
// first row is pointed at +z here, so one radian per second about x must come out about z, with
// nothing left on x.
TEST(SmallInterfaces, SpinInTheBodyFrameTurnsByTheFrameRows)
{
    const MyNetworkData network = scaledBody(1.0f, 1.0f);
    LegsPedalBehaviourData pedal;
    pedal.spinVelocity = QMP::Vector3(57.295776f, 0.0f, 0.0f); // 1 rad/s about the frame's first row
    pedal.spinInBodyFrame = true;
    auto fb = std::make_unique<LegsPedalBehaviourInterfaceFeedbackInputs>();
    fb->pelvisTM.xAxis = QMP::Vector3(0.0f, 0.0f, 1.0f);
    auto out = std::make_unique<LegsPedalBehaviourInterfaceOutputs>();
    updateLegsPedalInterface(pedal, network, *fb, *out);
    EXPECT_NEAR(out->spinRequest[0].request.z, 1.0f, 1e-6f);
    EXPECT_NEAR(out->spinRequest[0].request.x, 0.0f, 1e-6f);
}

// A normal without length cannot be normalised, so +x takes its place; the brace's normal is left
// at its initial value to reach that case. A normal that does have length is only brought to unit
// length, as the (0, 0, 2) shows.
TEST(SmallInterfaces, ZeroNormalsFallBackToX)
{
    ArmsBraceBehaviourData brace;
    brace.hazardImportance = 0.4f;
    auto out = std::make_unique<ArmsBraceBehaviourInterfaceOutputs>();
    updateArmsBraceInterface(brace, *out);
    EXPECT_EQ(out->hazard.normal.x, 1.0f);
    EXPECT_EQ(out->hazardImportance, 0.4f);

    HeadAvoidBehaviourData avoid;
    avoid.avoidNormal = QMP::Vector3(0.0f, 0.0f, 2.0f);
    avoid.safeDistance = 0.5f;
    auto avoidOut = std::make_unique<HeadAvoidBehaviourInterfaceOutputs>();
    updateHeadAvoidInterface(avoid, scaledBody(), *avoidOut);
    EXPECT_EQ(avoidOut->avoidTarget.normal.z, 1.0f);
    // A length, scaled by 1.5: 0.5 becomes 0.75.
    EXPECT_FLOAT_EQ(avoidOut->safeDistance, 0.75f);
}

TEST(SmallInterfaces, DodgeAndLookRequestsCarryTheirBehavioursImportance)
{
    const MyNetworkData network = scaledBody(2.0f, 1.0f);
    HeadDodgeBehaviourData dodge;
    // The fourth component is set to 9 on purpose. It must not travel along with the position, and
    // the output's w has to be zero.
    dodge.hazardPosition = QMP::Vector3(1.0f, 2.0f, 3.0f, 9.0f);
    dodge.hazardRadius = 0.3f;
    dodge.dodgeImportance = 0.6f;
    auto dodgeOut = std::make_unique<HeadDodgeBehaviourInterfaceOutputs>();
    updateHeadDodgeInterface(dodge, network, *dodgeOut);
    EXPECT_EQ(dodgeOut->dodgeHazard.position.w, 0.0f);
    EXPECT_EQ(dodgeOut->dodgeHazard.engageFlag, 1.0f);
    EXPECT_EQ(dodgeOut->dodgeHazard.fadeTime, 1.0f);
    EXPECT_EQ(dodgeOut->dodgeHazardImportance, 0.6f);

    LookBehaviourData look;
    look.lookPosition = QMP::Vector3(4.0f, 0.0f, 0.0f);
    // Weight and importance differ so that they cannot be confused: the weight becomes a factor
    // inside the request, while the importance says how strongly the whole request counts.
    look.lookWeight = 0.3f;
    look.lookImportance = 0.9f;
    auto lookOut = std::make_unique<LookBehaviourInterfaceOutputs>();
    updateLookInterface(look, network, *lookOut);
    EXPECT_EQ(lookOut->lookTarget.target.x, 4.0f);
    EXPECT_FLOAT_EQ(lookOut->lookTarget.urgency, 2.5f);
    EXPECT_EQ(lookOut->lookTarget.requestFactorB, 0.3f);
    EXPECT_EQ(lookOut->lookTargetImportance, 0.9f);
}

// The flag alone does not turn the offset; the balance frame must also have importance. Without it
// the vector passes through with its w of 0.5. With it the offset follows the frame's first row to
// +y, and w comes out as zero.
TEST(SmallInterfaces, BalancePoserTurnsItsOffsetOnlyWithAFrame)
{
    BalancePoserBehaviourData poser;
    poser.poseOffset = QMP::Vector3(1.0f, 0.0f, 0.0f, 0.5f);
    poser.offsetInBalanceFrame = true;
    poser.poseAmount = 0.5f;
    auto fb = std::make_unique<BalancePoserBehaviourInterfaceFeedbackInputs>();
    fb->balanceFrame.xAxis = QMP::Vector3(0.0f, 1.0f, 0.0f);
    auto out = std::make_unique<BalancePoserBehaviourInterfaceOutputs>();
    updateBalancePoserInterface(poser, *fb, *out);
    EXPECT_EQ(out->poseParameters.vector.x, 1.0f) << "no frame importance: as it is";
    EXPECT_EQ(out->poseParameters.vector.w, 0.5f);
    fb->balanceFrameImportance = 1.0f;
    updateBalancePoserInterface(poser, *fb, *out);
    EXPECT_EQ(out->poseParameters.vector.y, 1.0f);
    EXPECT_EQ(out->poseParameters.vector.w, 0.0f);
    // The pose amount of 0.5 scales the parameters: value 6 is also lowered by the reduction
    // setting, and value 1 is half of 30 degrees, about 0.262 radians.
    EXPECT_FLOAT_EQ(out->poseParameters.values[6], 0.5f * (1.0f - poser.poseAmountReduction));
    EXPECT_NEAR(out->poseParameters.values[1], 0.5f * 30.0f * 0.017453292f, 1e-6f);
}

TEST(SmallInterfaces, HazardLevelNeedsAnImpactFasterThanTheThreshold)
{
    const MyNetworkData network = scaledBody(2.0f, 1.0f); // threshold speed 0.05
    struct Case
    {
        const char* name;
        PredictedImpact impact;
        float expectedLevel, expectedFreeTime;
    } cases[] = {
        {"no impact", {false, 10.0f, 1.0f, true}, 0.0f, 1.25f},
        {"exactly the threshold speed", {true, 0.05f, 0.0f, true}, 0.0f, 1.25f},
        {"an impact in 2 s", {true, 1.0f, 2.0f, true}, 0.5f, 0.0f},
        {"a distant impact below the threshold level", {true, 1.0f, 6.0f, false}, 0.25f, 1.25f},
    };
    for (const Case& c : cases)
    {
        HazardAwarenessBehaviourData behaviour; // threshold 0.43
        auto data = std::make_unique<HazardAwarenessBehaviourInterfaceData>();
        data->hazardFreeTime = 1.0f;
        auto out = std::make_unique<HazardAwarenessBehaviourInterfaceFeedbackOutputs>();
        feedbackHazardAwarenessInterface(behaviour, network, c.impact, *data, *out, 0.25f);
        EXPECT_FLOAT_EQ(out->hazardLevel, c.expectedLevel) << c.name;
        EXPECT_FLOAT_EQ(data->hazardFreeTime, c.expectedFreeTime) << c.name;
        EXPECT_EQ(behaviour.hazardFreeTime, data->hazardFreeTime) << c.name;
        // The small addition keeps the reported time above zero for an immediate impact, so a
        // value of zero means that there is none.
        EXPECT_FLOAT_EQ(behaviour.impactTime, c.impact.impact ? c.impact.timeToImpact + 1e-4f : 0.0f) << c.name;
        // The speed depends on hasImpactValue and not on whether there is an impact: the first
        // case reports 10 without an impact, and the last reports 0 in spite of one.
        EXPECT_EQ(behaviour.impactSpeed, c.impact.hasImpactValue ? c.impact.speed : 0.0f) << c.name;
    }
}

// Switching the hazard off withholds only the patches. The prediction settings and the probe size,
// scaled here by a length of 2, are written all the same.
TEST(SmallInterfaces, HazardAwarenessWritesItsSettingsWithoutAHazard)
{
    HazardAwarenessBehaviourData behaviour;
    behaviour.useHazard = false;
    behaviour.ignoreAcceleration = true;
    auto out = std::make_unique<HazardAwarenessBehaviourInterfaceOutputs>();
    updateHazardAwarenessInterface(behaviour, scaledBody(1.0f, 2.0f), *out);
    EXPECT_TRUE(out->ignoreAcceleration);
    EXPECT_FLOAT_EQ(out->probeSize, behaviour.probeSize * 2.0f);
    EXPECT_EQ(out->ignoreVerticalPredictionAmountImportance, 1.0f);
    EXPECT_EQ(out->hazardPatchesImportance, 0.0f);
}

// The brace normal has length 2 and must be normalised before the centre is worked out: 2 - 1 x
// 0.5 = 1.5, whereas the raw normal would give 1.0.
TEST(SmallInterfaces, BraceAndAwarenessHazardsBecomeBallPatches)
{
    // The brace hazard's ball touches the hazard point from behind its
    // normal; the awareness ball is centred on the hazard.
    ArmsBraceBehaviourData brace;
    brace.hazardPosition = QMP::Vector3(1.0f, 2.0f, 0.0f);
    brace.hazardNormal = QMP::Vector3(0.0f, 2.0f, 0.0f);
    brace.hazardVelocity = QMP::Vector3(0.0f, 0.0f, -3.0f);
    brace.hazardRadius = 0.5f;
    brace.hazardPatchValue = 4.0f;
    auto out = std::make_unique<ArmsBraceBehaviourInterfaceOutputs>();
    updateArmsBraceInterface(brace, *out);
    const Environment::Patch& patch = out->hazardPatch;
    EXPECT_EQ(patch.type, Environment::kPatchBall);
    EXPECT_FLOAT_EQ(patch.centre.x, 1.0f);
    EXPECT_FLOAT_EQ(patch.centre.y, 1.5f);
    EXPECT_FLOAT_EQ(patch.radius, 0.5f);
    EXPECT_FLOAT_EQ(patch.velocity.z, -3.0f);
    EXPECT_FLOAT_EQ(patch.mass, 4.0f);
    EXPECT_EQ(patch.objectIdA, -1);

    HazardAwarenessBehaviourData behaviour;
    behaviour.useHazard = true;
    behaviour.hazardPosition = QMP::Vector3(0.0f, 1.0f, 2.0f);
    behaviour.hazardRadius = 0.25f;
    behaviour.hazardPatchValue = 3.0f;
    auto awareness = std::make_unique<HazardAwarenessBehaviourInterfaceOutputs>();
    awareness->hazardPatches[1].type = Environment::kPatchBall; // a stale record is cleared
    // The length scale is 1.5 here, yet the centre and the radius come out as they went in: the
    // hazard is described in world units and is not fitted to the body's size.
    updateHazardAwarenessInterface(behaviour, scaledBody(), *awareness);
    EXPECT_EQ(awareness->numHazardPatches, 1);
    EXPECT_EQ(awareness->hazardPatchesImportance, 1.0f);
    EXPECT_EQ(awareness->hazardPatches[0].type, Environment::kPatchBall);
    EXPECT_FLOAT_EQ(awareness->hazardPatches[0].centre.z, 2.0f);
    EXPECT_FLOAT_EQ(awareness->hazardPatches[0].radius, 0.25f);
    EXPECT_FLOAT_EQ(awareness->hazardPatches[0].mass, 3.0f);
    EXPECT_EQ(awareness->hazardPatches[1].type, Environment::kPatchNone);
}
