/*
 * Holds the squirrel's species record and builds the states in which it differs from the shared
 * manager. The constructor hands the record and two cooldowns to the base class, and the overrides
 * supply the walkers, the idle variations, the top machine and the held items. The walkers take
 * their stride and stopping distance from the samples in the animation cache, so the animal needs
 * its cache before they are built. The waypoint walker is made out of the go-and-stop walker, so a
 * change to the one carries over to the other.
 */
#include "Squirrel/AI/SquirrelAiManager.h"

#include "AI/AnimalBody.h"
#include "AI/AnimalFsm.h"
#include "AI/AnimalFsmStateAnimation.h"
#include "AI/AnimalFsmStateGoToTarget.h"
#include "AI/AnimalPathStates.h"
#include "AI/AnimalTurnStates.h"
#include "AnimNetworkIdsSquirrel.h"
#include "Squirrel/AI/SquirrelAnimEventHandler.h"
#include "Squirrel/AI/SquirrelFsm.h"
#include "TavString.h"

namespace {

using namespace AnimNetworkIds;
using S = SquirrelAnimEventHandler;

// The record keeps the addresses of the request ids, not their values, so an id bound after this
// table was set up is still picked up on use. Idle names the same flag for begin and end, as it
// has no separate end flag.
const AnimalSpecies kSquirrelSpecies = {
    .sleepTimerName = SquirrelAiManager::kSleepTimerName,
    .sharedVolume = SquirrelAiManager::kSharedVolume,
    .ownVolume = SquirrelAiManager::kOwnVolume,
    .idle = {&SquirrelRequest_Idle, S::kIdle, S::kIdle},
    .turnLeft = {&SquirrelRequest_TurnL, S::kTurnLeftBegin, S::kTurnLeftEnd},
    .turnRight = {&SquirrelRequest_TurnR, S::kTurnRightBegin, S::kTurnRightEnd},
    .confused = {&SquirrelRequest_Confused, S::kConfusedBegin, S::kConfusedEnd},
    .poked = {&SquirrelRequest_Poke, S::kPokedBegin, S::kPokedEnd},
    .pokeAngleParameter = &SquirrelNode_ControlParameters_pokeAngle,
    // The acorn and the orb appear at the same place in the squirrel's own
    // frame; the acorn is pushed harder out of it.
    .dropItem = {.tell = {&SquirrelRequest_Hide},
                 .drop = {&SquirrelRequest_Nut},
                 .releaseOffset = {0.00524f, 0.2452f, 0.34485f, 0.0f},
                 .launchStrength = 100.0f},
    .dropXpOrb = {.tellName = "Drop Xp Orb Tell",
                  .tell = {&SquirrelRequest_Hide},
                  .drop = {&SquirrelRequest_Nut},
                  .releaseOffset = {0.00524f, 0.2452f, 0.34485f, 0.0f},
                  .launchStrength = 50.0f},
    .sleep = {&SquirrelRequest_Sleep, S::kSleepBegin, S::kSleepEnd},
    .curl = {&SquirrelRequest_EnterPhysical, S::kCurlBegin, S::kCurlEnd},
    .uncurl = {&SquirrelRequest_ExitPhysical, S::kUnCurlBegin, S::kUnCurlEnd},
};

} // namespace

// The training cooldown is not started: the squirrel may train as soon as
// it has settled.
SquirrelAiManager::SquirrelAiManager(AnimalBody* animal, const Settings& settings)
    : AnimalSpeciesAiManager(animal, kSquirrelSpecies, settings.sleepingCooldown,
                             {{"PerformRandomDeedCooldown", settings.randomDeedCooldown, true},
                              {"PerformTrainingCooldown", settings.trainingCooldown, false}}),
      m_settings(settings)
{
}

const AnimalSpecies& SquirrelAiManager::GetSpecies()
{
    return kSquirrelSpecies;
}

SquirrelAiManager* SquirrelAiManager::Create(AnimalBody* animal, const Settings& settings)
{
    auto* manager = new SquirrelAiManager(animal, settings);
    // Placement comes after construction, when the manager already holds the record that names the
    // squirrel's own volume.
    manager->PlaceInOwnTargetVolume();
    return manager;
}

AnimationRequest SquirrelAiManager::IdleRequest()
{
    return kSquirrelSpecies.idle.Make();
}

AnimationRequest SquirrelAiManager::IdleVariationRequest()
{
    // A variation has no end flag of its own, so it counts as finished when the idle node is
    // reached again.
    AnimationRequest request = Request(SquirrelRequest_IdleVariation, S::kIdleVariation, S::kIdle);
    request.AddControlParameter(SquirrelNode_ControlParameters_idleVariation, 0.0f);
    return request;
}

AnimalFsmState* SquirrelAiManager::CreateGoToTargetAndStopState(AnimalFsm* machine, const char* name,
                                                                [[maybe_unused]] float speed)
{
    AnimationRequest run = Request(SquirrelRequest_Run, S::kPaceBegin, S::kPaceEnd);
    run.AddControlParameter(SquirrelNode_ControlParameters_turn, 0.0f);
    auto* state = AnimalFsmStateBearingGoToTargetAndStop::Create(name, machine, run, IdleRequest());
    // The limit is in radians: 1.2217305 is 70 degrees.
    state->turnAngleLimit = kBearingLimit;
    // With no animal, no cache or another species' cache this is null, and the state keeps the
    // radius and stride it was created with.
    const auto* cache =
        dynamic_cast<const SquirrelAnimEventHandler*>(GetAnimal() ? GetAnimal()->GetAnimationCache() : nullptr);
    if (cache) {
        // A run-to-idle without its sample would leave no distance at which
        // the squirrel arrives: it would circle its target for ever.
        const float stopping = cache->GetSampleDistance(S::kRunToIdleSample);
        // A run-to-idle sample of 0.35 makes the squirrel arrive 0.35 from its target, just where
        // the clip brings it to rest; a sample of 0 gives the fallback of 0.1.
        state->reachRadius = stopping > 0.0f ? stopping : kFallbackReachRadius;
        // The stride comes from the run between its two duration events, not from the whole-cycle
        // sample, and its distance and time must be of the same sample for the speed to come out
        // right.
        state->paceDistance = cache->GetSampleDistance(S::kRunSample);
        state->paceDuration = cache->GetSampleTime(S::kRunSample);
    }
    return state;
}

AnimalFsmState* SquirrelAiManager::CreateGoToTargetWaypointsState(AnimalFsm* machine, const char* name,
                                                                  [[maybe_unused]] float speed)
{
    // The static cast relies on CreateGoToTargetAndStopState returning the bearing state. If that
    // method ever makes another type, this line must change with it. The speed passed is ignored
    // there.
    auto* mover = static_cast<AnimalFsmStateBearingGoToTargetAndStop*>(
        CreateGoToTargetAndStopState(machine, "Go To Target Waypoints", 0.0f));
    auto* state = AnimalFsmStateGoToTargetPathfinding::Create(name, machine, mover);
    state->pathRefresh.SetDuration(kPathRefresh);
    return state;
}

AnimalFsmState* SquirrelAiManager::CreateRandomActionFsm(AnimalFsm* machine, const char* name)
{
    auto* composite = AnimalFsmState::Create(name, machine);
    AnimalFsm* sub = AnimalFsm::Create(name, GetAnimal());
    sub->SetStateCount(2);
    AnimalFsmState* stop = CreateAnimationState(sub, "Stop");
    sub->AddState(0, stop);
    AnimalFsmStateRandomAnimation* variation = AnimalFsmStateRandomAnimation::Create("Idle Variation", sub);
    variation->request = IdleVariationRequest();
    variation->variantCount = kIdleVariationCount;
    sub->AddState(1, variation);
    sub->AddTransition(stop, variation, FsmStateTransition::Create(AnimalFsm::GetMemoryId(), false));
    // The transition from the variation to itself keeps the variations coming; without it the
    // machine would play one and have nowhere to go.
    sub->AddTransition(variation, variation, FsmStateTransition::Create(AnimalFsm::GetMemoryId(), false));
    composite->child = sub;
    return composite;
}

AnimalFsm* SquirrelAiManager::CreateMachine()
{
    return SquirrelFsm::Create(GetAnimal());
}

void SquirrelAiManager::InitialiseSpecies()
{
    // Items that already exist are kept, so a repeated call makes no second set. Without a maker
    // in the settings, heldItems stays as it is.
    if (!heldItems && m_settings.heldItems) {
        heldItems = m_settings.heldItems->CreateSquirrelHeldItems(GetAnimal());
        // The squirrel's clips carry no pick-up or release events of their
        // own: its offer state alone lets the held items follow them.
        if (heldItems)
            heldItems->enabled = 0;
    }
}
