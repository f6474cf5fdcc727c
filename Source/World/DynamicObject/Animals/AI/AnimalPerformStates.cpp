/*
 * Builds and runs the animals' longer deeds as states, most of them wrapping a child machine made
 * in Initialise. Sleeping, training and offering share one pattern: Enter aims the walk and turn
 * steps, Update lets the base class run the child and aims again while the walk is current, and
 * Exit clears or settles what the run left behind. Their step pointers refer to states placed in
 * the child, so they are usable from Initialise until Deinitialise. The rodeo pair holds the body
 * by setting its pose each step. Timers kept by the animal's manager carry cooldowns from one run
 * to the next.
 */
#include "AnimalPerformStates.h"

#include "AnimalAiManager.h"
#include "AnimalBody.h"
#include "AnimalFsm.h"
#include "AnimalFsmStateAnimation.h"
#include "AnimalFsmStateGoToTarget.h"
#include "AnimalFsmStates.h"
#include "AnimalTurnStates.h"
#include "Scene/Volumes/TargetVolume.h"
#include "TavMemory.h"
#include "TavRandom.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Sets no condition on the new transition; it is returned for callers that want to add to it,
// though the deeds here only need the link itself.
FsmStateTransition* Join(AnimalFsm* machine, AnimalFsmState* from, AnimalFsmState* to)
{
    FsmStateTransition* transition = FsmStateTransition::Create(AnimalFsm::GetMemoryId(), false);
    machine->AddTransition(from, to, transition);
    return transition;
}

// Null when the state has no animal or the animal has no manager, so each caller tests the result
// before using it.
AnimalAiManager* ManagerOf(const AnimalFsmState* state)
{
    AnimalBody* animal = state->GetAnimal();
    return animal ? animal->aiManager : nullptr;
}

// The manager's state, or a plain one of that name when it has none.
AnimalFsmState* OrPlain(AnimalFsmState* state, const char* name, AnimalFsm* machine)
{
    // The fallback keeps the step's slot filled, so AddState and Join still get a state to work
    // with when the manager is missing or declines to make one.
    return state ? state : AnimalFsmStates::CreatePlainState(name, machine);
}

void SetTarget(AnimalFsmState* state, const QMP::Vector3& point)
{
    if (auto* go = dynamic_cast<AnimalFsmStateGoToTarget*>(state))
        go->target = point;
    else if (auto* turn = dynamic_cast<AnimalFsmStateTurnToTarget*>(state))
        turn->target = point;
}

// Gives the unset point when the animal, its world or the character is missing. Training tests for
// that before aiming; sleeping passes the point on as it is.
QMP::Vector3 CharacterPosition(const AnimalBody* animal)
{
    const AnimalWorld* world = animal ? animal->GetWorld() : nullptr;
    const AnimalWorldEntity* character = world ? world->GetCharacterEntity() : nullptr;
    return character ? character->GetPosition() : AnimalUnsetPoint();
}

// Looks up a timer of the manager by the hash of its key. The result can be null, so callers test
// it before starting, stopping or restarting it.
IntervalTimer* Record(AnimalFsmState* state, const char* key)
{
    AnimalAiManager* manager = ManagerOf(state);
    return manager ? manager->GetTimer(TavHashId(key)) : nullptr;
}

} // namespace

// ---- random actions ------------------------------------------------------------------

AnimalFsmStatePerformRandomActions* AnimalFsmStatePerformRandomActions::Create(AnimalFsm* machine)
{
    auto* state = TAV_NEW(AnimalFsm::GetMemoryId()) AnimalFsmStatePerformRandomActions("Perform Random Actions", machine);
    // Initialise runs here so that the child machine already exists when the caller receives the
    // state.
    state->Initialise();
    return state;
}

bool AnimalFsmStatePerformRandomActions::Initialise()
{
    // A second Initialise keeps the child already built; building again would replace the pointer
    // and lose the steps set up in it.
    if (child)
        return true;
    AnimalAiManager* manager = ManagerOf(this);
    AnimalFsm* sub = AnimalFsm::Create(GetName(), GetAnimal());
    // The count covers the indices filled below, so adding a step means raising it too.
    sub->SetStateCount(2);
    AnimalFsmState* walk = OrPlain(
        manager ? manager->CreateGoToTargetWaypointsState(sub, "Go To Random Target", 0.0f) : nullptr,
        "Go To Random Target", sub);
    if (auto* go = dynamic_cast<AnimalFsmStateGoToTarget*>(walk))
        go->volume = manager ? manager->GetSharedTargetVolume() : nullptr;
    walk->loopSound = TavHashId("StateActionGoToTarget");
    sub->AddState(0, walk);
    AnimalFsmState* actions =
        OrPlain(manager ? manager->CreateRandomActionFsm(sub, "Random Action") : nullptr, "Random Action", sub);
    actions->timer.SetRandomDuration(kMinActionTime, kMaxActionTime);
    actions->enterSound = TavHashId("StateActionIdle");
    sub->AddState(1, actions);
    // The two joins form a ring, so neither step is the last. Sleeping, training and offering
    // instead chain their steps without a way back.
    Join(sub, walk, actions);
    Join(sub, actions, walk);
    child = sub;
    return true;
}

// ---- random deed ------------------------------------------------------------------

void AnimalFsmStatePerformRandomDeed::Exit(FsmState* next)
{
    // Restarts however short the deed was, unlike training, which asks for a minimum time first.
    if (IntervalTimer* cooldown = Record(this, "PerformRandomDeedCooldown"))
        cooldown->Restart();
    AnimalFsmState::Exit(next);
}

// ---- sleeping ------------------------------------------------------------------

AnimalFsmStatePerformSleeping::AnimalFsmStatePerformSleeping(AnimalFsm* inMachine)
    : AnimalFsmState("PerformSleeping", inMachine)
{
    // Only the length is set here; the timer is started in Update once the sleep step is reached,
    // so walking and turning do not count.
    sleepTimer.SetDuration(kSleepTime);
}

bool AnimalFsmStatePerformSleeping::Initialise()
{
    if (child)
        return true;
    AnimalAiManager* manager = ManagerOf(this);
    AnimalFsm* sub = AnimalFsm::Create(GetName(), GetAnimal());
    sub->SetStateCount(3);
    goTo = OrPlain(manager ? manager->CreateGoToTargetWaypointsState(sub, "GoToTarget", 0.0f) : nullptr, "GoToTarget",
                   sub);
    sub->AddState(0, goTo);
    turn = OrPlain(manager ? manager->CreateTurnToTargetState(sub, "TurnToTarget") : nullptr, "TurnToTarget", sub);
    sub->AddState(1, turn);
    // CreateSleepState is pure virtual, so Initialise must not be called from this class's
    // constructor, when the species' override is not yet in place. A null result becomes a plain
    // step.
    sleep = OrPlain(CreateSleepState(sub, "Sleep"), "Sleep", sub);
    // Two timers hold the same 600 s: this one belongs to the sleep step inside the child, while
    // sleepTimer tells Exit whether the full time was slept.
    sleep->timer.SetDuration(kSleepTime);
    sub->AddState(2, sleep);
    Join(sub, goTo, turn);
    Join(sub, turn, sleep);
    child = sub;
    return true;
}

void AnimalFsmStatePerformSleeping::Deinitialise()
{
    // These point at steps of the child machine, so they are dropped before the base class does
    // its own teardown.
    goTo = nullptr;
    turn = nullptr;
    sleep = nullptr;
    AnimalFsmState::Deinitialise();
}

void AnimalFsmStatePerformSleeping::Enter(FsmState* previous)
{
    AnimalBody* animal = GetAnimal();
    const AnimalWorldEntity* habitat = AnimalAiManager::FindHabitat(animal);
    // Both targets are written before the base class enters, so the walk does not begin with a
    // target left from an earlier run.
    SetTarget(goTo, habitat ? habitat->GetPosition() : QMP::Vector3());
    SetTarget(turn, CharacterPosition(animal));
    AnimalFsmState::Enter(previous);
}

int AnimalFsmStatePerformSleeping::Update(float dt)
{
    sleepTimer.Update(dt);
    // A result of 1 means the deed is over, so nothing is aimed or timed after it. The current
    // step is read after this call and may already be the next one.
    if (AnimalFsmState::Update(dt) == 1)
        return 1;
    const AnimalFsmState* current = child ? child->GetCurrentState() : nullptr;
    // The turn target follows the player only during the walk. Once the turn has begun it stays at
    // the last point written, so the animal does not keep chasing a moving player.
    if (current && current == goTo)
        SetTarget(turn, CharacterPosition(GetAnimal()));
    // The update at the top came before Start, so this first sleeping step adds its own dt here:
    // with dt 0.5 the timer stands at 0.5 afterwards, not 0.
    if (current && current == sleep && !sleepTimer.IsRunning()) {
        sleepTimer.Start();
        sleepTimer.Update(dt);
    }
    return 0;
}

void AnimalFsmStatePerformSleeping::Exit(FsmState* next)
{
    // Read before Stop, while the timer still holds this run's result. A sleep broken off after
    // 200 of the 600 s leaves the behaviour timer untouched.
    if (sleepTimer.HasElapsed())
        if (AnimalAiManager* manager = ManagerOf(this))
            manager->StartBehaviourTimer();
    sleepTimer.Stop();
    AnimalFsmState::Exit(next);
}

// ---- training ------------------------------------------------------------------

AnimalFsmStatePerformTraining::AnimalFsmStatePerformTraining(const char* name, AnimalFsm* inMachine)
    : AnimalFsmState(name, inMachine)
{
    // Set to the shortest training, not the drawn length, so a run can count before its clip time
    // is up: with 13 s drawn, leaving after 11 s restarts the cooldown and leaving after 8 s does
    // not.
    trainingTimer.SetDuration(kMinTrainTime);
}

AnimalFsmStatePerformTraining* AnimalFsmStatePerformTraining::Create(const char* name, AnimalFsm* machine,
                                                                     const AnimationRequest& trainRequest)
{
    auto* state = TAV_NEW(AnimalFsm::GetMemoryId()) AnimalFsmStatePerformTraining(name, machine);
    state->Initialise();
    // Must follow Initialise, which creates the train step that receives the request.
    AnimalFsmState::SetAnimationRequest(state->train, trainRequest);
    return state;
}

bool AnimalFsmStatePerformTraining::Initialise()
{
    if (child)
        return true;
    AnimalAiManager* manager = ManagerOf(this);
    AnimalFsm* sub = AnimalFsm::Create(GetName(), GetAnimal());
    sub->SetStateCount(3);
    goTo = OrPlain(manager ? manager->CreateGoToTargetWaypointsState(sub, "Go To Target", 0.0f) : nullptr,
                   "Go To Target", sub);
    sub->AddState(0, goTo);
    turn = OrPlain(manager ? manager->CreateTurnToTargetState(sub, "Turn To Target") : nullptr, "Turn To Target", sub);
    sub->AddState(1, turn);
    train = AnimalFsmStateAnimation::Create("Train", sub);
    train->timer.SetRandomDuration(kMinTrainTime, kMaxTrainTime);
    sub->AddState(2, train);
    Join(sub, goTo, turn);
    Join(sub, turn, train);
    child = sub;
    return true;
}

void AnimalFsmStatePerformTraining::Deinitialise()
{
    goTo = nullptr;
    train = nullptr;
    turn = nullptr;
    AnimalFsmState::Deinitialise();
}

// Works out both targets from one centre and radius. Every false return comes before the first
// write, so earlier targets stay as they were; Enter and Update both ignore the result.
bool AnimalFsmStatePerformTraining::Aim()
{
    AnimalBody* animal = GetAnimal();
    const AnimalWorld* world = animal ? animal->GetWorld() : nullptr;
    // The direction is set only between Enter and Exit; without it there is no side to stand on.
    if (!world || !AnimalIsPointSet(standDirection))
        return false;
    QMP::Vector3 centre;
    float radius = 0.0f;
    // A viewed zone takes precedence. Otherwise the character becomes the centre with a fixed
    // radius, and a missing character ends the attempt.
    if (!world->GetViewedMinigameZone(centre, radius)) {
        centre = CharacterPosition(animal);
        radius = kCharacterRadius;
        if (!AnimalIsPointSet(centre))
            return false;
    }
    // For a centre at (5, 0, 5), radius 3 and direction (0.342, 0, 0.940), the stand point is
    // about (6.03, 0, 7.82).
    SetTarget(goTo, QMP::Vector3(centre.x + radius * standDirection.x, centre.y + radius * standDirection.y,
                                 centre.z + radius * standDirection.z, 1.0f));
    SetTarget(turn, centre);
    return true;
}

void AnimalFsmStatePerformTraining::Enter(FsmState* previous)
{
    // Two independent signs give four possible directions. Each has unit length, as the sine and
    // cosine of one angle, so the radius alone sets the distance. Drawing once per run keeps the
    // animal on one side while the centre moves.
    const float x = TavRandom::GlobalGetFloatSigned() < 0.0f ? -kStandX : kStandX;
    const float z = TavRandom::GlobalGetFloatSigned() < 0.0f ? -kStandZ : kStandZ;
    standDirection = QMP::Vector3(x, 0.0f, z, 0.0f);
    Aim();
    AnimalFsmState::Enter(previous);
}

int AnimalFsmStatePerformTraining::Update(float dt)
{
    trainingTimer.Update(dt);
    if (AnimalFsmState::Update(dt) == 1)
        return 1;
    const AnimalFsmState* current = child ? child->GetCurrentState() : nullptr;
    // Both the stand point and the faced point follow the zone or character during the walk, then
    // stay fixed for the turn and the training.
    if (current && current == goTo)
        Aim();
    // Same timing as for sleeping: started on the first training step, which is counted at once.
    if (current && current == train && !trainingTimer.IsRunning()) {
        trainingTimer.Start();
        trainingTimer.Update(dt);
    }
    return 0;
}

void AnimalFsmStatePerformTraining::Exit(FsmState* next)
{
    // Leaves Aim without a direction until the next Enter draws a new one.
    standDirection = AnimalUnsetPoint();
    if (trainingTimer.HasElapsed())
        if (IntervalTimer* cooldown = Record(this, "PerformTrainingCooldown"))
            cooldown->Restart();
    trainingTimer.Stop();
    AnimalFsmState::Exit(next);
}

// ---- offer item ------------------------------------------------------------------

AnimalFsmStatePerformOfferItem* AnimalFsmStatePerformOfferItem::Create(const char* name, AnimalFsm* machine,
                                                                       const AnimationRequest& offerRequest)
{
    auto* state = TAV_NEW(AnimalFsm::GetMemoryId()) AnimalFsmStatePerformOfferItem(name, machine);
    state->Initialise();
    // The offer step exists only after Initialise, so the request is handed over here.
    AnimalFsmState::SetAnimationRequest(state->offer, offerRequest);
    return state;
}

bool AnimalFsmStatePerformOfferItem::Initialise()
{
    if (child)
        return true;
    AnimalAiManager* manager = ManagerOf(this);
    AnimalFsm* sub = AnimalFsm::Create(GetName(), GetAnimal());
    sub->SetStateCount(3);
    goTo = OrPlain(manager ? manager->CreateGoToTargetWaypointsState(sub, "GoToTarget", 0.0f) : nullptr, "GoToTarget",
                   sub);
    sub->AddState(0, goTo);
    turn = OrPlain(manager ? manager->CreateTurnToTargetState(sub, "TurnToTarget") : nullptr, "TurnToTarget", sub);
    sub->AddState(1, turn);
    offer = AnimalFsmStateOfferItemAnimation::Create("OfferItem", sub);
    sub->AddState(2, offer);
    Join(sub, goTo, turn);
    Join(sub, turn, offer);
    child = sub;
    return true;
}

void AnimalFsmStatePerformOfferItem::Deinitialise()
{
    goTo = nullptr;
    offer = nullptr;
    turn = nullptr;
    AnimalFsmState::Deinitialise();
}

// Scans every entity of the world on each call, and Update calls it each step. The target is
// therefore looked up afresh and not carried from one step to the next, when the object may be
// gone.
const AnimalWorldEntity* AnimalFsmStatePerformOfferItem::FindOfferTarget() const
{
    static const TavHashId kOfferItem("OfferItem");
    const AnimalBody* animal = GetAnimal();
    const AnimalWorld* world = animal ? animal->GetWorld() : nullptr;
    if (!world)
        return nullptr;
    m_offered.clear();
    for (uint32_t i = 0; i < world->GetEntityCount(); ++i)
        if (const AnimalWorldEntity* entity = world->GetEntity(i); entity && entity->HasLabel(kOfferItem))
            m_offered.push_back(entity);
    return AnimalAiManager::FindNearestObject(animal, m_offered.data(), static_cast<uint32_t>(m_offered.size()));
}

void AnimalFsmStatePerformOfferItem::Aim(const AnimalWorldEntity* target)
{
    const AnimalBody* animal = GetAnimal();
    // With nothing to aim at, the targets stay as they are; Enter relies on this when its search
    // finds no item.
    if (!target || !animal)
        return;
    SetTarget(turn, target->GetPosition());
    QMP::Vector3 centre;
    QMP::Vector3 size;
    // Without a box there is no edge to stop at, so the walk goes to the item's own position.
    if (!target->GetWorldBounds(centre, size)) {
        SetTarget(goTo, target->GetPosition());
        return;
    }
    const QMP::Vector3 from = animal->GetPhysicsRootPosition();
    // Chosen on the first aim of a run and then kept, so the stand point does not swing round the
    // item as the animal walks. From 3 in x and 4 in z away, the length is 5 and the direction
    // (0.6, 0, 0.8).
    if (!AnimalIsPointSet(standDirection)) {
        const float dx = from.x - centre.x;
        const float dz = from.z - centre.z;
        const float length = std::hypot(dx, dz);
        // An animal almost on the centre gives no usable direction and would divide by nearly
        // zero, so +z is taken.
        standDirection = length > 1e-3f ? QMP::Vector3(dx / length, 0.0f, dz / length, 0.0f)
                                        : QMP::Vector3(0.0f, 0.0f, 1.0f, 0.0f);
    }
    // Along the direction, the item's box ends at the first of its sides met.
    constexpr float kNone = 1e9f;
    const float ax = std::abs(standDirection.x);
    const float az = std::abs(standDirection.z);
    // For a box 1 by 0.5 and direction (0.6, 0.8), the x side is met at 0.833 and the z side at
    // 0.3125, so the edge is 0.3125. An axis barely travelled counts as never met; with unit
    // length the other one always gives a real distance.
    const float edge = std::min(ax > 1e-4f ? 0.5f * size.x / ax : kNone, az > 1e-4f ? 0.5f * size.z / az : kNone);
    QMP::Vector3 ownCentre;
    QMP::Vector3 ownSize;
    // The larger half-extent is used because the animal's heading on arrival is not known here;
    // without bounds it counts as a point.
    const float own = animal->GetWorldBounds(ownCentre, ownSize) ? 0.5f * std::max(ownSize.x, ownSize.z) : 0.0f;
    const float out = edge + own + kStandGap;
    // Continuing the example with an own half-size of 0.4, out is 0.3125 + 0.4 + 0.15 = 0.8625,
    // which puts the animal 0.5175 in x and 0.69 in z from the centre. The height is the animal's
    // own, so a raised or low item does not lift or sink the target.
    SetTarget(goTo, QMP::Vector3(centre.x + standDirection.x * out, from.y, centre.z + standDirection.z * out, 1.0f));
}

void AnimalFsmStatePerformOfferItem::Enter(FsmState* previous)
{
    // Cleared before aiming, so the side is chosen from where the animal stands now.
    standDirection = AnimalUnsetPoint();
    Aim(FindOfferTarget());
    AnimalFsmState::Enter(previous);
}

int AnimalFsmStatePerformOfferItem::Update(float dt)
{
    // Searched before the child runs, so losing the last item ends the deed in any step, the offer
    // clip included.
    const AnimalWorldEntity* target = FindOfferTarget();
    if (!target)
        return 1;
    if (AnimalFsmState::Update(dt) == 1)
        return 1;
    if (child && child->GetCurrentState() == goTo)
        Aim(target);
    return 0;
}

void AnimalFsmStatePerformOfferItem::Exit(FsmState* next)
{
    standDirection = AnimalUnsetPoint();
    AnimalFsmState::Exit(next);
}

// ---- rodeo ------------------------------------------------------------------

AnimalFsmStatePerformRodeo* AnimalFsmStatePerformRodeo::Create(AnimalFsm* machine)
{
    auto* state = TAV_NEW(AnimalFsm::GetMemoryId()) AnimalFsmStatePerformRodeo("PerformRodeoLeading", machine);
    state->Initialise();
    return state;
}

bool AnimalFsmStatePerformRodeo::Initialise()
{
    if (child)
        return true;
    // Both slots stay empty until SetMainState fills them, which has to happen before the state is
    // entered.
    child = AnimalFsm::Create(GetName(), GetAnimal());
    child->SetStateCount(2);
    return true;
}

void AnimalFsmStatePerformRodeo::SetMainState(AnimalFsmStatePerformRodeo* state, AnimalFsmState* mainState,
                                              TavHashId partner)
{
    // A null argument or a state without a child changes nothing, the partner included.
    if (!state || !state->child || !mainState)
        return;
    state->child->AddState(0, mainState);
    // The one-frame pause gives the main state something to pass to, so it is left and entered
    // anew on each round.
    AnimalFsmState* pause = AnimalFsmStates::CreateWaitFramesState("Pause", state->child, 1);
    state->child->AddState(1, pause);
    Join(state->child, mainState, pause);
    Join(state->child, pause, mainState);
    state->partner = partner;
}

void AnimalFsmStatePerformRodeo::Enter(FsmState* previous)
{
    AnimalFsmState::Enter(previous);
    AnimalBody* animal = GetAnimal();
    if (!animal)
        return;
    animal->SetTouchable(false);
    AnimalAiManager* manager = animal->aiManager;
    const TargetVolume* volume = manager ? manager->GetSharedTargetVolume() : nullptr;
    const QMP::Vector3 towards = volume ? QMP::Vector3(volume->pose.position.x, volume->pose.position.y,
                                                       volume->pose.position.z)
                                        : QMP::Vector3();
    AnimalWorld* world = animal->GetWorld();
    // A null key or an animal not found leaves this null; the loop then handles the leader alone.
    AnimalBody* other = world && !partner.IsNull() ? world->FindAnimalByKey(partner) : nullptr;
    for (AnimalBody* rider : {animal, other}) {
        if (!rider)
            continue;
        rider->ResetNetworkState();
        // Each animal keeps its own position and only its rotation changes, worked out from where
        // it stands.
        AnimalBody::SetCharacterPose(rider, rider->GetCharacterPosition(), rider->GetTargetRotation(towards));
    }
    if (IntervalTimer* duration = Record(this, "PerformRodeoDuration"))
        duration->Start();
}

int AnimalFsmStatePerformRodeo::Update(float dt)
{
    // The base class runs first so that the pose applied below belongs to this step; its result is
    // passed on unchanged.
    const int result = AnimalFsmState::Update(dt);
    if (AnimalBody* animal = GetAnimal()) {
        animal->StopMoving();
        AnimalBody::ApplyAnimatedPose(animal);
    }
    return result;
}

void AnimalFsmStatePerformRodeo::Exit(FsmState* next)
{
    if (IntervalTimer* duration = Record(this, "PerformRodeoDuration"))
        duration->Stop();
    // The cooldown restarts on every exit, even when the rodeo was cut short.
    if (IntervalTimer* cooldown = Record(this, "PerformRodeoCooldown"))
        cooldown->Restart();
    if (AnimalBody* animal = GetAnimal())
        animal->SetTouchable(true);
    AnimalFsmState::Exit(next);
}

AnimalFsmStatePerformRodeoSupporting* AnimalFsmStatePerformRodeoSupporting::Create(AnimalFsm* machine)
{
    auto* state =
        TAV_NEW(AnimalFsm::GetMemoryId()) AnimalFsmStatePerformRodeoSupporting("PerformRodeoSupporting", machine);
    state->Initialise();
    return state;
}

void AnimalFsmStatePerformRodeoSupporting::Enter(FsmState* previous)
{
    AnimalFsmState::Enter(previous);
    if (AnimalBody* animal = GetAnimal()) {
        animal->SetTouchable(false);
        // Update places the rider directly each step, so its bodies are kept out of the physics
        // scene until Exit.
        animal->SetInPhysicsScene(false);
    }
}

// Does not call the base Update. When the leader cannot be found the pose is left alone and the
// state goes on.
int AnimalFsmStatePerformRodeoSupporting::Update([[maybe_unused]] float dt)
{
    AnimalBody* animal = GetAnimal();
    AnimalWorld* world = animal ? animal->GetWorld() : nullptr;
    AnimalBody* lead = world ? world->FindAnimalByKey(leader) : nullptr;
    // The leader is found only through the animal's own world, so a leader here also means the
    // animal is not null.
    if (lead) {
        animal->StopMoving();
        AnimalBody::SetCharacterPose(animal, lead->GetCharacterPosition(), lead->GetCharacterOrientation());
        AnimalBody::ApplyAnimatedPose(animal);
    }
    return 0;
}

void AnimalFsmStatePerformRodeoSupporting::Exit(FsmState* next)
{
    if (AnimalBody* animal = GetAnimal()) {
        animal->SetTouchable(true);
        // The bodies go back into the scene and are brought to rest before the force is applied,
        // so the throw acts on simulated bodies and starts from standstill.
        animal->SetInPhysicsScene(true);
        animal->StopMoving();
        AnimalWorld* world = animal->GetWorld();
        if (AnimalBody* lead = world ? world->FindAnimalByKey(leader) : nullptr) {
            const QMP::Vector3 forward = AnimalForward(lead->GetCharacterOrientation());
            // A leader facing (0, 0, 1) gives a force of (0, 0, -100). With no leader the flags
            // are still restored, but there is no throw.
            animal->ApplyForceToAllBodies(
                QMP::Vector3(-kThrowForce * forward.x, -kThrowForce * forward.y, -kThrowForce * forward.z));
        }
    }
    AnimalFsmState::Exit(next);
}
