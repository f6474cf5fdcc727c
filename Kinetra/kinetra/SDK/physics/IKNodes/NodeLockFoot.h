#pragma once

// The lock-foot node keeps a foot planted while a footstep lasts: while the
// child's sampled duration events hold the chain's footstep event, the foot's
// contact point (the ankle, or the ball of the foot) stays where it was when
// the step began, the leg bent by the two-bone solver; when the step ends the
// foot catches up with the animation along an exponential approach, and it
// stays above floor heights. Optionally the foot is kept level with its twist
// about the vertical held, and the toe lifted above a floor height by turning
// the ball joint. Control parameters: 0 the IK weight, 1 the solver's
// orientation swivel weight (both optional).
//
// The foot's state lives in the node's bin (semantic 37) from frame to frame.
// The first frame, and a frame whose time update is absolute, reset it: the
// foot then follows the animation and nothing is solved.

#include "IKNodes/IKNodeShared.h"
#include "KR/AttribData.h"
#include "QMP/Quat.h"
#include "QMP/Vector3.h"

#include <cstddef>
#include <cstdint>

namespace KR {

class SampledDurationEventsBuffer;

struct AttribDataLockFootSetup : AttribData
{
    uint32_t m_upAxisIndex;               // 16: 0 x, 1 y, 2 z
    uint8_t m_lockVertical;               // 20
    uint8_t m_unused21;
    uint8_t m_trackWorldTransform;        // 22
    uint8_t m_padding23;
    float m_defaultIkWeight;              // 24
    float m_defaultSwivelOrientationWeight; // 28

    static constexpr uint16_t kTypeID = 33;
    // Refuses an up axis index above 2.
    static bool locate(AttribData* attrib, uint32_t size);
    static void dislocate(AttribData* attrib);
};

struct AttribDataLockFootChain : AttribData
{
    QMP::Vector3 m_hingeAxis;       // 16
    QMP::Vector3 m_ballPivotAxis;   // 32, unit, in the ball joint's parent frame
    QMP::Vector3 m_footLevelAxis;   // 48, in the end joint's frame
    uint32_t m_rootJointIndex;      // 64
    uint32_t m_midJointIndex;       // 68
    uint32_t m_endJointIndex;       // 72
    uint32_t m_ballJointIndex;      // 76
    uint32_t m_toeJointIndex;       // 80
    uint32_t m_footstepEventID;     // 84, user data of the footstep duration event
    float m_twistTolerance;         // 88; 1 or more: no twist hold
    float m_catchUpSpeed;           // 92; 1 or more: immediate
    float m_catchUpDistance;        // 96
    float m_reachLimit;             // 100
    float m_endJointMinHeight;      // 104
    float m_lockedPointMinHeight;   // 108
    float m_toeMinHeight;           // 112
    uint8_t m_fixToe;               // 116
    uint8_t m_useBallJoint;         // 117
    uint8_t m_clampToFloor;         // 118
    uint8_t m_lockOrientation;      // 119
    uint8_t m_padding120[8];

    static constexpr uint16_t kTypeID = 34;
    static bool locate(AttribData* attrib, uint32_t size);
    static void dislocate(AttribData* attrib);
};

// Runtime only (type 35).
struct AttribDataLockFootState : AttribData
{
    // The character root in the locking frame (an embedded transform
    // attribute, type 15).
    uint8_t m_characterFrameHeader[16];
    QMP::Vector3 m_characterFramePosition;
    QMP::Quat m_characterFrameAttitude;
    QMP::Vector3 m_inputPoint; // the animated locked point of the previous frame
    QMP::Quat m_inputOrientation;
    QMP::Vector3 m_outputPoint; // where the foot is held
    QMP::Quat m_outputOrientation;
    uint8_t m_tracking;
    uint8_t m_footstepWasActive;
    uint8_t m_footstepStarted;
    uint8_t m_padding;
    float m_orientationLockTime;
    float m_catchUpTime;
    float m_twistReleaseTime;
    uint8_t m_twistReleaseStarted;
    uint8_t m_padding2[15];

    static constexpr uint16_t kTypeID = 35;
    // The creation values: identity frame, zero points, identity
    // orientations, tracking.
    static AttribData* create(AttribDataHandle& outHandle, QMP::MemoryAllocator& allocator);
    static bool locate(AttribData* attrib, uint32_t size);
    static void dislocate(AttribData* attrib);
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(AttribDataLockFootSetup, m_trackWorldTransform) == 22);
static_assert(offsetof(AttribDataLockFootSetup, m_defaultSwivelOrientationWeight) == 28);
static_assert(sizeof(AttribDataLockFootSetup) == 32);
static_assert(offsetof(AttribDataLockFootChain, m_rootJointIndex) == 64);
static_assert(offsetof(AttribDataLockFootChain, m_twistTolerance) == 88);
static_assert(offsetof(AttribDataLockFootChain, m_toeMinHeight) == 112);
static_assert(offsetof(AttribDataLockFootChain, m_lockOrientation) == 119);
static_assert(sizeof(AttribDataLockFootChain) == 128);
static_assert(offsetof(AttribDataLockFootState, m_characterFramePosition) == 32);
#pragma GCC diagnostic pop

// The approximation of 1 - e^-x by the table {0, 0.632, 0.86466, 0.9502,
// 0.98168, 0.99326} at whole x, linear between, the last segment extended and
// the result at most 1; negative x gives 0.
float lockFootDecay(float x);
// The catch-up fraction per update: 1 for a speed of 1 or more, else
// decay(60 dt s / (1 - s^2)).
float lockFootCatchUpAlpha(float dt, float catchUpSpeed);

// One update of the foot. `ikWeight` and `swivelOrientationWeight` null when
// unconnected; `events` the child's sampled duration events (null: none);
// `hasPrevious` false on the state's first frame.
void subTaskLockFootTransforms(const QMP::DataBuffer& input, const QMP::Vector3& deltaPosition,
                               const QMP::Quat& deltaAttitude, const float* ikWeight,
                               const float* swivelOrientationWeight, const AttribDataLockFootSetup& setup,
                               const AttribDataLockFootChain& chain, const AnimRigDef& rig,
                               const SampledDurationEventsBuffer* events, float dt, bool absoluteTime,
                               AttribDataLockFootState& state, bool hasPrevious, QMP::DataBuffer& output);

uint16_t nodeLockFootUpdateConnections(NodeDef* nodeDef, Network* net);
Task* nodeLockFootQueueLockFootTransformBuffs(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                              TaskParameter* dependentParameter);
Task* nodeLockFootQueueLockFootTrajectoryDeltaAndTransformsBuffs(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                                 Task* dependentTask,
                                                                 TaskParameter* dependentParameter);

// Tasks 61 and 67.
void TaskLockFootTransforms(Dispatcher::TaskParameters* parameters);
void TaskLockFootTrajectoryDeltaAndTransforms(Dispatcher::TaskParameters* parameters);

} // namespace KR
