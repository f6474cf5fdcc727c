/*
 * Runs the limb support update and feedback on hand-filled blocks, with no network around them,
 * and compares the results with worked numbers. A test starts from the fixture's supporting limb,
 * changes a few fields, then calls update() and, where it matters, feedback(). The data block
 * lives on between calls while the output blocks are rebuilt each time, so the order of calls
 * within a test is part of what is checked.
 */
#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Balance/BodyBalanceLogic.h"
#include "QMBipedBehaviours/Limbs/LimbSupportLogic.h"

#include "QMRU/GeomUtils.h"
#include "BipedTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace QMBipedBehaviours;
using QMP::Vector3;
using somatratest::angleBetween;

namespace {

constexpr float kDegree = 0.01745329f;

// The defaults describe a limb in contact, allowed to support, fully supported and asked for with
// full importance, so a test states only its departure from that.
struct SupportFixture
{
    SupportFixture()
    {
        network.upDirection = Vector3(0.0f, 1.0f, 0.0f);
        network.maxStrength = 100.0f;
        limb.timeScale = 1.0f;
        limb.limbStrength = 16.0f;
        limb.limbDampingRatio = 1.0f;
        limb.limbCompensation = 9.0f;
        // Two time units at a time scale of 1: past the one-unit ramp, so a test that leaves this
        // alone sees the settled gains.
        limb.endSupportedTime = 2.0f;
        limb.endSupportAmount = 1.0f;
        state.endContact.inContact = true;
        state.endContact.normal = network.upDirection;
        // A right-handed end frame: x × y = (0, -1, 0) × (1, 0, 0) = (0, 0, 1) = z. The x axis
        // points against the contact normal and y lies in the surface.
        state.endTM.yAxis = Vector3(1.0f, 0.0f, 0.0f);
        state.endTM.xAxis = Vector3(0.0f, -1.0f, 0.0f);
        state.endTM.zAxis = Vector3(0.0f, 0.0f, 1.0f);
        inputs.desiredRootTMImportance = 1.0f;
        inputs.supportAllowed = true;
        inputs.supportAllowedImportance = 1.0f;
    }
    void update()
    {
        // Cleared first, so that a path that writes nothing reads back as zero importance instead
        // of the last call's result. The data block is deliberately not cleared here.
        outputs = LimbSupportOutputs{};
        updateSupport(limb, state, network, inputs, data, outputs);
    }
    // The return value is the amount counted for the body, which can differ from the supportAmount
    // left in feedbackOutputs.
    float feedback()
    {
        feedbackOutputs = LimbSupportFeedbackOutputs{};
        return feedbackSupport(limb, state, inputs, data, feedbackOutputs);
    }

    MyNetworkData network;
    LimbSupportState limb;
    LimbFeedbackInputs state;
    LimbSupportInputs inputs;
    LimbSupportData data;
    LimbSupportOutputs outputs;
    LimbSupportFeedbackOutputs feedbackOutputs;
};

// The angle, in radians, travels as the length of axis * angle, so axis must be a unit vector.
// Writing the frame's own translation back makes this a turn in place, whatever the product did to
// the position.
QMP::Matrix34 turnedAbout(const QMP::Matrix34& frame, const Vector3& axis, float angle)
{
    QMP::Matrix34 turned;
    turned.multiply(frame, QMP::Matrix34::createFromQuat(quatOfRotationVector(axis * angle)));
    turned.translation = frame.translation;
    return turned;
}

} // namespace

TEST(LimbSupport, EndOffItsSurfaceStillSupportsAtOneTwentieth)
{
    SupportFixture f;
    f.limb.endSupportAmount = 0.0f;
    f.update();
    EXPECT_EQ(f.outputs.limbControlImportance, 1.0f);
    EXPECT_NEAR(f.outputs.limbControl.getStiffness(), 0.05f * 16.0f, 1e-5f);
    // The bare share of 0.05 is expected, not its product with the limb's compensation of 9, which
    // would be 0.45.
    EXPECT_NEAR(f.outputs.limbControl.getGravityCompensation(), 0.05f, 1e-7f);
    EXPECT_TRUE(f.outputs.endJointControlled);

    // The strength scale input scales it; the importance scales the control's.
    f.inputs.strengthScale = 0.5f;
    f.inputs.strengthScaleImportance = 1.0f;
    f.inputs.desiredRootTMImportance = 0.8f;
    f.update();
    EXPECT_NEAR(f.outputs.limbControl.getStiffness(), 0.05f * 16.0f * 0.5f, 1e-5f);
    // The importance takes both factors, 0.8 × 0.5 = 0.4, while the stiffness above, 0.05 × 16 ×
    // 0.5, ignores the 0.8.
    EXPECT_NEAR(f.outputs.limbControlImportance, 0.4f, 1e-6f);
}

TEST(LimbSupport, LostSupportRampsBackOverATimeUnit)
{
    struct Step
    {
        float endSupportedTime, auxiliary, secondScale;
        bool lostAfter;
    };
    SupportFixture f;
    f.limb.timeScale = 2.0f;
    // The rows run in order on one fixture, because each depends on the supportLost flag left by
    // the row before. With a time scale of 2, 1.0 is half a unit, giving 0.5 × 0.75 = 0.375. The
    // last row is only 0.1 units in, yet gets the full 0.75 because the flag is already cleared.
    const Step steps[] = {
        {-3.0f, 0.0f, 0.0f, true},    // -1.5 time units: lost
        {1.0f, 0.375f, 0.5f, true},   // 0.5 time units back on the surface
        {2.5f, 0.75f, 1.0f, false},   // past a time unit: cleared
        {0.2f, 0.75f, 1.0f, false},   // the fixed values from then on
    };
    for (const Step& s : steps)
    {
        f.limb.endSupportedTime = s.endSupportedTime;
        f.update();
        EXPECT_NEAR(f.outputs.limbControl.getAuxiliaryGain(), s.auxiliary, 1e-6f) << s.endSupportedTime;
        EXPECT_NEAR(f.outputs.limbControl.getStrengthScaleWeight(), s.secondScale, 1e-5f) << s.endSupportedTime;
        EXPECT_EQ(f.data.supportLost, s.lostAfter) << s.endSupportedTime;
    }
}

TEST(LimbSupport, TurnAgainstTheSurfaceCapsTheTargetTurn)
{
    // The surface frame: x along the normal (up), y from the end's y axis.
    struct Case
    {
        float endTurnDegrees, targetTurnDegrees, strengthScale, expectedDegrees;
    };
    // The blend runs from 2 to 5 degrees of end turn: at 3.5 its weight is (3.5 - 2) / (5 - 2) =
    // 0.5, which gives 12.5.
    const Case cases[] = {
        {1.0f, 20.0f, 1.0f, 20.0f},  // under 2 degrees: passed through
        {10.0f, 20.0f, 1.0f, 5.0f},  // past 5 degrees: capped at 5
        {10.0f, 3.0f, 1.0f, 3.0f},   // never increased
        {3.5f, 20.0f, 1.0f, 12.5f},  // half-way blend: 0.5 × 5 + 0.5 × 20
        {10.0f, 20.0f, 0.5f, 2.5f},  // the strength scale scales the cap
    };
    for (const Case& c : cases)
    {
        SupportFixture f;
        f.inputs.strengthScale = c.strengthScale;
        f.inputs.strengthScaleImportance = 1.0f;
        QMP::Matrix34 E;
        QMRU::GeomUtils::setTMFromXAxis(E, f.network.upDirection, Vector3(1.0f, 0.0f, 0.0f), Vector3());
        // This axis is perpendicular to the normal, so the turn tilts the end against the surface.
        // It also keeps the end's y axis in the plane of E's x and y, so the surface frame derived
        // from it is still E.
        const Vector3 axis = E.zAxis;
        f.state.endTM = turnedAbout(E, axis, c.endTurnDegrees * kDegree);
        // Actual root at the identity, wanted root turned back: the target
        // is the surface frame turned by the target angle.
        f.inputs.desiredRootTM = QMP::Matrix34::createFromQuat(quatOfRotationVector(axis * (-c.targetTurnDegrees * kDegree)));
        f.update();
        // Without a control the orientation below would mean nothing; a failure here ends the
        // whole test, not just this case.
        ASSERT_GT(f.outputs.limbControlImportance, 0.0f);
        const QMP::Quat expected = turnedAbout(E, axis, c.expectedDegrees * kDegree).toQuat();
        EXPECT_NEAR(angleBetween(f.outputs.limbControl.getEndTargetOrientation(), expected), 0.0f, 1e-3f)
            << c.endTurnDegrees << " " << c.targetTurnDegrees;
    }
}

TEST(LimbSupport, NotAllowedWritesNothingUnlessConstrained)
{
    SupportFixture f;
    f.inputs.supportAllowed = false;
    f.update();
    EXPECT_EQ(f.outputs.limbControlImportance, 0.0f);
    EXPECT_EQ(f.feedback(), 0.0f);
    EXPECT_EQ(f.feedbackOutputs.supportAmountImportance, 0.0f);

    // supportAllowed is still false: the constraint alone is enough to bring the control back.
    f.state.isConstrained = true;
    f.update();
    EXPECT_EQ(f.outputs.limbControlImportance, 1.0f);
}

TEST(LimbSupport, ConstrainedArmCountsAQuarterForTheBody)
{
    for (bool holdPath : {false, true})
    {
        SupportFixture f;
        f.state.isConstrained = true;
        f.limb.endSupportAmount = 0.0f;
        if (holdPath)
            f.inputs.holdTMImportance = 1.0f;
        f.update();
        EXPECT_EQ(f.outputs.limbControlImportance, 1.0f);
        // Repeated without an update in between: a constrained limb reports the same amounts each
        // time, unlike the single report without a root target.
        for (int step = 0; step < 2; ++step)
        {
            const float bodyAmount = f.feedback();
            EXPECT_EQ(f.feedbackOutputs.supportAmount, 1.0f);
            EXPECT_EQ(bodyAmount, 0.25f);
            EXPECT_TRUE(f.feedbackOutputs.supportForced);
        }
    }
}

TEST(LimbSupport, FeedbackReportsFullSupportOnceWithoutARootTarget)
{
    SupportFixture f;
    f.inputs.desiredRootTMImportance = 0.0f;
    f.update();
    EXPECT_EQ(f.outputs.limbControlImportance, 0.0f);
    EXPECT_EQ(f.feedback(), 1.0f);
    EXPECT_EQ(f.feedbackOutputs.supportAmount, 1.0f);
    // No update() has run since the first feedback, so that call must itself have used up the
    // report, even though the limb is still in contact with a support amount of 1.
    EXPECT_EQ(f.feedback(), 0.0f);
    EXPECT_EQ(f.feedbackOutputs.supportAmount, 0.0f);

    // Off the surface the pelvis sinks by the unsupported share.
    f.inputs.desiredRootTMImportance = 1.0f;
    f.inputs.balanceParameters.supportLossPelvisDrop = 0.2f;
    f.limb.endSupportAmount = 0.25f;
    f.state.endContact.inContact = false;
    f.feedback();
    // The unsupported share is 1 - 0.25 = 0.75, and 0.75 × 0.2 = 0.15.
    EXPECT_NEAR(f.feedbackOutputs.pelvisDrop, 0.15f, 1e-6f);
    EXPECT_NEAR(f.feedbackOutputs.supportAmount, 0.25f, 1e-6f);
}
