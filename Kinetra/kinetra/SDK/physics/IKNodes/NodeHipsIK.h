#pragma once

// The hips-IK node: moves and turns the hips joint of its child's pose by
// control-parameter offsets (connection 0 a position, 1 a rotation
// quaternion, 2 a rotation as Euler angles in degrees, used when 1 is absent;
// 3 the feet's orientation weight w1, 4 the hips weight w2) and re-solves
// each leg with the two-bone solver so that its foot stays where the
// animation put it. w1 turns the feet with the hips' twist about the setup's
// axis (0 keeps their animated orientation). When the hips weight w2 is
// connected and below 1e-4 the node passes its child's pose through.
//
// Definition data: a setup record (semantic 35) and a chain record per anim
// set (semantic 36), plain values read in place, stored under attribute types
// 36 and 37 (located by the header step).

#include "IKNodes/IKNodeShared.h"
#include "KR/AttribData.h"
#include "QMP/Quat.h"
#include "QMP/Vector3.h"

#include <cstddef>
#include <cstdint>

namespace KR {

struct AttribDataHipsIKSetup : AttribData
{
    float m_twistAxis[3];                      // 16, character space
    uint32_t m_unused28;
    float m_endJointTargetOrientationWeight;   // 32
    float m_defaultFootOrientationWeight;      // 36, w1 when connection 3 is absent
    float m_swivelOrientationWeight;           // 40
    uint8_t m_offsetsInHipsFrame;              // 44; clear: the offsets are in character space
    uint8_t m_padding45[3];

    static constexpr uint16_t kTypeID = 36;
};

struct AttribDataHipsIKChain : AttribData
{
    QMP::Vector3 m_legHingeAxis[2];  // 16, 32
    uint32_t m_hipsJointIndex;       // 48
    uint32_t m_legJoints[2][4];      // 52, 68: root, middle, end, effector
    uint8_t m_useEffectorJoint;      // 84; clear: the end joint is the effector
    uint8_t m_padding85[11];

    static constexpr uint16_t kTypeID = 37;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(AttribDataHipsIKSetup, m_endJointTargetOrientationWeight) == 32);
static_assert(offsetof(AttribDataHipsIKSetup, m_offsetsInHipsFrame) == 44);
static_assert(sizeof(AttribDataHipsIKSetup) == 48);
static_assert(offsetof(AttribDataHipsIKChain, m_hipsJointIndex) == 48);
static_assert(offsetof(AttribDataHipsIKChain, m_legJoints) == 52);
static_assert(offsetof(AttribDataHipsIKChain, m_useEffectorJoint) == 84);
static_assert(sizeof(AttribDataHipsIKChain) == 96);
#pragma GCC diagnostic pop

// The rotation of Euler angles in degrees (x, y, z): qy x qz x qx.
QMP::Quat hipsIKEulerRotation(const QMP::Vector3& degrees);

// The solve on a pose; `output` has at least `input`'s size. w1 and w2 are
// used as given. Legs whose joints are not rig channels, or a hips joint that
// is not one, leave the pose as it is.
void subTaskHipsIKTransforms(const QMP::DataBuffer& input, QMP::DataBuffer& output, const AnimRigDef& rig,
                             const AttribDataHipsIKSetup& setup, const AttribDataHipsIKChain& chain,
                             const QMP::Vector3& positionOffset, const QMP::Quat& rotationOffset, float w1, float w2);

Task* nodeHipsIKQueueUpdateTransforms(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                      TaskParameter* dependentParameter);
Task* nodeHipsIKQueueUpdateTrajectoryDeltaAndTransforms(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                        Task* dependentTask, TaskParameter* dependentParameter);

// Tasks 62 and 63.
void TaskHipsIKTransforms(Dispatcher::TaskParameters* parameters);
void TaskHipsIKTrajectoryDeltaAndTransforms(Dispatcher::TaskParameters* parameters);

} // namespace KR
