#pragma once

// Mutexes over POSIX threads, in a plain and a recursive form.
//
// One record serves both forms; an instance is used in exactly one of them,
// chosen by the Initialise call its owner makes:
//
//   plain:     Initialise / Lock / Unlock / Destroy
//   recursive: InitialiseRecursive / LockRecursive / UnlockRecursive /
//              DestroyRecursive
//
// The recursive form is a plain POSIX mutex with an owner thread and a count:
// re-locking by the owner only counts, so the owner may nest calls that take
// the same lock (the memory system's allocation inside a size query, for
// example). Mutexes are plain records initialised and destroyed explicitly by
// their owners; TavScopedLock and TavScopedLockRecursive bracket a scope.
//
// All operations are safe from any thread. Unlocking a recursive mutex that
// the calling thread does not hold is not detected.

#include <pthread.h>

#include <atomic>
#include <cstdint>

class TavMutex {
public:
    TavMutex() = default;
    TavMutex(const TavMutex&) = delete;
    TavMutex& operator=(const TavMutex&) = delete;

    // Plain form. Initialise: POSIX mutex with default attributes, flag 1.
    void Initialise();
    // Destroys the POSIX mutex; flag 0.
    void Destroy();
    // Always answers 1; the lock's own result is not reported.
    int32_t Lock();
    void Unlock();

    // Recursive form. InitialiseRecursive: flag 1, count 0, POSIX mutex with
    // default attributes.
    void InitialiseRecursive();
    // Destroys the POSIX mutex when initialised; flag 0.
    void DestroyRecursive();
    // When the calling thread owns the mutex: count + 1, answers the new count.
    // Otherwise locks, takes ownership with count 1 and answers the lock's
    // result (0).
    int32_t LockRecursive();
    // count > 1: count - 1; otherwise gives up ownership and unlocks.
    void UnlockRecursive();

    // Nesting depth of the recursive form (0 when not held).
    int32_t GetRecursiveCount() const { return m_count; }
    // True between Initialise(Recursive) and Destroy(Recursive).
    bool IsInitialised() const { return m_initialised != 0; }

private:
    int32_t m_initialised = 0;
    pthread_mutex_t m_mutex = PTHREAD_MUTEX_INITIALIZER;
    // The owner is read without holding the lock: only the owning thread can
    // find itself there, so the test is reliable. Atomic so that the unlocked
    // read is well defined.
    std::atomic<pthread_t> m_owner{pthread_t()};
    std::atomic<bool> m_owned{false};
    int32_t m_count = 0;
};

// Holds a plain TavMutex for the scope.
class TavScopedLock {
public:
    explicit TavScopedLock(TavMutex& mutex) : m_mutex(mutex) { m_mutex.Lock(); }
    ~TavScopedLock() { m_mutex.Unlock(); }
    TavScopedLock(const TavScopedLock&) = delete;
    TavScopedLock& operator=(const TavScopedLock&) = delete;

private:
    TavMutex& m_mutex;
};

// Holds a recursive TavMutex for the scope.
class TavScopedLockRecursive {
public:
    explicit TavScopedLockRecursive(TavMutex& mutex) : m_mutex(mutex) { m_mutex.LockRecursive(); }
    ~TavScopedLockRecursive() { m_mutex.UnlockRecursive(); }
    TavScopedLockRecursive(const TavScopedLockRecursive&) = delete;
    TavScopedLockRecursive& operator=(const TavScopedLockRecursive&) = delete;

private:
    TavMutex& m_mutex;
};
