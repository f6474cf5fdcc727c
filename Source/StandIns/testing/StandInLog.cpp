#include "StandInLog.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace standins {

namespace {

std::mutex g_mutex;
std::vector<std::string> g_calls;
std::atomic<RecordHook> g_hook{nullptr};
std::atomic<bool> g_recording{false};

void Append(std::string entry)
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_calls.push_back(entry);
    }
    if (RecordHook hook = g_hook)
        hook(entry);
}

} // namespace

void SetRecording(bool on)
{
    g_recording = on;
    SetRecorder(on ? Append : nullptr);
}

bool IsRecording()
{
    return g_recording;
}

std::vector<std::string> Calls()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_calls;
}

std::vector<std::string> CallsStartingWith(const char* prefix)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    std::vector<std::string> result;
    const size_t length = std::strlen(prefix);
    for (const std::string& call : g_calls) {
        if (call.compare(0, length, prefix) == 0)
            result.push_back(call);
    }
    return result;
}

size_t Count(const char* call)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    size_t count = 0;
    for (const std::string& entry : g_calls)
        count += entry == call ? 1 : 0;
    return count;
}

void Clear()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_calls.clear();
}

void SetRecordHook(RecordHook hook)
{
    g_hook = hook;
}

void Reset()
{
    SetRecording(false);
    SetRecordHook(nullptr);
    Clear();
    ResetAnswers();
}

} // namespace standins
