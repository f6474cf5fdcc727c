#pragma once

// How many training sessions the player completed on each training item and
// how many successful training moves made on it, saved as
// "TRAINING_PROGRESSION_DATA". Keys are the items' object spec names,
// compared byte for byte (two names differing in case are two entries).
// The static operations reach the record of the profile (ProfileManager);
// without a profile the getters answer 0 (GetOrCreateEntry null) and the
// setters do nothing. Counters only grow during play; the record is emptied by
// the profile's reset and by reading a save that holds it. Main thread only.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

struct TavDictionaryEntry;

struct TrainingCounters {
    uint32_t sessions = 0;
    uint32_t successfulMoves = 0;
};

class TrainingProgressionData {
public:
    // The item's counters, inserting zeroes when absent.
    static TrainingCounters* GetOrCreateEntry(const char* item);
    static uint32_t GetSessionCount(const char* item);
    // Only for an item with an entry.
    static void SetSessionCount(const char* item, uint32_t count);
    static uint32_t GetSuccessfulMoveCount(const char* item);
    static void AddSuccessfulMoves(const char* item, uint32_t amount);
    // The sessions of every item (the moves do not count).
    static uint32_t SumSessionCounts();
    // False, nothing changed, when the item already has an entry.
    static bool Insert(const char* item, const TrainingCounters& counters);

    void Clear() { m_entries.clear(); }
    // Writes nothing for an empty record.
    void Write(TavDictionaryEntry* root) const;
    // A save with the member replaces every entry; the first of two elements
    // with one "ID" wins; an element without "ID" is skipped. A save without
    // it keeps the entries.
    void Read(const TavDictionaryEntry* root);
    size_t GetEntryCount() const { return m_entries.size(); }

private:
    // Ordered, so a saved record reads back and writes again identically.
    std::map<std::string, TrainingCounters> m_entries;
};
