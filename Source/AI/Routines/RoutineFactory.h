#pragma once

// Makes the player character's 32 routines for a director, in the fixed
// order (Idle first, Recovery last); each registers itself. The program
// installs one as the director's routine maker, holding the worlds its
// routines reach.

#include "AIDirector.h"
#include "RoutineWorlds.h"

#include <array>
#include <cstdint>

class Routine;

class RoutineFactory final : public RoutineMaker {
public:
    void CreateRoutines(AIDirector& director) override;
    // The kind's routine (registered), or null for a number that is no
    // routine kind.
    Routine* CreateOwn(AIDirector& director, int32_t kind) const;
    // The kinds in the order they are made and registered: Idle first,
    // Recovery last.
    static const std::array<int32_t, AIDirector::kNumRoutines>& Order();

    // Filled by whoever made the worlds; read by the routines as they run.
    RoutineWorlds worlds;
};
