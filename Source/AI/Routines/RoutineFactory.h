#pragma once

// Makes the player character's 32 routines for a director, in the fixed
// order (Idle first, Recovery last); each registers itself. Installed as
// the director's routine maker by the program.

#include <cstdint>

class AIDirector;
class Routine;

namespace RoutineFactory {
void CreateAll(AIDirector& director);
// The routine class of its own for the kind (registered), or null while
// the kind has none (the placeholder stands in).
Routine* CreateOwn(AIDirector& director, int32_t kind);
} // namespace RoutineFactory
