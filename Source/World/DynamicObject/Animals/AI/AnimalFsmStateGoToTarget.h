#pragma once

// Walking. Animals walk by playing a looping pace clip whose trajectory
// carries them forward while a state steers the character towards a point.
// The go-to state holds a target point (drawn from a target volume on entry
// when it has one); the path follower holds the path's corner points and
// decides when one counts as passed; the pace states steer while the clip
// plays; the two composites put them together: pace then stop, or start,
// pace, stop to turn when the next point lies too far to the side, and stop.

#include "AnimalFsmStateAnimation.h"
#include "QMP/Vector3.h"
#include "TavArray.h"

class AnimalFsmStateTransitionRuleAnimationStateFlags;
class AnimalFsmStatePaceToTargetAnimation;
class AnimalFsmStateTransitionRuleReachedTarget;
class AnimalFsmStateTransitionRuleTargetAngle;
class TargetVolume;

class AnimalFsmStateGoToTarget : public AnimalFsmState {
public:
    AnimalFsmStateGoToTarget(const char* name, AnimalFsm* machine);
    // With a volume: the target becomes a uniform point inside it.
    void Enter(FsmState* previous) override;
    // The child machine's update; 1 without one.
    int Update(float dt) override;
    // The target becomes unset.
    void Exit(FsmState* next) override;

    TargetVolume* volume = nullptr;
    QMP::Vector3 target;
};

class AnimalFsmStateFollowPath : public AnimalFsmStateGoToTarget {
public:
    AnimalFsmStateFollowPath(const char* name, AnimalFsm* machine);
    // 0 while the path is empty; else the child machine's update.
    int Update(float dt) override;
    // The current point restarts at 0; the path stays.
    void Exit(FsmState* next) override;

    // Appends a point and makes it the target (so a whole path leaves the
    // final point as the target).
    void AppendPoint(const QMP::Vector3& point);
    // Point i, or the last one past the end; false for an empty path.
    bool GetPoint(uint32_t i, QMP::Vector3& outPoint) const;
    // Target unset, path emptied (the current index stays).
    void ResetPath();
    // Once the animal is within the pace distance of the current point, the
    // point counts as passed when the animal's turning circle reaches the
    // line of the next segment: at most one point per call, never past the
    // final point.
    void AdvancePathPoint();
    // The point AdvancePathPoint makes current for a path of `count` points
    // (current or the one after it).
    static uint32_t NextPathPoint(const QMP::Vector3* points, uint32_t count, uint32_t current, float paceDistance,
                                  const AnimalBody& animal);
    uint32_t GetPointCount() const { return path.GetCount(); }

    TavArray<QMP::Vector3> path;
    uint32_t currentPoint = 0;
    float turnAngleLimit = 0.0f;
    float paceDistance = 0.0f;
    float paceDuration = 0.0f;
    float reachRadius = 0.0f;

protected:
    // The walking composites' entry: their pace clip, reach rule and turn
    // rule take this state's settings (each may be null).
    void ApplyWalkSettings(AnimalFsmStatePaceToTargetAnimation* pace, AnimalFsmStateTransitionRuleReachedTarget* reach,
                           AnimalFsmStateTransitionRuleTargetAngle* angle) const;
    // While the world fast-forwards to settle a scene, the walk ends at its
    // target at once: true when the animal was put there.
    bool SettleAtTargetWhenFastForwarding();
};

// The pace clip, turning the animal towards its target while it plays: a
// quarter turn per turn time, never past the target direction.
class AnimalFsmStatePaceToTargetAnimation : public AnimalFsmStateAnimation {
public:
    static AnimalFsmStatePaceToTargetAnimation* Create(const char* name, AnimalFsm* machine);
    AnimalFsmStatePaceToTargetAnimation(const char* name, AnimalFsm* machine);
    int Update(float dt) override;

    // The time a quarter turn takes at a horizontal distance: the pace
    // duration, shortened in proportion below one pace distance. 0 (no
    // turning) for a zero distance or duration.
    static float TurnTime(float distance, float paceDistance, float paceDuration);
    // Radians from the forward direction to a horizontal direction, negative
    // when (forward x up) . direction < 0.
    static float SignedAngle(const QMP::Vector3& forward, const QMP::Vector3& direction);
    // The turn of one step (positive: about +y), at most the angle left.
    static float TurnStep(const QMP::Vector3& forward, const QMP::Vector3& direction, float dt, float turnTime);
    // One step's turn of the animal towards a set target over the ground.
    static void SteerTowards(AnimalBody& animal, const QMP::Vector3& target, float dt, float paceDistance,
                             float paceDuration);

    float paceDistance = 0.0f;
    float paceDuration = 0.0f;
    QMP::Vector3 target;
};

// The pace clip started with the bearing to the target (degrees) as its
// first control parameter.
class AnimalFsmStatePaceToTargetBearingAnimation : public AnimalFsmStatePaceToTargetAnimation {
public:
    static AnimalFsmStatePaceToTargetBearingAnimation* Create(const char* name, AnimalFsm* machine);
    using AnimalFsmStatePaceToTargetAnimation::AnimalFsmStatePaceToTargetAnimation;
    void Enter(FsmState* previous) override;
    // Degrees from the forward direction to the full 3D direction to the
    // target, signed as SignedAngle; a zero or unset direction gives 90.
    static float Bearing(const QMP::Vector3& forward, const QMP::Vector3& toTarget);
};

// "PaceToTarget" until the final point is reached, then "Stop".
class AnimalFsmStateGoToTargetNoTurning : public AnimalFsmStateFollowPath {
public:
    static AnimalFsmStateGoToTargetNoTurning* Create(const char* name, AnimalFsm* machine,
                                                     const AnimationRequest& paceRequest, float paceDistance,
                                                     float paceDuration, float reachRadius);
    using AnimalFsmStateFollowPath::AnimalFsmStateFollowPath;
    bool Initialise() override;
    void Deinitialise() override;
    void Enter(FsmState* previous) override;
    int Update(float dt) override;

    AnimalFsmStatePaceToTargetAnimation* paceState = nullptr;
    AnimalFsmStateTransitionRuleReachedTarget* reachRule = nullptr;
};

// "Start", "Pace To Target", "Stop To Turn" when the current point lies
// beyond the turn-angle limit (only once the pace clip really plays), and
// "Stop" at the final point.
class AnimalFsmStateBearingGoToTargetAndStop : public AnimalFsmStateFollowPath {
public:
    static AnimalFsmStateBearingGoToTargetAndStop* Create(const char* name, AnimalFsm* machine,
                                                          const AnimationRequest& paceRequest,
                                                          const AnimationRequest& startStopRequest);
    using AnimalFsmStateFollowPath::AnimalFsmStateFollowPath;
    bool Initialise() override;
    void Deinitialise() override;
    void Enter(FsmState* previous) override;
    int Update(float dt) override;

    AnimalFsmStatePaceToTargetBearingAnimation* paceState = nullptr;
    AnimalFsmStateAnimation* startState = nullptr;
    AnimalFsmStateAnimation* stopState = nullptr;
    AnimalFsmStateAnimation* stopToTurnState = nullptr;
    AnimalFsmStateTransitionRuleAnimationStateFlags* flagsRule = nullptr;
    AnimalFsmStateTransitionRuleReachedTarget* reachRule = nullptr;
    AnimalFsmStateTransitionRuleTargetAngle* angleRule = nullptr;
};
