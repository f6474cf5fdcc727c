#pragma once

// FightingWorld: everything the fighting routines read from and do to the
// world outside the director: the character's network, joint trackers, root
// motion and navigator, the active minigame, the fight moves and the
// objects fought. The program hands the Tumbo's to the routine maker
// (RoutineWorlds); tests give their own. Objects are only handed back to it, so a
// world may answer for any pointer it was given.
//
// Main thread.

#include "QMP/Vector3.h"

#include <cmath>
#include <cstdint>

class DynamicObject;

// One martial-arts move: the punch-bag move record and the values the
// network cache fills in per variation (normal and jump).
struct FightMove {
    struct Variation {
        QMP::Vector3 strikeOffset; // striking joint from the root at the strike frame
        float strikeTime = 0.0f;   // seconds to the strike frame
        float lungeWindow = 0.0f;  // seconds of the lunge window
    };
    const char* name = "";
    int32_t networkIndex = 0;
    // 0/1 left/right hand, 2/3 toe, 4/5 knee, 6/7 elbow, 8 head.
    int32_t joint = 0;
    bool punchbagMove = false;
    bool dummyMove = false;
    bool dynamicObjectMove = false;
    bool qualityMove = false;
    float minSkillLevel = 0.0f;
    float maxSkillLevel = 1.0f;
    float slideAmount = 0.0f;
    float jumpSlideAmount = 0.0f;
    const char* unlockName = "";
    bool hasJump = false;
    bool unlocked = false;
    Variation normal;
    Variation jump;
};

// What the routines read of the object they fight (its hittable component),
// once a frame: its shape and its motion estimate.
struct FightTargetShape {
    QMP::Vector3 centreOfMass;    // Pc, w 1
    QMP::Vector3 boundsCentre;    // Cb, w 1
    QMP::Vector3 axes[3];         // the world axes X, Y, Z
    QMP::Vector3 halfExtents;     // ex, ey, ez along them
    // The motion estimate (false: the object has none and stays where its
    // centre of mass is).
    bool moving = false;
    QMP::Vector3 velocity;
    QMP::Vector3 acceleration;

    // The body's point after `frames` frames of dt under constant
    // acceleration, with its y at `height` above the centre of mass (a NaN
    // height: the point itself).
    QMP::Vector3 PredictedPoint(int32_t frames, float dt, float height) const
    {
        if (!moving)
            return centreOfMass;
        const float t = static_cast<float>(frames) * dt;
        QMP::Vector3 point = centreOfMass + velocity * t + acceleration * (0.5f * t * t);
        if (!std::isnan(height))
            point.y = centreOfMass.y + height;
        point.w = 1.0f;
        return point;
    }
};

class FightingWorld {
public:
    enum FlagSet : int32_t { kMainSet = 0, kDestinationSet, kUnionSet };

    virtual ~FightingWorld() = default;

    // --- The character's network.
    virtual bool HasFlag(FlagSet set, uint32_t flag) const = 0;
    // A sampled event with this user value this frame; its weight in *weight.
    virtual bool HasSampledEvent(int32_t value, float* weight) const = 0;
    virtual void Broadcast(const char* request) = 0;
    virtual void SetControlParameter(const char* name, float value) = 0;
    // The node's fractional time (or sync-event position); false when the
    // node is not active.
    virtual bool GetNodeTime(const char* node, float* time) const = 0;
    virtual void RequestDrive(uint32_t modeBit) = 0;
    // The impulse the radar takes as a knock (TumboRadar's second threshold).
    virtual void SetRadarKnockThreshold(float impulse) = 0;

    // --- The character's body.
    virtual QMP::Vector3 GetRootPosition() const = 0;
    // Horizontal unit forward.
    virtual QMP::Vector3 GetForward() const = 0;
    // Joint tracker 0 left hand, 1 right hand, 2 left foot, 3 right foot, 4 head.
    virtual void GetTracker(int32_t tracker, QMP::Vector3* position, QMP::Vector3* velocity) const = 0;
    // Whether the character's rig shape belongs to the rig part of that name.
    virtual bool IsRigPart(const void* characterShape, const char* partName) const = 0;
    virtual void SetRootMotion(const QMP::Vector3& offset, float duration) = 0;
    virtual void ClearRootMotion() = 0;
    // The player holds the character.
    virtual bool IsCharacterHeld() const = 0;
    // A consumable effect's time left (0: not running).
    virtual float GetConsumableTimeLeft(int32_t effect) const = 0;

    // --- The navigator.
    virtual bool IsNavigatorIdle() const = 0;
    virtual void GoTo(const QMP::Vector3& goal, const QMP::Vector3& facing, uint32_t moveFlags) = 0;
    virtual void SetDestination(const QMP::Vector3& goal, const QMP::Vector3& facing) = 0;
    virtual void SetMoveFlags(uint32_t moveFlags) = 0;
    virtual void UpdateNavigator(float dt) = 0;
    virtual void StopNavigator() = 0;

    // --- The active minigame (0 none, 1 punch bag, 2 dummy).
    virtual int32_t GetActiveMinigame() const = 0;
    virtual bool IsInsideMinigameZone(const QMP::Vector3& position) const = 0;
    virtual QMP::Vector3 GetMinigameZoneCentre() const = 0;
    virtual float GetMinigameZoneRadius() const = 0;
    // The skill in [0, 1]: the minigame's competency, or the best competency
    // of the player's dummy training items.
    virtual float GetCompetency() const = 0;
    // Whether the coming strike may be a quality move (the minigame says so).
    virtual bool IsQualityStrikeAllowed() const = 0;
    // With the minigame's quality strike due: the unlock the coming strike
    // must give (the target item's next unlock when its highest unlock level
    // is one above its training sessions); null or empty when none.
    virtual const char* GetForcedUnlock() const = 0;
    // A strike landed while the routine's minigame runs (1 punch bag, 2
    // dummy): the minigame counts it at the point, struck along the
    // direction; answers its strike count.
    virtual int32_t OnMinigameStrike(int32_t type, DynamicObject* target, const QMP::Vector3& point,
                                     const QMP::Vector3& direction, const FightMove& move) = 0;
    virtual void StartMinigame(int32_t type) = 0;
    virtual void StopActiveMinigame() = 0;

    // --- The moves: the table, `*count` moves in a row (null when none).
    virtual FightMove* GetMoves(int32_t* count) = 0;
    int32_t GetMoveCount()
    {
        int32_t count = 0;
        GetMoves(&count);
        return count;
    }
    // Null outside the table.
    FightMove* GetMove(int32_t index)
    {
        int32_t count = 0;
        FightMove* moves = GetMoves(&count);
        return moves && index >= 0 && index < count ? moves + index : nullptr;
    }
    virtual bool IsMoveUnlocked(const FightMove& move) const = 0;
    // The move's unlock is a training unlock for the target item.
    virtual bool IsTrainingUnlockForTarget(const FightMove& move) const = 0;

    // --- Objects.
    virtual bool IsDestroyed(const DynamicObject* object) const = 0;
    // The hittable component is there and enabled.
    virtual bool IsHittableEnabled(const DynamicObject* object) const = 0;
    // -1 when no destruction countdown runs.
    virtual float GetDestroyCountdown(const DynamicObject* object) const = 0;
    virtual bool IsPlacementObject(const DynamicObject* object) const = 0;
    virtual bool IsBeingInteractedWith(const DynamicObject* object) const = 0;
    virtual int32_t CountBalloons(const DynamicObject* object) const = 0;
    // The hittable component's position (the punch bag's handle for a bag).
    virtual QMP::Vector3 GetObjectPosition(const DynamicObject* object) const = 0;
    virtual float GetBoundsBottom(const DynamicObject* object) const = 0;
    virtual float GetObjectUsage(const DynamicObject* object) const = 0;
    virtual void GetTargetShape(const DynamicObject* object, FightTargetShape* out) const = 0;
    // The component's per-frame motion estimate and its reset.
    virtual void UpdateTargetMotion(DynamicObject* object, float dt) = 0;
    virtual void ResetTargetMotion(DynamicObject* object) = 0;
    // Contact reporting, the look-at interest and the radar's tracked and
    // ignored marks, on or off together.
    virtual void SetTargeted(DynamicObject* object, bool on) = 0;
    virtual void SetNavigationFlag(DynamicObject* object, bool on) = 0;
    virtual bool GetNavigationFlag(const DynamicObject* object, bool* flag) const = 0;
    // The struck object gets the impulse (a rigid dynamic body), plays its
    // attack collision sound and keeps the hit record.
    virtual void StrikeObject(DynamicObject* target, const void* otherShape, const void* characterShape,
                              const QMP::Vector3& impulse, const QMP::Vector3& normal,
                              const QMP::Vector3& position) = 0;
    // The durability impact of the recorded hit and the end of the player's
    // touch interactions with the target.
    virtual void OnStrikeLanded(DynamicObject* target, bool endInteractions) = 0;
    virtual const char* GetSpecificationName(const DynamicObject* object) const = 0;
    virtual const char* GetObjectName(const DynamicObject* object) const = 0;
    virtual void PlayImpactSound(bool quality) = 0;

    // --- The strike trail of a quality move: started at a point in a colour
    // (0 gold: the strike unlocks something; 1 blue), extended, stopped.
    // Null: no trail was made.
    virtual void* StartTrail(int32_t colour, const QMP::Vector3& position) = 0;
    virtual void AddTrailPoint(void* trail, const QMP::Vector3& position) = 0;
    virtual void StopTrail(void* trail) = 0;
};
