#pragma once

// A world of placed objects for the profile's tests, benchmark and fuzz
// seeds: the answers' list of placed objects (StandInRecord.h) saved and
// loaded in the shape of the saved world, without making objects. Installed
// as the profile's world hooks where no world exists.

#include <cstdint>

class TavDictionary;
class TavJSON;

namespace standins {
// Writes the answers' placed objects into the dictionary's root as "ITEMS":
// [{"name": .., "pos": [x, y, z]}, ...].
void SavePlacedObjects(TavDictionary* dictionary);
// Appends one placed object per "ITEMS" element that has a "name"; the
// number added.
int32_t LoadPlacedObjects(const TavJSON& document);
} // namespace standins
