#include "TavEvent.h"

#include <ctime>

void TavEvent::Initialise()
{
    pthread_mutex_init(&m_mutex, nullptr);
    pthread_cond_init(&m_condition, nullptr);
    m_counter = 0;
}

void TavEvent::Destroy()
{
    pthread_cond_destroy(&m_condition);
    pthread_mutex_destroy(&m_mutex);
}

void TavEvent::Signal()
{
    pthread_mutex_lock(&m_mutex);
    ++m_counter;
    pthread_cond_signal(&m_condition);
    pthread_mutex_unlock(&m_mutex);
}

void TavEvent::Wait()
{
    pthread_mutex_lock(&m_mutex);
    while (m_counter <= 0)
        pthread_cond_wait(&m_condition, &m_mutex);
    --m_counter;
    pthread_mutex_unlock(&m_mutex);
}

int32_t TavEvent::Poll()
{
    pthread_mutex_lock(&m_mutex);
    if (m_counter <= 0) {
        // The current time truncated to the whole second has already passed,
        // so this returns at once; it only lets a signal racing with us land.
        timespec deadline{};
        clock_gettime(CLOCK_REALTIME, &deadline);
        deadline.tv_nsec = 0;
        pthread_cond_timedwait(&m_condition, &m_mutex, &deadline);
    }
    int32_t taken = 0;
    if (m_counter > 0) {
        --m_counter;
        taken = 1;
    }
    pthread_mutex_unlock(&m_mutex);
    return taken;
}

int32_t TavEvent::GetCount()
{
    pthread_mutex_lock(&m_mutex);
    const int32_t count = m_counter;
    pthread_mutex_unlock(&m_mutex);
    return count;
}
