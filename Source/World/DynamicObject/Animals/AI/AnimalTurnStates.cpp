/*
 * Builds the nested machines that turn an animal on the spot or walk it along a path, and the
 * state that rights it as it gets up. Creating a state also initialises it, which fills its
 * sub-machine with clips joined by transitions, so clip requests can be set straight afterwards.
 * On update the composite states first copy the current point into their sub-states and rules,
 * then let the base class run the sub-machine on it. The turn state works on its own or as one
 * step of the go-to machine. Corrections to facing and pose are written directly through
 * AnimalBody.
 */
#include "AnimalTurnStates.h"

#include "AI/AIMath.h"
#include "AnimalAiManager.h"
#include "AnimalBody.h"
#include "AnimalFsm.h"
#include "AnimalFsmStateTransitionRules.h"
#include "TavMemory.h"

#include <cmath>

namespace {

template <typename State>
State* Make(const char* name, AnimalFsm* machine)
{
    // Initialise is a separate call after construction because a virtual call made inside a base
    // constructor would not reach the override in State.
    State* state = TAV_NEW(AnimalFsm::GetMemoryId()) State(name, machine);
    state->Initialise();
    return state;
}

FsmStateTransition* Join(AnimalFsm* machine, AnimalFsmState* from, AnimalFsmState* to, bool interrupts)
{
    FsmStateTransition* transition = FsmStateTransition::Create(AnimalFsm::GetMemoryId(), interrupts);
    machine->AddTransition(from, to, transition);
    return transition;
}

QMP::Quat YRotation(float heading)
{
    QMP::Quat q = QMP::Quat::identity();
    // A zero heading keeps the exact identity instead of a computed rotation.
    if (heading != 0.0f)
        q.setYRotation(heading);
    return q;
}

} // namespace

// ---- turn to target ------------------------------------------------------------------

AnimalFsmStateTurnToTarget* AnimalFsmStateTurnToTarget::Create(const char* name, AnimalFsm* machine)
{
    return Make<AnimalFsmStateTurnToTarget>(name, machine);
}

AnimalFsmStateTurnToTarget* AnimalFsmStateTurnToTarget::CreateWithRequests(const char* name, AnimalFsm* machine,
                                                                           const AnimationRequest& left,
                                                                           const AnimationRequest& right,
                                                                           const AnimationRequest& stop)
{
    AnimalFsmStateTurnToTarget* state = Create(name, machine);
    state->SetRequests(left, right, stop);
    return state;
}

// Covers the two turn clips and the stop clip; the sub-machine's start state keeps the request it
// was created with. While the state pointers are null, before Initialise or after Deinitialise, a
// request is dropped and not stored for later.
void AnimalFsmStateTurnToTarget::SetRequests(const AnimationRequest& left, const AnimationRequest& right,
                                             const AnimationRequest& stop)
{
    if (leftState)
        leftState->request = left;
    if (rightState)
        rightState->request = right;
    if (stopState)
        stopState->request = stop;
}

QMP::Quat AnimalFsmStateTurnToTarget::LookAt(const AnimalBody* animal, const QMP::Vector3& point)
{
    return AnimalFacingTowards(animal->GetCharacterPosition(), animal->GetCharacterOrientation(), point);
}

bool AnimalFsmStateTurnToTarget::Initialise()
{
    // The child pointer marks a finished build, so a second call leaves the existing machine and
    // the requests set on it alone.
    if (child)
        return true;
    AnimalBody* animal = GetAnimal();
    AnimalFsm* sub = AnimalFsm::Create(GetName(), animal);
    sub->SetStateCount(4);
    AnimalAiManager* manager = animal ? animal->aiManager : nullptr;
    // Without an animal, a manager or a state from that manager, a plain animation state takes
    // slot 0, so the three transitions leaving Start have a source either way.
    startState = manager ? manager->CreateAnimationState(sub, "Start") : nullptr;
    if (!startState)
        startState = AnimalFsmStateAnimation::Create("Start", sub);
    sub->AddState(0, startState);
    leftState = AnimalFsmStateTurnToTargetAnimation::Create("TurnLeft", sub);
    sub->AddState(1, leftState);
    rightState = AnimalFsmStateTurnToTargetAnimation::Create("TurnRight", sub);
    sub->AddState(2, rightState);
    stopState = AnimalFsmStateStopTurnAnimation::Create("Stop", sub);
    sub->AddState(3, stopState);

    struct Row {
        AnimalFsmState* from;
        AnimalFsmState* to;
        uint32_t mask;
        bool expected;
        bool interrupts;
    };
    // Each row becomes one transition guarded by one flank rule, which compares the target's flank
    // with the mask and wants the expected answer. While turning left, a point still on the left
    // repeats the clip without interrupting it; once the left test fails, the clip is interrupted
    // for Stop. A point that slips from left to right therefore leads to Stop, not straight to
    // TurnRight.
    const Row rows[7] = {
        {startState, stopState, AIMath::kAhead, true, false},
        {startState, leftState, AIMath::kLeft, true, false},
        {startState, rightState, AIMath::kRight, true, false},
        {leftState, leftState, AIMath::kLeft, true, false},
        {leftState, stopState, AIMath::kLeft, false, true},
        {rightState, rightState, AIMath::kRight, true, false},
        {rightState, stopState, AIMath::kRight, false, true},
    };
    for (int i = 0; i < 7; ++i) {
        AnimalFsmStateTransitionRuleFlank* rule = AnimalFsmStateTransitionRuleFlank::Create();
        rule->mask = rows[i].mask;
        rule->expected = rows[i].expected ? 1 : 0;
        Join(sub, rows[i].from, rows[i].to, rows[i].interrupts)->AddRule(rule);
        // Update reaches the rules through this array, so its size has to match the number of
        // rows.
        rules[i] = rule;
    }
    child = sub;
    return true;
}

// These pointers refer to parts of the child machine. They are cleared before the base teardown,
// and Update and SetRequests skip null ones.
void AnimalFsmStateTurnToTarget::Deinitialise()
{
    startState = nullptr;
    leftState = nullptr;
    rightState = nullptr;
    stopState = nullptr;
    for (AnimalFsmStateTransitionRuleFlank*& rule : rules)
        rule = nullptr;
    AnimalFsmState::Deinitialise();
}

// The point has to arrive before the sub-machine runs: the rules judge it in this same step, and a
// turn clip entered in this step reads it once, in its Enter.
int AnimalFsmStateTurnToTarget::Update(float dt)
{
    if (leftState)
        leftState->target = target;
    if (rightState)
        rightState->target = target;
    for (AnimalFsmStateTransitionRuleFlank* rule : rules)
        if (rule)
            rule->target = target;
    return AnimalFsmState::Update(dt);
}

// ---- one turn clip ------------------------------------------------------------------

AnimalFsmStateTurnToTargetAnimation* AnimalFsmStateTurnToTargetAnimation::Create(const char* name,
                                                                                 AnimalFsm* machine)
{
    return Make<AnimalFsmStateTurnToTargetAnimation>(name, machine);
}

// Both facings are fixed when the clip is entered. A target that moves during the clip changes
// wantedFacing only at the next entry, which a repeated turn clip goes through.
void AnimalFsmStateTurnToTargetAnimation::Enter(FsmState* previous)
{
    AnimalFsmStateAnimation::Enter(previous);
    if (const AnimalBody* animal = GetAnimal()) {
        entryFacing = animal->GetCharacterOrientation();
        wantedFacing = AnimalFsmStateTurnToTarget::LookAt(animal, target);
    }
}

void AnimalFsmStateTurnToTargetAnimation::Exit(FsmState* next)
{
    if (AnimalBody* animal = GetAnimal()) {
        // Compares which side the wanted facing lay on at entry with the side it lies on now. For
        // a turn from 0 towards 30 degrees, ending at 35 flips the side and the facing is set to
        // 30; ending at 25 keeps the side and the animal stays at 25, leaving the rest to a
        // further clip.
        const uint8_t before = AIMath::ClassifyOrientation(wantedFacing, entryFacing, 0.0f);
        const uint8_t now = AIMath::ClassifyOrientation(wantedFacing, animal->GetCharacterOrientation(), 0.0f);
        if (before != now)
            animal->SetCharacterOrientation(wantedFacing);
    }
    entryFacing = QMP::Quat::identity();
    wantedFacing = QMP::Quat::identity();
    AnimalFsmStateAnimation::Exit(next);
}

// ---- turning go-to ------------------------------------------------------------------

AnimalFsmStateTurnGoToTargetAndStop* AnimalFsmStateTurnGoToTargetAndStop::Create(
    const char* name, AnimalFsm* machine, const AnimationRequest& paceRequest, const AnimationRequest& stopRequest,
    const AnimationRequest& leftRequest, const AnimationRequest& rightRequest)
{
    auto* state = TAV_NEW(AnimalFsm::GetMemoryId()) AnimalFsmStateTurnGoToTargetAndStop(name, machine);
    state->Initialise();
    // The sub-states are used without null tests because Initialise has just created them. Start,
    // Stop and the turn's own stop clip all share the stop request.
    state->startState->request = stopRequest;
    state->stopState->request = stopRequest;
    state->paceState->request = paceRequest;
    state->turnState->SetRequests(leftRequest, rightRequest, stopRequest);
    return state;
}

bool AnimalFsmStateTurnGoToTargetAndStop::Initialise()
{
    if (child)
        return true;
    AnimalFsm* sub = AnimalFsm::Create(GetName(), GetAnimal());
    sub->SetStateCount(4);
    startState = AnimalFsmStateAnimation::Create("Start", sub);
    sub->AddState(0, startState);
    turnState = AnimalFsmStateTurnToTarget::Create("Turn To Target", sub);
    sub->AddState(1, turnState);
    paceState = AnimalFsmStatePaceToTargetAnimation::Create("Pace To Target", sub);
    sub->AddState(2, paceState);
    stopState = AnimalFsmStateAnimation::Create("Stop", sub);
    sub->AddState(3, stopState);

    // Start leads to the turn and the turn to pacing with no rule and no interruption. Pacing can
    // be interrupted in two ways: arrival leads to Stop, and the angle rule leads back to the
    // turn, which then returns to pacing. Stop has no transition out.
    Join(sub, startState, turnState, false);
    Join(sub, turnState, paceState, false);
    reachRule = AnimalFsmStateTransitionRuleReachedTarget::Create();
    Join(sub, paceState, stopState, true)->AddRule(reachRule);
    angleRule = AnimalFsmStateTransitionRuleTargetAngle::Create();
    Join(sub, paceState, turnState, true)->AddRule(angleRule);
    child = sub;
    return true;
}

void AnimalFsmStateTurnGoToTargetAndStop::Deinitialise()
{
    startState = nullptr;
    turnState = nullptr;
    paceState = nullptr;
    stopState = nullptr;
    reachRule = nullptr;
    angleRule = nullptr;
    AnimalFsmStateFollowPath::Deinitialise();
}

// The walk settings are handed over on entry, so values changed while the state runs reach the
// pace clip and the rules the next time it is entered.
void AnimalFsmStateTurnGoToTargetAndStop::Enter(FsmState* previous)
{
    AnimalFsmStateFollowPath::Enter(previous);
    ApplyWalkSettings(paceState, reachRule, angleRule);
}

int AnimalFsmStateTurnGoToTargetAndStop::Update(float dt)
{
    AdvancePathPoint();
    // Steering follows the current path point while arrival is measured against the final target.
    // With three points and currentPoint at 1, the turn, pace and angle rule aim at path[1], so
    // passing it does not count as arriving. Once currentPoint equals the count, or the path is
    // empty, the earlier targets stay in place.
    if (currentPoint < path.GetCount()) {
        const QMP::Vector3& point = path[currentPoint];
        if (turnState)
            turnState->target = point;
        if (angleRule)
            angleRule->target = point;
        if (paceState)
            paceState->target = point;
        if (reachRule)
            reachRule->target = target;
    }
    if (SettleAtTargetWhenFastForwarding())
        AnimalBody::ApplyAnimatedPose(GetAnimal());
    return AnimalFsmStateFollowPath::Update(dt);
}

// ---- uncurl ------------------------------------------------------------------

AnimalFsmStateUncurlAnimation* AnimalFsmStateUncurlAnimation::Create(const char* name, AnimalFsm* machine)
{
    return Make<AnimalFsmStateUncurlAnimation>(name, machine);
}

void AnimalFsmStateUncurlAnimation::Enter(FsmState* previous)
{
    AnimalFsmStateAnimation::Enter(previous);
    if (AnimalBody* animal = GetAnimal())
        animal->StopMoving();
}

void AnimalFsmStateUncurlAnimation::UprightPose(const QMP::Vector3& p, const QMP::Quat& q, float r,
                                                QMP::Vector3& outPosition, QMP::Quat& outOrientation)
{
    // Taking p as the ball's base, p + r * up is its centre, and going down by r gives the base of
    // the same ball standing upright. With p = (0, 0.5, 0), r = 0.5 and up along +x, the result is
    // (0.5, 0, 0). With up along +y, p comes back unchanged, so repeating this on each update adds
    // no drift.
    const QMP::Vector3 up = q.rotateVector(QMP::Vector3(0.0f, 1.0f, 0.0f));
    const QMP::Vector3 forward = q.rotateVector(QMP::Vector3(0.0f, 0.0f, 1.0f));
    outPosition = QMP::Vector3(p.x + r * up.x, p.y + r * up.y - r, p.z + r * up.z, 1.0f);
    // Only the ground-plane part of forward counts, which drops pitch and roll: forward along +x
    // gives a quarter turn. A forward axis with no ground-plane part gives heading 0, since
    // atan2(0, 0) is 0.
    outOrientation = YRotation(std::atan2(forward.x, forward.z));
}

int AnimalFsmStateUncurlAnimation::Update(float dt)
{
    if (AnimalBody* animal = GetAnimal()) {
        QMP::Vector3 position;
        QMP::Quat orientation;
        UprightPose(animal->GetPhysicsRootPosition(), animal->GetPhysicsRootOrientation(),
                    animal->GetCollisionSphereRadius(0), position, orientation);
        // The physics root and the character hold separate poses, so both are written; setting one
        // alone would leave the body and the skeleton apart.
        animal->SetPhysicsRootPosition(position);
        animal->SetPhysicsRootOrientation(orientation);
        AnimalBody::SetCharacterPose(animal, position, orientation);
    }
    return AnimalFsmStateAnimation::Update(dt);
}
