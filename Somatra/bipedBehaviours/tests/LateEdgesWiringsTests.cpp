// Edges that join modules laid out at different times: each test sets the
// source block and checks that the destination's combine delivers it.

#include "QMBipedBehaviours/Network/AllWirings.h"
#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "BipedTestHelpers.h"

#include <gtest/gtest.h>

#include <memory>

using namespace QMBipedBehaviours;
using QMP::Vector3;
using somatratest::at;
using somatratest::makeNetwork;

namespace {

} // namespace

// Exercises single edges of a freshly built network by writing straight into producers' blocks and
// then calling one consumer's combine through its module wiring. No module is updated or stepped,
// so the values a consumer ends up with come from the hand-set blocks and from what earlier merges
// left in place. References to the blocks are taken once and read again after later merges, which
// lets a test change a source, merge again and see whether a value was replaced or kept. The edges
// differ at zero importance: the reaction pose and the pelvis part state keep their last value,
// while the spine's support amount is still copied.
TEST(LateEdgesWirings, ArmReactionTakesItsOwnArmsReactionPoseFromTheReachForBodyBehaviour)
{
    auto network = makeNetwork();
    ReachForBodyBehaviourInterfaceOutputs& behaviour =
        *network->reachForBodyBehaviourInterface()->block<kBlockOutputs>();
    // The two arms get different poses and importances (z = 3 at 0.4, z = 6 at 0.7), so an edge
    // that read the other arm's slot, or slot 0 for both, would fail below.
    behaviour.armReactionPoses[0] = at(Vector3(1.0f, 2.0f, 3.0f));
    behaviour.armReactionPosesImportance[0] = 0.4f;
    behaviour.armReactionPoses[1] = at(Vector3(4.0f, 5.0f, 6.0f));
    behaviour.armReactionPosesImportance[1] = 0.7f;

    for (int32_t i = 0; i < 2; ++i)
    {
        ArmReachReaction* reaction = network->arms(i)->reachReaction();
        reaction->moduleWiring()->combineInputs(reaction);
        const ArmReachReactionInputs& in = *reaction->block<kBlockInputs>();
        EXPECT_EQ(in.reactionPose.translation.z, i == 0 ? 3.0f : 6.0f) << i;
        // Exact comparison fits here because the importance has to arrive unscaled: 0.4 in, 0.4
        // out.
        EXPECT_EQ(in.reactionPoseImportance, i == 0 ? 0.4f : 0.7f) << i;
    }

    // Without importance the last pose stays and the importance follows.
    behaviour.armReactionPoses[0] = at(Vector3(9.0f, 9.0f, 9.0f));
    // The source pose now has z = 9, so the 3 expected below can only be left over from the merge
    // in the loop. This step therefore depends on using the same network.
    behaviour.armReactionPosesImportance[0] = 0.0f;
    ArmReachReaction* reaction = network->arms(0)->reachReaction();
    reaction->moduleWiring()->combineInputs(reaction);
    const ArmReachReactionInputs& in = *reaction->block<kBlockInputs>();
    EXPECT_EQ(in.reactionPose.translation.z, 3.0f);
    EXPECT_EQ(in.reactionPoseImportance, 0.0f);
}

// The reach coordinator's first target is read as a look request, after the
// landing look and before the reach-for-world request, a later edge winning
// a tie.
TEST(LateEdgesWirings, EyesReadTheFirstBodyReachTargetBetweenLandingAndReachForWorld)
{
    auto network = makeNetwork();
    HeadEyes* eyes = network->heads(0)->eyes();
    ReachForBodyOutputs& body = *network->bodyFrame()->reachForBody()->block<kBlockOutputs>();
    FreeFallManagementOutputs& landing = *network->hazardManagement()->freeFallManagement()->block<kBlockOutputs>();
    ReachForWorldBehaviourInterfaceOutputs& world = *network->reachForWorldBehaviourInterface()->block<kBlockOutputs>();
    // The three competing targets differ in x (landing 6, body 7, world 8), so x alone tells which
    // request won.
    body.targets[0].position = Vector3(7.0f, 0.5f, 0.25f);
    body.targets[0].normal = Vector3(0.0f, 1.0f, 0.0f);
    landing.landingLookTarget.target = Vector3(6.0f, 0.0f, 0.0f);
    world.lookRequest.target = Vector3(8.0f, 0.0f, 0.0f);

    struct Case
    {
        // Source importances in the order their edges are merged, then the winner's x and the
        // importance it should bring.
        float landing, body, world, expectedX, expectedImportance;
    } cases[] = {
        {0.0f, 0.6f, 0.0f, 7.0f, 0.6f}, // alone
        {0.6f, 0.6f, 0.0f, 7.0f, 0.6f}, // tie with the earlier landing look
        {0.0f, 0.6f, 0.6f, 8.0f, 0.6f}, // tie with the later reach for the world
        {0.9f, 0.6f, 0.0f, 6.0f, 0.9f}, // outweighed
    };
    // Bound once outside the loop: every merge writes into this same block, so the checks see the
    // newest result.
    const HeadEyesInputs& in = *eyes->block<kBlockInputs>();
    for (const Case& c : cases)
    {
        // All three importances are rewritten for each case, so none carries over from the case
        // before. In the second case landing and body are both 0.6 and x must be 7; in the third
        // body and world tie and x must be 8.
        landing.landingLookTargetImportance = c.landing;
        body.targetsImportance[0] = c.body;
        world.lookRequestImportance = c.world;
        eyes->moduleWiring()->combineInputs(eyes);
        EXPECT_EQ(in.lookRequest.target.x, c.expectedX) << c.landing << " " << c.body << " " << c.world;
        EXPECT_EQ(in.lookRequestImportance, c.expectedImportance);
    }
    // The point's normal arrives as the request's axis.
    body.targetsImportance[0] = 1.0f;
    // The last case left the landing look at 0.9; clearing both rivals leaves the body target as
    // the only weighted request among the three.
    landing.landingLookTargetImportance = 0.0f;
    world.lookRequestImportance = 0.0f;
    eyes->moduleWiring()->combineInputs(eyes);
    EXPECT_EQ(in.lookRequest.target.y, 0.5f);
    EXPECT_EQ(in.lookRequest.requestAxis.y, 1.0f);
}

// The free-fall management's rotation for each section takes over the
// section's combined request by priority; without importance it leaves it.
TEST(LateEdgesWirings, EachSectionTakesItsFreeFallRotationOverItsCombinedRequest)
{
    auto network = makeNetwork();
    FreeFallManagementOutputs& fall = *network->hazardManagement()->freeFallManagement()->block<kBlockOutputs>();
    // Opposite signs and different sizes make a swap of the upper and lower rotations visible.
    fall.upperBodyRotation = RotationRequest(Vector3(0.0f, 0.0f, 0.7f), 1.0f);
    fall.lowerBodyRotation = RotationRequest(Vector3(0.0f, 0.0f, -0.4f), 1.0f);
    struct Section
    {
        BodySection* section;
        // Points into the shared free-fall outputs, so the loop can switch one section's rotation
        // on and off without touching the other's.
        float* fallImportance;
        float fallZ;
    } sections[] = {{network->upperBody(), &fall.upperBodyRotationImportance, 0.7f},
                    {network->lowerBody(), &fall.lowerBodyRotationImportance, -0.4f}};
    for (const Section& s : sections)
    {
        RotateCoreOutputs& core = *s.section->rotate()->block<kBlockOutputs>();
        // The core's request turns about y only and the fall's about z only, so the components
        // show which one is present, or whether the two were mixed.
        core.rotationRequest = RotationRequest(Vector3(0.0f, 0.2f, 0.0f), 1.0f);
        core.rotationRequestImportance = 0.5f;
        const BodySectionOutputs& out = *s.section->block<kBlockOutputs>();

        *s.fallImportance = 0.0f;
        s.section->moduleWiring()->combineOutputs(s.section);
        EXPECT_FLOAT_EQ(out.rotationRequest.request.y, 0.2f);
        EXPECT_FLOAT_EQ(out.rotationRequest.request.z, 0.0f);
        EXPECT_FLOAT_EQ(out.rotationRequestImportance, 0.5f);

        *s.fallImportance = 1.0f;
        s.section->moduleWiring()->combineOutputs(s.section);
        // Taking over means replacing: the core's 0.2 about y must be gone, not added to or
        // blended with the fall's z, and the importance goes from 0.5 to 1.
        EXPECT_FLOAT_EQ(out.rotationRequest.request.y, 0.0f);
        EXPECT_FLOAT_EQ(out.rotationRequest.request.z, s.fallZ);
        EXPECT_FLOAT_EQ(out.rotationRequestImportance, 1.0f);
    }
}

// The spine's support amount arrives as the polygon's fully-supported input,
// with its importance, whatever that is.
TEST(LateEdgesWirings, SupportPolygonTakesTheSpinesSupportAmount)
{
    auto network = makeNetwork();
    SpineFeedbackInputs& spine = *network->spines(0)->block<kBlockFeedbackInputs>();
    SupportPolygon* polygon = network->bodyFrame()->supportPolygon();
    const SupportPolygonFeedbackInputs& fb = *polygon->block<kBlockFeedbackInputs>();
    // Pairs of amount and importance. In {0.25, 0.5} they differ, so swapping them would show; in
    // {0, 0} the amount must drop to 0, where an edge that kept its last value would still hold
    // 0.25.
    const float cases[][2] = {{1.0f, 1.0f}, {0.25f, 0.5f}, {0.0f, 0.0f}};
    for (const auto& c : cases)
    {
        spine.supportAmount() = c[0];
        spine.importanceOf(SpineStateValue::supportAmount) = c[1];
        polygon->moduleWiring()->combineFeedbackInputs(polygon);
        EXPECT_EQ(fb.fullySupportedInput, c[0]);
        EXPECT_EQ(fb.fullySupportedInputImportance, c[1]);
    }
}

// The balance assistant's pelvis part state is the spine's root part state,
// not its end part's.
TEST(LateEdgesWirings, BalanceAssistantTakesTheSpinesPelvisPartState)
{
    auto network = makeNetwork();
    SpineFeedbackInputs& spine = *network->spines(0)->block<kBlockFeedbackInputs>();
    spine.setRootPartState(LimbPartState(Vector3(1.0f, 2.0f, 3.0f), Vector3(0.0f, 0.0f, 4.0f), true, 7, 0));
    // A decoy: every field checked below differs from the root state's, such as contact object 8
    // against 7.
    spine.setEndPartState(LimbPartState(Vector3(9.0f, 9.0f, 9.0f), Vector3(9.0f, 9.0f, 9.0f), false, 8, 0));
    spine.importanceOf(SpineStateValue::rootPartState) = 0.75f;
    BalanceAssistant* assistant = network->bodyFrame()->balanceAssistant();
    assistant->moduleWiring()->combineFeedbackInputs(assistant);
    const BalanceAssistantFeedbackInputs& fb = *assistant->block<kBlockFeedbackInputs>();
    EXPECT_EQ(fb.pelvisPartState.pointVelocity.y, 2.0f);
    EXPECT_EQ(fb.pelvisPartState.angularVelocity.z, 4.0f);
    EXPECT_TRUE(fb.pelvisPartState.inContact);
    EXPECT_EQ(fb.pelvisPartState.contactObject, 7);
    EXPECT_EQ(fb.pelvisPartStateImportance, 0.75f);

    // Without importance the last state stays.
    spine.setRootPartState(LimbPartState());
    // The source now holds a default state, so the angular velocity of 4 checked below has to
    // survive from the first merge, while the importance still falls to 0.
    spine.importanceOf(SpineStateValue::rootPartState) = 0.0f;
    assistant->moduleWiring()->combineFeedbackInputs(assistant);
    EXPECT_EQ(fb.pelvisPartState.angularVelocity.z, 4.0f);
    EXPECT_EQ(fb.pelvisPartStateImportance, 0.0f);
}

// Each arm's grab reads the spine's chest transform, refreshed every merge.
TEST(LateEdgesWirings, ArmGrabTakesTheSpinesChestTransform)
{
    auto network = makeNetwork();
    SpineFeedbackInputs& spine = *network->spines(0)->block<kBlockFeedbackInputs>();
    QMP::Matrix34 chest = QMP::Matrix34::identity();
    chest.translation = Vector3(0.5f, 1.4f, -0.2f);
    spine.setEndTM(chest);
    // The root transform is a decoy at 9, so reading the wrong end of the spine would fail the
    // translation checks.
    spine.setRootTM(at(Vector3(9.0f, 9.0f, 9.0f)));
    spine.importanceOf(SpineStateValue::endTM) = 1.0f;
    for (int32_t i = 0; i < 2; ++i)
    {
        ArmGrab* grab = network->arms(i)->grab();
        grab->moduleWiring()->combineInputs(grab);
        const ArmGrabInputs& in = *grab->block<kBlockInputs>();
        EXPECT_EQ(in.chestTM.translation.y, 1.4f) << i;
        EXPECT_EQ(in.chestTM.translation.z, -0.2f) << i;
        // The identity's y axis checks that the orientation arrives along with the translation.
        EXPECT_EQ(in.chestTM.yAxis.y, 1.0f) << i;
        EXPECT_EQ(in.chestTMImportance, 1.0f) << i;
    }
    // The importance set earlier stays at 1, so only the transform changes before the next merge;
    // a value kept from the first one would still read 1.4.
    chest.translation.y = 1.1f;
    spine.setEndTM(chest);
    ArmGrab* grab = network->arms(0)->grab();
    grab->moduleWiring()->combineInputs(grab);
    EXPECT_EQ(grab->block<kBlockInputs>()->chestTM.translation.y, 1.1f) << "a fresh copy each merge";
}
