/*
 * Defines two plain records with a fixed memory layout, pinned by the assertions so that stored
 * bytes keep their meaning. MyNetwork fills the larger one when it enters a body and refreshes its
 * gravity and spine values from the pose.
 */
#pragma once

// The root's own data block and the body pose record it shares with the
// animate interface: copied whole into and out of state buffers, their flag
// bytes listed through forEachFlag.

#include "QMBipedBehaviours/Network/BlockFlags.h"
#include "QMBipedBehaviours/Network/ValueTypes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace QMBipedBehaviours {

// Six limbs with one transform and one weight each, plus a weight for the whole pose.
struct alignas(16) BodyPoseData
{
    QMP::Matrix34 limbEndTransforms[6] = {};
    float limbWeights[6] = {};
    float poseWeight = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        // Offsets are relative to base, so the record can sit inside a larger block. A new member
        // needs its own line here, or its flag bytes go unlisted.
        forEachFlagOf<decltype(limbEndTransforms)>(base + offsetof(BodyPoseData, limbEndTransforms), f);
        forEachFlagOf<decltype(limbWeights)>(base + offsetof(BodyPoseData, limbWeights), f);
        forEachFlagOf<decltype(poseWeight)>(base + offsetof(BodyPoseData, poseWeight), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<BodyPoseData>(bytes); }
};
static_assert(std::is_trivially_copyable_v<BodyPoseData> && std::is_standard_layout_v<BodyPoseData>);
// The members take 6 * 64 + 6 * 4 + 4 = 412 bytes, and the 16-byte alignment rounds that up to
// 416.
static_assert(sizeof(BodyPoseData) == 416, "stored layout");

struct alignas(16) MyNetworkData
{
    // Values the network's own logic keeps from step to step.
    float stepValues[21] = {};
    // Arrays of six are indexed by limb slot: arms 0 and 1, head 2, legs 3 and 4, spine 5.
    QMP::Matrix34 defaultPoseEndsRelativeToRoot[6] = {};
    QMP::Matrix34 secondaryEndsRelativeToRoot[6] = {};
    QMP::Matrix34 averageLegDefaultPose = {};
    QMP::Matrix34 averageArmDefaultPose = {};
    QMP::Vector3 gravityDirection = {};
    QMP::Vector3 upDirection = {};
    QMP::Vector3 gravity = {};
    float timeScale = {};
    float lengthScale = {};
    float massScale = {};
    float maxStrength = {};
    float defaultStrength = {};
    float defaultDampingRatio = {};
    float defaultCompensation = {};
    float smallValue = {};
    float totalMass = {};
    // Counts as the definition gives them; they may exceed the index arrays below, so cap them
    // before indexing.
    uint32_t numArms = {};
    uint32_t numHeads = {};
    uint32_t numLegs = {};
    uint32_t numSpines = {};
    // An entry of -1 marks a limb the body lacks.
    int32_t armLimbIndices[2] = {};
    int32_t headLimbIndices[1] = {};
    int32_t legLimbIndices[2] = {};
    int32_t spineLimbIndices[1] = {};
    int32_t firstArmLimbIndex = {};
    int32_t firstHeadLimbIndex = {};
    int32_t firstLegLimbIndex = {};
    int32_t firstSpineLimbIndex = {};
    float fallbackStiffness = {};
    float fallbackDamping = {};
    float limbDefinitionValues[6] = {};
    // Written just when a runtime body is bound, unlike the definition's values above.
    float chainLengths[6] = {};
    float fallbackCompensation = {};
    float gravityMagnitude = {};
    float minStiffness = {};
    uint32_t bodyValue = {};

    // No flag bytes.
    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<MyNetworkData>(bytes); }
};
static_assert(std::is_trivially_copyable_v<MyNetworkData> && std::is_standard_layout_v<MyNetworkData>);
// Checking several offsets catches members that are swapped or resized without changing the total
// size.
static_assert(offsetof(MyNetworkData, averageLegDefaultPose) == 864 && offsetof(MyNetworkData, timeScale) == 1040
              && offsetof(MyNetworkData, limbDefinitionValues) == 1140 && offsetof(MyNetworkData, bodyValue) == 1200,
              "stored layout");
static_assert(sizeof(MyNetworkData) == 1216, "stored layout");

} // namespace QMBipedBehaviours
