#pragma once

// KR::Dispatcher: runs a network's task queue on the calling thread, hands each
// task's outputs to its readers, recycles frame-local transform buffers after
// their last reader and stops in front of external tasks so the caller can do
// that work (character controller, physics step, root update) and resume.
//
// The task tables (task ID -> function and name) are process-wide and shared
// by every dispatcher; task IDs are 0 to 255. KR::DispatcherBasic is the one
// implementation. Single-threaded.

#include "KR/AttribAddress.h"
#include "KR/AttribData.h"
#include "QMP/Memory.h"

#include <cstdint>

namespace QMP {
class MemoryAllocator;
}

namespace KR {

class TaskQueue;
class InstanceDebugInterface;
struct Task;
struct TaskParameter;
struct NodeBinEntry;

inline constexpr uint32_t kMaxTaskID = 256;

// External task IDs and the root task.
inline constexpr uint32_t TaskNetworkUpdateCharacterControllerID = 157;
inline constexpr uint32_t TaskNetworkUpdatePhysicsID = 158;
inline constexpr uint32_t TaskNetworkUpdateRootID = 159;
inline constexpr uint32_t TaskNetworkMergePhysicsRigTransformBuffersID = 160;
inline constexpr uint32_t TaskNetworkDummyTaskID = 161;
inline constexpr uint32_t TaskEmptyTaskID = 162;

class Dispatcher
{
public:
    enum ExecuteResult : uint32_t
    {
        EXECUTE_RESULT_COMPLETE = 0,
        EXECUTE_RESULT_BLOCKED = 3, // stopped in front of an external task
    };

    // The single argument of every task function.
    struct TaskParameters
    {
        TaskParameter* m_parameters;
        uint32_t m_numParameters;
        Dispatcher* m_dispatcher;

        // The allocator an output of that lifespan is made from: the temporary
        // one for 0, the persistent one otherwise.
        QMP::MemoryAllocator* getOutputAllocator(uint32_t index) const;
        // The output step: records the new attribute in the parameter and hands
        // it to the network (addOutputAttribToNetwork).
        void registerOutput(uint32_t index, const AttribDataHandle& handle);
        // Creates the transform-buffer output of parameter `index` for that many
        // channels: frame-local ones in a cached block, counted from 0; others
        // from the persistent allocator. Answers the attribute. A task that
        // writes every channel array byte may ask for a frame-local one's
        // arrays unwritten (persistent ones are cleared whatever it asks).
        AttribData* createOutputAttribTransformBuffer(uint32_t index, uint32_t numChannels,
                                                      ChannelFill fill = ChannelFill::Cleared);
    };

    using TaskFn = void (*)(TaskParameters* parameters);

    virtual ~Dispatcher() = default;
    virtual void destroy() = 0;
    virtual ExecuteResult execute(TaskQueue* queue, Task** outStoppedAt) = 0;
    virtual NodeBinEntry* getBinEntry(const AttribAddress& address) = 0;
    virtual uint32_t registerTask(TaskFn fn, const char* name, uint32_t taskID) = 0;
    virtual TaskFn getTaskFn(const Task* task) = 0;
    virtual const char* getTaskName(uint32_t taskID) = 0;
    virtual void* getCachedBlock(const QMP::Memory::Requirements& requirements) = 0;
    virtual void releaseCachedBlock(void* block) = 0;
    virtual void resetCachedBlocks() = 0;
    virtual void purgeCachedBlocks(void* start, size_t size) = 0;
    virtual void setCachedBlockRequirements(const QMP::Memory::Requirements& requirements) = 0;

    // 1 when the attribute was stored in its owner's bin, 0 otherwise.
    uint32_t addOutputAttribToNetwork(const AttribAddress& address, const AttribDataHandle& handle, uint16_t lifespan);
    // Publishes a value as the node's output pin, current in every frame.
    void storeOutputCPAttribute(uint16_t nodeID, uint16_t pinIndex, const AttribDataHandle& handle);

    void setTaskQueue(TaskQueue* queue) { m_taskQueue = queue; }
    TaskQueue* getTaskQueue() const { return m_taskQueue; }
    void setTempMemoryAllocator(QMP::MemoryAllocator* allocator) { m_tempAllocator = allocator; }
    QMP::MemoryAllocator* getTempMemoryAllocator() const { return m_tempAllocator; }
    void setPersistentMemoryAllocator(QMP::MemoryAllocator* allocator) { m_persistentAllocator = allocator; }
    QMP::MemoryAllocator* getPersistentMemoryAllocator() const { return m_persistentAllocator; }
    void setDebugInterface(InstanceDebugInterface* debugInterface) { m_debugInterface = debugInterface; }
    InstanceDebugInterface* getDebugInterface() const { return m_debugInterface; }

protected:
    TaskQueue* m_taskQueue = nullptr;
    InstanceDebugInterface* m_debugInterface = nullptr;
    QMP::MemoryAllocator* m_tempAllocator = nullptr;
    QMP::MemoryAllocator* m_persistentAllocator = nullptr;
};

class DispatcherBasic final : public Dispatcher
{
public:
    // A new dispatcher from the global hooks (counted), or null. Release it with destroy.
    static DispatcherBasic* create();

    void destroy() override;
    ExecuteResult execute(TaskQueue* queue, Task** outStoppedAt) override;
    NodeBinEntry* getBinEntry(const AttribAddress& address) override;
    uint32_t registerTask(TaskFn fn, const char* name, uint32_t taskID) override;
    TaskFn getTaskFn(const Task* task) override;
    const char* getTaskName(uint32_t taskID) override;
    void* getCachedBlock(const QMP::Memory::Requirements& requirements) override;
    void releaseCachedBlock(void* block) override;
    void resetCachedBlocks() override;
    void purgeCachedBlocks(void* start, size_t size) override;
    void setCachedBlockRequirements(const QMP::Memory::Requirements& requirements) override;

    uint32_t getCachedBlockSize() const { return m_blockSize; }

    // Builds a frame-local position-attitude transform buffer attribute of
    // `numChannels` (`size` bytes, its buffer's requirements `bufferReqs`, both
    // the standard ones for that count) in `block`, as
    // AttribDataTransformBuffer::init does, with the frame allocator as its owner.
    AttribData* initFrameTransformBuffer(void* block, uint32_t size, const QMP::Memory::Requirements& bufferReqs,
                                         uint32_t numChannels, ChannelFill fill);

private:
    DispatcherBasic() = default;

    // The bytes in front of the channel arrays of the last frame-local
    // transform buffer built depend only on its channel count and its owner
    // (every pointer in them is relative): the next one of that count is a
    // copy of them. Kept for buffers whose front fits, up to 128 channels.
    static constexpr uint32_t kFrontBytes = 128;
    alignas(64) uint8_t m_front[kFrontBytes] = {};
    uint32_t m_frontChannels = 0;
    uint32_t m_frontSize = 0; // 0: nothing kept
    QMP::MemoryAllocator* m_frontOwner = nullptr;

    struct FreeBlock
    {
        FreeBlock* m_next;
    };
    FreeBlock* m_freeList = nullptr;
    uint32_t m_blockSize = 0;
    uint32_t m_blockAlignment = 4;
};

// Registers the runtime's core tasks and the create-reference task IDs of every
// semantic. Needs the manager's semantic tables. Answers 1.
uint32_t registerCoreTasks(Dispatcher* dispatcher);

// A process-wide list of up to 8 debug outputs.
struct DebugOutputList
{
    static constexpr uint32_t kMaxEntries = 8;
    uint32_t m_count;
    void* m_entries[kMaxEntries];

    static void add(DebugOutputList* list, void* entry);
};
DebugOutputList* getGlobalDebugOutputList();

} // namespace KR
