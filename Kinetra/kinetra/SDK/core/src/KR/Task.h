#pragma once

// KR::Task and KR::TaskParameter: one queued call of a registered task
// function for one owning node, with the attributes it reads and writes.
//
// A task is one block from the network's temporary allocator: the header, the
// parameters, then one inline dependent slot. Tasks never move, so dependents
// keep pointers to their parameters. Further dependents go to overflow blocks
// of kDependentsPerBlock pairs; the block is sized for native pointers.

#include "KR/AttribAddress.h"
#include "KR/AttribData.h"

#include <cstdint>

namespace QMP {
class MemoryAllocator;
}

namespace KR {

// Parameter flag bits.
inline constexpr uint32_t TPARAM_FLAG_OUTPUT = 1;
inline constexpr uint32_t TPARAM_FLAG_INPUT = 2;
// The handle was bound at queue time; no producing task is waited for.
inline constexpr uint32_t TPARAM_FLAG_RESOLVED = 4;
// The handle may stay empty.
inline constexpr uint32_t TPARAM_FLAG_OPTIONAL = 8;
// The handle is one of the owning node's output control-parameter pins; the
// target field holds the pin index.
inline constexpr uint32_t TPARAM_FLAG_OUTPUT_CP_PIN = 16;

inline constexpr uint16_t kLifespanFrameOnly = 0;
inline constexpr uint16_t kLifespanPermanent = 0xFFFF;

struct TaskParameter
{
    AttribAddress m_attribAddress;
    uint32_t m_taskParamFlags = 0;
    // Outputs: 0 lives in this frame only; N is also kept N frames in the owning
    // node's bin; 0xFFFF until the bin is cleared.
    uint16_t m_lifespan = 0;
    // Outputs: the number of tasks that read it (1 when queued).
    uint16_t m_numDependents = 1;
    AttribDataHandle m_attribDataHandle;

    bool isOutput() const { return (m_taskParamFlags & TPARAM_FLAG_OUTPUT) != 0; }
    bool isInput() const { return (m_taskParamFlags & TPARAM_FLAG_INPUT) != 0; }
    void init(uint16_t semantic, uint16_t owningNode, uint16_t targetNode, uint32_t flags, uint32_t validFrame,
              uint16_t animSet, uint16_t lifespan)
    {
        m_attribAddress = {owningNode, targetNode, semantic, animSet, validFrame};
        m_taskParamFlags = flags;
        m_lifespan = lifespan;
        m_numDependents = 1;
        m_attribDataHandle = {};
    }
};

struct Task
{
    struct TaskParamPair
    {
        Task* m_task;
        TaskParameter* m_parameter;
    };

    static constexpr uint32_t kDependentsPerBlock = 15;
    struct DependentBlock
    {
        TaskParamPair m_pairs[kDependentsPerBlock];
        DependentBlock* m_next;
    };

    QMP::MemoryAllocator* m_allocator;
    uint32_t m_taskid;
    uint16_t m_owningNodeID;
    uint8_t m_external; // bit 0: the dispatcher stops in front of the task
    uint8_t m_flags; // written by queuing functions, not read by the dispatcher
    uint32_t m_flagWord; // likewise
    uint32_t m_numParams;
    uint32_t m_numDependents;
    uint32_t m_inlineDependentCapacity;
    uint32_t m_numOverflowBlocks;
    DependentBlock* m_firstOverflowBlock;
    TaskParamPair* m_inlineDependents;
    TaskParameter* m_params;

    // The requirements of a task with that many parameters.
    static QMP::Memory::Requirements getMemoryRequirements(uint32_t numParams);
    // Builds the header in `memory` (sized by getMemoryRequirements).
    static Task* init(void* memory, QMP::MemoryAllocator* allocator, uint32_t taskID, uint16_t owningNode,
                      uint32_t numParams, bool external);

    // Records a dependent. For a shared request also raises the consumer count
    // of the first matching output.
    void addDependentTask(const TaskParamPair& pair, bool sharedRequest);
    // Dependent i (0 first), or null past the count.
    TaskParamPair* getDependent(uint32_t index) const;
    // The first output parameter whose semantic matches and whose target is
    // compatible (equal, or either one 0xFFFF); null when none does.
    TaskParameter* findMatchingOutput(const TaskParameter& dependentParam) const;
};

} // namespace KR
