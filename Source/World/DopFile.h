#pragma once

// Scene files (".dop"): lists of placed objects, read to create objects in
// the world and written back from the live objects. The level's own object
// files, the player's saved world and screens' scene files share the format
// (DopFileItem.h). Main thread, or the Initialise Game worker while the main
// thread only shows the loading screen.

#include "platform/physics/Math.h"

#include <cstdint>
#include <span>
#include <vector>

class DynamicObject;
class TavDictionary;
class TavJSON;

namespace DopFile {

// What a load does besides creating: every argument may be absent.
struct LoadSettings {
    // Each created object is appended.
    std::vector<DynamicObject*>* created = nullptr;
    // Applied after every object's own placement.
    const platform::physics::Transform* transform = nullptr;
    // Given to every object created (unless its element names its own).
    bool hasGroupId = false;
    int32_t groupId = 0;
    // Text an object file's "Properties" must contain; null or empty: all.
    const char* nameFilter = nullptr;
};

// Reads and parses the file and loads it; a file that cannot be read or
// parsed loads nothing. The number of objects created.
int32_t LoadFile(const char* path, const LoadSettings& settings = {});
// Creates the objects of a parsed document's "ITEMS", in order. An element
// that cannot make an object (a missing or unusable key: reported; an
// unknown object file or one the filter rejects: silently) is skipped and
// the rest still load. The number of objects created.
int32_t LoadEntities(const TavJSON& document, const LoadSettings& settings = {});
// True while LoadEntities makes objects: an object restored from a save does
// not act as if the player had just placed it.
bool IsRestoring();
// Writes the objects as the "ITEMS" array under the dictionary's root.
void SaveEntities(std::span<DynamicObject* const> objects, TavDictionary& dictionary);
// The live objects the saved world keeps (DynamicObject::IsSaved), in
// registry order.
void GetSavedObjects(std::vector<DynamicObject*>& out);

} // namespace DopFile
