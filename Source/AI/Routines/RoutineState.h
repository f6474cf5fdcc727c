#pragma once

// RoutineState: a routine's sub-state with its routine's steps at hand. It
// reaches outside itself only through its routine's services and object
// world.

#include "AIStateManager.h"
#include "Routine.h"
#include "RoutineSteps.h"

#include <cstdint>

class RoutineState : public AIState, public RoutineSteps::On<RoutineState> {
public:
    // `routine`: the routine that holds the state (required).
    RoutineState(int32_t index, Routine* routine, Tumbo* character) : AIState(index, routine, character) {}

    RoutineServices& Services() const { return GetRoutine()->Services(); }
    ObjectRoutineWorld& ObjectWorld() const { return GetRoutine()->ObjectWorld(); }
};
