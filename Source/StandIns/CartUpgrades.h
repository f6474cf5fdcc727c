#pragma once

// Stand-in for CartUpgrades until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace CartUpgrades {
// The owned upgrade level of a generator; 0 for a name it does not know.
int32_t GetLevel(const char* name);
// The player owns the generator (level above 0).
bool GetLevelForGenerator(const char* name);
// The answer GetLevel gives for the name (what buying an upgrade sets).
void SetLevel(const char* name, int32_t level);
// Forgets every level.
void Clear();
} // namespace CartUpgrades
