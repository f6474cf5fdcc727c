#pragma once

// The level's target volumes by name, read from the level's volume file:
//
//   {"TARGET_VOLUMES": [{"TAG": "Pond",                      required: the name
//                        "POSITION": [x, y, z],
//                        "ORIENTATION": [x, y, z, w],        normalised; all zero: unrotated
//                        "BOUNDS": {"MIN": [x, y, z], "MAX": [x, y, z]}}, ...]}
//
// Main thread; filled by the world's population, emptied at the game
// manager's shut-down.

#include <cstdint>

class TargetVolume;

namespace TargetVolumeManager {

// Reads the file and registers every volume with a "TAG" (an entry without
// it is skipped; a name already present keeps its first volume). 1 only when
// the file was read and every entry had its tag, position, orientation and
// both corners.
int32_t Load(const char* path);
int32_t LoadVolumes(const char* path);
// The volume of that name, or null.
TargetVolume* FindVolume(const char* name);
int32_t GetCount();
// Deletes every volume.
void Clear();

} // namespace TargetVolumeManager
