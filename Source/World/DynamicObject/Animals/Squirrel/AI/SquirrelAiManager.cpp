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

#include <cstring>

namespace {

using namespace AnimNetworkIds;
using S = SquirrelAnimEventHandler;

} // namespace

SquirrelAiManager::SquirrelAiManager(AnimalBody* animal, const Settings& settings)
    : AnimalAiManager(animal), m_settings(settings)
{
}

SquirrelAiManager* SquirrelAiManager::Create(AnimalBody* animal, const Settings& settings)
{
    auto* manager = new SquirrelAiManager(animal, settings);
    manager->PlaceInOwnTargetVolume();
    return manager;
}

AnimationRequest SquirrelAiManager::Request(int32_t id, int32_t beginFlag, int32_t endFlag)
{
    AnimationRequest request;
    request.SetRequest(id);
    request.SetFlags(beginFlag, endFlag);
    return request;
}

AnimationRequest SquirrelAiManager::IdleRequest()
{
    return Request(SquirrelRequest_Idle, S::kIdle, S::kIdle);
}

AnimationRequest SquirrelAiManager::IdleVariationRequest()
{
    AnimationRequest request = Request(SquirrelRequest_IdleVariation, S::kIdleVariation, S::kIdle);
    request.AddControlParameter(SquirrelNode_ControlParameters_idleVariation, 0.0f);
    return request;
}

void SquirrelAiManager::GetBehaviourTimerName(TavStringT* outName)
{
    if (outName && std::strcmp(outName->CStr(), kSleepTimerName) != 0)
        *outName = TavStringT(kSleepTimerName);
}

int32_t SquirrelAiManager::StartBehaviourTimer()
{
    AnimalWorld* world = GetAnimal() ? GetAnimal()->GetWorld() : nullptr;
    if (!world || world->FindEventTimer(kSleepTimerKind, kSleepTimerName) != -1)
        return -1;
    return world->StartEventTimer(kSleepTimerKind, kSleepTimerName, m_settings.sleepingCooldown);
}

TargetVolume* SquirrelAiManager::GetSharedTargetVolume()
{
    AnimalWorld* world = GetAnimal() ? GetAnimal()->GetWorld() : nullptr;
    return world ? world->FindTargetVolume(kSharedVolume) : nullptr;
}

TargetVolume* SquirrelAiManager::GetOwnTargetVolume()
{
    AnimalWorld* world = GetAnimal() ? GetAnimal()->GetWorld() : nullptr;
    return world ? world->FindTargetVolume(kOwnVolume) : nullptr;
}

AnimalFsmState* SquirrelAiManager::CreateAnimationState(AnimalFsm* machine, const char* name)
{
    return AnimalFsmStateAnimation::CreateWithRequest(name, machine, IdleRequest());
}

AnimalFsmState* SquirrelAiManager::CreateTurnToTargetState(AnimalFsm* machine, const char* name)
{
    return AnimalFsmStateTurnToTarget::CreateWithRequests(
        name, machine, Request(SquirrelRequest_TurnL, S::kTurnLeftBegin, S::kTurnLeftEnd),
        Request(SquirrelRequest_TurnR, S::kTurnRightBegin, S::kTurnRightEnd), IdleRequest());
}

AnimalFsmState* SquirrelAiManager::CreateGoToTargetAndStopState(AnimalFsm* machine, const char* name,
                                                                [[maybe_unused]] float speed)
{
    AnimationRequest run = Request(SquirrelRequest_Run, S::kPaceBegin, S::kPaceEnd);
    run.AddControlParameter(SquirrelNode_ControlParameters_turn, 0.0f);
    auto* state = AnimalFsmStateBearingGoToTargetAndStop::Create(name, machine, run, IdleRequest());
    state->turnAngleLimit = kBearingLimit;
    const auto* cache =
        dynamic_cast<const SquirrelAnimEventHandler*>(GetAnimal() ? GetAnimal()->GetAnimationCache() : nullptr);
    if (cache) {
        // A run-to-idle without its sample would leave no distance at which
        // the squirrel arrives: it would circle its target for ever.
        const float stopping = cache->GetSampleDistance(S::kRunToIdleSample);
        state->reachRadius = stopping > 0.0f ? stopping : kFallbackReachRadius;
        state->paceDistance = cache->GetSampleDistance(S::kRunSample);
        state->paceDuration = cache->GetSampleTime(S::kRunSample);
    }
    return state;
}

AnimalFsmState* SquirrelAiManager::CreateGoToTargetWaypointsState(AnimalFsm* machine, const char* name,
                                                                  [[maybe_unused]] float speed)
{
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
    sub->AddTransition(variation, variation, FsmStateTransition::Create(AnimalFsm::GetMemoryId(), false));
    composite->child = sub;
    return composite;
}

int32_t SquirrelAiManager::CurrentTopState() const
{
    const AnimalFsmState* current = machine ? machine->GetCurrentState() : nullptr;
    if (!current)
        return -1;
    for (uint32_t i = 0; i < machine->GetStateCount(); ++i)
        if (machine->GetState(i) == current)
            return static_cast<int32_t>(i);
    return -1;
}

int SquirrelAiManager::RequestAnimatedBehaviour()
{
    return RequestState(machine, SquirrelFsm::kAnimatedBehaviour, 1);
}

int SquirrelAiManager::RequestPhysicalBehaviour()
{
    return RequestState(machine, SquirrelFsm::kPhysicalBehaviour, 1);
}

int SquirrelAiManager::RequestStaticBehaviour()
{
    if (CurrentTopState() != SquirrelFsm::kAnimatedBehaviour)
        return 0;
    return RequestState(machine, SquirrelFsm::kStaticBehaviour, 1);
}

int SquirrelAiManager::RequestResourceAction()
{
    return RequestSubState(machine, SquirrelFsm::kAnimatedBehaviour, SquirrelFsm::kDropItem, 1);
}

int SquirrelAiManager::RequestPhysicalBehaviourUnlessStatic()
{
    if (!machine || CurrentTopState() == SquirrelFsm::kStaticBehaviour)
        return 0;
    return RequestState(machine, SquirrelFsm::kPhysicalBehaviour, 1);
}

bool SquirrelAiManager::Initialise()
{
    if (!machine)
        machine = SquirrelFsm::Create(GetAnimal());
    if (!heldItems && m_settings.createHeldItems) {
        heldItems = m_settings.createHeldItems(GetAnimal());
        // The squirrel's clips carry no pick-up or release events of their
        // own: its offer state alone lets the held items follow them.
        if (heldItems)
            heldItems->enabled = 0;
    }
    StartBehaviourTimer();
    if (IntervalTimer* deed = GetTimer(TavHashId("PerformRandomDeedCooldown"))) {
        deed->SetDuration(m_settings.randomDeedCooldown);
        deed->Start();
    }
    // Not started: the squirrel may train as soon as it has settled.
    if (IntervalTimer* training = GetTimer(TavHashId("PerformTrainingCooldown")))
        training->SetDuration(m_settings.trainingCooldown);
    return true;
}
