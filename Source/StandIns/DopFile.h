#pragma once

// Stand-in for DopFile (the level-file saver and loader of placed objects)
// until the system is built: the live world is the answers' list of placed
// objects. The change that builds the system deletes this file.

#include <cstdint>

class TavDictionary;
class TavJSON;

namespace DopFile {
// Writes the world's saved objects into the dictionary's root as "ITEMS":
// [{"name": .., "pos": [x, y, z]}, ...].
void SaveEntities(TavDictionary* dictionary);
// Creates one object per "ITEMS" element that has a "name"; the number made.
int32_t LoadEntities(const TavJSON& document);
} // namespace DopFile
