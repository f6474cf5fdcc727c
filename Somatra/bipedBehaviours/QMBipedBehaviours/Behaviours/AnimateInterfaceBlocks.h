#pragma once

// The animate interface's blocks: the pose the behaviour asks for, per limb
// in body order, and what the interface passes on.

#include "QMBipedBehaviours/Network/BlockFlags.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"
#include "QMBipedBehaviours/Network/ValueTypes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace QMBipedBehaviours {


// Per limb in body order (arms 0 and 1, head, legs 0 and 1, spine).

struct alignas(16) AnimateBehaviourInterfaceData
{
    PoseData cachedPoses[6] = {};
    QMP::Matrix34 previousEndTransforms[6] = {};
    float previousWeights[6] = {};

    // No flag bytes.
    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<AnimateBehaviourInterfaceData>(bytes); }
};
static_assert(std::is_trivially_copyable_v<AnimateBehaviourInterfaceData> && std::is_standard_layout_v<AnimateBehaviourInterfaceData>);
static_assert(sizeof(AnimateBehaviourInterfaceData) == 1184, "stored layout");

// Per limb in output order (arms 0 and 1, head, spine, legs 0 and 1).

struct alignas(16) AnimateBehaviourInterfaceOutputs
{
    PoseData posesLayer1[6] = {};
    PoseData posesLayer0[6] = {};
    bool poseFlag = {};
    float posesLayer1Importance[6] = {};
    float posesLayer0Importance[6] = {};
    float poseFlagImportance = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(AnimateBehaviourInterfaceOutputs, poseFlag));
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<AnimateBehaviourInterfaceOutputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<AnimateBehaviourInterfaceOutputs> && std::is_standard_layout_v<AnimateBehaviourInterfaceOutputs>);
static_assert(sizeof(AnimateBehaviourInterfaceOutputs) == 1600, "stored layout");

} // namespace QMBipedBehaviours
