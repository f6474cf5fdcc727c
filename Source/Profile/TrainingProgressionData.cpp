/*
 * Keeps the per-item training counters inside the profile and copies them to and from the profile
 * document. The static operations look the record up afresh on each call, while Write and Read
 * work on the instance they are called on. Entries come into being through GetOrCreateEntry,
 * Insert or Read; the two setters change only what is already there. A null item name is treated
 * as the empty key throughout.
 */
#include "TrainingProgressionData.h"

#include "ProfileManager.h"
#include "UserProfile.h"

#include "TavDictionary.h"
#include "TavDictionaryUtils.h"

namespace {

constexpr const char* kMember = "TRAINING_PROGRESSION_DATA";

// The result points into the profile itself, so it is fetched for each operation and never kept.
TrainingProgressionData* Record()
{
    UserProfile* profile = ProfileManager::GetProfile();
    return profile ? &profile->trainingProgression : nullptr;
}

// A float truncated toward zero; any other value the low 32 bits of its
// integer; a missing key 0.
uint32_t ReadCounter(const TavDictionaryEntry* element, const char* key)
{
    const TavDictionaryEntry* entry = TavDictionaryEntry::GetEntry(element, key, 1);
    if (!entry)
        return 0;
    if (entry->type == kTavDictionaryFloat) {
        // Converting a float outside the target's range is undefined in C++, so the range is
        // tested before the cast; a NaN fails both comparisons. 3.9 gives 3 and -1.0 gives 0.
        const float value = entry->floatValue;
        // Out of range or not a number: nothing sensible to keep.
        return value >= 0.0f && value < 4294967296.0f ? static_cast<uint32_t>(value) : 0u;
    }
    // The casts wrap instead of clamping, so a stored -1 reads as 4294967295.
    return static_cast<uint32_t>(static_cast<uint64_t>(entry->intValue));
}

} // namespace

TrainingCounters* TrainingProgressionData::GetOrCreateEntry(const char* item)
{
    TrainingProgressionData* record = Record();
    // Map nodes do not move, so the returned pointer survives later insertions; Clear and Read end
    // its life.
    return record ? &record->m_entries[item ? item : ""] : nullptr;
}

uint32_t TrainingProgressionData::GetSessionCount(const char* item)
{
    const TrainingProgressionData* record = Record();
    if (!record)
        return 0;
    // A lookup with find leaves the map alone; operator[] would add a zero entry that the next
    // Write saves.
    const auto it = record->m_entries.find(item ? item : "");
    return it == record->m_entries.end() ? 0 : it->second.sessions;
}

void TrainingProgressionData::SetSessionCount(const char* item, uint32_t count)
{
    TrainingProgressionData* record = Record();
    if (!record)
        return;
    const auto it = record->m_entries.find(item ? item : "");
    if (it != record->m_entries.end())
        it->second.sessions = count;
}

uint32_t TrainingProgressionData::GetSuccessfulMoveCount(const char* item)
{
    const TrainingProgressionData* record = Record();
    if (!record)
        return 0;
    const auto it = record->m_entries.find(item ? item : "");
    return it == record->m_entries.end() ? 0 : it->second.successfulMoves;
}

void TrainingProgressionData::AddSuccessfulMoves(const char* item, uint32_t amount)
{
    TrainingProgressionData* record = Record();
    if (!record)
        return;
    // Moves on an item without an entry are dropped, so the entry has to be created first.
    const auto it = record->m_entries.find(item ? item : "");
    if (it != record->m_entries.end())
        it->second.successfulMoves += amount;
}

uint32_t TrainingProgressionData::SumSessionCounts()
{
    const TrainingProgressionData* record = Record();
    uint32_t sum = 0;
    if (record)
        for (const auto& [name, counters] : record->m_entries)
            sum += counters.sessions;
    return sum;
}

bool TrainingProgressionData::Insert(const char* item, const TrainingCounters& counters)
{
    TrainingProgressionData* record = Record();
    // emplace leaves an existing entry's counters as they were and reports through second whether
    // it inserted.
    return record && record->m_entries.emplace(item ? item : "", counters).second;
}

void TrainingProgressionData::Write(TavDictionaryEntry* root) const
{
    if (m_entries.empty() || !root)
        return;
    TavDictionary* document = root->dictionary;
    TavDictionaryEntry* array = document->AddArray(root, kMember);
    for (const auto& [name, counters] : m_entries) {
        TavDictionaryEntry* element = document->AddObject(array, nullptr);
        document->AddStringUtf8(element, "ID", name.c_str());
        document->AddUInt(element, "NUM_COMPLETED_SESSIONS", counters.sessions);
        document->AddUInt(element, "NUM_SUCCESSFUL_MOVES", counters.successfulMoves);
    }
}

void TrainingProgressionData::Read(const TavDictionaryEntry* root)
{
    const TavDictionaryEntry* array = TavDictionaryEntry::GetEntry(root, kMember, 1);
    if (!array)
        return;
    // Cleared only once the member is known to exist; a present but empty array therefore empties
    // the record.
    m_entries.clear();
    for (const TavDictionaryEntry* element = TavDictionaryEntry::GetEntryByIndex(array, 0); element;
         element = TavDictionaryEntry::GetNext(element)) {
        const TavDictionaryEntry* id = TavDictionaryEntry::GetEntry(element, "ID", 1);
        if (!id)
            continue;
        TavStringT name("");
        TavDictionaryEntry::GetString(id, &name);
        TrainingCounters counters;
        counters.sessions = ReadCounter(element, "NUM_COMPLETED_SESSIONS");
        counters.successfulMoves = ReadCounter(element, "NUM_SUCCESSFUL_MOVES");
        m_entries.emplace(name.CStr(), counters);
    }
}
