#pragma once

// Entity sets: groups of world objects the shop sells as one item and the
// player places in one go. Each set names its scene file and its shop item
// id; the manager reads the list at game start and answers which set belongs
// to an id. Made and released on the state workers, read on the main thread;
// no lock.

#include "TavString.h"

#include <cstdint>
#include <memory>
#include <vector>

struct TavJSONValue;

struct EntitySet {
    TavStringT scenePath; // the set's scene file
    TavStringT id;        // its shop item id
};

namespace EntitySetManager {

inline constexpr const char* kSetsPath = "Media/Objects/Sets/Sets.json";

// Reads the list file and appends one set per "Sets" entry, in order. A
// missing file or "Sets" array adds nothing; an entry without a string keeps
// that string empty.
void Initialise(const char* path = kSetsPath);
// Appends one set per element of a parsed list's "Sets" (fuzz targets and
// tests).
void Load(const TavJSONValue* root);
// Deletes every set; the manager may be initialised again.
void Deinitialise();
// The first set of exactly that id; null when none.
const EntitySet* FindSet(const char* id);
int32_t GetCount();
const EntitySet* GetSet(int32_t index);

} // namespace EntitySetManager
