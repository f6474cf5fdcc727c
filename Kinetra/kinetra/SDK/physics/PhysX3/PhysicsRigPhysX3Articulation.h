#pragma once

// KR::PhysicsRigPhysX3Articulation: a character's ragdoll as one kit
// articulation. Every part of the physics rig definition is a link (its
// inbound joint the definition's joint) plus a kinematic body that stands in
// for the part while it is animated. Built in one memory block from the
// definition; switched between kinematic and dynamic; added to and removed
// from the scene as one aggregate; driven towards animated poses by
// keyframing, by velocity or by joint drives; pushed by impulses.
//
// Joint swing limits: the float at byte 196 of the joint record bounds the
// swing about the joint frame's y axis, the one at 200 the swing about z,
// as everywhere else the limits are read.

#include "PhysX3/PhysicsRigPhysX3.h"
#include "QMP/Memory.h"

#include <cstdint>

namespace platform::physics {
class Aggregate;
class Articulation;
class ArticulationJoint;
class ArticulationLink;
class RigidDynamic;
class Scene;
} // namespace platform::physics

namespace KR {

class PhysicsScenePhysX3;
struct PhysicsRigPhysX3ActorData;

// Views of the definition's records as the articulation build reads them.
struct PhysicsRigBodyParameters
{
    float m_maxAngularVelocity; // negative: 1 000 000
    float m_inertiaSphericalisation;
    int32_t m_positionIterations;
    int32_t m_velocityIterations;
};

struct PhysicsRigDriveParameters
{
    float m_values[4];      // 0, 4, 8, 12
    float m_damping;        // 16
    float m_stiffness;      // 20
    uint32_t m_words[4];    // 24, 28, 32, 36
    uint32_t m_ownDefaults; // 40: non-zero: default damping and stiffness from 16 and 20
};
static_assert(sizeof(PhysicsRigDriveParameters) == 44);

// Shape record fields the build reads.
struct PhysicsRigShapeView
{
    QMP::Matrix34 m_pose;
    int32_t m_creationIndex;
    float m_density;
    int32_t m_materialIndex;
    float m_dims[3];
    const float* m_densityPtr; // the record's own density (the kit shape's user data at build)
};
PhysicsRigShapeView readShapeRecord(const PhysicsRigShapeRecord& shape);

// Volume x density of every shape of a part (sphere, box, capsule of the
// stored full cylinder height).
float calculatePartRecordMass(const PhysicsRigPartRecord& part);

// The optional soft limit of a joint: a frame, three motion words (an axis
// takes part when its word is 0), the swing and twist bounds in radians and
// the strength.
struct PhysicsRigSoftLimitRecord
{
    QMP::Matrix34 m_frame;
    uint32_t m_swing1Motion;
    uint32_t m_swing2Motion;
    uint32_t m_twistMotion;
    float m_swing1Limit;
    float m_swing2Limit;
    float m_twistLow;
    float m_twistHigh;
    float m_strength;
};

// The checks the articulation build needs of a definition: shape creation
// indices in [0, 32), material indices below the material count, collision
// set and joint part indices in range, one joint fewer than parts, joint j
// of the limited kind joining part j + 1 to a lower parent, every part's
// mass positive and finite. False
// (logged) when refused.
bool checkPhysicsRigDefArticulation(const PhysicsRigDef& def);
// The kit locate followed by the checks above; a refused definition is
// dislocated back to its stored bytes.
bool locatePhysicsRigDefArticulation(PhysicsRigDef* def, uint32_t size);

class PhysicsRigPhysX3Articulation final : public PhysicsRigPhysX3
{
public:
    static constexpr uint32_t kKind = 2;
    static constexpr uint32_t kStateSize = 96; // transform, velocity, angular velocity
    static constexpr float kMinSwingLimit = 0.05235988f; // 3 degrees
    static constexpr float kWakeCounter = 0.39999998f;

    class PartPhysX3Articulation final : public PartPhysX3
    {
    public:
        ~PartPhysX3Articulation() override;
        QMP::Vector3 getPosition() const override { return m_transform.translation; }
        QMP::Quat getQuaternion() const;
        QMP::Matrix34 getTransform() const override { return m_transform; }
        void setTransform(const QMP::Matrix34& tm) override;
        void moveTo(const QMP::Matrix34& tm) { moveToWithTarget(tm, true); }
        void moveToWithTarget(const QMP::Matrix34& tm, bool updateCache);
        QMP::Vector3 getVel() const override { return m_velocity; }
        void setVel(const QMP::Vector3& v) override;
        QMP::Vector3 getAngVel() const override { return m_angularVelocity; }
        void setAngVel(const QMP::Vector3& w) override;
        QMP::Vector3 getVelocityAtPoint(const QMP::Vector3& p) const;
        QMP::Vector3 getLinearMomentum() const { return m_velocity * m_mass; }
        float getMass() const override { return m_mass; }
        QMP::Vector3 getCOMPosition() const override { return m_com; }
        QMP::Matrix34 getCOMOffsetTransform() const;
        QMP::Matrix34 getWorldInertiaTensor() const override;
        void makeKinematic(bool kinematic, float massMultiplier, bool enableConstraint);
        bool isKinematic() const override { return m_kinematic != 0; }
        void enableCollision(bool enable);
        bool getCollisionEnabled() const;
        // 96 bytes: the transform, the velocity and the angular velocity. All
        // three or nothing: false (buffer untouched) when size is below 96.
        bool storeState(void* buffer, uint32_t size) const;
        // Only from a complete 96-byte record; false (nothing changed) else.
        bool restoreState(const void* buffer, uint32_t size);
        void setExtraMass(float mass, const QMP::Vector3& com) override;
        float getAugmentedMass() const override { return m_extraMass + m_mass; }
        QMP::Vector3 getAugmentedCOMPosition() const override;
        void setMassSpaceInertia(const QMP::Vector3& inertia);
        QMP::Vector3 getMassSpaceInertia() const;
        void updateFromPhysics(float dt);

        platform::physics::ArticulationLink* link() const;
        PhysicsRigPhysX3Articulation* rig() const;

        QMP::Matrix34 m_transform;
        QMP::Vector3 m_angularVelocity;
        QMP::Vector3 m_velocity;
        QMP::Vector3 m_com;
        QMP::Vector3 m_inertia;
        QMP::Vector3 m_extraCom;
        float m_extraMass = 0.0f;
        float m_mass = 0.0f;
        uint32_t m_alwaysActiveSets = 0;
        uint32_t m_allSets = 0;
        uint32_t m_currentWord3 = 0;
        platform::physics::RigidDynamic* m_kinematicBody = nullptr;
        platform::physics::D6Joint* m_constraint = nullptr;
        float m_massMultiplier = 1.0f;
        uint8_t m_kinematic = 0;
        uint8_t m_velocityFromPositions = 0;
        uint8_t m_frameFlags = 0; // bit 0 extra mass set, bit 1 inertia set, this frame
        PhysicsRigPhysX3ActorData* m_linkData = nullptr;
        PhysicsRigPhysX3ActorData* m_bodyData = nullptr;
    };

    class JointPhysX3Articulation final : public JointPhysX3
    {
    public:
        JointPhysX3Articulation(const PhysicsRigJointRecord* def, platform::physics::ArticulationJoint* joint);
        // Swing (y from byte 196, z from 200) and twist, as they stand.
        void writeLimits() override;
        float getStiffness() const { return m_stiffness; }
        float getDamping() const { return m_damping; }
        void setStiffness(float s);
        void setDamping(float d);
        void setExternalCompliance(float c);
        void setInternalComplianceFactor(float f);
        void setInternalCompliance(float c);
        void enableLimit(bool enable);
        QMP::Quat getDriveTargetOrientation() const;
        // Sent to the kit only when it differs from the cached target.
        void setDriveTargetOrientation(const QMP::Quat& q);
        // The joint's soft limit (borrowed; null: none) and the rotation of
        // its frame, kept for measuring the soft-limit centre (identity
        // without one). The stored joint record carries no soft limit, so a
        // built rig starts without.
        void setSoftLimit(const PhysicsRigSoftLimitRecord* softLimit);
        const PhysicsRigSoftLimitRecord* getSoftLimit() const { return m_softLimit; }
        const QMP::Quat& getSoftLimitFrameRotation() const { return m_softLimitFrameRotation; }

        QMP::Quat m_parentFrameRotation;
        QMP::Quat m_childFrameRotation;
        QMP::Quat m_defaultTarget;
        QMP::Quat m_cachedTarget{0.0f, 0.0f, 0.0f, 0.0f};
        mutable QMP::Quat m_cachedOrientation;
        float m_driveValues[4] = {};
        float m_defaultDamping = 0.0f;
        float m_defaultStiffness = 0.0f;
        float m_stiffness = 0.0f;
        float m_damping = 0.0f;
        // Factors the behaviour body multiplies into the drive values it writes.
        float m_stiffnessScale = 1.0f;
        float m_dampingScale = 1.0f;
        float m_driveCompensationScale = 1.0f;
        QMP::Quat m_softLimitFrameRotation;
        const PhysicsRigSoftLimitRecord* m_softLimit = nullptr;
        platform::physics::ArticulationJoint* m_joint = nullptr;
        mutable uint8_t m_orientationDirty = 1;
    };

    // The block init builds in: {size, 16}.
    static QMP::Memory::Requirements getMemoryRequirements(const PhysicsRigDef* def);
    // Builds the rig in `resource` (measured by getMemoryRequirements); null
    // (nothing built, logged) for a definition the checks refuse or a kit
    // that refuses an object. The rig is out of the scene, every part dynamic.
    static PhysicsRigPhysX3Articulation* init(QMP::Memory::Resource& resource, const PhysicsRigDef* def,
                                              PhysicsScenePhysX3* scene, uint8_t ownerClient,
                                              uint32_t clientBehaviourBits, const AnimRigDef* animRigDef,
                                              const AnimToPhysicsMap* animToPhysicsMap, uint32_t filterWord0,
                                              uint32_t filterWord1);

    PhysicsRigPhysX3Articulation() = default;
    ~PhysicsRigPhysX3Articulation() override = default;

    void term() override;
    void updatePrePhysics(float dt) override;
    void updatePostPhysics(float dt) override;
    void disableSleeping() override;
    void reenableSleeping() override;
    void driveToTargetsByVelocity(const QMP::DataBuffer* targets, const QMP::DataBuffer* previousTargets,
                                  const QMP::Matrix34& worldRoot, const QMP::Matrix34* previousWorldRoot,
                                  bool enableCollision, bool enableJointLimits, bool preserveMomentum,
                                  float externalJointCompliance, float gravityCompensation, float dt, float strength,
                                  float maxLinearAcceleration, float maxAngularAcceleration,
                                  const PartChooser& chooser) override;
    void moveToTargetsKinematically(const QMP::DataBuffer* targets, const QMP::DataBuffer* previousTargets,
                                    const QMP::Matrix34& worldRoot, const QMP::Matrix34* previousWorldRoot,
                                    bool enableCollision, float massMultiplier, bool enableConstraint, float dt,
                                    const PartChooser& chooser) override;
    void setJointTargetOrientation(uint32_t joint, const QMP::Quat& q, bool makeChildDynamic) override;
    void driveJointsToTargets(const QMP::DataBuffer* targets, float strengthMultiplier, float dampingMultiplier,
                              float internalCompliance, float externalCompliance, bool enableLimits,
                              const PartChooser& chooser, float limitClampParameter) override;
    // Keeps the largest iteration count and the smallest tolerance asked for
    // since the last resetJointDrives; a request with fewer than 1 iteration
    // is ignored.
    void requestJointSeparationParameters(int32_t iterations, float tolerance) override;
    void receiveImpulse(int32_t part, const QMP::Vector3& position, const QMP::Vector3& direction,
                        float localMagnitude, float localAngularMultiplier, float localMassExponent,
                        float fullBodyMagnitude, float fullBodyAngularMultiplier, float fullBodyLinearMultiplier,
                        float fullBodyMassExponent, bool positionInWorldSpace, bool directionInWorldSpace,
                        bool velocityChange) override;
    void resetJointDrives() override;
    float getMaxLinearDriveError() const override;
    void setKinematicPos(const QMP::Vector3& position) override;
    void makeKinematic(bool moveToKinematicPos) override;
    void makeDynamic() override;
    QMP::Quat getJointOrientation(uint32_t joint) const override;

    // What the rig owns in the kit, for serialisation or debugging: every
    // material ("PxMaterial"), then the articulation ("PxArticulation").
    struct KitObjectRecord
    {
        const char* typeName;
        const void* object;
        const void* owner;
        uint32_t flags;
    };
    using KitObjectVisitor = void (*)(void* context, const KitObjectRecord& record);
    void collectPhysXObjects(KitObjectVisitor visit, void* context) const;
    void removeFromScene() override;
    void addToScene() override;

    // The animation forms above do nothing without a bound animation rig or
    // a target pose.
    // The drives on world part transforms (one per part, in part order)
    // instead of animation poses; `driven` gives a flag per part. The
    // animation forms above compute the transforms and call these.
    void moveToPartTMsKinematically(const QMP::Matrix34* targets, const QMP::Matrix34* previousTargets,
                                    const uint8_t* driven, bool enableCollision, float massMultiplier,
                                    bool enableConstraint, float dt);
    void driveToPartTMsByVelocity(const QMP::Matrix34* targets, const QMP::Matrix34* previousTargets,
                                  const uint8_t* driven, bool enableCollision, bool enableJointLimits,
                                  bool preserveMomentum, float externalJointCompliance, float gravityCompensation,
                                  float dt, float strength, float maxLinearAcceleration, float maxAngularAcceleration);
    // Clamping to the limits is left to the caller in this form.
    void driveJointsToPartTMs(const QMP::Matrix34* targets, const uint8_t* driven, float strengthMultiplier,
                              float dampingMultiplier, float internalCompliance, float externalCompliance,
                              bool enableLimits);

    PartPhysX3Articulation* getArticulationPart(uint32_t i) const
    {
        return static_cast<PartPhysX3Articulation*>(m_parts[i]);
    }
    JointPhysX3Articulation* getArticulationJoint(uint32_t j) const
    {
        return static_cast<JointPhysX3Articulation*>(m_joints[j]);
    }
    platform::physics::Articulation* getArticulation() const { return m_articulation; }
    platform::physics::Aggregate* getAggregate() const { return m_aggregate; }
    bool isInScene() const { return m_inScene != 0; }
    bool hasInvalidPart() const { return m_invalidPart != 0; }
    const QMP::Matrix34& getRigTransform() const { return m_rigTransform; }
    int32_t getRequestedProjectionIterations() const { return m_maxRequestedProjectionIterations; }
    // +infinity while nothing was requested since the last reset.
    float getRequestedSeparationTolerance() const { return m_minRequestedSeparationTolerance; }
    platform::physics::Scene& kitScene() const;

    void setInvalidPartFlag() { m_invalidPart = 1; }

private:
    void setCollisionPair(PartPhysX3Articulation* part, bool bodyCollision, bool linkCollision);
    void copyCacheToPhysics();
    void chooseParts(const PartChooser& chooser, uint8_t* outDriven) const;
    bool computeTargets(const QMP::DataBuffer* targets, const QMP::DataBuffer* previousTargets,
                        const QMP::Matrix34& worldRoot, const QMP::Matrix34* previousWorldRoot);

    PhysicsScenePhysX3* m_sceneX3 = nullptr;
    platform::physics::Articulation* m_articulation = nullptr;
    platform::physics::Aggregate* m_aggregate = nullptr;
    float m_savedSleepThreshold = 0.0f;
    uint8_t m_inScene = 0;
    // Scratch for the animation forms of the drives, laid out in the block:
    // two part-transform arrays of part count + 1 and a flag per part.
    QMP::Matrix34* m_targetScratch = nullptr;
    QMP::Matrix34* m_previousScratch = nullptr;
    uint8_t* m_drivenScratch = nullptr;
};

} // namespace KR
