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
constexpr float kMinActionTime = 4.0f;
constexpr float kMaxActionTime = 6.0f;

TavHashId Key(const char* name)
{
    return TavHashId(name);
}

} // namespace

ChickenAiManager::ChickenAiManager(AnimalBody* animal, const Settings& settings)
    : AnimalAiManager(animal), m_settings(settings)
{
}

ChickenAiManager* ChickenAiManager::Create(AnimalBody* animal, const Settings& settings)
{
    auto* manager = new ChickenAiManager(animal, settings);
    manager->PlaceInOwnTargetVolume();
    return manager;
}

AnimationRequest ChickenAiManager::Request(int32_t id, int32_t startFlag, int32_t endFlag)
{
    AnimationRequest request;
    request.SetRequest(id);
    request.SetFlags(startFlag, endFlag);
    return request;
}

AnimationRequest ChickenAiManager::IdleRequest()
{
    return Request(ChickenRequest_Idle, ChickenAnimEventHandler::kIdle, ChickenAnimEventHandler::kIdle);
}

void ChickenAiManager::GetBehaviourTimerName(TavStringT* outName)
{
    if (outName)
        *outName = TavStringT(kSleepTimerName);
}

int32_t ChickenAiManager::StartBehaviourTimer()
{
    AnimalWorld* world = GetAnimal() ? GetAnimal()->GetWorld() : nullptr;
    if (!world || world->FindEventTimer(kSleepTimerKind, kSleepTimerName) != -1)
        return -1;
    return world->StartEventTimer(kSleepTimerKind, kSleepTimerName, m_settings.sleepingCooldown);
}

TargetVolume* ChickenAiManager::GetSharedTargetVolume()
{
    AnimalWorld* world = GetAnimal() ? GetAnimal()->GetWorld() : nullptr;
    return world ? world->FindTargetVolume("AnimalPlayground") : nullptr;
}

TargetVolume* ChickenAiManager::GetOwnTargetVolume()
{
    AnimalWorld* world = GetAnimal() ? GetAnimal()->GetWorld() : nullptr;
    return world ? world->FindTargetVolume("ChickenInactive") : nullptr;
}

AnimalFsmState* ChickenAiManager::CreateAnimationState(AnimalFsm* machine, const char* name)
{
    return AnimalFsmStateAnimation::CreateWithRequest(name, machine, IdleRequest());
}

AnimalFsmState* ChickenAiManager::CreateTurnToTargetState(AnimalFsm* machine, const char* name)
{
    return AnimalFsmStateTurnToTarget::CreateWithRequests(
        name, machine, Request(ChickenRequest_TurnLeft, ChickenAnimEventHandler::kTurnLeftBegin, ChickenAnimEventHandler::kTurnLeftEnd),
        Request(ChickenRequest_TurnRight, ChickenAnimEventHandler::kTurnRightBegin, ChickenAnimEventHandler::kTurnRightEnd),
        IdleRequest());
}

AnimalFsmState* ChickenAiManager::CreateGoToTargetAndStopState(AnimalFsm* machine, const char* name, float speed)
{
    AnimationRequest walk =
        Request(ChickenRequest_Walk, ChickenAnimEventHandler::kPaceBegin, ChickenAnimEventHandler::kPaceEnd);
    walk.AddControlParameter(ChickenNode_ControlParameters_Speed, speed);
    auto* state = AnimalFsmStateTurnGoToTargetAndStop::Create(
        name, machine, walk, IdleRequest(),
        Request(ChickenRequest_TurnLeft, ChickenAnimEventHandler::kTurnLeftBegin, ChickenAnimEventHandler::kTurnLeftEnd),
        Request(ChickenRequest_TurnRight, ChickenAnimEventHandler::kTurnRightBegin,
                ChickenAnimEventHandler::kTurnRightEnd));
    state->turnAngleLimit = kTurnThreshold;
    const auto* cache =
        dynamic_cast<const ChickenAnimEventHandler*>(GetAnimal() ? GetAnimal()->GetAnimationCache() : nullptr);
    if (cache) {
        using C = ChickenAnimEventHandler;
        // A walk-to-idle without its sample would leave no distance at which
        // the chicken arrives: it would circle its target for ever.
        const float stopping = cache->GetSampleDistance(C::kWalkToIdleSample);
        state->reachRadius = stopping > 0.0f ? stopping : kFallbackReachRadius;
        const float walkDistance = cache->GetSampleDistance(C::kWalkSample);
        const float walkTime = cache->GetSampleTime(C::kWalkSample);
        state->paceDistance = walkDistance + speed * (cache->GetSampleDistance(C::kRunSample) - walkDistance);
        state->paceDuration = walkTime + speed * (cache->GetSampleTime(C::kRunSample) - walkTime);
    }
    return state;
}

AnimalFsmState* ChickenAiManager::CreateGoToTargetWaypointsState(AnimalFsm* machine, const char* name, float speed)
{
    auto* mover = static_cast<AnimalFsmStateFollowPath*>(static_cast<AnimalFsmStateTurnGoToTargetAndStop*>(
        CreateGoToTargetAndStopState(machine, "Go To Target Waypoints", speed)));
    auto* state = AnimalFsmStateGoToTargetPathfinding::Create(name, machine, mover);
    state->pathRefresh.SetDuration(kPathRefresh);
    return state;
}

AnimalFsmState* ChickenAiManager::CreateRandomActionFsm(AnimalFsm* machine, const char* name)
{
    auto* composite = AnimalFsmState::Create(name, machine);
    AnimalFsm* sub = AnimalFsm::Create(name, GetAnimal());
    sub->SetStateCount(2);
    AnimalFsmState* stop = CreateAnimationState(sub, "Stop");
    sub->AddState(0, stop);
    AnimalFsmStateRandom* random = AnimalFsmStateRandom::Create("Random Action", sub);
    random->child->SetStateCount(2);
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
    sub->AddTransition(stop, random, FsmStateTransition::Create(AnimalFsm::GetMemoryId(), false));
    sub->AddTransition(random, random, FsmStateTransition::Create(AnimalFsm::GetMemoryId(), false));
    composite->child = sub;
    return composite;
}

int32_t ChickenAiManager::CurrentTopState() const
{
    const AnimalFsmState* current = machine ? machine->GetCurrentState() : nullptr;
    if (!current)
        return -1;
    for (uint32_t i = 0; i < machine->GetStateCount(); ++i)
        if (machine->GetState(i) == current)
            return static_cast<int32_t>(i);
    return -1;
}

int ChickenAiManager::RequestAnimatedBehaviour()
{
    return RequestState(machine, ChickenFsm::kAnimatedBehaviour, 1);
}

int ChickenAiManager::RequestPhysicalBehaviour()
{
    return RequestState(machine, ChickenFsm::kPhysicalBehaviour, 1);
}

int ChickenAiManager::RequestStaticBehaviour()
{
    if (CurrentTopState() != ChickenFsm::kAnimatedBehaviour)
        return 0;
    return RequestState(machine, ChickenFsm::kStaticBehaviour, 1);
}

int ChickenAiManager::RequestResourceAction()
{
    return RequestSubState(machine, ChickenFsm::kAnimatedBehaviour, 4, 1);
}

int ChickenAiManager::RequestPhysicalBehaviourUnlessStatic()
{
    if (CurrentTopState() == ChickenFsm::kStaticBehaviour)
        return 0;
    return RequestState(machine, ChickenFsm::kPhysicalBehaviour, 1);
}

bool ChickenAiManager::Initialise()
{
    if (!machine)
        machine = ChickenFsm::Create(GetAnimal());
    if (m_settings.chickensOwnedAtStart >= 1)
        ownedAtStart = 1;
    StartBehaviourTimer();
    if (IntervalTimer* deed = GetTimer(Key("PerformRandomDeedCooldown"))) {
        deed->SetDuration(m_settings.randomDeedCooldown);
        deed->Start();
    }
    if (IntervalTimer* rodeo = GetTimer(Key("PerformRodeoCooldown"))) {
        rodeo->SetDuration(m_settings.rodeoCooldown);
        rodeo->Start();
    }
    if (IntervalTimer* duration = GetTimer(Key("PerformRodeoDuration")))
        duration->SetDuration(m_settings.rodeoDuration);
    return true;
}
