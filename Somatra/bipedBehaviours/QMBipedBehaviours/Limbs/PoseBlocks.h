#pragma once

// The blocks of the limb pose modules (the behaviours' pose targets turned
// into an ordinary and a high-priority limb control) and of the arm's
// placement module (a hand put flat on a surface). Every value has its
// importance after all the values, in the same order.

#include "QMBipedBehaviours/Network/BlockFlags.h"
#include "QMBipedBehaviours/Network/ValueTypes.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace QMBipedBehaviours {

// One layout for the arm, leg and spine poses.
struct alignas(16) LimbPoseInputs
{
    PoseData pose;             // priority blend of the ordinary pose sources
    PoseData highPriorityPose; // the winner of the overriding sources
    float poseImportance = 0.0f;
    float highPriorityPoseImportance = 0.0f;

    QMBB_NO_FLAGS(LimbPoseInputs)
};
static_assert(sizeof(LimbPoseInputs) == 272, "stored layout");

struct alignas(16) LimbPoseOutputs
{
    LimbControl limbControl;             // the weakest entry of the limb's merge
    LimbControl highPriorityLimbControl; // its strongest entry
    float limbControlImportance = 0.0f;
    float highPriorityLimbControlImportance = 0.0f;

    QMBB_NO_FLAGS(LimbPoseOutputs)
};

using ArmPoseInputs = LimbPoseInputs;
using LegPoseInputs = LimbPoseInputs;
using ArmPoseOutputs = LimbPoseOutputs;
using LegPoseOutputs = LimbPoseOutputs;

// A leading byte nothing uses, the latched reach flag, the rest reserved so
// that the stored record keeps its 32 bytes.
struct alignas(16) ArmPlacementData
{
    uint8_t leadingByte = 0;
    bool inReach = false; // the point has been within reach since the module was enabled
    uint8_t reserved[30] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(ArmPlacementData, inReach));
    }
    QMBB_FLAG_CHECK(ArmPlacementData)
};
static_assert(sizeof(ArmPlacementData) == 32, "stored layout");

struct alignas(16) ArmPlacementInputs
{
    SpatialTarget target;       // the surface point where the hand should rest
    float maxReachScale = 0.0f; // of the chain length; 1 when its importance is 0
    float swivel = 0.0f;        // -1..1, applied only with an importance above 0
    float placementParam1 = 0.0f; // wired, not read
    float targetImportance = 0.0f;
    float maxReachScaleImportance = 0.0f;
    float swivelImportance = 0.0f;
    float placementParam1Importance = 0.0f;

    QMBB_NO_FLAGS(ArmPlacementInputs)
};

struct alignas(16) ArmPlacementOutputs
{
    LimbControl limbControl;
    float endJointRelaxation = 0.0f; // 0..0.99, how loose the wrist may be
    float limbControlImportance = 0.0f;
    float endJointRelaxationImportance = 0.0f;

    QMBB_NO_FLAGS(ArmPlacementOutputs)
};

static_assert(std::is_trivially_copyable_v<LimbPoseInputs> && std::is_standard_layout_v<LimbPoseInputs>);
static_assert(std::is_trivially_copyable_v<LimbPoseOutputs> && std::is_standard_layout_v<LimbPoseOutputs>);
static_assert(std::is_trivially_copyable_v<ArmPlacementData> && std::is_standard_layout_v<ArmPlacementData>);
static_assert(std::is_trivially_copyable_v<ArmPlacementInputs> && std::is_standard_layout_v<ArmPlacementInputs>);
static_assert(std::is_trivially_copyable_v<ArmPlacementOutputs> && std::is_standard_layout_v<ArmPlacementOutputs>);


} // namespace QMBipedBehaviours
