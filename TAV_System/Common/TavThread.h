#pragma once

// Named worker threads that sleep until woken and run one function per
// wake-up.
//
//     TavThread* worker = TavThread::Create("Boot", &Work, nullptr, -1);
//     TavThread::Signal(worker);            // one run
//     while (!TavThread::PollDone(worker))  // never blocks
//         DrawLoadingScreen();
//     TavThread::Destroy(worker);
//
// Each Signal produces exactly one run and one done signal; signals given
// while a run is in progress are counted and served one after another.
// Destroy sets the quit flag and adds one wake-up: the thread ends at its next
// wake-up, after the run in progress if there is one; a run that was signalled
// but had not started does not happen.
//
// Worker bodies step their own priority down with ApplyWorkerPriority (the
// rule is WorkerPriority, a pure function).

#include "TavEvent.h"

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

using TavThreadFunction = void (*)(void* argument);

class TavThread {
public:
    // Stack of every worker thread, in bytes: 128 KiB on a 32-bit device,
    // doubled here for 64-bit frames, and more again under the address
    // sanitizer, whose instrumentation inflates frames.
#if defined(__SANITIZE_ADDRESS__)
    static constexpr size_t kStackSize = 4 * 2 * 131072;
#else
    static constexpr size_t kStackSize = 2 * 131072;
#endif
    static constexpr int32_t kDefaultPriority = -1;

    // Allocates the record under the memory id "Tav Thread Manager", starts a
    // thread named `name` (the text is not copied and must outlive the thread;
    // the system name is its first 15 characters) that waits for Signal.
    // `priority` is kept with the record (-1 = default) and not applied.
    // Failure to start the thread is a programming error (fatal stop).
    // Destroy with TavThread::Destroy.
    static TavThread* Create(const char* name, TavThreadFunction function, void* argument, int32_t priority);
    // Wakes the thread for one run.
    static void Signal(TavThread* thread);
    // Blocks until one finished run is reported and takes the report.
    static void WaitDone(TavThread* thread);
    // Takes one finished-run report and answers 1 when one is available,
    // otherwise answers 0 at once. Never blocks.
    static int32_t PollDone(TavThread* thread);
    // Sets the quit flag, wakes and joins the thread, frees the record. A run
    // in progress finishes first. Null is ignored.
    static void Destroy(TavThread* thread);

    // Scheduling priority of the calling thread.
    static int32_t GetPriority();
    // Sets the calling thread's scheduling priority, keeping its policy.
    static void SetPriority(int32_t priority);
    // Records the priority range of the calling (main) thread's policy; 15 and
    // 47 until then.
    static void InitialiseThreadManager();
    static int32_t GetMinimumPriority();
    static int32_t GetMaximumPriority();

    // The worker rule: one step below `current`, never past the policy's end.
    // When minimum < maximum: max(current - 1, minimum); otherwise
    // min(current + 1, maximum).
    static int32_t WorkerPriority(int32_t current, int32_t minimum, int32_t maximum);
    // Applies WorkerPriority to the calling thread with the recorded range.
    static void ApplyWorkerPriority();

    int32_t GetStoredPriority() const { return m_priority; }
    const char* GetName() const { return m_name; }

private:
    TavThread() = default;
    static void* Body(void* self);

    pthread_t m_thread{};
    TavEvent m_wake;
    TavEvent m_done;
    void* m_argument = nullptr;
    TavThreadFunction m_function = nullptr;
    std::atomic<int32_t> m_quit{0};
    int32_t m_priority = kDefaultPriority;
    const char* m_name = nullptr;
};
