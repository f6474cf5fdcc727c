#pragma once

// The clip loader's registry: every clip it has loaded, by name, with its
// reference count. One instance lives in the asset loader (GetAnimRegistry).
// Used from the Initialise Game and Deinitialise Game workers only; no lock.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AnimRegistry {
public:
    struct Entry {
        int32_t refCount = 0;
        void* data = nullptr;
        uint32_t size = 0;
        bool fromLiveLink = false;
        std::string name;
    };

    // The first entry whose name equals `name` byte for byte; null when none.
    Entry* Find(const char* name);
    // Appends an entry with count 1.
    Entry* AddEntry(const char* name, void* data, uint32_t size);
    // Removes the entry (its data is the caller's to free).
    void RemoveEntry(Entry* entry);
    uint32_t GetCount() const { return static_cast<uint32_t>(m_entries.size()); }
    Entry* GetEntry(uint32_t index) { return index < m_entries.size() ? m_entries[index].get() : nullptr; }

private:
    std::vector<std::unique_ptr<Entry>> m_entries;
};
