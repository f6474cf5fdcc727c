#pragma once

#include "platform/physics/RigidBody.h"

#include <cstdint>
#include <span>

namespace platform::physics {

class Actor;
class Articulation;
class ArticulationJoint;
class Scene;

// A body of an articulation: a rigid body to everything else (shapes, mass,
// forces, velocities, pose), joined to its parent by a ball joint the
// solver cannot pull apart.
class ArticulationLink : public RigidBody
{
public:
    virtual Articulation& articulation() const = 0;
    // Null for the root.
    virtual ArticulationJoint* inboundJoint() const = 0;
    virtual ArticulationLink* parent() const = 0;
};

// The ball joint between a link and its parent: frames in each link's
// actor frame, a drive to a target orientation of the child frame relative
// to the parent frame, an elliptical swing limit about frame y and z and a
// twist range about frame x.
class ArticulationJoint
{
public:
    virtual void setParentPose(const Transform& pose) = 0;
    virtual Transform parentPose() const = 0;
    virtual void setChildPose(const Transform& pose) = 0;
    virtual Transform childPose() const = 0;

    virtual void setTargetOrientation(const Quat& orientation) = 0;
    virtual Quat targetOrientation() const = 0;
    // In the child frame, rad/s.
    virtual void setTargetVelocity(const Vec3& velocity) = 0;
    virtual Vec3 targetVelocity() const = 0;
    virtual void setStiffness(float stiffness) = 0;
    virtual float stiffness() const = 0;
    virtual void setDamping(float damping) = 0;
    virtual float damping() const = 0;
    // Damping of motion along the swing cone while at the limit.
    virtual void setTangentialDamping(float damping) = 0;
    virtual float tangentialDamping() const = 0;
    // Scales of the drive (internal) and of everything else (external);
    // smaller is stiffer. Internal divides the drive's gains; external, the
    // largest of any joint of the articulation, sets how much of it an
    // acceleration drive of a D6 joint on one of its links carries
    // (Joints.h); contacts and other joints do not see it.
    virtual void setInternalCompliance(float compliance) = 0;
    virtual float internalCompliance() const = 0;
    virtual void setExternalCompliance(float compliance) = 0;
    virtual float externalCompliance() const = 0;

    // Half angles, radians.
    virtual void setSwingLimit(float yAngle, float zAngle) = 0;
    virtual void swingLimit(float& outY, float& outZ) const = 0;
    virtual void setSwingLimitEnabled(bool enabled) = 0;
    virtual bool swingLimitEnabled() const = 0;
    virtual void setTwistLimit(float lower, float upper) = 0;
    virtual void twistLimit(float& outLower, float& outUpper) const = 0;
    virtual void setTwistLimitEnabled(bool enabled) = 0;
    virtual bool twistLimitEnabled() const = 0;

protected:
    virtual ~ArticulationJoint() = default;
};

// A tree of links, the first made being the root. Made by
// Physics::createArticulation; freed by release() (with its links).
class Articulation
{
public:
    void* userData = nullptr;

    virtual void release() = 0;
    // The pose is the link's actor frame in the world; null parent makes the
    // root (only once). Null when the articulation is in a scene.
    virtual ArticulationLink* createLink(ArticulationLink* parent, const Transform& pose) = 0;
    virtual uint32_t linkCount() const = 0;
    virtual uint32_t getLinks(std::span<ArticulationLink*> out, uint32_t start = 0) const = 0;
    virtual Scene* scene() const = 0;

    virtual void setName(const char* name) = 0;
    virtual const char* name() const = 0;
    // Mass-normalised kinetic energy below which it may sleep.
    virtual void setSleepThreshold(float energy) = 0;
    virtual float sleepThreshold() const = 0;
    virtual void wakeUp(float seconds = 0.4f) = 0;
    virtual void putToSleep() = 0;
    virtual bool isSleeping() const = 0;
    // Stored: the solver cannot separate the links.
    virtual void setSeparationTolerance(float tolerance) = 0;
    virtual float separationTolerance() const = 0;
    virtual void setMaxProjectionIterations(uint32_t iterations) = 0;
    virtual uint32_t maxProjectionIterations() const = 0;
    virtual void setDriveIterations(uint32_t internal, uint32_t external) = 0;
    virtual void driveIterations(uint32_t& outInternal, uint32_t& outExternal) const = 0;
    virtual void setSolverIterationCounts(uint32_t position, uint32_t velocity = 1) = 0;
    virtual void solverIterationCounts(uint32_t& outPosition, uint32_t& outVelocity) const = 0;

protected:
    virtual ~Articulation() = default;
};

// Actors and articulations added to and removed from a scene together;
// without self-collision its members do not collide with each other.
// Made by Physics::createAggregate; freed by release().
class Aggregate
{
public:
    virtual void release() = 0;
    // False when full or already in an aggregate.
    virtual bool addActor(Actor& actor) = 0;
    virtual bool addArticulation(Articulation& articulation) = 0;
    virtual uint32_t maxActors() const = 0;
    virtual uint32_t actorCount() const = 0;
    virtual bool selfCollision() const = 0;
    virtual Scene* scene() const = 0;

protected:
    virtual ~Aggregate() = default;
};

} // namespace platform::physics
