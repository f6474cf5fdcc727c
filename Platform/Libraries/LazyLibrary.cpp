#include "LazyLibrary.h"

#include <dlfcn.h>

#include <cstdio>

namespace platform::libraries {

LazyLibrary::LazyLibrary(const char* label, const char* defaultFileName, const char* consequence, void* table,
                         Resolve resolve)
    : m_label(label), m_defaultFileName(defaultFileName), m_consequence(consequence), m_table(table),
      m_resolve(resolve), m_fileName(defaultFileName)
{
}

const void* LazyLibrary::Open()
{
    if (const void* table = m_opened.load(std::memory_order_acquire))
        return table;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_tried)
        return m_opened.load(std::memory_order_relaxed);
    m_tried = true;
    // Never closed: the libraries keep threads and state that outlive a use.
    m_handle = dlopen(m_fileName, RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        const char* reason = dlerror();
        std::snprintf(m_error, sizeof(m_error), "%s", reason ? reason : m_fileName);
    } else if (m_resolve(*this, m_table)) {
        m_opened.store(m_table, std::memory_order_release);
        return m_table;
    }
    std::fprintf(stderr, "%s could not be loaded (%s); %s\n", m_label, m_error, m_consequence);
    return nullptr;
}

const char* LazyLibrary::OpenError()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_tried && !m_opened.load(std::memory_order_relaxed) ? m_error : nullptr;
}

void LazyLibrary::SetFileName(const char* fileName)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fileName = fileName ? fileName : m_defaultFileName;
    m_tried = false;
    m_error[0] = 0;
    m_opened.store(nullptr, std::memory_order_release);
}

void* LazyLibrary::FindAddress(const char* name)
{
    void* address = m_handle ? dlsym(m_handle, name) : nullptr;
    if (!address)
        std::snprintf(m_error, sizeof(m_error), "%s has no %s", m_fileName, name);
    return address;
}

} // namespace platform::libraries
