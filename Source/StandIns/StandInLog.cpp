/*
 * Keeps the call log in memory together with the shared answers. Record and RecordF return at once
 * while recording is off; otherwise Append stores the entry under the mutex and passes it to the
 * hook. Readers take the same mutex and return copies or counts. The answers and the base metadata
 * are not covered by that mutex.
 */
#include "StandInLog.h"

#include "TavDictionary.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

namespace standins {

namespace {

std::atomic<bool> g_recording{false};
std::mutex g_mutex;
std::vector<std::string> g_calls;
Answers g_answers;
std::unique_ptr<TavDictionary> g_baseMetadata;
std::atomic<RecordHook> g_hook{nullptr};

void Append(std::string entry)
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // The log gets its own copy, so the hook's reference stays valid even if the hook clears
        // the log.
        g_calls.push_back(entry);
    }
    // The lock is released by now, so a hook may record or read the log without deadlocking.
    // Loading the pointer once keeps the test and the call on the same hook.
    if (RecordHook hook = g_hook)
        hook(entry);
}

} // namespace

void SetRecording(bool on)
{
    g_recording = on;
}

bool IsRecording()
{
    return g_recording;
}

void Record(const char* call)
{
    if (!g_recording)
        return;
    Append(call);
}

void RecordF(const char* call, const char* format, ...)
{
    if (!g_recording)
        return;
    char arguments[256];
    va_list list;
    va_start(list, format);
    // Arguments beyond 255 characters are cut off; the closing parenthesis is still added.
    std::vsnprintf(arguments, sizeof(arguments), format, list);
    va_end(list);
    std::string entry = call;
    entry += '(';
    entry += arguments;
    entry += ')';
    Append(std::move(entry));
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
        // An entry shorter than the prefix compares unequal, so it is left out.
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

Answers& GetAnswers()
{
    return g_answers;
}

TavDictionary& GetBaseMetadata()
{
    if (!g_baseMetadata)
        g_baseMetadata = std::make_unique<TavDictionary>();
    return *g_baseMetadata;
}

void Reset()
{
    // Recording goes off first so that new calls are dropped before the log is emptied.
    SetRecording(false);
    SetRecordHook(nullptr);
    Clear();
    g_answers = Answers{};
    g_baseMetadata.reset();
}

} // namespace standins
