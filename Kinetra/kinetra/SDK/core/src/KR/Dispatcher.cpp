/*
 * Runs the tasks of a queue in order and manages the frame-local memory their outputs use. Task
 * functions sit in one table indexed by task ID and shared by every DispatcherBasic; execute looks
 * each up, runs it, then settles the reference counts of the transform buffers it wrote and read.
 * A buffer whose last reader has run goes onto a free list, from which the next frame-local buffer
 * can be taken. Registration therefore comes before execution, and the allocators and block size
 * must be set before tasks create buffers.
 */
#include "KR/Dispatcher.h"

#include "KR/AttribDataTypes.h"
#include "KR/AttribSemantics.h"
#include "KR/Network.h"
#include "KR/Task.h"
#include "KR/TaskQueue.h"
#include "QMP/Assert.h"
#include "QMP/DataBuffer.h"
#include "QMP/Memory.h"
#include "QMP/MemoryAllocator.h"

#include <cstring>
#include <new>

namespace KR {

namespace {

struct TaskTables
{
    Dispatcher::TaskFn fns[kMaxTaskID];
    const char* names[kMaxTaskID];
};
TaskTables g_taskTables = {};

DebugOutputList g_debugOutputList = {};

// Decides which attributes execute may return to the free list: just these two semantics, both
// transform buffers. Temporary memory of other semantics is left alone there.
bool isRecycledSemantic(uint16_t semantic)
{
    return semantic == ATTRIB_SEMANTIC_TRANSFORM_BUFFER || semantic == ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM_BUFFER;
}

} // namespace

// Task parameters.
QMP::MemoryAllocator* Dispatcher::TaskParameters::getOutputAllocator(uint32_t index) const
{
    return m_parameters[index].m_lifespan == 0 ? m_dispatcher->getTempMemoryAllocator()
                                               : m_dispatcher->getPersistentMemoryAllocator();
}

void Dispatcher::TaskParameters::registerOutput(uint32_t index, const AttribDataHandle& handle)
{
    TaskParameter& param = m_parameters[index];
    param.m_attribDataHandle = handle;
    m_dispatcher->addOutputAttribToNetwork(param.m_attribAddress, handle, param.m_lifespan);
}

AttribData* Dispatcher::TaskParameters::createOutputAttribTransformBuffer(uint32_t index, uint32_t numChannels,
                                                                        ChannelFill fill)
{
    TaskParameter& param = m_parameters[index];
    QMP::Memory::Requirements bufferReqs;
    const QMP::Memory::Requirements reqs = AttribDataTransformBuffer::getMemoryRequirements(numChannels, bufferReqs);
    if (param.m_lifespan == 0)
    {
        const uint32_t size = reqs.size;
        const uint32_t alignment = reqs.alignment;
        // Frame-local buffers live in the dispatcher's cached blocks, each big
        // enough for the network's largest rig.
        DispatcherBasic* basic = static_cast<DispatcherBasic*>(m_dispatcher);
        // getCachedBlock ignores the requirements it is given, so the fit is tested here; a larger
        // or more strictly aligned buffer gets memory of its own.
        void* block = reqs.size <= basic->getCachedBlockSize() && reqs.alignment <= 16
                          ? m_dispatcher->getCachedBlock(reqs)
                          : m_dispatcher->getTempMemoryAllocator()->allocate(reqs.size, reqs.alignment);
        QMP_ASSERT(block, "out of frame memory for a transform buffer of %u channels", numChannels);
        AttribData* attrib = basic->initFrameTransformBuffer(block, reqs.size, bufferReqs, numChannels, fill);
        // Written into the parameter field by field, from values the calls
        // did not see: a handle built on the stack and copied whole, or the
        // requirements read back from where they were stored for a call
        // taking them by reference, are read wider than they were written,
        // and that load waits until the stores have left for the cache,
        // behind everything before them (the last task's blend among it).
        param.m_attribDataHandle.m_attribData = attrib;
        param.m_attribDataHandle.m_format.size = size;
        param.m_attribDataHandle.m_format.alignment = alignment;
    }
    else
    {
        AttribDataHandle handle;
        AttribDataTransformBuffer::create(handle, *m_dispatcher->getPersistentMemoryAllocator(), bufferReqs,
                                          numChannels, 0);
        QMP_ASSERT(handle.m_attribData, "out of memory for a transform buffer of %u channels", numChannels);
        param.m_attribDataHandle = handle;
    }
    m_dispatcher->addOutputAttribToNetwork(param.m_attribAddress, param.m_attribDataHandle, param.m_lifespan);
    return param.m_attribDataHandle.m_attribData;
}

// Non-virtual operations.
uint32_t Dispatcher::addOutputAttribToNetwork(const AttribAddress& address, const AttribDataHandle& handle,
                                              uint16_t lifespan)
{
    AttribData* attrib = handle.m_attribData;
    if (lifespan == 0)
    {
        // This reference stays for the frame: execute adds the readers on top of it and releases
        // the buffer when the count is back to 1.
        if (attrib && attrib->m_allocator == m_tempAllocator && attrib->m_refCount != kAttribRefCountNotCounted)
            ++attrib->m_refCount;
        return 0;
    }
    Network* net = m_taskQueue->getNetwork();
    net->addAttribData(address, handle, lifespan);
    return 1;
}

void Dispatcher::storeOutputCPAttribute(uint16_t nodeID, uint16_t pinIndex, const AttribDataHandle& handle)
{
    OutputCPPin* pin = m_taskQueue->getNetwork()->getOutputCPPin(nodeID, pinIndex);
    pin->m_attribDataHandle = handle;
    pin->m_lastUpdateFrame = kFrameNever;
}

// DispatcherBasic.
DispatcherBasic* DispatcherBasic::create()
{
    void* memory = QMP::Memory::allocateCounted(sizeof(DispatcherBasic), alignof(DispatcherBasic));
    if (!memory)
        return nullptr;
    return new (memory) DispatcherBasic;
}

void DispatcherBasic::destroy()
{
    // Called explicitly because the object was built by placement new; its memory then goes back
    // through the counterpart of the call that allocated it.
    this->~DispatcherBasic();
    QMP::Memory::freeCounted(this);
}

Dispatcher::ExecuteResult DispatcherBasic::execute(TaskQueue* queue, Task** outStoppedAt)
{
    m_taskQueue = queue;
    while (queue->getNumRemaining() != 0)
    {
        // The remaining tasks are the tail of the queue: with 5 tasks and 3 remaining, index 2 is
        // next.
        Task* task = queue->getTask(queue->getNumTasks() - queue->getNumRemaining());
        // An external task is not run and still counts as remaining, so a later call begins at the
        // same task unless the queue has moved on meanwhile.
        if (task->m_external & 1)
        {
            if (outStoppedAt)
                *outStoppedAt = task;
            return EXECUTE_RESULT_BLOCKED;
        }
        TaskFn fn = getTaskFn(task);
        QMP_ASSERT(fn, "no task function is registered for task %u", task->m_taskid);
        TaskParameters parameters{task->m_params, task->m_numParams, this};
        fn(&parameters);
        queue->decrementRemaining();

        for (uint32_t i = 0; i < task->m_numParams; ++i)
        {
            TaskParameter& param = task->m_params[i];
            AttribData* attrib = param.m_attribDataHandle.m_attribData;
            if (!isRecycledSemantic(param.m_attribAddress.m_semantic) || !attrib || !attrib->m_allocator ||
                attrib->m_allocator != m_tempAllocator || attrib->m_refCount == kAttribRefCountNotCounted)
                continue;
            if (param.isOutput())
            {
                // A buffer at 1 with two dependents goes to 3; its two readers bring it back to 1,
                // and the second releases it. With no dependents it stays at 1 and is not released
                // here.
                attrib->m_refCount = static_cast<uint16_t>(attrib->m_refCount + param.m_numDependents);
            }
            else if (param.isInput())
            {
                --attrib->m_refCount;
                if (attrib->m_refCount == 1)
                {
                    releaseCachedBlock(attrib);
                    // The free-list link has just overwritten the start of the buffer, so this
                    // handle must not be followed again.
                    param.m_attribDataHandle.m_attribData = nullptr;
                }
            }
        }
        queue->releaseDependents(task);
    }
    queue->isComplete();
    return EXECUTE_RESULT_COMPLETE;
}

NodeBinEntry* DispatcherBasic::getBinEntry(const AttribAddress& address)
{
    return m_taskQueue->getNetwork()->getAttribDataNodeBinEntry(address);
}

uint32_t DispatcherBasic::registerTask(TaskFn fn, const char* name, uint32_t taskID)
{
    QMP_ASSERT(taskID < kMaxTaskID, "task ID %u out of range", taskID);
    // A later registration replaces an earlier one for the same ID. The name is kept by pointer,
    // not copied.
    g_taskTables.fns[taskID] = fn;
    g_taskTables.names[taskID] = name;
    return 1;
}

Dispatcher::TaskFn DispatcherBasic::getTaskFn(const Task* task)
{
    return task->m_taskid < kMaxTaskID ? g_taskTables.fns[task->m_taskid] : nullptr;
}

const char* DispatcherBasic::getTaskName(uint32_t taskID)
{
    return taskID < kMaxTaskID ? g_taskTables.names[taskID] : nullptr;
}

void* DispatcherBasic::getCachedBlock(const QMP::Memory::Requirements&)
{
    if (m_freeList)
    {
        FreeBlock* block = m_freeList;
        m_freeList = block->m_next;
        return block;
    }
    return m_tempAllocator->allocate(m_blockSize, m_blockAlignment);
}

// Sets up a frame-local buffer in a raw block. The bytes before the channels are the same for
// buffers of equal channel count and allocator, so one is initialised in full and its front kept,
// and following ones of the same shape copy that front.
AttribData* DispatcherBasic::initFrameTransformBuffer(void* block, uint32_t size,
                                                      const QMP::Memory::Requirements& bufferReqs,
                                                      uint32_t numChannels, ChannelFill fill)
{
    uint8_t* bytes = static_cast<uint8_t*>(block);
    if (m_frontSize != 0 && numChannels == m_frontChannels && m_tempAllocator == m_frontOwner)
    {
        // A whole-size copy, a few vector moves: past the front it writes
        // channel bytes, which are cleared next or are the maker's to write.
        std::memcpy(bytes, m_front, kFrontBytes);
        if (fill == ChannelFill::Cleared)
            std::memset(bytes + m_frontSize, 0, size - m_frontSize);
        return reinterpret_cast<AttribData*>(bytes);
    }
    QMP::Memory::Resource resource{bytes, size};
    AttribData* attrib = AttribDataTransformBuffer::init(resource, bufferReqs, numChannels, 0, fill);
    attrib->m_allocator = m_tempAllocator;
    const uint32_t front =
        QMP::Memory::alignUp(32u, bufferReqs.alignment) + QMP::DataBuffer::getPosQuatChannelBytes(numChannels).begin;
    // The front must fit the cache and the buffer must hold a full kFrontBytes, since later copies
    // write that many bytes whatever the front's size.
    if (front <= kFrontBytes && size >= kFrontBytes)
    {
        // Taken after the allocator is stored but before the network step adds its reference, so
        // copies start with the right owner and the initial count.
        std::memcpy(m_front, bytes, kFrontBytes);
        m_frontChannels = numChannels;
        m_frontSize = front;
        m_frontOwner = m_tempAllocator;
    }
    return attrib;
}

void DispatcherBasic::releaseCachedBlock(void* block)
{
    // The link lives in the block's own first bytes, so the list needs no memory of its own; what
    // the block held there is lost.
    FreeBlock* freeBlock = static_cast<FreeBlock*>(block);
    freeBlock->m_next = m_freeList;
    m_freeList = freeBlock;
}

void DispatcherBasic::resetCachedBlocks()
{
    // Forgets the blocks without freeing them; their memory belongs to the allocator they came
    // from.
    m_freeList = nullptr;
}

void DispatcherBasic::purgeCachedBlocks(void* start, size_t size)
{
    const uint8_t* begin = static_cast<const uint8_t*>(start);
    // Following the address of the link lets the head be removed like any other entry. A block is
    // dropped when its start lies in the range: for start 1000 and size 100, that is 1000 to 1099.
    FreeBlock** link = &m_freeList;
    while (*link)
    {
        const uint8_t* at = reinterpret_cast<const uint8_t*>(*link);
        if (at >= begin && at < begin + size)
            *link = (*link)->m_next;
        else
            link = &(*link)->m_next;
    }
}

void DispatcherBasic::setCachedBlockRequirements(const QMP::Memory::Requirements& requirements)
{
    // Applies to blocks allocated from now on; ones already in the free list keep their old size.
    m_blockSize = requirements.size;
    m_blockAlignment = requirements.alignment;
}

// Debug outputs.
void DebugOutputList::add(DebugOutputList* list, void* entry)
{
    // The limit is checked before the write because the entry array has a fixed length.
    QMP_ASSERT(list->m_count < kMaxEntries, "debug output list full");
    list->m_entries[list->m_count++] = entry;
}

DebugOutputList* getGlobalDebugOutputList()
{
    return &g_debugOutputList;
}

} // namespace KR
