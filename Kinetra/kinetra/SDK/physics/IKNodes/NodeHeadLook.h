#pragma once

// The head-look node: turns a chain of joints (neck and head) of its child's
// pose so that a point fixed to the last joint (the eyes) looks at a target
// point (control parameter 0), with the point-at solver, and blends the
// chain's attitudes with the animation by a weight (control parameter 1,
// clamped to [0, 1]). When the weight is connected and at most 1e-4 the node
// passes its child's pose through and queues no setup task. Without a
// connected target the pose also passes through unchanged.
//
// Definition data: the setup record (type 27, semantic 35) and a chain
// record per anim set (type 28, semantic 36) that embeds the point-at
// solver's record and its joint records (see checkEmbeddedPointIK).

#include "IKNodes/IKNodeShared.h"
#include "KR/AttribData.h"
#include "QMP/Vector3.h"

#include <cstddef>
#include <cstdint>

namespace KR {

struct AttribDataHeadLookSetup : AttribData
{
    float m_defaultBlendWeight;            // 16, used unclamped when connection 1 is absent
    uint8_t m_applyTrajectoryDeltaToTarget; // 20
    uint8_t m_worldSpaceTarget;            // 21
    uint8_t m_padding22[10];

    static constexpr uint16_t kTypeID = 27;
    static bool locate(AttribData* attrib, uint32_t size);
    static void dislocate(AttribData* attrib);
};

// Followed in the same block by the solver's record (at the offset in
// m_pointIKParamsOffset, 48 as written) and jointCount + 1 joint records (the
// last for the eye point).
struct AttribDataHeadLookChain : AttribData
{
    QMP::Vector3 m_pointOffset; // 16, in the end joint's frame
    uint32_t m_endJointIndex;   // 32
    uint32_t m_rootJointIndex;  // 36
    uint32_t m_jointCount;      // 40, joints ending at the end joint, each the parent of the next
    uint32_t m_pointIKParamsOffset; // 44, from the attribute's start

    static constexpr uint16_t kTypeID = 28;
    static constexpr uint32_t kMaxJoints = 256;
    static constexpr uint32_t kPointIKParamsField = 44; // where m_pointIKParamsOffset is
    // Checks the embedded record and its joint records against `size`.
    static bool locate(AttribData* attrib, uint32_t size);
    static void dislocate(AttribData* attrib);
    // The layout holds no pointers: a copied block needs nothing.
    static void relocate(AttribData* attrib);
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(AttribDataHeadLookSetup, m_worldSpaceTarget) == 21);
static_assert(sizeof(AttribDataHeadLookSetup) == 32);
static_assert(offsetof(AttribDataHeadLookChain, m_jointCount) == 40);
static_assert(offsetof(AttribDataHeadLookChain, m_pointIKParamsOffset) == 44);
static_assert(sizeof(AttribDataHeadLookChain) == 48);
#pragma GCC diagnostic pop

// The solve on a pose; `output` has at least `input`'s size; `weight` null
// when unconnected (its value is clamped). `scratch` lends the working arrays.
void subTaskHeadLookTransforms(QMP::MemoryAllocator& scratch, const QMP::DataBuffer& input,
                               const QMP::Vector3& deltaPosition, const QMP::Quat& deltaAttitude,
                               const float* weight, const QMP::Vector3& target, const AttribDataHeadLookChain& chain,
                               const AttribDataHeadLookSetup& setup, const AnimRigDef& rig, QMP::DataBuffer& output,
                               const iknodes::PosQuat& world);

Task* nodeHeadLookQueueHeadLookSetup(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                     TaskParameter* dependentParameter);
Task* nodeHeadLookQueueHeadLookTransformBuffs(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                              TaskParameter* dependentParameter);
Task* nodeHeadLookQueueHeadLookTrajectoryDeltaAndTransformBuffs(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                                Task* dependentTask,
                                                                TaskParameter* dependentParameter);

// Tasks 52 and 53.
void TaskHeadLookTransforms(Dispatcher::TaskParameters* parameters);
void TaskHeadLookTrajectoryDeltaAndTransforms(Dispatcher::TaskParameters* parameters);

} // namespace KR
