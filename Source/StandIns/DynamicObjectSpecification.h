#pragma once

// Stand-in for DynamicObjectSpecification until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

struct ObjectLives;

namespace DynamicObjectSpecification {
void Deinitialise();
// The lives settings of the object spec whose shop item id this is, or
// none.
const ObjectLives* FindLivesByItemId(const char* itemId);
// The "FactoryType" of the object spec of that shop item id, or null.
const char* GetFactoryTypeForItemId(const char* itemId);
// The shop item id of the object spec of that name, or null.
const char* GetItemIdForName(const char* name);
} // namespace DynamicObjectSpecification
