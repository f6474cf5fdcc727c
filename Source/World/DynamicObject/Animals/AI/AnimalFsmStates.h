#pragma once

// The two trivial states the animal machines use as named steps: a plain
// state that finishes in the update in which it is entered, and a state that
// finishes on its (k + 1)-th update after each entry (never for k < 0).

#include "AnimalFsmState.h"

#include <cstdint>

class AnimalFsmStatePlain : public AnimalFsmState {
public:
    using AnimalFsmState::AnimalFsmState;
    // 1 at once, also with a child machine.
    int Update(float dt) override;
};

class AnimalFsmStateWaitFrames : public AnimalFsmState {
public:
    AnimalFsmStateWaitFrames(const char* name, AnimalFsm* machine, int32_t frameCount);
    // The count restarts from 0.
    void Enter(FsmState* previous) override;
    int Update(float dt) override;

    int32_t frameCount;
    int32_t counter = 0;
};

namespace AnimalFsmStates {
AnimalFsmState* CreatePlainState(const char* name, AnimalFsm* machine);
AnimalFsmState* CreateWaitFramesState(const char* name, AnimalFsm* machine, int32_t frameCount);
// "Entrance": faces the animal's habitat and walks there (AnimalFsmStateEntrance).
AnimalFsmState* CreateEntrance(AnimalFsm* machine);
} // namespace AnimalFsmStates
