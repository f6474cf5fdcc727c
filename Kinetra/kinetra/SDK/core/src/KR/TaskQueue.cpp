/*
 * Collects a network's tasks for a frame in an array, merges repeated requests for the same task
 * on the same node, and passes finished outputs on to the tasks that read them. startQueuing
 * provides the array, tasks are created and appended, and finishQueuing fixes the number left to
 * run. Creating a task and appending it are separate steps: creation makes it findable through its
 * node's bin, while appending gives it its place in the run order.
 */
#include "KR/TaskQueue.h"

#include "KR/Network.h"
#include "KR/Task.h"
#include "QMP/Assert.h"
#include "QMP/MemoryAllocator.h"

#include <cstring>
#include <new>

namespace KR {

QMP::Memory::Requirements TaskQueue::getMemoryRequirements()
{
    return {QMP::Memory::alignUp(static_cast<uint32_t>(sizeof(TaskQueue)), 16u), 16};
}

TaskQueue* TaskQueue::init(void* memory, Network* net)
{
    TaskQueue* queue = static_cast<TaskQueue*>(memory);
    queue->m_tasks = nullptr;
    queue->m_numTasks = 0;
    queue->m_capacity = 0;
    // The expected maximum carries over between frames, so it is set here and not in startQueuing.
    queue->m_expectedMax = kInitialExpectedMax;
    queue->m_numRemaining = 0;
    queue->m_net = net;
    return queue;
}

void TaskQueue::startQueuing()
{
    QMP::MemoryAllocator* temp = m_net->getTempMemoryAllocator();
    m_tasks = static_cast<Task**>(temp->allocate(sizeof(Task*) * m_expectedMax, 16));
    QMP_ASSERT(m_tasks, "out of frame memory for a task array of %u", m_expectedMax);
    m_capacity = m_expectedMax;
    m_numTasks = 0;
}

Task* TaskQueue::allocateTask(uint32_t taskID, uint16_t owningNode, uint32_t numParams, bool external)
{
    QMP::MemoryAllocator* temp = m_net->getTempMemoryAllocator();
    const QMP::Memory::Requirements reqs = Task::getMemoryRequirements(numParams);
    void* memory = temp->allocate(reqs.size, reqs.alignment);
    QMP_ASSERT(memory, "out of frame memory for task %u", taskID);
    Task* task = Task::init(memory, temp, taskID, owningNode, numParams, external);

    // The entry goes to the head of the node's list at creation, before the task is appended, so a
    // request made while the task is still gathering its inputs finds it too. Entry and task are
    // temporary memory, so the list must not be followed after that memory is reset.
    void* entryMemory = temp->allocate(sizeof(NodeTaskListEntry), alignof(NodeTaskListEntry));
    QMP_ASSERT(entryMemory, "out of frame memory for a node task list entry");
    NodeBin* bin = m_net->getNodeBin(owningNode);
    NodeTaskListEntry* entry = new (entryMemory) NodeTaskListEntry{bin->m_queuedTaskList, task};
    bin->m_queuedTaskList = entry;
    return task;
}

Task* TaskQueue::createTask(uint32_t taskID, uint16_t owningNode, uint32_t numParams, Task* dependentTask,
                            TaskParameter* dependentParam, bool external)
{
    const Task::TaskParamPair pair{dependentTask, dependentParam};
    for (NodeTaskListEntry* entry = m_net->getNodeBin(owningNode)->m_queuedTaskList; entry; entry = entry->m_next)
    {
        // Node and ID alone decide a match; numParams and external of a repeated request are
        // ignored. Null tells the caller that there is nothing to fill in or append.
        if (entry->m_task->m_taskid == taskID)
        {
            entry->m_task->addDependentTask(pair, true);
            return nullptr;
        }
    }
    Task* task = allocateTask(taskID, owningNode, numParams, external);
    // Not a shared request: the new task's outputs have no addresses yet, and their count of 1
    // already covers this reader.
    task->addDependentTask(pair, false);
    return task;
}

// Skips the search of the node's list, so two calls with the same ID give two tasks.
Task* TaskQueue::createIndependentTask(uint32_t taskID, uint16_t owningNode, uint32_t numParams, bool external)
{
    return allocateTask(taskID, owningNode, numParams, external);
}

uint32_t TaskQueue::addToQueue(Task* task)
{
    QMP_ASSERT(task, "only tasks are queued");
    if (m_numTasks == m_capacity)
    {
        // A capacity of 0 means no array was taken yet. Growth moves only the pointers, so Task
        // addresses held elsewhere stay valid; the old array is left to the temporary allocator.
        const uint32_t newCapacity = m_capacity == 0 ? kInitialExpectedMax : 2 * m_capacity;
        Task** grown =
            static_cast<Task**>(m_net->getTempMemoryAllocator()->allocate(sizeof(Task*) * newCapacity, 16));
        QMP_ASSERT(grown, "out of frame memory for a task array of %u", newCapacity);
        if (m_numTasks)
            std::memcpy(grown, m_tasks, sizeof(Task*) * m_numTasks);
        m_tasks = grown;
        m_capacity = newCapacity;
    }
    m_tasks[m_numTasks++] = task;
    return m_numTasks;
}

bool TaskQueue::finishQueuing()
{
    m_numRemaining = m_numTasks;
    // The maximum only rises here. After a frame of 20 tasks the array has grown 8, 16, 32, and
    // the next startQueuing takes 20 entries at once.
    if (m_numTasks > m_expectedMax)
        m_expectedMax = m_numTasks;
    return true;
}

// Has to run after the task has set its output handles and before its dependents run, since the
// handle is copied as it stands at this moment.
bool TaskQueue::releaseDependents(Task* task)
{
    for (uint32_t i = 0; i < task->m_numDependents; ++i)
    {
        Task::TaskParamPair* pair = task->getDependent(i);
        if (!pair->m_parameter)
            continue; // the first request of a task created without a dependent
        TaskParameter* output = task->findMatchingOutput(*pair->m_parameter);
        QMP_ASSERT(output, "task %u has no output for its dependent of semantic %u", task->m_taskid,
                   pair->m_parameter->m_attribAddress.m_semantic);
        pair->m_parameter->m_attribDataHandle = output->m_attribDataHandle;
    }
    return true;
}

// Not a pure query: once nothing remains it also empties the queue, so getNumTasks gives 0
// afterwards.
bool TaskQueue::isComplete()
{
    if (m_numRemaining != 0)
        return false;
    m_numTasks = 0;
    return true;
}

bool TaskQueue::clear()
{
    // The array belongs to the temporary allocator, so it is only forgotten. m_capacity keeps its
    // value, so startQueuing must come before the next addToQueue.
    m_tasks = nullptr;
    return true;
}

} // namespace KR
