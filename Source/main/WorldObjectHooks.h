#pragma once

// The game's wiring of the world's objects: what they tell the systems above
// them, what the profile and the stand-ins below the world ask of them, and
// their start-up and shut-down. Kept apart so the wiring's callers need not
// see the object class.

#include <cstdint>

struct GameRecordHooks;

namespace WorldObjectHooks {
// Installs the objects' hooks and the stand-ins' readers; Remove takes them
// away again.
void Install();
void Remove();
// The profile's object operations (inventory usage, objects it makes).
void SetProfileHooks(GameRecordHooks* hooks);
// Resets the object registry's counters (Initialise Game).
void InitialiseObjects();
// Deletes every object (Deinitialise Game).
void DestroyObjects();
// The number of objects carrying the label.
int32_t CountWithLabel(const char* label);
} // namespace WorldObjectHooks
