#pragma once

// Stand-in for DynamicObject until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace DynamicObject {
void InitialiseSystem();
void DestroyAll();
int32_t FindAllWithLabel(const char* label);
void RemoveAllPlacedObjects();
void DetachInventoryUsage();
void ReattachInventoryUsage();
} // namespace DynamicObject
