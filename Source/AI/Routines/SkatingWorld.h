#pragma once

// SkatingWorld: what the Skating routine reaches beyond the routine services
// (the character's network requests, parameters and random draws): the ice
// rink's pose, size and state, the character's root, support and root
// motion, the navigator with its move flags, the look at the glide target,
// the skating minigame and its zone, and the camera's framing. The program
// hands its own to the routine maker (RoutineWorlds); tests give theirs. Objects
// are only handed back to it.
//
// Main thread.

#include "QMP/Quat.h"
#include "QMP/Vector3.h"

#include <cstdint>

class DynamicObject;

class SkatingWorld {
public:
    virtual ~SkatingWorld() = default;

    // --- The rink.
    virtual bool IsDestroyed(const DynamicObject* rink) const = 0;
    virtual QMP::Vector3 GetRinkPosition(const DynamicObject* rink) const = 0;
    virtual QMP::Quat GetRinkOrientation(const DynamicObject* rink) const = 0;
    // The full size of its world bounds, and its first shape's local position.
    virtual QMP::Vector3 GetRinkSize(const DynamicObject* rink) const = 0;
    virtual QMP::Vector3 GetRinkShapeOffset(const DynamicObject* rink) const = 0;
    // The character's radar ignores the rink and its shapes let the body
    // pass onto the ice (on), or both are undone.
    virtual void SetRinkBoarded(DynamicObject* rink, bool on) = 0;

    // --- The character.
    virtual QMP::Vector3 GetRootPosition() const = 0;
    // Horizontal unit forward of the root.
    virtual QMP::Vector3 GetForward() const = 0;
    virtual bool IsStandingOn(const DynamicObject* rink) const = 0;
    // The support record says the character stands on something.
    virtual bool HasSupport() const = 0;
    // Moves and turns the character's root for this update; a positive yaw
    // (radians) turns the forward (0, 0, 1) toward (-1, 0, 0).
    virtual void AddRootOffset(const QMP::Vector3& offset, float yaw) = 0;
    virtual void SetPendingReact() = 0;
    virtual void SetAlternateCollisionFilter(bool on) = 0;
    virtual bool HasSampledEvent(int32_t value) const = 0;

    // --- The navigator (state -1 idle, 0 moving, 2 arrived).
    virtual int32_t GetNavigatorState() const = 0;
    virtual void GoTo(const QMP::Vector3& goal, const QMP::Vector3& facing, uint32_t flags) = 0;
    virtual void SetMoveFlags(uint32_t flags) = 0;
    virtual void SetDestination(const QMP::Vector3& goal, const QMP::Vector3& facing) = 0;
    virtual void UpdateNavigator(float dt) = 0;
    virtual void StopNavigator() = 0;

    // --- The look at the glide target ("Destination" interest): a handle.
    virtual uint32_t RegisterDestinationInterest(const QMP::Vector3& at) = 0;
    virtual void MoveInterest(uint32_t handle, const QMP::Vector3& at) = 0;
    virtual void UnregisterInterest(uint32_t handle) = 0;

    // --- The skating minigame (type 6), its zone and the camera.
    virtual int32_t GetActiveMinigameType() const = 0;
    virtual void StartMinigame(int32_t type, DynamicObject* rink) = 0;
    virtual void StopActiveMinigame() = 0;
    virtual void ShowZone(const QMP::Vector3& at, float radius) = 0;
    virtual void HideZone() = 0;
    // The camera frames the routine's box too while on.
    virtual void SetFramed(bool on) = 0;
};
