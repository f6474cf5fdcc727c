#pragma once

// An "AUDIO_EVENTS" list read from JSON (object specs, default
// object audio, levels, physics actors, the player character, the UI):
//
//   "AUDIO_EVENTS": [{"EVENT": "Bounce",            required: the name it is played by
//                     "TAG": "BounceWood",          required: the global sound table's key
//                     "CONTAINER": "Default",       optional: the owner's 3D container
//                     "ELIGIBILITY_ELAPSE_TIME": 2  optional: seconds before it plays again
//                    }, ...]
//
// Entries are sorted by EVENT id (unsigned order); a new entry goes after
// equal ones.

#include "TavHashId.h"

#include <cstdint>
#include <vector>

struct TavJSONValue;

struct AudioEventListEntry {
    uint32_t key = 0;        // the EVENT id, the search key
    TavHashId event;         // the EVENT id again
    TavHashId tag;           // the TAG id
    TavHashId container;     // the CONTAINER id; null when absent
    float cooldown = 0.0f;   // ELIGIBILITY_ELAPSE_TIME; 0 when absent
};

class AudioEventList {
public:
    // Reads the member "AUDIO_EVENTS" of a JSON object into list. 1 when the
    // array exists and every entry had "EVENT" and "TAG" (entries missing
    // either are skipped, the rest kept); 0 without the array; an empty
    // array is 1.
    static int32_t Load(const TavJSONValue* object, AudioEventList* list);
    // Binary search; the first entry of that EVENT id or null.
    static const AudioEventListEntry* Find(const AudioEventList* list, TavHashId eventId);

    void Add(const AudioEventListEntry& entry);
    void Clear() { m_entries.clear(); }
    const std::vector<AudioEventListEntry>& GetEntries() const { return m_entries; }

private:
    std::vector<AudioEventListEntry> m_entries;
};
