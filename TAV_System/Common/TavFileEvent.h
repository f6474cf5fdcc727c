#pragma once

// A counting event for the file layer: Signal adds one, Wait blocks until the
// count is above zero and takes one. Used as the completion event of file
// requests (a caller may pass one to TavFile::SaveAsync) and as the wake-up of
// the file-system thread. Safe from any thread.

#include <condition_variable>
#include <cstdint>
#include <mutex>

class TavFileEvent {
public:
    void Signal()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_count;
        }
        m_condition.notify_one();
    }

    void Wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_condition.wait(lock, [this] { return m_count > 0; });
        --m_count;
    }

    // Takes one count when available; never blocks. 1 when taken.
    int32_t TryWait()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_count == 0)
            return 0;
        --m_count;
        return 1;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    uint32_t m_count = 0;
};
