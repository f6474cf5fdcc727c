#pragma once

// Stand-in for Customisation until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>
#include <string>
#include <vector>

struct TavDictionaryEntry;

namespace Customisation {
// A belt's colours and its ordinal among the defined belts.
struct BeltColour {
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float specular[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float specularPower = 1.0f;
    int32_t ordinal = 0;
};
// The belt of exactly that level (fallback off), or of the highest belt
// level at or below it (fallback on); false when there is none.
bool GetBeltColour(int32_t level, bool fallback, BeltColour* out);
// The levels that earn a belt, ascending (what the customisation table
// would hold).
std::vector<int32_t>& BeltLevels();
// The ultimate suit's item id ("" when none) and its outfit index.
std::string& UltimateSuitId();
int32_t GetOutfitIndex(const char* itemId);
void Initialise();
void Deinitialise();
void Save(TavDictionaryEntry* root);
void Load(const TavDictionaryEntry* root, bool defaults);
} // namespace Customisation
