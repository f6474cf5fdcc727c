/*
 * Steers animals by choosing target points and leaving the walking to a mover state. The
 * path-finding state drives its mover by hand, passing on enter, update and exit, and refills its
 * path from the world whenever the refresh timer elapses. Going to the Tumbo sets the target
 * before each of those calls, so a refresh picks up the latest position. Scuttling instead puts
 * its mover into a child machine behind a stop animation, and the teleport does its work on exit.
 */
#include "AnimalPathStates.h"

#include "AnimalBody.h"
#include "AnimalFsm.h"
#include "Scene/Volumes/TargetVolume.h"
#include "TavMemory.h"

#include <cmath>

namespace {

// The direction from `from` away to `to`, normalised over x, y and z; zero
// when they coincide.
QMP::Vector3 Away(const QMP::Vector3& to, const QMP::Vector3& from)
{
    const float dx = to.x - from.x;
    const float dy = to.y - from.y;
    const float dz = to.z - from.z;
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Prevents a division by zero, and the negated form also sends a NaN length here. Otherwise,
    // going from the origin to (3, 0, 4) gives (0.6, 0, 0.8).
    if (!(length > 0.0f))
        return QMP::Vector3();
    return QMP::Vector3(dx / length, dy / length, dz / length);
}

} // namespace

// ---- path finding ------------------------------------------------------------------

AnimalFsmStateGoToTargetPathfinding::AnimalFsmStateGoToTargetPathfinding(const char* name, AnimalFsm* inMachine,
                                                                         AnimalFsmStateFollowPath* inMover)
    : AnimalFsmStateGoToTarget(name, inMachine), mover(inMover)
{
}

// The mover is deleted here, so one mover must not be given to two of these states.
AnimalFsmStateGoToTargetPathfinding::~AnimalFsmStateGoToTargetPathfinding()
{
    if (mover) {
        mover->Deinitialise();
        delete mover;
    }
}

AnimalFsmStateGoToTargetPathfinding* AnimalFsmStateGoToTargetPathfinding::Create(const char* name,
                                                                                 AnimalFsm* machine,
                                                                                 AnimalFsmStateFollowPath* mover)
{
    auto* state = TAV_NEW(AnimalFsm::GetMemoryId()) AnimalFsmStateGoToTargetPathfinding(name, machine, mover);
    state->Initialise();
    return state;
}

void AnimalFsmStateGoToTargetPathfinding::UpdatePath()
{
    if (!mover)
        return;
    QMP::Vector3 points[kMaxPathPoints];
    AnimalBody* animal = GetAnimal();
    // With no animal the count is 0 and the mover's old path is still cleared below, so it never
    // goes on following an outdated one.
    const uint32_t count = animal ? FindPathPoints(*animal, target, mover->reachRadius, points) : 0;
    mover->ResetPath();
    // The follower has to start over, because its old index refers to the path just dropped.
    mover->currentPoint = 0;
    for (uint32_t i = 0; i < count; ++i)
        mover->AppendPoint(points[i]);
}

uint32_t AnimalFsmStateGoToTargetPathfinding::FindPathPoints(AnimalBody& animal, const QMP::Vector3& target,
                                                             float reachRadius, QMP::Vector3* outPoints)
{
    const AnimalWorld* world = animal.GetWorld();
    if (!world || !AnimalIsPointSet(target))
        return 0;
    const QMP::Vector3 aim(target.x, target.y, target.z, 1.0f);
    uint32_t count = world->FindPath(&animal, animal.GetCharacterPosition(), aim, outPoints, kMaxPathPoints);
    // outPoints has room for kMaxPathPoints only; a larger count would make the loops here and in
    // UpdatePath run past its end.
    if (count > kMaxPathPoints)
        count = kMaxPathPoints;
    // A lone point is kept even if already reached, so the mover still has somewhere to go.
    if (count < 2)
        return count;
    const QMP::Vector3 at = animal.GetCharacterPosition();
    const float dx = outPoints[0].x - at.x;
    const float dz = outPoints[0].z - at.z;
    // A first point where the animal stands is reached too, whatever the
    // radius: it gives no direction to walk or turn in.
    const float distance = std::sqrt(dx * dx + dz * dz);
    // With a reach of 0.5 a point 0.2 away is dropped. With a reach of 0 the first test can't
    // succeed, and the second still drops a point at distance 0.
    if (!(distance < reachRadius || !(distance > 0.0f)))
        return count;
    // Shifts the rest down by one, so four points become three. Only the first point is ever
    // dropped, even if the next one is within reach too.
    for (uint32_t i = 1; i < count; ++i)
        outPoints[i - 1] = outPoints[i];
    return count - 1;
}

void AnimalFsmStateGoToTargetPathfinding::Enter(FsmState* previous)
{
    AnimalFsmStateGoToTarget::Enter(previous);
    // Needs the target already set, and comes before the mover's Enter so that the mover starts
    // with its points in place.
    UpdatePath();
    if (mover) {
        // The mover's timer limits the whole walk. It is started, advanced and stopped by this
        // state, since no machine runs the mover.
        mover->timer.Start();
        mover->Enter(nullptr);
    }
    pathRefresh.Start();
}

int AnimalFsmStateGoToTargetPathfinding::Update(float dt)
{
    if (!mover)
        return 1;
    mover->timer.Update(dt);
    // Checked before the mover's update, so no further step is taken once the time is up.
    if (mover->timer.HasElapsed())
        return 1;
    if (mover->Update(dt) != 0)
        return 1;
    // The refresh follows the mover's update, so a new path takes effect from the next update. The
    // walk's time limit is not restarted by it.
    pathRefresh.Update(dt);
    if (pathRefresh.HasElapsed()) {
        pathRefresh.Restart();
        UpdatePath();
    }
    return 0;
}

void AnimalFsmStateGoToTargetPathfinding::Exit(FsmState* next)
{
    if (mover) {
        // The mover is left while its path is still there; the path is cleared only afterwards.
        mover->Exit(nullptr);
        mover->timer.Stop();
        mover->ResetPath();
    }
    AnimalFsmStateGoToTarget::Exit(next);
}

// ---- go to the Tumbo ------------------------------------------------------------------

AnimalFsmStateGoToTumbo* AnimalFsmStateGoToTumbo::Create(AnimalFsm* machine, AnimalFsmStateFollowPath* mover)
{
    auto* state = TAV_NEW(AnimalFsm::GetMemoryId()) AnimalFsmStateGoToTumbo("Go To Tumbo", machine, mover);
    state->Initialise();
    return state;
}

bool AnimalFsmStateGoToTumbo::AimAtCharacter()
{
    AnimalBody* animal = GetAnimal();
    const AnimalWorld* world = animal ? animal->GetWorld() : nullptr;
    const AnimalWorldEntity* character = world ? world->GetCharacterEntity() : nullptr;
    // The last target stays, so a walk already under way continues to where the character was last
    // seen.
    if (!character)
        return false;
    const QMP::Vector3 at = character->GetPosition();
    const QMP::Vector3 side = Away(animal->GetPhysicsRootPosition(), at);
    // With the character at the origin and the animal's root at (4, 0, 0), a stand-off of 1.5
    // gives (1.5, 0, 0). If the two coincide, the target is the character's own position.
    target = QMP::Vector3(at.x + standOff * side.x, at.y + standOff * side.y, at.z + standOff * side.z, 1.0f);
    return true;
}

void AnimalFsmStateGoToTumbo::Enter(FsmState* previous)
{
    // Reset on each entry, so a different stand-off set beforehand is lost and has to be set after
    // entering.
    standOff = kStandOff;
    // Has to come before the base Enter, which finds the first path to whatever the target is
    // then.
    AimAtCharacter();
    AnimalFsmStateGoToTargetPathfinding::Enter(previous);
}

int AnimalFsmStateGoToTumbo::Update(float dt)
{
    // Moves the target only; the path catches up at the next refresh.
    AimAtCharacter();
    return AnimalFsmStateGoToTargetPathfinding::Update(dt);
}

// ---- scuttle ------------------------------------------------------------------

AnimalFsmStateScuttle* AnimalFsmStateScuttle::Create(const char* name, AnimalFsm* machine)
{
    auto* state = TAV_NEW(AnimalFsm::GetMemoryId()) AnimalFsmStateScuttle(name, machine);
    // Builds the child machine, so it must run before SetUp, which does nothing without one.
    state->Initialise();
    return state;
}

bool AnimalFsmStateScuttle::Initialise()
{
    // Initialising again replaces the child machine. The mover pointer is cleared with it, so
    // SetUp is needed again afterwards.
    if (child) {
        child->Destroy();
        child = nullptr;
    }
    mover = nullptr;
    AnimalFsm* sub = AnimalFsm::Create(GetName(), GetAnimal());
    // Index 1 is reserved for the mover and stays empty until SetUp.
    sub->SetStateCount(2);
    stopState = AnimalFsmStateAnimation::Create("Stop", sub);
    sub->AddState(0, stopState);
    child = sub;
    return true;
}

void AnimalFsmStateScuttle::SetUp(AnimalFsmStateScuttle* state, const AnimationRequest& stopRequest,
                                  AnimalFsmStateGoToTarget* mover)
{
    if (!state || !state->child)
        return;
    if (state->stopState)
        state->stopState->request = stopRequest;
    // Unlike the path-finding state's mover, this one sits in the child machine's table and is run
    // by that machine.
    state->child->AddState(1, mover);
    state->mover = mover;
    state->child->AddTransition(state->stopState, mover,
                                FsmStateTransition::Create(AnimalFsm::GetMemoryId(), false));
}

void AnimalFsmStateScuttle::Aim()
{
    AnimalBody* animal = GetAnimal();
    // With any of these missing, the mover keeps the target it has.
    if (!threat || !mover || !animal)
        return;
    const QMP::Vector3 at = animal->GetCharacterPosition();
    const QMP::Vector3 away = Away(at, threat->GetPosition());
    // With the animal at (2, 0, 0), the threat at the origin and a flee distance of 5, the target
    // is (7, 0, 0). Height counts too: a threat below the animal tilts the target upwards.
    mover->target = QMP::Vector3(at.x + fleeDistance * away.x, at.y + fleeDistance * away.y,
                                 at.z + fleeDistance * away.z, 1.0f);
}

void AnimalFsmStateScuttle::Enter(FsmState* previous)
{
    AnimalFsmState::Enter(previous);
    Aim();
}

int AnimalFsmStateScuttle::Update(float dt)
{
    // The target is measured from the animal's current position, so re-aiming during the run would
    // push it ahead with every step and it would never be reached. Aiming before the base update
    // means the mover starts with a fresh target when "Stop" gives way to it.
    if (child && child->GetCurrentState() == stopState)
        Aim();
    return AnimalFsmState::Update(dt);
}

// ---- teleport ------------------------------------------------------------------

AnimalFsmStateTeleport* AnimalFsmStateTeleport::Create(const char* name, AnimalFsm* machine)
{
    auto* state = TAV_NEW(AnimalFsm::GetMemoryId()) AnimalFsmStateTeleport(name, machine);
    state->Initialise();
    return state;
}

void AnimalFsmStateTeleport::Exit(FsmState* next)
{
    AnimalBody* animal = GetAnimal();
    if (volume && animal) {
        // Ends any movement before the new pose is set.
        animal->StopMoving();
        Vector4 point;
        TargetVolume::GetRandomPoint(*volume, &point);
        const QMP::Vector3 position(point.x, point.y, point.z, 1.0f);
        const Quaternion& r = volume->pose.rotation;
        const QMP::Quat orientation(r.x, r.y, r.z, r.w);
        // The root and the character get the same pose. Aiming at the Tumbo reads the root while
        // path finding reads the character, so moving just one would make them disagree.
        animal->SetPhysicsRootPosition(position);
        animal->SetPhysicsRootOrientation(orientation);
        AnimalBody::SetCharacterPose(animal, position, orientation);
    }
    // Runs with or without a volume, so the base state is left properly in both cases.
    AnimalFsmState::Exit(next);
}
