/*
 * Declares plain data blocks that start out with zero values and zero importances, so a value
 * nobody wrote counts as not given; the free-fall update, for one, returns when its parameters'
 * importance is 0. Where a block holds bools, forEachFlag passes the byte offset of each listed
 * one to a callback. Nested types are walked through forEachFlagOf with their own offset added to
 * `base`, so offsets come out relative to the outermost block. Blocks that list no flags say so
 * with QMBB_NO_FLAGS. The order and size of the fields form a stored layout, which static_asserts
 * pin for some of the blocks.
 */
#pragma once

// The blocks of the behaviour interfaces that feed the head, the hazard
// management and the grab modules: eyes, head avoid, head dodge, look, free
// fall, hazard awareness, hold and hold action. Every value has its
// importance, stored after all the values in the same order (one per
// element for arrays).

#include "QMBipedBehaviours/Network/BlockFlags.h"
#include "QMBipedBehaviours/HeadSpine/HeadBlocks.h"
#include "QMBipedBehaviours/Reach/ReachBlocks.h"
#include "QMBipedBehaviours/Reach/ReachForBodyBlocks.h"
#include "QMBipedBehaviours/Network/ValueTypes.h"

#include <cstddef>
#include <cstdint>

namespace QMBipedBehaviours {


// How the free-fall management orients the body in the air. Body axis
// numbers: 0 to 2 the pelvis's +x, +y, +z rows, 3 to 5 the same negated, 6
// none. Target directions: 0 the fall velocity, 1 up, 2 the landing
// direction, 3 none.
struct alignas(16) FreeFallParameters
{
    // Normalised before use, and a quaternion near zero counts as identity. With two axes it
    // multiplies the target frame; with one it rotates the target direction.
    QMP::Quat orientationOffset;
    // Divided by the time scale squared and multiplied by the clamped weight to give the spring
    // constant k. The spring's damping follows from k as 2 * sqrt(k), so k = 16 gives 8; at 0 or
    // below there is no spring.
    float rotationStiffness = 0.0f;
    // A rate applied to the whole angular velocity, with or without the spring. Values of 0 or
    // less add nothing.
    float angularDamping = 0.0f;
    // Matters only for target direction 2: 1 keeps the predicted velocity as it is, 0 drops its
    // horizontal part.
    float impactHorizontalVelocityScale = 0.0f;
    // Its inverse becomes the urgency of both rotation requests, with a small floor under the
    // time. The whole-body spring does not read it.
    float orientationTime = 0.0f; // seconds
    // This and the lower body's scale multiply the same rotation vector in the two requests; the
    // whole-body spring uses the vector unscaled.
    float upperBodyRotationScale = 0.0f;
    float lowerBodyRotationScale = 0.0f;
    // Counted from the start of the fall or back from the impact, as the matching flag below says.
    // The same holds for the stop time, and the body turns only while both conditions are met.
    float startOrientationTime = 0.0f; // seconds
    float stopOrientationTime = 0.0f;  // seconds
    // Clamped to 0..1, then used as the importance of the rotation requests, the spine pose, the
    // look target and the body torque.
    float orientationWeight = 0.0f;
    // The A pair leads: without a valid axis and target here, the B pair is not used either. The
    // default 0 means the pelvis's +x, not "none"; that takes 6 or any number outside 0 to 5.
    int32_t bodyAxisA = 0;
    // Must name a different row from bodyAxisA to count: 1 and 4 are both the y row, so that pair
    // turns only the first axis.
    int32_t bodyAxisB = 0;
    int32_t targetDirectionA = 0;
    int32_t targetDirectionB = 0;
    // The largest absolute cosine between the two targets at which both are used. At 0.9, targets
    // within about 26 degrees of parallel fall back to the first axis alone; the default 0 accepts
    // only perpendicular ones.
    float alignmentLimit = 0.0f;
    // Without a hazard ahead the time to impact is taken as the largest float, so with this set
    // the turning does not begin.
    bool startOrientationAtTimeBeforeImpact = false;
    // Without a hazard ahead this leaves the window open at its end, the opposite effect to the
    // start flag.
    bool stopOrientationAtTimeBeforeImpact = false;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        // `base` is where the enclosing block holds this struct, so the same walk serves each
        // block that embeds the parameters.
        f(base + offsetof(FreeFallParameters, startOrientationAtTimeBeforeImpact));
        f(base + offsetof(FreeFallParameters, stopOrientationAtTimeBeforeImpact));
    }
};

struct alignas(16) EyesBehaviourInterfaceFeedbackInputs
{
    QMP::Vector3 gazeDirection;
    QMP::Vector3 focusPoint;
    float focusDistance = 0.0f;
    float gazeDirectionImportance = 0.0f;
    float focusPointImportance = 0.0f;
    float focusDistanceImportance = 0.0f;
    // Stands in place of a forEachFlag; a bool added to such a block needs the walk instead.
    QMBB_NO_FLAGS(EyesBehaviourInterfaceFeedbackInputs)
};

struct alignas(16) HeadAvoidBehaviourInterfaceOutputs
{
    SpatialTarget avoidTarget;
    float safeDistance = 0.0f; // metres
    bool avoidFlag = false;
    float avoidTargetImportance = 0.0f;
    float safeDistanceImportance = 0.0f;
    // A flag has a float importance like any other value, so "false" and "not given" stay
    // distinct.
    float avoidFlagImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(HeadAvoidBehaviourInterfaceOutputs, avoidFlag));
    }
    QMBB_FLAG_CHECK(HeadAvoidBehaviourInterfaceOutputs)
};

struct alignas(16) HeadDodgeBehaviourInterfaceOutputs
{
    DodgeHazard dodgeHazard;
    float dodgeHazardImportance = 0.0f;
    QMBB_NO_FLAGS(HeadDodgeBehaviourInterfaceOutputs)
};

struct alignas(16) LookBehaviourInterfaceOutputs
{
    LookRequest lookTarget;
    float lookTargetImportance = 0.0f;
    QMBB_NO_FLAGS(LookBehaviourInterfaceOutputs)
};

// Matches the free-fall management's feedback outputs field for field, and that module writes both
// importances as 1 whether or not the body falls.
struct alignas(16) FreeFallBehaviourInterfaceFeedbackInputs
{
    float orientationError = 0.0f; // radians
    bool isFalling = false;
    float orientationErrorImportance = 0.0f;
    float isFallingImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(FreeFallBehaviourInterfaceFeedbackInputs, isFalling));
    }
    QMBB_FLAG_CHECK(FreeFallBehaviourInterfaceFeedbackInputs)
};

struct alignas(16) FreeFallBehaviourInterfaceFeedbackOutputs
{
    // In degrees, while the block above holds radians: 0.5 there is about 28.6 here, so the value
    // cannot be copied across unchanged.
    float orientationErrorDegrees = 0.0f;
    bool isFalling = false;
    float orientationErrorDegreesImportance = 0.0f;
    float isFallingImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(FreeFallBehaviourInterfaceFeedbackOutputs, isFalling));
    }
    QMBB_FLAG_CHECK(FreeFallBehaviourInterfaceFeedbackOutputs)
};

struct alignas(16) FreeFallBehaviourInterfaceOutputs
{
    // The same type as in the free-fall management's inputs, so a field added to it changes the
    // layout of both blocks.
    FreeFallParameters freeFallParameters;
    // One amount and one importance per arm, and likewise per leg. The free-fall management's
    // inputs have no place for these; they take the parameters alone.
    float armSpinAmount[2] = {};
    float legSpinAmount[2] = {};
    bool spinEnabled = false;
    // One importance covers the whole parameter struct, so its fields cannot be given singly.
    float freeFallParametersImportance = 0.0f;
    float armSpinAmountImportance[2] = {};
    float legSpinAmountImportance[2] = {};
    float spinEnabledImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        using O = FreeFallBehaviourInterfaceOutputs;
        // Reports the two flags nested in the parameters first, then the block's own.
        forEachFlagOf<FreeFallParameters>(base + offsetof(O, freeFallParameters), f);
        f(base + offsetof(O, spinEnabled));
    }
    QMBB_FLAG_CHECK(FreeFallBehaviourInterfaceOutputs)
};

struct alignas(16) HazardAwarenessBehaviourInterfaceData
{
    // The feedback outputs below have a value of the same name, which carries an importance; this
    // state has none.
    float hazardFreeTime = 0.0f; // seconds
    QMBB_NO_FLAGS(HazardAwarenessBehaviourInterfaceData)
};

struct alignas(16) HazardAwarenessBehaviourInterfaceFeedbackInputs
{
    Hazard predictedHazard;
    float predictedHazardImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        // The block has no bool of its own; what is reported comes from inside the Hazard.
        forEachFlagOf<Hazard>(base + offsetof(HazardAwarenessBehaviourInterfaceFeedbackInputs, predictedHazard), f);
    }
    QMBB_FLAG_CHECK(HazardAwarenessBehaviourInterfaceFeedbackInputs)
};

struct alignas(16) HazardAwarenessBehaviourInterfaceFeedbackOutputs
{
    Hazard predictedHazard;
    float hazardFreeTime = 0.0f;
    float hazardLevel = 0.0f;
    float predictedHazardImportance = 0.0f;
    float hazardFreeTimeImportance = 0.0f;
    float hazardLevelImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<Hazard>(base + offsetof(HazardAwarenessBehaviourInterfaceFeedbackOutputs, predictedHazard), f);
    }
    QMBB_FLAG_CHECK(HazardAwarenessBehaviourInterfaceFeedbackOutputs)
};

struct alignas(16) HazardAwarenessBehaviourInterfaceOutputs
{
    // Three slots, the same capacity as NearestPatches has.
    Environment::Patch hazardPatches[3];
    // How many slots are in use; it must stay within 0 to 3, as a larger count would lead a reader
    // past the array.
    int32_t numHazardPatches = 0;
    // This value and the next two have counterparts of the same name and type in the impact
    // predictor's inputs, where this one is noted as running from 0 to 1.
    float ignoreVerticalPredictionAmount = 0.0f;
    float probeSize = 0.0f; // metres
    bool ignoreAcceleration = false;
    float hazardPatchesImportance = 0.0f; // the patches with their count
    float ignoreVerticalPredictionAmountImportance = 0.0f;
    float probeSizeImportance = 0.0f;
    float ignoreAccelerationImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        using O = HazardAwarenessBehaviourInterfaceOutputs;
        // The walk gets only an offset and never sees numHazardPatches, so it covers all three
        // slots, used or not.
        forEachFlagOf<Environment::Patch[3]>(base + offsetof(O, hazardPatches), f);
        f(base + offsetof(O, ignoreAcceleration));
    }
    QMBB_FLAG_CHECK(HazardAwarenessBehaviourInterfaceOutputs)
};

// --- holding ---------------------------------------------------------------

// What the grab reports back to the hold and hold-action behaviours.
struct alignas(16) HoldBehaviourInterfaceFeedbackInputs
{
    QMP::Vector3 edgeOutNormal;
    float grabProgress = 0.0f;
    float holdTime = 0.0f; // seconds
    // Sixteen bits wide here and in the feedback outputs below; widening one alone would make the
    // two differ.
    int16_t numHoldingArms = 0;
    // Each arm has its own flag and its own importance, so one arm can be reported without the
    // other.
    bool armConstrained[2] = {};
    float edgeOutNormalImportance = 0.0f;
    float grabProgressImportance = 0.0f;
    float holdTimeImportance = 0.0f;
    float numHoldingArmsImportance = 0.0f;
    float armConstrainedImportance[2] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        // Passing the array type covers both arms with one call.
        forEachFlagOf<bool[2]>(base + offsetof(HoldBehaviourInterfaceFeedbackInputs, armConstrained), f);
    }
    QMBB_FLAG_CHECK(HoldBehaviourInterfaceFeedbackInputs)
};
using HoldActionBehaviourInterfaceFeedbackInputs = HoldBehaviourInterfaceFeedbackInputs;

// The hold-action name is an alias of this very type, as it is for the feedback inputs, so a field
// added for one behaviour appears in the other too.
struct alignas(16) HoldBehaviourInterfaceFeedbackOutputs
{
    int16_t numHoldingArms = 0;
    float numHoldingArmsImportance = 0.0f;
    QMBB_NO_FLAGS(HoldBehaviourInterfaceFeedbackOutputs)
};
using HoldActionBehaviourInterfaceFeedbackOutputs = HoldBehaviourInterfaceFeedbackOutputs;

// GrabDetectionParams by position: maxChestDistance (m), minEdgeLength (m),
// minEdgeAngle (rad), maxTiltAngle (rad), minMass (kg), minVolume (m³),
// minQuality. GrabEnableConditions: lyingElevation (rad), minVerticalSpeed,
// maxFallSpeed (m/s), supportThreshold, supportTimerLimit (s).
// GrabFailureConditions: maxOffSideTime, maxReachTime, retryPause (s).
// GrabAliveParams: pullFraction, supportStrength.
struct alignas(16) HoldBehaviourInterfaceOutputs
{
    GrabControl grabControl;
    GrabDetectionParams grabDetectionParams;
    GrabEnableConditions grabEnableConditions;
    // Four 32-bit words under a single importance, given as a whole. The hold-action outputs have
    // no such field.
    uint32_t filterData[4] = {};
    GrabFailureConditions grabFailureConditions;
    GrabAliveParams grabAliveParams;
    float holdPhaseFraction = 0.0f;
    float turnAwayLimit = 0.0f;
    // Given per arm, each with its own importance, unlike the grab parameter groups above, which
    // have one importance each.
    float armEnableAmount[2] = {};
    float grabControlImportance = 0.0f;
    float grabDetectionParamsImportance = 0.0f;
    float grabEnableConditionsImportance = 0.0f;
    float filterDataImportance = 0.0f;
    float grabFailureConditionsImportance = 0.0f;
    float grabAliveParamsImportance = 0.0f;
    float holdPhaseFractionImportance = 0.0f;
    float turnAwayLimitImportance = 0.0f;
    float armEnableAmountImportance[2] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<GrabControl>(base + offsetof(HoldBehaviourInterfaceOutputs, grabControl), f);
    }
    QMBB_FLAG_CHECK(HoldBehaviourInterfaceOutputs)
};

// Close to the hold outputs but not interchangeable with them: filterData is absent and
// ignoreEnableConditions is added, so the offsets differ from grabFailureConditions on.
struct alignas(16) HoldActionBehaviourInterfaceOutputs
{
    GrabControl grabControl;
    GrabDetectionParams grabDetectionParams;
    GrabEnableConditions grabEnableConditions;
    GrabFailureConditions grabFailureConditions;
    GrabAliveParams grabAliveParams;
    float holdPhaseFraction = 0.0f;
    float turnAwayLimit = 0.0f;
    float armEnableAmount[2] = {};
    bool ignoreEnableConditions = false;
    float grabControlImportance = 0.0f;
    float grabDetectionParamsImportance = 0.0f;
    float grabEnableConditionsImportance = 0.0f;
    float grabFailureConditionsImportance = 0.0f;
    float grabAliveParamsImportance = 0.0f;
    float holdPhaseFractionImportance = 0.0f;
    float turnAwayLimitImportance = 0.0f;
    float armEnableAmountImportance[2] = {};
    float ignoreEnableConditionsImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        using O = HoldActionBehaviourInterfaceOutputs;
        forEachFlagOf<GrabControl>(base + offsetof(O, grabControl), f);
        // The block's own flag, which the hold outputs lack, comes after those inside GrabControl.
        f(base + offsetof(O, ignoreEnableConditions));
    }
    QMBB_FLAG_CHECK(HoldActionBehaviourInterfaceOutputs)
};

// The game's edges, kept by the hold-action update; the framework clears
// user inputs after every step, so the list holds what the game offered in
// the step.
struct alignas(16) HoldActionBehaviourInterfaceUserInputs
{
    Edge edges[10];
    // There is no count of edges, so these ten importances are the only mark of which slots were
    // filled.
    float edgesImportance[10] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<Edge[10]>(base + offsetof(HoldActionBehaviourInterfaceUserInputs, edges), f);
    }
    QMBB_FLAG_CHECK(HoldActionBehaviourInterfaceUserInputs)
};
// Ten edges and 40 bytes of importances, rounded up to a multiple of 16: at 96 bytes an edge that
// is 960 + 40 = 1000, hence 1008.
static_assert(sizeof(HoldActionBehaviourInterfaceUserInputs) == 1008, "stored layout");

// --- shielding and reaching ------------------------------------------------

// Poses in output order (arms 0 and 1, head, spine, legs 0 and 1).
struct alignas(16) ShieldBehaviourInterfaceOutputs
{
    PoseData poses[6];
    BalancePoseParameters poseParameters;
    // Three floats sharing one importance, whereas each of the six poses has its own.
    float shieldParameters[3] = {};
    float shieldTimeLimit = 0.0f; // seconds
    float shieldAmount = 0.0f;
    float posesImportance[6] = {};
    float poseParametersImportance = 0.0f;
    float shieldParametersImportance = 0.0f;
    float shieldTimeLimitImportance = 0.0f;
    float shieldAmountImportance = 0.0f;
    QMBB_NO_FLAGS(ShieldBehaviourInterfaceOutputs)
};
// The 15 floats after the pose parameters take 60 bytes, and the alignment pads the end. The
// assert catches a change of size only; swapping two floats passes it and still changes the stored
// layout.
static_assert(sizeof(ShieldBehaviourInterfaceOutputs) == 880, "stored layout");

struct alignas(16) ShieldActionBehaviourInterfaceOutputs
{
    PoseData poses[6];
    BalancePoseParameters poseParameters;
    // The shield management's inputs take a direction, a time limit and an amount. This block
    // carries all three, the one above only the last two.
    QMP::Vector3 shieldDirection;
    // Amount comes before time limit here, the reverse of the block above, and the importances
    // follow suit, so the two must be copied by name and not by position.
    float shieldAmount = 0.0f;
    float shieldTimeLimit = 0.0f; // seconds
    // One byte, followed by three of padding, because the float importances after it are aligned
    // to four.
    bool shieldActionActive = false;
    float posesImportance[6] = {};
    float poseParametersImportance = 0.0f;
    float shieldDirectionImportance = 0.0f;
    float shieldAmountImportance = 0.0f;
    float shieldTimeLimitImportance = 0.0f;
    float shieldActionActiveImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(ShieldActionBehaviourInterfaceOutputs, shieldActionActive));
    }
    QMBB_FLAG_CHECK(ShieldActionBehaviourInterfaceOutputs)
};
static_assert(sizeof(ShieldActionBehaviourInterfaceOutputs) == 896, "stored layout");

struct alignas(16) ReachForWorldBehaviourInterfaceOutputs
{
    LimbControl armLimbControl[2];
    ReachWorldParameters armReachParameters[2];
    LookRequest lookRequest;
    float spineStrengthScale = 0.0f;
    float armLimbControlImportance[2] = {};
    float armReachParametersImportance[2] = {};
    float lookRequestImportance = 0.0f;
    float spineStrengthScaleImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        // Only the reach parameters are walked; the limb controls and the look request report no
        // flags here.
        forEachFlagOf<ReachWorldParameters[2]>(base + offsetof(ReachForWorldBehaviourInterfaceOutputs, armReachParameters),
                                               f);
    }
    QMBB_FLAG_CHECK(ReachForWorldBehaviourInterfaceOutputs)
};
static_assert(sizeof(ReachForWorldBehaviourInterfaceOutputs) == 704, "stored layout");

// The five feedback values of the shield management, and whether the
// character holds on or falls (then it does not shield).
struct alignas(16) ShieldBehaviourInterfaceFeedbackInputs
{
    // Each of the five values has its own importance at the same index.
    float shieldFeedback[5] = {};
    bool holdOrFallActive = false;
    float shieldFeedbackImportance[5] = {};
    float holdOrFallActiveImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(ShieldBehaviourInterfaceFeedbackInputs, holdOrFallActive));
    }
    QMBB_FLAG_CHECK(ShieldBehaviourInterfaceFeedbackInputs)
};

// Where the body is (the hazard direction is measured from it), and the
// shield management's second to fourth feedback values.
struct alignas(16) ShieldActionBehaviourInterfaceFeedbackInputs
{
    QMP::Vector3 bodyPosition;
    // Shifted by one against the five-value block above: elements 0, 1 and 2 here are elements 1,
    // 2 and 3 there.
    float shieldFeedback[3] = {};
    float bodyPositionImportance = 0.0f;
    float shieldFeedbackImportance[3] = {};
    QMBB_NO_FLAGS(ShieldActionBehaviourInterfaceFeedbackInputs)
};
// The position and seven floats, with the end padded to a multiple of 16.
static_assert(sizeof(ShieldActionBehaviourInterfaceFeedbackInputs) == 48, "stored layout");

struct alignas(16) ReachForWorldBehaviourInterfaceFeedbackInputs
{
    // Each arm's distance has its own importance, which tells a distance of 0 from one that was
    // not reported.
    float armDistanceToTarget[2] = {}; // metres
    float armDistanceToTargetImportance[2] = {};
    QMBB_NO_FLAGS(ReachForWorldBehaviourInterfaceFeedbackInputs)
};

struct alignas(16) ReachForBodyBehaviourInterfaceFeedbackInputs
{
    float reachForBodyFeedback = 0.0f; // the body frame's reach-for-body value
    float reachForBodyFeedbackImportance = 0.0f;
    QMBB_NO_FLAGS(ReachForBodyBehaviourInterfaceFeedbackInputs)
};

// The per-arm requests go to the root's feedback step (no module reads
// them); the settings are eleven 32-bit values per arm.
struct alignas(16) ReachForBodyBehaviourInterfaceOutputs
{
    ReachForBodyRequest targets[2];
    QMP::Matrix34 armReactionPoses[2]; // each arm's reach-reaction pose (the behaviour's target frame)
    // At eleven 32-bit values an arm, the pair takes 88 bytes; each arm's set is given as a whole
    // under one importance.
    ReachBodyParameters armReachSettings[2];
    // Two bytes, padded to the next multiple of four before the importances begin.
    bool armReachFlags[2] = {};
    float targetsImportance[2] = {};
    float armReactionPosesImportance[2] = {};
    float armReachSettingsImportance[2] = {};
    float armReachFlagsImportance[2] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<bool[2]>(base + offsetof(ReachForBodyBehaviourInterfaceOutputs, armReachFlags), f);
    }
    QMBB_FLAG_CHECK(ReachForBodyBehaviourInterfaceOutputs)
};
// Growth in any of the nested types also shows up here, as they are held by value.
static_assert(sizeof(ReachForBodyBehaviourInterfaceOutputs) == 416, "stored layout");


} // namespace QMBipedBehaviours
