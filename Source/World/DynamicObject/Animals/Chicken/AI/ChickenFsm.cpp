/*
 * Builds the chicken's state machines: the five-state top machine, the random deeds beneath its
 * animated behaviour, and the rodeo in which it carries the squirrel. Each builder makes its
 * states, puts them into a machine by index and joins them with transitions, whose rules decide
 * when they may be taken. An animation request goes with the begin and end flags of
 * ChickenAnimEventHandler, which tell a state that its clip has started or finished. The rodeo
 * also reads the ride clip's distance and time from the animal's animation cache, so that cache
 * has to be in place when Create runs; otherwise the ride is built with zeros.
 */
#include "Chicken/AI/ChickenFsm.h"

#include "AI/AnimalAiManager.h"
#include "AI/AnimalBody.h"
#include "AI/AnimalFsm.h"
#include "AI/AnimalFsmBuilding.h"
#include "AI/AnimalFsmStateGoToTarget.h"
#include "AI/AnimalFsmStateTransitionRules.h"
#include "AI/AnimalFsmTable.h"
#include "AI/AnimalFsmStates.h"
#include "AI/AnimalPathStates.h"
#include "AI/AnimalPhotoBombState.h"
#include "AI/AnimalReactionStates.h"
#include "AI/AnimalTurnStates.h"
#include "AnimNetworkIdsChicken.h"
#include "AnimNetworkIdsSquirrel.h"
#include "Chicken/AI/ChickenAiManager.h"
#include "Chicken/AI/ChickenAnimEventHandler.h"
#include "TavMemory.h"

namespace {

using namespace AnimNetworkIds;
using C = ChickenAnimEventHandler;

constexpr float kPathRefresh = 0.5f;
constexpr float kPhotoBombViewDistance = 0.25f;
constexpr float kPhotoBombSpread = 0.6f;

using AnimalFsmBuilding::Composite;
using AnimalFsmBuilding::Join;
using AnimalFsmBuilding::ManagerOf;

// The begin and end flags must be the chicken's own, because the same index means something else
// in another animal's table: 20 is the end of the ride for the chicken but its beginning for the
// squirrel.
AnimalFsmState* Animation(const char* name, AnimalFsm* machine, int32_t request, int32_t begin, int32_t end)
{
    return AnimalFsmStateAnimation::CreateWithRequest(name, machine, ChickenAiManager::Request(request, begin, end));
}

AnimalFsmState* Idle(AnimalFsm* machine, const char* name)
{
    return AnimalFsmBuilding::Idle(machine, name, ChickenAiManager::IdleRequest());
}

} // namespace

// ---- the top machine ------------------------------------------------------------------

AnimalFsm* ChickenFsm::Create(AnimalBody* animal)
{
    AnimalFsm* fsm = AnimalFsm::Create("Chicken", animal);
    // A state's position here is its index. The transitions name states through TopState, so this
    // order and that enum have to change together. No transition below names the static behaviour,
    // so this table neither enters nor leaves it.
    AnimalFsmState* const states[] = {
        AnimalFsmStates::CreateEntrance(fsm),
        ChickenFsmStateAnimatedBehaviour::Create(fsm),
        AnimalSpeciesPhysicalBehaviour::Create(fsm, ChickenAiManager::GetSpecies()),
        AnimalFsmStateStaticBehaviour::Create(fsm),
        ChickenFsmStates::CreatePerformRodeo(fsm),
    };

    using namespace AnimalFsmStateTransitionRules;
    const TavHashId squirrel("Squirrel");
    // Each call makes a new rule, as the start and the end of the ride use different factors. The
    // rule watches the squirrel: the ride starts with it outside a view widened by 1.1 and times
    // out with it outside one widened by 1.2.
    const auto outOfView = [&](float factor) {
        AnimalFsmStateTransitionRuleInCameraView* rule = CreateRule2(1);
        rule->fieldOfViewFactor = factor;
        rule->AddSubject(squirrel);
        return rule;
    };
    // The squirrel rides only while it is in its animated behaviour.
    AnimalFsmStateTransitionRuleStateActive* riding = CreateRule8();
    // These names have to agree with the squirrel's side, where SquirrelFsm::Create calls its top
    // machine "Squirrel"; a rename there must be repeated here.
    riding->subject = squirrel;
    riding->machineName = squirrel;
    riding->stateName = TavHashId("AnimatedBehaviour");
    AnimalFsmStateTransitionRuleDisturbed* squirrelDisturbed = CreateRule3();
    squirrelDisturbed->subject = squirrel;
    AnimalFsmStateTransitionRuleCooldown* duration = CreateRule9(TavHashId("PerformRodeoDuration"));
    duration->startedOnly = 1;
    // Rules within one row must all hold, while separate rows are alternatives. The rodeo
    // therefore ends when the chicken is disturbed, when the squirrel is disturbed, or when the
    // duration rule and the view rule hold together. All three ways out lead to the physical
    // behaviour, from which the chicken returns to its animated one.
    const AnimalFsmTable::Transition transitions[] = {
        {kEntrance, kAnimatedBehaviour},
        {kAnimatedBehaviour, kPhysicalBehaviour, true, {CreateRule3()}},
        {kAnimatedBehaviour, kRodeo, true,
         {CreateRule9(TavHashId("PerformRodeoCooldown")), riding, outOfView(kRodeoStartView)}},
        {kPhysicalBehaviour, kAnimatedBehaviour},
        {kRodeo, kPhysicalBehaviour, true, {CreateRule3()}},
        {kRodeo, kPhysicalBehaviour, true, {squirrelDisturbed}},
        {kRodeo, kPhysicalBehaviour, true, {duration, outOfView(kRodeoEndView)}},
    };
    AnimalFsmTable::Build(fsm, states, transitions);
    return fsm;
}

// ---- animated behaviour ------------------------------------------------------------------

ChickenFsmStateAnimatedBehaviour::ChickenFsmStateAnimatedBehaviour(AnimalFsm* inMachine)
    : AnimalSpeciesAnimatedBehaviour(inMachine, ChickenAiManager::GetSpecies())
{
}

ChickenFsmStateAnimatedBehaviour* ChickenFsmStateAnimatedBehaviour::Create(AnimalFsm* machine)
{
    auto* state = TAV_NEW(AnimalFsm::GetMemoryId()) ChickenFsmStateAnimatedBehaviour(machine);
    // Initialise runs once the object is complete, because virtual calls made during a base
    // class's construction would not reach the chicken's overrides.
    state->Initialise();
    return state;
}

AnimalFsmState* ChickenFsmStateAnimatedBehaviour::CreateRandomDeedState(AnimalFsm* machine)
{
    auto* deed = TAV_NEW(AnimalFsm::GetMemoryId()) ChickenFsmStatePerformRandomDeed(machine);
    deed->Initialise();
    return deed;
}

// ---- deeds ------------------------------------------------------------------

bool ChickenFsmStatePerformRandomDeed::Initialise()
{
    // A second call keeps the machine that the first one built. The child is set as the last step,
    // so it never points to a half-built machine.
    if (child)
        return true;
    AnimalFsm* sub = AnimalFsm::Create(GetName(), GetAnimal());
    sub->SetStateCount(4);
    AnimalFsmState* stop = Idle(sub, "Stop");
    sub->AddState(0, stop);
    AnimalFsmState* start = AnimalFsmStates::CreatePlainState("Start", sub);
    // Start chooses at random among the transitions that leave it. The one to the fly attempt
    // carries no rule, so a deed remains open when the photo bomb is ruled out.
    start->randomChoice = 1;
    sub->AddState(1, start);
    AnimalFsmState* fly = ChickenFsmStates::CreatePerformFlyAttempt(sub);
    sub->AddState(2, fly);
    AnimalFsmState* bomb = ChickenFsmStates::CreatePerformPhotoBomb(sub);
    sub->AddState(3, bomb);
    Join(sub, stop, start);
    Join(sub, start, fly);
    // The photo bomb only while no minigame runs, the camera plays or rests
    // (its states 1 and 5), and the chicken is out of the picture.
    FsmStateTransition* toBomb = Join(sub, start, bomb, true);
    toBomb->AddRule(AnimalFsmStateTransitionRules::CreateRule4(0));
    AnimalFsmStateTransitionRuleCameraState* camera = AnimalFsmStateTransitionRules::CreateRule1();
    camera->AddCameraState(1);
    camera->AddCameraState(5);
    toBomb->AddRule(camera);
    AnimalFsmStateTransitionRuleInCameraView* hidden = AnimalFsmStateTransitionRules::CreateRule2(1);
    // No subject is added, so the rule concerns the chicken itself. The factor is shared with the
    // end of the rodeo: changing it moves both.
    hidden->fieldOfViewFactor = ChickenFsm::kRodeoEndView;
    toBomb->AddRule(hidden);
    child = sub;
    return true;
}


AnimalFsmState* ChickenFsmStates::CreatePerformFlyAttempt(AnimalFsm* machine)
{
    AnimalFsm* sub = nullptr;
    // Composite returns the outer state and hands its inner machine back through sub, which the
    // calls below fill.
    AnimalFsmState* fly = Composite("PerformFlyAttempt", machine, 2, &sub);
    AnimalFsmState* stop = Idle(sub, "Stop");
    sub->AddState(0, stop);
    AnimalFsmState* flap = Animation("Fly", sub, ChickenRequest_FlyAttempt, C::kFlyAttemptBegin, C::kFlyAttemptEnd);
    sub->AddState(1, flap);
    Join(sub, stop, flap);
    return fly;
}

AnimalFsmState* ChickenFsmStates::CreatePerformPhotoBomb(AnimalFsm* machine)
{
    AnimalFsm* sub = nullptr;
    AnimalFsmState* bomb = Composite("PerformPhotoBomb", machine, 3, &sub);
    AnimalFsmState* stop = Idle(sub, "Stop");
    sub->AddState(0, stop);
    AnimalFsmStatePhotoBombAnimation* jump = AnimalFsmStatePhotoBombAnimation::Create(
        "PhotoBomb", sub, ChickenAiManager::Request(ChickenRequest_PhotoBomb, C::kPhotoBombBegin, C::kPhotoBombEnd),
        kPhotoBombViewDistance, kPhotoBombSpread);
    jump->enterSound = TavHashId("StateActionIdle");
    sub->AddState(1, jump);
    AnimalFsmStateTeleport* home = AnimalFsmStateTeleport::Create("Teleport", sub);
    AnimalAiManager* manager = ManagerOf(machine);
    // Without a manager the teleport state is still built, only with no volume to go to.
    home->volume = manager ? manager->GetOwnTargetVolume() : nullptr;
    sub->AddState(2, home);
    Join(sub, stop, jump);
    Join(sub, jump, home);
    return bomb;
}

AnimalFsmState* ChickenFsmStates::CreatePerformRodeo(AnimalFsm* machine)
{
    AnimalFsmStatePerformRodeo* rodeo = AnimalFsmStatePerformRodeo::Create(machine);
    AnimalFsm* sub = rodeo->child;
    AnimalBody* animal = machine->GetAnimal();
    // The cast gives null when there is no animal, no cache, or a cache of another species.
    // Distance and time are then both 0.
    const auto* cache = dynamic_cast<const ChickenAnimEventHandler*>(animal ? animal->GetAnimationCache() : nullptr);
    const float distance = cache ? cache->GetSampleDistance(C::kSquirrelRideSample) : 0.0f;
    const float time = cache ? cache->GetSampleTime(C::kSquirrelRideSample) : 0.0f;
    // The last argument is twice the stride: a sample distance of 0.4 passes 0.4 and then 0.8.
    AnimalFsmStateGoToTargetNoTurning* ride = AnimalFsmStateGoToTargetNoTurning::Create(
        "GoToTargetWaypoints", sub,
        ChickenAiManager::Request(ChickenRequest_SquirrelRide, C::kSquirrelRideBegin, C::kSquirrelRideEnd), distance,
        time, 2.0f * distance);
    if (ride->paceState) {
        AnimationRequest rider;
        rider.SetRequest(SquirrelRequest_RideChicken);
        // The numbers 20 and 21 are kRideChickenBegin and kRideChickenEnd in
        // SquirrelAnimEventHandler. A flag inserted before them there shifts both, and this line
        // has to follow.
        rider.SetFlags(20, 21);
        ride->paceState->AddOtherAnimalRequest(TavHashId("Squirrel"), rider);
    }
    // The pathfinding state wraps the ride: it works out the way to the target, and the ride state
    // does the moving.
    auto* walk = AnimalFsmStateGoToTargetPathfinding::Create("GoToTarget", sub, ride);
    walk->pathRefresh.SetDuration(kPathRefresh);
    const AnimalWorld* world = animal ? animal->GetWorld() : nullptr;
    walk->volume = world ? world->FindTargetVolume("AnimalRodeo") : nullptr;
    AnimalFsmStatePerformRodeo::SetMainState(rodeo, walk, TavHashId("Squirrel"));
    return rodeo;
}
