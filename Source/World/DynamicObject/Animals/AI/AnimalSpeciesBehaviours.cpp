/*
 * Fills the shared behaviour composites with states made from a species' record. Each creation
 * method builds its states on the machine they will run in, copies requests, times and offsets
 * from the record, and returns the outermost state to the caller. Composites with several steps
 * add their states to numbered slots first and join them afterwards. Sleep is nested: the sleeping
 * composite makes a sleep animation that swaps the eye texture on entry and restores it on exit.
 * The record is held by reference throughout and must outlive every state.
 */
#include "AnimalSpeciesBehaviours.h"

#include "AnimalAiManager.h"
#include "AnimalBody.h"
#include "AnimalDropStates.h"
#include "AnimalFsm.h"
#include "AnimalFsmBuilding.h"
#include "AnimalFsmStateAnimation.h"
#include "AnimalFsmStateGoToTarget.h"
#include "AnimalFsmStateTransitionRules.h"
#include "AnimalFsmStates.h"
#include "AnimalPathStates.h"
#include "AnimalPerformStates.h"
#include "AnimalReactionStates.h"
#include "AnimalSpecies.h"
#include "AnimationRequest.h"
#include "TavMemory.h"

// ---- animated ----------------------------------------------------------------------

AnimalSpeciesAnimatedBehaviour::AnimalSpeciesAnimatedBehaviour(AnimalFsm* inMachine, const AnimalSpecies& species)
    : AnimalFsmStateAnimatedBehaviour(inMachine), m_species(species)
{
}

AnimalFsmState* AnimalSpeciesAnimatedBehaviour::CreateConfusedState(AnimalFsm* inMachine, const char* name)
{
    return AnimalFsmStateAnimation::CreateWithRequest(name, inMachine, m_species.confused.Make());
}

AnimalFsmState* AnimalSpeciesAnimatedBehaviour::CreateCasualActionsState(AnimalFsm* inMachine)
{
    // Composite returns the outer state and hands back its inner machine through sub. The two
    // children are created on sub, not on inMachine, since that is where they are joined.
    AnimalFsm* sub = nullptr;
    AnimalFsmState* casual = AnimalFsmBuilding::Composite("PerformCasualActions", inMachine, 2, &sub);
    AnimalFsmState* actions = AnimalFsmStatePerformRandomActions::Create(sub);
    sub->AddState(0, actions);
    AnimalFsmState* deed = CreateRandomDeedState(sub);
    sub->AddState(1, deed);
    // The way into the deed carries the cooldown rule, while the way back below has no rule added
    // here. Both states must exist before they can be joined.
    AnimalFsmBuilding::Join(sub, actions, deed, true)
        ->AddRule(AnimalFsmStateTransitionRules::CreateRule9(TavHashId("PerformRandomDeedCooldown")));
    AnimalFsmBuilding::Join(sub, deed, actions);
    return casual;
}

AnimalFsmState* AnimalSpeciesAnimatedBehaviour::CreateDropItemState(AnimalFsm* inMachine)
{
    const AnimalDropRow& row = m_species.dropItem;
    // The drop state comes with its tell and drop children already made, so only their data is
    // filled in here.
    AnimalFsmStatePerformDropItem* drop = AnimalFsmStatePerformDropItem::Create(inMachine);
    drop->tellState->request = row.tell.Make();
    // The tell's length is drawn between the species' two limits, 4 to 6 seconds unless the record
    // says otherwise.
    drop->tellState->timer.SetRandomDuration(m_species.minTellTime, m_species.maxTellTime);
    drop->dropState->request = row.drop.Make();
    drop->dropState->releaseOffset = row.releaseOffset;
    drop->dropState->launchStrength = row.launchStrength;
    return drop;
}

AnimalFsmState* AnimalSpeciesAnimatedBehaviour::CreateDropXpOrbState(AnimalFsm* inMachine)
{
    const AnimalDropRow& row = m_species.dropXpOrb;
    AnimalFsm* sub = nullptr;
    // Three slots run in order: 0 walks, 1 plays the tell, 2 drops. The joins at the end lead only
    // forwards, and none is added here out of the drop.
    AnimalFsmState* orb = AnimalFsmBuilding::Composite("PerformDropXpOrb", inMachine, 3, &sub);
    AnimalAiManager* manager = AnimalFsmBuilding::ManagerOf(inMachine);
    // The 0.0 asks for walking pace, on the scale where 1 is a run.
    AnimalFsmState* walk = manager ? manager->CreateGoToTargetWaypointsState(sub, "GoToTarget", 0.0f) : nullptr;
    // A successful cast means the walk came from the manager, so the manager needs no second null
    // test before its volume is read.
    if (auto* go = dynamic_cast<AnimalFsmStateGoToTarget*>(walk))
        go->volume = manager->GetSharedTargetVolume();
    // A plain state takes the walker's place when there is none, because slot 0 and the join to
    // the tell both need a state.
    if (!walk)
        walk = AnimalFsmStates::CreatePlainState("GoToTarget", sub);
    sub->AddState(0, walk);
    AnimalFsmState* tell = AnimalFsmStateAnimation::CreateWithRequest(row.tellName, sub, row.tell.Make());
    tell->timer.SetRandomDuration(m_species.minTellTime, m_species.maxTellTime);
    sub->AddState(1, tell);
    AnimalFsmStateDropXpOrbAnimation* drop =
        AnimalFsmStateDropXpOrbAnimation::CreateWithRequest("DropXpOrb", sub, row.drop.Make());
    // The offset and strength belong to the drop state and not to its request, so they are copied
    // separately.
    drop->releaseOffset = row.releaseOffset;
    drop->launchStrength = row.launchStrength;
    sub->AddState(2, drop);
    AnimalFsmBuilding::Join(sub, walk, tell);
    AnimalFsmBuilding::Join(sub, tell, drop);
    return orb;
}

AnimalFsmState* AnimalSpeciesAnimatedBehaviour::CreatePokedState(AnimalFsm* inMachine)
{
    AnimalFsmStatePoked* poked = AnimalFsmStatePoked::Create(inMachine);
    poked->request = m_species.poked.Make();
    // The parameter is added after the request is assigned, since the assignment would overwrite
    // it. It starts at an angle of 0, and a species without a node for it gets a request without
    // the parameter.
    if (m_species.pokeAngleParameter)
        poked->request.AddControlParameter(*m_species.pokeAngleParameter, 0.0f);
    return poked;
}

AnimalFsmState* AnimalSpeciesAnimatedBehaviour::CreateScuttleState(AnimalFsm* inMachine, const char* name)
{
    // The scuttle state is created first because its child machine is the one the walker is built
    // on.
    AnimalFsmStateScuttle* scuttle = AnimalFsmStateScuttle::Create(name, inMachine);
    AnimalAiManager* manager = AnimalFsmBuilding::ManagerOf(inMachine);
    // The cast is needed because the manager returns the base type, while SetUp is handed a
    // go-to-target walker.
    auto* react = dynamic_cast<AnimalFsmStateGoToTarget*>(
        manager ? manager->CreateGoToTargetWaypointsState(scuttle->child, "React", m_species.scuttleSpeed) : nullptr);
    if (!react)
        react = new AnimalFsmStateGoToTarget("React", scuttle->child);
    AnimalFsmStateScuttle::SetUp(scuttle, m_species.idle.Make(), react);
    scuttle->fleeDistance = m_species.scuttleDistance;
    AnimalBody* animal = inMachine->GetAnimal();
    // The threat is looked up once, when the state is made, and not at each flight. Without an
    // animal or a world it is null.
    const AnimalWorld* world = animal ? animal->GetWorld() : nullptr;
    scuttle->threat = world ? world->GetCharacterEntity() : nullptr;
    return scuttle;
}

AnimalFsmState* AnimalSpeciesAnimatedBehaviour::CreateSleepingState(AnimalFsm* inMachine)
{
    auto* sleeping = TAV_NEW(AnimalFsm::GetMemoryId()) AnimalSpeciesPerformSleeping(inMachine, m_species);
    // Initialise is called on the finished object, so virtual calls made from it reach this
    // species' CreateSleepState.
    sleeping->Initialise();
    return sleeping;
}

// ---- sleeping ----------------------------------------------------------------------

AnimalSpeciesPerformSleeping::AnimalSpeciesPerformSleeping(AnimalFsm* inMachine, const AnimalSpecies& species)
    : AnimalFsmStatePerformSleeping(inMachine), m_species(species)
{
}

AnimalFsmState* AnimalSpeciesPerformSleeping::CreateSleepState(AnimalFsm* inMachine, const char* name)
{
    return AnimalFsmStateSleepAnimation::Create(name, inMachine, m_species);
}

AnimalFsmStateSleepAnimation::AnimalFsmStateSleepAnimation(const char* name, AnimalFsm* inMachine,
                                                           const AnimalSpecies& species)
    : AnimalFsmStateAnimation(name, inMachine), m_species(species)
{
}

AnimalFsmStateSleepAnimation* AnimalFsmStateSleepAnimation::Create(const char* name, AnimalFsm* inMachine,
                                                                   const AnimalSpecies& species)
{
    auto* state = TAV_NEW(AnimalFsm::GetMemoryId()) AnimalFsmStateSleepAnimation(name, inMachine, species);
    state->Initialise();
    // The request is set after Initialise so that the species' sleep has the last word on what
    // plays.
    state->request = species.sleep.Make();
    return state;
}

void AnimalFsmStateSleepAnimation::Enter(FsmState* previous)
{
    AnimalFsmStateAnimation::Enter(previous);
    AnimalBody* animal = GetAnimal();
    // The flag records whether the swap really took place. The names are tested first, so a
    // species lacking either one never reaches SubstituteTexture.
    eyesClosed = animal && m_species.eyeOpenTexture && m_species.eyeClosedTexture &&
                 animal->SubstituteTexture(m_species.eyeOpenTexture, m_species.eyeClosedTexture);
}

void AnimalFsmStateSleepAnimation::Exit(FsmState* next)
{
    // The swap is undone only if Enter made it, and by the open texture's name, the one that was
    // replaced.
    if (eyesClosed)
        if (AnimalBody* animal = GetAnimal())
            animal->RemoveTextureSubstitution(m_species.eyeOpenTexture);
    // Cleared even when the animal is gone, so a second Exit has nothing to undo and the next
    // Enter starts afresh.
    eyesClosed = false;
    AnimalFsmStateAnimation::Exit(next);
}

// ---- physical ----------------------------------------------------------------------

AnimalSpeciesPhysicalBehaviour::AnimalSpeciesPhysicalBehaviour(AnimalFsm* inMachine, const AnimalSpecies& species)
    : AnimalFsmStatePhysicalBehaviour(inMachine), m_species(species)
{
}

AnimalSpeciesPhysicalBehaviour* AnimalSpeciesPhysicalBehaviour::Create(AnimalFsm* inMachine,
                                                                       const AnimalSpecies& species)
{
    auto* state = TAV_NEW(AnimalFsm::GetMemoryId()) AnimalSpeciesPhysicalBehaviour(inMachine, species);
    // As with sleeping, the object must be complete before Initialise, so that the curl and uncurl
    // overrides below are the ones in force.
    state->Initialise();
    return state;
}

AnimalFsmState* AnimalSpeciesPhysicalBehaviour::CreateCurlState(AnimalFsm* inMachine, const char* name)
{
    // Curling needs nothing beyond its request, so the plain animation state serves.
    return AnimalFsmStateAnimation::CreateWithRequest(name, inMachine, m_species.curl.Make());
}

AnimalFsmState* AnimalSpeciesPhysicalBehaviour::CreateUncurlState(AnimalFsm* inMachine, const char* name)
{
    AnimalFsmStateUncurlAnimation* uncurl = AnimalFsmStateUncurlAnimation::Create(name, inMachine);
    // Uncurling has a state class of its own whose Create takes no request, so the species'
    // request is assigned afterwards.
    uncurl->request = m_species.uncurl.Make();
    return uncurl;
}
