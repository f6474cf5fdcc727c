#pragma once

// KR::PhysicsRig: the abstract physics rig that the animation runtime drives.
// A set of rigid parts joined by joints, built from a physics rig definition
// (asset type 6) and bound to an animation rig and an anim-to-physics map.
// The physics kit's rig derives from it and implements the pure operations;
// the base holds the fields every rig shares and implements the whole-rig
// queries, the reference counting that keeps the rig in its scene while any
// user drives it, and the conversions between animation poses and the parts.
//
// Part order lists parents before children (the definition's order), so one
// forward pass composes every part onto a parent that is already done.
// Part arrays handed to the pose conversions have one entry more than the
// rig has parts: entry 0 is the trajectory channel's world transform, entry
// i + 1 belongs to part i.

#include "PhysicsLayer/PhysicsJointLimits.h"
#include "QMP/Matrix34.h"

#include <cstdint>

namespace QMP {
struct DataBuffer;
}

namespace KR {

class Dispatcher;
class PhysicsScene;
struct AnimRigDef;
struct AnimToPhysicsMap;
struct AttribData;
struct PhysicsRigDef;
struct PhysicsRigJointRecord;

class PhysicsRig
{
public:
    // One rigid part, as the physics kit implements it. World frame, metres,
    // kilograms, seconds and radians.
    class Part
    {
    public:
        virtual ~Part() = default;
        virtual QMP::Vector3 getPosition() const = 0;
        virtual QMP::Matrix34 getTransform() const = 0;
        virtual void setTransform(const QMP::Matrix34& transform) = 0;
        virtual QMP::Vector3 getVel() const = 0;
        virtual void setVel(const QMP::Vector3& velocity) = 0;
        virtual QMP::Vector3 getAngVel() const = 0;
        virtual void setAngVel(const QMP::Vector3& angularVelocity) = 0;
        virtual float getMass() const = 0;
        virtual QMP::Vector3 getCOMPosition() const = 0;
        // The world inertia tensor about the part's centre of mass (rotation
        // rows of the matrix; translation zero).
        virtual QMP::Matrix34 getWorldInertiaTensor() const = 0;
        // The height along `up` (a unit vector) of the part's lowest point:
        // the underside of its shapes, where it rests on what is below it.
        virtual float getLowestHeight(const QMP::Vector3& up) const = 0;
    };

    // One joint: its current limits and its record in the definition. The
    // four joint operations: 0 clamp a rotation to the limits, 1 widen the
    // limits to contain a rotation, 2 restore the limits from the record, 3
    // write the current limits to the physics kit.
    class Joint
    {
    public:
        explicit Joint(const PhysicsRigJointRecord* def);
        virtual ~Joint() = default;
        virtual void clampToLimits(QMP::Quat& ioQ, float weight, const QMP::Quat* reference) const;
        virtual void expandLimits(const QMP::Quat& q);
        virtual void resetLimits();
        virtual void writeLimits() = 0;

        const PhysicsRigJointRecord* getDef() const { return m_def; }
        int32_t getParentPartIndex() const;
        int32_t getChildPartIndex() const;

        PhysicsJointLimits m_limits;

    private:
        const PhysicsRigJointRecord* m_def;
    };

    // Which parts a drive touches: a part is driven when its channel is not
    // -1 and bit 0 of the channel's flag is set. Without a flag table (a
    // physics node no grouper masks) every part with a channel is driven.
    struct PartChooser
    {
        const AnimToPhysicsMap* m_map;
        const uint8_t* m_channelFlags;
    };

    // What the read-back after the physics step may write: null, or a mask
    // (a bool per channel) with the map that gives each part's channel.
    struct OutputFilter
    {
        const uint8_t* m_channelMask;
        const AnimToPhysicsMap* m_map;
    };

    PhysicsRig();
    PhysicsRig(const PhysicsRig&) = delete;
    PhysicsRig& operator=(const PhysicsRig&) = delete;

    // Virtual operations.
    virtual ~PhysicsRig();
    virtual void term() = 0;
    // The character root the rig implies (levelled to the world up, placed on
    // the floor below the trajectory parts). With a reference root, first
    // re-anchors: the offset from the physical root to the reference is
    // stored. With weight below 1 that offset is blended back in by
    // (1 - weight): weight 0 reproduces the reference. The character
    // controller definition may be null.
    virtual void calculateWorldRootTM(QMP::Matrix34& out, const QMP::Matrix34* referenceRoot, float weight,
                                      const void* characterControllerDef);
    virtual void updatePrePhysics(float dt) = 0;
    virtual void updatePostPhysics(float dt) = 0;
    virtual void disableSleeping() = 0;
    virtual void reenableSleeping() = 0;
    // Velocity drive towards the targets (previous targets and root may be null).
    virtual void driveToTargetsByVelocity(const QMP::DataBuffer* targets, const QMP::DataBuffer* previousTargets,
                                          const QMP::Matrix34& worldRoot, const QMP::Matrix34* previousWorldRoot,
                                          bool enableCollision, bool enableJointLimits, bool preserveMomentum,
                                          float externalJointCompliance, float gravityCompensation, float dt,
                                          float strength, float maxLinearAcceleration, float maxAngularAcceleration,
                                          const PartChooser& chooser) = 0;
    // Kinematic keyframing to the targets (teleports without previous data or dt).
    virtual void moveToTargetsKinematically(const QMP::DataBuffer* targets, const QMP::DataBuffer* previousTargets,
                                            const QMP::Matrix34& worldRoot, const QMP::Matrix34* previousWorldRoot,
                                            bool enableCollision, float massMultiplier, bool enableConstraint,
                                            float dt, const PartChooser& chooser) = 0;
    virtual void setJointTargetOrientation(uint32_t joint, const QMP::Quat& q, bool makeChildDynamic) = 0;
    virtual void driveJointsToTargets(const QMP::DataBuffer* targets, float strengthMultiplier,
                                      float dampingMultiplier, float internalCompliance, float externalCompliance,
                                      bool enableLimits, const PartChooser& chooser,
                                      float limitClampParameter) = 0;
    // The base ignores the request.
    virtual void requestJointSeparationParameters(int32_t iterations, float tolerance);
    virtual void receiveImpulse(int32_t part, const QMP::Vector3& position, const QMP::Vector3& direction,
                                float localMagnitude, float localAngularMultiplier, float localMassExponent,
                                float fullBodyMagnitude, float fullBodyAngularMultiplier,
                                float fullBodyLinearMultiplier, float fullBodyMassExponent, bool positionInWorldSpace,
                                bool directionInWorldSpace, bool velocityChange) = 0;
    virtual void resetJointDrives() = 0;
    virtual float getMaxLinearDriveError() const = 0;
    virtual void setKinematicPos(const QMP::Vector3& position) = 0;
    virtual void makeKinematic(bool moveToKinematicPos) = 0;
    // Brings the rig's physics state up to date after it enters the scene.
    virtual void makeDynamic() = 0;
    virtual QMP::Quat getJointOrientation(uint32_t joint) const = 0;
    // Widens joint i's limits to contain q for the coming physics step; true.
    virtual bool expandJointLimits(uint32_t joint, const QMP::Quat& q);
    virtual int32_t getRigID() const;                                       // 21: -1 here
    virtual void removeFromScene() = 0;
    virtual void addToScene() = 0;

    // Binding and reference counting.
    void setAnimRigAndMap(const AnimRigDef* animRig, const AnimToPhysicsMap* map);
    const AnimRigDef* getAnimRig() const { return m_animRig; }
    const AnimToPhysicsMap* getAnimToPhysicsMap() const { return m_animToPhysicsMap; }
    // The first user adds the rig to the scene; every call resets the drives.
    void addReference();
    // Pairs an earlier addReference; the last user removes the rig from the scene.
    void removeReference();
    int32_t getRefCount() const { return m_refCount; }
    // The time step of the physics step being run: the host stores it before
    // the network's update of that step (0 until then).
    void setTimeStep(float dt) { m_timeStep = dt; }
    float getTimeStep() const { return m_timeStep; }
    // A body knocked off its feet, as a statue pushed over is: while it is,
    // a keyframe drive rooted on the body that holds its joints too (method
    // 5) finds no footing, so the joint motors alone hold the body and it
    // topples and lies as one stiff body instead of being stood back up on
    // the floor. The rig's owner, who knows what pushed the body, sets it and
    // clears it (false at construction).
    void setKnockedOffFeet(bool knocked) { m_knockedOffFeet = knocked; }
    bool isKnockedOffFeet() const { return m_knockedOffFeet; }

    // Whole-rig queries. With a total mass that is not positive (no parts,
    // or only massless ones) the weighted averages and the inertia are zero.
    QMP::Matrix34 calculateRootTMFromRootPart() const;
    QMP::Vector3 calculateTrajectoryPartsPosition() const;
    // A character root from calculateWorldRootTM brought down onto the floor
    // that the body's underside rests on. The search there reaches a little
    // under the trajectory parts, so under the hips of a body standing,
    // crouching or sitting it ends in the air, a third of the body's height
    // up; its feet and seat are on the floor, and so is its root. Lifted
    // clear of the floor (held, thrown, bouncing) the root comes back up to
    // where the search ends over a quarter metre, not at once; a root on or
    // below the floor (a lying body's), and any root without a scene, stay.
    void lowerWorldRootOntoFloor(QMP::Matrix34& root) const;
    float calculateMass() const;
    QMP::Vector3 calculateCOMPosition() const;
    QMP::Vector3 calculateCOMVelocity() const;
    QMP::Matrix34 calculateInertiaTensor() const;
    // Every part turning faster than `most` (rad/s) is slowed to it, about
    // the same axis. For a drive asking for spins past what the physics
    // lets a part keep (7 rad/s): an articulated body slows them only after
    // its solve, which leaves behind the velocity given to the rest of the
    // body to balance them, and a body driven so step after step is thrown
    // faster each step.
    void limitAngularVelocities(float most);
    // The first joint joining parts a and b, either way round; -1 when none.
    int32_t findJointBetweenParts(int32_t a, int32_t b) const;
    void applyModifiedJointLimits();
    void resetJointLimits();
    uint32_t getNumMaterials() const;
    uint32_t getNumParts() const;
    uint32_t getNumJoints() const;
    // Null for an index outside the rig.
    Part* getPart(int32_t index) const;
    Joint* getJoint(int32_t index) const;
    const PhysicsRigDef* getDef() const { return m_def; }
    PhysicsScene* getScene() const { return m_scene; }

    // Pose conversions. The rig must be bound (setAnimRigAndMap); poses are
    // local transform buffers of the bound animation rig, part arrays as
    // described above. A rig stored without a bind pose reads identities
    // where the bind pose is asked for.
    void calculateWorldPartTMs(QMP::Matrix34* outTMs, const QMP::DataBuffer* pose,
                               const QMP::Matrix34& worldRoot) const;
    // A channel counts as used only when both poses use it.
    void calculateWorldPartTMsForTwoPoses(QMP::Matrix34* outTMsA, QMP::Matrix34* outTMsB,
                                          const QMP::DataBuffer* poseA, const QMP::DataBuffer* poseB,
                                          const QMP::Matrix34& worldRootA, const QMP::Matrix34& worldRootB) const;
    void calculateWorldPartTM(QMP::Matrix34& out, int32_t part, const QMP::DataBuffer* pose,
                              const QMP::Matrix34& root, bool applyJointLimits) const;
    // One entry per part, relative to part 0.
    void calculatePartTMsFromTransforms(QMP::Matrix34* outTMs, const QMP::DataBuffer* pose) const;
    // Writes the simulated parts into the pose; answers its full flag.
    bool calculateTransformsFromPhysics(QMP::DataBuffer* ioPose, const QMP::Matrix34& worldRoot,
                                        const OutputFilter* filter) const;
    // Places every part at the pose with the velocities that took it there
    // from the previous pose over dt (at rest when dt is not positive).
    // Scratch comes from the dispatcher's temporary allocator.
    void moveToPose(const QMP::DataBuffer* pose, const QMP::DataBuffer* previousPose,
                    const QMP::Matrix34& worldRoot, const QMP::Matrix34& previousWorldRoot, float dt,
                    Dispatcher* dispatcher);
    void integrateTransforms(QMP::DataBuffer* ioPose, const QMP::DataBuffer* rates, float dt,
                             bool applyJointLimits) const;
    void calculatePartLocalRotation(int32_t part, const QMP::DataBuffer* pose, QMP::Quat& out) const;
    // out = q clamped by the joints between the channel's part and its
    // parent part; -1 (out = q) when the channel has no part.
    int32_t clampChannelToJointLimits(QMP::Quat& out, int32_t channel, const QMP::Quat& q, float weight) const;
    // Per axis the spread of the part positions in the bind pose; -19998
    // per axis for a rig without parts (or without a bind pose).
    void calculateBindPoseExtents(QMP::Vector3& out) const;

protected:
    // Root offset kept by calculateWorldRootTM's re-anchoring.
    QMP::Vector3 m_rootOffsetPosition;
    QMP::Quat m_rootOffsetAttitude;
    int32_t m_refCount = 0;
    const AnimRigDef* m_animRig = nullptr;
    const AnimToPhysicsMap* m_animToPhysicsMap = nullptr;
    Part** m_parts = nullptr;
    Joint** m_joints = nullptr;
    const PhysicsRigDef* m_def = nullptr;
    PhysicsScene* m_scene = nullptr;
    uint8_t m_limitsModified = 0;
    uint8_t m_invalidPart = 0;
    QMP::Matrix34 m_rigTransform; // identity
    float m_unitScale = 1.0f;     // 1 at construction; the physics kit's rig decides its use
    float m_timeStep = 0.0f;
    bool m_knockedOffFeet = false;

public:
    // Set by the behaviour body built over the rig; null otherwise.
    void* m_owner = nullptr;
};

// Starts the rig for a physics node: the node takes a reference once (its
// referencing flag), and a rig nobody had in the scene is first placed at
// the node's pose with matching velocities. `physicsInit` is the physics
// initialisation attribute (type 51), `nodeState` the node's state (type 50).
void initialiseRigForPhysicsNode(const AttribData* physicsInit, PhysicsRig* rig, AttribData* nodeState,
                                 Dispatcher* dispatcher);

} // namespace KR
