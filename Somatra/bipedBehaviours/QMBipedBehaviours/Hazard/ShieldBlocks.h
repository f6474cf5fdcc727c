#pragma once

// The blocks of the shield management (under the hazard management) and of
// the shield and shield-action behaviour interfaces' own state. The
// interfaces' outputs and feedback inputs, which other modules' wirings
// read, are in HazardInterfaceBlocks.h.

#include "QMBipedBehaviours/Network/BlockFlags.h"
#include "QMBipedBehaviours/Network/ValueTypes.h"

#include "QMP/Matrix34.h"

#include <cstddef>
#include <cstdint>

namespace QMBipedBehaviours {

// --- shield management -----------------------------------------------------

struct alignas(16) ShieldManagementData
{
    float twistAngle = 0.0f;    // radians, the signed twist of the last shielding step
    float shieldingTime = 0.0f; // seconds since the shield or hold phase began; 0 when idle
    QMBB_NO_FLAGS(ShieldManagementData)
};

// The body balance's support frame, which the body turns away from the
// hazard in while it stands.
struct alignas(16) ShieldManagementFeedbackInputs
{
    QMP::Matrix34 balanceState;
    float balanceStateImportance = 0.0f;
    QMBB_NO_FLAGS(ShieldManagementFeedbackInputs)
};

// What the shield and shield-action interfaces read back: the twist of the
// last shielding step, the hazard's bearing in the shielding frame (radians),
// the shield weight, the same weight while no chest frame is known, and
// whether one is (1.0 or 0.0).
struct alignas(16) ShieldManagementFeedbackOutputs
{
    float twistAngle = 0.0f;
    float hazardBearing = 0.0f;
    float shieldWeight = 0.0f;
    float shieldWeightNoFrame = 0.0f;
    float hasFrame = 0.0f;
    float twistAngleImportance = 0.0f;
    float hazardBearingImportance = 0.0f;
    float shieldWeightImportance = 0.0f;
    float shieldWeightNoFrameImportance = 0.0f;
    float hasFrameImportance = 0.0f;
    QMBB_NO_FLAGS(ShieldManagementFeedbackOutputs)
};

// One chest rotation request per spine (this network has one).
struct alignas(16) ShieldManagementOutputs
{
    RotationRequest spineShield[1];
    float spineShieldImportance[1] = {};
    QMBB_NO_FLAGS(ShieldManagementOutputs)
};

// --- shield and shield-action interfaces ------------------------------------

// The body pose cached from the behaviour's animation input, one pose and
// weight per limb in body order (arms 0 and 1, head, legs 0 and 1, spine).
struct alignas(16) ShieldBehaviourInterfaceData
{
    PoseData cachedPoses[6];
    float cachedWeights[6] = {};
    QMBB_NO_FLAGS(ShieldBehaviourInterfaceData)
};

struct alignas(16) ShieldActionBehaviourInterfaceData
{
    PoseData cachedPoses[6];
    float cachedWeights[6] = {};
    QMBB_NO_FLAGS(ShieldActionBehaviourInterfaceData)
};

// Whether the shield management acts on the shield behaviour's request.
struct alignas(16) ShieldBehaviourInterfaceFeedbackOutputs
{
    bool isShielding = false;
    float isShieldingImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(ShieldBehaviourInterfaceFeedbackOutputs, isShielding));
    }
    QMBB_FLAG_CHECK(ShieldBehaviourInterfaceFeedbackOutputs)
};

QMBB_STORED_LAYOUT(ShieldManagementData, 16)
QMBB_STORED_LAYOUT(ShieldManagementFeedbackInputs, 80)
QMBB_STORED_LAYOUT(ShieldManagementFeedbackOutputs, 48)
QMBB_STORED_LAYOUT(ShieldManagementOutputs, 64)
QMBB_STORED_LAYOUT(ShieldBehaviourInterfaceData, 800)
QMBB_STORED_LAYOUT(ShieldActionBehaviourInterfaceData, 800)
QMBB_STORED_LAYOUT(ShieldBehaviourInterfaceFeedbackOutputs, 16)

} // namespace QMBipedBehaviours
