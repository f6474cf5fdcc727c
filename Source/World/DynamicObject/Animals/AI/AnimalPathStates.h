#pragma once

// Where the walks go. The path-finding state asks the world for a walk
// over the navigation mesh to its target, hands the corner points to its
// mover (a path follower it owns and runs itself) and asks again at its
// refresh period, so the walk follows things that move. Going to the Tumbo
// aims a stand-off distance from the character on the animal's side;
// scuttling plays a stop clip and then runs from a threat; the teleport
// puts the animal back in a volume as it is left.

#include "AnimalFsmStateGoToTarget.h"
#include "Audio/IntervalTimer.h"

#include <cstdint>

class AnimalWorldEntity;
class TargetVolume;

class AnimalFsmStateGoToTargetPathfinding : public AnimalFsmStateGoToTarget {
public:
    // Corner points a path may hold; a longer walk is cut there and found
    // again at the next refresh.
    static constexpr uint32_t kMaxPathPoints = 32;

    // The mover becomes the state's own (it is in no machine's table).
    static AnimalFsmStateGoToTargetPathfinding* Create(const char* name, AnimalFsm* machine,
                                                       AnimalFsmStateFollowPath* mover);
    AnimalFsmStateGoToTargetPathfinding(const char* name, AnimalFsm* machine, AnimalFsmStateFollowPath* mover);
    ~AnimalFsmStateGoToTargetPathfinding() override;

    // Path at once, the mover entered, the refresh timer started.
    void Enter(FsmState* previous) override;
    // 1 when the mover's own timer elapses or the mover finishes; a new
    // path each time the refresh timer elapses.
    int Update(float dt) override;
    // The mover is left and its path dropped.
    void Exit(FsmState* next) override;

    // A fresh path to the target for the mover; a first point the animal
    // already stands on (within the mover's reach, ground plane) is
    // skipped unless it is the only one.
    void UpdatePath();
    // The points UpdatePath gives the mover for a walk to `target`, written
    // from outPoints[0] (room for kMaxPathPoints); how many.
    static uint32_t FindPathPoints(AnimalBody& animal, const QMP::Vector3& target, float reachRadius,
                                   QMP::Vector3* outPoints);

    AnimalFsmStateFollowPath* mover;
    IntervalTimer pathRefresh;
};

class AnimalFsmStateGoToTumbo : public AnimalFsmStateGoToTargetPathfinding {
public:
    static constexpr float kStandOff = 1.5f;
    static AnimalFsmStateGoToTumbo* Create(AnimalFsm* machine, AnimalFsmStateFollowPath* mover);
    using AnimalFsmStateGoToTargetPathfinding::AnimalFsmStateGoToTargetPathfinding;
    void Enter(FsmState* previous) override;
    // The target follows the character every step.
    int Update(float dt) override;

    // The character's position moved the stand-off towards the animal's
    // root; false (target kept) without a character.
    bool AimAtCharacter();

    float standOff = kStandOff;
};

class AnimalFsmStateScuttle : public AnimalFsmState {
public:
    // A child machine holding "Stop" at 0; SetUp gives the rest.
    static AnimalFsmStateScuttle* Create(const char* name, AnimalFsm* machine);
    static void SetUp(AnimalFsmStateScuttle* state, const AnimationRequest& stopRequest, AnimalFsmStateGoToTarget* mover);
    using AnimalFsmState::AnimalFsmState;
    bool Initialise() override;
    void Enter(FsmState* previous) override;
    // Re-aims while "Stop" plays; 1 once the mover has ended.
    int Update(float dt) override;

    // The mover's target: the flee distance from the character's position,
    // away from the threat.
    void Aim();

    AnimalFsmStateGoToTarget* mover = nullptr;
    AnimalFsmStateAnimation* stopState = nullptr;
    float fleeDistance = 0.0f;
    const AnimalWorldEntity* threat = nullptr;
};

class AnimalFsmStateTeleport : public AnimalFsmState {
public:
    static AnimalFsmStateTeleport* Create(const char* name, AnimalFsm* machine);
    using AnimalFsmState::AnimalFsmState;
    // Without a volume nothing moves; with one the animal stops and stands
    // at a random point of it with its orientation.
    void Exit(FsmState* next) override;

    TargetVolume* volume = nullptr;
};
