#pragma once

// The small steps a species' machines are built from, shared by the
// chicken's and the squirrel's: joining two states, the animal's AI manager,
// an idle through that manager (or a plain animation of a fallback request),
// and a composite state over a fresh child machine.

#include <cstdint>

class AnimalAiManager;
class AnimalFsm;
class AnimalFsmState;
class FsmStateTransition;
class AnimationRequest;

namespace AnimalFsmBuilding {
// A transition from `from` to `to` in the machine (interrupting or not).
FsmStateTransition* Join(AnimalFsm* machine, AnimalFsmState* from, AnimalFsmState* to, bool interrupts = false);
// The AI manager of the machine's animal; null without one.
AnimalAiManager* ManagerOf(AnimalFsm* machine);
// The manager's animation state of that name, or, without a manager, a
// plain animation of `fallback`.
AnimalFsmState* Idle(AnimalFsm* machine, const char* name, const AnimationRequest& fallback);
// A composite without behaviour of its own over a fresh child machine of
// `count` states.
AnimalFsmState* Composite(const char* name, AnimalFsm* machine, uint32_t count, AnimalFsm** outChild);
} // namespace AnimalFsmBuilding
