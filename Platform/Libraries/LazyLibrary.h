#pragma once

// A shared library the program opens with dlopen on its first use instead of
// linking it: a linked library and everything it needs are loaded before the
// program's first frame, and every symbol the graphics driver binds while it
// loads is looked up through all of them. The callers see a table of the
// library's functions.

#include <atomic>
#include <cassert>
#include <cstddef>
#include <mutex>

namespace platform::libraries {

class LazyLibrary {
public:
    // Fills the table from the open library with Find; false when a function
    // is missing.
    using Resolve = bool (*)(LazyLibrary& library, void* table);

    // `label` names the library in the log line, `consequence` says what fails
    // without it; the table and both texts must outlive the library.
    LazyLibrary(const char* label, const char* defaultFileName, const char* consequence, void* table, Resolve resolve);
    LazyLibrary(const LazyLibrary&) = delete;
    LazyLibrary& operator=(const LazyLibrary&) = delete;

    // The table, opening the library on the first call (any thread; the
    // others wait); null when the library or one of its functions is missing,
    // which is logged once. Later calls answer the same without trying again.
    const void* Open();
    // The table when the library is open, else null; never opens it.
    const void* Opened() const { return m_opened.load(std::memory_order_acquire); }
    // Why the library could not be opened, or null when it is open or not
    // tried yet.
    const char* OpenError();
    // Tests: the file name to open next (null: the default); forgets the
    // table and any failure so the next use opens again. The library already
    // open stays loaded.
    void SetFileName(const char* fileName);

    // Within Resolve: the named function into `out`; false, with the reason
    // noted, when the library has none.
    template <typename Function>
    bool Find(const char* name, Function& out)
    {
        void* address = FindAddress(name);
        out = reinterpret_cast<Function>(address);
        return address != nullptr;
    }

private:
    void* FindAddress(const char* name);

    const char* m_label;
    const char* m_defaultFileName;
    const char* m_consequence;
    void* m_table;
    Resolve m_resolve;
    std::mutex m_mutex;
    const char* m_fileName;
    void* m_handle = nullptr;
    bool m_tried = false;
    char m_error[256] = {};
    // Set (release) once the table is complete, so a reader that sees it sees the table.
    std::atomic<const void*> m_opened{nullptr};
};

// A library's table with the library that fills it: what each loader's
// free functions answer.
template <typename Table>
class LazyTable {
public:
    LazyTable(const char* label, const char* defaultFileName, const char* consequence, LazyLibrary::Resolve resolve)
        : m_library(label, defaultFileName, consequence, &m_table, resolve)
    {
    }
    const Table* Open() { return static_cast<const Table*>(m_library.Open()); }
    const Table* Opened() const { return static_cast<const Table*>(m_library.Opened()); }
    // The table of an open library: only where something the library made
    // shows it is open.
    const Table& Get() const
    {
        const Table* table = Opened();
        assert(table && "a library used before it was opened");
        return table ? *table : m_table;
    }
    LazyLibrary& Library() { return m_library; }

private:
    Table m_table;
    LazyLibrary m_library;
};

} // namespace platform::libraries
