#pragma once

// TrampolineWorld: what the Trampoline routine reads from and does to the
// world outside the director: the character's network, body, root motion and
// navigator, the trampolines and the other loose objects, the trampoline
// minigame, strike trails, game events and random draws. The program
// hands the Tumbo's to the routine maker (RoutineWorlds); tests give their own.
// Objects are only handed back to it, so a world may answer for any pointer
// it was given. Without a world the routine has no trampoline and ends.
//
// Main thread.

#include "QMP/Quat.h"
#include "QMP/Vector3.h"

#include <cstdint>

class DynamicObject;

// A move or a get-on of the trampoline data: its name and the network's
// index for it.
struct TrampolineMove {
    const char* name = "";
    int32_t kinetraIndex = 0;
};
struct TrampolineGetOn {
    int32_t kinetraIndex = 0;
    float distance = 0.0f;
};

// The world bounds of a trampoline's main actor, and its up axis.
struct TrampolineShape {
    QMP::Vector3 centre;
    QMP::Vector3 halfExtents;
    QMP::Vector3 up{0.0f, 1.0f, 0.0f, 0.0f};
    float Top() const { return centre.y + halfExtents.y; }
};

class TrampolineWorld {
public:
    // The main network's flag sets.
    enum FlagSet : int32_t { kMainSet = 0, kDestinationSet, kSourceSet, kUnionSet };

    virtual ~TrampolineWorld() = default;

    // --- The character's network.
    virtual bool HasFlag(FlagSet set, uint32_t flag) const = 0;
    virtual void Broadcast(const char* request, bool set) = 0;
    virtual void SetControlParameter(const char* name, float value) = 0;
    virtual float GetControlParameter(const char* name) const = 0;
    // The node's sync-event position; false when the node is not active.
    virtual bool GetNodeSyncPosition(const char* node, float* position) const = 0;
    virtual bool IsNodeActive(const char* node) const = 0;
    // The switch's first input, or that node's own first input when it has
    // inputs: its sync-event position, false when that node is not active.
    virtual bool GetSwitchInputPosition(const char* switchNode, float* position) const = 0;

    // --- The character.
    // The body's position and velocity (w 1 and 0).
    virtual QMP::Vector3 GetPosition() const = 0;
    virtual QMP::Vector3 GetVelocity() const = 0;
    // The character controller's position (the root the character mirrors).
    virtual QMP::Vector3 GetRootPosition() const = 0;
    // The root's horizontal unit forward.
    virtual QMP::Vector3 GetForward() const = 0;
    // The character controller's last rotation step.
    virtual QMP::Quat GetLastRotationStep() const = 0;
    // The root-to-foot distance.
    virtual float GetLegLength() const = 0;
    // The vertical component of the unit vector from the hip to the upper spine.
    virtual float GetTorsoUprightness() const = 0;
    // Tracker 0 left hand, 1 right hand, 2 left ankle, 3 right ankle.
    virtual QMP::Vector3 GetTrackerPosition(int32_t tracker) const = 0;
    // The character stands on the object's main actor.
    virtual bool IsStandingOn(const DynamicObject* object) const = 0;
    virtual void AddRootOffset(const QMP::Vector3& offset, float yaw) = 0;
    // The root offset, and the body goes with it whatever it plays.
    virtual void AddCarriedRootOffset(const QMP::Vector3& offset, float yaw) = 0;
    // The body moved, the root with it, so that its hips are at the point.
    virtual void PlaceHips(const QMP::Vector3& hips) = 0;
    // The character sends "React" at its next update.
    virtual void SetPendingReact() = 0;
    virtual void SetAlternateCollisionFilter(bool on) = 0;
    virtual int32_t CountAttachedBalloons() const = 0;
    virtual bool IsCompetencyPotionActive() const = 0;
    // The main camera's horizontal unit facing.
    virtual QMP::Vector3 GetCameraFacing() const = 0;
    virtual float GetGravityY() const = 0;

    // --- The navigator (state -1 idle, 0 moving, 2 arrived).
    virtual int32_t GetNavigatorState() const = 0;
    virtual void GoTo(const QMP::Vector3& goal, const QMP::Vector3& facing, uint32_t flags) = 0;
    virtual void SetDestination(const QMP::Vector3& goal, const QMP::Vector3& facing) = 0;
    virtual void UpdateNavigator(float dt) = 0;
    virtual void StopNavigator() = 0;

    // --- Trampolines and the other loose objects.
    virtual int32_t GetTrampolineCount() const = 0;
    virtual DynamicObject* GetTrampoline(int32_t index) const = 0;
    virtual int32_t GetObjectCount() const = 0;
    virtual DynamicObject* GetObject(int32_t index) const = 0;
    virtual QMP::Vector3 GetObjectPosition(const DynamicObject* object) const = 0;
    // Its interest (if it has one) gets its attention reset.
    virtual void ResetAttention(DynamicObject* object) = 0;
    virtual bool IsDestroyed(const DynamicObject* object) const = 0;
    // The object's uses have run out: it breaks once its destroy lifespan
    // is over.
    virtual bool IsUsedUp(const DynamicObject* object) const = 0;
    virtual bool IsPlacementObject(const DynamicObject* object) const = 0;
    virtual bool IsBeingInteractedWith(const DynamicObject* object) const = 0;
    virtual const char* GetObjectName(const DynamicObject* object) const = 0;
    // False without a main actor.
    virtual bool GetShape(const DynamicObject* trampoline, TrampolineShape* out) const = 0;
    virtual float GetInnerRadius(const DynamicObject* trampoline) const = 0;
    virtual float GetOuterRadius(const DynamicObject* trampoline) const = 0;
    virtual float GetBounceHeight(const DynamicObject* trampoline) const = 0;
    virtual void SetCollisionMode(DynamicObject* trampoline, bool frame, bool mat, bool radarVisible,
                                  bool shared) = 0;
    // A mat oscillation at a world point (the world takes it into the
    // trampoline's frame).
    virtual void BeginBounce(DynamicObject* trampoline, float strength, float period, const QMP::Vector3& point) = 0;
    virtual void CaptureRestPosition(DynamicObject* trampoline) = 0;
    virtual void PlayAudioEvent(DynamicObject* object, const char* event) = 0;
    // Interests: a handle, 0 for none.
    virtual uint32_t RegisterObjectInterest(DynamicObject* object) = 0;
    virtual void UnregisterInterest(uint32_t handle) = 0;

    // --- The trampoline minigame (type 3) and the trampoline's training.
    virtual int32_t GetActiveMinigameType() const = 0;
    virtual void StartMinigame(int32_t type, DynamicObject* trampoline) = 0;
    virtual bool GetGetOnForMastery(const DynamicObject* trampoline, TrampolineGetOn* out) const = 0;
    virtual float GetLateralBounceStrength(const DynamicObject* trampoline) const = 0;
    virtual float GetLateralBounceNoise(const DynamicObject* trampoline) const = 0;
    virtual bool PickItemMove(const DynamicObject* trampoline, TrampolineMove* out) = 0;
    virtual bool PickGeneralMove(const DynamicObject* trampoline, TrampolineMove* out) = 0;
    // The move the trampoline's next unlock names, when its highest unlock
    // level is one above its training sessions.
    virtual bool FindMasteryMove(const DynamicObject* trampoline, TrampolineMove* out) const = 0;

    // --- Strike trails on a tracker (0 gold, 1 blue); null: none was made.
    virtual void* StartTrail(int32_t colour, float duration, int32_t tracker) = 0;
    virtual void AddTrailPoint(void* trail, const QMP::Vector3& position) = 0;
    virtual void StopTrail(void* trail) = 0;

    // --- Random draws (a source tests seed): 0..1 and -1..1.
    virtual float RandomFloat() = 0;
    virtual float RandomFloatSigned() = 0;
};
