#include "SR/RigPhysicsAccessPhysX3.h"
#include "PhysX3/KitConversions.h"

#include "SR/ContactFeedback.h"

#include "PhysX3/KinetraPhysX3QueryFilterCallback.h"
#include "PhysX3/PhysicsRigPhysX3ActorData.h"
#include "PhysX3/PhysicsRigPhysX3Articulation.h"
#include "PhysX3/PhysicsScenePhysX3.h"

#include "platform/physics/Articulation.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Shape.h"

#include <memory>

namespace SR {

namespace {

namespace pp = platform::physics;
using Articulation = KR::PhysicsRigPhysX3Articulation;
using ArticulationPart = Articulation::PartPhysX3Articulation;
using ArticulationJoint = Articulation::JointPhysX3Articulation;

// Parts and joints of rigs the kit did not build answer through the base
// class's fallbacks, so every downcast is checked.
const KR::PhysicsRigPhysX3::PartPhysX3* kitPart(const KR::PhysicsRig::Part& part)
{
    return dynamic_cast<const KR::PhysicsRigPhysX3::PartPhysX3*>(&part);
}
const ArticulationPart* articulationPart(const KR::PhysicsRig::Part& part)
{
    return dynamic_cast<const ArticulationPart*>(&part);
}
ArticulationPart* articulationPart(KR::PhysicsRig::Part& part)
{
    return dynamic_cast<ArticulationPart*>(&part);
}
const ArticulationJoint* articulationJoint(const KR::PhysicsRig::Joint& joint)
{
    return dynamic_cast<const ArticulationJoint*>(&joint);
}
ArticulationJoint* articulationJoint(KR::PhysicsRig::Joint& joint)
{
    return dynamic_cast<ArticulationJoint*>(&joint);
}
const ArticulationJoint* articulationJoint(const KR::PhysicsRig& rig, uint32_t joint)
{
    if (joint >= rig.getNumJoints())
        return nullptr;
    const KR::PhysicsRig::Joint* j = rig.getJoint(int32_t(joint));
    return j ? articulationJoint(*j) : nullptr;
}
pp::RigidBody* rigidBody(const KR::PhysicsRig::Part& part)
{
    const KR::PhysicsRigPhysX3::PartPhysX3* p = kitPart(part);
    return p ? dynamic_cast<pp::RigidBody*>(p->m_actor) : nullptr;
}
std::unique_ptr<RigPhysicsAccessPhysX3> g_pluginAccess;

} // namespace

bool RigPhysicsAccessPhysX3::getFromActor(const pp::Actor* actor, KR::PhysicsRig::Part*& outPart,
                                          KR::PhysicsRig*& outRig) const
{
    outPart = nullptr;
    outRig = nullptr;
    const KR::PhysicsRigPhysX3ActorData* data = KR::PhysicsRigPhysX3ActorData::getFromActor(actor);
    if (!data)
        return false;
    outPart = data->m_part;
    outRig = data->m_rig;
    return true;
}

pp::RigidActor* RigPhysicsAccessPhysX3::getPartActor(const KR::PhysicsRig::Part& part) const
{
    const KR::PhysicsRigPhysX3::PartPhysX3* p = kitPart(part);
    return p ? p->m_actor : nullptr;
}

pp::RigidActor* RigPhysicsAccessPhysX3::getPartKinematicActor(const KR::PhysicsRig::Part& part) const
{
    const ArticulationPart* p = articulationPart(part);
    return p ? p->m_kinematicBody : nullptr;
}

bool RigPhysicsAccessPhysX3::isPartKinematic(const KR::PhysicsRig::Part& part) const
{
    const ArticulationPart* p = articulationPart(part);
    return p && (p->m_kinematic & 1) != 0;
}

pp::Scene* RigPhysicsAccessPhysX3::getKitScene(const KR::PhysicsScene& scene) const
{
    const auto* s = dynamic_cast<const KR::PhysicsScenePhysX3*>(&scene);
    return s ? &s->getPhysXScene() : nullptr;
}

bool RigPhysicsAccessPhysX3::getPartCollision(const KR::PhysicsRig::Part& part) const
{
    const ArticulationPart* p = articulationPart(part);
    return p && p->getCollisionEnabled();
}

void RigPhysicsAccessPhysX3::setPartCollision(KR::PhysicsRig::Part& part, bool enabled) const
{
    if (ArticulationPart* p = articulationPart(part))
        p->enableCollision(enabled);
}

void RigPhysicsAccessPhysX3::setJointInternalCompliance(KR::PhysicsRig::Joint& joint, float value) const
{
    if (ArticulationJoint* j = articulationJoint(joint))
        j->setInternalComplianceFactor(value);
}

void RigPhysicsAccessPhysX3::setPartShapeValue(KR::PhysicsRig& rig, uint32_t partIndex, float value) const
{
    auto* kitRig = dynamic_cast<KR::PhysicsRigPhysX3*>(&rig);
    if (!kitRig || partIndex >= rig.getNumParts())
        return;
    kitRig->setPartShapeValue(dynamic_cast<KR::PhysicsRigPhysX3::PartPhysX3*>(rig.getPart(int32_t(partIndex))),
                              value);
}

uint8_t RigPhysicsAccessPhysX3::getRigClientID(const KR::PhysicsRig& rig) const
{
    const auto* kitRig = dynamic_cast<const KR::PhysicsRigPhysX3*>(&rig);
    return kitRig ? kitRig->getOwnerClient() : 0;
}

pp::HitType RigPhysicsAccessPhysX3::kinetraPreFilter(uint32_t nonBlockingMask, uint32_t ignoreMask,
                                                     uint32_t ignoredID, const pp::Shape& shape) const
{
    KR::KinetraPhysX3QueryFilterCallback filter(nonBlockingMask, ignoreMask, int32_t(ignoredID));
    return filter.preFilter(pp::FilterData{}, shape, 0);
}

QMP::Quat RigPhysicsAccessPhysX3::getJointQuat(const KR::PhysicsRig& rig, uint32_t joint) const
{
    const auto* articulation = dynamic_cast<const Articulation*>(&rig);
    if (!articulation || !articulationJoint(rig, joint))
        return RigPhysicsAccess::getJointQuat(rig, joint);
    return articulation->getJointOrientation(joint);
}

float RigPhysicsAccessPhysX3::getJointStiffness(const KR::PhysicsRig::Joint& joint) const
{
    const ArticulationJoint* j = articulationJoint(joint);
    return j ? j->getStiffness() : RigPhysicsAccess::getJointStiffness(joint);
}

float RigPhysicsAccessPhysX3::getJointDamping(const KR::PhysicsRig::Joint& joint) const
{
    const ArticulationJoint* j = articulationJoint(joint);
    return j ? j->getDamping() : RigPhysicsAccess::getJointDamping(joint);
}

void RigPhysicsAccessPhysX3::setJointStiffness(KR::PhysicsRig::Joint& joint, float stiffness) const
{
    if (ArticulationJoint* j = articulationJoint(joint))
        j->setStiffness(stiffness);
}

void RigPhysicsAccessPhysX3::setJointDamping(KR::PhysicsRig::Joint& joint, float damping) const
{
    if (ArticulationJoint* j = articulationJoint(joint))
        j->setDamping(damping);
}

QMP::Quat RigPhysicsAccessPhysX3::getJointDriveTarget(const KR::PhysicsRig::Joint& joint) const
{
    const ArticulationJoint* j = articulationJoint(joint);
    return j ? j->getDriveTargetOrientation() : RigPhysicsAccess::getJointDriveTarget(joint);
}

void RigPhysicsAccessPhysX3::setJointDriveTarget(KR::PhysicsRig::Joint& joint, const QMP::Quat& target) const
{
    if (ArticulationJoint* j = articulationJoint(joint))
        j->setDriveTargetOrientation(target);
}

void RigPhysicsAccessPhysX3::setJointExternalCompliance(KR::PhysicsRig::Joint& joint, float value) const
{
    if (ArticulationJoint* j = articulationJoint(joint))
        j->setExternalCompliance(value);
}

JointDriveScales RigPhysicsAccessPhysX3::getJointDriveScales(const KR::PhysicsRig::Joint& joint) const
{
    const ArticulationJoint* j = articulationJoint(joint);
    if (!j)
        return RigPhysicsAccess::getJointDriveScales(joint);
    return {j->m_stiffnessScale, j->m_dampingScale, j->m_driveCompensationScale};
}

void RigPhysicsAccessPhysX3::setJointLimitsEnabled(KR::PhysicsRig::Joint& joint, bool enabled) const
{
    if (ArticulationJoint* j = articulationJoint(joint))
        j->enableLimit(enabled);
}

bool RigPhysicsAccessPhysX3::getJointSoftLimit(const KR::PhysicsRig& rig, uint32_t joint, JointSoftLimit& out) const
{
    const ArticulationJoint* j = articulationJoint(rig, joint);
    const KR::PhysicsRigSoftLimitRecord* limit = j ? j->getSoftLimit() : nullptr;
    if (!limit)
        return false;
    out.frame = j->getSoftLimitFrameRotation();
    out.swing1Motion = limit->m_swing1Motion;
    out.swing2Motion = limit->m_swing2Motion;
    out.twistMotion = limit->m_twistMotion;
    out.swing1Limit = limit->m_swing1Limit;
    out.swing2Limit = limit->m_swing2Limit;
    out.twistLow = limit->m_twistLow;
    out.twistHigh = limit->m_twistHigh;
    out.strength = limit->m_strength;
    return true;
}

void RigPhysicsAccessPhysX3::setPartIndexList(KR::PhysicsRig& rig, const int32_t* parts, uint32_t count) const
{
    if (auto* kitRig = dynamic_cast<KR::PhysicsRigPhysX3*>(&rig))
        kitRig->setPartIndexList(parts, count > KR::PhysicsRigPhysX3::kMaxPartIndexList
                                            ? int32_t(KR::PhysicsRigPhysX3::kMaxPartIndexList)
                                            : int32_t(count));
}

float RigPhysicsAccessPhysX3::getPartAugmentedMass(const KR::PhysicsRig::Part& part) const
{
    const KR::PhysicsRigPhysX3::PartPhysX3* p = kitPart(part);
    return p ? p->getAugmentedMass() : RigPhysicsAccess::getPartAugmentedMass(part);
}

QMP::Vector3 RigPhysicsAccessPhysX3::getPartAugmentedCOMPosition(const KR::PhysicsRig::Part& part) const
{
    const KR::PhysicsRigPhysX3::PartPhysX3* p = kitPart(part);
    return p ? p->getAugmentedCOMPosition() : RigPhysicsAccess::getPartAugmentedCOMPosition(part);
}

QMP::Vector3 RigPhysicsAccessPhysX3::getPartBaseInertia(const KR::PhysicsRig::Part& part) const
{
    const ArticulationPart* p = articulationPart(part);
    return p ? p->m_inertia : RigPhysicsAccess::getPartBaseInertia(part);
}

void RigPhysicsAccessPhysX3::setPartInertia(KR::PhysicsRig::Part& part, const QMP::Vector3& inertia) const
{
    if (ArticulationPart* p = articulationPart(part))
        p->setMassSpaceInertia(inertia);
}

void RigPhysicsAccessPhysX3::addPartForce(KR::PhysicsRig::Part& part, const QMP::Vector3& force,
                                          pp::ForceMode mode) const
{
    if (pp::RigidBody* body = rigidBody(part))
        body->addForce(KR::toKit(force), mode, true);
}

void RigPhysicsAccessPhysX3::addPartTorque(KR::PhysicsRig::Part& part, const QMP::Vector3& torque,
                                           pp::ForceMode mode) const
{
    if (pp::RigidBody* body = rigidBody(part))
        body->addTorque(KR::toKit(torque), mode, true);
}

void RigPhysicsAccessPhysX3::makePartDynamic(KR::PhysicsRig::Part& part) const
{
    if (ArticulationPart* p = articulationPart(part))
        p->makeKinematic(false, 1.0f, false);
}

pp::D6Joint* RigPhysicsAccessPhysX3::createD6Joint(pp::RigidActor* actor0, const pp::Transform& frame0,
                                                   pp::RigidActor* actor1, const pp::Transform& frame1) const
{
    return m_physics ? m_physics->createD6Joint(actor0, frame0, actor1, frame1) : nullptr;
}

void RigPhysicsAccessPhysX3::addJointToMap(KR::PhysicsRig& rig, pp::D6Joint* joint) const
{
    if (auto* kitRig = dynamic_cast<KR::PhysicsRigPhysX3*>(&rig))
        kitRig->addJointToMap(joint);
}

void RigPhysicsAccessPhysX3::removeJointFromMap(KR::PhysicsRig& rig, pp::D6Joint* joint) const
{
    if (auto* kitRig = dynamic_cast<KR::PhysicsRigPhysX3*>(&rig))
        kitRig->removeJointFromMap(joint);
}

void RigPhysicsAccessPhysX3::setPartExtraMass(KR::PhysicsRig::Part& part, float mass,
                                              const QMP::Vector3& position) const
{
    if (auto* p = dynamic_cast<KR::PhysicsRigPhysX3::PartPhysX3*>(&part))
        p->setExtraMass(mass, position);
}

void startBehaviourPlugin(pp::Physics* physics)
{
    createGrabbableActorSet();
    if (!g_pluginAccess)
        g_pluginAccess = std::make_unique<RigPhysicsAccessPhysX3>(physics);
    setRigPhysicsAccess(g_pluginAccess.get());
}

void releaseBehaviourPlugin()
{
    if (g_pluginAccess && getRigPhysicsAccess() == g_pluginAccess.get())
        setRigPhysicsAccess(nullptr);
    g_pluginAccess.reset();
    destroyGrabbableActorSet();
}

} // namespace SR
