/*
 * Loads libcurl at run time and hands out a table of its functions. The first Open loads the
 * library under a mutex, looks up each function and publishes the table through an atomic pointer;
 * later calls return it without locking. The outcome is remembered, failure included, until
 * SetLibraryName resets it. Opened and Get read the same pointer but never load anything, so Open
 * has to succeed before them.
 */
#include "CurlLibrary.h"

#include <dlfcn.h>

#include <atomic>
#include <cassert>
#include <cstdio>
#include <mutex>

namespace {

constexpr const char* kDefaultName = "libcurl.so.4";

std::mutex g_openMutex;
const char* g_fileName = kDefaultName;
// Tells "not tried yet" from "tried and failed", as g_opened is null in both. Guarded by
// g_openMutex.
bool g_tried = false;
platform::curl::Functions g_table;
char g_error[256] = {};
// Set (release) once g_table is complete, so a reader that sees it sees the table.
std::atomic<const platform::curl::Functions*> g_opened{nullptr};

// Stores the symbol in the table, with its type taken from the table's field. A missing symbol
// leaves its name in g_error, so callers must hold g_openMutex.
template <typename Function>
bool Find(void* library, const char* name, Function& outFunction)
{
    outFunction = reinterpret_cast<Function>(dlsym(library, name));
    if (outFunction)
        return true;
    std::snprintf(g_error, sizeof(g_error), "%s has no %s", g_fileName, name);
    return false;
}

// Stops at the first missing function, which is the one g_error then names. The table may be
// partly filled on false and must not be published.
bool FillTable(void* library, platform::curl::Functions& table)
{
    return Find(library, "curl_global_init", table.globalInit) &&
           Find(library, "curl_global_cleanup", table.globalCleanup) &&
           Find(library, "curl_version", table.version) && Find(library, "curl_easy_init", table.easyInit) &&
           Find(library, "curl_easy_setopt", table.easySetopt) &&
           Find(library, "curl_easy_perform", table.easyPerform) &&
           Find(library, "curl_easy_getinfo", table.easyGetinfo) &&
           Find(library, "curl_easy_cleanup", table.easyCleanup) &&
           Find(library, "curl_easy_strerror", table.easyStrerror) &&
           Find(library, "curl_slist_append", table.slistAppend) &&
           Find(library, "curl_slist_free_all", table.slistFreeAll) &&
           Find(library, "curl_multi_init", table.multiInit) &&
           Find(library, "curl_multi_cleanup", table.multiCleanup) &&
           Find(library, "curl_multi_add_handle", table.multiAddHandle) &&
           Find(library, "curl_multi_remove_handle", table.multiRemoveHandle) &&
           Find(library, "curl_multi_timeout", table.multiTimeout) &&
           Find(library, "curl_multi_wait", table.multiWait) &&
           Find(library, "curl_multi_perform", table.multiPerform) &&
           Find(library, "curl_multi_info_read", table.multiInfoRead);
}

} // namespace

const platform::curl::Functions* platform::curl::Open()
{
    if (const platform::curl::Functions* table = g_opened.load(std::memory_order_acquire))
        return table;
    std::lock_guard<std::mutex> lock(g_openMutex);
    // Another thread may have finished the work while this one waited for the lock. Relaxed is
    // enough here because the mutex already orders the accesses.
    if (g_tried)
        return g_opened.load(std::memory_order_relaxed);
    g_tried = true;
    // Never closed: libcurl keeps threads and TLS state that outlive a transfer.
    void* library = dlopen(g_fileName, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // dlerror may return null; the file name then stands in as the reason.
        const char* reason = dlerror();
        std::snprintf(g_error, sizeof(g_error), "%s", reason ? reason : g_fileName);
    } else if (FillTable(library, g_table)) {
        g_opened.store(&g_table, std::memory_order_release);
        return &g_table;
    }
    std::fprintf(stderr, "libcurl could not be loaded (%s); every HTTP request fails\n", g_error);
    return nullptr;
}

const platform::curl::Functions* platform::curl::Opened()
{
    return g_opened.load(std::memory_order_acquire);
}

// For callers that know Open has succeeded. With asserts compiled out, a call before that gets
// g_table in whatever state it is.
const platform::curl::Functions& platform::curl::Get()
{
    const platform::curl::Functions* table = g_opened.load(std::memory_order_acquire);
    assert(table && "libcurl used before it was opened");
    return table ? *table : g_table;
}

// Null before any attempt as well as after a success. The text lives in a static buffer that
// SetLibraryName empties.
const char* platform::curl::OpenError()
{
    std::lock_guard<std::mutex> lock(g_openMutex);
    return g_tried && !g_opened.load(std::memory_order_relaxed) ? g_error : nullptr;
}

// Keeps the pointer, not a copy, so the string must live as long as it is in use; null goes back
// to the default. Tables handed out earlier point at the same g_table that the next Open fills
// again, so call this while nothing uses them.
void platform::curl::SetLibraryName(const char* fileName)
{
    std::lock_guard<std::mutex> lock(g_openMutex);
    g_fileName = fileName ? fileName : kDefaultName;
    g_tried = false;
    g_error[0] = 0;
    g_opened.store(nullptr, std::memory_order_release);
}
