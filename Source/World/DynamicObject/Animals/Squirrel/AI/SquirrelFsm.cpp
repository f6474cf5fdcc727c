/*
 * Builds the squirrel's state machines: the top machine, the training states added to the shared
 * animated behaviour, and the random deeds. In the rodeo the squirrel follows: ChickenFsm decides
 * when the ride starts and ends, and the squirrel watches the chicken's top machine by name to
 * enter and leave its supporting state. Training follows the player's routine in the same way,
 * through rules that test which routine is running. Each machine gets its states first and its
 * transitions after, since a transition refers to states that must already exist.
 */
#include "Squirrel/AI/SquirrelFsm.h"

#include "AI/AnimalAiManager.h"
#include "AI/AnimalBody.h"
#include "AI/AnimalFsm.h"
#include "AI/AnimalFsmBuilding.h"
#include "AI/AnimalFsmStateGoToTarget.h"
#include "AI/AnimalFsmStateTransitionRules.h"
#include "AI/AnimalFsmTable.h"
#include "AI/AnimalFsmStates.h"
#include "AI/AnimalPathStates.h"
#include "AI/AnimalReactionStates.h"
#include "AI/AnimalTurnStates.h"
#include "AnimNetworkIdsSquirrel.h"
#include "RoutineKind.h"
#include "Squirrel/AI/SquirrelAiManager.h"
#include "Squirrel/AI/SquirrelAnimEventHandler.h"
#include "TavMemory.h"

namespace {

using namespace AnimNetworkIds;
using namespace SquirrelFsm;
using S = SquirrelAnimEventHandler;

using AnimalFsmBuilding::Composite;
using AnimalFsmBuilding::Join;

AnimalFsmState* Animation(const char* name, AnimalFsm* machine, int32_t request, int32_t begin, int32_t end)
{
    return AnimalFsmStateAnimation::CreateWithRequest(name, machine, SquirrelAiManager::Request(request, begin, end));
}

AnimalFsmState* Idle(AnimalFsm* machine, const char* name)
{
    return AnimalFsmBuilding::Idle(machine, name, SquirrelAiManager::IdleRequest());
}

// The transition is taken while the chicken leads its rodeo (or, negated,
// once it no longer does).
AnimalFsmStateTransitionRuleStateActive* ChickenLeadsRodeo(bool expected)
{
    AnimalFsmStateTransitionRuleStateActive* rule = AnimalFsmStateTransitionRules::CreateRule8();
    rule->subject = TavHashId("Chicken");
    // Both names must match the chicken's side: ChickenFsm::Create calls its machine "Chicken",
    // and "PerformRodeoLeading" is state 4 in it. After a rename there, the squirrel would no
    // longer notice the ride.
    rule->machineName = TavHashId("Chicken");
    rule->stateName = TavHashId("PerformRodeoLeading");
    rule->expected = expected ? 1 : 0;
    return rule;
}

AnimalFsmStateTransitionRuleTumboRoutine* Routine(int32_t kind, bool expected = true)
{
    AnimalFsmStateTransitionRuleTumboRoutine* rule = AnimalFsmStateTransitionRules::CreateRule7(kind);
    // With expected false the rule holds while this routine is not running, which is how the
    // training states find their way out.
    rule->expected = expected ? 1 : 0;
    return rule;
}

} // namespace

// ---- the top machine ------------------------------------------------------------------

AnimalFsm* SquirrelFsm::Create(AnimalBody* animal)
{
    AnimalFsm* fsm = AnimalFsm::Create("Squirrel", animal);
    const auto ridingTheChicken = [fsm] {
        AnimalFsmStatePerformRodeoSupporting* riding = AnimalFsmStatePerformRodeoSupporting::Create(fsm);
        riding->leader = TavHashId("Chicken");
        return riding;
    };
    // The order gives each state its index and must agree with the names used in the transitions
    // below.
    AnimalFsmState* const states[] = {
        AnimalFsmStates::CreateEntrance(fsm),
        SquirrelFsmStateAnimatedBehaviour::Create(fsm),
        AnimalSpeciesPhysicalBehaviour::Create(fsm, SquirrelAiManager::GetSpecies()),
        AnimalFsmStateStaticBehaviour::Create(fsm),
        ridingTheChicken(),
    };
    // The chicken starts its rodeo only while the squirrel is in its animated behaviour, but the
    // squirrel may have gone over to the physical one before it sees the chicken leading; the
    // second rodeo row lets it join from there too. The ride has no time limit on this side: it
    // ends when the chicken stops leading.
    const AnimalFsmTable::Transition transitions[] = {
        {kEntrance, kAnimatedBehaviour},
        {kAnimatedBehaviour, kPhysicalBehaviour, true, {AnimalFsmStateTransitionRules::CreateRule3()}},
        {kAnimatedBehaviour, kRodeoSupporting, true, {ChickenLeadsRodeo(true)}},
        {kPhysicalBehaviour, kRodeoSupporting, true, {ChickenLeadsRodeo(true)}},
        {kPhysicalBehaviour, kAnimatedBehaviour},
        {kRodeoSupporting, kPhysicalBehaviour, true, {ChickenLeadsRodeo(false)}},
    };
    AnimalFsmTable::Build(fsm, states, transitions);
    // The entrance can be queued only after Build has put the states into the machine.
    fsm->QueueState(states[kEntrance]);
    return fsm;
}

// ---- animated behaviour ------------------------------------------------------------------

SquirrelFsmStateAnimatedBehaviour::SquirrelFsmStateAnimatedBehaviour(AnimalFsm* inMachine)
    : AnimalSpeciesAnimatedBehaviour(inMachine, SquirrelAiManager::GetSpecies())
{
}

SquirrelFsmStateAnimatedBehaviour* SquirrelFsmStateAnimatedBehaviour::Create(AnimalFsm* machine)
{
    auto* state = TAV_NEW(AnimalFsm::GetMemoryId()) SquirrelFsmStateAnimatedBehaviour(machine);
    state->Initialise();
    return state;
}

bool SquirrelFsmStateAnimatedBehaviour::Initialise()
{
    // Keeps a repeated call from adding the training states a second time.
    if (child)
        return true;
    // The base call makes the child machine with the shared states, so child may be read only
    // after it.
    AnimalFsmStateAnimatedBehaviour::Initialise();
    AnimalFsm* sub = child;
    // The shared seven stay where they are; the training states follow.
    AnimalFsmState* states[kAnimatedStateCount] = {};
    // Slots left null stand for the shared states already in the machine; only the three training
    // slots are filled here.
    states[kTrainingBounce] = AnimalFsmStatePerformTraining::Create(
        "Perform Training Bounce", sub, SquirrelAiManager::Request(SquirrelRequest_Bounce, S::kBounceBegin, S::kBounceEnd));
    states[kTrainingPunch] = AnimalFsmStatePerformTraining::Create(
        "Perform Training Punch", sub, SquirrelAiManager::Request(SquirrelRequest_Box, S::kBoxBegin, S::kBoxEnd));
    states[kTrainingDeflect] = AnimalFsmStatePerformTraining::Create(
        "Perform Training Deflect", sub,
        SquirrelAiManager::Request(SquirrelRequest_Deflect, S::kDeflectBegin, S::kDeflectEnd));
    // Training follows the player's routine once its cooldown is over, and
    // ends with the routine or when it is done.
    const TavHashId cooldown("PerformTrainingCooldown");
    // Makes a new rule for each row, so that no two transitions share one object.
    const auto ready = [&] { return AnimalFsmStateTransitionRules::CreateRule9(cooldown); };
    // Punching starts with the punch bag or the dummy, hence two rows, but stops only when neither
    // is running, hence one row with both rules. With the bag in use, the dummy rule holds and the
    // bag rule does not, so training goes on; split into two rows, it would end at once. The rows
    // without rules return to the casual actions when the training itself is done.
    const AnimalFsmTable::Transition transitions[] = {
        {kCasualActions, kTrainingBounce, true, {Routine(RoutineKind::kTrampoline), ready()}},
        {kCasualActions, kTrainingPunch, true, {Routine(RoutineKind::kPunchBag), ready()}},
        {kCasualActions, kTrainingPunch, true, {Routine(RoutineKind::kDummy), ready()}},
        {kCasualActions, kTrainingDeflect, true, {Routine(RoutineKind::kDeflect), ready()}},
        {kTrainingBounce, kCasualActions, true, {Routine(RoutineKind::kTrampoline, false)}},
        {kTrainingBounce, kCasualActions},
        {kTrainingPunch, kCasualActions, true,
         {Routine(RoutineKind::kDummy, false), Routine(RoutineKind::kPunchBag, false)}},
        {kTrainingPunch, kCasualActions},
        {kTrainingDeflect, kCasualActions, true, {Routine(RoutineKind::kDeflect, false)}},
        {kTrainingDeflect, kCasualActions},
    };
    AnimalFsmTable::Build(sub, states, transitions);
    return true;
}

AnimalFsmState* SquirrelFsmStateAnimatedBehaviour::CreateRandomDeedState(AnimalFsm* machine)
{
    auto* deed = TAV_NEW(AnimalFsm::GetMemoryId()) SquirrelFsmStatePerformRandomDeed(machine);
    // The deed is initialised before it is handed over, so the caller gets a state whose child
    // machine is already there.
    deed->Initialise();
    return deed;
}

// ---- deeds ------------------------------------------------------------------

bool SquirrelFsmStatePerformRandomDeed::Initialise()
{
    // The machine is built once; a later call finds child set and leaves it alone.
    if (child)
        return true;
    AnimalFsm* sub = AnimalFsm::Create(GetName(), GetAnimal());
    sub->SetStateCount(3);
    AnimalFsmState* start = AnimalFsmStates::CreatePlainState("Start", sub);
    // Start picks at random among its transitions. Boxing has no rule and so remains open when
    // there is nothing to offer.
    start->randomChoice = 1;
    sub->AddState(0, start);
    AnimalFsmState* boxing = SquirrelFsmStates::CreatePerformBoxing(sub);
    sub->AddState(1, boxing);
    AnimalFsmState* offer = AnimalFsmStatePerformOfferItem::Create(
        "PerformOfferAcorn", sub,
        SquirrelAiManager::Request(SquirrelRequest_OfferItem, S::kOfferItemBegin, S::kOfferItemEnd));
    sub->AddState(2, offer);
    AnimalFsmStateTransitionRuleLabelledObject* offerable = AnimalFsmStateTransitionRules::CreateRule5();
    // The offer needs an object that carries this label; the rule is attached to the transition
    // that Join returns.
    offerable->AddLabel(TavHashId("OfferItem"));
    Join(sub, start, offer, true)->AddRule(offerable);
    Join(sub, start, boxing);
    child = sub;
    return true;
}

AnimalFsmState* SquirrelFsmStates::CreatePerformBoxing(AnimalFsm* machine)
{
    AnimalFsm* sub = nullptr;
    AnimalFsmState* boxing = Composite("PerformBoxing", machine, 2, &sub);
    AnimalFsmState* stop = Idle(sub, "Stop");
    sub->AddState(0, stop);
    AnimalFsmState* box = Animation("Box", sub, SquirrelRequest_Box, S::kBoxBegin, S::kBoxEnd);
    // This uses the same clip and flags as the punch training, but no routine is there to end it,
    // so the timer limits how long the squirrel boxes.
    box->timer.SetDuration(kBoxTime);
    sub->AddState(1, box);
    Join(sub, stop, box);
    return boxing;
}
