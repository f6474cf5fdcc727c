#pragma once

// The physics layer: stands in for the physics kit the game was written
// against. Objects are made by Physics (or by the object that holds them),
// owned by the layer and freed by their release().

#include "platform/physics/Math.h"

#include <cstdint>

namespace platform::physics {

class Aggregate;
class Articulation;
class ControllerManager;
class D6Joint;
class DistanceJoint;
class RigidActor;
class Cooking;
class ConvexMesh;
class InputStream;
class Material;
class RigidDynamic;
class RigidStatic;
class Scene;
class TriangleMesh;
struct CookingParams;
struct SceneDesc;

// Typical sizes: length (m), mass (kg), speed (m/s). Margins, thresholds
// and default offsets scale with them.
struct TolerancesScale
{
    float length = 1.0f;
    float mass = 1000.0f;
    float speed = 10.0f;
};

// Told of refused input: every setter and creator given a non-finite number
// (pose, velocity, force, target, mass, damping, gravity, limit, drive, ...)
// or a finite one past the layer's limits (see RigidBody, Scene, Geometry)
// reports it here and leaves its object as it was (creators return null).
// A step that leaves a body non-finite reports it here too.
class ErrorCallback
{
public:
    virtual ~ErrorCallback() = default;
    virtual void reportError(const char* message) = 0;
};

class Physics
{
public:
    // Releases everything the physics still owns.
    virtual void release() = 0;
    virtual const TolerancesScale& tolerances() const = 0;
    // Always succeeds: no extensions need starting.
    virtual bool initExtensions() = 0;

    // Null when a coefficient is negative or not finite.
    virtual Material* createMaterial(float staticFriction, float dynamicFriction, float restitution) = 0;
    // Null for an invalid description (non-finite gravity, no shader).
    virtual Scene* createScene(const SceneDesc& desc) = 0;
    virtual RigidStatic* createRigidStatic(const Transform& pose) = 0;
    virtual RigidDynamic* createRigidDynamic(const Transform& pose) = 0;
    virtual Cooking* createCooking(const CookingParams& params) = 0;
    // Null for a corrupt or truncated stream.
    virtual TriangleMesh* createTriangleMesh(InputStream& stream) = 0;
    virtual ConvexMesh* createConvexMesh(InputStream& stream) = 0;
    virtual Articulation* createArticulation() = 0;
    // Room for maxActors actors (an articulation counts its links).
    virtual Aggregate* createAggregate(uint32_t maxActors, bool selfCollision) = 0;
    // Joints between two actors, or an actor and the world (null); the
    // frames are in each actor's frame. Null when both actors are null or
    // the same.
    virtual D6Joint* createD6Joint(RigidActor* actor0, const Transform& frame0, RigidActor* actor1,
                                   const Transform& frame1) = 0;
    virtual DistanceJoint* createDistanceJoint(RigidActor* actor0, const Transform& frame0, RigidActor* actor1,
                                               const Transform& frame1) = 0;
    // Character controllers moving in `scene`.
    virtual ControllerManager* createControllerManager(Scene& scene) = 0;

protected:
    virtual ~Physics() = default;
};

// The Bullet-backed physics; null while another one is alive (the layer sets
// process-wide hooks in Bullet). Freed by release().
Physics* createBulletPhysics(const TolerancesScale& scale = {}, ErrorCallback* errors = nullptr);

} // namespace platform::physics
