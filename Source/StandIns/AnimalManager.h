#pragma once

// Stand-in for AnimalManager until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace AnimalManager {
void Initialise();
void Deinitialise();
// The animal that produces the named resource, or null (the stand-in has
// no animals).
void* FindAnimalByName(const char* resourceName);
void AnnounceResource(void* animal, bool skipAction);
// The position of the world's animal of that kind ("Chicken", "Squirrel");
// false (out untouched) when there is none. Tests place them.
bool GetAnimalPosition(const char* kind, float outPosition[3]);
void SetStandInAnimal(const char* kind, const float position[3]);
// Whether the player holds the animal of that kind (false without one).
bool IsAnimalHeld(const char* kind);
void SetStandInAnimalHeld(const char* kind, bool held);
void ResetStandIn();
} // namespace AnimalManager
