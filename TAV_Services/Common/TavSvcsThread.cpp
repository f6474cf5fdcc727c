#include "TavSvcsThread.h"

#include "TavAssert.h"
#include "TavEvent.h"
#include "TavMutex.h"
#include "TavThread.h"

#include <atomic>
#include <unistd.h>

namespace {

struct TavSvcsThreadTask {
    int32_t id = 0;
    TavSvcsThreadTaskFn callback = nullptr;
    void* userData = nullptr;
    int32_t* statusWord = nullptr;
    bool cancelled = false;
    int32_t next = -1; // the next slot of the list this slot is on
};

// A singly linked list of slot indices with its head, tail and count.
struct SlotList {
    int32_t head = -1;
    int32_t tail = -1;
    int32_t count = 0;
};

struct State {
    TavSvcsThreadTask tasks[TavSvcsThread::kTaskCount];
    SlotList freeList;
    SlotList busyList;
    TavMutex mutex;
    TavEvent wake;
    TavThread* thread = nullptr;
    std::atomic<bool> quit{false};
    uint32_t pauseMicroseconds = 0;
    bool initialised = false;
};

State g_state;

void Append(SlotList& list, int32_t index)
{
    g_state.tasks[index].next = -1;
    if (list.tail < 0)
        list.head = index;
    else
        g_state.tasks[list.tail].next = index;
    list.tail = index;
    ++list.count;
}

int32_t PopFront(SlotList& list)
{
    const int32_t index = list.head;
    if (index < 0)
        return -1;
    list.head = g_state.tasks[index].next;
    if (list.head < 0)
        list.tail = -1;
    g_state.tasks[index].next = -1;
    --list.count;
    return index;
}

// Tasks finish in the order they were added, so the slot that just ran is
// always the head of the busy list.
TavSvcsThreadTask* FindBusy(int32_t id)
{
    for (int32_t index = g_state.busyList.head; index >= 0; index = g_state.tasks[index].next)
        if (g_state.tasks[index].id == id)
            return &g_state.tasks[index];
    return nullptr;
}

void StoreStatus(int32_t* word, int32_t value)
{
    std::atomic_ref<int32_t>(*word).store(value, std::memory_order_release);
}

// One pass over the busy list. The successor is read before each call, so a
// task added while an earlier one runs joins this pass, and one added while
// the last runs waits for the next wake-up.
void RunPass()
{
    TavScopedLockRecursive lock(g_state.mutex);
    int32_t index = g_state.busyList.head;
    while (index >= 0) {
        TavSvcsThreadTask& task = g_state.tasks[index];
        const int32_t successor = task.next;
        g_state.mutex.UnlockRecursive();
        if (g_state.pauseMicroseconds)
            usleep(g_state.pauseMicroseconds);
        const int32_t result = task.callback(task.userData);
        g_state.mutex.LockRecursive();
        StoreStatus(task.statusWord, result);
        // Only this thread removes tasks and it runs them from the head, so
        // the slot that just ran is the head.
        TAV_ASSERT(g_state.busyList.head == index, "TavSvcsThread: busy list out of order");
        PopFront(g_state.busyList);
        task.callback = nullptr;
        task.userData = nullptr;
        task.statusWord = nullptr;
        task.cancelled = false;
        Append(g_state.freeList, index);
        index = successor;
    }
}

void ThreadMain(void*)
{
    TavThread::ApplyWorkerPriority();
    while (!g_state.quit.load(std::memory_order_acquire)) {
        g_state.wake.Wait();
        RunPass();
    }
    // Tasks still queued at shut-down (one added while the last task of a
    // pass ran, say) are run before the thread ends.
    RunPass();
}

} // namespace

namespace TavSvcsThread {

int32_t Initialise(const TavSvcsThreadSettings& settings)
{
    TAV_ASSERT(!g_state.initialised, "TavSvcsThread::Initialise called twice");
    g_state.freeList = {};
    g_state.busyList = {};
    for (int32_t i = 0; i < kTaskCount; ++i) {
        g_state.tasks[i] = TavSvcsThreadTask{};
        g_state.tasks[i].id = i;
        Append(g_state.freeList, i);
    }
    g_state.pauseMicroseconds = settings.taskPauseMicroseconds;
    g_state.quit.store(false);
    g_state.mutex.InitialiseRecursive();
    g_state.wake.Initialise();
    g_state.thread = TavThread::Create("TavSvcsThread", &ThreadMain, nullptr, TavThread::kDefaultPriority);
    TavThread::Signal(g_state.thread); // one run: the body loops until quit
    g_state.initialised = true;
    return 1;
}

void Shutdown()
{
    if (!g_state.initialised)
        return;
    g_state.quit.store(true, std::memory_order_release);
    g_state.wake.Signal();
    TavThread::WaitDone(g_state.thread);
    TavThread::Destroy(g_state.thread);
    g_state.thread = nullptr;
    g_state.wake.Destroy();
    g_state.mutex.DestroyRecursive();
    g_state.freeList = {};
    g_state.busyList = {};
    g_state.initialised = false;
}

void Update()
{
    TAV_ASSERT(g_state.initialised, "TavSvcsThread::Update before Initialise");
    g_state.mutex.LockRecursive();
    const int32_t pending = g_state.busyList.count;
    g_state.mutex.UnlockRecursive();
    if (pending != 0)
        g_state.wake.Signal();
}

int32_t AddTask(TavSvcsThreadTaskFn callback, void* userData, int32_t* statusWord)
{
    TAV_ASSERT(g_state.initialised, "TavSvcsThread::AddTask before Initialise");
    TAV_ASSERT(callback && statusWord, "TavSvcsThread::AddTask needs a callback and a status word");
    TavScopedLockRecursive lock(g_state.mutex);
    const int32_t index = PopFront(g_state.freeList);
    if (index < 0) {
        // Callers poll the word for a final value; 1 is the failure every
        // service already handles.
        StoreStatus(statusWord, kStatusRefused);
        return -1;
    }
    StoreStatus(statusWord, kStatusPending);
    TavSvcsThreadTask& task = g_state.tasks[index];
    task.callback = callback;
    task.userData = userData;
    task.statusWord = statusWord;
    task.cancelled = false;
    Append(g_state.busyList, index);
    return task.id;
}

void CancelTask(int32_t id)
{
    TAV_ASSERT(g_state.initialised, "TavSvcsThread::CancelTask before Initialise");
    g_state.mutex.LockRecursive();
    if (TavSvcsThreadTask* task = FindBusy(id))
        task->cancelled = true;
    g_state.mutex.UnlockRecursive();
    g_state.wake.Signal();
}

bool IsTaskCancelled(int32_t id)
{
    if (!g_state.initialised)
        return false;
    TavScopedLockRecursive lock(g_state.mutex);
    const TavSvcsThreadTask* task = FindBusy(id);
    return task && task->cancelled;
}

int32_t ReadStatus(const int32_t* statusWord)
{
    return std::atomic_ref<int32_t>(*const_cast<int32_t*>(statusWord)).load(std::memory_order_acquire);
}

bool IsInitialised()
{
    return g_state.initialised;
}

} // namespace TavSvcsThread
