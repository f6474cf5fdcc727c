/*
 * Builds the chicken's side of the shared species AI: a table of requests and animation events,
 * and the states its machine is put together from. Create constructs the manager and then places
 * the chicken, which initialises it. The movement states take stride and stopping distance from
 * the samples in the animal's animation cache, while the random actions are timed by chance. The
 * waypoint state wraps the plain go-to-target state, so a change to the latter affects both.
 */
#include "Chicken/AI/ChickenAiManager.h"

#include "AI/AnimalBody.h"
#include "AI/AnimalFsm.h"
#include "AI/AnimalFsmStateAnimation.h"
#include "AI/AnimalPathStates.h"
#include "AI/AnimalReactionStates.h"
#include "AI/AnimalTurnStates.h"
#include "AnimNetworkIdsChicken.h"
#include "Chicken/AI/ChickenAnimEventHandler.h"
#include "Chicken/AI/ChickenFsm.h"
#include "TavMemory.h"
#include "TavString.h"

namespace {

using namespace AnimNetworkIds;

constexpr float kPathRefresh = 0.5f;
// The shortest and longest time a random action may last; see CreateRandomActionFsm.
constexpr float kMinActionTime = 4.0f;
constexpr float kMaxActionTime = 6.0f;

// Shared by all chicken managers and constant. Requests and the poke angle parameter are given as
// addresses of name table entries, not as values. Egg and orb use the same laying animation for
// both tell and drop, so they differ only in the tell's name and the release offset.
const AnimalSpecies kChickenSpecies = {
    .sleepTimerName = ChickenAiManager::kSleepTimerName,
    .ownVolume = "ChickenInactive",
    .idle = {&ChickenRequest_Idle, ChickenAnimEventHandler::kIdle, ChickenAnimEventHandler::kIdle},
    .turnLeft = {&ChickenRequest_TurnLeft, ChickenAnimEventHandler::kTurnLeftBegin, ChickenAnimEventHandler::kTurnLeftEnd},
    .turnRight = {&ChickenRequest_TurnRight, ChickenAnimEventHandler::kTurnRightBegin,
                  ChickenAnimEventHandler::kTurnRightEnd},
    .confused = {&ChickenRequest_Confused, ChickenAnimEventHandler::kConfusedBegin,
                 ChickenAnimEventHandler::kConfusedEnd},
    .poked = {&ChickenRequest_Poke, ChickenAnimEventHandler::kPokedBegin, ChickenAnimEventHandler::kPokedEnd},
    .pokeAngleParameter = &ChickenNode_ControlParameters_pokeAngle,
    // The egg is laid where it stands; the orb a little lower.
    .dropItem = {.tell = {&ChickenRequest_LayEgg},
                 .drop = {&ChickenRequest_LayEgg},
                 .releaseOffset = {0.0f, 0.153f, 0.0045f, 0.0f}},
    .dropXpOrb = {.tellName = "DropXpOrbTell",
                  .tell = {&ChickenRequest_LayEgg},
                  .drop = {&ChickenRequest_LayEgg},
                  .releaseOffset = {0.0f, 0.12f, 0.0045f, 0.0f}},
    // It runs from the player.
    .scuttleSpeed = 1.0f,
    .sleep = {&ChickenRequest_Sleep, ChickenAnimEventHandler::kSleepBegin, ChickenAnimEventHandler::kSleepEnd},
    // Its eyes close while it sleeps.
    .eyeOpenTexture = "TD_CHICKEN_EYEOPEN",
    .eyeClosedTexture = "TD_CHICKEN_EYECLOSED",
    .curl = {&ChickenRequest_EnterPhysical, ChickenAnimEventHandler::kCurlBegin, ChickenAnimEventHandler::kCurlEnd},
    .uncurl = {&ChickenRequest_ExitPhysical, ChickenAnimEventHandler::kUnCurlBegin, ChickenAnimEventHandler::kUnCurlEnd},
};

} // namespace

// The base is constructed before m_settings exists, so its arguments are taken from the parameter
// and not from the member. The sleeping cooldown goes to the base by itself, apart from the three
// named timers.
ChickenAiManager::ChickenAiManager(AnimalBody* animal, const Settings& settings)
    : AnimalSpeciesAiManager(animal, kChickenSpecies, settings.sleepingCooldown,
                             {{"PerformRandomDeedCooldown", settings.randomDeedCooldown, true},
                              {"PerformRodeoCooldown", settings.rodeoCooldown, true},
                              {"PerformRodeoDuration", settings.rodeoDuration, false}}),
      m_settings(settings)
{
}

const AnimalSpecies& ChickenAiManager::GetSpecies()
{
    return kChickenSpecies;
}

// Placing is a step of its own because it needs the finished object: during a base class
// constructor, virtual calls such as CreateMachine and InitialiseSpecies would not reach the
// versions in this class.
ChickenAiManager* ChickenAiManager::Create(AnimalBody* animal, const Settings& settings)
{
    auto* manager = new ChickenAiManager(animal, settings);
    manager->PlaceInOwnTargetVolume();
    return manager;
}

AnimationRequest ChickenAiManager::IdleRequest()
{
    return kChickenSpecies.idle.Make();
}

// The speed goes two ways: to the network as its blend parameter, and into the stride worked out
// below, so that the state's idea of a pace agrees with the animation played.
AnimalFsmState* ChickenAiManager::CreateGoToTargetAndStopState(AnimalFsm* machine, const char* name, float speed)
{
    AnimationRequest walk =
        Request(ChickenRequest_Walk, ChickenAnimEventHandler::kPaceBegin, ChickenAnimEventHandler::kPaceEnd);
    walk.AddControlParameter(ChickenNode_ControlParameters_Speed, speed);
    auto* state = AnimalFsmStateTurnGoToTargetAndStop::Create(
        name, machine, walk, IdleRequest(), kChickenSpecies.turnLeft.Make(), kChickenSpecies.turnRight.Make());
    state->turnAngleLimit = kTurnThreshold;
    // An animal without a cache, or with one of another species, gives null here; the state then
    // keeps its own values for reach and pace.
    const auto* cache =
        dynamic_cast<const ChickenAnimEventHandler*>(GetAnimal() ? GetAnimal()->GetAnimationCache() : nullptr);
    if (cache) {
        using C = ChickenAnimEventHandler;
        // A walk-to-idle without its sample would leave no distance at which
        // the chicken arrives: it would circle its target for ever.
        const float stopping = cache->GetSampleDistance(C::kWalkToIdleSample);
        // A sample of 0 gives a reach of 0.15, the fallback; any positive sample is used as it is.
        state->reachRadius = stopping > 0.0f ? stopping : kFallbackReachRadius;
        const float walkDistance = cache->GetSampleDistance(C::kWalkSample);
        const float walkTime = cache->GetSampleTime(C::kWalkSample);
        // Blends linearly from walk to run. With a walk of 0.2, a run of 0.6 and speed 0.5, the
        // pace is 0.2 + 0.5 * 0.4 = 0.4. The duration below is blended the same way.
        state->paceDistance = walkDistance + speed * (cache->GetSampleDistance(C::kRunSample) - walkDistance);
        state->paceDuration = walkTime + speed * (cache->GetSampleTime(C::kRunSample) - walkTime);
    }
    return state;
}

AnimalFsmState* ChickenAiManager::CreateGoToTargetWaypointsState(AnimalFsm* machine, const char* name, float speed)
{
    // The downcast is unchecked and relies on CreateGoToTargetAndStopState making exactly this
    // type; if that function returns another state class, this line must change with it.
    auto* mover = static_cast<AnimalFsmStateFollowPath*>(static_cast<AnimalFsmStateTurnGoToTargetAndStop*>(
        CreateGoToTargetAndStopState(machine, "Go To Target Waypoints", speed)));
    auto* state = AnimalFsmStateGoToTargetPathfinding::Create(name, machine, mover);
    state->pathRefresh.SetDuration(kPathRefresh);
    return state;
}

// Three levels: the returned state holds a machine with "Stop" and "Random Action", and the latter
// has a child machine holding "Idle" and "Peck".
AnimalFsmState* ChickenAiManager::CreateRandomActionFsm(AnimalFsm* machine, const char* name)
{
    auto* composite = AnimalFsmState::Create(name, machine);
    AnimalFsm* sub = AnimalFsm::Create(name, GetAnimal());
    // The count matches the indices 0 and 1 filled below; a further state needs a higher count
    // too. The same holds for the child machine, its two arrays and the loop.
    sub->SetStateCount(2);
    AnimalFsmState* stop = CreateAnimationState(sub, "Stop");
    sub->AddState(0, stop);
    AnimalFsmStateRandom* random = AnimalFsmStateRandom::Create("Random Action", sub);
    random->child->SetStateCount(2);
    // Both pass -1 where other requests give an end event; how long an action lasts is set by its
    // timer, drawn between 4 and 6.
    const AnimationRequest actions[2] = {
        Request(ChickenRequest_Idle, ChickenAnimEventHandler::kIdle, -1),
        Request(ChickenRequest_Peck, ChickenAnimEventHandler::kPeckBegin, -1),
    };
    const char* names[2] = {"Idle", "Peck"};
    for (uint32_t i = 0; i < 2; ++i) {
        AnimalFsmStateAnimation* action = AnimalFsmStateAnimation::CreateWithRequest(names[i], random->child, actions[i]);
        action->timer.SetRandomDuration(kMinActionTime, kMaxActionTime);
        random->child->AddState(i, action);
    }
    sub->AddState(1, random);
    // Stop leads to the random state, which leads back to itself, so one action follows another.
    // No transition returns to Stop; leaving is up to the machine around this state.
    sub->AddTransition(stop, random, FsmStateTransition::Create(AnimalFsm::GetMemoryId(), false));
    sub->AddTransition(random, random, FsmStateTransition::Create(AnimalFsm::GetMemoryId(), false));
    composite->child = sub;
    return composite;
}

AnimalFsm* ChickenAiManager::CreateMachine()
{
    return ChickenFsm::Create(GetAnimal());
}

// A flag and not a count: three chickens owned at start give 1, none leaves it at 0.
void ChickenAiManager::InitialiseSpecies()
{
    if (m_settings.chickensOwnedAtStart >= 1)
        ownedAtStart = 1;
}
