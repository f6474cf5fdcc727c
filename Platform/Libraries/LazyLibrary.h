#pragma once

// A shared library the program opens with dlopen on its first use instead of
// linking it: a linked library and everything it needs are loaded before the
// program's first frame, and every symbol the graphics driver binds while it
// loads is looked up through all of them. The callers see a table of the
// library's functions.

#include <atomic>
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

} // namespace platform::libraries
