#pragma once

// The gun-aim node: turns a spine chain of its child's pose (the point-at
// solver) so that a held gun's barrel points at a target (control parameter
// 0), blends the spine by a weight (control parameter 1, clamped to [0, 1]),
// then re-places the hands on the gun with two-bone arm solves, optionally
// clamped by the rig's joint limits. A gun hanging from the primary hand
// (mode 0) follows it through the hierarchy; a gun parented elsewhere
// (mode 1) is re-attached where the arm solve put the hand.
//
// When the weight is connected and at most 1e-4 the node passes its child's
// pose through and queues no setup task. Without a connected target, or with
// a chain whose hands lack an elbow or a shoulder, the pose also passes
// through unchanged.
//
// Definition data: the setup record (type 29, semantic 35), a chain record
// per anim set (type 30, semantic 36) embedding the point-at solver's record
// and spineJointCount + 2 joint records, and node 0's optional joint limits
// (semantic 64, AttribDataJointLimits).

#include "IKNodes/IKNodeShared.h"
#include "KR/AttribData.h"
#include "QMP/Vector3.h"
#include "QMRU/JointLimits.h"

#include <cstddef>
#include <cstdint>

namespace KR {

struct AttribDataGunAimSetup : AttribData
{
    uint8_t m_unused16[20];
    float m_defaultBlendWeight;  // 36, used unclamped when connection 1 is absent
    uint8_t m_worldSpaceTarget;  // 40
    uint8_t m_applyJointLimits;  // 41
    uint8_t m_padding42[6];

    static constexpr uint16_t kTypeID = 29;
    static bool locate(AttribData* attrib, uint32_t size);
    static void dislocate(AttribData* attrib);
};

struct AttribDataGunAimIKChain : AttribData
{
    QMP::Vector3 m_barrelOrigin;            // 16, gun joint's frame
    QMP::Vector3 m_barrelTarget;            // 32; barrelTarget - barrelOrigin is the aim
    uint8_t m_unused48[16];
    QMP::Vector3 m_secondaryArmHingeAxis;   // 64
    QMP::Vector3 m_primaryArmHingeAxis;     // 80
    uint32_t m_gunJointIndex;               // 96
    uint32_t m_spineEndJointIndex;          // 100
    uint32_t m_spineRootJointIndex;         // 104
    uint32_t m_secondaryHandJointIndex;     // 108
    uint32_t m_primaryHandJointIndex;       // 112
    uint32_t m_unused116;
    uint8_t m_applyTrajectoryDeltaToTarget; // 120
    uint8_t m_useSecondaryHand;             // 121
    uint8_t m_padding122[2];
    uint32_t m_spineJointCount;             // 124
    uint32_t m_pointIKParamsOffset;         // 128, from the attribute's start (144 as written)
    uint8_t m_padding132[12];

    static constexpr uint16_t kTypeID = 30;
    static constexpr uint32_t kMaxJoints = 256;
    static constexpr uint32_t kPointIKParamsField = 128;
    static bool locate(AttribData* attrib, uint32_t size);
    static void dislocate(AttribData* attrib);
    static void relocate(AttribData* attrib);
};

// Node 0's joint limits (semantic 64), as stored: the joint count at 16 and at
// 20 a 32-bit offset (from the attribute's start) to a table of that many
// 32-bit offsets, one per rig joint, each 0 (no limit) or the offset of a
// 16-aligned QMRU::JointLimits::Params record (64 bytes). Offsets stay
// offsets: the attribute is used in place.
struct AttribDataJointLimits : AttribData
{
    uint32_t m_numJoints;   // 16
    uint32_t m_tableOffset; // 20

    static constexpr uint16_t kTypeID = 85;
    static constexpr uint32_t kMaxJoints = 65535;
    static bool locate(AttribData* attrib, uint32_t size);
    static void dislocate(AttribData* attrib);
    static void relocate(AttribData* attrib);
    // The limit of `joint`, or null.
    const QMRU::JointLimits::Params* getLimit(uint32_t joint) const;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(AttribDataGunAimSetup, m_defaultBlendWeight) == 36);
static_assert(offsetof(AttribDataGunAimSetup, m_applyJointLimits) == 41);
static_assert(sizeof(AttribDataGunAimSetup) == 48);
static_assert(offsetof(AttribDataGunAimIKChain, m_secondaryArmHingeAxis) == 64);
static_assert(offsetof(AttribDataGunAimIKChain, m_gunJointIndex) == 96);
static_assert(offsetof(AttribDataGunAimIKChain, m_applyTrajectoryDeltaToTarget) == 120);
static_assert(offsetof(AttribDataGunAimIKChain, m_spineJointCount) == 124);
static_assert(offsetof(AttribDataGunAimIKChain, m_pointIKParamsOffset) == 128);
static_assert(sizeof(AttribDataGunAimIKChain) == 144);
static_assert(sizeof(AttribDataJointLimits) == 24);
#pragma GCC diagnostic pop

// One arm's two-bone solve towards `ioTarget` (character space), clamped by
// `limits` when given; with `returnAchieved` the hand's achieved transform is
// written back into ioTarget. False, with nothing changed, when the hand has
// no elbow or shoulder.
bool subTaskGunAimArmIK(const AnimRigDef& rig, uint32_t hand, const QMP::Vector3& hingeAxis,
                        QMP::DataBuffer& output, iknodes::PosQuat& ioTarget, bool returnAchieved,
                        const AttribDataJointLimits* limits);

// The solve on a pose. `target` null: the pose passes through. `scratch`
// lends the working arrays.
void subTaskGunAimTransforms(QMP::MemoryAllocator& scratch, const AnimRigDef& rig, const QMP::DataBuffer& input,
                             const QMP::Vector3& deltaPosition, const QMP::Quat& deltaAttitude,
                             const QMP::Vector3* target, const float* weight, const AttribDataGunAimSetup& setup,
                             const AttribDataGunAimIKChain& chain, QMP::DataBuffer& output,
                             const iknodes::PosQuat& world, const AttribDataJointLimits* limits);

Task* nodeGunAimIKQueueGunAimIKSetup(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                     TaskParameter* dependentParameter);
Task* nodeGunAimIKQueueGunAimIKTransformBuffs(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                              TaskParameter* dependentParameter);
Task* nodeGunAimIKQueueGunAimIKTrajectoryDeltaAndTransformBuffs(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                                Task* dependentTask,
                                                                TaskParameter* dependentParameter);

// Tasks 55 and 56 (57 is iknodes::TaskGunAimSetup).
void TaskGunAimTransforms(Dispatcher::TaskParameters* parameters);
void TaskGunAimTrajectoryDeltaAndTransforms(Dispatcher::TaskParameters* parameters);

} // namespace KR
