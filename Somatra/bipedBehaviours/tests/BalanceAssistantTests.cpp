/*
 * Checks computeBalanceAssistance, which turns a body's position and pelvis tilt relative to its
 * feet into a pelvis torque, pelvis and chest forces, and reactions at the feet. A shared fixture
 * holds a balanced two-legged body with the assistance fully enabled. The tests disturb a few of
 * its fields, call run() and compare the result with values worked out by hand from the fixture's
 * scales, limits and mass.
 */
#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Balance/BalanceAssistant.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace QMBipedBehaviours;
using QMP::Vector3;

namespace {

struct AssistantFixture
{
    AssistantFixture()
    {
        // Both scales differ from 1, so a limit that missed its scaling would show: the linear one
        // becomes 12 instead of 1.5.
        network.numLegs = 2;
        network.timeScale = 0.5f;
        network.lengthScale = 2.0f;
        network.defaultStrength = 16.0f / network.timeScale;
        network.upDirection = Vector3(0.0f, 1.0f, 0.0f);
        inputs.spineTargetTMImportance = 1.0f;
        inputs.assistanceParametersImportance = 1.0f;
        inputs.balanceAmountImportance = 1.0f;
        inputs.balanceAmount = 1.0f;
        BalanceAssistanceParameters& Q = inputs.assistanceParameters;
        Q.orientationStrength = 1.0f;
        Q.positionStrength = 1.0f;
        Q.maxAngularAcceleration = 3.0f;
        Q.maxLinearAcceleration = 1.5f;
        for (int i = 0; i < 2; ++i)
        {
            // The feet lie at z = 0.1 and -0.1, so their mean is the origin and the body set below
            // at (0, 1, 0) stands straight above it.
            fb.legEndTMs[i].translation = Vector3(0.0f, 0.0f, i == 0 ? 0.1f : -0.1f);
            fb.legEndPartStates[i].inContact = true;
        }
        body = DynamicState(50.0f);
        body.setPosition(Vector3(0.0f, 1.0f, 0.0f));
        values.pelvisMass = 12.0f;
        values.pelvisInertiaLength = 0.3f;
    }
    // Results come back by value and the fixture is left unchanged, so a test can alter one field
    // and run again to compare.
    BalanceAssistance run() const { return computeBalanceAssistance(inputs, fb, body, network, values); }

    MyNetworkData network;
    BalanceAssistantInputs inputs;
    BalanceAssistantFeedbackInputs fb;
    DynamicState body;
    BalanceAssistantBodyValues values;
};

} // namespace

TEST(BalanceAssistant, CentredUprightAndAtRestPushesNothing)
{
    AssistantFixture f;
    const BalanceAssistance out = f.run();
    // The flags are true although every push is zero: they tell that a part is active, not that it
    // has any size.
    EXPECT_TRUE(out.torque);
    EXPECT_TRUE(out.force);
    EXPECT_EQ(out.pelvisTorque.magnitude(), 0.0f);
    EXPECT_EQ(out.pelvisForce.magnitude(), 0.0f);
    EXPECT_EQ(out.chestForce.magnitude(), 0.0f);
}

TEST(BalanceAssistant, LimitedForceIsHalfThePelvisMassSplitAndReactsAQuarterPerFoot)
{
    AssistantFixture f;
    f.inputs.assistanceParameters.reactThroughFeet = true;
    f.body.setPosition(Vector3(3.0f, 1.0f, 0.0f)); // far ahead of the feet
    const BalanceAssistance out = f.run();
    // maxLinearAcceleration × lengthScale / timeScale² = 1.5 × 2 / 0.25 = 12.
    const float F = 12.0f * f.values.pelvisMass * 0.5f;
    // F is 12 × 12 × 0.5 = 72, split 60 to 40: -43.2 on the pelvis and -28.8 on the chest, back
    // towards the feet.
    EXPECT_NEAR(out.pelvisForce.x, -0.6f * F, 1e-3f);
    EXPECT_NEAR(out.chestForce.x, -0.4f * F, 1e-3f);
    EXPECT_NEAR(out.pelvisForce.y, 0.0f, 1e-6f);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_TRUE(out.footSupports[i]);
        // Two feet at 18 each give 36, half of the 72 applied above.
        EXPECT_NEAR(out.footForces[i].x, 0.25f * F, 1e-3f);
    }

    // A stepping leg carries no reaction: the other takes half.
    f.fb.legIsStepping[1] = true;
    const BalanceAssistance stepping = f.run();
    EXPECT_FALSE(stepping.footSupports[1]);
    EXPECT_NEAR(stepping.footForces[0].x, 0.5f * F, 1e-3f);

    // With no foot on the ground nothing takes the push back: the same
    // limited push comes, no foot carries any of it, and it is the same
    // push as one not taken back through the feet.
    for (const bool stepsWithTheOther : {false, true})
    {
        for (const bool reacts : {true, false})
        {
            AssistantFixture g;
            g.inputs.assistanceParameters.reactThroughFeet = reacts;
            g.body.setPosition(Vector3(3.0f, 1.0f, 0.0f));
            g.fb.legEndPartStates[0].inContact = false;
            // Foot 0 is already off the ground. Foot 1 is ruled out either by stepping while still
            // in contact or by losing contact, and both must end the same way.
            if (stepsWithTheOther)
                g.fb.legIsStepping[1] = true;
            else
                g.fb.legEndPartStates[1].inContact = false;
            const BalanceAssistance off = g.run();
            SCOPED_TRACE(testing::Message() << "stepping " << stepsWithTheOther << ", reacts " << reacts);
            EXPECT_TRUE(off.force);
            EXPECT_NEAR(off.pelvisForce.x, -0.6f * F, 1e-3f);
            EXPECT_NEAR(off.chestForce.x, -0.4f * F, 1e-3f);
            EXPECT_FALSE(off.footSupports[0] || off.footSupports[1]);
            EXPECT_EQ(off.footForces[0].magnitude() + off.footForces[1].magnitude(), 0.0f);
            EXPECT_TRUE(off.torque);
        }
    }
}

TEST(BalanceAssistant, OrientationPushTurnsTheUpAxisAndIsLimited)
{
    AssistantFixture f;
    f.inputs.assistanceParameters.positionStrength = 0.0f;
    // Pelvis tipped about z: the torque turns it back, limited to
    // maxAngularAcceleration / timeScale² = 12, times twice the inertia.
    const float angle = 0.3f;
    f.fb.pelvisTM.yAxis = Vector3(-std::sin(angle), std::cos(angle), 0.0f);
    const BalanceAssistance out = f.run();
    // A zero strength clears the force flag itself, while the torque stays active.
    EXPECT_FALSE(out.force);
    ASSERT_TRUE(out.torque);
    // The last factor is the fixture's pelvisInertiaLength, not the tilt angle of equal value; the
    // product is 7.2.
    EXPECT_NEAR(out.pelvisTorque.magnitude(), 12.0f * 2.0f * 0.3f, 1e-4f);
    // t × c = (0,1,0) × (-s, c, 0) = (0, 0, s): α is along -z.
    EXPECT_LT(out.pelvisTorque.z, 0.0f);
}

TEST(BalanceAssistant, GatesAndBalanceScaling)
{
    AssistantFixture f;
    // The offset would call for a push, so the cleared flags come from the zero balance amount.
    f.body.setPosition(Vector3(3.0f, 1.0f, 0.0f));
    f.inputs.assistanceParameters.scaleWithBalanceAmount = 1.0f;
    f.inputs.balanceAmount = 0.0f;
    BalanceAssistance out = f.run();
    EXPECT_FALSE(out.torque || out.force);

    // This body is centred and its forces would be zero anyway, so the flags alone can show that
    // zero importance switches the assistance off.
    AssistantFixture g;
    g.inputs.balanceAmountImportance = 0.0f;
    out = g.run();
    EXPECT_FALSE(out.torque || out.force);
}
