#pragma once

// Stand-in for DynamicObject until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

struct TavDictionaryEntry;

namespace DynamicObject {
void InitialiseSystem();
void DestroyAll();
int32_t FindAllWithLabel(const char* label);
void RemoveAllPlacedObjects();
void DetachInventoryUsage();
void ReattachInventoryUsage();
// Creates an object of the named object spec at the position (no
// orientation) with the settings object the object reads.
void CreateFromSpecification(const char* spec, const float position[3], const TavDictionaryEntry* settings);
} // namespace DynamicObject
