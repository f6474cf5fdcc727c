/*
 * Lays out one task in a single memory block and keeps the list of tasks that wait for its
 * outputs. The block holds the header, the parameters and one inline dependent slot; later
 * dependents go to a linked chain of blocks taken from the allocator stored at init. Dependents
 * are matched to outputs by semantic and target, both when a shared request is counted and when a
 * caller looks up the output to hand over.
 */
#include "KR/Task.h"

#include "QMP/Assert.h"
#include "QMP/MemoryAllocator.h"

#include <new>

namespace KR {

namespace {

// Sizing and init both take the parameter offset from here, so the two can't disagree about the
// layout.
constexpr uint32_t paramsOffset()
{
    return QMP::Memory::alignUp(static_cast<uint32_t>(sizeof(Task)), static_cast<uint32_t>(alignof(TaskParameter)));
}

} // namespace

QMP::Memory::Requirements Task::getMemoryRequirements(uint32_t numParams)
{
    // The single TaskParamPair added here is the inline slot; init's m_inlineDependentCapacity of
    // 1 must stay equal to it.
    const uint32_t size = paramsOffset() + numParams * static_cast<uint32_t>(sizeof(TaskParameter)) +
                          static_cast<uint32_t>(sizeof(TaskParamPair));
    return {QMP::Memory::alignUp(size, 16u), 16};
}

Task* Task::init(void* memory, QMP::MemoryAllocator* allocator, uint32_t taskID, uint16_t owningNode,
                 uint32_t numParams, bool external)
{
    Task* task = new (memory) Task;
    task->m_allocator = allocator;
    task->m_taskid = taskID;
    task->m_owningNodeID = owningNode;
    task->m_external = external ? 1 : 0;
    task->m_flags = 0;
    task->m_flagWord = 0;
    task->m_numParams = numParams;
    task->m_numDependents = 0;
    task->m_inlineDependentCapacity = 1;
    task->m_numOverflowBlocks = 0;
    task->m_firstOverflowBlock = nullptr;
    uint8_t* base = static_cast<uint8_t*>(memory);
    task->m_params = reinterpret_cast<TaskParameter*>(base + paramsOffset());
    for (uint32_t i = 0; i < numParams; ++i)
        new (&task->m_params[i]) TaskParameter;
    // The inline slot starts right after the last parameter, with no padding in between.
    task->m_inlineDependents = reinterpret_cast<TaskParamPair*>(task->m_params + numParams);
    task->m_inlineDependents[0] = {nullptr, nullptr};
    return task;
}

// Owning node, animation set and frame of the address are not compared. With several compatible
// outputs the lowest index wins, so parameter order matters.
TaskParameter* Task::findMatchingOutput(const TaskParameter& dependentParam) const
{
    const AttribAddress& wanted = dependentParam.m_attribAddress;
    for (uint32_t i = 0; i < m_numParams; ++i)
    {
        TaskParameter& param = m_params[i];
        if (!param.isOutput() || param.m_attribAddress.m_semantic != wanted.m_semantic)
            continue;
        const uint16_t target = param.m_attribAddress.m_targetNodeID;
        if (target == wanted.m_targetNodeID || target == kAnyTarget || wanted.m_targetNodeID == kAnyTarget)
            return &param;
    }
    return nullptr;
}

void Task::addDependentTask(const TaskParamPair& pair, bool sharedRequest)
{
    const uint32_t index = m_numDependents++;
    TaskParamPair* slot;
    if (index < m_inlineDependentCapacity)
    {
        slot = &m_inlineDependents[index];
    }
    else
    {
        // With one inline slot and 15 pairs per block, index 1 gives j = 0, the first slot of the
        // first block, and index 16 gives j = 15, the first slot of the second block.
        const uint32_t j = index - m_inlineDependentCapacity;
        DependentBlock** link = &m_firstOverflowBlock;
        for (uint32_t skip = j / kDependentsPerBlock; skip > 0; --skip)
            link = &(*link)->m_next;
        // Dependents are added one at a time, so at most the last link is empty. Holding the
        // address of the link lets the same code start the chain and extend it.
        if (!*link)
        {
            void* memory = m_allocator->allocate(sizeof(DependentBlock), 128);
            QMP_ASSERT(memory, "out of frame memory for the dependents of task %u", m_taskid);
            DependentBlock* block = new (memory) DependentBlock;
            block->m_next = nullptr;
            *link = block;
            ++m_numOverflowBlocks;
        }
        slot = &(*link)->m_pairs[j % kDependentsPerBlock];
    }
    *slot = pair;

    // An output's count already starts at 1, which covers the request that created the task; three
    // readers of one output give 1 + 2 = 3. The outputs' addresses must be filled in before a
    // shared request arrives, or no match is found.
    if (sharedRequest)
    {
        TaskParameter* output = findMatchingOutput(*pair.m_parameter);
        QMP_ASSERT(output, "task %u has no output of semantic %u for a shared request", m_taskid,
                   pair.m_parameter->m_attribAddress.m_semantic);
        ++output->m_numDependents;
    }
}

Task::TaskParamPair* Task::getDependent(uint32_t index) const
{
    if (index >= m_numDependents)
        return nullptr;
    if (index < m_inlineDependentCapacity)
        return &m_inlineDependents[index];
    // Must split the index exactly as addDependentTask does.
    const uint32_t j = index - m_inlineDependentCapacity;
    DependentBlock* block = m_firstOverflowBlock;
    for (uint32_t skip = j / kDependentsPerBlock; skip > 0; --skip)
        block = block->m_next;
    return &block->m_pairs[j % kDependentsPerBlock];
}

} // namespace KR
