#pragma once

// The Tumbo's hands tied to what they hold: each hold is a joint from one
// part of the behaviour body (a limb's part) to the actor of an object's
// grab point, known by a handle with a generation, so that a handle of a
// hold already released finds nothing.
//
// While any hand holds, the body's parts may spin as fast as they are
// swung, and a swung hold gives the rig's articulation more solver passes;
// both go back to what they were when the last hold is released, on the
// body they were raised on only.
//
// Main thread, while the scene does not step.

#include "QMP/Vector3.h"

#include <cstdint>
#include <vector>

class Tumbo;

namespace platform::physics {
class D6Joint;
class RigidActor;
class Shape;
} // namespace platform::physics

namespace SR {
class Body;
} // namespace SR

class TumboHandHolds {
public:
    // A free-rotation hold pins the part where it is on the object and
    // lets it turn freely; a free-twist hold ties the part's end (the limb's
    // end frame on a limb's end part, a hand's palm; else its origin, with
    // its first shape's axes, moved down) to the grab point (moved along its x
    // axis) and lets it turn about its twist axis only.
    enum class Kind : uint8_t { FreeRotation, FreeTwist };
    struct Hold {
        int32_t limb = 0;
        int32_t part = -1; // the limb's part as the behaviour body numbers it
        Kind kind = Kind::FreeRotation;
        float partOffsetDown = 0.0f; // metres, free twist only
        float objectOffsetX = 0.0f;  // metres, free twist only
    };

    TumboHandHolds() = default;
    TumboHandHolds(const TumboHandHolds&) = delete;
    TumboHandHolds& operator=(const TumboHandHolds&) = delete;

    // Ties the hold's part to `held`, the actor of the grab point's shape
    // `heldShape`: its handle, or 0 when the Tumbo has no behaviour body,
    // the body no such part, there is no held actor or no physics.
    uint32_t Create(const Tumbo& tumbo, const Hold& hold, platform::physics::RigidActor* held,
                    const platform::physics::Shape& heldShape);
    // Releases a hold; a handle of a hold already gone is ignored. The last
    // one released lowers the raised limits when `current` is still the body
    // they were raised on.
    void Release(uint32_t handle, const Tumbo* current);
    void ReleaseAll(const Tumbo* current);
    // Where the hold's joint is tied on the part and on the object (world
    // metres, w = 1); false for a handle of no hold.
    bool GetEnds(uint32_t handle, QMP::Vector3* onPart, QMP::Vector3* onObject) const;
    // The object's actor the hold ties the part to; null for a handle of no
    // hold.
    platform::physics::RigidActor* HeldActor(uint32_t handle) const;

private:
    struct Slot {
        platform::physics::D6Joint* joint = nullptr;
        uint32_t generation = 0;
    };
    static constexpr int32_t kMaxParts = 64;

    platform::physics::D6Joint* Find(uint32_t handle) const;
    uint32_t Keep(platform::physics::D6Joint* joint);
    void RaiseSpinLimit(const SR::Body& body);
    void RaiseSolverPasses(platform::physics::RigidActor& part);
    void LowerSpinLimit(const Tumbo* current);

    std::vector<Slot> m_joints;
    const SR::Body* m_raisedBody = nullptr;
    bool m_raised = false;
    bool m_passesRaised = false;
    uint32_t m_positionPasses = 0;
    float m_spinLimits[kMaxParts] = {};
};
