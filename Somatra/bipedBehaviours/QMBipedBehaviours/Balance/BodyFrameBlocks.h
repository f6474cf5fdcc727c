#pragma once

// The blocks of the body frame and its four children: the whole-body state
// gathered from the limbs, the body balance's frames, pose and stepping
// state, the support polygon module, and the balance assistant's view of
// the pelvis and feet. Every value has its importance after all the values,
// in the same order (one per element for arrays).

#include "QMBipedBehaviours/Network/BlockFlags.h"
#include "QMBipedBehaviours/Limbs/LimbBlocks.h"
#include "QMBipedBehaviours/Limbs/LimbSupportBlocks.h"
#include "QMBipedBehaviours/Reach/ReachBlocks.h"
#include "QMBipedBehaviours/Reach/ReachForBodyBlocks.h"
#include "QMBipedBehaviours/Balance/SupportPolygon.h"
#include "QMBipedBehaviours/Network/ValueTypes.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace QMBipedBehaviours {

// The spine's leading feedback record as the body frame passes it on: six
// vectors, the fifth the chest velocity.
struct alignas(16) SpineLeadingFeedback
{
    QMP::Vector3 vectors[6];

    const QMP::Vector3& chestVelocity() const { return vectors[4]; }
};

// --- BodyFrame -------------------------------------------------------------

struct alignas(16) BodyFrameData
{
    BodyMotion chestMotion; // the working copy of the chest's motion

    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<BodyFrameData>(bytes); }
};

struct alignas(16) BodyFrameInputs
{
    float impactSpeed = 0.0f; // m/s
    float impactSpeedImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<BodyFrameInputs>(bytes); }
};

struct alignas(16) BodyFrameFeedbackInputs
{
    SpineLeadingFeedback spineFeedback;
    DynamicState bodyDynamicState; // the sum over all limbs
    DynamicState spineDynamicState;
    DynamicState legDynamicStates[2];
    QMP::Matrix34 legEndTM; // averages of the ends
    QMP::Matrix34 armEndTM;
    QMP::Matrix34 limbEndTM;
    QMP::Matrix34 chestTM;
    QMP::Matrix34 pelvisTM;
    QMP::Vector3 legSupportCentre;
    QMP::Vector3 armSupportCentre;
    QMP::Vector3 supportCentre;
    QMP::Vector3 centreOfShoulders;
    QMP::Vector3 centreOfHips;
    QMP::Vector3 unfedVector; // nothing feeds it
    float maxLegSupportedTime = 0.0f;
    bool anyLegSupported = false;
    bool spineInContact = false;
    bool nonFootContact = false;
    bool anyPartInContact = false;
    float spineFeedbackImportance = 0.0f;
    float bodyDynamicStateImportance = 0.0f;
    float spineDynamicStateImportance = 0.0f;
    float legDynamicStatesImportance[2] = {};
    float legEndTMImportance = 0.0f;
    float armEndTMImportance = 0.0f;
    float limbEndTMImportance = 0.0f;
    float chestTMImportance = 0.0f;
    float pelvisTMImportance = 0.0f;
    float legSupportCentreImportance = 0.0f;
    float armSupportCentreImportance = 0.0f;
    float supportCentreImportance = 0.0f;
    float centreOfShouldersImportance = 0.0f;
    float centreOfHipsImportance = 0.0f;
    float unfedVectorImportance = 0.0f;
    float maxLegSupportedTimeImportance = 0.0f;
    float anyLegSupportedImportance = 0.0f;
    float spineInContactImportance = 0.0f;
    float nonFootContactImportance = 0.0f;
    float anyPartInContactImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        using S = BodyFrameFeedbackInputs;
        f(base + offsetof(S, anyLegSupported));
        f(base + offsetof(S, spineInContact));
        f(base + offsetof(S, nonFootContact));
        f(base + offsetof(S, anyPartInContact));
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<BodyFrameFeedbackInputs>(bytes); }
};

struct alignas(16) BodyFrameFeedbackOutputs
{
    BodyMotion bodyMotion;
    BodyMotion chestMotion;
    QMP::Vector3 comOffsetFromSupport;
    QMP::Vector3 unwrittenVector; // nothing writes it
    float impactSpeed = 0.0f;
    float supportAmount = 0.0f; // 0..1
    float bodyMotionImportance = 0.0f;
    float chestMotionImportance = 0.0f;
    float comOffsetFromSupportImportance = 0.0f;
    float unwrittenVectorImportance = 0.0f;
    float impactSpeedImportance = 0.0f;
    float supportAmountImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<BodyFrameFeedbackOutputs>(bytes); }
};

struct alignas(16) BodyFrameOutputs
{
    RotationRequest balanceRotationRequest;
    float balanceRotationRequestImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<BodyFrameOutputs>(bytes); }
};

// --- BodyBalance -----------------------------------------------------------
// Per-limb arrays are indexed legs 0 and 1, then arms 0 and 1.

struct alignas(16) BodyBalanceInputs
{
    BalanceParameters balanceParameters;
    QMP::Matrix34 balancePoseTM; // the wanted pelvis in the balance frame (y of the translation: height)
    QMP::Matrix34 chestPoseTM;   // the chest relative to the pelvis
    QMP::Matrix34 legPoseTMs[2]; // each foot in the support frame
    BalancePoseLimits poseLimits;
    FootAlignmentLimits footAlignment;
    bool supportWithLegs = false;
    bool supportWithArms = false;
    bool stepWithLegs = false;
    bool stepWithArms = false;
    float balanceParametersImportance = 0.0f;
    float balancePoseTMImportance = 0.0f;
    float chestPoseTMImportance = 0.0f;
    float legPoseTMsImportance[2] = {};
    float poseLimitsImportance = 0.0f;
    float footAlignmentImportance = 0.0f;
    float supportWithLegsImportance = 0.0f;
    float supportWithArmsImportance = 0.0f;
    float stepWithLegsImportance = 0.0f;
    float stepWithArmsImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        using S = BodyBalanceInputs;
        forEachFlagOf<BalancePoseLimits>(base + offsetof(S, poseLimits), f);
        forEachFlagOf<FootAlignmentLimits>(base + offsetof(S, footAlignment), f);
        f(base + offsetof(S, supportWithLegs));
        f(base + offsetof(S, supportWithArms));
        f(base + offsetof(S, stepWithLegs));
        f(base + offsetof(S, stepWithArms));
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<BodyBalanceInputs>(bytes); }
};

struct alignas(16) BodyBalanceFeedbackInputs
{
    SupportPolygonShape supportPolygon;
    LimbContact endContacts[4];
    QMP::Matrix34 unfedTMs[2]; // nothing feeds them
    QMP::Matrix34 endTMs[4];
    LimbPartState endPartStates[4];
    float supportAmounts[4] = {};
    float endSupportAmounts[4] = {};
    float stepLengths[4] = {};
    float pelvisDrop = 0.0f; // metres
    float legSolveValue = 0.0f;
    bool supportForced = false;
    bool isStepping[4] = {};
    bool anyStepToTarget = false;
    bool anyStepLimited = false;
    float supportPolygonImportance = 0.0f;
    float endContactsImportance[4] = {};
    float unfedTMsImportance[2] = {};
    float endTMsImportance[4] = {};
    float endPartStatesImportance[4] = {};
    float supportAmountsImportance[4] = {};
    float endSupportAmountsImportance[4] = {};
    float stepLengthsImportance[4] = {};
    float pelvisDropImportance = 0.0f;
    float legSolveValueImportance = 0.0f;
    float supportForcedImportance = 0.0f;
    float isSteppingImportance[4] = {};
    float anyStepToTargetImportance = 0.0f;
    float anyStepLimitedImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        using S = BodyBalanceFeedbackInputs;
        forEachFlagOf<SupportPolygonShape>(base + offsetof(S, supportPolygon), f);
        forEachFlagOf<LimbContact[4]>(base + offsetof(S, endContacts), f);
        forEachFlagOf<LimbPartState[4]>(base + offsetof(S, endPartStates), f);
        f(base + offsetof(S, supportForced));
        forEachFlagOf<bool[4]>(base + offsetof(S, isStepping), f);
        f(base + offsetof(S, anyStepToTarget));
        f(base + offsetof(S, anyStepLimited));
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<BodyBalanceFeedbackInputs>(bytes); }
};

struct alignas(16) BodyBalanceFeedbackOutputs
{
    QMP::Matrix34 supportTM;
    QMP::Vector3 supportVelocity; // m/s
    float balanceAmount = 0.0f;   // 0..1
    bool someLimbStepping = false;
    float supportTMImportance = 0.0f;
    float supportVelocityImportance = 0.0f;
    float balanceAmountImportance = 0.0f;
    float someLimbSteppingImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(BodyBalanceFeedbackOutputs, someLimbStepping));
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<BodyBalanceFeedbackOutputs>(bytes); }
};

struct alignas(16) BodyBalanceOutputs
{
    QMP::Matrix34 pelvisTM;      // for the legs' support
    QMP::Matrix34 chestTM;       // for the arms' support
    QMP::Matrix34 supportTM;     // for the steps and reaches
    QMP::Matrix34 spineTargetTM; // the pelvis target in the support frame
    RotationRequest assistanceRotationRequest;
    QMP::Vector3 groundVelocity;
    QMP::Vector3 desiredVelocity;
    QMP::Vector3 stepTargets[4];
    QMP::Vector3 groundNormal;
    float legSupportStrengthScale = 0.0f;
    float armSupportStrengthScale = 0.0f;
    float legSupportStrengths[2] = {};
    float armSupportStrengths[2] = {};
    float spineStrengthScale = 0.0f;
    bool stepNow[4] = {};
    bool stepRecommended = false;
    bool armSwingRequested = false;
    bool armSpinRequested = false;
    float pelvisTMImportance = 0.0f;
    float chestTMImportance = 0.0f;
    float supportTMImportance = 0.0f;
    float spineTargetTMImportance = 0.0f;
    float assistanceRotationRequestImportance = 0.0f;
    float groundVelocityImportance = 0.0f;
    float desiredVelocityImportance = 0.0f;
    float stepTargetsImportance[4] = {};
    float groundNormalImportance = 0.0f;
    float legSupportStrengthScaleImportance = 0.0f;
    float armSupportStrengthScaleImportance = 0.0f;
    float legSupportStrengthsImportance[2] = {};
    float armSupportStrengthsImportance[2] = {};
    float spineStrengthScaleImportance = 0.0f;
    float stepNowImportance[4] = {};
    float stepRecommendedImportance = 0.0f;
    float armSwingRequestedImportance = 0.0f;
    float armSpinRequestedImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        using S = BodyBalanceOutputs;
        forEachFlagOf<bool[4]>(base + offsetof(S, stepNow), f);
        f(base + offsetof(S, stepRecommended));
        f(base + offsetof(S, armSwingRequested));
        f(base + offsetof(S, armSpinRequested));
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<BodyBalanceOutputs>(bytes); }
};

struct alignas(16) BodyBalanceData
{
    QMP::Matrix34 balanceFrame; // x forward, y up (against balanceDown), z side; translation the support point
    QMP::Matrix34 supportFrame; // y the world up, x forward; translation the support point
    QMP::Matrix34 poseTM;       // the pelvis pose in the balance frame after tracking and limits
    QMP::Vector3 balanceDown;   // unit, the leaning down direction
    QMP::Vector3 groundNormal;
    QMP::Vector3 contactCentre;
    QMP::Vector3 forwardRate;
    QMP::Vector3 groundVelocity;
    QMP::Vector3 groundVelocityRate;
    QMP::Vector3 rawGroundVelocity;
    QMP::Vector3 groundAcceleration;
    QMP::Vector3 groundAccelerationRate;
    QMP::Vector3 comVelocity;
    QMP::Vector3 relativeComVelocity; // horizontal, over the ground
    QMP::Vector3 posePosition;
    QMP::Vector3 poseRotation; // rotation vector
    QMP::Vector3 poseVelocity;
    QMP::Vector3 initialPosePosition;
    QMP::Vector3 poseRotationRate;
    float balanceAmount = 0.0f;
    int32_t stepCount = 0;
    float timeSinceStep = 0.0f; // seconds
    float supportEnabled[4] = {};
    float stepEnabled[4] = {};
    float armSupportStrengthRates[2] = {};
    float assistanceTimer = 0.0f; // seconds
    float comOffsetSide = 0.0f;   // signed squares of the normalised offset
    float comOffsetForward = 0.0f;
    float supportWeights[4] = {};
    float supportPointWeights[4] = {};
    float legSolveLevel = 0.0f;
    float legSolveLevelRate = 0.0f;
    float supportStrengths[4] = {};
    float legSupportStrengthRates[2] = {};
    bool firstFeedback = false;
    bool poseTrackingStarted = false;
    bool stepWanted = false;
    bool firstUpdate = false;
    bool someLimbStepping = false;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        using S = BodyBalanceData;
        f(base + offsetof(S, firstFeedback));
        f(base + offsetof(S, poseTrackingStarted));
        f(base + offsetof(S, stepWanted));
        f(base + offsetof(S, firstUpdate));
        f(base + offsetof(S, someLimbStepping));
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<BodyBalanceData>(bytes); }
};

// --- SupportPolygon ----------------------------------------------------------
// The module's data and feedback outputs are SupportPolygonData and
// SupportPolygonFeedbackOutputs (SupportPolygon.h); its feedback inputs are
// the support points with the importance each arrived with, and the spine's
// support amount (a polygon that counts as fully supported at exactly 1).
using SupportPolygonFeedbackInputs = SupportPolygonInputs;

// --- BalanceAssistant --------------------------------------------------------

struct alignas(16) BalanceAssistantInputs
{
    QMP::Matrix34 spineTargetTM;
    BalanceAssistanceParameters assistanceParameters;
    float balanceAmount = 0.0f; // 0..1
    float spineTargetTMImportance = 0.0f;
    float assistanceParametersImportance = 0.0f;
    float balanceAmountImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<BalanceAssistanceParameters>(base + offsetof(BalanceAssistantInputs, assistanceParameters), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<BalanceAssistantInputs>(bytes); }
};

struct alignas(16) BalanceAssistantFeedbackInputs
{
    QMP::Matrix34 pelvisTM;
    QMP::Matrix34 legEndTMs[2];
    LimbPartState pelvisPartState;
    LimbPartState legEndPartStates[2];
    bool legIsStepping[2] = {};
    float pelvisTMImportance = 0.0f;
    float legEndTMsImportance[2] = {};
    float pelvisPartStateImportance = 0.0f;
    float legEndPartStatesImportance[2] = {};
    float legIsSteppingImportance[2] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        using S = BalanceAssistantFeedbackInputs;
        forEachFlagOf<LimbPartState>(base + offsetof(S, pelvisPartState), f);
        forEachFlagOf<LimbPartState[2]>(base + offsetof(S, legEndPartStates), f);
        forEachFlagOf<bool[2]>(base + offsetof(S, legIsStepping), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<BalanceAssistantFeedbackInputs>(bytes); }
};

// --- ReachForBody --------------------------------------------------------------

// The reach coordination's state: what each arm is reaching for, whether it
// may, and where the touching hands are.
struct alignas(16) ReachForBodyData
{
    QMP::Matrix34 handTMs[2]; // each arm's hand while it touches; the identity until then
    ReachBodyTarget targets[2]; // each arm's current target (world)
    QMP::Vector3 handPositions[2];
    QMP::Vector3 averageContactPosition; // grip- and weight-weighted mean of the touching hands
    ReachBodyParameters armParameters[2];
    float reachImportances[2] = {};
    float handWeights[2] = {};
    float handLoosenesses[2] = {}; // 0..1; the grip is 1 minus it
    float reachValues[2] = {};     // 0..1: how far the arm's reach has faded
    uint32_t contactCount = 0;     // touching hands
    float averageGrip = 0.0f;      // mean grip of the touching hands
    bool anyReaching = false;
    bool armActive[2] = {}; // decided only in the step an arm's target is new
    bool handTouching[2] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(ReachForBodyData, anyReaching));
        forEachFlagOf<bool[2]>(base + offsetof(ReachForBodyData, armActive), f);
        forEachFlagOf<bool[2]>(base + offsetof(ReachForBodyData, handTouching), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<ReachForBodyData>(bytes); }
};
static_assert(sizeof(ReachForBodyData) == 416, "stored layout");

// The brace hazard is the new target the coordination weighs against the
// reaching hands: the arm nearer to it stops reaching when both reach.
struct alignas(16) ReachForBodyInputs
{
    BraceHazard braceHazard;
    ReachBodyParameters armReachSettings[2];
    bool armReachFlags[2] = {};
    float braceHazardImportance = 0.0f;
    float armReachSettingsImportance[2] = {};
    float armReachFlagsImportance[2] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<BraceHazard>(base + offsetof(ReachForBodyInputs, braceHazard), f);
        forEachFlagOf<bool[2]>(base + offsetof(ReachForBodyInputs, armReachFlags), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<ReachForBodyInputs>(bytes); }
};

struct alignas(16) ReachForBodyFeedbackInputs
{
    LimbControl armBraceControls[2];
    // Each arm's request carried into the world by the root's feedback step
    // (no junction feeds it); its `timeSinceTarget` is 0 in the step the
    // request is new, and its importance is the arm's reach importance.
    ReachForBodyRequest armTargets[2];
    QMP::Matrix34 armEndTMs[2];
    QMP::Vector3 armBasePositions[2];
    float armDistancesToTarget[2] = {}; // metres
    float armReleaseAmounts[2] = {};    // 0..1
    int32_t armReachStates[2] = {};
    float armBraceControlsImportance[2] = {};
    float armTargetsImportance[2] = {};
    float armEndTMsImportance[2] = {};
    float armBasePositionsImportance[2] = {};
    float armDistancesToTargetImportance[2] = {};
    float armReleaseAmountsImportance[2] = {};
    float armReachStatesImportance[2] = {};

    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<ReachForBodyFeedbackInputs>(bytes); }
};

struct alignas(16) ReachForBodyFeedbackOutputs
{
    float reachForBodyFeedback = 0.0f; // 1 when every reaching arm has finished
    float reachForBodyFeedbackImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<ReachForBodyFeedbackOutputs>(bytes); }
};

struct alignas(16) ReachForBodyOutputs
{
    // 0 also the eyes' look; 1 the reaching arm's target, for the legs' and
    // the spine's reactions; 2 and 3 the arms'.
    ReachBodyTarget targets[4];
    QMP::Vector3 reachPoint; // the touching hands' average contact point; importance the average grip
    ReachBodyParameters parameters[2];
    bool reachEnabled[2] = {};
    float targetsImportance[4] = {};
    float reachPointImportance = 0.0f;
    float parametersImportance[2] = {};
    float reachEnabledImportance[2] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<bool[2]>(base + offsetof(ReachForBodyOutputs, reachEnabled), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<ReachForBodyOutputs>(bytes); }
};

QMBB_PLAIN_RECORD(BodyFrameData);
QMBB_PLAIN_RECORD(BodyFrameInputs);
QMBB_PLAIN_RECORD(BodyFrameFeedbackInputs);
QMBB_PLAIN_RECORD(BodyFrameFeedbackOutputs);
QMBB_PLAIN_RECORD(BodyFrameOutputs);
QMBB_PLAIN_RECORD(BodyBalanceInputs);
QMBB_PLAIN_RECORD(BodyBalanceFeedbackInputs);
QMBB_PLAIN_RECORD(BodyBalanceFeedbackOutputs);
QMBB_PLAIN_RECORD(BodyBalanceOutputs);
QMBB_PLAIN_RECORD(BodyBalanceData);
QMBB_PLAIN_RECORD(BalanceAssistantInputs);
QMBB_PLAIN_RECORD(BalanceAssistantFeedbackInputs);
QMBB_PLAIN_RECORD(ReachForBodyData);
QMBB_PLAIN_RECORD(ReachForBodyInputs);
QMBB_PLAIN_RECORD(ReachForBodyFeedbackInputs);
QMBB_PLAIN_RECORD(ReachForBodyFeedbackOutputs);
QMBB_PLAIN_RECORD(ReachForBodyOutputs);

} // namespace QMBipedBehaviours
