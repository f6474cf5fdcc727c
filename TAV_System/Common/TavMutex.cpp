/*
 * Wraps one POSIX mutex and adds an owner and a depth, so that the recursive calls can nest. The
 * depth is a plain integer guarded by the mutex itself.
 */
#include "TavMutex.h"

void TavMutex::Initialise()
{
    pthread_mutex_init(&m_mutex, nullptr);
    m_initialised = 1;
}

void TavMutex::Destroy()
{
    pthread_mutex_destroy(&m_mutex);
    m_initialised = 0;
}

int32_t TavMutex::Lock()
{
    pthread_mutex_lock(&m_mutex);
    return 1;
}

void TavMutex::Unlock()
{
    pthread_mutex_unlock(&m_mutex);
}

void TavMutex::InitialiseRecursive()
{
    m_initialised = 1;
    m_count = 0;
    m_owned.store(false, std::memory_order_relaxed);
    pthread_mutex_init(&m_mutex, nullptr);
}

void TavMutex::DestroyRecursive()
{
    if (m_initialised)
        pthread_mutex_destroy(&m_mutex);
    m_initialised = 0;
}

int32_t TavMutex::LockRecursive()
{
    const pthread_t self = pthread_self();
    // Relaxed order is enough, as a thread sees its own stores and the mutex orders m_count
    // between owners. A first lock answers 0, the nested one after it 2.
    if (m_owned.load(std::memory_order_relaxed) && pthread_equal(m_owner.load(std::memory_order_relaxed), self))
        return ++m_count;
    const int result = pthread_mutex_lock(&m_mutex);
    m_owner.store(self, std::memory_order_relaxed);
    m_owned.store(true, std::memory_order_relaxed);
    m_count = 1;
    return result;
}

void TavMutex::UnlockRecursive()
{
    if (m_count > 1) {
        --m_count;
        return;
    }
    // Ownership is cleared before the unlock; afterwards, these stores could overwrite those of
    // the next owner.
    m_owned.store(false, std::memory_order_relaxed);
    m_owner.store(pthread_t(), std::memory_order_relaxed);
    m_count = 0;
    pthread_mutex_unlock(&m_mutex);
}
