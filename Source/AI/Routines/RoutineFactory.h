#pragma once

// Makes the player character's 32 routines for a director, in the fixed
// order (Idle first, Recovery last); each registers itself. The program
// installs one as the director's routine maker, holding the worlds its
// routines reach.

#include "AIDirector.h"
#include "RoutineWorlds.h"

#include <cstdint>

class Routine;

class RoutineFactory final : public RoutineMaker {
public:
    void CreateRoutines(AIDirector& director) override;
    // The routine class of its own for the kind (registered), or null while
    // the kind has none (the placeholder stands in).
    Routine* CreateOwn(AIDirector& director, int32_t kind) const;
    // Every kind as its placeholder, in the same order: for the tests of what
    // the routine base does by itself.
    static void CreatePlaceholders(AIDirector& director);

    // Filled by whoever made the worlds; read by the routines as they run.
    RoutineWorlds worlds;
};
