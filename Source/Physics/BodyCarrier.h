#pragma once

// A hand that carries a dynamic body without holding it rigidly: a small
// kinematic sphere at the body's centre of mass, joined to it by a stiff
// spring on the three axes with the turn locked. Moving or turning the
// carrier drags the body after it, and the body still settles against
// whatever it meets. Placing an object moves it this way.
//
// Main thread, while the scene does not step.

struct PhysicsBuildContext;

namespace platform::physics {
class D6Joint;
class RigidActor;
class RigidDynamic;
} // namespace platform::physics

class BodyCarrier {
public:
    BodyCarrier() = default;
    // Frees nothing: the physics may already be gone when the owner is;
    // Release while the scene lives.
    ~BodyCarrier() = default;
    BodyCarrier(const BodyCarrier&) = delete;
    BodyCarrier& operator=(const BodyCarrier&) = delete;
    // The carrier moves with its owner's state; one assigned over releases
    // what it carried first.
    BodyCarrier(BodyCarrier&& other) noexcept;
    BodyCarrier& operator=(BodyCarrier&& other) noexcept;

    // Makes the carrier in the context's scene at the body's centre of
    // mass, turned as the body, and joins them. Nothing is made without the
    // context's physics, scene or material, or when body is not a dynamic
    // body. A carrier whose joint could not be made is kept, joined to
    // nothing. Undone by Release; a carrier made before is released first.
    void Create(const PhysicsBuildContext& context, platform::physics::RigidActor* body);
    // Wakes the carried body (held still on the spring it may have gone to
    // sleep, and let go it must fall), then frees the joint and the carrier.
    // Nothing to do without a carrier.
    void Release();

    bool Exists() const { return m_carrier != nullptr; }
    // Moves the carrier by offset (world metres) and wakes it.
    void MoveBy(const float offset[3]);
    // The carrier's pose: world position and unit quaternion (x, y, z, w).
    // False, outputs untouched, without a carrier.
    bool GetPose(float outPosition[3], float outRotation[4]) const;
    // Puts the carrier there at once and wakes it; nothing without one.
    void SetPose(const float position[3], const float rotation[4]);

private:
    platform::physics::RigidDynamic* m_carrier = nullptr;
    platform::physics::D6Joint* m_joint = nullptr;
};
