#pragma once

// SR::RigPhysicsAccessPhysX3: the behaviour runtime's access to the physics
// kit's rigs (KR::PhysicsRigPhysX3 and its articulation ragdoll). It lives on
// the behaviour side so that the animation runtime's physics never needs to
// know about the behaviour runtime. Rigs, parts and joints of another kind
// (not built by the kit) get the base class's fallbacks.

#include "SR/RigPhysicsAccess.h"

namespace platform::physics {
class Physics;
}

namespace SR {

class RigPhysicsAccessPhysX3 final : public RigPhysicsAccess
{
public:
    // `physics` makes the end constraints' D6 joints (null: none are made).
    explicit RigPhysicsAccessPhysX3(platform::physics::Physics* physics = nullptr) : m_physics(physics) {}

    bool getFromActor(const platform::physics::Actor* actor, KR::PhysicsRig::Part*& outPart,
                      KR::PhysicsRig*& outRig) const override;
    platform::physics::RigidActor* getPartActor(const KR::PhysicsRig::Part& part) const override;
    platform::physics::RigidActor* getPartKinematicActor(const KR::PhysicsRig::Part& part) const override;
    bool isPartKinematic(const KR::PhysicsRig::Part& part) const override;
    platform::physics::Scene* getKitScene(const KR::PhysicsScene& scene) const override;
    bool getPartCollision(const KR::PhysicsRig::Part& part) const override;
    void setPartCollision(KR::PhysicsRig::Part& part, bool enabled) const override;
    void setJointInternalCompliance(KR::PhysicsRig::Joint& joint, float value) const override;
    void setPartShapeValue(KR::PhysicsRig& rig, uint32_t partIndex, float value) const override;
    uint8_t getRigClientID(const KR::PhysicsRig& rig) const override;
    platform::physics::HitType kinetraPreFilter(uint32_t nonBlockingMask, uint32_t ignoreMask, uint32_t ignoredID,
                                                const platform::physics::Shape& shape) const override;

    QMP::Quat getJointQuat(const KR::PhysicsRig& rig, uint32_t joint) const override;
    float getJointStiffness(const KR::PhysicsRig::Joint& joint) const override;
    float getJointDamping(const KR::PhysicsRig::Joint& joint) const override;
    void setJointStiffness(KR::PhysicsRig::Joint& joint, float stiffness) const override;
    void setJointDamping(KR::PhysicsRig::Joint& joint, float damping) const override;
    QMP::Quat getJointDriveTarget(const KR::PhysicsRig::Joint& joint) const override;
    void setJointDriveTarget(KR::PhysicsRig::Joint& joint, const QMP::Quat& target) const override;
    void setJointExternalCompliance(KR::PhysicsRig::Joint& joint, float value) const override;
    JointDriveScales getJointDriveScales(const KR::PhysicsRig::Joint& joint) const override;
    void setJointLimitsEnabled(KR::PhysicsRig::Joint& joint, bool enabled) const override;
    bool getJointSoftLimit(const KR::PhysicsRig& rig, uint32_t joint, JointSoftLimit& out) const override;
    void setPartIndexList(KR::PhysicsRig& rig, const int32_t* parts, uint32_t count) const override;
    float getPartAugmentedMass(const KR::PhysicsRig::Part& part) const override;
    QMP::Vector3 getPartAugmentedCOMPosition(const KR::PhysicsRig::Part& part) const override;
    QMP::Vector3 getPartBaseInertia(const KR::PhysicsRig::Part& part) const override;
    void setPartInertia(KR::PhysicsRig::Part& part, const QMP::Vector3& inertia) const override;
    void addPartForce(KR::PhysicsRig::Part& part, const QMP::Vector3& force,
                      platform::physics::ForceMode mode) const override;
    void makePartDynamic(KR::PhysicsRig::Part& part) const override;
    void addPartTorque(KR::PhysicsRig::Part& part, const QMP::Vector3& torque,
                       platform::physics::ForceMode mode) const override;
    platform::physics::D6Joint* createD6Joint(platform::physics::RigidActor* actor0,
                                              const platform::physics::Transform& frame0,
                                              platform::physics::RigidActor* actor1,
                                              const platform::physics::Transform& frame1) const override;
    void addJointToMap(KR::PhysicsRig& rig, platform::physics::D6Joint* joint) const override;
    void removeJointFromMap(KR::PhysicsRig& rig, platform::physics::D6Joint* joint) const override;
    void setPartExtraMass(KR::PhysicsRig::Part& part, float mass, const QMP::Vector3& position) const override;

private:
    platform::physics::Physics* m_physics;
};

// The behaviour plug-in's start: makes the registered-shape map and installs
// an access over the kit's rigs (`physics` makes end-constraint joints).
// Release undoes both. Both accept being called twice.
void startBehaviourPlugin(platform::physics::Physics* physics);
void releaseBehaviourPlugin();

} // namespace SR
