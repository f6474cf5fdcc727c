#pragma once

// The scale-character node: its first child's pose with every bone position
// scaled by that bone's own factor (rotations pass through), so a character
// can be made larger or smaller, uniformly or bone by bone, at run time. The
// factors live in the node's state and are set by messages.

#include "KR/AttribData.h"
#include "KR/Dispatcher.h"
#include "KR/NodeFunctions.h"
#include "QMP/OffsetPtr.h"

#include <cstdint>

namespace KR {

struct Message;

inline constexpr uint16_t ATTRIB_TYPE_SCALE_CHARACTER_STATE = 87;

// Type 87: a count and one scale per bone. The scales follow the fields in
// the same block (at 32), so one copy of the block moves them all.
struct AttribDataScaleCharacterState : AttribData
{
    uint32_t m_numScales;
    QMP::OffsetPtr<float> m_scales;

    static constexpr uint32_t kScalesOffset = 32;

    static QMP::Memory::Requirements getMemoryRequirements(uint32_t numScales);
    // All scales 1. Null when the allocator has nothing left.
    static AttribDataScaleCharacterState* create(AttribDataHandle& outHandle, QMP::MemoryAllocator& allocator,
                                                 uint32_t numScales, uint16_t refCount);
    // The array must lie where relocate puts it, inside `size`.
    static bool locate(AttribData* attrib, uint32_t size);
    static void dislocate(AttribData* attrib);
    static void relocate(AttribData* attrib);

    float scale(uint32_t bone) const { return bone < m_numScales ? m_scales[bone] : 1.0f; }
};

void TaskScaleCharacterTransforms(Dispatcher::TaskParameters* p);         // 68
void TaskScaleCharacterDeltaTransform(Dispatcher::TaskParameters* p);     // 69
void TaskScaleCharacterDeltaAndTransforms(Dispatcher::TaskParameters* p); // 70

Task* nodeScaleCharacterQueueUpdateTransforms(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                              TaskParameter* dependentParameter);
Task* nodeScaleCharacterQueueTrajectoryDeltaTransform(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                      Task* dependentTask, TaskParameter* dependentParameter);
Task* nodeScaleCharacterQueueTrajectoryDeltaAndTransforms(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                          Task* dependentTask, TaskParameter* dependentParameter);
// Makes the state (every scale 1) on the first update, then updates child 0.
uint16_t nodeScaleCharacterUpdateConnections(NodeDef* nodeDef, Network* net);
// Message payload: a flag byte, then, at the next 4-aligned address, one
// float per bone of the current rig (flag set) or two floats (flag clear: the
// trajectory bone's scale, then every other bone's).
// Applies a well-formed message; one of the wrong size changes nothing and is
// logged once. A message before the first update makes the state first, so
// it is not lost. Always answers 1.
uint32_t nodeScaleCharacterMessageHandler(const Message* message, uint16_t nodeID, Network* net);

// The node's state, or null before it exists.
AttribDataScaleCharacterState* getScaleCharacterState(Network* net, uint16_t nodeID);

} // namespace KR
