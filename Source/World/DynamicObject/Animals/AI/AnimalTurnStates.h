#pragma once

// Turning on the spot and getting up. The turn state plays its start clip,
// then turn-left or turn-right clips while the point stays on that side, and
// its stop clip once it no longer does; a turn clip that swings past the
// wanted facing leaves the animal exactly on it. The turning go-to state
// turns on the spot first, paces to the point, turns again whenever the
// point drifts beyond its bearing limit, and stops on arrival. The uncurl
// state keeps a ball that gets up upright with its heading.

#include "AnimalBody.h"
#include "AnimalFsmStateAnimation.h"
#include "AnimalFsmStateGoToTarget.h"
#include "QMP/Quat.h"
#include "QMP/Vector3.h"

class AnimalFsmStateTransitionRuleFlank;

class AnimalFsmStateTurnToTarget : public AnimalFsmState {
public:
    static AnimalFsmStateTurnToTarget* Create(const char* name, AnimalFsm* machine);
    static AnimalFsmStateTurnToTarget* CreateWithRequests(const char* name, AnimalFsm* machine,
                                                          const AnimationRequest& left,
                                                          const AnimationRequest& right,
                                                          const AnimationRequest& stop);
    using AnimalFsmState::AnimalFsmState;
    void SetRequests(const AnimationRequest& left, const AnimationRequest& right, const AnimationRequest& stop);

    // The turn about the vertical that points the animal's +z along the
    // ground-plane direction to the point; its current facing for a point
    // straight above or below, or one not set.
    static QMP::Quat LookAt(const AnimalBody* animal, const QMP::Vector3& point);

    // "Start" 0 (the species' idle), "TurnLeft" 1, "TurnRight" 2, "Stop" 3
    // and the seven flank transitions.
    bool Initialise() override;
    void Deinitialise() override;
    // The point goes to the turn clips and the rules, then the sub-machine.
    int Update(float dt) override;

    AnimalFsmState* startState = nullptr;
    class AnimalFsmStateTurnToTargetAnimation* leftState = nullptr;
    class AnimalFsmStateTurnToTargetAnimation* rightState = nullptr;
    AnimalFsmStateStopTurnAnimation* stopState = nullptr;
    AnimalFsmStateTransitionRuleFlank* rules[7] = {};
    QMP::Vector3 target = AnimalUnsetPoint();
};

class AnimalFsmStateTurnToTargetAnimation : public AnimalFsmStateAnimation {
public:
    static AnimalFsmStateTurnToTargetAnimation* Create(const char* name, AnimalFsm* machine);
    using AnimalFsmStateAnimation::AnimalFsmStateAnimation;
    void Enter(FsmState* previous) override;
    // A turn whose side of the wanted facing changed since entry crossed
    // it: the facing is set exactly on it.
    void Exit(FsmState* next) override;

    QMP::Vector3 target = AnimalUnsetPoint();
    QMP::Quat entryFacing = QMP::Quat::identity();
    QMP::Quat wantedFacing = QMP::Quat::identity();
};

class AnimalFsmStateTurnGoToTargetAndStop : public AnimalFsmStateFollowPath {
public:
    static AnimalFsmStateTurnGoToTargetAndStop* Create(const char* name, AnimalFsm* machine,
                                                       const AnimationRequest& paceRequest,
                                                       const AnimationRequest& stopRequest,
                                                       const AnimationRequest& leftRequest,
                                                       const AnimationRequest& rightRequest);
    using AnimalFsmStateFollowPath::AnimalFsmStateFollowPath;
    bool Initialise() override;
    void Deinitialise() override;
    // Stride, stopping distance and bearing limit reach the sub-states and
    // rules (turnAngleLimit, paceDistance, paceDuration, reachRadius).
    void Enter(FsmState* previous) override;
    int Update(float dt) override;

    AnimalFsmStateAnimation* startState = nullptr;
    AnimalFsmStateTurnToTarget* turnState = nullptr;
    AnimalFsmStatePaceToTargetAnimation* paceState = nullptr;
    AnimalFsmStateAnimation* stopState = nullptr;
    AnimalFsmStateTransitionRuleReachedTarget* reachRule = nullptr;
    AnimalFsmStateTransitionRuleTargetAngle* angleRule = nullptr;
};

class AnimalFsmStateUncurlAnimation : public AnimalFsmStateAnimation {
public:
    static AnimalFsmStateUncurlAnimation* Create(const char* name, AnimalFsm* machine);
    using AnimalFsmStateAnimation::AnimalFsmStateAnimation;
    // Stops the body.
    void Enter(FsmState* previous) override;
    // Rights the body before the clip's update.
    int Update(float dt) override;

    // The upright pose of a ball of radius r at p with orientation q: p
    // moved by r along the body's up and down by r, turned about the
    // vertical to the heading of its forward axis.
    static void UprightPose(const QMP::Vector3& p, const QMP::Quat& q, float r, QMP::Vector3& outPosition,
                            QMP::Quat& outOrientation);
};
