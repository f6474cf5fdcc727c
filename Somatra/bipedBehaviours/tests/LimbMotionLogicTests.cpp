/*
 * Checks how a limb's spin, swing and writhe motions turn requests into limb controls, first by
 * calling the update and feedback functions directly and then through the wirings of a whole
 * network. The direct tests build a small limb fixture, pass a view of it with a set of inputs to
 * an update, and read back the control, its importance and the motion's own data. That data
 * carries filter states, timers and random streams between updates, so tests of several steps keep
 * one data object while single cases start with a new one. The network tests write to source
 * blocks, call combineInputs on a module's wiring and compare the module's input block with what
 * was written.
 */
#include "QMBipedBehaviours/Network/AllWirings.h"
#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Limbs/LimbMotionLogic.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "BipedTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace QMBipedBehaviours;

namespace {

using QMP::Vector3;
using somatratest::finite;
using somatratest::makeNetwork;

// A limb of unit scales whose root sits at the origin with the identity
// frame; the arm's reach apex (the shoulder) lies `side` along z.
template <class LimbData>
struct Limb
{
    LimbData data;
    // The feedback inputs and the network data live on the heap and belong to the fixture, so they
    // last as long as the limb whose view is passed to the updates.
    std::unique_ptr<LimbFeedbackInputs> state = std::make_unique<LimbFeedbackInputs>();
    std::unique_ptr<MyNetworkData> network = std::make_unique<MyNetworkData>();
    // Handed on by view() beside the limb's own state; it stands apart from state->inContact, and
    // the swing test sets the two separately.
    bool nonFootContact = false;

    // Unit scales and a mass of 4 keep the expected values short: the normalised torque is the
    // error divided by 0.3 x 4 = 1.2. A test that changes a scale or the mass must change its
    // expected numbers with it.
    explicit Limb(float side = 0.2f)
    {
        data.timeScale = 1.0f;
        data.lengthScale = 1.0f;
        data.massScale = 1.0f;
        data.chainLength = 0.8f;
        // At strength 0 no demand is weaker than the limb's strength, so the circle is not shrunk
        // unless a test sets a strength of its own.
        data.limbStrength = 0.0f;
        data.limbDampingRatio = 1.0f;
        data.limbCompensation = 3.0f;
        state->centreOfMassState.mass = 4.0f;
        state->reachLimit.frame.translation = Vector3(0.0f, 0.0f, side);
        state->basePosition = Vector3(0.0f, 0.0f, side);
        state->endTM.translation = Vector3(0.3f, -0.2f, side);
        network->defaultStrength = 16.0f;
    }
    // The view is built anew at each call, so a test can change the fixture between two updates
    // and the next update sees the change.
    LimbView<LimbData> view() const { return {data, *state, nonFootContact}; }
};

// A spin asked to turn the trunk by `rotation` about the root's z axis, at
// imminence 1 and full importance.
template <class Inputs>
Inputs spinAbout(float rotation)
{
    // The spine's dynamic state is given importance but left as constructed, so the error comes
    // from the requested rotation alone. A rotation of 0.5 gives -12 x 0.5 = -6 about z, and a
    // test that wants the trunk already turning sets the angular velocity itself.
    Inputs in;
    in.spinRequest.request = Vector3(0.0f, 0.0f, rotation);
    in.spinRequest.urgency = 1.0f;
    in.spinRequest.requestFactorA = 1.0f;
    in.spinRequestImportance = 1.0f;
    in.spineDynamicStateImportance = 1.0f;
    return in;
}

} // namespace

// The torque state follows the weighted error at the rate spinAmount when it
// is above 0, else 12 / timeScale, then decays by 1 + dt / timeScale.
TEST(LimbSpin, TorqueStateFollowsAtTheSpinAmountOrTwelvePerTimeScale)
{
    // With timeScale 2 the first rate is 12 / 2 = 6 per second, while the second is the amount
    // itself, not divided by the time scale. The time scale of 2 is what tells the two rules
    // apart.
    struct Case
    {
        const char* name;
        float spinAmount;
        float rate;
    } cases[] = {{"no amount: 12 / ts", 0.0f, 6.0f}, {"amount 2: 2 per second", 2.0f, 2.0f}};
    for (const Case& c : cases)
    {
        Limb<ArmData> arm;
        arm.data.timeScale = 2.0f;
        ArmSpinInputs in = spinAbout<ArmSpinInputs>(0.5f);
        // The amount's importance is not set here, and the rate still follows the amount. In the
        // importance of the control, by contrast, an amount without importance counts as 1.
        in.spinAmount = c.spinAmount;
        const float dt = 0.1f;
        Vector3 torque;
        // The torque argument is the filter's state, read and written by the call, while the
        // return value is the unfiltered error over 0.3 x mass. The limit of 1e6 is far too high
        // to cap anything here.
        const Vector3 tn = getRequiredNormalisedTorque(torque, arm.view(), in, dt, 1e6f);

        // need = 12 x massScale x ls^2 x (rotation x imminence - omega) x imminence, along z.
        const float error = -12.0f * 0.5f;
        const float kdt = c.rate * dt;
        const float s = 1.0f / (1.0f + kdt + 0.5f * kdt * kdt);
        EXPECT_NEAR(torque.z, error * (1.0f - s) / (1.0f + dt / 2.0f), 1e-5f) << c.name;
        EXPECT_NEAR(tn.z, error / (0.3f * 4.0f), 1e-5f) << c.name;
        EXPECT_EQ(torque.x, 0.0f) << c.name;
    }
}

// With no rotation asked for, the trunk's own angular velocity is the whole error, and it enters
// with the opposite sign to a request: omega 1 about z gives +12, where a requested rotation of 1
// would give -12.
TEST(LimbSpin, TheSpinesOwnTurnAndTheAxisWeightsShapeTheError)
{
    Limb<ArmData> arm;
    ArmSpinInputs in = spinAbout<ArmSpinInputs>(0.0f);
    // The trunk already turns about x and z; the default weights take all of
    // z and half of x and y.
    in.spineDynamicState.mass = 2.0f;
    in.spineDynamicState.setAngularVelocity(Vector3(1.0f, 0.0f, 1.0f));
    Vector3 torque;
    // A dt of 0 leaves the filter state where it is, and the returned torque still shows the full
    // error: 12 / 1.2 = 10 about z and, at half weight, 5 about x.
    Vector3 tn = getRequiredNormalisedTorque(torque, arm.view(), in, 0.0f, 1e6f);
    EXPECT_NEAR(tn.z, 12.0f / 1.2f, 1e-4f);
    EXPECT_NEAR(tn.x, 6.0f / 1.2f, 1e-4f);

    // The given weights replace the defaults once the parameters have importance. They are stored
    // in the order z, y, x, so index 0 silences the turn about z and index 2 doubles the one about
    // x, to 24 / 1.2 = 20.
    in.spinParametersImportance = 1.0f;
    in.spinParameters.axisWeights[0] = 0.0f; // z
    in.spinParameters.axisWeights[2] = 2.0f; // x
    // The state is cleared between calls because the function continues from whatever it is
    // handed.
    torque = Vector3();
    tn = getRequiredNormalisedTorque(torque, arm.view(), in, 0.0f, 1e6f);
    EXPECT_NEAR(tn.z, 0.0f, 1e-6f);
    EXPECT_NEAR(tn.x, 24.0f / 1.2f, 1e-4f);

    // The state is capped at 0.3 x mass x limit.
    torque = Vector3();
    // The weighted error is 24 about x. At 12 per second over 0.1 s the uncapped state would be
    // about 14.3, well over the cap of 0.3 x 4 x 0.5 = 0.6, so the check sees the cap and not the
    // filter.
    getRequiredNormalisedTorque(torque, arm.view(), in, 0.1f, 0.5f);
    EXPECT_NEAR(torque.magnitude(), 0.3f * 4.0f * 0.5f, 1e-5f);
}

TEST(LimbSpin, ImportanceIsTheRequestsTimesTheClampedAmount)
{
    // The zero amount appears twice on purpose: without importance it means that no amount was
    // given and the spin runs in full, with importance it is a real zero and switches the spin
    // off.
    struct Case
    {
        const char* name;
        float amount, amountImportance;
        float expected;
    } cases[] = {
        {"amount without importance counts as 1", 0.0f, 0.0f, 0.99f * 0.5f},
        {"amount 2 is clamped to 0.99", 2.0f, 1.0f, 0.99f * 0.5f},
        {"amount 0.4", 0.4f, 1.0f, 0.4f * 0.5f},
        {"amount 0 with importance: no spin", 0.0f, 1.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        Limb<ArmData> arm;
        ArmSpinInputs in = spinAbout<ArmSpinInputs>(1.0f);
        in.spinRequestImportance = 0.5f;
        in.spinAmount = c.amount;
        in.spinAmountImportance = c.amountImportance;
        // Data and outputs are new in each case, so a torque state or an importance left by the
        // case before cannot satisfy the checks.
        ArmSpinData data;
        ArmSpinOutputs out{};
        updateArmSpin(data, in, arm.view(), *arm.network, out, 1.0f / 60.0f);
        EXPECT_FLOAT_EQ(out.limbControlImportance, c.expected) << c.name;
        // Being switched off means more than an importance of 0: the control keeps no stiffness
        // and the torque state is empty, so a spin that starts later builds up from nothing.
        if (c.expected == 0.0f)
        {
            EXPECT_EQ(out.limbControl.getStiffnessSquared(), 0.0f) << c.name;
            EXPECT_EQ(data.torqueState.magnitude(), 0.0f) << c.name;
        }
    }
}

// The sizing against the limb's strength: with the given parameters a torque
// of normalised size 1 asks for stiffness 8 on a circle of radius 0.25. A
// weaker demand than the limb's strength S holds at S on a circle shrunk by
// 2 (kS / S)^2 - 1, none at 1/sqrt(2) of S or below, and a circle under 5 cm
// (at ls 1) scales the stiffness down with it.
TEST(LimbSpin, AWeakDemandHoldsAtTheLimbsStrengthOnASmallerCircle)
{
    // The strengths are chosen around the demand kS = 8. At S = 5 the demand is the stronger and
    // passes unchanged. At S = 10 the factor is 2 x 0.64 - 1 = 0.28 and the radius 0.25 x 0.28 =
    // 0.07, still over 5 cm, so the stiffness stays at 10. At S = 8 / 0.7 the factor is 2 x 0.49 -
    // 1 = -0.02, which counts as no circle.
    struct Case
    {
        const char* name;
        float strength;
        float defaultStrength, amount; // G = 2 x defaultStrength x amount = 16
        float stiffness, radius;
    } cases[] = {
        {"stronger than the limb", 5.0f, 8.0f, 0.0f, 8.0f, 0.25f},
        {"spin amount 2 doubles G", 5.0f, 4.0f, 2.0f, 8.0f, 0.25f},
        {"kS = 0.8 S: radius x 0.28", 10.0f, 8.0f, 0.0f, 10.0f, 0.07f},
        {"kS = 0.7 S: no circle, no stiffness", 8.0f / 0.7f, 8.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        // The four cases share one torque demand and differ in the limb's strength and in how G is
        // made up, so a change in the result comes from the sizing.
        Limb<ArmData> arm;
        arm.data.limbStrength = c.strength;
        arm.network->defaultStrength = c.defaultStrength;
        // |tn| = 12 x 0.1 / (0.3 x mass 4) = 1, about -z.
        ArmSpinInputs in = spinAbout<ArmSpinInputs>(0.1f);
        in.spinAmount = c.amount;
        // Importance goes with the amount only where an amount is given, since a zero amount with
        // importance would stop the spin altogether.
        in.spinAmountImportance = c.amount > 0.0f ? 1.0f : 0.0f;
        in.spinParametersImportance = 1.0f;
        // The request turns about z, so the weight at index 0 is the one that matters here. It is
        // set to 1 so that the normalised torque keeps its size of 1.
        SpinParameters& sp = in.spinParameters;
        sp.radius = 0.5f;
        sp.angularSpeed = 4.0f;
        sp.axisWeights[0] = 1.0f;
        sp.compensationScale = 1.0f;
        ArmSpinData data;
        ArmSpinOutputs out{};
        updateArmSpin(data, in, arm.view(), *arm.network, out, 1.0f / 60.0f);
        EXPECT_NEAR(out.limbControl.getStiffness(), c.stiffness, 1e-4f) << c.name;
        // Without stiffness the target has no pull on the limb, so its place on the circle is
        // checked only for the cases that hold.
        if (c.stiffness > 0.0f)
        {
            // No offset and no cross radius: the target lies on the circle
            // round the apex.
            const Vector3 fromCentre = out.limbControl.getEndTargetPosition() - arm.state->reachLimit.frame.translation;
            EXPECT_NEAR(fromCentre.magnitude(), c.radius, 1e-4f) << c.name;
            // The circle lies in the plane across the torque's axis, here z, so the target has no
            // offset from the apex along z.
            EXPECT_NEAR(fromCentre.z, 0.0f, 1e-5f) << c.name;
        }
        // A circle shrunk to nothing is not a blocked spin: the direction remains a unit vector
        // and the control is still written at 0.99, only without stiffness. The amount of 2 scales
        // G in full but is clamped to 0.99 in this importance.
        EXPECT_NEAR(data.spinDirection.magnitude(), 1.0f, 1e-5f) << c.name;
        EXPECT_NEAR(out.limbControlImportance, 0.99f, 1e-6f) << c.name;
    }
}

// Both arms take the shared direction; with spinInPhase false the arm on the
// +z side circles the mirrored one but keeps (and reports) the unmirrored.
TEST(LimbSpin, ArmsOutOfPhaseMirrorTheSharedDirectionOnThePositiveSide)
{
    const Vector3 shared(0.0f, 1.0f, 0.0f);
    // The two sides differ only in the sign of z, which is what decides whether an arm mirrors.
    // The shared direction along +y makes the mirroring visible as the sign of the target's y.
    for (float side : {0.2f, -0.2f})
    {
        Limb<ArmData> arm(side);
        ArmSpinInputs in = spinAbout<ArmSpinInputs>(1.0f);
        in.sharedSpinDirection = shared;
        in.sharedSpinDirectionImportance = 1.0f;
        ArmSpinData data;
        ArmSpinOutputs out{};
        updateArmSpin(data, in, arm.view(), *arm.network, out, 1.0f / 60.0f);
        const Vector3 fromApex = out.limbControl.getEndTargetPosition() - arm.state->reachLimit.frame.translation;
        if (side > 0.0f)
            EXPECT_LT(fromApex.y, -0.05f);
        else
            EXPECT_GT(fromApex.y, 0.05f);
        // The stored direction must agree with the shared one on both sides, although the +z arm's
        // target went the other way. Storing the mirrored one would flip that arm at the next
        // update and hand the other arm a reversed direction. A dot product above 0.9 allows about
        // 26 degrees of difference.
        EXPECT_GT(data.spinDirection.dot(shared), 0.9f) << side;

        // Feedback runs after the update and reports the direction the update has just stored, so
        // the order of the two calls matters.
        ArmSpinFeedbackOutputs fo{};
        feedbackArmSpin(data, in, *arm.state, fo);
        EXPECT_GT(fo.spinDirection.dot(shared), 0.9f) << side;
        EXPECT_EQ(fo.spinDirectionImportance, 1.0f);

        // In phase, neither mirrors.
        in.spinInPhase = true;
        // The in-phase run gets its own data, so the direction left by the run out of phase plays
        // no part in it.
        ArmSpinData inPhase;
        updateArmSpin(inPhase, in, arm.view(), *arm.network, out, 1.0f / 60.0f);
        EXPECT_GT((out.limbControl.getEndTargetPosition() - arm.state->reachLimit.frame.translation).y, 0.05f);
    }
}

TEST(LimbSpin, LegsMirrorOnThePositiveSideEvenWithoutASharedDirection)
{
    // The positive z offset of 0.1 puts this leg on the mirrored side. No shared direction is set,
    // and the leg mirrors all the same.
    Limb<LegData> leg(0.1f);
    LegSpinInputs in = spinAbout<LegSpinInputs>(1.0f);
    LegSpinData data;
    LegSpinOutputs out{};
    // The sign of the stored result shows the order of steps: a zero direction has nothing to
    // mirror, normalising gives it the value (1, 0, 0), and only the mirroring back on storing
    // turns that into (-1, 0, 0).
    updateLegSpin(data, in, leg.view(), *leg.network, out, 1.0f / 60.0f);
    // The zero direction normalises to (1, 0, 0), mirrored back in the data.
    EXPECT_NEAR(data.spinDirection.x, -1.0f, 1e-5f);
    EXPECT_GT(out.limbControlImportance, 0.0f);
    // The foot target hangs a chain length below the hip, less the circle.
    EXPECT_LT(out.limbControl.getEndTargetPosition().y, 0.0f);
}

TEST(LimbSpin, BlockedSpinsZeroTheirStateAndWriteNoControl)
{
    // Hanging lifts the block of a non-foot contact. The end constraint is tried without hanging
    // only, so the table says nothing about the two together.
    struct Case
    {
        const char* name;
        bool constrained, nonFootContact, hanging;
        bool spins;
    } cases[] = {
        {"free", false, false, false, true},
        {"end constraint", true, false, false, false},
        {"non-foot contact", false, true, false, false},
        {"non-foot contact while hanging", false, true, true, true},
    };
    for (const Case& c : cases)
    {
        Limb<ArmData> arm;
        arm.state->isConstrained = c.constrained;
        arm.nonFootContact = c.nonFootContact;
        ArmSpinInputs in = spinAbout<ArmSpinInputs>(1.0f);
        in.isHanging = c.hanging;
        ArmSpinData data;
        // Both state vectors start away from zero; otherwise a blocked update that left them alone
        // would look the same as one that clears them.
        data.torqueState = Vector3(1.0f, 2.0f, 3.0f);
        data.spinDirection = Vector3(0.0f, 1.0f, 0.0f);
        ArmSpinOutputs out{};
        updateArmSpin(data, in, arm.view(), *arm.network, out, 1.0f / 60.0f);
        EXPECT_EQ(out.limbControlImportance > 0.0f, c.spins) << c.name;
        if (!c.spins)
        {
            EXPECT_EQ(data.torqueState.magnitude(), 0.0f) << c.name;
            EXPECT_EQ(data.spinDirection.magnitude(), 0.0f) << c.name;
        }

        // The leg runs through the same table as the arm, with data and outputs of its own, and
        // must agree on when it spins.
        Limb<LegData> leg;
        leg.state->isConstrained = c.constrained;
        leg.nonFootContact = c.nonFootContact;
        LegSpinInputs legIn = spinAbout<LegSpinInputs>(1.0f);
        legIn.isHanging = c.hanging;
        LegSpinData legData;
        LegSpinOutputs legOut{};
        updateLegSpin(legData, legIn, leg.view(), *leg.network, legOut, 1.0f / 60.0f);
        EXPECT_EQ(legOut.limbControlImportance > 0.0f, c.spins) << c.name;
    }

    // Held by an end constraint the arm reports nothing, the leg reports its
    // zero direction with the request's importance.
    Limb<ArmData> arm;
    arm.state->isConstrained = true;
    ArmSpinInputs in = spinAbout<ArmSpinInputs>(1.0f);
    in.spinRequestImportance = 0.7f;
    ArmSpinFeedbackOutputs armFeedback{};
    // Feedback is called on newly made data with no update before it. The arm's version is also
    // given the limb's state, which is how it can tell that the arm is held and drop the
    // importance to 0.
    feedbackArmSpin(ArmSpinData(), in, *arm.state, armFeedback);
    EXPECT_EQ(armFeedback.spinDirectionImportance, 0.0f);
    LegSpinInputs legIn = spinAbout<LegSpinInputs>(1.0f);
    legIn.spinRequestImportance = 0.7f;
    LegSpinFeedbackOutputs legFeedback{};
    // The leg's version is not given the limb's state, so the constraint cannot affect its report.
    // An importance of 0.7 instead of 1 shows that the request's value is passed through.
    feedbackLegSpin(LegSpinData(), legIn, legFeedback);
    EXPECT_EQ(legFeedback.spinDirectionImportance, 0.7f);
    EXPECT_EQ(legFeedback.spinDirection.magnitude(), 0.0f);
}

// A zero radius parameter or a massless limb still gives a finite control:
// no circle, no stiffness.
TEST(LimbSpin, ZeroRadiusOrMasslessLimbGivesAFiniteControlWithoutStiffness)
{
    // Either zero would turn up as a divisor in the sizing: the mass when the torque is
    // normalised, the radius when a stiffness is worked out from the torque. The strong-limb cases
    // add that a strength of 10 must not bring the stiffness back up when there is no circle.
    struct Case
    {
        const char* name;
        float radius, mass, strength;
    } cases[] = {
        {"zero radius", 0.0f, 4.0f, 0.0f},
        {"zero radius, strong limb", 0.0f, 4.0f, 10.0f},
        {"massless limb", 0.5f, 0.0f, 0.0f},
        {"massless limb, strong limb", 0.5f, 0.0f, 10.0f},
    };
    for (const Case& c : cases)
    {
        for (bool isLeg : {false, true})
        {
            LimbMotionOutputs out{};
            LimbSpinData data;
            // The data lives through three updates while the limb is rebuilt for each, so a NaN or
            // infinity that got into the torque state or the direction would be carried on and
            // show in the checks after the loop.
            for (int step = 0; step < 3; ++step)
            {
                if (isLeg)
                {
                    Limb<LegData> leg;
                    leg.state->centreOfMassState.mass = c.mass;
                    leg.data.limbStrength = c.strength;
                    LegSpinInputs in = spinAbout<LegSpinInputs>(1.0f);
                    in.spinParametersImportance = 1.0f;
                    in.spinParameters.radius = c.radius;
                    in.spinParameters.angularSpeed = 10.0f;
                    in.spinParameters.axisWeights[0] = 1.0f;
                    updateLegSpin(data, in, leg.view(), *leg.network, out, 1.0f / 60.0f);
                }
                else
                {
                    Limb<ArmData> arm;
                    arm.state->centreOfMassState.mass = c.mass;
                    arm.data.limbStrength = c.strength;
                    ArmSpinInputs in = spinAbout<ArmSpinInputs>(1.0f);
                    in.spinParametersImportance = 1.0f;
                    in.spinParameters.radius = c.radius;
                    in.spinParameters.angularSpeed = 10.0f;
                    in.spinParameters.axisWeights[0] = 1.0f;
                    updateArmSpin(data, in, arm.view(), *arm.network, out, 1.0f / 60.0f);
                }
            }
            const LimbControl& ctl = out.limbControl;
            EXPECT_EQ(ctl.getStiffnessSquared(), 0.0f) << c.name << isLeg;
            EXPECT_TRUE(finite(ctl.endTargetPosition)) << c.name << isLeg;
            EXPECT_TRUE(std::isfinite(ctl.damping)) << c.name << isLeg;
            EXPECT_TRUE(finite(data.torqueState) && finite(data.spinDirection)) << c.name << isLeg;
            // The spin still counts as active here, unlike a blocked one; it simply asks for no
            // force.
            EXPECT_GT(out.limbControlImportance, 0.0f) << c.name << isLeg;
        }
    }
}

// --- swing -------------------------------------------------------------------

namespace {

template <class Inputs>
Inputs swingAbout(const Vector3& rotation)
{
    Inputs in;
    in.swingRequest.request = rotation;
    // A swing is written only when the request is urgent enough. With strength 6 and q = 1,
    // sqrt(6) x 5 = 12.2 clears the threshold of 4 at unit time scale, while the urgency of 1 used
    // for spins would give 2.4 and no control.
    in.swingRequest.urgency = 5.0f;
    in.swingRequest.requestFactorA = 1.0f;
    in.swingRequestImportance = 1.0f;
    return in;
}

} // namespace

TEST(LimbSwing, ArmTargetIsKeptOnItsSideOfTheShoulderPlaneOnlyWhenAsked)
{
    // The limit needs both the flag and its importance; either one alone leaves the target across
    // the plane.
    struct Case
    {
        const char* name;
        bool limit;
        float limitImportance;
        float expectedZ;
    } cases[] = {
        {"no limit", false, 0.0f, -0.35f},
        {"flag without importance", true, 0.0f, -0.35f},
        {"importance without flag", false, 1.0f, -0.35f},
        {"limited: projected onto the plane", true, 1.0f, 0.2f},
    };
    for (const Case& c : cases)
    {
        Limb<ArmData> arm(0.2f);
        arm.data.limbStrength = 6.0f;
        arm.state->centreOfMassState.mass = 11.0f; // the whole share: q = 1
        arm.state->endTM.translation = Vector3(0.3f, 0.0f, 0.25f);
        // (0.3, 0, 0.25) x (0, -2, 0) = (0.5, 0, -0.6): across the plane.
        ArmSwingInputs in = swingAbout<ArmSwingInputs>(Vector3(0.0f, -2.0f, 0.0f));
        in.limitToBasePlane = c.limit;
        in.limitToBasePlaneImportance = c.limitImportance;
        ArmSwingOutputs out{};
        // The target is the end position plus that cross product: (0.3, 0, 0.25) + (0.5, 0, -0.6)
        // = (0.8, 0, -0.35). The product is end x rotation, so the arm swings against the
        // requested turn. The shoulder plane is at z = 0.2, and the limited target moves onto it
        // along z alone, with x still 0.8.
        updateArmSwing(in, arm.view(), *arm.network, out);
        const Vector3 target = out.limbControl.getEndTargetPosition();
        EXPECT_NEAR(target.x, 0.8f, 1e-4f) << c.name;
        EXPECT_NEAR(target.z, c.expectedZ, 1e-4f) << c.name;
        // Moving the target onto the plane does not soften the swing: the stiffness is the limb's
        // strength in all four cases.
        EXPECT_NEAR(out.limbControl.getStiffness(), 6.0f, 1e-4f) << c.name;
        EXPECT_GT(out.limbControlImportance, 0.0f) << c.name;
    }
}

TEST(LimbSwing, AmountSwitchesScalesAndStiffens)
{
    // As with the spin, a zero amount means nothing given without importance and off with it. Here
    // an amount over 1 is not clamped but multiplies the stiffness: 2 x 6 = 12.
    struct Case
    {
        const char* name;
        float amount, amountImportance;
        float stiffness; // times the limb's strength
        bool writes;
    } cases[] = {
        {"no amount", 0.0f, 0.0f, 1.0f, true},
        {"amount 0 switches off", 0.0f, 1.0f, 0.0f, false},
        {"amount 2 doubles the stiffness", 2.0f, 1.0f, 2.0f, true},
    };
    for (const Case& c : cases)
    {
        Limb<ArmData> arm;
        arm.data.limbStrength = 6.0f;
        arm.state->centreOfMassState.mass = 11.0f;
        ArmSwingInputs in = swingAbout<ArmSwingInputs>(Vector3(0.0f, 1.0f, 0.0f));
        in.swingAmount = c.amount;
        in.swingAmountImportance = c.amountImportance;
        ArmSwingOutputs out{};
        updateArmSwing(in, arm.view(), *arm.network, out);
        EXPECT_EQ(out.limbControlImportance > 0.0f, c.writes) << c.name;
        EXPECT_NEAR(out.limbControl.getStiffness(), 6.0f * c.stiffness, 1e-4f) << c.name;
    }

    // Not urgent enough (sqrt(6) x imminence no more than 4 / ts x q): no
    // control.
    Limb<ArmData> arm;
    arm.data.limbStrength = 6.0f;
    arm.state->centreOfMassState.mass = 11.0f;
    ArmSwingInputs in = swingAbout<ArmSwingInputs>(Vector3(0.0f, 1.0f, 0.0f));
    // At strength 6 and q = 1 the threshold lies at 4 / sqrt(6), about 1.63. The urgency of 1
    // falls below it, so nothing is written even though the request has full importance.
    in.swingRequest.urgency = 1.0f;
    ArmSwingOutputs out{};
    updateArmSwing(in, arm.view(), *arm.network, out);
    EXPECT_EQ(out.limbControlImportance, 0.0f);
    EXPECT_EQ(out.limbControl.getStiffnessSquared(), 0.0f);
}

TEST(LimbSwing, ArmIsBlockedByConstraintsContactsAndFreeHandsDuringAContact)
{
    // A holding arm lifts the block of a non-foot contact, and the table tries it against that
    // block alone. A contact of the arm itself is a separate flag in the limb's state and blocks
    // with no arm holding.
    struct Case
    {
        const char* name;
        bool constrained, inContact, nonFootContact;
        int16_t holdingArms;
        bool writes;
    } cases[] = {
        {"free", false, false, false, 0, true},
        {"end constraint", true, false, false, 0, false},
        {"the arm touches something", false, true, false, 0, false},
        {"non-foot contact, no arm holding", false, false, true, 0, false},
        {"non-foot contact, an arm holding", false, false, true, 1, true},
    };
    for (const Case& c : cases)
    {
        Limb<ArmData> arm;
        arm.data.limbStrength = 6.0f;
        arm.state->centreOfMassState.mass = 11.0f;
        arm.state->isConstrained = c.constrained;
        arm.state->inContact = c.inContact;
        arm.nonFootContact = c.nonFootContact;
        ArmSwingInputs in = swingAbout<ArmSwingInputs>(Vector3(0.0f, 1.0f, 0.0f));
        in.numHoldingArms = c.holdingArms;
        ArmSwingOutputs out{};
        updateArmSwing(in, arm.view(), *arm.network, out);
        EXPECT_EQ(out.limbControlImportance > 0.0f, c.writes) << c.name;
    }
}

// 1.25 s of spine contact with no time limit given: the swing stops once
// 1.0 s has accumulated and comes back only after eight updates in a row
// without spine contact.
TEST(LimbSwing, LegStopsAfterASecondOfSpineContactUntilEightUpdatesWithout)
{
    Limb<LegData> leg;
    leg.data.limbStrength = 6.0f;
    LegSwingInputs in = swingAbout<LegSwingInputs>(Vector3(0.0f, 1.0f, 0.0f));
    in.swingTimeLimit = 5.0f; // without importance: 1.0 s
    LegSwingData data;
    startLegSwing(data);
    // An eighth of a second is exact in binary, so eight steps add up to exactly 1.0 and the
    // comparison with the limit does not depend on rounding.
    const float dt = 0.125f;
    int update = 0;
    // Every step gets cleared outputs, so an importance above 0 was written by that very update
    // and not by an earlier one.
    const auto step = [&](bool spineContact) {
        in.spineInContact = spineContact;
        LegSwingOutputs out{};
        updateLegSwing(data, in, leg.view(), *leg.network, out, dt);
        ++update;
        return out.limbControlImportance > 0.0f;
    };
    for (int i = 0; i < 10; ++i)
    {
        const bool swings = step(true);
        // The timer advances before it is compared with the limit. Updates 1 to 7 reach 0.875 and
        // swing; update 8 reaches 1.0, which is no longer below the limit, and stops. Updates 9
        // and 10 keep counting up to 1.25 although the swing is off.
        EXPECT_EQ(swings, data.swingTime < 1.0f) << update;
        EXPECT_EQ(swings, i < 7) << update;
    }
    EXPECT_FLOAT_EQ(data.swingTime, 1.25f);
    // The history holds one bit per update for the last eight. Ten updates in contact have filled
    // it, and the timer is reset only when it is empty again.
    EXPECT_EQ(data.spineContactHistory, 0xFF);
    for (int i = 0; i < 7; ++i)
    {
        // Through these seven updates at least one bit of contact remains, so the timer neither
        // grows nor resets and the leg stays still.
        EXPECT_FALSE(step(false)) << update;
        EXPECT_FLOAT_EQ(data.swingTime, 1.25f);
    }
    // The eighth update pushes the last contact out of the history; the timer returns to 0 and the
    // swing resumes within the same update.
    EXPECT_TRUE(step(false));
    EXPECT_EQ(data.swingTime, 0.0f);
    EXPECT_EQ(data.spineContactHistory, 0);

    // With the limit's importance the limit is the given one.
    in.swingTimeLimitImportance = 1.0f;
    // The timer was just reset, so the count starts from 0, and the third step is the first to
    // pass 0.3.
    in.swingTimeLimit = 0.3f;
    EXPECT_TRUE(step(true));  // 0.125
    EXPECT_TRUE(step(true));  // 0.25
    EXPECT_FALSE(step(true)); // 0.375
}

TEST(LimbSwing, LegBlockedCasesLeaveTheTimerAlone)
{
    Limb<LegData> leg;
    leg.data.limbStrength = 6.0f;
    LegSwingInputs in = swingAbout<LegSwingInputs>(Vector3(0.0f, 1.0f, 0.0f));
    // With the spine in contact the timer would go to 0.1 and the history would gain a bit if the
    // update got that far, so zeros in both show that it ended earlier.
    in.spineInContact = true;
    LegSwingData data;
    LegSwingOutputs out{};

    // A zero amount with importance ends the update before the timer.
    in.swingAmount = 0.0f;
    in.swingAmountImportance = 1.0f;
    updateLegSwing(data, in, leg.view(), *leg.network, out, 0.1f);
    EXPECT_EQ(data.swingTime, 0.0f);
    EXPECT_EQ(data.spineContactHistory, 0);
    EXPECT_EQ(out.limbControlImportance, 0.0f);

    // A foot touching something while the spine does not: no swing.
    in.swingAmountImportance = 0.0f;
    in.spineInContact = false;
    // The foot's contact blocks the swing only while the spine is clear; the same contact is left
    // on for the next update, where the spine touches as well.
    leg.state->endContact.inContact = true;
    updateLegSwing(data, in, leg.view(), *leg.network, out, 0.1f);
    EXPECT_EQ(out.limbControlImportance, 0.0f);

    // Both touching: the swing goes on, its target on the ellipsoid about
    // the hip (chain length along y, 0.7 of it across).
    in.spineInContact = true;
    updateLegSwing(data, in, leg.view(), *leg.network, out, 0.1f);
    // The target means something only if a control was written, so the test stops here if none
    // was.
    ASSERT_GT(out.limbControlImportance, 0.0f);
    // The ellipsoid is centred on the root and has half-axes 0.8 along y and 0.7 x 0.8 = 0.56
    // across. Dividing each part of the offset by its half-axis turns the ellipsoid into a unit
    // sphere, on which the squares add up to 1.
    const Vector3 v = out.limbControl.getEndTargetPosition() - leg.state->rootTM.translation;
    const float across = std::sqrt(v.x * v.x + v.z * v.z) / (0.7f * 0.8f);
    const float along = v.y / 0.8f;
    EXPECT_NEAR(across * across + along * along, 1.0f, 1e-4f);
    // The limb's own damping ratio is 1 in this fixture, so the 0.2 belongs to the swing's
    // control.
    EXPECT_NEAR(out.limbControl.getDampingRatio(), 0.2f, 1e-5f);
}

// --- writhe ------------------------------------------------------------------

namespace {

LimbWritheInputs writheWith(float period, float amplitude, bool useRelativeTarget)
{
    // Scales of 1 make the control's stiffness equal to the limb's strength, and the importance of
    // 1 is needed for the parameters to be used at all.
    LimbWritheInputs in;
    in.writheParameters.period = period;
    in.writheParameters.amplitude = amplitude;
    in.writheParameters.useRelativeTarget = useRelativeTarget;
    in.writheParameters.stiffnessScale = 1.0f;
    in.writheParameters.compensationScale = 1.0f;
    in.writheParametersImportance = 1.0f;
    return in;
}

QMP::Matrix34 turnedAboutY(float angle, const Vector3& translation)
{
    QMP::Quat q;
    q.setYRotation(angle);
    return QMP::Matrix34::createFromQuat(q, translation);
}

void expectNear(const Vector3& a, const Vector3& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

} // namespace

TEST(LimbWrithe, PeriodZeroPicksANewTargetEveryUpdate)
{
    Limb<ArmData> arm;
    arm.data.limbStrength = 5.0f;
    LimbWritheData data;
    data.random.seed(11);
    // An age beyond any period in use makes the first update choose a target at once.
    data.timeSinceTarget = 100000.0f;
    const LimbWritheInputs in = writheWith(0.0f, 0.5f, true);
    // This lies far outside the displacement's length of 0.4, so the first comparison passes and
    // the later ones compare two real targets.
    Vector3 previous(9.0f, 9.0f, 9.0f);
    for (int i = 0; i < 4; ++i)
    {
        LimbMotionOutputs out{};
        updateLimbWrithe(data, in, arm.view(), 0, out, 0.1f);
        // Choosing a target sets its age back to 0, and the step's dt is added afterwards. That
        // leaves 0.1 after every update here.
        EXPECT_FLOAT_EQ(data.timeSinceTarget, 0.1f);
        // The displacement is a chain length x amplitude long.
        EXPECT_NEAR(data.relativeTarget.translation.magnitude(), 0.8f * 0.5f, 1e-5f);
        EXPECT_GT((data.relativeTarget.translation - previous).magnitude(), 1e-4f) << i;
        previous = data.relativeTarget.translation;
        EXPECT_EQ(out.limbControlImportance, 1.0f);
        EXPECT_NEAR(out.limbControl.getStiffness(), 5.0f, 1e-5f);
    }
}

TEST(LimbWrithe, ArmOneDrawsFromStreamOneOfItsGenerator)
{
    Limb<ArmData> arm;
    LimbWritheData data;
    data.random.seed(1234);
    data.timeSinceTarget = 1.0f;
    // The copy is taken before the update, so it yields the same numbers the update is about to
    // draw.
    RandomGenerator expected = data.random;
    // The three draws are separate declarators because those are evaluated from left to right.
    // Written as arguments of the Vector3 constructor their order would be unspecified, and x, y
    // and z could swap numbers.
    const float a = expected.nextFloat(1), b = expected.nextFloat(1), c = expected.nextFloat(1);
    Vector3 d(2.0f * a - 1.0f, 2.0f * b - 1.0f, 2.0f * c - 1.0f);
    d.normalise();

    LimbMotionOutputs out{};
    // The age of 1.0 is past the period of 0.5, so a target is chosen. At amplitude 1 the unit
    // direction is scaled by the chain length of 0.8.
    updateLimbWrithe(data, writheWith(0.5f, 1.0f, true), arm.view(), 1, out, 0.1f);
    expectNear(data.relativeTarget.translation, d * 0.8f, "stream 1");
    // Stream 0 was not drawn from.
    RandomGenerator fresh;
    fresh.seed(1234);
    // A generator newly seeded with the same value still matches in stream 0, so arm 1 leaves arm
    // 0's stream where it was.
    EXPECT_EQ(data.random.getStream(0).state, fresh.getStream(0).state);
}

// Amplitude 0, no relative target: the end is held where it was relative to
// the root when the target was chosen, and follows the root as it moves.
TEST(LimbWrithe, AmplitudeZeroHoldsThePoseRelativeToTheMovingRoot)
{
    Limb<LegData> leg;
    leg.data.limbStrength = 4.0f;
    leg.state->rootTM = turnedAboutY(0.3f, Vector3(1.0f, 0.5f, 0.0f));
    leg.state->endTM = turnedAboutY(0.9f, Vector3(1.2f, -0.3f, 0.4f));
    LimbWritheData data;
    data.timeSinceTarget = 100000.0f;
    const LimbWritheInputs in = writheWith(10.0f, 0.0f, false);
    LimbMotionOutputs out{};
    updateLimbWrithe(data, in, leg.view(), 0, out, 0.1f);
    expectNear(out.limbControl.getEndTargetPosition(), leg.state->endTM.translation, "first target");

    // The root turns and moves; the target goes with it.
    const QMP::Matrix34 oldRoot = leg.state->rootTM;
    // Copies of both frames are kept because the root is about to be overwritten, and the expected
    // target is worked out from the pose at the moment of choosing.
    const QMP::Matrix34 oldEnd = leg.state->endTM;
    leg.state->rootTM = turnedAboutY(-0.4f, Vector3(0.0f, 0.5f, 2.0f));
    leg.state->rootPartState.pointVelocity = Vector3(0.5f, 0.0f, 0.0f);
    LimbMotionOutputs next{};
    // The age is 0.1 against a period of 10, so no new target is chosen, and the result comes from
    // the stored pose combined with the root's new frame.
    updateLimbWrithe(data, in, leg.view(), 0, next, 0.1f);
    Vector3 local = oldEnd.translation;
    // Both transforms work in place: the old end position is first taken into the old root's frame
    // and then out through the new one.
    oldRoot.inverseTransformVector(local);
    Vector3 expected = local;
    leg.state->rootTM.transformVector(expected);
    expectNear(next.limbControl.getEndTargetPosition(), expected, "carried target");
    expectNear(next.limbControl.getEndTargetVelocity(), Vector3(0.5f, 0.0f, 0.0f), "root velocity");
    expectNear(next.limbControl.getRootTargetPosition(), leg.state->rootTM.translation, "root target");
    EXPECT_NEAR(next.limbControl.getDampingScaleWeight(), 1.0f, 1e-5f);
    // The end keeps its orientation relative to the root: 0.6 rad beyond it.
    QMP::Quat expectedTurn;
    // The end was turned by 0.9 and the root by 0.3 when the target was chosen, a difference of
    // 0.6. With the root now at -0.4 the target must be at 0.2.
    expectedTurn.setYRotation(-0.4f + 0.6f);
    const QMP::Quat turn = next.limbControl.getEndTargetOrientation();
    // A quaternion and its negative describe the same rotation, so the dot product may be 1 or -1
    // and its absolute value is compared.
    EXPECT_NEAR(std::fabs(turn.dot(expectedTurn)), 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(data.timeSinceTarget, 0.2f);
}

TEST(LimbWrithe, WithoutParametersNothingIsWrittenAndTheTimerWaits)
{
    Limb<ArmData> arm;
    LimbWritheData data;
    data.timeSinceTarget = 0.25f;
    LimbWritheInputs in = writheWith(0.5f, 1.0f, false);
    in.writheParametersImportance = 0.0f;
    LimbMotionOutputs out{};
    // Had the timer run, it would have reached 0.25 + 5 x 0.1 = 0.75, past the period of 0.5, and
    // the next active update would have chosen a new target.
    for (int i = 0; i < 5; ++i)
        updateLimbWrithe(data, in, arm.view(), 0, out, 0.1f);
    EXPECT_EQ(data.timeSinceTarget, 0.25f);
    EXPECT_EQ(out.limbControlImportance, 0.0f);
    EXPECT_EQ(out.limbControl.getStiffnessSquared(), 0.0f);

    // When the parameters return the old target stays until the period is up.
    data.relativeTarget.translation = Vector3(0.1f, 0.2f, 0.3f);
    in.writheParametersImportance = 1.0f;
    // The age resumes from 0.25, still under 0.5, so the target written by hand survives and the
    // age moves on to 0.35.
    updateLimbWrithe(data, in, arm.view(), 0, out, 0.1f);
    expectNear(data.relativeTarget.translation, Vector3(0.1f, 0.2f, 0.3f), "kept target");
    EXPECT_FLOAT_EQ(data.timeSinceTarget, 0.35f);
}

// --- the modules in the network ------------------------------------------------

namespace {

} // namespace

TEST(LimbWrithe, ModulesEnabledOneAfterAnotherTakeConsecutiveSeeds)
{
    auto network = makeNetwork(500u);
    // The time scale has to be in place before setStartValues, which scales the starting age by
    // it: 100000 x 0.5 = 50000 for this arm, against 100000 for the leg.
    network->arms(0)->block<kBlockData>()->timeScale = 0.5f;
    network->arms(0)->writhe()->setStartValues();
    network->arms(1)->writhe()->setStartValues();
    network->legs(0)->writhe()->setStartValues();
    // Each of the three modules takes the network's current seed and moves it on by one, from 500
    // to 503. The order of the calls therefore decides which limb gets which random sequence.
    EXPECT_EQ(network->getSeed(), 503u);

    const LimbWritheData& first = *network->arms(0)->writhe()->block<kBlockData>();
    const LimbWritheData& second = *network->arms(1)->writhe()->block<kBlockData>();
    RandomGenerator expected;
    expected.seed(500u);
    EXPECT_EQ(first.random.getStream(0).state, expected.getStream(0).state);
    expected.seed(501u);
    EXPECT_EQ(second.random.getStream(0).state, expected.getStream(0).state);
    EXPECT_EQ(first.timeSinceTarget, 50000.0f);
    EXPECT_EQ(network->legs(0)->writhe()->block<kBlockData>()->timeSinceTarget, 100000.0f);
    EXPECT_EQ(first.relativeTarget.translation.magnitude(), 0.0f);
}

TEST(LimbMotionWirings, ModulesReadTheirLimbsElementOfTheInterfaces)
{
    auto network = makeNetwork(1u);
    ArmsWindmillBehaviourInterfaceOutputs& windmill = *network->armsWindmillBehaviourInterface()->block<kBlockOutputs>();
    LegsPedalBehaviourInterfaceOutputs& pedal = *network->legsPedalBehaviourInterface()->block<kBlockOutputs>();
    WritheBehaviourInterfaceOutputs& writhe = *network->writheBehaviourInterface()->block<kBlockOutputs>();
    for (int i = 0; i < 2; ++i)
    {
        // Every value encodes its limb's index and its source, so a wiring that reads the wrong
        // element or the wrong interface gives a number that belongs to something else.
        windmill.spinRequest[i].request = Vector3(float(i + 1), 0.0f, 0.0f);
        windmill.spinRequestImportance[i] = 1.0f;
        windmill.spinAmount[i] = 10.0f + float(i);
        windmill.spinAmountImportance[i] = 1.0f;
        windmill.swingAmount[i] = 20.0f + float(i);
        windmill.swingAmountImportance[i] = 0.5f;
        pedal.spinRequest[i].request = Vector3(0.0f, float(i + 1), 0.0f);
        pedal.spinRequestImportance[i] = 1.0f;
        pedal.spinAmount[i] = 30.0f + float(i);
        pedal.spinAmountImportance[i] = 1.0f;
        pedal.swingAmount[i] = 40.0f + float(i);
        pedal.swingAmountImportance[i] = 1.0f;
        writhe.armWritheParameters[i].amplitude = 50.0f + float(i);
        writhe.armWritheParametersImportance[i] = 1.0f;
        writhe.legWritheParameters[i].amplitude = 60.0f + float(i);
    }
    // These fields have no index: both arms read the same spin parameters and flags, and both legs
    // the same swing distance.
    windmill.spinParams.radius = 0.4f;
    windmill.spinParamsImportance = 1.0f;
    windmill.spinFlag = true;
    windmill.spinFlagImportance = 1.0f;
    windmill.swingFlag = true;
    pedal.swingDistance = 0.7f;
    pedal.swingDistanceImportance = 1.0f;
    // The leg writhe parameters' source importance stays 0.

    for (int i = 0; i < 2; ++i)
    {
        ArmSpin* armSpin = network->arms(i)->spin();
        // Nothing written to the interfaces reaches a module until its wiring combines the inputs,
        // so this call comes before the reads in every block below.
        armSpin->moduleWiring()->combineInputs(armSpin);
        const ArmSpinInputs& as = *armSpin->block<kBlockInputs>();
        EXPECT_EQ(as.spinRequest.request.x, float(i + 1));
        EXPECT_EQ(as.spinAmount, 10.0f + float(i));
        EXPECT_TRUE(as.spinInPhase);
        EXPECT_EQ(as.spinParameters.radius, 0.4f);
        EXPECT_EQ(as.spinParametersImportance, 1.0f);

        ArmSwing* armSwing = network->arms(i)->swing();
        armSwing->moduleWiring()->combineInputs(armSwing);
        const ArmSwingInputs& aw = *armSwing->block<kBlockInputs>();
        EXPECT_EQ(aw.swingAmount, 20.0f + float(i));
        // The amount arrives whole at 20 or 21 with its importance of 0.5 beside it; the two are
        // not multiplied on the way.
        EXPECT_EQ(aw.swingAmountImportance, 0.5f);
        // The windmill has a single rotation request per arm, and it feeds the swing as well as
        // the spin.
        EXPECT_EQ(aw.swingRequest.request.x, float(i + 1));
        // The base-plane flag's source has importance 0: not taken.
        EXPECT_FALSE(aw.limitToBasePlane);
        EXPECT_EQ(aw.limitToBasePlaneImportance, 0.0f);

        LegSpin* legSpin = network->legs(i)->spin();
        legSpin->moduleWiring()->combineInputs(legSpin);
        EXPECT_EQ(legSpin->block<kBlockInputs>()->spinRequest.request.y, float(i + 1));
        EXPECT_EQ(legSpin->block<kBlockInputs>()->spinAmount, 30.0f + float(i));

        LegSwing* legSwing = network->legs(i)->swing();
        legSwing->moduleWiring()->combineInputs(legSwing);
        EXPECT_EQ(legSwing->block<kBlockInputs>()->swingAmount, 40.0f + float(i));
        // The pedal's swingDistance is what the leg swing reads as its time limit.
        EXPECT_EQ(legSwing->block<kBlockInputs>()->swingTimeLimit, 0.7f);

        ArmWrithe* armWrithe = network->arms(i)->writhe();
        armWrithe->moduleWiring()->combineInputs(armWrithe);
        EXPECT_EQ(armWrithe->block<kBlockInputs>()->writheParameters.amplitude, 50.0f + float(i));

        // A record source at importance 0 is not copied; its importance is.
        LegWrithe* legWrithe = network->legs(i)->writhe();
        // A stale importance is planted so that the 0 read afterwards must have come from the
        // source. The source's amplitudes of 60 and 61 stay behind, as a record is copied only
        // when it has importance.
        legWrithe->block<kBlockInputs>()->writheParametersImportance = 9.0f;
        legWrithe->moduleWiring()->combineInputs(legWrithe);
        EXPECT_EQ(legWrithe->block<kBlockInputs>()->writheParameters.amplitude, 0.0f);
        EXPECT_EQ(legWrithe->block<kBlockInputs>()->writheParametersImportance, 0.0f);
    }
}

// The body sections, body frame, body balance and free-fall interface feed the
// spin and swing modules: a section's rotation request reaches the limbs unless
// the windmill or pedal asks with full importance (the later edge wins), the
// in-phase flag goes to the most important of its three sources, and the
// spine's state and the shared direction come across as they are.
TEST(LimbMotionWirings, BodyRequestsReachTheSpinAndSwingBehindTheInterfaces)
{
    auto network = makeNetwork(1u);
    BodySectionOutputs& upper = *network->upperBody()->block<kBlockOutputs>();
    BodySectionOutputs& lower = *network->lowerBody()->block<kBlockOutputs>();
    upper.rotationRequest.request = Vector3(3.0f, 0.0f, 0.0f);
    upper.rotationRequestImportance = 1.0f;
    lower.rotationRequest.request = Vector3(0.0f, 0.0f, 4.0f);
    lower.rotationRequestImportance = 1.0f;
    // The shared direction is read from the upper body's feedback inputs, while the rotation
    // request comes from its outputs, so the two are set in different blocks of the same module.
    BodySectionFeedbackInputs& upperIn = *network->upperBody()->block<kBlockFeedbackInputs>();
    upperIn.sharedSpinDirection = Vector3(0.0f, 1.0f, 0.0f);
    upperIn.sharedSpinDirectionImportance = 1.0f;
    BodyFrameFeedbackInputs& frame = *network->bodyFrame()->block<kBlockFeedbackInputs>();
    frame.spineDynamicState.mass = 12.0f;
    frame.spineDynamicStateImportance = 1.0f;
    frame.spineInContact = true;
    frame.spineInContactImportance = 1.0f;
    FreeFallBehaviourInterfaceOutputs& fall = *network->freeFallBehaviourInterface()->block<kBlockOutputs>();
    fall.armSpinAmount[1] = 2.5f;
    fall.armSpinAmountImportance[1] = 1.0f;
    // The two sources disagree, true at 0.3 and false at 0.8, so the result shows which one won.
    // The windmill's flag, the third source, is left without importance.
    fall.spinEnabled = true;
    fall.spinEnabledImportance = 0.3f;
    BodyBalanceOutputs& balance = *network->bodyFrame()->bodyBalance()->block<kBlockOutputs>();
    balance.armSpinRequested = false;
    balance.armSpinRequestedImportance = 0.8f;

    ArmSpin* spin = network->arms(1)->spin();
    spin->moduleWiring()->combineInputs(spin);
    // This refers to the module's own input block, so the checks after the second combineInputs
    // see the new values without fetching it again.
    const ArmSpinInputs& in = *spin->block<kBlockInputs>();
    EXPECT_EQ(in.spinRequest.request.x, 3.0f);
    EXPECT_EQ(in.spinAmount, 2.5f);
    EXPECT_FALSE(in.spinInPhase) << "the body balance's 0.8 outweighs the fall's 0.3";
    EXPECT_EQ(in.spinInPhaseImportance, 0.8f);
    EXPECT_EQ(in.sharedSpinDirection.y, 1.0f);
    EXPECT_EQ(in.spineDynamicState.mass, 12.0f);

    ArmsWindmillBehaviourInterfaceOutputs& windmill = *network->armsWindmillBehaviourInterface()->block<kBlockOutputs>();
    windmill.spinRequest[1].request = Vector3(7.0f, 0.0f, 0.0f);
    windmill.spinRequestImportance[1] = 1.0f;
    // The inputs have to be combined again for the new request to be seen. The result is 7, not
    // 10: at full importance the windmill replaces the section's 3 and is not added to it.
    spin->moduleWiring()->combineInputs(spin);
    EXPECT_EQ(in.spinRequest.request.x, 7.0f) << "the windmill's full request overrides the section's";

    // The pedal is left without a request, so the lower body's rotation comes through to the leg's
    // swing, just as the upper body's did to the arm's spin before the windmill asked.
    LegSwing* swing = network->legs(0)->swing();
    swing->moduleWiring()->combineInputs(swing);
    const LegSwingInputs& legIn = *swing->block<kBlockInputs>();
    EXPECT_TRUE(legIn.spineInContact);
    EXPECT_EQ(legIn.swingRequest.request.z, 4.0f);
}
