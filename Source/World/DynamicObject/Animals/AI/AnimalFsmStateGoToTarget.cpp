/*
 * Walks an animal along a path by running a small child state machine inside one state. On each
 * update a composite first moves the current path index on, then copies the current corner to the
 * pace state and the final target to the reach rule, and last updates the child machine, whose
 * pace state turns the animal a little towards its corner. Settings such as the pace distance flow
 * down on entry, not on each update. Leaving the state unsets the target and restarts the index
 * but keeps the path points.
 */
#include "AnimalFsmStateGoToTarget.h"

#include "AnimalAiManager.h"
#include "AnimalBody.h"
#include "AnimalFsm.h"
#include "AnimalFsmStateTransitionRules.h"
#include "AnimalFsmStates.h"
#include "Scene/Volumes/TargetVolume.h"
#include "TavMemory.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kHalfPi = 1.5707964f;

QMP::Vector3 Normalised(const QMP::Vector3& v)
{
    const float lengthSquared = v.magnitudeSquared();
    if (!(lengthSquared > 0.0f))
        return QMP::Vector3();
    return v * (1.0f / std::sqrt(lengthSquared));
}

// (forward x up) . direction with up = +y.
float SideOf(const QMP::Vector3& forward, const QMP::Vector3& direction)
{
    // With forward = +z the cross product is -x, so a direction along +x gives -1 and one along -x
    // gives +1; straight ahead and straight behind both give 0.
    return forward.cross(QMP::Vector3(0.0f, 1.0f, 0.0f)).dot(direction);
}

FsmStateTransition* Join(AnimalFsm* machine, AnimalFsmState* from, AnimalFsmState* to, bool interrupts)
{
    FsmStateTransition* transition = FsmStateTransition::Create(AnimalFsm::GetMemoryId(), interrupts);
    machine->AddTransition(from, to, transition);
    return transition;
}

} // namespace

// ---- go to target ------------------------------------------------------------------

AnimalFsmStateGoToTarget::AnimalFsmStateGoToTarget(const char* name, AnimalFsm* inMachine)
    : AnimalFsmState(name, inMachine), target(AnimalUnsetPoint())
{
}

void AnimalFsmStateGoToTarget::Enter(FsmState* previous)
{
    AnimalFsmState::Enter(previous);
    // Each entry draws a new point and replaces any target set before it; without a volume the
    // earlier target stands.
    if (volume) {
        Vector4 point;
        TargetVolume::GetRandomPoint(*volume, &point);
        target = QMP::Vector3(point.x, point.y, point.z, point.w);
    }
}

int AnimalFsmStateGoToTarget::Update(float dt)
{
    return child ? child->Update(dt) : 1;
}

void AnimalFsmStateGoToTarget::Exit(FsmState* next)
{
    target = AnimalUnsetPoint();
    AnimalFsmState::Exit(next);
}

// ---- follow path -------------------------------------------------------------------

AnimalFsmStateFollowPath::AnimalFsmStateFollowPath(const char* name, AnimalFsm* inMachine)
    : AnimalFsmStateGoToTarget(name, inMachine), path(AnimalFsm::GetMemoryId())
{
    // A walk's path is planned as the animal plays; the room for a usual one
    // is made with the state.
    path.Reserve(AnimalFsm::GetMemoryId(), 16);
}

int AnimalFsmStateFollowPath::Update(float dt)
{
    // 0 reports the walk as unfinished, and the child machine stands still until a point is added.
    if (path.IsEmpty())
        return 0;
    return child ? child->Update(dt) : 1;
}

void AnimalFsmStateFollowPath::Exit(FsmState* next)
{
    currentPoint = 0;
    AnimalFsmStateGoToTarget::Exit(next);
}

void AnimalFsmStateFollowPath::AppendPoint(const QMP::Vector3& point)
{
    path.PushBack(point);
    target = point;
}

bool AnimalFsmStateFollowPath::GetPoint(uint32_t i, QMP::Vector3& outPoint) const
{
    if (path.IsEmpty())
        return false;
    outPoint = path[std::min(i, path.GetCount() - 1)];
    return true;
}

void AnimalFsmStateFollowPath::ResetPath()
{
    target = AnimalUnsetPoint();
    path.Clear();
}

void AnimalFsmStateFollowPath::ApplyWalkSettings(AnimalFsmStatePaceToTargetAnimation* pace,
                                                 AnimalFsmStateTransitionRuleReachedTarget* reach,
                                                 AnimalFsmStateTransitionRuleTargetAngle* angle) const
{
    if (pace) {
        pace->paceDistance = paceDistance;
        pace->paceDuration = paceDuration;
    }
    if (reach)
        reach->radius = reachRadius;
    if (angle)
        angle->angle = turnAngleLimit;
}

bool AnimalFsmStateFollowPath::SettleAtTargetWhenFastForwarding()
{
    AnimalBody* animal = GetAnimal();
    AnimalWorld* world = animal ? animal->GetWorld() : nullptr;
    if (!world || !world->IsFastForwarding() || !AnimalIsPointSet(target))
        return false;
    // Settling a scene: the walk completes without simulating it.
    const QMP::Vector3 position = animal->GetCharacterPosition();
    // Uses the final target, not the current corner, and keeps the animal's own height and facing,
    // so the move is over the ground only.
    AnimalBody::SetCharacterPose(animal, QMP::Vector3(target.x, position.y, target.z, 1.0f),
                                 animal->GetCharacterOrientation());
    return true;
}

void AnimalFsmStateFollowPath::AdvancePathPoint()
{
    if (AnimalBody* animal = GetAnimal())
        currentPoint = NextPathPoint(path.GetData(), path.GetCount(), currentPoint, paceDistance, *animal);
}

uint32_t AnimalFsmStateFollowPath::NextPathPoint(const QMP::Vector3* points, uint32_t count, uint32_t current,
                                                 float d, const AnimalBody& animal)
{
    // The count is tested first because count - 1 wraps for an empty path. The last point is never
    // passed here; ending the walk there is left to the reach rule.
    if (count == 0 || current >= count - 1)
        return current;
    const QMP::Vector3 p = points[current];
    const QMP::Vector3 next = points[current + 1];
    const QMP::Vector3 a = animal.GetCharacterPosition();
    if ((a - p).magnitude() >= d)
        return current;
    const QMP::Vector3 forward = AnimalForward(animal.GetCharacterOrientation());
    const QMP::Vector3 sideNormal(-forward.z, 0.0f, forward.x);
    // The turning circle has radius d and lies on the side of the next point; a point dead ahead
    // or behind counts as side +1.
    const float side = (next - a).dot(sideNormal) < 0.0f ? -1.0f : 1.0f;
    const QMP::Vector3 centre = a + sideNormal * (side * d);
    const QMP::Vector3 segment = Normalised(next - p);
    const QMP::Vector3 segmentNormal(-segment.z, 0.0f, segment.x);
    // A signed distance from the next segment's line, measured along its normal. Example: d = 1, p
    // at the origin, next at (-5, 0, 0), the animal at (0, 0, -0.5) facing +z. The side is +1, the
    // centre (-1, 0, -0.5) and the normal (0, 0, -1), so the distance is 0.5 and the point is
    // passed.
    return (centre - p).dot(segmentNormal) < d ? current + 1 : current;
}

// ---- pace --------------------------------------------------------------------------

AnimalFsmStatePaceToTargetAnimation* AnimalFsmStatePaceToTargetAnimation::Create(const char* name, AnimalFsm* machine)
{
    auto* state = TAV_NEW(AnimalFsm::GetMemoryId()) AnimalFsmStatePaceToTargetAnimation(name, machine);
    state->Initialise();
    return state;
}

AnimalFsmStatePaceToTargetAnimation::AnimalFsmStatePaceToTargetAnimation(const char* name, AnimalFsm* inMachine)
    : AnimalFsmStateAnimation(name, inMachine), target(AnimalUnsetPoint())
{
}

float AnimalFsmStatePaceToTargetAnimation::TurnTime(float distance, float inPaceDistance, float inPaceDuration)
{
    // Metres compare with metres: within one pace distance of the point the
    // turn quickens in proportion, so the animal does not circle it.
    float turnTime = inPaceDuration;
    // The division cannot meet a zero: a distance of 0 or more lies below inPaceDistance only if
    // that is positive. With a pace of 2 m in 1.2 s, a distance of 0.5 gives a turn time of 0.3.
    if (distance < inPaceDistance)
        turnTime = inPaceDuration * distance / inPaceDistance;
    return turnTime > 0.0f ? turnTime : 0.0f;
}

float AnimalFsmStatePaceToTargetAnimation::SignedAngle(const QMP::Vector3& forward, const QMP::Vector3& direction)
{
    // The arc cosine's angle, taken from the sine and cosine together: near
    // zero the cosine alone cannot tell a millionth of a radian from a
    // thousandth, and the turn would overshoot back and forth.
    const float sine = forward.cross(direction).magnitude();
    const float cosine = std::clamp(forward.dot(direction), -1.0f, 1.0f);
    // A zero direction keeps the arc cosine's answer for a zero cosine.
    const float angle = sine == 0.0f && cosine == 0.0f ? kHalfPi : std::atan2(sine, cosine);
    // Facing +z, a direction along +x gives -pi/2 and one along -x gives +pi/2. Straight behind
    // gives +pi, as SideOf is 0 there.
    return SideOf(forward, direction) < 0.0f ? -angle : angle;
}

float AnimalFsmStatePaceToTargetAnimation::TurnStep(const QMP::Vector3& forward, const QMP::Vector3& direction,
                                                    float dt, float turnTime)
{
    if (!(turnTime > 0.0f))
        return 0.0f;
    const float angle = std::fabs(SignedAngle(forward, direction));
    // With dt = 0.1 and a turn time of 0.5 the step is 0.2 of a quarter turn, about 0.314 radians.
    // If only 0.1 radians are left, the step is 0.1, so the animal does not swing past the
    // direction.
    const float step = std::min(dt / turnTime * kHalfPi, angle);
    const bool straightBack = forward.dot(direction) <= -1.0f;
    // The sign is the reverse of SignedAngle's: a direction on the negative side needs a positive
    // turn about +y, which takes +z towards +x. Straight behind has no side of its own, so it is
    // given the positive turn.
    return SideOf(forward, direction) < 0.0f || straightBack ? step : -step;
}

int AnimalFsmStatePaceToTargetAnimation::Update(float dt)
{
    if (AnimalFsmStateAnimation::Update(dt) == 1)
        return 1;
    AnimalBody* animal = GetAnimal();
    // No steering until the request counts as started, so the animal does not pivot on the spot
    // before it begins to pace.
    if (requestActive && animal && AnimalIsPointSet(target))
        SteerTowards(*animal, target, dt, paceDistance, paceDuration);
    return 0;
}

void AnimalFsmStatePaceToTargetAnimation::SteerTowards(AnimalBody& animal, const QMP::Vector3& target, float dt,
                                                       float inPaceDistance, float inPaceDuration)
{
    const QMP::Vector3 position = animal.GetCharacterPosition();
    QMP::Vector3 toTarget = target - position;
    // Height is dropped so the animal only turns about the vertical, even when the target lies
    // higher or lower.
    toTarget.y = 0.0f;
    const float distance = toTarget.magnitude();
    const float turnTime = TurnTime(distance, inPaceDistance, inPaceDuration);
    if (!(distance > 0.0f) || turnTime <= 0.0f)
        return;
    const QMP::Vector3 direction = toTarget * (1.0f / distance);
    const QMP::Quat orientation = animal.GetCharacterOrientation();
    const float step = TurnStep(AnimalForward(orientation), direction, dt, turnTime);
    // A quaternion holds the sine and cosine of half the turn, here about y. A step of 0.314 gives
    // y = 0.156 and w = 0.988.
    const QMP::Quat turn(0.0f, std::sin(step * 0.5f), 0.0f, std::cos(step * 0.5f));
    animal.SetCharacterOrientation(orientation * turn);
}

AnimalFsmStatePaceToTargetBearingAnimation* AnimalFsmStatePaceToTargetBearingAnimation::Create(const char* name,
                                                                                              AnimalFsm* machine)
{
    auto* state = TAV_NEW(AnimalFsm::GetMemoryId()) AnimalFsmStatePaceToTargetBearingAnimation(name, machine);
    state->Initialise();
    return state;
}

float AnimalFsmStatePaceToTargetBearingAnimation::Bearing(const QMP::Vector3& forward, const QMP::Vector3& toTarget)
{
    QMP::Vector3 direction = toTarget;
    if (!AnimalIsPointSet(direction))
        direction = QMP::Vector3();
    // The direction is 3D, so unlike in steering a height difference changes the result: facing
    // +z, a target 1 ahead and 1 above gives 45.
    return SignedAngle(forward, Normalised(direction)) * 180.0f / kPi;
}

void AnimalFsmStatePaceToTargetBearingAnimation::Enter(FsmState* previous)
{
    AnimalFsmStateAnimation::Enter(previous);
    AnimalBody* animal = GetAnimal();
    if (!animal || request.GetSettings().IsEmpty())
        return;
    // Measured once per entry; steering does not refresh it later. The target must already be set,
    // which the owning composite does before it updates the child machine.
    const float bearing =
        Bearing(AnimalForward(animal->GetCharacterOrientation()), target - animal->GetCharacterPosition());
    request.SetControlParameterValue(0, bearing);
}

// ---- pace, then stop ------------------------------------------------------------------

AnimalFsmStateGoToTargetNoTurning* AnimalFsmStateGoToTargetNoTurning::Create(const char* name, AnimalFsm* machine,
                                                                             const AnimationRequest& paceRequest,
                                                                             float inPaceDistance,
                                                                             float inPaceDuration, float inReachRadius)
{
    auto* state = TAV_NEW(AnimalFsm::GetMemoryId()) AnimalFsmStateGoToTargetNoTurning(name, machine);
    // Must run first: it makes the pace state that the next line writes to. The distances set
    // below go no further than this state until Enter passes them down.
    state->Initialise();
    state->paceState->request = paceRequest;
    state->paceDistance = inPaceDistance;
    state->paceDuration = inPaceDuration;
    state->reachRadius = inReachRadius;
    return state;
}

bool AnimalFsmStateGoToTargetNoTurning::Initialise()
{
    // A child means the machine is already built, so a second call changes nothing and the
    // pointers keep their objects.
    if (child)
        return true;
    AnimalFsm* machine = AnimalFsm::Create(GetName(), GetAnimal());
    machine->SetStateCount(2);
    paceState = AnimalFsmStatePaceToTargetAnimation::Create("PaceToTarget", machine);
    machine->AddState(0, paceState);
    AnimalFsmState* stop = AnimalFsmStates::CreatePlainState("Stop", machine);
    machine->AddState(1, stop);
    reachRule = AnimalFsmStateTransitionRuleReachedTarget::Create();
    FsmStateTransition* arrive = FsmStateTransition::Create(AnimalFsm::GetMemoryId(), true);
    arrive->AddRule(reachRule);
    machine->AddTransition(paceState, stop, arrive);
    child = machine;
    return true;
}

void AnimalFsmStateGoToTargetNoTurning::Deinitialise()
{
    // These point at objects made for the child machine, so they are cleared before the base is
    // deinitialised. Enter and Update test each one for null.
    paceState = nullptr;
    reachRule = nullptr;
    AnimalFsmStateFollowPath::Deinitialise();
}

void AnimalFsmStateGoToTargetNoTurning::Enter(FsmState* previous)
{
    AnimalFsmStateFollowPath::Enter(previous);
    if (paceState) {
        paceState->paceDistance = paceDistance;
        paceState->paceDuration = paceDuration;
    }
    if (reachRule)
        reachRule->radius = reachRadius;
}

int AnimalFsmStateGoToTargetNoTurning::Update(float dt)
{
    AdvancePathPoint();
    if (currentPoint < path.GetCount()) {
        if (paceState)
            paceState->target = path[currentPoint];
        // The reach rule watches the final target while the pace state heads for the current
        // corner, so passing a middle corner does not by itself stop the walk.
        if (reachRule)
            reachRule->target = target;
    }
    return AnimalFsmStateFollowPath::Update(dt);
}

// ---- start, pace, stop to turn, stop --------------------------------------------------

AnimalFsmStateBearingGoToTargetAndStop* AnimalFsmStateBearingGoToTargetAndStop::Create(
    const char* name, AnimalFsm* machine, const AnimationRequest& paceRequest, const AnimationRequest& startStopRequest)
{
    auto* state = TAV_NEW(AnimalFsm::GetMemoryId()) AnimalFsmStateBearingGoToTargetAndStop(name, machine);
    state->Initialise();
    state->startState->request = startStopRequest;
    state->stopToTurnState->request = startStopRequest;
    state->stopState->request = startStopRequest;
    state->paceState->request = paceRequest;
    state->flagsRule->flagIndex = static_cast<uint32_t>(paceRequest.GetStartedFlag());
    return state;
}

bool AnimalFsmStateBearingGoToTargetAndStop::Initialise()
{
    if (child)
        return true;
    AnimalFsm* machine = AnimalFsm::Create(GetName(), GetAnimal());
    machine->SetStateCount(4);
    startState = AnimalFsmStateAnimation::Create("Start", machine);
    machine->AddState(0, startState);
    paceState = AnimalFsmStatePaceToTargetBearingAnimation::Create("Pace To Target", machine);
    machine->AddState(1, paceState);
    stopToTurnState = AnimalFsmStateAnimation::Create("Stop To Turn", machine);
    machine->AddState(2, stopToTurnState);
    stopState = AnimalFsmStateAnimation::Create("Stop", machine);
    machine->AddState(3, stopState);

    Join(machine, startState, paceState, false);
    reachRule = AnimalFsmStateTransitionRuleReachedTarget::Create();
    Join(machine, paceState, stopState, true)->AddRule(reachRule);
    flagsRule = AnimalFsmStateTransitionRuleAnimationStateFlags::Create();
    angleRule = AnimalFsmStateTransitionRuleTargetAngle::Create();
    FsmStateTransition* turn = Join(machine, paceState, stopToTurnState, true);
    turn->AddRule(flagsRule);
    turn->AddRule(angleRule);
    // Coming back re-enters the pace state, which measures its bearing afresh for the new facing.
    Join(machine, stopToTurnState, paceState, false);
    child = machine;
    return true;
}

void AnimalFsmStateBearingGoToTargetAndStop::Deinitialise()
{
    paceState = nullptr;
    startState = nullptr;
    stopState = nullptr;
    stopToTurnState = nullptr;
    flagsRule = nullptr;
    reachRule = nullptr;
    angleRule = nullptr;
    AnimalFsmStateFollowPath::Deinitialise();
}

void AnimalFsmStateBearingGoToTargetAndStop::Enter(FsmState* previous)
{
    AnimalFsmStateFollowPath::Enter(previous);
    ApplyWalkSettings(paceState, reachRule, angleRule);
}

int AnimalFsmStateBearingGoToTargetAndStop::Update(float dt)
{
    AdvancePathPoint();
    if (currentPoint < path.GetCount()) {
        const QMP::Vector3& point = path[currentPoint];
        if (paceState)
            paceState->target = point;
        if (reachRule)
            reachRule->target = target;
        // The angle is judged against the current corner, not the final target, because the corner
        // is what the animal has to face next.
        if (angleRule)
            angleRule->target = point;
        // The result is not needed: the child machine is updated below in either case, and the
        // reach rule already has the target the animal was put on.
        SettleAtTargetWhenFastForwarding();
    }
    return AnimalFsmStateFollowPath::Update(dt);
}
