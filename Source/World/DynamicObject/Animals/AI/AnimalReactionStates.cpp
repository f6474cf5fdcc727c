/*
 * Drives the animal's small reaction states, each of which is allocated from the machine's memory
 * id and then initialised by its own Create. The random, entrance and static behaviour states
 * build a child machine in Initialise and leave the actual behaviour to it. Enter prepares a run
 * by drawing a child state or setting the walker's target, and Update ticks the child. The curled
 * state also works on the physics body directly: it pushes itself out of overlaps, waits to come
 * to rest and keeps a timer that must be stopped whenever the wait is broken.
 */
#include "AnimalReactionStates.h"

#include "AnimalAiManager.h"
#include "AnimalBody.h"
#include "AnimalFsm.h"
#include "AnimalFsmStateGoToTarget.h"
#include "AnimalFsmStateTransitionRules.h"
#include "AnimalFsmStates.h"
#include "TavMemory.h"
#include "TavRandom.h"

#include <cmath>

namespace {

QMP::Vector3 Normalised(const QMP::Vector3& v)
{
    // The length test keeps a zero vector from dividing by zero; the caller gets the default
    // vector back.
    const float length = v.magnitude();
    return length > 0.0f ? v * (1.0f / length) : QMP::Vector3();
}

// Stop moving, run the child, body to the animated pose.
int RunAnimated(AnimalFsmState* state, float dt)
{
    // The body is stopped before the child runs and posed after it, so the pose applied is the one
    // left by this frame's update. Without a child the result is 1, and without an animal the
    // child still runs.
    AnimalBody* animal = state->GetAnimal();
    if (animal)
        animal->StopMoving();
    const int result = state->child ? state->child->Update(dt) : 1;
    if (animal)
        AnimalBody::ApplyAnimatedPose(animal);
    return result;
}

} // namespace

// ---- curled ------------------------------------------------------------------------

AnimalFsmStateCurled* AnimalFsmStateCurled::Create(const char* name, AnimalFsm* machine)
{
    auto* state = TAV_NEW(AnimalFsm::GetMemoryId()) AnimalFsmStateCurled(name, machine);
    // Initialise runs after construction because a virtual call from a constructor would not reach
    // the derived class's override.
    state->Initialise();
    return state;
}

AnimalFsmStateCurled::AnimalFsmStateCurled(const char* name, AnimalFsm* inMachine) : AnimalFsmState(name, inMachine)
{
    wait.SetDuration(kStuckSeconds);
}

void AnimalFsmStateCurled::Exit(FsmState* next)
{
    // A wait cut short by leaving must not count towards the next visit, so the timer is left
    // stopped and Update has to start it again.
    wait.Stop();
    AnimalFsmState::Exit(next);
}

bool AnimalFsmStateCurled::IsAtRest(const AnimalBody* animal)
{
    AnimalActorMotion motion;
    // The tests run in this order because motion holds nothing useful until GetFirstActorMotion
    // has filled it.
    if (!animal || !animal->GetFirstActorMotion(motion) || !motion.dynamic || motion.asleep)
        return true;
    // Both limits are squares, which saves the square roots. At 0.06 m/s and 0.5 rad/s the linear
    // part passes (0.0036) but the angular part fails (0.25 against 0.16), so the animal is not at
    // rest.
    return motion.linearVelocity.magnitudeSquared() < 0.010000001f &&
           motion.angularVelocity.magnitudeSquared() < 0.16000001f;
}

bool AnimalFsmStateCurled::PushOutOfOverlaps(AnimalBody* animal)
{
    AnimalWorld* world = animal ? animal->GetWorld() : nullptr;
    if (!world || !world->TouchesLevel(animal))
        return false;
    QMP::Vector3 centre, size;
    if (!animal->GetWorldBounds(centre, size))
        return false;
    // The full diagonal: the push-out is tuned to it.
    const float ownRadius = std::sqrt(size.x * size.x + size.z * size.z);
    // A function static, so the label is hashed on the first call and not once per entity or
    // frame.
    static const TavHashId kDisabled("AnimalOnContactDisabled");
    const AnimalWorldEntity* character = world->GetCharacterEntity();
    bool pushed = false;
    for (uint32_t i = 0; i < world->GetEntityCount(); ++i) {
        const AnimalWorldEntity* entity = world->GetEntity(i);
        if (!entity || entity == animal || entity->HasLabel(kDisabled))
            continue;
        QMP::Vector3 otherCentre, otherSize;
        if (entity == character) {
            // The character is measured by its hips and a fixed box instead of its world bounds.
            // It is skipped when no hip position can be had.
            if (!world->GetCharacterHipPosition(otherCentre))
                continue;
            otherSize = QMP::Vector3(0.5f, 2.0f, 1.5f);
        } else if (!entity->GetWorldBounds(otherCentre, otherSize)) {
            continue;
        }
        const float otherRadius = 0.5f * std::sqrt(otherSize.x * otherSize.x + otherSize.z * otherSize.z);
        // Height is left out, so the push is horizontal and an entity well above or below the
        // animal still counts as overlapping.
        const QMP::Vector3 away(centre.x - otherCentre.x, 0.0f, centre.z - otherCentre.z);
        const float distance = away.magnitude();
        // With bounds of 0.6 by 0.8 the animal's radius is 1.0, and the character's box gives
        // about 0.79. At a distance of 1.5 the overlap is 0.29, which is also the strength of the
        // push. Several overlapping entities each add their own.
        const float overlap = ownRadius + otherRadius - distance;
        if (overlap >= 0.0f) {
            animal->ApplyForceToAllBodies(Normalised(away) * overlap);
            pushed = true;
        }
    }
    return pushed;
}

int AnimalFsmStateCurled::Update(float dt)
{
    // The child's result is ignored: only the tests below decide what this state returns.
    if (child)
        child->Update(dt);
    AnimalBody* animal = GetAnimal();
    if (!animal)
        return 0;
    const AnimalAiManager* manager = animal->aiManager;
    // A touched animal, or one held by several balloons, is neither pushed nor counted as stuck,
    // and the state cannot report 1 in the meantime.
    if ((manager && manager->touched) || AnimalBody::HasSeveralBalloons(animal)) {
        wait.Stop();
        return 0;
    }
    // The push comes before the rest test so that an animal still moving is pushed out as well.
    const bool pushed = PushOutOfOverlaps(animal);
    if (!IsAtRest(animal)) {
        wait.Stop();
        return 0;
    }
    // The only way to 1: at rest, nothing pushed this frame and no contact left.
    if (!pushed && !AnimalFsmStateTransitionRules::IsInContact(animal))
        return 1;
    // The first stuck frame only starts the timer; its dt is not counted. Any later frame with
    // motion stops it, so the rest has to be unbroken.
    if (!wait.IsRunning()) {
        wait.Start();
        return 0;
    }
    wait.Update(dt);
    if (!wait.HasElapsed())
        return 0;
    // Stuck for good: hop out at 45 degrees towards the player's head.
    wait.Stop();
    // Head starts out equal to root, so without a world the horizontal part is zero and the hop
    // goes straight up.
    const QMP::Vector3 root = animal->GetPhysicsRootPosition();
    QMP::Vector3 head = root;
    if (AnimalWorld* world = animal->GetWorld())
        world->GetCharacterHeadPosition(head);
    // A horizontal unit vector with y set to 1 gives the 45 degrees, and the second normalising
    // brings the force back to kHopForce. With the head 3 m off in x and 4 m in z, (0.6, 1, 0.8)
    // becomes a force of about (127, 212, 170).
    QMP::Vector3 direction = Normalised(QMP::Vector3(head.x - root.x, 0.0f, head.z - root.z));
    direction.y = 1.0f;
    animal->ApplyForceToAllBodies(Normalised(direction) * kHopForce);
    return 0;
}

// ---- random ------------------------------------------------------------------------

AnimalFsmStateRandom* AnimalFsmStateRandom::Create(const char* name, AnimalFsm* machine)
{
    auto* state = TAV_NEW(AnimalFsm::GetMemoryId()) AnimalFsmStateRandom(name, machine);
    state->Initialise();
    return state;
}

bool AnimalFsmStateRandom::Initialise()
{
    // A second Initialise keeps the existing child, and with it the states a builder has added.
    if (!child)
        child = AnimalFsm::Create(GetName(), GetAnimal());
    return true;
}

void AnimalFsmStateRandom::Enter(FsmState* previous)
{
    AnimalFsmState::Enter(previous);
    if (!child)
        return;
    child->Reset();
    const uint32_t n = child->GetStateCount();
    // An empty child has no index to draw, so it stays reset with nothing queued.
    if (n == 0)
        return;
    if (AnimalFsmState* chosen = child->GetState(AnimalFsm::ChooseIndex(TavRandom::GlobalGetFloat(), n)))
        child->QueueState(chosen);
}

// ---- entrance ----------------------------------------------------------------------

AnimalFsmStateEntrance* AnimalFsmStateEntrance::Create(AnimalFsm* machine)
{
    auto* state = TAV_NEW(AnimalFsm::GetMemoryId()) AnimalFsmStateEntrance("Entrance", machine);
    state->Initialise();
    return state;
}

bool AnimalFsmStateEntrance::Initialise()
{
    if (child)
        return true;
    AnimalBody* animal = GetAnimal();
    AnimalAiManager* manager = animal ? animal->aiManager : nullptr;
    AnimalFsm* machine = AnimalFsm::Create(GetName(), animal);
    // The single slot is reserved before AddState fills index 0. Without a manager it stays
    // unfilled, and the state still gets its child machine.
    machine->SetStateCount(1);
    // 1.0: the species' pace blend for the entrance run.
    goTo = manager ? manager->CreateGoToTargetWaypointsState(machine, "GoToHabitat", 1.0f) : nullptr;
    if (goTo)
        machine->AddState(0, goTo);
    child = machine;
    return true;
}

void AnimalFsmStateEntrance::Deinitialise()
{
    // goTo is a second pointer to a state added to the child machine, so it is cleared before the
    // base class tears down.
    goTo = nullptr;
    AnimalFsmState::Deinitialise();
}

void AnimalFsmStateEntrance::Enter(FsmState* previous)
{
    AnimalFsmState::Enter(previous);
    AnimalBody* animal = GetAnimal();
    if (!animal)
        return;
    const AnimalWorldEntity* habitat = AnimalAiManager::FindHabitat(animal);
    // The habitat is looked up on every entry, so the facing and the walker's target follow its
    // present position.
    const QMP::Vector3 home = habitat ? habitat->GetPosition() : QMP::Vector3();
    animal->SetCharacterOrientation(animal->GetTargetRotation(home));
    // The manager may supply another kind of state or none; the cast then gives null and no target
    // is set.
    if (auto* walker = dynamic_cast<AnimalFsmStateGoToTarget*>(goTo))
        walker->target = home;
}

int AnimalFsmStateEntrance::Update(float dt)
{
    return RunAnimated(this, dt);
}

// ---- static behaviour --------------------------------------------------------------

AnimalFsmStateStaticBehaviour* AnimalFsmStateStaticBehaviour::Create(AnimalFsm* machine)
{
    auto* state = TAV_NEW(AnimalFsm::GetMemoryId()) AnimalFsmStateStaticBehaviour("StaticBehaviour", machine);
    state->Initialise();
    return state;
}

bool AnimalFsmStateStaticBehaviour::Initialise()
{
    if (child)
        return true;
    AnimalBody* animal = GetAnimal();
    AnimalAiManager* manager = animal ? animal->aiManager : nullptr;
    AnimalFsm* machine = AnimalFsm::Create(GetName(), animal);
    machine->SetStateCount(1);
    // No pointer to the state is kept here, unlike the entrance, because nothing has to be set on
    // it at entry.
    if (AnimalFsmState* investigated = manager ? manager->CreateRandomActionFsm(machine, "Investigated") : nullptr)
        machine->AddState(0, investigated);
    child = machine;
    return true;
}

int AnimalFsmStateStaticBehaviour::Update(float dt)
{
    return RunAnimated(this, dt);
}

namespace AnimalFsmStates {

AnimalFsmState* CreateEntrance(AnimalFsm* machine)
{
    return AnimalFsmStateEntrance::Create(machine);
}

} // namespace AnimalFsmStates
