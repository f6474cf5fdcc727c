#pragma once

// The two-bone IK node: bends a three-joint limb (root, middle, end) of its
// child's pose so that the end joint reaches a target point from control
// parameters (connection 0 the point, 1 an orientation quaternion, 2 the
// swivel angle in radians, 3 the IK-FK blend weight, 4 the orientation
// swivel weight), then blends the solved attitudes of the three joints with
// the animation by the blend weight. Positions are never changed. The solve
// always runs: blend weight 0 gives the input pose. A definition without the
// target connection passes the pose through.
//
// Definition data: the setup record (type 31, semantic 35) and one chain
// record per anim set (type 32, semantic 36), both plain values read in
// place; their layouts are the stored asset layouts.

#include "IKNodes/IKNodeShared.h"
#include "KR/AttribData.h"
#include "QMP/Quat.h"
#include "QMP/Vector3.h"
#include "QMRU/TwoBoneIK.h"

#include <cstddef>
#include <cstdint>

namespace KR {

struct AttribDataTwoBoneIKSetup : AttribData
{
    QMP::Quat m_defaultTargetOrientation; // 16; used as stored when connection 1 is absent
    uint8_t m_unused32;
    uint8_t m_keepEndJointOrientation;       // 33; wins over useTargetOrientation
    uint8_t m_useTargetOrientation;          // 34
    uint8_t m_applyTrajectoryDeltaToTarget;  // 35
    uint8_t m_worldSpaceTarget;              // 36
    uint8_t m_padding37[3];
    float m_defaultSwivelAngle;              // 40, radians
    float m_defaultBlendWeight;              // 44
    float m_defaultSwivelOrientationWeight;  // 48
    uint8_t m_padding52[12];

    static constexpr uint16_t kTypeID = 31;
    // The header step, after checking the record fits `size`.
    static bool locate(AttribData* attrib, uint32_t size);
    static void dislocate(AttribData* attrib);
};
// The records derive from the header, so offsetof is conditionally supported;
// both compilers in use support it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(AttribDataTwoBoneIKSetup, m_keepEndJointOrientation) == 33);
static_assert(offsetof(AttribDataTwoBoneIKSetup, m_worldSpaceTarget) == 36);
static_assert(offsetof(AttribDataTwoBoneIKSetup, m_defaultSwivelOrientationWeight) == 48);
static_assert(sizeof(AttribDataTwoBoneIKSetup) == 64);
#pragma GCC diagnostic pop

struct AttribDataTwoBoneIKChain : AttribData
{
    QMP::Vector3 m_hingeAxis;       // 16, the middle joint's hinge (all four words)
    float m_referenceVector[3];     // 32
    float m_referenceValue;         // 44, the word after the reference vector
    uint32_t m_endJointIndex;       // 48; the middle joint is its parent, the root the middle's parent
    uint8_t m_unused52[8];
    uint8_t m_referenceVectorInCharacterSpace; // 60
    uint8_t m_padding61[3];

    static constexpr uint16_t kTypeID = 32;
    static bool locate(AttribData* attrib, uint32_t size);
    static void dislocate(AttribData* attrib);
};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(AttribDataTwoBoneIKChain, m_referenceVector) == 32);
static_assert(offsetof(AttribDataTwoBoneIKChain, m_endJointIndex) == 48);
static_assert(offsetof(AttribDataTwoBoneIKChain, m_referenceVectorInCharacterSpace) == 60);
static_assert(sizeof(AttribDataTwoBoneIKChain) == 64);
#pragma GCC diagnostic pop

// The solver's parameter record for this node: the hinge axis in both axis
// fields, the reference vector (turned from character space into the root's
// parent frame `parentFrameAttitude` when the chain says so) with the
// reference value as its fourth word, pole alignment on, the end joint's
// target-orientation weight 1 when either orientation flag is set, reach
// limit 0.99999.
QMRU::TwoBoneIK::Params makeTwoBoneIKParams(const AttribDataTwoBoneIKSetup& setup,
                                            const AttribDataTwoBoneIKChain& chain,
                                            const QMP::Quat& parentFrameAttitude, float swivelAngle,
                                            float swivelOrientationWeight);

// The solve on a pose. `output` has at least `input`'s size; the optional
// inputs are null when unconnected. A chain whose end joint lacks a middle
// joint or a root passes the pose through unchanged.
void subTaskTwoBoneIKTransforms(const QMP::DataBuffer& input, const QMP::Vector3& deltaPosition,
                                const QMP::Quat& deltaAttitude, const QMP::Vector3& target,
                                const QMP::Quat* targetOrientation, const float* swivelAngle,
                                const float* blendWeight, const float* swivelOrientationWeight,
                                const AttribDataTwoBoneIKSetup& setup, const AttribDataTwoBoneIKChain& chain,
                                const AnimRigDef& rig, QMP::DataBuffer& output, const iknodes::PosQuat& world);

// Node functions.
uint16_t nodeTwoBoneIKUpdateConnections(NodeDef* nodeDef, Network* net);
Task* nodeTwoBoneIKQueueTwoBoneIKSetup(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                       TaskParameter* dependentParameter);
Task* nodeTwoBoneIKQueueTwoBoneIKTransformBuffs(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                               TaskParameter* dependentParameter);
Task* nodeTwoBoneIKQueueTwoBoneIKTrajectoryDeltaAndTransformBuffs(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                                  Task* dependentTask,
                                                                  TaskParameter* dependentParameter);

// Tasks 58 and 59.
void TaskTwoBoneIKTransforms(Dispatcher::TaskParameters* parameters);
void TaskTwoBoneIKTrajectoryDeltaAndTransforms(Dispatcher::TaskParameters* parameters);

} // namespace KR
