#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Limbs/LimbLogic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace QMBipedBehaviours;

namespace {

MyNetworkData limbNetwork()
{
    MyNetworkData network;
    network.timeScale = 1.0f;
    network.lengthScale = 1.0f;
    network.massScale = 1.0f;
    network.upDirection = QMP::Vector3(0.0f, 1.0f, 0.0f);
    network.gravityMagnitude = 10.0f;
    network.defaultStrength = 16.0f;
    network.defaultDampingRatio = 1.0f;
    network.defaultCompensation = 9.0f;
    network.chainLengths[3] = 0.9f;
    return network;
}

void restOnGround(LimbFeedbackInputs& state, bool on)
{
    state.endContact.inContact = on;
    state.endContact.normal = on ? QMP::Vector3(0.0f, 1.0f, 0.0f) : QMP::Vector3(1.0f, 0.0f, 0.0f);
}

} // namespace

TEST(LimbLogic, SignedTimerRestartsAtEachChange)
{
    float t = -100000.0f;
    const float dt = 0.1f;
    for (int i = 0; i < 4; ++i)
    {
        t = signedTimerStep(t, i % 2 == 0, dt);
        EXPECT_FLOAT_EQ(t, i % 2 == 0 ? dt : -dt);
    }
}

TEST(LimbLogic, ArmEndSupportFadesOverHalfATimeScaleAndWallsNeverCount)
{
    const MyNetworkData network = limbNetwork();
    auto state = std::make_unique<LimbFeedbackInputs>();
    ArmData data;
    startArm(data, network, 1);
    EXPECT_EQ(data.inContactTime, -100000.0f);
    EXPECT_EQ(data.armIndex, 1);
    ArmFeedbackOutputs out;
    const float dt = 1.0f / 60.0f;

    // Never touched anything: no support at all.
    feedbackArm(data, *state, network, out, dt);
    EXPECT_EQ(out.endSupportAmount, 0.0f);
    restOnGround(*state, true);
    feedbackArm(data, *state, network, out, dt);
    EXPECT_EQ(out.endSupportAmount, 1.0f);
    restOnGround(*state, false);
    feedbackArm(data, *state, network, out, dt);
    EXPECT_NEAR(out.endSupportAmount, 0.9667f, 1e-4f);

    // A wall: in contact, normal across the up direction.
    ArmData wall;
    startArm(wall, network, 0);
    state->endContact.inContact = true;
    state->endContact.normal = QMP::Vector3(0.0f, 0.5f, std::sqrt(0.75f)); // exactly 60 degrees
    for (int i = 0; i < 3; ++i)
        feedbackArm(wall, *state, network, out, dt);
    EXPECT_EQ(out.endSupportAmount, 0.0f);
    EXPECT_LT(wall.endSupportedTime, 0.0f);
}

TEST(LimbLogic, LegSupportFollowsThePartFlagOneStepLateAndLiftOffCutsSupport)
{
    const MyNetworkData network = limbNetwork();
    auto state = std::make_unique<LimbFeedbackInputs>();
    LegData data;
    startLeg(data, network, 0);
    EXPECT_EQ(data.limbNetworkIndex, 3);
    LegFeedbackOutputs out;
    const float dt = 1.0f / 60.0f;

    state->partFlag = 1.0f;
    feedbackLeg(data, *state, network, out, dt);
    EXPECT_FALSE(out.supported); // the flag counts from the next step
    EXPECT_EQ(out.endSupportAmount, 1.0f); // but the end rests on it now
    EXPECT_FLOAT_EQ(data.chainLength, 0.9f);
    state->partFlag = 0.0f;
    feedbackLeg(data, *state, network, out, dt);
    EXPECT_TRUE(out.supported);

    // Off the ground, rising at v: lo = 0.5 g h = 2.5, hi = g h = 5.
    feedbackLeg(data, *state, network, out, dt);
    const float fading = out.endSupportAmount;
    EXPECT_GT(fading, 0.9f);
    LegData rising = data;
    rising.endSupportedTime = 0.0f;
    rising.previousPartFlag = 0.0f;
    state->rootPartState.pointVelocity = QMP::Vector3(0.0f, 3.75f, 0.0f);
    feedbackLeg(rising, *state, network, out, dt);
    EXPECT_NEAR(out.endSupportAmount, (0.5f - dt) / 0.5f - 0.5f, 1e-5f);
    state->rootPartState.pointVelocity = QMP::Vector3(0.0f, 6.0f, 0.0f);
    feedbackLeg(rising, *state, network, out, dt);
    EXPECT_EQ(out.endSupportAmount, 0.0f);
}

TEST(LimbLogic, UpdateScalesTheDefaultsAndTheLegAsksForNoEndConstraint)
{
    const MyNetworkData network = limbNetwork();
    LegData data;
    startLeg(data, network, 1);
    LegInputs inputs;
    inputs.strengthReduction = 0.25f;
    inputs.dampingRatioReduction = 0.5f;
    inputs.compensationReduction = 1.0f;
    auto out = std::make_unique<LegOutputs>();
    out->endConstraintImportance = 1.0f;
    updateLeg(data, inputs, network, *out);
    EXPECT_FLOAT_EQ(data.limbStrength, 12.0f);
    EXPECT_FLOAT_EQ(data.limbDampingRatio, 0.5f);
    EXPECT_FLOAT_EQ(data.limbCompensation, 0.0f);
    EXPECT_EQ(out->endConstraintImportance, 0.0f);
    EXPECT_FLOAT_EQ(out->endConstraint.limits[0], 0.1f); // attach distance at length scale 1
    EXPECT_FALSE(out->endJointControlled); // nobody asked: end-joint weight 0.01
}

TEST(LimbLogic, ReachConeHysteresis)
{
    auto state = std::make_unique<LimbFeedbackInputs>();
    state->reachLimit.angle = 0.5f; // cone axis z, apex at the origin
    // A target 0.6 rad off the axis: outside a fresh test, inside while
    // already inside (up to 0.7 rad).
    const QMP::Vector3 target(std::sin(0.6f), 0.0f, std::cos(0.6f));
    const QMP::Vector3 far(std::sin(0.8f), 0.0f, std::cos(0.8f));
    struct Case
    {
        QMP::Vector3 target;
        bool wasInside;
        bool want;
    };
    const Case cases[] = {{target, false, false}, {target, true, true}, {far, true, false}};
    for (const Case& c : cases)
    {
        bool inside = c.wasInside;
        EXPECT_EQ(isArmTargetInReachCone(*state, c.target, inside, 0.0f), c.want);
        EXPECT_EQ(inside, c.want);
        inside = c.wasInside;
        EXPECT_EQ(isLegTargetInReachCone(*state, c.target, inside), c.want);
    }
    // Narrowing by half makes 0.3 rad the fresh limit.
    bool inside = false;
    EXPECT_FALSE(isArmTargetInReachCone(*state, QMP::Vector3(std::sin(0.35f), 0.0f, std::cos(0.35f)), inside, 0.5f));
}

TEST(LimbLogic, ArcAroundAxisReturnsTheTargetWhenTheEndIsAlreadyThere)
{
    auto state = std::make_unique<LimbFeedbackInputs>();
    state->rootTM.translation = QMP::Vector3(0.0f, 1.0f, 0.0f);
    state->reachLimit.frame.zAxis = QMP::Vector3(0.0f, 0.0f, 1.0f);
    const QMP::Vector3 pivot(0.0f, 0.0f, 0.0f);
    // Axis u = +y. The end sits 0.4 along x from the root; the target has
    // the same in-plane coordinates, further along the axis.
    state->endTM.translation = QMP::Vector3(0.4f, 1.0f, 0.0f);
    const QMP::Vector3 target(0.4f, 0.3f, 0.0f);
    float angle = 1.0f;
    QMP::Vector3 direction;
    const QMP::Vector3 result = arcTargetAroundAxis(*state, target, pivot, 0.5f, &angle, &direction);
    EXPECT_NEAR(result.x, target.x, 1e-6f);
    EXPECT_NEAR(result.y, target.y, 1e-6f);
    EXPECT_NEAR(result.z, target.z, 1e-6f);
    EXPECT_EQ(angle, 0.0f);
    EXPECT_NEAR(direction.x, 1.0f, 1e-6f);

    // A path straight through the axis with a clearance beyond the radii
    // takes the arc point.
    state->endTM.translation = QMP::Vector3(0.4f, 1.0f, 0.0f);
    const QMP::Vector3 across(-0.4f, 0.5f, 0.0f);
    const QMP::Vector3 arc = arcTargetAroundAxis(*state, across, pivot, 1.0f, &angle);
    EXPECT_NEAR(std::fabs(angle), 3.14159265f, 1e-5f);
    EXPECT_GT(std::fabs(arc.z), 0.5f); // goes round, not through
}

// A hand whose straight path to its target keeps clear of the axis (no
// clearance asked, as a reach for the world asks by default) is sent to the
// target itself, to the last bit, whatever the axes' tilt.
TEST(LimbLogic, ArcAroundAxisLeavesATargetWithAClearPathExactlyWhereItIs)
{
    struct Case
    {
        QMP::Vector3 pivot, root, end, target, axis;
    };
    const Case cases[] = {
        {{0.013f, 0.41f, -0.027f}, {0.031f, 0.69f, -0.002f}, {0.15f, 0.37f, 0.08f}, {0.07f, 0.52f, 0.31f},
         {0.1f, -0.2f, 0.97f}},
        {{-1.37f, 0.43f, 2.71f}, {-1.29f, 0.71f, 2.66f}, {-1.51f, 0.38f, 2.79f}, {-1.13f, 0.47f, 3.02f},
         {0.64f, 0.05f, 0.77f}},
        {{3.3f, 0.2f, -0.9f}, {3.2f, 0.5f, -0.8f}, {3.1f, 0.3f, -0.7f}, {3.6f, 0.6f, -0.5f}, {-0.3f, 0.0f, 0.95f}},
    };
    auto state = std::make_unique<LimbFeedbackInputs>();
    for (const Case& c : cases)
    {
        state->rootTM.translation = c.root;
        state->endTM.translation = c.end;
        QMP::Vector3 axis = c.axis;
        axis.normalise();
        state->reachLimit.frame.zAxis = axis;
        const QMP::Vector3 result = arcTargetAroundAxis(*state, c.target, c.pivot, 0.0f);
        EXPECT_EQ(result.x, c.target.x);
        EXPECT_EQ(result.y, c.target.y);
        EXPECT_EQ(result.z, c.target.z);
    }
}

TEST(LimbLogic, ShiftTargetByRootFrameWeight)
{
    auto state = std::make_unique<LimbFeedbackInputs>();
    ArmInputs inputs;
    inputs.centreOfShoulders = QMP::Vector3(1.0f, 0.0f, 0.0f); // ahead along the root x axis
    QMP::Vector3 target(0.0f, 0.0f, 0.0f);
    const float w = shiftTargetByRootFrame(inputs, *state, 1.0f, QMP::Vector3(0.0f, 0.0f, 0.0f), target,
                                           QMP::Vector3(0.0f, 0.0f, 0.1f));
    EXPECT_EQ(w, 1.0f);
    EXPECT_NEAR(target.x, 0.0525f, 1e-6f);
    EXPECT_NEAR(target.y, -0.35f, 1e-6f);
    EXPECT_NEAR(target.z, 0.2f, 1e-6f);
}
