/*
 * Allocates the pieces of a species' machines and wires them together. Join hands its transition
 * to the machine, while Composite leaves its new state out of the machine's table, so the caller
 * still gives it an index. Idle depends on ManagerOf, which accepts a null machine.
 */
#include "AI/AnimalFsmBuilding.h"

#include "AI/AnimalAiManager.h"
#include "AI/AnimalBody.h"
#include "AI/AnimalFsm.h"
#include "AI/AnimalFsmState.h"
#include "AI/AnimalFsmStateAnimation.h"

FsmStateTransition* AnimalFsmBuilding::Join(AnimalFsm* machine, AnimalFsmState* from, AnimalFsmState* to,
                                            bool interrupts)
{
    // The flag goes in at creation because AddTransition reads it once, to count the interrupt in
    // both states.
    FsmStateTransition* transition = FsmStateTransition::Create(AnimalFsm::GetMemoryId(), interrupts);
    machine->AddTransition(from, to, transition);
    return transition;
}

AnimalAiManager* AnimalFsmBuilding::ManagerOf(AnimalFsm* machine)
{
    AnimalBody* animal = machine ? machine->GetAnimal() : nullptr;
    return animal ? animal->aiManager : nullptr;
}

AnimalFsmState* AnimalFsmBuilding::Idle(AnimalFsm* machine, const char* name, const AnimationRequest& fallback)
{
    AnimalAiManager* manager = ManagerOf(machine);
    return manager ? manager->CreateAnimationState(machine, name)
                   : AnimalFsmStateAnimation::CreateWithRequest(name, machine, fallback);
}

AnimalFsmState* AnimalFsmBuilding::Composite(const char* name, AnimalFsm* machine, uint32_t count,
                                             AnimalFsm** outChild)
{
    AnimalFsmState* state = AnimalFsmState::Create(name, machine);
    state->child = AnimalFsm::Create(name, machine->GetAnimal());
    // The entries start null; with entry 0 still empty, entering queues nothing and the composite
    // finishes on its first Update.
    state->child->SetStateCount(count);
    *outChild = state->child;
    return state;
}
