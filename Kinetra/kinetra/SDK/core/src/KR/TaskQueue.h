#pragma once

// KR::TaskQueue: the frame's tasks of one network, in dependency order.
//
// A queuing function appends its task only after it has asked for the
// producers of all its inputs, so every producer stands before its readers and
// the dispatcher runs the queue front to back. Everything the queue takes
// (the task array, tasks, dependent blocks, node task-list entries) comes from
// the network's temporary allocator and is dropped when the host resets it.
// Single-threaded.

#include "QMP/Memory.h"

#include <cstdint>

namespace KR {

class Network;
struct Task;
struct TaskParameter;

// One entry of a node's list of tasks queued this frame (newest first).
struct NodeTaskListEntry
{
    NodeTaskListEntry* m_next;
    Task* m_task;
};

class TaskQueue
{
public:
    static constexpr uint32_t kInitialExpectedMax = 8;

    static QMP::Memory::Requirements getMemoryRequirements();
    static TaskQueue* init(void* memory, Network* net);

    // Allocates a task array of the expected maximum from the temporary allocator.
    void startQueuing();
    // The new task, or null when the node already has a task of this ID this
    // frame: the request is then recorded on that task as a further dependent.
    Task* createTask(uint32_t taskID, uint16_t owningNode, uint32_t numParams, Task* dependentTask,
                     TaskParameter* dependentParam, bool external = false);
    // A task with no dependent that is never shared.
    Task* createIndependentTask(uint32_t taskID, uint16_t owningNode, uint32_t numParams, bool external = false);
    // Appends; doubles the array when full. Answers the new count.
    uint32_t addToQueue(Task* task);
    bool finishQueuing();
    // Copies each output of `task` into its dependents' parameters.
    bool releaseDependents(Task* task);
    // True when nothing remains (the count is then reset to 0).
    bool isComplete();
    bool clear();

    Task* getTask(uint32_t index) const { return m_tasks[index]; }
    uint32_t getNumTasks() const { return m_numTasks; }
    uint32_t getCapacity() const { return m_capacity; }
    uint32_t getExpectedMax() const { return m_expectedMax; }
    uint32_t getNumRemaining() const { return m_numRemaining; }
    void decrementRemaining() { --m_numRemaining; }
    Network* getNetwork() const { return m_net; }

private:
    Task* allocateTask(uint32_t taskID, uint16_t owningNode, uint32_t numParams, bool external);

    Task** m_tasks;
    uint32_t m_numTasks;
    uint32_t m_capacity;
    uint32_t m_expectedMax;
    uint32_t m_numRemaining;
    Network* m_net;
};

} // namespace KR
