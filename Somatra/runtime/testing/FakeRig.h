#pragma once

// A fake physics rig derived from KR::PhysicsRig over a written rig
// definition, animation rig (one channel per part after the trajectory
// channel 0) and anim-to-physics map, with fake parts placed at the bind
// pose; and a fake SR::RigPhysicsAccess whose answers tests set.

#include "SR/RigPhysicsAccess.h"

#include "KR/AnimRigDef.h"
#include "PhysicsLayer/AnimToPhysicsMap.h"
#include "PhysicsLayer/PhysicsRig.h"
#include "PhysicsLayer/PhysicsRigDef.h"
#include "PhysicsLayer/PhysicsScene.h"

#include <map>
#include <memory>
#include <vector>

namespace platform::physics {
class Physics;
class Scene;
} // namespace platform::physics

namespace SomatraTesting {

struct AlignedBytes
{
    explicit AlignedBytes(const std::vector<uint8_t>& bytes);
    ~AlignedBytes();
    AlignedBytes(const AlignedBytes&) = delete;
    AlignedBytes& operator=(const AlignedBytes&) = delete;
    uint32_t size;
    uint8_t* data;
};

class FakePart : public KR::PhysicsRig::Part
{
public:
    QMP::Vector3 getPosition() const override { return transform.translation; }
    QMP::Matrix34 getTransform() const override { return transform; }
    void setTransform(const QMP::Matrix34& t) override { transform = t; }
    QMP::Vector3 getVel() const override { return vel; }
    void setVel(const QMP::Vector3& v) override { vel = v; }
    QMP::Vector3 getAngVel() const override { return angVel; }
    void setAngVel(const QMP::Vector3& w) override { angVel = w; }
    float getMass() const override { return mass; }
    QMP::Vector3 getCOMPosition() const override { return transform.translation; }
    QMP::Matrix34 getWorldInertiaTensor() const override { return inertia; }
    // A part of no size: its lowest point is its centre.
    float getLowestHeight(const QMP::Vector3& up) const override { return up.dot(transform.translation); }

    QMP::Matrix34 transform;
    QMP::Vector3 vel;
    QMP::Vector3 angVel;
    float mass = 1.0f;
    QMP::Matrix34 inertia; // identity: unit inertia
};

class FakeJoint : public KR::PhysicsRig::Joint
{
public:
    using Joint::Joint;
    void writeLimits() override {}
};

class FakeScene : public KR::PhysicsScene
{
public:
    QMP::Vector3 getWorldUpDirection() const override { return {0.0f, 1.0f, 0.0f}; }
    QMP::Vector3 getFloorPositionBelow(const QMP::Vector3& start, const KR::PhysicsRig*, float) const override
    {
        return start;
    }
};

// Rig layout: part i + 1 hangs from part jointParents[i] by joint i, offset
// by `offsets[i + 1]` in its parent's frame (part 0 at offsets[0]).
struct FakeRigDesc
{
    std::vector<int32_t> jointParents;
    std::vector<QMP::Vector3> offsets; // one per part
    std::vector<std::array<float, 4>> limits; // per joint: swing 1, swing 2, twist low, twist high
    std::vector<std::vector<int32_t>> partGroups; // the definition's part groups (rig part indices)
};

class FakeRig : public KR::PhysicsRig
{
public:
    FakeRig(const FakeRigDesc& desc, KR::PhysicsScene* scene);
    ~FakeRig() override;

    FakePart& part(uint32_t i) { return *m_fakeParts[i]; }
    uint32_t partCount() const { return uint32_t(m_fakeParts.size()); }

    void term() override {}
    void updatePrePhysics(float) override {}
    void updatePostPhysics(float) override {}
    // Counted, so that tests see who keeps the rig awake.
    void disableSleeping() override { ++disableSleepingCalls; }
    void reenableSleeping() override {}
    uint32_t disableSleepingCalls = 0;
    void driveToTargetsByVelocity(const QMP::DataBuffer*, const QMP::DataBuffer*, const QMP::Matrix34&,
                                  const QMP::Matrix34*, bool, bool, bool, float, float, float, float, float, float,
                                  const PartChooser&) override {}
    void moveToTargetsKinematically(const QMP::DataBuffer*, const QMP::DataBuffer*, const QMP::Matrix34&,
                                    const QMP::Matrix34*, bool, float, bool, float, const PartChooser&) override {}
    void setJointTargetOrientation(uint32_t, const QMP::Quat&, bool) override {}
    void driveJointsToTargets(const QMP::DataBuffer*, float, float, float, float, bool, const PartChooser&,
                              float) override {}
    void receiveImpulse(int32_t, const QMP::Vector3&, const QMP::Vector3&, float, float, float, float, float, float,
                        float, bool, bool, bool) override {}
    void resetJointDrives() override {}
    float getMaxLinearDriveError() const override { return 0.0f; }
    void setKinematicPos(const QMP::Vector3&) override {}
    void makeKinematic(bool) override {}
    void makeDynamic() override {}
    QMP::Quat getJointOrientation(uint32_t) const override { return QMP::Quat::identity(); }
    void removeFromScene() override {}
    void addToScene() override {}

private:
    std::unique_ptr<AlignedBytes> m_rigDefBlock, m_animRigBlock, m_mapBlock;
    std::vector<std::unique_ptr<FakePart>> m_fakeParts;
    std::vector<std::unique_ptr<FakeJoint>> m_fakeJoints;
    std::vector<Part*> m_partPointers;
    std::vector<Joint*> m_jointPointers;
};

// The biped of bipedLayout() as a fake rig: 15 parts of 1 kg (the fake part mass), about 1.6 m tall.
FakeRigDesc bipedRigDesc();

// Answers from maps that tests fill; the query filter test is the animation
// runtime's, written out for the fake.
class FakeRigPhysicsAccess : public SR::RigPhysicsAccess
{
public:
    bool getFromActor(const platform::physics::Actor* actor, KR::PhysicsRig::Part*& outPart,
                      KR::PhysicsRig*& outRig) const override;
    platform::physics::RigidActor* getPartActor(const KR::PhysicsRig::Part& part) const override;
    platform::physics::RigidActor* getPartKinematicActor(const KR::PhysicsRig::Part& part) const override;
    bool isPartKinematic(const KR::PhysicsRig::Part& part) const override;
    platform::physics::Scene* getKitScene(const KR::PhysicsScene& scene) const override;
    uint8_t getRigClientID(const KR::PhysicsRig&) const override { return clientID; }
    bool getPartCollision(const KR::PhysicsRig::Part& part) const override;
    void setPartCollision(KR::PhysicsRig::Part& part, bool enabled) const override;
    void setJointInternalCompliance(KR::PhysicsRig::Joint& joint, float value) const override;
    void setPartShapeValue(KR::PhysicsRig&, uint32_t partIndex, float value) const override
    {
        shapeValues[partIndex] = value;
    }
    platform::physics::HitType kinetraPreFilter(uint32_t nonBlockingMask, uint32_t ignoreMask, uint32_t ignoredID,
                                                const platform::physics::Shape& shape) const override;

    // The per-step drive: joint rotations from the fake parts' orientations
    // and the rig definition's frames; everything else kept in the maps below.
    QMP::Quat getJointQuat(const KR::PhysicsRig& rig, uint32_t joint) const override;
    float getJointStiffness(const KR::PhysicsRig::Joint& joint) const override { return drives[&joint].stiffness; }
    float getJointDamping(const KR::PhysicsRig::Joint& joint) const override { return drives[&joint].damping; }
    void setJointStiffness(KR::PhysicsRig::Joint& joint, float v) const override { drives[&joint].stiffness = v; }
    void setJointDamping(KR::PhysicsRig::Joint& joint, float v) const override { drives[&joint].damping = v; }
    QMP::Quat getJointDriveTarget(const KR::PhysicsRig::Joint& joint) const override { return drives[&joint].target; }
    void setJointDriveTarget(KR::PhysicsRig::Joint& joint, const QMP::Quat& q) const override
    {
        drives[&joint].target = q;
        ++drives[&joint].targetWrites;
    }
    void setJointExternalCompliance(KR::PhysicsRig::Joint& joint, float v) const override
    {
        drives[&joint].externalCompliance = v < 0.001f ? 0.001f : v;
    }
    SR::JointDriveScales getJointDriveScales(const KR::PhysicsRig::Joint& joint) const override
    {
        const auto it = driveScales.find(&joint);
        return it == driveScales.end() ? SR::JointDriveScales{} : it->second;
    }
    void setJointLimitsEnabled(KR::PhysicsRig::Joint& joint, bool on) const override { drives[&joint].limitsOn = on; }
    bool getJointSoftLimit(const KR::PhysicsRig&, uint32_t joint, SR::JointSoftLimit& out) const override;
    void setPartIndexList(KR::PhysicsRig&, const int32_t* parts, uint32_t count) const override;
    QMP::Vector3 getPartBaseInertia(const KR::PhysicsRig::Part&) const override { return {1.0f, 1.0f, 1.0f}; }
    void setPartInertia(KR::PhysicsRig::Part& part, const QMP::Vector3& inertia) const override
    {
        inertias[&part] = inertia;
    }
    void addPartForce(KR::PhysicsRig::Part& part, const QMP::Vector3& force,
                      platform::physics::ForceMode mode) const override;
    void addPartTorque(KR::PhysicsRig::Part& part, const QMP::Vector3& torque,
                       platform::physics::ForceMode mode) const override;
    platform::physics::D6Joint* createD6Joint(platform::physics::RigidActor* actor0,
                                              const platform::physics::Transform& frame0,
                                              platform::physics::RigidActor* actor1,
                                              const platform::physics::Transform& frame1) const override;

    // Makes `actor` the actor of the rig's part (and the part the actor's).
    void bind(KR::PhysicsRig& rig, uint32_t part, platform::physics::RigidActor* actor,
              platform::physics::RigidActor* kinematicActor = nullptr);

    struct RigActor
    {
        KR::PhysicsRig::Part* part;
        KR::PhysicsRig* rig;
    };
    std::map<const platform::physics::Actor*, RigActor> actors;
    std::map<const KR::PhysicsRig::Part*, platform::physics::RigidActor*> partActors;
    std::map<const KR::PhysicsRig::Part*, platform::physics::RigidActor*> kinematicActors;
    std::map<const KR::PhysicsRig::Part*, bool> kinematic;
    mutable std::map<const KR::PhysicsRig::Part*, bool> collision; // absent: on
    mutable std::map<const KR::PhysicsRig::Joint*, float> internalCompliance;
    mutable std::map<uint32_t, float> shapeValues;
    platform::physics::Scene* kitScene = nullptr;
    uint8_t clientID = 0;

    struct JointDrive
    {
        float stiffness = 0.0f;
        float damping = 0.0f;
        QMP::Quat target;
        float externalCompliance = 1.0f;
        bool limitsOn = true;
        uint32_t targetWrites = 0;
    };
    struct PartLoads
    {
        QMP::Vector3 force;     // summed, any mode
        QMP::Vector3 torque;    // summed, force mode
        QMP::Vector3 torqueAcceleration; // summed, acceleration mode
        uint32_t forceCalls = 0;
        uint32_t torqueCalls = 0;
    };
    mutable std::map<const KR::PhysicsRig::Joint*, JointDrive> drives;
    std::map<const KR::PhysicsRig::Joint*, SR::JointDriveScales> driveScales;
    std::map<uint32_t, SR::JointSoftLimit> softLimits; // by rig joint index
    mutable std::map<const KR::PhysicsRig::Part*, PartLoads> loads;
    mutable std::map<const KR::PhysicsRig::Part*, QMP::Vector3> inertias;
    mutable int32_t partIndexList[32] = {};
    mutable uint32_t partIndexCount = 0;
    // Makes the end constraints' joints; null: none are made.
    platform::physics::Physics* physics = nullptr;
};

} // namespace SomatraTesting
