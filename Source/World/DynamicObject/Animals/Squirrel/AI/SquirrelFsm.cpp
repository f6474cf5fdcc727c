#include "Squirrel/AI/SquirrelFsm.h"

#include "AI/AnimalAiManager.h"
#include "AI/AnimalBody.h"
#include "AI/AnimalFsm.h"
#include "AI/AnimalFsmBuilding.h"
#include "AI/AnimalFsmStateGoToTarget.h"
#include "AI/AnimalFsmStateTransitionRules.h"
#include "AI/AnimalFsmStates.h"
#include "AI/AnimalPathStates.h"
#include "AI/AnimalReactionStates.h"
#include "AI/AnimalTurnStates.h"
#include "AnimNetworkIdsSquirrel.h"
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
    rule->machineName = TavHashId("Chicken");
    rule->stateName = TavHashId("PerformRodeoLeading");
    rule->expected = expected ? 1 : 0;
    return rule;
}

AnimalFsmStateTransitionRuleTumboRoutine* Routine(int32_t kind, bool expected = true)
{
    AnimalFsmStateTransitionRuleTumboRoutine* rule = AnimalFsmStateTransitionRules::CreateRule7(kind);
    rule->expected = expected ? 1 : 0;
    return rule;
}

} // namespace

// ---- the top machine ------------------------------------------------------------------

AnimalFsm* SquirrelFsm::Create(AnimalBody* animal)
{
    AnimalFsm* fsm = AnimalFsm::Create("Squirrel", animal);
    fsm->SetStateCount(5);
    AnimalFsmState* entrance = AnimalFsmStates::CreateEntrance(fsm);
    fsm->AddState(kEntrance, entrance);
    AnimalFsmState* animated = SquirrelFsmStateAnimatedBehaviour::Create(fsm);
    fsm->AddState(kAnimatedBehaviour, animated);
    AnimalFsmState* physical = AnimalSpeciesPhysicalBehaviour::Create(fsm, SquirrelAiManager::GetSpecies());
    fsm->AddState(kPhysicalBehaviour, physical);
    AnimalFsmState* still = AnimalFsmStateStaticBehaviour::Create(fsm);
    fsm->AddState(kStaticBehaviour, still);
    AnimalFsmStatePerformRodeoSupporting* riding = AnimalFsmStatePerformRodeoSupporting::Create(fsm);
    riding->leader = TavHashId("Chicken");
    fsm->AddState(kRodeoSupporting, riding);

    Join(fsm, entrance, animated);
    Join(fsm, animated, physical, true)->AddRule(AnimalFsmStateTransitionRules::CreateRule3());
    Join(fsm, animated, riding, true)->AddRule(ChickenLeadsRodeo(true));
    Join(fsm, physical, riding, true)->AddRule(ChickenLeadsRodeo(true));
    Join(fsm, physical, animated);
    Join(fsm, riding, physical, true)->AddRule(ChickenLeadsRodeo(false));
    fsm->QueueState(entrance);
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
    if (child)
        return true;
    AnimalFsmStateAnimatedBehaviour::Initialise();
    AnimalFsm* sub = child;
    sub->SetStateCount(kAnimatedStateCount);
    const struct {
        uint32_t index;
        const char* name;
        AnimationRequest request;
    } training[] = {
        {kTrainingBounce, "Perform Training Bounce",
         SquirrelAiManager::Request(SquirrelRequest_Bounce, S::kBounceBegin, S::kBounceEnd)},
        {kTrainingPunch, "Perform Training Punch",
         SquirrelAiManager::Request(SquirrelRequest_Box, S::kBoxBegin, S::kBoxEnd)},
        {kTrainingDeflect, "Perform Training Deflect",
         SquirrelAiManager::Request(SquirrelRequest_Deflect, S::kDeflectBegin, S::kDeflectEnd)},
    };
    for (const auto& t : training)
        sub->AddState(t.index, AnimalFsmStatePerformTraining::Create(t.name, sub, t.request));
    AnimalFsmState* casual = sub->GetState(kCasualActions);
    AnimalFsmState* bounce = sub->GetState(kTrainingBounce);
    AnimalFsmState* punch = sub->GetState(kTrainingPunch);
    AnimalFsmState* deflect = sub->GetState(kTrainingDeflect);
    const TavHashId cooldown("PerformTrainingCooldown");
    const auto train = [&](AnimalFsmState* to, int32_t kind) {
        FsmStateTransition* transition = Join(sub, casual, to, true);
        transition->AddRule(Routine(kind));
        transition->AddRule(AnimalFsmStateTransitionRules::CreateRule9(cooldown));
    };
    train(bounce, kRoutineTrampoline);
    train(punch, kRoutinePunchBag);
    train(punch, kRoutineDummy);
    train(deflect, kRoutineDeflect);
    Join(sub, bounce, casual, true)->AddRule(Routine(kRoutineTrampoline, false));
    Join(sub, bounce, casual);
    FsmStateTransition* punchOver = Join(sub, punch, casual, true);
    punchOver->AddRule(Routine(kRoutineDummy, false));
    punchOver->AddRule(Routine(kRoutinePunchBag, false));
    Join(sub, punch, casual);
    Join(sub, deflect, casual, true)->AddRule(Routine(kRoutineDeflect, false));
    Join(sub, deflect, casual);
    return true;
}

AnimalFsmState* SquirrelFsmStateAnimatedBehaviour::CreateRandomDeedState(AnimalFsm* machine)
{
    auto* deed = TAV_NEW(AnimalFsm::GetMemoryId()) SquirrelFsmStatePerformRandomDeed(machine);
    deed->Initialise();
    return deed;
}

// ---- deeds ------------------------------------------------------------------

bool SquirrelFsmStatePerformRandomDeed::Initialise()
{
    if (child)
        return true;
    AnimalFsm* sub = AnimalFsm::Create(GetName(), GetAnimal());
    sub->SetStateCount(3);
    AnimalFsmState* start = AnimalFsmStates::CreatePlainState("Start", sub);
    start->randomChoice = 1;
    sub->AddState(0, start);
    AnimalFsmState* boxing = SquirrelFsmStates::CreatePerformBoxing(sub);
    sub->AddState(1, boxing);
    AnimalFsmState* offer = AnimalFsmStatePerformOfferItem::Create(
        "PerformOfferAcorn", sub,
        SquirrelAiManager::Request(SquirrelRequest_OfferItem, S::kOfferItemBegin, S::kOfferItemEnd));
    sub->AddState(2, offer);
    AnimalFsmStateTransitionRuleLabelledObject* offerable = AnimalFsmStateTransitionRules::CreateRule5();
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
    box->timer.SetDuration(kBoxTime);
    sub->AddState(1, box);
    Join(sub, stop, box);
    return boxing;
}
