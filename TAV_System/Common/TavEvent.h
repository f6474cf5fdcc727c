#pragma once

// A counting event: a condition variable with a counter of signals not yet
// taken. Each Signal lets exactly one Wait through, whether the waiter is
// already blocked or arrives later; signals given while nobody waits are
// counted, not lost.
//
// Initialise and Destroy are explicit, as for TavMutex. All operations are
// safe from any thread. Waits re-check the counter after every wake-up, so a
// spurious wake-up never drives the counter below 0.

#include <pthread.h>

#include <cstdint>

class TavEvent {
public:
    TavEvent() = default;
    TavEvent(const TavEvent&) = delete;
    TavEvent& operator=(const TavEvent&) = delete;

    // Initialises the mutex and condition; counter 0.
    void Initialise();
    // Destroys the mutex and condition.
    void Destroy();
    // Under the mutex: counter + 1, then wakes one waiter.
    void Signal();
    // Under the mutex: waits until the counter is positive, then counter - 1.
    void Wait();
    // Never blocks: takes one signal and answers 1 when one is available,
    // otherwise answers 0 at once. The wait runs against a deadline that has
    // already passed, so a signal arriving in that instant is still taken.
    int32_t Poll();

    // Signals not yet taken (a snapshot, for tests and diagnostics).
    int32_t GetCount();

private:
    pthread_cond_t m_condition = PTHREAD_COND_INITIALIZER;
    pthread_mutex_t m_mutex = PTHREAD_MUTEX_INITIALIZER;
    int32_t m_counter = 0;
};
