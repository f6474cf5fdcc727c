#pragma once

// What a projectile asks of the character it flies at. The player character
// sits above the world, so it implements this interface and hands itself to
// the world (ProjectileComponent::SetWorldTarget); tests give a recording
// one. Requests and control parameters are named as in the character's
// main network ("DeflectLeft", "ControlParameters|DeflectUDLeft"); the
// character resolves the names through its network's tables.
//
// Main thread only, inside the world's physics sub-step.

#include "QMP/Quat.h"
#include "QMP/Vector3.h"

#include <cstdint>

class DynamicObject;
class ProjectileComponent;

class ProjectileTarget {
public:
    // The main network's node flags a deflection reads, as bits.
    enum Flag : uint32_t {
        kFlagNoAnimation = 1u << 0,
        kFlagFollowAnimation = 1u << 1,
        kFlagDeflectLeft = 1u << 2,
        kFlagDeflectRight = 1u << 3,
        kFlagDeflectIdle = 1u << 4,
        kFlagDeflectPassive = 1u << 5,
        kFlagDeflectSpecial = 1u << 6,
        kFlagDeflectSkilled = 1u << 7,
        kFlagDeflectSkilledLeft = 1u << 8,
        kFlagDeflectSkilledRight = 1u << 9,
    };
    // The main set (the active states), the set of the states transitions
    // are heading to, and their union.
    enum FlagSet : int32_t { kFlagSetMain = 0, kFlagSetDestination = 1, kFlagSetUnion = 2 };
    // The character's joint trackers a projectile reads.
    enum Tracker : int32_t { kTrackerHip = 0, kTrackerSpineHigh = 1 };

    virtual ~ProjectileTarget() = default;

    // The root (world; the orientation's z axis is the facing).
    virtual QMP::Vector3 GetRootPosition() const = 0;
    virtual QMP::Quat GetRootOrientation() const = 0;
    // A joint tracker's world position and orientation.
    virtual QMP::Vector3 GetTrackerPosition(Tracker tracker) const = 0;
    virtual QMP::Quat GetTrackerOrientation(Tracker tracker) const = 0;
    // The hip tracker's averaged velocity (m/s, world).
    virtual QMP::Vector3 GetHipAveragedVelocity() const = 0;
    // One of the network's flag sets, as Flag bits.
    virtual uint32_t GetNetworkFlags(FlagSet set) const = 0;
    // Whether this frame's sampled events hold one with that user data.
    virtual bool HasSampledEvent(uint32_t userData) const = 0;
    // Sends the request to the main network; true when a node handled it.
    virtual bool BroadcastRequest(const char* request) = 0;
    virtual float GetControlParameter(const char* name) const = 0;
    virtual void SetControlParameter(const char* name, float value) = 0;
    // Standing on a supporting body.
    virtual bool HasStandingSupport() const = 0;
    // Pushes along `direction` (its length does not matter) with a strength
    // the impulse queue lowers by `rate` per second; body part -1: the
    // whole body.
    virtual void ApplyImpulseOverTime(const QMP::Vector3& direction, float strength, float rate, int32_t bodyPart) = 0;
    // The Projectile interest (kind 4) of the interest director, with the
    // component as its subject; the answer is given back to unregister.
    virtual void* RegisterProjectileInterest(ProjectileComponent* component, float priority) = 0;
    virtual void UnregisterInterest(void* interest) = 0;
    // The radar's tracking and ignoring of an object.
    virtual void SetRadarTracked(DynamicObject* object, bool on) = 0;
    virtual void SetRadarIgnored(DynamicObject* object, bool on) = 0;
};
