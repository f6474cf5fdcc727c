#pragma once

// SR::RigPhysicsAccess: what the behaviour runtime needs of the physics kit's
// rig beyond the abstract KR::PhysicsRig: the actor behind a part, the rig
// record of an actor, the kit's scene behind a KR::PhysicsScene and the
// animation runtime's query filter test. The physics kit's rig answers these;
// the host installs one access object at start-up (before any body is
// created) and tests install a fake. Without one, no actor belongs to a rig,
// parts have no actors, scenes have no kit scene (gravity zero, no contact
// feedback) and the query filter answers "no hit".

#include "PhysicsLayer/PhysicsRig.h"
#include "QMP/Quat.h"
#include "QMP/Vector3.h"

#include <cstdint>

namespace platform::physics {
class Actor;
class D6Joint;
class RigidActor;
class Scene;
class Shape;
struct Transform;
enum class ForceMode : uint8_t;
enum class HitType : uint8_t;
} // namespace platform::physics

namespace KR {
class PhysicsScene;
}

namespace SR {

// The optional soft limit of a rig joint: an elliptical swing cone and a
// twist range about a frame of its own, pulled towards with `strength`.
// Angles in radians.
struct JointSoftLimit
{
    QMP::Quat frame;            // the soft-limit frame rotation the rig joint keeps
    uint32_t swing1Motion = 0;  // an axis takes part when its motion word is 0
    uint32_t swing2Motion = 0;
    uint32_t twistMotion = 0;
    float swing1Limit = 0.0f;
    float swing2Limit = 0.0f;
    float twistLow = 0.0f;
    float twistHigh = 0.0f;
    float strength = 0.0f;
};

// Factors a rig joint multiplies into the drive values it is given.
struct JointDriveScales
{
    float stiffness = 1.0f;
    float damping = 1.0f;
    float compensation = 1.0f;
};

class RigPhysicsAccess
{
public:
    virtual ~RigPhysicsAccess() = default;

    // The rig part and rig of an actor that belongs to a physics rig (the
    // animation runtime's actor map); false, outputs null, for any other
    // actor or null.
    virtual bool getFromActor(const platform::physics::Actor* actor, KR::PhysicsRig::Part*& outPart,
                              KR::PhysicsRig*& outRig) const = 0;
    // The part's simulated actor (an articulation link), or null.
    virtual platform::physics::RigidActor* getPartActor(const KR::PhysicsRig::Part& part) const = 0;
    // The part's kinematic companion actor, or null.
    virtual platform::physics::RigidActor* getPartKinematicActor(const KR::PhysicsRig::Part& part) const = 0;
    // Bit 0 of the part's kinematic flag: the rig keeps it kinematic to
    // follow the animation.
    virtual bool isPartKinematic(const KR::PhysicsRig::Part& part) const = 0;
    // The kit's scene of a rig scene, or null.
    virtual platform::physics::Scene* getKitScene(const KR::PhysicsScene& scene) const = 0;
    // The part's collision: the simulation flag of its first shape; the
    // setter sets the simulation and scene-query flags of all its shapes.
    virtual bool getPartCollision(const KR::PhysicsRig::Part& part) const = 0;
    virtual void setPartCollision(KR::PhysicsRig::Part& part, bool enabled) const = 0;
    // The articulation joint's internal compliance, set to
    // max(0.001, 1 / (1 + value)): 0 gives 1.
    virtual void setJointInternalCompliance(KR::PhysicsRig::Joint& joint, float value) const = 0;
    // Applies a shape value to every shape of a rig part (0 resets it).
    virtual void setPartShapeValue(KR::PhysicsRig& rig, uint32_t partIndex, float value) const = 0;
    // The client the rig's actors belong to.
    virtual uint8_t getRigClientID(const KR::PhysicsRig& rig) const = 0;
    // The animation runtime's query filter test on a shape's query filter
    // data: no hit when word 2 equals `ignoredID`, word 0 shares a bit with
    // `ignoreMask` or word 1 with `nonBlockingMask`; a blocking hit otherwise.
    virtual platform::physics::HitType kinetraPreFilter(uint32_t nonBlockingMask, uint32_t ignoreMask,
                                                        uint32_t ignoredID,
                                                        const platform::physics::Shape& shape) const = 0;

    // The per-step drive of an articulation rig. The defaults answer for a
    // kit rig without articulation drives: nothing is driven, rotations and
    // targets are the identity, no joint has a soft limit, parts have their
    // plain mass and no force reaches them.
    //
    // The rotation of rig joint `joint`'s child joint frame relative to its
    // parent joint frame, from the two parts' current orientations.
    virtual QMP::Quat getJointQuat(const KR::PhysicsRig& rig, uint32_t joint) const;
    // The joint's drive stiffness and damping as last written.
    virtual float getJointStiffness(const KR::PhysicsRig::Joint& joint) const;
    virtual float getJointDamping(const KR::PhysicsRig::Joint& joint) const;
    virtual void setJointStiffness(KR::PhysicsRig::Joint& joint, float stiffness) const;
    virtual void setJointDamping(KR::PhysicsRig::Joint& joint, float damping) const;
    // The drive's target rotation (child joint frame in parent joint frame);
    // the setter passes it on only when it differs from the cached one.
    virtual QMP::Quat getJointDriveTarget(const KR::PhysicsRig::Joint& joint) const;
    virtual void setJointDriveTarget(KR::PhysicsRig::Joint& joint, const QMP::Quat& target) const;
    // The articulation joint's external compliance, set to max(0.001, value).
    virtual void setJointExternalCompliance(KR::PhysicsRig::Joint& joint, float value) const;
    virtual JointDriveScales getJointDriveScales(const KR::PhysicsRig::Joint& joint) const;
    // Enables or disables the joint's swing and twist limits together.
    virtual void setJointLimitsEnabled(KR::PhysicsRig::Joint& joint, bool enabled) const;
    // False (out unchanged) for a joint without a soft-limit definition.
    virtual bool getJointSoftLimit(const KR::PhysicsRig& rig, uint32_t joint, JointSoftLimit& out) const;
    // The part indices the limbs name this step (the rig keeps at most 32).
    virtual void setPartIndexList(KR::PhysicsRig& rig, const int32_t* parts, uint32_t count) const;
    // Mass and centre of mass including the part's extra mass.
    virtual float getPartAugmentedMass(const KR::PhysicsRig::Part& part) const;
    virtual QMP::Vector3 getPartAugmentedCOMPosition(const KR::PhysicsRig::Part& part) const;
    // The part's base mass-space inertia, and a replacement for it that the
    // rig restores later.
    virtual QMP::Vector3 getPartBaseInertia(const KR::PhysicsRig::Part& part) const;
    virtual void setPartInertia(KR::PhysicsRig::Part& part, const QMP::Vector3& inertia) const;
    // Forces and torques on the part's rigid body, waking it.
    virtual void addPartForce(KR::PhysicsRig::Part& part, const QMP::Vector3& force,
                              platform::physics::ForceMode mode) const;
    virtual void addPartTorque(KR::PhysicsRig::Part& part, const QMP::Vector3& torque,
                               platform::physics::ForceMode mode) const;
    // Switches the part out of its kinematic state into simulation (kinematic
    // off, mass multiplier 1, constraint off); nothing for a part already
    // dynamic or one the kit cannot switch.
    virtual void makePartDynamic(KR::PhysicsRig::Part& part) const;
    // A D6 joint between two actors (actor 0 null: the world), every axis
    // locked; released by the caller. Null when the kit cannot make one.
    virtual platform::physics::D6Joint* createD6Joint(platform::physics::RigidActor* actor0,
                                                      const platform::physics::Transform& frame0,
                                                      platform::physics::RigidActor* actor1,
                                                      const platform::physics::Transform& frame1) const;
    // The rig's map of temporary joints: a joint in the map is kept while it
    // is added again before each of the rig's sweeps and released by the
    // sweep otherwise; a joint removed from the map is the caller's to
    // release. The defaults keep no map.
    virtual void addJointToMap(KR::PhysicsRig& rig, platform::physics::D6Joint* joint) const;
    virtual void removeJointFromMap(KR::PhysicsRig& rig, platform::physics::D6Joint* joint) const;
    // Mass carried by the part beyond its own (an object it holds), at a
    // position in the part's frame. The default ignores it.
    virtual void setPartExtraMass(KR::PhysicsRig::Part& part, float mass, const QMP::Vector3& position) const;
};

// Installs the access object (borrowed; null removes it).
void setRigPhysicsAccess(const RigPhysicsAccess* access);
// The installed object, or null.
const RigPhysicsAccess* getRigPhysicsAccess();

// Convenience forms over the installed object, with the fallbacks above.
platform::physics::RigidActor* getPartActor(const KR::PhysicsRig::Part* part);
platform::physics::Scene* getKitScene(const KR::PhysicsScene* scene);

} // namespace SR
