#include "SR/RigPhysicsAccess.h"

namespace SR {

namespace {
const RigPhysicsAccess* g_access = nullptr;
}

QMP::Quat RigPhysicsAccess::getJointQuat(const KR::PhysicsRig&, uint32_t) const
{
    return QMP::Quat::identity();
}
float RigPhysicsAccess::getJointStiffness(const KR::PhysicsRig::Joint&) const
{
    return 0.0f;
}
float RigPhysicsAccess::getJointDamping(const KR::PhysicsRig::Joint&) const
{
    return 0.0f;
}
void RigPhysicsAccess::setJointStiffness(KR::PhysicsRig::Joint&, float) const {}
void RigPhysicsAccess::setJointDamping(KR::PhysicsRig::Joint&, float) const {}
QMP::Quat RigPhysicsAccess::getJointDriveTarget(const KR::PhysicsRig::Joint&) const
{
    return QMP::Quat::identity();
}
void RigPhysicsAccess::setJointDriveTarget(KR::PhysicsRig::Joint&, const QMP::Quat&) const {}
void RigPhysicsAccess::setJointExternalCompliance(KR::PhysicsRig::Joint&, float) const {}
JointDriveScales RigPhysicsAccess::getJointDriveScales(const KR::PhysicsRig::Joint&) const
{
    return {};
}
void RigPhysicsAccess::setJointLimitsEnabled(KR::PhysicsRig::Joint&, bool) const {}
bool RigPhysicsAccess::getJointSoftLimit(const KR::PhysicsRig&, uint32_t, JointSoftLimit&) const
{
    return false;
}
void RigPhysicsAccess::setPartIndexList(KR::PhysicsRig&, const int32_t*, uint32_t) const {}
float RigPhysicsAccess::getPartAugmentedMass(const KR::PhysicsRig::Part& part) const
{
    return part.getMass();
}
QMP::Vector3 RigPhysicsAccess::getPartAugmentedCOMPosition(const KR::PhysicsRig::Part& part) const
{
    return part.getCOMPosition();
}
QMP::Vector3 RigPhysicsAccess::getPartBaseInertia(const KR::PhysicsRig::Part&) const
{
    return QMP::Vector3{1.0f, 1.0f, 1.0f};
}
void RigPhysicsAccess::setPartInertia(KR::PhysicsRig::Part&, const QMP::Vector3&) const {}
void RigPhysicsAccess::addPartForce(KR::PhysicsRig::Part&, const QMP::Vector3&, platform::physics::ForceMode) const {}
void RigPhysicsAccess::addPartTorque(KR::PhysicsRig::Part&, const QMP::Vector3&, platform::physics::ForceMode) const
{
}
void RigPhysicsAccess::makePartDynamic(KR::PhysicsRig::Part&) const
{
}
platform::physics::D6Joint* RigPhysicsAccess::createD6Joint(platform::physics::RigidActor*,
                                                            const platform::physics::Transform&,
                                                            platform::physics::RigidActor*,
                                                            const platform::physics::Transform&) const
{
    return nullptr;
}

void RigPhysicsAccess::addJointToMap(KR::PhysicsRig&, platform::physics::D6Joint*) const {}

void RigPhysicsAccess::removeJointFromMap(KR::PhysicsRig&, platform::physics::D6Joint*) const {}

void RigPhysicsAccess::setPartExtraMass(KR::PhysicsRig::Part&, float, const QMP::Vector3&) const {}

void setRigPhysicsAccess(const RigPhysicsAccess* access)
{
    g_access = access;
}

const RigPhysicsAccess* getRigPhysicsAccess()
{
    return g_access;
}

platform::physics::RigidActor* getPartActor(const KR::PhysicsRig::Part* part)
{
    return g_access && part ? g_access->getPartActor(*part) : nullptr;
}

platform::physics::Scene* getKitScene(const KR::PhysicsScene* scene)
{
    return g_access && scene ? g_access->getKitScene(*scene) : nullptr;
}

} // namespace SR
