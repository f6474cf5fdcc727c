/*
 * Builds the child state machines of the animated and the physical behaviour and steps them,
 * keeping the animal's character pose and physics body together. The two run in opposite
 * directions: the animated one updates its child first and then puts the body on the pose, while
 * the physical one first moves the character to the body and then updates its child. Sub-states
 * come from virtual factories that may return null; the slot then stays unfilled and the
 * transitions touching it are dropped. Initialise has to run before Update has a child to step.
 */
#include "AnimalBehaviourComposites.h"

#include "AnimalAiManager.h"
#include "AnimalBody.h"
#include "AnimalFsm.h"
#include "AnimalFsmStateTransitionRules.h"
#include "AnimalFsmStates.h"
#include "AnimalReactionStates.h"
#include "TavMemory.h"
#include "TavString.h"

namespace {

TavHashId IgnoreLabel()
{
    static const TavHashId label("AnimalOnContactDisabledIgnore");
    return label;
}

// Takes over the rule whether or not the transition is made, so callers can create one inline and
// forget it. If a species has no sleeping state, for example, casual to sleeping and sleeping to
// casual both vanish here, while confused to casual stays.
FsmStateTransition* Join(AnimalFsm* machine, AnimalFsmState* from, AnimalFsmState* to, bool interrupts,
                         FsmStateTransitionRule* rule = nullptr)
{
    FsmStateTransition* transition = FsmStateTransition::Create(AnimalFsm::GetMemoryId(), interrupts);
    // Added before the states are checked, so that the early return below frees the rule along
    // with its transition.
    if (rule)
        transition->AddRule(rule);
    if (!from || !to) {
        // A species that leaves a state out loses its transitions too.
        transition->DeleteRules();
        delete transition;
        return nullptr;
    }
    machine->AddTransition(from, to, transition);
    return transition;
}

// A null state leaves its slot alone, so the other states keep their fixed indexes.
void Put(AnimalFsm* machine, uint32_t index, AnimalFsmState* state)
{
    if (state)
        machine->AddState(index, state);
}

} // namespace

// ---- animated ----------------------------------------------------------------------

AnimalFsmStateAnimatedBehaviour::AnimalFsmStateAnimatedBehaviour(AnimalFsm* inMachine)
    : AnimalFsmState("AnimatedBehaviour", inMachine)
{
}

// Calls the pure virtual factories, so it cannot run from this class's constructor; the derived
// object must be complete first.
bool AnimalFsmStateAnimatedBehaviour::Initialise()
{
    // A repeated call keeps the machine already built, as a second one would overwrite the pointer
    // to it.
    if (child)
        return true;
    AnimalBody* animal = GetAnimal();
    AnimalFsm* machine = AnimalFsm::Create(GetName(), animal);
    machine->SetStateCount(7);
    Put(machine, 0, AnimalFsmStates::CreatePlainState("Start", machine));
    Put(machine, 1, CreateConfusedState(machine, "Confused"));
    Put(machine, 2, CreateCasualActionsState(machine));
    Put(machine, 3, CreateSleepingState(machine));
    Put(machine, 4, CreateDropItemState(machine));
    Put(machine, 5, CreateScuttleState(machine, "Scuttle"));
    Put(machine, 6, CreatePokedState(machine));
    AnimalFsmState* start = machine->GetState(0);
    AnimalFsmState* confused = machine->GetState(1);
    AnimalFsmState* casual = machine->GetState(2);
    AnimalFsmState* sleeping = machine->GetState(3);
    AnimalFsmState* dropItem = machine->GetState(4);
    AnimalFsmState* scuttle = machine->GetState(5);
    AnimalFsmState* poked = machine->GetState(6);

    // Read once, while the machine is built: the AI manager must already be registered with the
    // animal for its timer name to reach the sleeping rule.
    TavStringT timerName;
    if (animal && animal->aiManager)
        animal->aiManager->GetBehaviourTimerName(&timerName);
    Join(machine, start, confused, false, AnimalFsmStateTransitionRuleConfused::Create());
    Join(machine, start, casual, false);
    Join(machine, confused, casual, false);
    Join(machine, casual, sleeping, true, AnimalFsmStateTransitionRules::CreateRule6(timerName.CStr()));
    Join(machine, sleeping, casual, false);
    // No transition here leads into drop item or poked, so those two are not reached by way of
    // this table; it gives just their way back to casual actions.
    Join(machine, dropItem, scuttle, false);
    Join(machine, scuttle, casual, false);
    Join(machine, poked, casual, false);
    child = machine;
    return true;
}

int AnimalFsmStateAnimatedBehaviour::Update(float dt)
{
    AnimalBody* animal = GetAnimal();
    // Clears velocity left in the bodies, which would otherwise carry them off the pose set below.
    if (animal)
        animal->StopMoving();
    const int result = child ? child->Update(dt) : 1;
    // Runs after the child, so the body takes the pose the child has just produced and not that of
    // the step before.
    if (animal)
        AnimalBody::ApplyAnimatedPose(animal);
    return result;
}

void AnimalFsmStateAnimatedBehaviour::Exit(FsmState* next)
{
    AnimalBody* animal = GetAnimal();
    if (animal && animal->aiManager)
        animal->aiManager->confused = 0;
    AnimalFsmState::Exit(next);
}

// ---- physical ----------------------------------------------------------------------

AnimalFsmStatePhysicalBehaviour::AnimalFsmStatePhysicalBehaviour(AnimalFsm* inMachine)
    : AnimalFsmState("PhysicalBehaviour", inMachine)
{
}

bool AnimalFsmStatePhysicalBehaviour::Initialise()
{
    if (child)
        return true;
    AnimalFsm* machine = AnimalFsm::Create(GetName(), GetAnimal());
    machine->SetStateCount(4);
    Put(machine, 0, CreateCurlState(machine, "Curl"));
    Put(machine, 1, AnimalFsmStateCurled::Create("Curled", machine));
    Put(machine, 2, CreateUncurlState(machine, "Uncurl"));
    Put(machine, 3, AnimalFsmStates::CreatePlainState("End", machine));
    AnimalFsmState* curl = machine->GetState(0);
    AnimalFsmState* curled = machine->GetState(1);
    AnimalFsmState* uncurl = machine->GetState(2);
    AnimalFsmState* end = machine->GetState(3);
    Join(machine, curl, curled, false);
    Join(machine, curled, uncurl, false);
    // Uncurl has two ways out. Undisturbed, the states run 0, 1, 2, 3; with one disturbance during
    // the uncurl they run 0, 1, 2, 0, 1, 2, 3.
    Join(machine, uncurl, curl, true, AnimalFsmStateTransitionRules::CreateRule3());
    Join(machine, uncurl, end, false);
    child = machine;
    return true;
}

void AnimalFsmStatePhysicalBehaviour::Enter(FsmState* previous)
{
    AnimalFsmState::Enter(previous);
    if (AnimalBody* animal = GetAnimal()) {
        // Exit takes away one occurrence, so Enter and Exit must stay paired; entering twice and
        // leaving once would keep the label on the animal.
        animal->AddLabel(IgnoreLabel());
        animal->SetTouchesCharacterBodies(true);
        animal->PlayAudioEvent(TavHashId("Squeak"));
    }
}

int AnimalFsmStatePhysicalBehaviour::Update(float dt)
{
    // Done before the child updates, so its states see the character where the physics has left
    // the body.
    if (AnimalBody* animal = GetAnimal())
        SyncController(animal);
    return child ? child->Update(dt) : 1;
}

void AnimalFsmStatePhysicalBehaviour::Exit(FsmState* next)
{
    if (AnimalBody* animal = GetAnimal()) {
        animal->RemoveLabel(IgnoreLabel());
        animal->SetTouchesCharacterBodies(false);
    }
    AnimalFsmState::Exit(next);
}

void AnimalFsmStatePhysicalBehaviour::SyncController(AnimalBody* animal)
{
    QMP::Vector3 position = animal->GetPhysicsRootPosition();
    // The root's own w is not relied on, as a character position carries w = 1.
    position.w = 1.0f;
    animal->SetCharacterPosition(position);
    animal->SetCharacterOrientation(animal->GetPhysicsRootOrientation());
}
