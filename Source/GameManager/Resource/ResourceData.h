#pragma once

// The static description of the generated resources: which names exist,
// split by how a ready resource reaches the player (group 0 "DELIVERY_UI",
// collected on the generator-collect screen; group 1 "DELIVERY_WORLD",
// dropped by an animal), and the sound events of each resource. The names
// come from metadata section 16 ("Resource"), the sounds from
// "Media/Objects/ResourceAudio.json". One set for the program; main thread.

#include "TavString.h"

#include <cstdint>
#include <string>
#include <vector>

struct TavDictionaryEntry;

// A resource's sound events: the "EVENT" names of an audio event list, in
// file order.
struct ResourceAudioEvents {
    std::vector<std::string> events;
    // Appends the "EVENT" string of every object in the array.
    void Load(const TavDictionaryEntry* array);
};

namespace ResourceData {

inline constexpr int32_t kGroupCount = 2;

// Reads the sound events. A missing file leaves them empty (with a log); a
// "RESOURCES" element without a string "NAME" is skipped; a second element
// of a name already read is refused with a log (the first stays).
void Initialise();
// The same from the file's parsed root.
void InitialiseFrom(const TavDictionaryEntry* root);
// Takes section 16 (listening to its changes) and builds the tables.
void LoadMetadata();
// Rebuilds the tables from the section's root.
void OnMetadataUpdated(const TavDictionaryEntry* root);
// The resource's own events, or null.
const ResourceAudioEvents* GetAudioEventList(const char* name);
const ResourceAudioEvents& GetDefaultAudioEvents();
// Table g (0 or 1): its size and its names in file order.
int32_t GetTableCount(int32_t group);
const TavStringT* GetTableName(int32_t group, int32_t index);
void ClearTables();
void Deinitialise();

} // namespace ResourceData
