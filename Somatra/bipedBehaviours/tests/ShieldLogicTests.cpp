// The shield reaction: the shield management's turn away from the hazard and
// its hold, the shield and shield-action interfaces, the limb-target cache,
// and the edges that carry their requests to the pose modules, the balance
// poser and the spine.

#include "BodilessCharacter.h"

#include "QMBipedBehaviours/Network/AllWirings.h"
#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Hazard/ShieldLogic.h"
#include "QMBipedBehaviours/Behaviours/Behaviours.h"
#include "QMBipedBehaviours/Network/Library.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "SR/Character.h"
#include "BipedTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace QMBipedBehaviours;
using QMP::Vector3;
using somatratest::makeNetwork;

namespace {

// Radians per degree. The bearings and twist angles that the shield management handles are in
// radians, so a test that thinks in degrees multiplies by this: 100 degrees becomes 1.7453.
constexpr float kDegrees = 0.017453292f;

// Neither the time scale nor the length scale is one, so scaling that is left out or applied the
// wrong way round changes a result: a rate of 1 must come out as 1 / 0.5 = 2 and a duration of 1
// as 0.5. The limb counts add up to six: two arms, a head, two legs and a spine.
MyNetworkData shieldBody()
{
    MyNetworkData network;
    network.timeScale = 0.5f;
    network.lengthScale = 2.0f;
    network.massScale = 1.0f;
    network.numArms = 2;
    network.numHeads = 1;
    network.numLegs = 2;
    network.numSpines = 1;
    for (QMP::Matrix34& tm : network.defaultPoseEndsRelativeToRoot)
        tm = QMP::Matrix34::identity();
    return network;
}

// Chest and shielding frame upright and facing +x, both known.
HazardManagementFeedbackInputs uprightOwner()
{
    HazardManagementFeedbackInputs owner;
    owner.chestTM = QMP::Matrix34::identity();
    owner.pelvisTM = QMP::Matrix34::identity();
    // Both importances are one, which makes the frame count as known. Feedback reports hasFrame as
    // 1 with these values, and as 0 once a test lowers the chest's importance to zero.
    owner.chestTMImportance = 1.0f;
    owner.pelvisTMImportance = 1.0f;
    return owner;
}

// An identity balance state makes +y the up axis, so a twist asked of the spine shows up purely in
// the y component of its request vector.
ShieldManagementFeedbackInputs uprightFrame()
{
    ShieldManagementFeedbackInputs fb;
    fb.balanceState = QMP::Matrix34::identity();
    fb.balanceStateImportance = 1.0f;
    return fb;
}

ShieldManagementInputs request(const Vector3& direction, float amount, float turnAway = 0.5f, float hold = 1.0f)
{
    ShieldManagementInputs in;
    in.shieldDirection = direction;
    in.shieldDirectionImportance = amount;
    in.shieldAmount = turnAway;
    in.shieldAmountImportance = 1.0f;
    in.shieldTimeLimit = hold;
    in.shieldTimeLimitImportance = 1.0f;
    return in;
}

// The horizontal unit vector whose shortest turn from +x about +y is `angle`.
Vector3 turnedFromX(float angle)
{
    // The sine is negated because a positive turn about +y carries +x towards -z: 90 degrees gives
    // (0, 0, -1). With a plus sign every expected twist in these tests would change sign.
    return Vector3(std::cos(angle), 0.0f, -std::sin(angle));
}

// Gives the module tests a character with a network and behaviours behind it. The limbs are set in
// the constructor, before a test body can fetch a behaviour or a module.
struct ShieldCharacter : somatratest::BodilessCharacter
{
    ShieldCharacter() { setBipedLimbs(); }
};

// The x position acts as a tag: after the edges have run, the x found in a module's input tells
// which source and which slot the pose came from.
PoseData poseAt(float x)
{
    PoseData pose;
    pose.poseTransform.translation = Vector3(x, 0.0f, 0.0f);
    return pose;
}

} // namespace

// --- shield management -----------------------------------------------------

TEST(ShieldManagement, ShieldsOnlyAboveTheThresholdAndTakesTheFastUrgencyOnlyAtExactlyOne)
{
    // With this body's time scale of 0.5 the ordinary urgency is 1 / 0.5 = 2, while an importance
    // of exactly one gives 20 x 0.5 = 10. The pair 0.99 and 0.9901 shows that the threshold
    // comparison is strict.
    const MyNetworkData network = shieldBody();
    struct Case
    {
        float amount;
        bool shields;
        float urgency;
    };
    // 0.999 is what a full shield-action request arrives as.
    for (const Case c : {Case{0.99f, false, 0.0f}, Case{0.9901f, true, 1.0f / 0.5f}, Case{0.999f, true, 1.0f / 0.5f},
                         Case{1.0f, true, (10.0f / 0.5f) * 0.5f}})
    {
        // State and outputs are fresh for each case. A shielding time left by an earlier case
        // would turn the 0.99 case into a hold, which writes a fading importance instead of zero.
        ShieldManagementData data;
        ShieldManagementOutputs out;
        updateShieldManagement(data, request(Vector3(1.0f, 0.0f, 0.0f), c.amount), uprightFrame(), uprightOwner(),
                               network, out, 0.1f);
        EXPECT_EQ(out.spineShieldImportance[0], c.shields ? 1.0f : 0.0f) << c.amount;
        // While shielding, the stored time equals one time step and does not add up, so the hold
        // that follows starts from the end of the last shielding update, however long the
        // shielding lasted.
        EXPECT_FLOAT_EQ(data.shieldingTime, c.shields ? 0.1f : 0.0f) << c.amount;
        if (c.shields)
        {
            EXPECT_FLOAT_EQ(out.spineShield[0].urgency, c.urgency) << c.amount;
            // The two factors are the same for both urgencies, so only the urgency tells a request
            // of exactly one from a slightly weaker one.
            EXPECT_FLOAT_EQ(out.spineShield[0].requestFactorA, 2.0f);
            EXPECT_FLOAT_EQ(out.spineShield[0].requestFactorB, 0.5f);
        }
    }
}

// An angle of 100 degrees leaves 80 degrees to turn, which is under the quarter-turn cap, so the
// request can be compared directly with the stored twist angle. A hazard nearer to straight ahead
// would have its request cut to 90 degrees.
TEST(ShieldManagement, TurnsTheFrontAwayFromTheHazard)
{
    // A hazard straight ahead (+x): the body turns half round, capped at a
    // quarter turn per request, about the up axis.
    const MyNetworkData network = shieldBody();
    ShieldManagementData data;
    ShieldManagementOutputs out;
    updateShieldManagement(data, request(turnedFromX(100.0f * kDegrees), 1.0f), uprightFrame(), uprightOwner(),
                           network, out, 0.1f);
    // Away from a hazard at +100 degrees is -80 degrees.
    EXPECT_NEAR(data.twistAngle, -80.0f * kDegrees, 1e-4f);
    // The request is a rotation vector, axis times angle in radians. With x and z at zero the
    // whole turn is about the up axis and the chest is not asked to tilt.
    const Vector3& r = out.spineShield[0].request;
    EXPECT_NEAR(r.y, -80.0f * kDegrees, 1e-3f);
    EXPECT_NEAR(r.x, 0.0f, 1e-4f);
    EXPECT_NEAR(r.z, 0.0f, 1e-4f);
}

// Close to half a turn the shorter way round flips with tiny movements of the hazard, and the body
// would swing back and forth. Past 170 degrees the sign of the previous twist therefore decides:
// after a twist of +1, an away direction of -175 is stored as +175. At -160 the shortest way is
// taken again, even against the previous sign.
TEST(ShieldManagement, KeepsTurningTheSameWayPastOneHundredSeventyDegrees)
{
    const MyNetworkData network = shieldBody();
    struct Case
    {
        // In radians, unlike the two angles below it. The cases vary just its sign, which is what
        // selects the side to keep.
        float previousTwist;
        float twistDegrees; // of the hazard's away direction
        float expectedDegrees;
    };
    for (const Case c : {Case{1.0f, -175.0f, 175.0f}, Case{-1.0f, -175.0f, -175.0f}, Case{-1.0f, 175.0f, -175.0f},
                         Case{1.0f, 175.0f, 175.0f}, Case{1.0f, -160.0f, -160.0f}})
    {
        ShieldManagementData data;
        // Stands in for an earlier update: the twist angle is the state that carries the chosen
        // side from one update to the next.
        data.twistAngle = c.previousTwist;
        ShieldManagementOutputs out;
        // The hazard lies opposite the direction the body turns its front to.
        const Vector3 hazard = -turnedFromX(c.twistDegrees * kDegrees);
        // The stored twist keeps its full size, for example 175 degrees, while the request made
        // from it is cut to 90. The next update thus still knows how far round the away direction
        // lies.
        updateShieldManagement(data, request(hazard, 1.0f), uprightFrame(), uprightOwner(), network, out, 0.1f);
        EXPECT_NEAR(data.twistAngle, c.expectedDegrees * kDegrees, 1e-3f) << c.previousTwist << " " << c.twistDegrees;
        // Never more than a quarter turn at once, in the kept direction.
        const float sign = c.expectedDegrees > 0.0f ? 1.0f : -1.0f;
        EXPECT_NEAR(out.spineShield[0].request.y, sign * 1.5707964f, 1e-3f);
    }
}

// A direction along the up axis has no horizontal part, so there is no bearing to turn from. The
// third vector shows that this holds for a cone and not just for the axis itself: at 15 degrees
// off vertical the horizontal part is sin 15 = 0.26, and it still gives no turn.
TEST(ShieldManagement, AHazardAlongTheUpAxisTurnsNothing)
{
    const MyNetworkData network = shieldBody();
    for (const Vector3 hazard : {Vector3(0.0f, 1.0f, 0.0f), Vector3(0.0f, -1.0f, 0.0f),
                                 Vector3(std::sin(15.0f * kDegrees), std::cos(15.0f * kDegrees), 0.0f)})
    {
        ShieldManagementData data;
        // Starts away from zero, so the zero expected below must have been written by the update
        // and cannot be a leftover initial value.
        data.twistAngle = 0.3f;
        ShieldManagementOutputs out;
        updateShieldManagement(data, request(hazard, 1.0f), uprightFrame(), uprightOwner(), network, out, 0.1f);
        EXPECT_EQ(data.twistAngle, 0.0f);
        // Shielding itself goes on: the spine receives a request for no rotation at full
        // importance, which is different from receiving no request.
        EXPECT_EQ(out.spineShieldImportance[0], 1.0f);
        EXPECT_NEAR(out.spineShield[0].request.magnitude(), 0.0f, 1e-5f);
    }
}

// Follows one data object through shielding, hold and renewed shielding. The hold weight falls
// linearly as 1 - shieldingTime / hold: the first update leaves 0.25, the second adds 0.25 to make
// 0.5, and 1 - 0.5 / 1 gives the importance of 0.5.
TEST(ShieldManagement, HoldsAFadingRequestAfterShieldingEnds)
{
    const MyNetworkData network = shieldBody();
    ShieldManagementData data;
    ShieldManagementOutputs out;
    updateShieldManagement(data, request(Vector3(1.0f, 0.0f, 0.0f), 1.0f, 0.5f, 1.0f), uprightFrame(), uprightOwner(),
                           network, out, 0.25f);
    // An assertion that stops the test, because the hold numbers below all build on this starting
    // time.
    ASSERT_FLOAT_EQ(data.shieldingTime, 0.25f);

    // The outputs are cleared between updates so that the checks see what this update wrote.
    // Without that, an importance of one from the shielding update could remain.
    out = ShieldManagementOutputs();
    updateShieldManagement(data, request(Vector3(1.0f, 0.0f, 0.0f), 0.0f, 0.5f, 1.0f), uprightFrame(),
                           uprightOwner(), network, out, 0.25f);
    EXPECT_FLOAT_EQ(data.shieldingTime, 0.5f);
    EXPECT_FLOAT_EQ(out.spineShieldImportance[0], 0.5f);
    // The hold's request is softer than the shielding one: its urgency is 1 where an ordinary
    // shielding request has 2, and its factors are 1 and 0 instead of 2 and 0.5.
    EXPECT_FLOAT_EQ(out.spineShield[0].urgency, 1.0f);
    EXPECT_EQ(out.spineShield[0].requestFactorB, 0.0f);
    EXPECT_EQ(out.spineShield[0].requestFactorA, 1.0f);

    // A new request during the hold shields again at once.
    out = ShieldManagementOutputs();
    updateShieldManagement(data, request(Vector3(1.0f, 0.0f, 0.0f), 1.0f, 0.5f, 1.0f), uprightFrame(), uprightOwner(),
                           network, out, 0.25f);
    // Drops from 0.5 back to one time step, so the renewed shielding gets a whole hold after it
    // and not the rest of the old one.
    EXPECT_FLOAT_EQ(data.shieldingTime, 0.25f);
    EXPECT_EQ(out.spineShieldImportance[0], 1.0f);
}

// With a hold of zero there is no time to fade over, and the fade's division by the hold must not
// decide the result. The first update without a request clears the shielding time instead of
// raising it to 0.2, and the spine gets no importance.
TEST(ShieldManagement, AZeroHoldEndsAtOnce)
{
    const MyNetworkData network = shieldBody();
    ShieldManagementData data;
    ShieldManagementOutputs out;
    updateShieldManagement(data, request(Vector3(1.0f, 0.0f, 0.0f), 1.0f, 0.5f, 0.0f), uprightFrame(), uprightOwner(),
                           network, out, 0.1f);
    out = ShieldManagementOutputs();
    updateShieldManagement(data, request(Vector3(1.0f, 0.0f, 0.0f), 0.0f, 0.5f, 0.0f), uprightFrame(), uprightOwner(),
                           network, out, 0.1f);
    EXPECT_EQ(data.shieldingTime, 0.0f);
    EXPECT_EQ(out.spineShieldImportance[0], 0.0f);
}

// Feedback has to agree with the update about who is shielding. Above 0.99 the weight is 1;
// otherwise it is the hold's fade, here 1 - 0.25 / 1 = 0.75. If the two compared differently, the
// interfaces would weight their poses for a state that the management is not in.
TEST(ShieldManagement, FeedbackWeightUsesTheUpdatesThreshold)
{
    struct Case
    {
        float amount;
        float weight;
    };
    // Exactly 0.99 does not shield, so its weight fades like a hold's.
    for (const Case c : {Case{0.99f, 0.75f}, Case{0.995f, 1.0f}, Case{0.0f, 0.75f}})
    {
        ShieldManagementData data;
        // Must not be zero: a shielding time of zero means idle, and feedback then writes nothing,
        // whatever the request says.
        data.shieldingTime = 0.25f;
        ShieldManagementFeedbackOutputs out;
        feedbackShieldManagement(data, request(Vector3(1.0f, 0.0f, 0.0f), c.amount, 0.5f, 1.0f), uprightFrame(),
                                 uprightOwner(), out);
        EXPECT_FLOAT_EQ(out.shieldWeight, c.weight) << c.amount;
        EXPECT_EQ(out.hasFrame, 1.0f);
        // With a known frame the weight goes out through shieldWeight alone; the frameless weight
        // stays unwritten.
        EXPECT_EQ(out.shieldWeightNoFrameImportance, 0.0f);
    }
}

// Covers what is still reported when the chest frame is unknown: the bearing, the twist and both
// weights go out, and hasFrame drops to zero. It also shows that idleness is judged by the stored
// time, since the last call carries a full request and still writes nothing.
TEST(ShieldManagement, FeedbackReportsBearingTwistAndFramelessWeight)
{
    ShieldManagementData data;
    data.shieldingTime = 0.1f;
    data.twistAngle = -0.4f;
    HazardManagementFeedbackInputs owner = uprightOwner();
    // One missing transform is enough to lose the frame; the pelvis is still known here.
    owner.chestTMImportance = 0.0f;
    ShieldManagementFeedbackOutputs out;
    feedbackShieldManagement(data, request(Vector3(0.0f, 0.0f, 1.0f), 1.0f), uprightFrame(), owner, out);
    // A hazard on +z has a bearing of plus a quarter turn. This runs opposite to turnedFromX,
    // where +z is the direction at -90 degrees, so the two signs must not be mixed when a case is
    // added.
    EXPECT_NEAR(out.hazardBearing, 1.5707964f, 1e-6f);
    // The stored angle is passed on as it is. Feedback does not work it out again from the
    // request, whose direction would give another angle.
    EXPECT_EQ(out.twistAngle, -0.4f);
    EXPECT_EQ(out.shieldWeight, 1.0f);
    EXPECT_EQ(out.shieldWeightNoFrame, 1.0f);
    EXPECT_EQ(out.hasFrame, 0.0f);
    EXPECT_EQ(out.twistAngleImportance, 1.0f);

    // Idle: nothing written.
    ShieldManagementFeedbackOutputs idle;
    feedbackShieldManagement(ShieldManagementData(), request(Vector3(0.0f, 0.0f, 1.0f), 1.0f), uprightFrame(),
                             owner, idle);
    EXPECT_EQ(idle.shieldWeightImportance, 0.0f);
    EXPECT_EQ(idle.twistAngleImportance, 0.0f);
}

// Checks the module's entry points instead of the free functions: the request is read from the
// module's own input block, while the chest and pelvis come from the feedback inputs of the hazard
// management that owns it.
TEST(ShieldManagement, ModuleRunsOnItsOwnersBlocks)
{
    auto network = makeNetwork();
    network->data()->timeScale = 1.0f;
    ShieldManagement* shield = network->hazardManagement()->shieldManagement();
    *shield->block<kBlockInputs>() = request(Vector3(0.0f, 0.0f, 1.0f), 1.0f, 1.0f);
    *network->hazardManagement()->block<kBlockFeedbackInputs>() = uprightOwner();
    // The update has to come before the feedback, because it sets the shielding time, without
    // which the feedback would write no weight.
    shield->update(0.1f, nullptr);
    EXPECT_EQ(shield->block<kBlockOutputs>()->spineShieldImportance[0], 1.0f);
    shield->feedback(0.1f, nullptr);
    EXPECT_EQ(shield->block<kBlockFeedbackOutputs>()->shieldWeight, 1.0f);
}

// --- limb targets and the interfaces -----------------------------------------

TEST(ShieldInterfaces, CacheLimbTargetsFillsTheNetworksLimbsOnly)
{
    // Without the spine the network has 2 + 1 + 2 = 5 limbs. The spine is last in the body pose's
    // order, so slot 5 is the one to be skipped.
    MyNetworkData network = shieldBody();
    network.numSpines = 0;
    BodyPoseData body;
    // All six body slots are filled, including the spine's, so that slot 5 staying untouched later
    // is due to the limb count and not to an empty source.
    for (int32_t i = 0; i < 6; ++i)
    {
        body.limbEndTransforms[i].translation = Vector3(float(i), 0.0f, 0.0f);
        body.limbWeights[i] = 0.1f * float(i + 1);
    }
    PoseData poses[6];
    // Nine lies outside the weights used here, 0.1 to 0.6, so it shows plainly which entries were
    // written.
    float weights[6] = {9.0f, 9.0f, 9.0f, 9.0f, 9.0f, 9.0f};
    // The two numbers are handed to each cached pose: 0.25 as its drive compensation scale and
    // 0.75 as its stiffness scale. They differ so that swapped arguments would show.
    Animate::cacheLimbTargets(poses, weights, body, 0.25f, 0.75f, network);
    for (int32_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(poses[i].poseTransform.translation.x, float(i));
        EXPECT_EQ(poses[i].driveCompensationScale, 0.25f);
        EXPECT_EQ(poses[i].stiffnessScale, 0.75f);
        EXPECT_FLOAT_EQ(weights[i], 0.1f * float(i + 1));
    }
    EXPECT_EQ(weights[5], 9.0f);
}

// Walks the interface through its three states: ready but not shielding, shielding, and blocked.
// The importance of feedback slot 0 separates the first two, and holdOrFallActive overrides both.
TEST(ShieldInterfaces, ShieldPosesFollowTheShieldManagementAndItsWeights)
{
    const MyNetworkData network = shieldBody();
    ShieldBehaviourData behaviour;
    behaviour.controlFloat0 = 0.6f;
    for (int32_t i = 0; i < 6; ++i)
    {
        behaviour.pose.limbEndTransforms[i].translation = Vector3(float(i), 0.0f, 0.0f);
        behaviour.pose.limbWeights[i] = 1.0f;
    }
    // Only the weights are set at first, with slot 0's importance still at zero. This shows that
    // the weights alone do not let the poses out.
    ShieldBehaviourInterfaceFeedbackInputs fb;
    fb.shieldFeedback[2] = 0.8f; // upper body
    fb.shieldFeedback[3] = 0.5f; // lower body
    ShieldBehaviourInterfaceData data;
    bool needsCaching = true;

    // Not shielding yet: the motion and time go out, the poses do not.
    ShieldBehaviourInterfaceOutputs idle;
    updateShieldInterface(behaviour, needsCaching, network, data, fb, idle);
    EXPECT_EQ(idle.posesImportance[0], 0.0f);
    EXPECT_EQ(idle.shieldAmountImportance, 0.0f);
    // The settings are converted to the body's scale: a speed of 7 becomes 7 x 2 / 0.5 = 28, and
    // 1.5 turns become radians and are divided by the time scale, about 18.85. The time limit is a
    // duration, so it is multiplied and comes to 0.5.
    EXPECT_FLOAT_EQ(idle.shieldParameters[0], 7.0f * 2.0f / 0.5f);
    EXPECT_FLOAT_EQ(idle.shieldParameters[1], 1.5f * 6.2831855f / 0.5f);
    EXPECT_FLOAT_EQ(idle.shieldTimeLimit, 1.0f * 0.5f);

    fb.shieldFeedbackImportance[0] = 1.0f;
    ShieldBehaviourInterfaceOutputs out;
    updateShieldInterface(behaviour, needsCaching, network, data, fb, out);
    // Output order: arms, head, spine, legs; body order: arms, head, legs, spine.
    const int32_t bodySlotOf[6] = {0, 1, 2, 5, 3, 4};
    // Each limb weight is one, so the importances are the feedback weights themselves. In output
    // order the spine is in slot 3 and goes with the legs: it takes the lower-body weight of 0.5,
    // not the 0.8 of the arms and head.
    const float weight[6] = {0.8f, 0.8f, 0.8f, 0.5f, 0.5f, 0.5f};
    for (int32_t out_i = 0; out_i < 6; ++out_i)
    {
        EXPECT_EQ(out.poses[out_i].poseTransform.translation.x, float(bodySlotOf[out_i])) << out_i;
        EXPECT_FLOAT_EQ(out.posesImportance[out_i], weight[out_i]) << out_i;
    }
    EXPECT_EQ(out.shieldAmount, 0.6f);
    EXPECT_EQ(out.poseParametersImportance, 1.0f);
    // Pose parameters are sent in radians, so the 15 degrees of the behaviour's setting leave as
    // about 0.262.
    EXPECT_FLOAT_EQ(out.poseParameters.values[1], 15.0f * kDegrees);
    EXPECT_EQ(out.poseParameters.values[5], 1.0f);
    EXPECT_FLOAT_EQ(out.poseParameters.values[6], 0.2f);

    // Holding on or falling: nothing at all.
    fb.holdOrFallActive = true;
    // A fresh output block is needed here: the earlier ones already hold parameters, which go out
    // even when not shielding, and the block has to be seen stopping those too.
    ShieldBehaviourInterfaceOutputs blocked;
    updateShieldInterface(behaviour, needsCaching, network, data, fb, blocked);
    EXPECT_EQ(blocked.shieldParametersImportance, 0.0f);
    EXPECT_EQ(blocked.posesImportance[0], 0.0f);
}

// The caching flag is the caller's and is passed by reference. While it is set, an update copies
// the animation pose into the interface's data and clears the flag; later updates read the copy.
// The pose is thus frozen for the activation until someone sets the flag again.
TEST(ShieldInterfaces, ShieldCachesTheAnimationPoseOncePerActivation)
{
    const MyNetworkData network = shieldBody();
    ShieldBehaviourData behaviour;
    behaviour.messageBool0 = true; // use the animation pose
    behaviour.pose.limbEndTransforms[0].translation = Vector3(1.0f, 0.0f, 0.0f);
    behaviour.pose.limbWeights[0] = 1.0f;
    ShieldBehaviourInterfaceFeedbackInputs fb;
    fb.shieldFeedback[2] = 1.0f;
    fb.shieldFeedbackImportance[0] = 1.0f;
    ShieldBehaviourInterfaceData data;
    bool needsCaching = true;
    ShieldBehaviourInterfaceOutputs out;
    updateShieldInterface(behaviour, needsCaching, network, data, fb, out);
    EXPECT_FALSE(needsCaching);
    EXPECT_EQ(out.poses[0].poseTransform.translation.x, 1.0f);

    // Moves the source after the copy was taken. The output must stay at 1, since following the
    // animation here would let the shield pose drift.
    behaviour.pose.limbEndTransforms[0].translation = Vector3(2.0f, 0.0f, 0.0f);
    updateShieldInterface(behaviour, needsCaching, network, data, fb, out);
    EXPECT_EQ(out.poses[0].poseTransform.translation.x, 1.0f);
}

// Slot 0's importance is what says that the body is shielding, while the bearing is read from slot
// 1. It arrives in radians and is given to the behaviour in degrees: 0.5 becomes about 28.65.
TEST(ShieldInterfaces, ShieldFeedbackReportsShieldingAndTheBearingInDegrees)
{
    ShieldBehaviourData behaviour;
    ShieldBehaviourInterfaceFeedbackInputs fb;
    fb.shieldFeedback[1] = 0.5f;
    fb.shieldFeedbackImportance[0] = 1.0f;
    ShieldBehaviourInterfaceFeedbackOutputs out;
    feedbackShieldInterface(behaviour, fb, out);
    EXPECT_EQ(behaviour.outputValue0, 1.0f);
    EXPECT_FLOAT_EQ(behaviour.outputValue1, 0.5f * 57.295776f);
    EXPECT_TRUE(out.isShielding);
    EXPECT_EQ(out.isShieldingImportance, 1.0f);
}

// Floats 1 to 3 hold the hazard's position, here (1, 0, 5), and float 0 the action's importance.
// From a body at (1, 0, 2) the difference is (0, 0, 3), which is normalised to +z.
TEST(ShieldInterfaces, ShieldActionMeasuresTheHazardFromTheBody)
{
    const MyNetworkData network = shieldBody();
    ShieldActionBehaviourData behaviour;
    behaviour.controlFloat0 = 1.0f;
    behaviour.controlFloat1 = 1.0f;
    behaviour.controlFloat2 = 0.0f;
    behaviour.controlFloat3 = 5.0f;
    struct Case
    {
        Vector3 body;
        float bodyImportance;
        Vector3 direction;
        float importance;
    };
    // The second case puts the body exactly on the hazard, where the difference has no direction,
    // and +x is used in its place. In the third the body's position is unknown, so no direction
    // goes out, yet the action still counts as active.
    for (const Case c : {Case{Vector3(1.0f, 0.0f, 2.0f), 1.0f, Vector3(0.0f, 0.0f, 1.0f), 0.999f},
                         Case{Vector3(1.0f, 0.0f, 5.0f), 1.0f, Vector3(1.0f, 0.0f, 0.0f), 0.999f},
                         Case{Vector3(), 0.0f, Vector3(), 0.0f}})
    {
        ShieldActionBehaviourInterfaceFeedbackInputs fb;
        fb.bodyPosition = c.body;
        fb.bodyPositionImportance = c.bodyImportance;
        ShieldActionBehaviourInterfaceData data;
        bool needsCaching = true;
        ShieldActionBehaviourInterfaceOutputs out;
        updateShieldActionInterface(behaviour, needsCaching, network, data, fb, out);
        EXPECT_NEAR(out.shieldDirection.x, c.direction.x, 1e-6f);
        EXPECT_NEAR(out.shieldDirection.z, c.direction.z, 1e-6f);
        EXPECT_FLOAT_EQ(out.shieldDirectionImportance, c.importance);
        EXPECT_TRUE(out.shieldActionActive);
    }
}

// The importance is clamped to 0..1 and then multiplied by 0.999 for the direction. A full action
// arrives as 0.999, which is above 0.99 and shields, but it is not exactly one and so gets the
// ordinary urgency. An action of 0.99 arrives as 0.98901 and does not shield.
TEST(ShieldInterfaces, ShieldActionImportanceIsClampedAndAFullOneDoesNotReachTheThreshold)
{
    const MyNetworkData network = shieldBody();
    struct Case
    {
        float parameter;
        float importance;
        bool shields;
    };
    for (const Case c : {Case{2.0f, 1.0f, true}, Case{1.0f, 1.0f, true}, Case{0.99f, 0.99f, false},
                         Case{-0.5f, 0.0f, false}})
    {
        ShieldActionBehaviourData behaviour;
        behaviour.controlFloat0 = c.parameter;
        behaviour.controlFloat4 = 0.7f;
        ShieldActionBehaviourInterfaceFeedbackInputs fb;
        fb.bodyPositionImportance = 1.0f;
        ShieldActionBehaviourInterfaceData data;
        bool needsCaching = true;
        ShieldActionBehaviourInterfaceOutputs out;
        updateShieldActionInterface(behaviour, needsCaching, network, data, fb, out);
        EXPECT_FLOAT_EQ(out.shieldAmountImportance, c.importance) << c.parameter;
        // Active means any importance above zero, so the 0.99 case is active although the
        // management does not shield for it.
        EXPECT_EQ(out.shieldActionActive, c.importance > 0.0f) << c.parameter;
        EXPECT_FLOAT_EQ(out.shieldDirectionImportance, c.importance * 0.999f) << c.parameter;
        // The time limit follows the activity: one unit scaled by 0.5 while active, and zero when
        // the clamp has left no importance.
        EXPECT_FLOAT_EQ(out.shieldTimeLimit, c.importance > 0.0f ? 0.5f : 0.0f);

        // Through the shield management: shields only above 0.99, and never
        // with the urgency of an exact 1.0.
        ShieldManagementInputs in = request(out.shieldDirection, out.shieldDirectionImportance, 0.7f);
        ShieldManagementData sm;
        ShieldManagementOutputs sout;
        updateShieldManagement(sm, in, uprightFrame(), uprightOwner(), network, sout, 0.1f);
        EXPECT_EQ(sout.spineShieldImportance[0] > 0.0f, c.shields) << c.parameter;
        if (c.shields)
        {
            // This is 2, where an importance of exactly one would have given 10.
            EXPECT_FLOAT_EQ(sout.spineShield[0].urgency, 1.0f / network.timeScale);
        }
    }
}

// Contrasts with the shield behaviour, which freezes its pose. The action uses the flag to ask for
// live input, and with the animation pose it copies again on each update, so movement of the
// source is followed in both modes.
TEST(ShieldInterfaces, ShieldActionPosesLiveOrRecachedEveryUpdate)
{
    const MyNetworkData network = shieldBody();
    ShieldActionBehaviourData behaviour;
    behaviour.controlFloat0 = 0.5f;
    behaviour.pose.limbEndTransforms[3].translation = Vector3(4.0f, 0.0f, 0.0f);
    behaviour.pose.limbWeights[3] = 1.0f;
    ShieldActionBehaviourInterfaceFeedbackInputs fb;
    // The action's feedback array lacks the twist angle in front, so its indices are one lower
    // than the shield behaviour's: the lower-body weight is in slot 2 here and in slot 3 there.
    fb.shieldFeedback[2] = 0.6f; // lower body
    fb.shieldFeedbackImportance[0] = 0.5f;
    ShieldActionBehaviourInterfaceData data;

    // Live pose: the first update asks for the input, the next ones use it.
    bool needsCaching = false;
    ShieldActionBehaviourInterfaceOutputs first;
    updateShieldActionInterface(behaviour, needsCaching, network, data, fb, first);
    // The flag is raised by the first update, and the poses are held back for that update because
    // the requested input has yet to arrive. Sending them at once would use a pose that nobody had
    // supplied.
    EXPECT_TRUE(needsCaching);
    EXPECT_EQ(first.posesImportance[4], 0.0f);
    ShieldActionBehaviourInterfaceOutputs live;
    updateShieldActionInterface(behaviour, needsCaching, network, data, fb, live);
    EXPECT_EQ(live.poses[4].poseTransform.translation.x, 4.0f); // leg 0 is output slot 4
    // The limb's own weight, the lower-body weight and the scaling by 0.5 are multiplied: 1 x 0.6
    // x 0.5 = 0.3.
    EXPECT_FLOAT_EQ(live.posesImportance[4], 1.0f * 0.6f * 0.5f);
    EXPECT_FLOAT_EQ(live.poseParametersImportance, 0.5f * 0.5f);
    EXPECT_FLOAT_EQ(live.poseParameters.values[3], 0.3f);

    // Animation pose: taken afresh every update.
    behaviour.messageBool0 = true;
    ShieldActionBehaviourInterfaceOutputs cached;
    updateShieldActionInterface(behaviour, needsCaching, network, data, fb, cached);
    EXPECT_FALSE(needsCaching);
    behaviour.pose.limbEndTransforms[3].translation = Vector3(6.0f, 0.0f, 0.0f);
    // The flag is already false when this call starts, and the new position of 6 still comes
    // through. For the shield behaviour the same sequence would return the old pose.
    updateShieldActionInterface(behaviour, needsCaching, network, data, fb, cached);
    EXPECT_EQ(cached.poses[4].poseTransform.translation.x, 6.0f);
}

// --- edges -------------------------------------------------------------------

TEST(ShieldEdges, PoseModulesTakeTheShieldPosesBelowTheLayeredAnimation)
{
    // The source blocks are filled by hand and only the edges are run, so the interfaces' own
    // logic plays no part in the result.
    auto network = makeNetwork();
    ShieldBehaviourInterfaceOutputs& shield = *network->shieldBehaviourInterface()->block<kBlockOutputs>();
    ShieldActionBehaviourInterfaceOutputs& action = *network->shieldActionBehaviourInterface()->block<kBlockOutputs>();
    for (int32_t i = 0; i < 6; ++i)
    {
        shield.poses[i] = poseAt(10.0f + float(i));
        action.poses[i] = poseAt(20.0f + float(i));
    }
    struct Case
    {
        float shield, action;
        float winnerBase;
    };
    // The higher importance wins and the poses are not blended. The third case is a tie at 0.6,
    // which goes to the shield action.
    for (const Case c : {Case{0.7f, 0.5f, 10.0f}, Case{0.5f, 0.7f, 20.0f}, Case{0.6f, 0.6f, 20.0f}})
    {
        for (int32_t i = 0; i < 6; ++i)
        {
            shield.posesImportance[i] = c.shield;
            action.posesImportance[i] = c.action;
        }
        // Generic because the arm, head, spine and leg pose modules are different types; the
        // template keyword is needed since the block is fetched through a dependent type. The slot
        // is added to the winner's base, so a pose from the right source but the wrong limb fails
        // as well.
        auto check = [&](auto* pose, int32_t slot, const char* name) {
            pose->moduleWiring()->combineInputs(pose);
            const auto& in = *pose->template block<kBlockInputs>();
            EXPECT_EQ(in.highPriorityPose.poseTransform.translation.x, c.winnerBase + float(slot)) << name;
            // The winner's importance goes through unchanged, so the larger of the two is expected
            // and not their sum.
            EXPECT_EQ(in.highPriorityPoseImportance, std::max(c.shield, c.action)) << name;
        };
        check(network->arms(0)->pose(), 0, "arm 0");
        check(network->arms(1)->pose(), 1, "arm 1");
        check(network->heads(0)->pose(), 2, "head");
        // The spine comes before the legs in the interfaces' output, so it reads slot 3 and the
        // legs read 4 and 5.
        check(network->spines(0)->pose(), 3, "spine");
        check(network->legs(0)->pose(), 4, "leg 0");
        check(network->legs(1)->pose(), 5, "leg 1");
    }
}

// Two separate routes: the management's spine request ends up as the chest rotation request of the
// spine, and the action's pose parameters end up at the balance poser. Both must keep their value
// and their importance.
TEST(ShieldEdges, SpineAndBalancePoserTakeTheShieldRequests)
{
    auto network = makeNetwork();
    ShieldManagementOutputs& sm = *network->hazardManagement()->shieldManagement()->block<kBlockOutputs>();
    sm.spineShield[0] = RotationRequest(Vector3(0.0f, 0.3f, 0.0f), 1.0f);
    sm.spineShieldImportance[0] = 1.0f;
    Spine* spine = network->spines(0);
    spine->moduleWiring()->combineInputs(spine);
    const SpineInputs& in = *spine->block<kBlockInputs>();
    EXPECT_FLOAT_EQ(in.chestRotationRequest.request.y, 0.3f);
    EXPECT_FLOAT_EQ(in.chestRotationRequestImportance, 1.0f);

    ShieldActionBehaviourInterfaceOutputs& action = *network->shieldActionBehaviourInterface()->block<kBlockOutputs>();
    action.poseParameters.values[1] = 0.25f;
    action.poseParametersImportance = 1.0f;
    BalancePoser* poser = network->balanceManagement()->balancePoser();
    poser->moduleWiring()->combineInputs(poser);
    EXPECT_FLOAT_EQ(poser->block<kBlockInputs>()->poseParameters.values[1], 0.25f);
    EXPECT_FLOAT_EQ(poser->block<kBlockInputs>()->poseParametersImportance, 1.0f);
}

// Follows the feedback from the body balance to the management, and from there to the two
// interfaces. The sources are written directly into the blocks, and each combineFeedbackInputs
// call then pulls them in for one module, so a source has to be set before its reader combines.
TEST(ShieldEdges, FeedbackReachesTheShieldManagementAndBothInterfaces)
{
    auto network = makeNetwork();
    BodyBalanceFeedbackOutputs& balance = *network->bodyFrame()->bodyBalance()->block<kBlockFeedbackOutputs>();
    balance.supportTM.translation = Vector3(0.0f, 0.0f, 3.0f);
    balance.supportTMImportance = 1.0f;
    ShieldManagement* management = network->hazardManagement()->shieldManagement();
    management->moduleWiring()->combineFeedbackInputs(management);
    EXPECT_EQ(management->block<kBlockFeedbackInputs>()->balanceState.translation.z, 3.0f);
    EXPECT_EQ(management->block<kBlockFeedbackInputs>()->balanceStateImportance, 1.0f);

    ShieldManagementFeedbackOutputs& out = *management->block<kBlockFeedbackOutputs>();
    // All five values differ, so crossed edges would show. Their order is the slot order of the
    // shield interface's feedback array: twist, bearing, weight, frameless weight, has-frame.
    const float values[5] = {0.1f, 0.2f, 0.3f, 0.4f, 1.0f};
    float* fields[5] = {&out.twistAngle, &out.hazardBearing, &out.shieldWeight, &out.shieldWeightNoFrame,
                        &out.hasFrame};
    float* importances[5] = {&out.twistAngleImportance, &out.hazardBearingImportance, &out.shieldWeightImportance,
                             &out.shieldWeightNoFrameImportance, &out.hasFrameImportance};
    for (int32_t i = 0; i < 5; ++i)
    {
        *fields[i] = values[i];
        *importances[i] = 1.0f;
    }
    BodyFrameFeedbackInputs& frame = *network->bodyFrame()->block<kBlockFeedbackInputs>();
    frame.bodyDynamicState = DynamicState(50.0f);
    frame.bodyDynamicState.setPosition(Vector3(1.0f, 2.0f, 3.0f));
    frame.bodyDynamicStateImportance = 1.0f;

    ShieldBehaviourInterface* shield = network->shieldBehaviourInterface();
    shield->moduleWiring()->combineFeedbackInputs(shield);
    for (int32_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(shield->block<kBlockFeedbackInputs>()->shieldFeedback[i], values[i]) << i;
        EXPECT_EQ(shield->block<kBlockFeedbackInputs>()->shieldFeedbackImportance[i], 1.0f) << i;
    }
    // Checked before the action is made active, so that the later true can be put down to the
    // action alone.
    EXPECT_FALSE(shield->block<kBlockFeedbackInputs>()->holdOrFallActive);
    // While the shield action acts, the shield behaviour stands aside.
    ShieldActionBehaviourInterfaceOutputs& acting = *network->shieldActionBehaviourInterface()->block<kBlockOutputs>();
    acting.shieldActionActive = true;
    acting.shieldActionActiveImportance = 1.0f;
    shield->moduleWiring()->combineFeedbackInputs(shield);
    EXPECT_TRUE(shield->block<kBlockFeedbackInputs>()->holdOrFallActive);
    // The action's slot 0 is the bearing, one place further along the list than the shield's slot
    // 0, hence the i + 1 below. Its body position comes from the dynamic state set on the body
    // frame.
    ShieldActionBehaviourInterface* action = network->shieldActionBehaviourInterface();
    action->moduleWiring()->combineFeedbackInputs(action);
    const ShieldActionBehaviourInterfaceFeedbackInputs& ain = *action->block<kBlockFeedbackInputs>();
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(ain.shieldFeedback[i], values[i + 1]) << i;
    EXPECT_FLOAT_EQ(ain.bodyPosition.x, 1.0f);
    EXPECT_FLOAT_EQ(ain.bodyPosition.z, 3.0f);
    EXPECT_EQ(ain.bodyPositionImportance, 1.0f);
}

// --- module entry points -------------------------------------------------------

TEST(ShieldModules, InterfacesReadTheirBehavioursAndReportBack)
{
    // Runs the modules' own entry points on a character, so the data passes from behaviour to
    // module and back without the tests calling the logic functions.
    ShieldCharacter f;
    // The cast is unchecked and relies on the ID belonging to that behaviour class. The assertions
    // below stop the test before a missing behaviour is dereferenced.
    auto* shield = static_cast<ShieldBehaviour*>(f.character.getBehaviour(ShieldBehaviour::kID));
    auto* action = static_cast<ShieldActionBehaviour*>(f.character.getBehaviour(ShieldActionBehaviour::kID));
    ASSERT_NE(shield, nullptr);
    ASSERT_NE(action, nullptr);

    // The entry asks for the animation pose; the first update caches it.
    ShieldBehaviourInterface* shieldModule = f.network->shieldBehaviourInterface();
    // Turned off first, so that the true seen after setStartValues must come from that call.
    shield->setAnimationInputWanted(0, false);
    shieldModule->setStartValues();
    EXPECT_TRUE(shield->isAnimationInputWanted(0));
    shield->getData().messageBool0 = true;
    shield->getData().pose.limbEndTransforms[2].translation = Vector3(0.0f, 1.5f, 0.0f);
    shield->getData().pose.limbWeights[2] = 1.0f;
    ShieldBehaviourInterfaceFeedbackInputs& fb = *shieldModule->block<kBlockFeedbackInputs>();
    fb.shieldFeedback[1] = 1.0f;
    fb.shieldFeedback[2] = 0.5f;
    fb.shieldFeedbackImportance[0] = 1.0f;
    // Caching the pose clears the flag, and that is passed on to the behaviour as no longer
    // wanting animation input. The order matters: the pose and its weight have to be in place
    // before this update copies them.
    shieldModule->update(0.1f, nullptr);
    EXPECT_FALSE(shield->isAnimationInputWanted(0));
    EXPECT_EQ(shieldModule->block<kBlockOutputs>()->poses[2].poseTransform.translation.y, 1.5f);
    EXPECT_FLOAT_EQ(shieldModule->block<kBlockOutputs>()->posesImportance[2], 0.5f);
    shieldModule->feedback(0.1f, nullptr);
    EXPECT_EQ(shield->getData().outputValue0, 1.0f);
    // The bearing of one radian set in slot 1 comes back on the behaviour in degrees.
    EXPECT_FLOAT_EQ(shield->getData().outputValue1, 57.295776f);

    ShieldActionBehaviourInterface* actionModule = f.network->shieldActionBehaviourInterface();
    actionModule->setStartValues();
    action->getData().controlFloat0 = 1.0f;
    action->getData().controlFloat3 = 4.0f;
    ShieldActionBehaviourInterfaceFeedbackInputs& afb = *actionModule->block<kBlockFeedbackInputs>();
    // The hazard's z is 4 and the body's is 2, so the direction points along +z.
    afb.bodyPosition = Vector3(0.0f, 0.0f, 2.0f);
    afb.bodyPositionImportance = 1.0f;
    afb.shieldFeedback[0] = -0.5f;
    actionModule->update(0.1f, nullptr);
    const ShieldActionBehaviourInterfaceOutputs& aout = *actionModule->block<kBlockOutputs>();
    EXPECT_FLOAT_EQ(aout.shieldDirection.z, 1.0f);
    EXPECT_FLOAT_EQ(aout.shieldDirectionImportance, 0.999f);
    actionModule->feedback(0.1f, nullptr);
    // For the action the bearing sits in slot 0. Its sign survives the conversion: -0.5 radians
    // becomes about -28.65 degrees.
    EXPECT_FLOAT_EQ(action->getData().outputValue0, -0.5f * 57.295776f);
}
