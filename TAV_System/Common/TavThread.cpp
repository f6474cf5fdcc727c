/*
 * Runs a worker as a loop between two counted events: Signal posts the wake event, Body runs the
 * function and posts the done event, and WaitDone or PollDone takes that report. Destroy ends the
 * loop through the quit flag and joins before it frees the record. The priority range is shared by
 * all threads in two atomics, which InitialiseThreadManager fills and ApplyWorkerPriority reads.
 */
#include "TavThread.h"

#include "TavAssert.h"
#include "TavMemory.h"

#include <sched.h>

#include <atomic>
#include <cstring>

namespace {

TavMemoryId& ThreadMemoryId()
{
    static TavMemoryId s_id("Tav Thread Manager");
    return s_id;
}

std::atomic<int32_t> g_minimumPriority{15};
std::atomic<int32_t> g_maximumPriority{47};

}  // namespace

TavThread* TavThread::Create(const char* name, TavThreadFunction function, void* argument, int32_t priority)
{
    TavThread* thread = TAV_NEW(&ThreadMemoryId()) TavThread();
    // The record must be complete before pthread_create, because Body may read the name, the
    // events and the function at once on the new thread.
    thread->m_wake.Initialise();
    thread->m_done.Initialise();
    thread->m_argument = argument;
    thread->m_function = function;
    thread->m_quit = 0;
    thread->m_priority = priority;
    thread->m_name = name;

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kStackSize);
    const int result = pthread_create(&thread->m_thread, &attributes, &TavThread::Body, thread);
    pthread_attr_destroy(&attributes);
    if (result != 0)
        TAV_FATAL("cannot create thread \"%s\" (error %d)", name ? name : "", result);
    TavMemory::OnThreadChange();
    return thread;
}

void* TavThread::Body(void* self)
{
    TavThread* thread = static_cast<TavThread*>(self);
    if (thread->m_name) {
        // The system keeps at most 15 characters of a thread name.
        char systemName[16];
        std::strncpy(systemName, thread->m_name, sizeof(systemName) - 1);
        systemName[sizeof(systemName) - 1] = '\0';
        pthread_setname_np(pthread_self(), systemName);
    }
    for (;;) {
        thread->m_wake.Wait();
        // A stop that arrives while earlier wake-ups are still counted ends
        // the thread before those runs start.
        if (thread->m_quit)
            break;
        if (thread->m_function)
            thread->m_function(thread->m_argument);
        thread->m_done.Signal();
    }
    return nullptr;
}

void TavThread::Signal(TavThread* thread)
{
    thread->m_wake.Signal();
}

void TavThread::WaitDone(TavThread* thread)
{
    thread->m_done.Wait();
}

int32_t TavThread::PollDone(TavThread* thread)
{
    return thread->m_done.Poll();
}

void TavThread::Destroy(TavThread* thread)
{
    if (!thread)
        return;
    // The flag has to be set before the wake-up. In the other order the thread could take the
    // wake-up, still read 0, run the function and wait again, and the join would not return.
    thread->m_quit = 1;
    thread->m_wake.Signal();
    pthread_join(thread->m_thread, nullptr);
    // Body may still post m_done until the join returns, so the events and the record have to
    // outlive it.
    thread->m_wake.Destroy();
    thread->m_done.Destroy();
    TAV_DELETE(thread);
    TavMemory::OnThreadChange();
}

int32_t TavThread::GetPriority()
{
    int policy = 0;
    sched_param parameters{};
    pthread_getschedparam(pthread_self(), &policy, &parameters);
    return parameters.sched_priority;
}

void TavThread::SetPriority(int32_t priority)
{
    int policy = 0;
    sched_param parameters{};
    pthread_getschedparam(pthread_self(), &policy, &parameters);
    parameters.sched_priority = priority;
    pthread_setschedparam(pthread_self(), policy, &parameters);
}

void TavThread::InitialiseThreadManager()
{
    int policy = 0;
    sched_param parameters{};
    pthread_getschedparam(pthread_self(), &policy, &parameters);
    g_minimumPriority.store(sched_get_priority_min(policy));
    g_maximumPriority.store(sched_get_priority_max(policy));
}

int32_t TavThread::GetMinimumPriority()
{
    return g_minimumPriority.load();
}

int32_t TavThread::GetMaximumPriority()
{
    return g_maximumPriority.load();
}

int32_t TavThread::WorkerPriority(int32_t current, int32_t minimum, int32_t maximum)
{
    // In a range of 15 to 47, 31 becomes 30 and 15 stays 15. A range of 0 to 0 takes the second
    // rule: 0 + 1 is not below 0, so the result is 0.
    if (minimum < maximum)
        return current - 1 > minimum ? current - 1 : minimum;
    return current + 1 < maximum ? current + 1 : maximum;
}

void TavThread::ApplyWorkerPriority()
{
    SetPriority(WorkerPriority(GetPriority(), GetMinimumPriority(), GetMaximumPriority()));
}
