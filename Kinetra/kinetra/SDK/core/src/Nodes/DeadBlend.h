#pragma once

// Dead blending: a transition whose source cannot be kept running (a
// physical source, or one that another transition took over) caches the
// source's last pose, with per-channel velocities measured from the last two
// frames, and each frame moves that pose on by its velocities and blends it
// into the destination by the transition's weight.
//
// The transit keeps in its bin: the dead-blend state (semantic 55), the
// cached pose (56), the rates (11: linear velocity in the position slot,
// angular velocity in the attitude slot), the trajectory velocity (10) and
// whether the cached trajectory is filtered out (21).
//
// The dead-blend definition (attribute type 90, the transit's DEAD_BLEND_DEF):
// byte 16 bit 0 "compute rates" (clear, or no definition: every velocity is
// zero and the cached pose stands still), byte 17 bit 0 "pass destination
// trajectory" (a physical destination does not pass its trajectory straight
// through).

#include "KR/AttribData.h"
#include "KR/Dispatcher.h"
#include "QMP/Quat.h"
#include "QMP/Vector3.h"

#include <cstdint>

namespace QMP {
struct DataBuffer;
}

namespace KR {

class NodeDef;
class Network;

inline constexpr uint16_t ATTRIB_TYPE_DEAD_BLEND_STATE = 67;
inline constexpr uint16_t ATTRIB_TYPE_DEAD_BLEND_DEF = 90;

struct AttribDataDeadBlendDef : AttribData
{
    uint8_t m_computeRates;
    uint8_t m_passDestinationTrajectory;
};

struct AttribDataDeadBlendState : AttribData
{
    uint32_t m_blendMode; // 0 interp/interp, 1 interp att add pos, 2 add att interp pos, 3 add/add
    float m_duration;
    uint8_t m_destinationPhysical;
    uint8_t m_active;
    uint8_t m_slerpTrajectory;

    static QMP::Memory::Requirements getMemoryRequirements();
    // Blend mode, duration and flags 0.
    static AttribDataDeadBlendState* create(AttribDataHandle& out, QMP::MemoryAllocator& allocator,
                                            uint16_t refCount = 0);
};

AttribDataDeadBlendState* getDeadBlendStateAttrib(const NodeDef* nodeDef, const Network* net);
bool isDeadBlending(const NodeDef* nodeDef, const Network* net);
bool isDeadBlendDestinationPhysical(const NodeDef* nodeDef, const Network* net);
bool isDeadBlendingOrDestinationPhysical(const NodeDef* nodeDef, const Network* net);
// Depth first over active children: the first node that is physical with an
// animated child, or 0xFFFF.
uint16_t findPhysicalNodeWithAnimatedChild(const NodeDef* nodeDef, Network* net);
// 2 when no such node; else its definition's output mode (type 48), or 1.
uint32_t getPhysicalOutputMode(const NodeDef* nodeDef, Network* net);

// Caches the pose and velocities the transit starts dead blending from.
// False when the transit has no dead-blend state; true without work when it
// is not active.
bool initialiseDeadBlend(const NodeDef* nodeDef, Network* net);

// Fills the cached pose (a copy of pose t-1) and the rates of `count`
// channels: channel 0 and every channel missing from either pose get zero
// rates; linear velocities are zero; angular velocity from the rotation
// between the poses over the time step (zero with compute rates clear or a
// time step of 0).
void initialiseDeadBlendTransformsImpl(QMP::DataBuffer* state, QMP::DataBuffer* rates, bool computeRates,
                                       float timeStep, uint32_t count, const QMP::DataBuffer* poseT1,
                                       const QMP::DataBuffer* poseT2);

// Moves every channel present in both buffers on by its velocities over dt.
void integrateTransformRates(QMP::DataBuffer* transforms, const QMP::DataBuffer* rates, float dt);

// The cached trajectory blended into the destination's.
void blendDeadBlendTrajectory(QMP::Vector3& outPos, QMP::Quat& outAtt, bool& outFiltered, const QMP::Vector3& cachedPos,
                              const QMP::Quat& cachedAtt, bool cachedFiltered, const QMP::Vector3& destPos,
                              const QMP::Quat& destAtt, bool destFiltered, uint32_t blendMode, bool slerp,
                              float weight);

// Task 169: the transit's own history (poses t-1 and t-2, last trajectory
// delta, last root update), kept by transitions with flag 0x0400 so that
// dead blending starts from what the transition itself output.
void TaskDeadBlendCacheState(Dispatcher::TaskParameters* p);
Task* nodeTransitQueueDeadBlendCacheState(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                          TaskParameter* dependentParameter);

void TaskAnimDeadBlendTransformBuffs(Dispatcher::TaskParameters* p);
void TaskAnimDeadBlendTrajectoryDeltaAndTransformBuffs(Dispatcher::TaskParameters* p);
void TaskDeadBlendTrajectory(Dispatcher::TaskParameters* p);

// Queues task 171 (`trajectoryAndTransforms` false) or 172 for the transit.
Task* queueDeadBlendTransforms(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                               TaskParameter* dependentParameter, bool trajectoryAndTransforms);
// Queues task 173.
Task* queueDeadBlendTrajectory(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                               TaskParameter* dependentParameter);

} // namespace KR
