#pragma once

#include "CompositionPart.h"

// The animals in the program: the world their behaviour sees (the world's
// objects and contacts, the player Tumbo, the main camera, the game's event
// timers, the level's target volumes, the navigation mesh, the resource
// items they lay) and the animal manager's hooks (the profile's owned
// animals, the eggs they drop); the world step that spawns the animals the
// player owns is in the game's step order (GameSystemOrder). The profile owns an animal while its inventory holds the animal's
// item ("animal_chicken", "animal_squirrel").

#include <cstdint>

class ProfileSource;

namespace GameAnimalsWiring {

inline constexpr const char* kChickenItem = "animal_chicken";
inline constexpr const char* kSquirrelItem = "animal_squirrel";

// Before AnimalManager::Initialise (it reads the owned animals). The animals
// read profile's profile (it outlives the slot's part).
void Install(CompositionPartPtr& slot, const ProfileSource& profile);
// The part Install made (empty: nothing to undo).
void Uninstall(CompositionPartPtr& slot);

} // namespace GameAnimalsWiring
