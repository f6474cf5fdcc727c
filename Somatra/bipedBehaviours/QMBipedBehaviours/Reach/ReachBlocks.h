#pragma once

// The blocks of the reach modules: an arm reaching for a point on the
// character's own body or for a point in the world, and the reactions of the
// limb that carries a touched point (it moves out of the way or toward the
// reaching hand). Every value has its importance after all the values, in
// the same order.

#include "QMBipedBehaviours/Network/BlockFlags.h"
#include "QMBipedBehaviours/Limbs/LimbMotionBlocks.h"
#include "QMBipedBehaviours/Network/ValueTypes.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace QMBipedBehaviours {

// A point on the body surface that a hand is to reach.
struct alignas(16) ReachBodyTarget
{
    QMP::Vector3 position; // world
    QMP::Vector3 normal;   // world, unit, the surface's outward normal
    int32_t limbIndex = 0; // body limb index of the limb carrying the point
    int32_t onLimb = 0;    // non-zero: the point lies on that limb, which reacts
    // A value smaller than the one the reaching arm last took marks a new
    // request: the reach starts over.
    float requestAge = 0.0f;
    // 0 reach once the carrying limb's reaction has settled, 1 with the chest
    // and pelvis turned and the pelvis lowered, 2 with only the chest turned.
    int32_t reachMode = 0;

    QMBB_NO_FLAGS(ReachBodyTarget)
};
static_assert(sizeof(ReachBodyTarget) == 48, "stored layout");

// The timing and drive settings of one arm's reach for the body.
struct ReachBodyParameters
{
    float reachTolerance = 0.0f;  // metres: the hand counts as arrived within it
    float maxReachTime = 0.0f;    // s
    float holdTime = 0.0f;        // s, staying once there
    float timeoutFadeTime = 0.0f; // s
    float doneFadeTime = 0.0f;    // s
    float maxStrengthScale = 0.0f; // 0..1: the release never falls below 1 minus it
    float maxSpeed = 0.0f;         // m/s: how far the position target may lead the hand
    float swivel = 0.0f;           // -1..1; outside asks for the automatic swivel
    float clearanceScale = 0.0f;   // of the body's clearance value
    float surfaceOffset = 0.0f;    // metres into the surface along the normal
    int32_t controlIndex = 0;      // handed on to the limb control

    QMBB_NO_FLAGS(ReachBodyParameters)
};
static_assert(sizeof(ReachBodyParameters) == 11 * 4, "eleven 32-bit values");

// The reach-for-body states.
enum ReachBodyState : int32_t
{
    kReachWaiting = 0,
    kReachReaching = 1,
    kReachAtTarget = 2,
    kReachTimedOut = 3,
    kReachDone = 4,
    kReachIdle = 5
};

// The values of ReachWorldParameters the reach-for-world module reads, by
// word; the fourth bool is `useBodyTarget`.
namespace reachworld {
constexpr int kBodyTarget = 4; // three words
constexpr int kSwivel = 8;
constexpr int kChestRotationAmount = 9;
constexpr int kPelvisRotationAmount = 10;
constexpr int kChestTranslationAmount = 11;
constexpr int kPelvisTranslationAmount = 12;
constexpr int kClearanceScale = 13;
constexpr int kRequestImminence = 14;
constexpr int kMaxReachScale = 15;
constexpr int kUseBodyTarget = 3; // flag index
inline QMP::Vector3 bodyTarget(const ReachWorldParameters& p)
{
    return {p.words[kBodyTarget], p.words[kBodyTarget + 1], p.words[kBodyTarget + 2]};
}
} // namespace reachworld

// --- reach for a body part ---------------------------------------------------

struct alignas(16) ArmReachForBodyPartData
{
    QMP::Matrix34 pelvisTM;  // refreshed by the feedback while the body is supported
    QMP::Matrix34 armRootTM; // refreshed with it
    ReachBodyTarget target;  // the request being served
    ReachBodyParameters parameters;
    float targetImportance = 0.0f; // 0: no request
    float supportAmount = 0.0f;
    float totalTime = 0.0f;    // s since the request began
    float reachingTime = 0.0f; // s spent moving toward the point
    float timeAtTarget = 0.0f; // s within the tolerance
    int32_t state = kReachWaiting;
    float releaseAmount = 0.0f; // 0..1; the drive is scaled by 1 minus it

    QMBB_NO_FLAGS(ArmReachForBodyPartData)
};
static_assert(sizeof(ArmReachForBodyPartData) == 256, "stored layout");

// How far the reacting arm still is from its reaction target.
struct alignas(16) ArmReachForBodyPartFeedbackInputs
{
    float reactionDistance = 0.0f; // metres
    float reactionDistanceImportance = 0.0f;

    QMBB_NO_FLAGS(ArmReachForBodyPartFeedbackInputs)
};

struct alignas(16) ArmReachForBodyPartInputs
{
    QMP::Matrix34 supportTM;
    QMP::Matrix34 pelvisTM;
    ReachBodyTarget target;
    QMP::Vector3 basePositions[2]; // the shoulders of arms 0 and 1
    QMP::Vector3 endPositions[2];  // their hands
    QMP::Vector3 midPositions[2];  // their elbows
    ReachBodyParameters parameters;
    float supportAmount = 0.0f; // 0..1
    bool unusedFlag = false;    // no junction feeds it
    bool reachEnabled = false;  // the reach-for-body behaviour wants this arm to reach
    float supportTMImportance = 0.0f;
    float pelvisTMImportance = 0.0f;
    float targetImportance = 0.0f;
    float basePositionsImportance[2] = {};
    float endPositionsImportance[2] = {};
    float midPositionsImportance[2] = {};
    float parametersImportance = 0.0f;
    float supportAmountImportance = 0.0f;
    float unusedFlagImportance = 0.0f;
    float reachEnabledImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(ArmReachForBodyPartInputs, unusedFlag));
        f(base + offsetof(ArmReachForBodyPartInputs, reachEnabled));
    }
    QMBB_FLAG_CHECK(ArmReachForBodyPartInputs)
};
static_assert(sizeof(ArmReachForBodyPartInputs) == 384, "stored layout");

struct alignas(16) ArmReachForBodyPartFeedbackOutputs
{
    DirectionRequest pelvisDirectionRequest;
    DirectionRequest chestDirectionRequest;
    RotationRequest pelvisRotationRequest; // never written
    TranslationRequest pelvisTranslationRequest;
    ReachBodyTarget target; // passed on to the reacting limbs
    float distanceToTarget = 0.0f; // metres
    float releaseAmount = 0.0f;
    int32_t state = kReachWaiting;
    float pelvisDirectionRequestImportance = 0.0f;
    float chestDirectionRequestImportance = 0.0f;
    float pelvisRotationRequestImportance = 0.0f;
    float pelvisTranslationRequestImportance = 0.0f;
    float targetImportance = 0.0f;
    float distanceToTargetImportance = 0.0f;
    float releaseAmountImportance = 0.0f;
    float stateImportance = 0.0f;

    QMBB_NO_FLAGS(ArmReachForBodyPartFeedbackOutputs)
};

using ArmReachForBodyPartOutputs = LimbMotionOutputs;

// --- reach for the world -----------------------------------------------------

struct alignas(16) ArmReachForWorldInputs
{
    LimbControl limbControl; // the ready-made reach control
    ReachWorldParameters reachParameters;
    QMP::Matrix34 supportTM;
    QMP::Matrix34 pelvisTM;
    float supportAmount = 0.0f;
    float limbControlImportance = 0.0f;
    float reachParametersImportance = 0.0f;
    float supportTMImportance = 0.0f;
    float pelvisTMImportance = 0.0f;
    float supportAmountImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<ReachWorldParameters>(base + offsetof(ArmReachForWorldInputs, reachParameters), f);
    }
    QMBB_FLAG_CHECK(ArmReachForWorldInputs)
};

struct alignas(16) ArmReachForWorldFeedbackOutputs
{
    DirectionRequest pelvisDirectionRequest;
    DirectionRequest chestDirectionRequest;
    TranslationRequest pelvisTranslationRequest;
    RotationRequest chestRotationRequest;
    TranslationRequest chestTranslationRequest;
    float distanceToTarget = 0.0f; // metres
    float pelvisDirectionRequestImportance = 0.0f;
    float chestDirectionRequestImportance = 0.0f;
    float pelvisTranslationRequestImportance = 0.0f;
    float chestRotationRequestImportance = 0.0f;
    float chestTranslationRequestImportance = 0.0f;
    float distanceToTargetImportance = 0.0f;

    QMBB_NO_FLAGS(ArmReachForWorldFeedbackOutputs)
};

using ArmReachForWorldOutputs = LimbMotionOutputs;

// --- reactions ---------------------------------------------------------------

struct alignas(16) ArmReachReactionInputs
{
    QMP::Matrix34 reactionPose;    // the hand's pose relative to the arm's root while reacting
    ReachBodyTarget armTargets[2]; // the requests served by arms 0 and 1
    QMP::Vector3 reachPoint;       // not read by the arm's reaction
    float supportAmount = 0.0f;    // not read by the arm's reaction
    float reactionPoseImportance = 0.0f;
    float armTargetsImportance[2] = {};
    float reachPointImportance = 0.0f;
    float supportAmountImportance = 0.0f;

    QMBB_NO_FLAGS(ArmReachReactionInputs)
};

struct alignas(16) ArmReachReactionOutputs
{
    LimbControl limbControl;
    float reactionDistance = 0.0f; // metres: the hand from its reaction target
    float limbControlImportance = 0.0f;
    float reactionDistanceImportance = 0.0f;

    QMBB_NO_FLAGS(ArmReachReactionOutputs)
};

// The leg's and the spine's reactions share one layout.
struct alignas(16) LimbReachReactionInputs
{
    ReachBodyTarget target;
    QMP::Vector3 reachPoint; // where the reaching hand's contact is
    float supportAmount = 0.0f;
    float targetImportance = 0.0f;
    float reachPointImportance = 0.0f;
    float supportAmountImportance = 0.0f;

    QMBB_NO_FLAGS(LimbReachReactionInputs)
};
using LegReachReactionInputs = LimbReachReactionInputs;
using SpineReachReactionInputs = LimbReachReactionInputs;
using LegReachReactionOutputs = LimbMotionOutputs;
using SpineReachReactionOutputs = LimbMotionOutputs;

static_assert(std::is_trivially_copyable_v<ArmReachForBodyPartData> && std::is_standard_layout_v<ArmReachForBodyPartData>);
static_assert(std::is_trivially_copyable_v<ArmReachForBodyPartInputs> && std::is_standard_layout_v<ArmReachForBodyPartInputs>);
static_assert(std::is_trivially_copyable_v<ArmReachForBodyPartFeedbackOutputs>
              && std::is_standard_layout_v<ArmReachForBodyPartFeedbackOutputs>);
static_assert(std::is_trivially_copyable_v<ArmReachForWorldInputs> && std::is_standard_layout_v<ArmReachForWorldInputs>);
static_assert(std::is_trivially_copyable_v<ArmReachReactionInputs> && std::is_standard_layout_v<ArmReachReactionInputs>);
static_assert(std::is_trivially_copyable_v<LimbReachReactionInputs> && std::is_standard_layout_v<LimbReachReactionInputs>);


} // namespace QMBipedBehaviours
