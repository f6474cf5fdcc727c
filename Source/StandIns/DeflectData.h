#pragma once

// Stand-in for DeflectData until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>
#include <string>
#include <vector>

namespace DeflectData {
void Load();

// A special move of the deflect data: its unlockable item name, its skill
// range and its aim offset at the Tumbo (x, y, z).
struct Special {
    std::string name;
    std::string unlockableItemName;
    float minSkillLevel = 0.0f;
    float maxSkillLevel = 1.0f;
    float aimOffset[3] = {};
};
// "Specials", in table order (tests fill them).
std::vector<Special>& GetSpecials();
// "SpecialsUnlockableGroupName".
std::string& GetSpecialsUnlockableGroupName();
void ResetStandIn();
} // namespace DeflectData
