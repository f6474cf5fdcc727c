/*
 * Checks the spine's per-step functions on hand-built inputs, with no physics running. Three
 * builders supply a body description, an upright pelvis and chest, and ready-made gains; a test
 * changes the few fields it cares about, calls an update function and compares the output block
 * with numbers worked out by hand. Functions that keep state, such as the spine itself and the
 * writhe, are started first and then stepped, because their timers and random stream live in a
 * data block that is carried from call to call. Where a function must leave its output alone, the
 * output starts with a fill pattern and is compared byte for byte with a second block filled the
 * same way.
 */
#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/HeadSpine/SpineLogic.h"
#include "BipedTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

using namespace QMBipedBehaviours;
using QMP::Matrix34;
using QMP::Quat;
using QMP::Vector3;
using somatratest::expectNear;
using somatratest::at;
using somatratest::filled;

namespace {

// Limbs are numbered arms, head, legs, spine. With two arms, one head and two legs the spine gets
// index 2 + 1 + 2 = 5, which is why its chain length goes into slot 5. Changing a limb count here
// moves that index and breaks the tests that use 5. Unit time and length scales let expected
// values be read directly in seconds and metres.
MyNetworkData spineBody()
{
    MyNetworkData network;
    network.numArms = 2;
    network.numHeads = 1;
    network.numLegs = 2;
    network.numSpines = 1;
    network.timeScale = 1.0f;
    network.lengthScale = 1.0f;
    network.upDirection = Vector3(0.0f, 1.0f, 0.0f);
    network.defaultStrength = 10.0f;
    network.defaultDampingRatio = 1.0f;
    network.defaultCompensation = 0.5f;
    network.chainLengths[5] = 0.4f;
    return network;
}

// Pelvis at (0, 1, 0), chest 0.5 above it.
SpineLimbState standingSpine()
{
    SpineLimbState s;
    s.rootTM = at(Vector3(0.0f, 1.0f, 0.0f));
    s.endTM = at(Vector3(0.0f, 1.5f, 0.0f));
    s.frameAxis = Vector3(0.0f, 1.0f, 0.0f);
    return s;
}

// Gains set by hand, so the control, support, pose and writhe tests do not depend on startSpine or
// updateSpine. The values agree with spineBody: strength 10, compensation 0.5, and a reference
// length equal to the chain length 0.4.
SpineData spineGains()
{
    SpineData spine;
    spine.timeScale = spine.lengthScale = spine.massScale = 1.0f;
    spine.stiffness = 10.0f;
    spine.dampingRatio = 1.0f;
    spine.driveCompensation = 0.5f;
    spine.limbReferenceLength = 0.4f;
    return spine;
}

} // namespace

TEST(Spine, LimbStateComesFromTheFeedbackStepsWords)
{
    auto fb = std::make_unique<SpineFeedbackInputs>();
    // Each transform and velocity has its own numbers, so a getter that reads the wrong part of
    // the packed block cannot pass by chance.
    const Matrix34 end = at(Vector3(1.0f, 2.0f, 3.0f));
    const Matrix34 root = at(Vector3(4.0f, 5.0f, 6.0f));
    fb->setEndTM(end);
    fb->setRootTM(root);
    LimbPartState rootPart;
    rootPart.angularVelocity = Vector3(7.0f, 0.0f, 0.0f);
    fb->setRootPartState(rootPart);
    ReachLimit frame;
    // The limit frame's z axis and angle are what come back as the limb's frame axis and frame
    // angle.
    frame.frame.zAxis = Vector3(0.0f, 1.0f, 0.0f);
    frame.angle = 0.25f;
    fb->setLimbFrame(frame);
    const SpineLimbState s = spineLimbStateOf(*fb);
    expectNear(s.endTM, end);
    expectNear(s.rootTM, root);
    EXPECT_EQ(s.rootAngularVelocity.x, 7.0f);
    expectNear(s.frameAxis, Vector3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(s.frameAngle, 0.25f);
}

TEST(Spine, EndAndRootTogetherGiveTheXDirection)
{
    // Both transforms keep their defaults, so the vector from root to end has no length and cannot
    // be normalised. The function must then fall back to a fixed unit vector instead of dividing
    // by zero.
    SpineLimbState s;
    expectNear(spineDirectionOf(s), Vector3(1.0f, 0.0f, 0.0f));
}

// Right after stepping ends the drive compensation is 0 and comes back
// over one time-scale unit.
TEST(Spine, DriveCompensationReturnsAfterStepping)
{
    const MyNetworkData network = spineBody();
    SpineData data;
    // The long timer starts at 100, far beyond one time-scale unit, so a freshly started spine has
    // its full compensation on the first update instead of ramping up as it does after a step.
    startSpine(network, 0, data);
    EXPECT_EQ(data.limbNetworkIndex, 5);
    EXPECT_EQ(data.longTime, 100.0f);
    SpineInputs in;
    in.strengthReduction = 0.5f;
    const SpineLimbState state = standingSpine();
    updateSpine(network, in, state, data, 0.1f);
    // The base strength of 10 is halved by the reduction of 0.5; the compensation of 0.5 is not
    // affected by it.
    EXPECT_FLOAT_EQ(data.stiffness, 5.0f);
    EXPECT_FLOAT_EQ(data.driveCompensation, 0.5f);
    in.balanceStepping = true;
    updateSpine(network, in, state, data, 0.1f);
    EXPECT_EQ(data.driveCompensation, 0.0f);
    in.balanceStepping = false;
    updateSpine(network, in, state, data, 0.25f);
    // A quarter of the time-scale unit has passed, so a quarter of the compensation is back: 0.5 *
    // 0.25 = 0.125. The 0.1 s update made while stepping does not count towards the ramp.
    EXPECT_FLOAT_EQ(data.driveCompensation, 0.125f);
    // Four more updates bring the time since stepping to 1.25 s. Without a cap the ramp would give
    // 0.625; it has to stop at the default 0.5.
    for (int i = 0; i < 4; ++i)
        updateSpine(network, in, state, data, 0.25f);
    EXPECT_FLOAT_EQ(data.driveCompensation, 0.5f);
}

TEST(SpineControl, NoRequestImportanceWritesNothing)
{
    const SpineData spine = spineGains();
    SpineInputs spineInputs;
    SpineControlInputs in;
    // The request has a real rotation and urgency, but its importance stays at the default.
    // Importance alone decides whether a request counts.
    in.chestRotationRequest = RotationRequest(Vector3(0.1f, 0.0f, 0.0f), 1.0f);
    auto out = filled<SpineControlOutputs>();
    updateSpineControl(spine, spineInputs, standingSpine(), in, *out);
    const auto untouched = filled<SpineControlOutputs>();
    EXPECT_EQ(std::memcmp(out.get(), untouched.get(), sizeof(SpineControlOutputs)), 0);
}

// With a supported pelvis only the chest is driven; translations along the
// spine do not move the position targets.
TEST(SpineControl, SupportedPelvisDrivesOnlyTheChest)
{
    const SpineData spine = spineGains();
    SpineInputs spineInputs;
    spineInputs.pelvisControlAmount = 0.5f;
    SpineControlInputs in;
    // The y part, 0.3, points along the upright spine and must be dropped; the x part, 0.2, must
    // stay. From the chest at (0, 1.5, 0) that gives the target (0.2, 1.5, 0).
    in.chestTranslationRequest = TranslationRequest(Vector3(0.2f, 0.3f, 0.0f), 1.0f);
    in.chestTranslationRequestImportance = 0.5f;
    in.pelvisTranslationRequest = TranslationRequest(Vector3(0.0f, -0.3f, 0.0f), 1.0f);
    // A non-zero importance makes the zero root weights below meaningful: the pelvis request is
    // present and is still left out of the limb control.
    in.pelvisTranslationRequestImportance = 0.25f;
    in.chestRotationRequestImportance = 0.25f;
    auto out = std::make_unique<SpineControlOutputs>();
    updateSpineControl(spine, spineInputs, standingSpine(), in, *out);
    const LimbControl& c = out->limbControl;
    // The largest request importance, 0.5, matches the importance of the whole control, and the
    // end weights are relative to it: position 0.5 / 0.5 = 1, orientation 0.25 / 0.5 = 0.5.
    // Multiplying importance by weight gives back each request's own importance.
    EXPECT_EQ(out->limbControlImportance, 0.5f);
    EXPECT_NEAR(c.getStiffness(), 10.0f, 1e-4f);
    EXPECT_NEAR(c.getEndPositionWeight(), 1.0f, 1e-5f);
    EXPECT_NEAR(c.getEndOrientationWeight(), 0.5f, 1e-5f);
    EXPECT_NEAR(c.getRootPositionWeight(), 0.0f, 1e-6f);
    EXPECT_NEAR(c.getRootOrientationWeight(), 0.0f, 1e-6f);
    EXPECT_NEAR(c.getDampingScaleWeight(), 1.0f, 1e-5f);
    EXPECT_NEAR(c.getAuxiliaryGain(), 1.0f, 1e-6f);
    expectNear(c.getEndTargetPosition(), Vector3(0.2f, 1.5f, 0.0f), 1e-4f);
}

TEST(SpineSupport, ChestAtItsTargetGivesZeroRequests)
{
    const SpineData spine = spineGains();
    SpineSupportInputs in;
    // This is exactly the chest's offset from the pelvis in standingSpine, and the default
    // orientation matches as well, so no error is left to correct.
    in.poseOffset = Vector3(0.0f, 0.5f, 0.0f);
    in.poseOrientationImportance = 0.7f;
    in.poseOffsetImportance = 0.6f;
    SpineSupportFeedbackInputs fb;
    auto out = std::make_unique<SpineSupportOutputs>();
    updateSpineSupport(spine, standingSpine(), in, fb, *out);
    expectNear(out->chestRotationRequest.request, Vector3());
    expectNear(out->chestTranslationRequest.request, Vector3());
    // A zero request is still a request. The pose importances reach both chest and pelvis, and the
    // urgency stays at 5, so the chest goes on being held at its target.
    EXPECT_EQ(out->chestRotationRequestImportance, 0.7f);
    EXPECT_EQ(out->pelvisRotationRequestImportance, 0.7f);
    EXPECT_EQ(out->chestTranslationRequestImportance, 0.6f);
    EXPECT_EQ(out->pelvisTranslationRequestImportance, 0.6f);
    EXPECT_FLOAT_EQ(out->chestRotationRequest.urgency, 5.0f);
}

// A half turn (w = 0) is the angle π along the quaternion's axis.
TEST(SpineSupport, HalfTurnGivesPi)
{
    const SpineData spine = spineGains();
    SpineSupportInputs in;
    // Components are in x, y, z, w order, so this is a half turn about y. At w = 0 a formula that
    // divides by w breaks down, and q and -q describe equally short turns; the expected result
    // takes the axis as it is written. The offset matches the chest, which leaves only the
    // rotation.
    in.poseOrientation = Quat(0.0f, 1.0f, 0.0f, 0.0f);
    in.poseOffset = Vector3(0.0f, 0.5f, 0.0f);
    SpineSupportFeedbackInputs fb;
    auto out = std::make_unique<SpineSupportOutputs>();
    updateSpineSupport(spine, standingSpine(), in, fb, *out);
    expectNear(out->chestRotationRequest.request, Vector3(0.0f, 3.1415927f, 0.0f));
}

TEST(SpineSupport, PassesTheSpinesRequestsOnWithTheirWeights)
{
    SpineData spine = spineGains();
    spine.pelvisTranslationRequest = TranslationRequest(Vector3(0.0f, 0.0f, 1.0f), 1.0f);
    spine.responseWeights[3] = 0.3f;
    SpineSupportInputs in;
    SpineSupportFeedbackInputs fb;
    // The support frame is turned a quarter about y, with importance 1 so that it fully applies.
    // The offset (1, 0.5, 0) becomes 1 * (0, 0, -1) + 0.5 * (0, 1, 0) = (0, 0.5, -1). Added to the
    // pelvis at (0, 1, 0) this puts the target at (0, 1.5, -1), one metre in -z from the chest.
    fb.spineTargetTM.xAxis = Vector3(0.0f, 0.0f, -1.0f);
    fb.spineTargetTM.zAxis = Vector3(1.0f, 0.0f, 0.0f);
    fb.spineTargetTMImportance = 1.0f;
    in.poseOffset = Vector3(1.0f, 0.5f, 0.0f);
    auto out = std::make_unique<SpineSupportOutputs>();
    updateSpineSupport(spine, standingSpine(), in, fb, *out);
    // The offset is carried by the support frame's axes at the pelvis.
    expectNear(out->chestTranslationRequest.request, Vector3(0.0f, 0.0f, -1.0f));
    // The request stored in the spine's data leaves through the second pelvis slot, weighted by
    // response weight 3, so it does not compete with the pose's own pelvis request.
    expectNear(out->secondPelvisTranslationRequest.request, Vector3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(out->secondPelvisTranslationRequestImportance, 0.3f);
}

TEST(SpinePose, CompleteOverrideLeavesTheBaseControl)
{
    const SpineData spine = spineGains();
    SpinePoseInputs in;
    in.highPriorityPose.poseTransform = at(Vector3(0.0f, 0.4f, 0.1f));
    in.highPriorityPose.stiffnessScale = 0.5f;
    in.highPriorityPoseImportance = 1.0f;
    // The ordinary pose also asks with full importance. A high-priority pose at importance 1
    // leaves it no share, so its control must not be written at all.
    in.poseImportance = 1.0f;
    in.pose.stiffnessScale = 1.0f;
    auto out = filled<SpinePoseOutputs>();
    updateSpinePose(spine, standingSpine(), in, *out);
    EXPECT_EQ(out->highPriorityLimbControlImportance, 1.0f);
    // Stiffness is 10 * 0.5 = 5, and the pose offset (0, 0.4, 0.1) is placed on the pelvis at
    // height 1.
    EXPECT_NEAR(out->highPriorityLimbControl.getStiffness(), 5.0f, 1e-4f);
    expectNear(out->highPriorityLimbControl.getEndTargetPosition(), Vector3(0.0f, 1.4f, 0.1f), 1e-4f);
    const auto untouched = filled<SpinePoseOutputs>();
    EXPECT_EQ(std::memcmp(&out->limbControl, &untouched->limbControl, sizeof(LimbControl)), 0);
    EXPECT_EQ(out->limbControlImportance, untouched->limbControlImportance);

    // With neither pose active the importances must stay unwritten too, so the whole block is
    // compared this time.
    in.highPriorityPoseImportance = 0.0f;
    in.poseImportance = 0.0f;
    auto quiet = filled<SpinePoseOutputs>();
    updateSpinePose(spine, standingSpine(), in, *quiet);
    EXPECT_EQ(std::memcmp(quiet.get(), untouched.get(), sizeof(SpinePoseOutputs)), 0);
}

// --- writhe -------------------------------------------------------------------

namespace {

// A plain struct, not a test fixture class, so that one test can hold two independent writhes. The
// member initialisers run before the constructor body, which is why the body can already use the
// blocks. The timer, random stream and current target live in data and carry over between steps.
struct WritheFixture
{
    WritheFixture()
    {
        startSpineWrithe(*data, 1234u);
        in->writheParameters.period = 0.5f;
        in->writheParameters.stiffnessScale = 2.0f;
        in->writheParameters.compensationScale = 0.5f;
        in->writheParametersImportance = 1.0f;
    }
    void step(float dt = 0.1f) { updateSpineWrithe(spine, state, *in, *data, *out, dt); }
    SpineData spine = spineGains();
    SpineLimbState state = standingSpine();
    std::unique_ptr<SpineWritheInputs> in = std::make_unique<SpineWritheInputs>();
    std::unique_ptr<SpineWritheData> data = std::make_unique<SpineWritheData>();
    std::unique_ptr<SpineWritheOutputs> out = std::make_unique<SpineWritheOutputs>();
};

} // namespace

// Amplitude 0: the target is the basis itself, and the seven draws are
// still made.
TEST(SpineWrithe, ZeroAmplitudeTargetIsTheBasis)
{
    WritheFixture f;
    Matrix34 basis;
    basis.xAxis = Vector3(0.0f, 1.0f, 0.0f);
    basis.yAxis = Vector3(-1.0f, 0.0f, 0.0f);
    basis.translation = Vector3(0.1f, 0.45f, 0.0f);
    f.in->writheParameters.relativeTarget = basis;
    f.in->writheParameters.useRelativeTarget = true;
    f.step();
    expectNear(f.data->relativeTarget, basis);
    RandomGenerator reference;
    reference.seed(1234u);
    // The number of draws per pick is part of the behaviour. One more or one fewer would shift the
    // stream and change the later targets that a given seed produces.
    for (int i = 0; i < 7; ++i)
        reference.nextFloat(0);
    EXPECT_EQ(f.data->random.getStream(0).state, reference.getStream(0).state);
    // The first step picks at once because the timer starts far above the period. The timer
    // restarts at the pick and then advances by the step, giving 0.1.
    EXPECT_FLOAT_EQ(f.data->timeSinceTarget, 0.1f);
    EXPECT_EQ(f.out->limbControlImportance, 1.0f);
    // The target rides on the pelvis.
    expectNear(f.out->limbControl.getEndTargetPosition(), Vector3(0.1f, 1.45f, 0.0f), 1e-4f);
    EXPECT_NEAR(f.out->limbControl.getStiffness(), 20.0f, 1e-3f);
}

TEST(SpineWrithe, NoImportanceKeepsTheTimerAndTheOutput)
{
    WritheFixture f;
    f.in->writheParametersImportance = 0.0f;
    auto out = filled<SpineWritheOutputs>();
    updateSpineWrithe(f.spine, f.state, *f.in, *f.data, *out, 0.1f);
    // This is the start value, so time does not run while the writhe is off. The first step with
    // importance will therefore pick a new target immediately.
    EXPECT_EQ(f.data->timeSinceTarget, 100000.0f);
    const auto untouched = filled<SpineWritheOutputs>();
    EXPECT_EQ(std::memcmp(out.get(), untouched.get(), sizeof(SpineWritheOutputs)), 0);
}

// A new target every period; the same seed repeats the writhe.
TEST(SpineWrithe, PicksEveryPeriodAndRepeatsWithTheSeed)
{
    WritheFixture a, b;
    a.in->writheParameters.amplitude = b.in->writheParameters.amplitude = 0.3f;
    // Timer trace for a period of 0.5 s: the first step picks and leaves 0.3, the second finds 0.3
    // and keeps the target, leaving 0.6, and the third finds 0.6 and picks again.
    a.step(0.3f);
    b.step(0.3f);
    const Matrix34 first = a.data->relativeTarget;
    // A tolerance of zero demands identical results, since both writhes start from the same seed
    // and take the same steps.
    expectNear(first, b.data->relativeTarget, 0.0f);
    // The offset is the chain length times the amplitude from the chest.
    const Vector3 offset = first.translation - Vector3(0.0f, 0.5f, 0.0f);
    // Chain length 0.4 times amplitude 0.3 is 0.12. The draws choose the direction of the offset,
    // not its length.
    EXPECT_NEAR(offset.magnitude(), 0.12f, 1e-5f);
    a.step(0.3f); // 0.3 s since the pick: kept
    expectNear(a.data->relativeTarget, first, 0.0f);
    a.step(0.3f); // 0.6 s: a new one
    EXPECT_GT((a.data->relativeTarget.translation - first.translation).magnitude(), 0.0f);
}

TEST(WritheInterface, ArmSlotGivesPeriodStrengthAndImportance)
{
    MyNetworkData network = spineBody();
    WritheSlot slots[6];
    // The values are, in order, weight, strength, basis, basis switch, compensation, amplitude and
    // frequency. A frequency of 2 per second gives a period of 0.5 s.
    slots[0] = {0.5f, 1.7f, Matrix34(), false, 0.8f, 0.2f, 2.0f};
    auto out = std::make_unique<WritheBehaviourInterfaceOutputs>();
    updateWritheInterface(network, slots, *out);
    const WritheParameters& p = out->armWritheParameters[0];
    EXPECT_FLOAT_EQ(p.period, 0.5f);
    EXPECT_FLOAT_EQ(p.stiffnessScale, 1.7f);
    EXPECT_FLOAT_EQ(p.compensationScale, 0.8f);
    EXPECT_FLOAT_EQ(p.amplitude, 0.2f);
    // The arm's weight is 0.5, yet the importance is 1: for an arm the weight does not scale the
    // importance.
    EXPECT_EQ(out->armWritheParametersImportance[0], 1.0f);
    EXPECT_EQ(out->armWritheParametersImportance[1], 0.0f);
    EXPECT_EQ(out->randomLookParametersImportance, 0.0f);
}

TEST(WritheInterface, HeadWithoutBasisSetsOnlyTheRandomLook)
{
    MyNetworkData network = spineBody();
    // Scales other than 1 make a forgotten time or length scale show up in the expected values.
    network.timeScale = 2.0f;
    network.lengthScale = 1.5f;
    WritheSlot slots[6];
    slots[2] = {0.3f, 0.4f, Matrix34(), false, 1.0f, 0.5f, 4.0f};
    auto out = std::make_unique<WritheBehaviourInterfaceOutputs>();
    updateWritheInterface(network, slots, *out);
    EXPECT_EQ(out->headPoseImportance, 0.0f);
    const float pi = 3.1415927f;
    // The look parameters are read by position, so this order is a contract with whatever consumes
    // the block.
    const float expected[8] = {0.5f, 0.3f, pi * 0.25f, pi * 0.2f, 0.5f, 7.5f, -1.2f, 1.0f};
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(out->randomLookParameters.values[i], expected[i]) << i;
    // For the head the slot's second number, 0.4, is the importance of the random look, while the
    // first, 0.3, becomes the importance of the head pose once a basis is used.
    EXPECT_FLOAT_EQ(out->randomLookParametersImportance, 0.4f);

    slots[2].useBasis = true;
    slots[2].basis = at(Vector3(0.0f, 0.1f, 0.0f));
    updateWritheInterface(network, slots, *out);
    EXPECT_FLOAT_EQ(out->headPoseImportance, 0.3f);
    EXPECT_FLOAT_EQ(out->headPose.stiffnessScale, 0.4f);
    // The basis translation arrives as given: 0.1 stays 0.1 although the length scale is 1.5.
    EXPECT_FLOAT_EQ(out->headPose.poseTransform.translation.y, 0.1f);
}

TEST(WritheInterface, NoWeightWritesNothing)
{
    MyNetworkData network = spineBody();
    WritheSlot slots[6];
    // Everything except the weight is switched on, basis included, so the zero weight alone has to
    // suppress the output.
    for (WritheSlot& s : slots)
        s = {0.0f, 1.0f, Matrix34(), true, 1.0f, 1.0f, 1.0f};
    auto out = filled<WritheBehaviourInterfaceOutputs>();
    updateWritheInterface(network, slots, *out);
    const auto untouched = filled<WritheBehaviourInterfaceOutputs>();
    EXPECT_EQ(std::memcmp(out.get(), untouched.get(), sizeof(WritheBehaviourInterfaceOutputs)), 0);
}

// The behaviour's defaults: arms and head 15 per second, legs 10; every
// weight 1.
TEST(WritheInterface, SlotsFromTheBehavioursDefaults)
{
    WritheBehaviourData behaviour;
    WritheSlot slots[6];
    writheSlotsFrom(behaviour, slots);
    // Slots follow the network's limb order: two arms, the head, two legs, then the spine, which
    // also runs at 15.
    const float frequency[6] = {15.0f, 15.0f, 15.0f, 10.0f, 10.0f, 15.0f};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(slots[i].frequency, frequency[i]) << i;
        EXPECT_EQ(slots[i].amplitude, 0.75f) << i;
        EXPECT_EQ(slots[i].strength, 1.0f) << i;
        EXPECT_TRUE(slots[i].useBasis) << i;
    }
}

// The requests go back with the urgency and importance of their responses;
// a chest shift is carried further along the spine.
TEST(Spine, FeedbackAnswersTheRequests)
{
    MyNetworkData network = spineBody();
    network.defaultPoseEndsRelativeToRoot[5].translation = Vector3(0.0f, 0.45f, 0.0f);
    SpineData data;
    startSpine(network, 0, data);
    SpineInputs in;
    in.supportAmount = 0.6f;
    in.pelvisControlAmount = 0.8f;
    in.chestTranslationRequest = TranslationRequest(Vector3(0.1f, 0.2f, 0.0f), 1.0f);
    in.chestTranslationRequest.requestFactorB = 0.5f;
    in.chestTranslationRequestImportance = 1.0f;
    SpineLimbState state = standingSpine();
    state.supportAmount = 0.5f;
    state.inContact = true;
    state.endVelocity = Vector3(0.0f, 0.0f, 2.0f);
    // The update has to run before the feedback: it fills the response triples that the feedback
    // sends back as urgency and importance.
    updateSpine(network, in, state, data, 0.1f);
    auto out = std::make_unique<SpineFeedbackOutputs>();
    feedbackSpine(network, in, state, data, *out);
    expectNear(out->referencePosition, Vector3(0.0f, 0.45f, 0.0f));
    EXPECT_EQ(out->referencePositionImportance, 0.6f);
    EXPECT_EQ(out->pelvisSupportTotal, 1.0f);
    EXPECT_EQ(out->chestSupportTotal, 0.5f);
    EXPECT_TRUE(out->inContact);
    expectNear(out->endState.velocity, Vector3(0.0f, 0.0f, 2.0f));
    EXPECT_EQ(out->endStateImportance, 1.0f);
    EXPECT_EQ(out->chestTranslationRequest.urgency, data.responseTriples[2].x);
    EXPECT_EQ(out->chestTranslationRequestImportance, data.responseTriples[2].y);
    // The two expectations above compare against the spine's own data and would also hold if
    // everything were zero; this one proves that a response was really made.
    EXPECT_GT(out->chestTranslationRequestImportance, 0.0f);
    EXPECT_EQ(out->chestTranslationRequest.requestFactorB, 0.5f);
    // (0.1, 0.2, 0) plus its part along the spine (0, 1, 0).
    expectNear(out->chestTranslationRequest.request, Vector3(0.1f, 0.4f, 0.0f));
    // No pelvis rotation was requested, so none is answered.
    EXPECT_EQ(out->pelvisRotationRequestImportance, 0.0f);
}
