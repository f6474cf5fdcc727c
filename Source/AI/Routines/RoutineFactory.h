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
// Every kind as its placeholder, in the same order: for the tests of what
// the routine base does by itself.
void CreatePlaceholders(AIDirector& director);
} // namespace RoutineFactory
