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
} // namespace AnimalManager
