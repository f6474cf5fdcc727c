#pragma once

// Makes the player character's 32 routines for a director, in the fixed
// order (Idle first, Recovery last); each registers itself. Installed as
// the director's routine maker by the program.

class AIDirector;

namespace RoutineFactory {
void CreateAll(AIDirector& director);
} // namespace RoutineFactory
