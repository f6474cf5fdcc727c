#include "FakeRig.h"

#include "NetworkDefWriter.h"
#include "PhysicsRigWriter.h"

#include "KR/AttribDataTypes.h"

#include "platform/physics/Filtering.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/Queries.h"
#include "platform/physics/RigidActor.h"
#include "platform/physics/Shape.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace SomatraTesting {

AlignedBytes::AlignedBytes(const std::vector<uint8_t>& bytes)
    : size(uint32_t(bytes.size())),
      data(static_cast<uint8_t*>(std::aligned_alloc(16, (bytes.size() + 15) & ~size_t(15))))
{
    std::memcpy(data, bytes.data(), bytes.size());
}

AlignedBytes::~AlignedBytes()
{
    std::free(data);
}

FakeRig::FakeRig(const FakeRigDesc& desc, KR::PhysicsScene* scene)
{
    const uint32_t numJoints = uint32_t(desc.jointParents.size());
    const uint32_t numParts = numJoints + 1;

    KinetraTools::PhysicsRigDefDesc rigDesc;
    for (uint32_t p = 0; p < numParts; ++p)
        rigDesc.parts.push_back({"Part" + std::to_string(p)});
    for (uint32_t j = 0; j < numJoints; ++j)
    {
        KinetraTools::PhysicsJointDesc joint;
        joint.parentPart = desc.jointParents[j];
        joint.childPart = int32_t(j + 1);
        const QMP::Vector3& o = desc.offsets[j + 1];
        joint.parentFrame = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, o.x, o.y, o.z, 1};
        joint.limits = j < desc.limits.size() ? desc.limits[j] : std::array<float, 4>{0.5f, 0.5f, -0.5f, 0.5f};
        rigDesc.joints.push_back(joint);
    }
    rigDesc.trajectoryParts = {0};
    for (const std::vector<int32_t>& group : desc.partGroups)
        rigDesc.collisionSets.push_back({group, false});
    m_rigDefBlock = std::make_unique<AlignedBytes>(KinetraTools::writePhysicsRigDef(rigDesc));
    auto* def = reinterpret_cast<KR::PhysicsRigDef*>(m_rigDefBlock->data);
    if (!def->locate(m_rigDefBlock->size))
        throw std::runtime_error("fake rig definition refused");

    KinetraTools::RigDesc anim;
    anim.parents.push_back(-1);
    anim.boneNames.push_back("Trajectory");
    anim.bindPose.push_back({});
    anim.parents.push_back(0);
    anim.boneNames.push_back("Part0");
    anim.bindPose.push_back({{desc.offsets[0].x, desc.offsets[0].y, desc.offsets[0].z, 0}, {0, 0, 0, 1}, true});
    for (uint32_t j = 0; j < numJoints; ++j)
    {
        const QMP::Vector3& o = desc.offsets[j + 1];
        anim.parents.push_back(desc.jointParents[j] + 1);
        anim.boneNames.push_back("Part" + std::to_string(j + 1));
        anim.bindPose.push_back({{o.x, o.y, o.z, 0}, {0, 0, 0, 1}, true});
    }
    anim.trajectoryBoneIndex = 0;
    anim.rootBoneIndex = 1;
    m_animRigBlock = std::make_unique<AlignedBytes>(KinetraTools::writeAnimRigDef(anim));
    if (!reinterpret_cast<KR::AnimRigDef*>(m_animRigBlock->data)->locate(m_animRigBlock->size))
        throw std::runtime_error("fake animation rig refused");

    std::vector<int32_t> partToChannel, channelToPart{-1};
    for (uint32_t p = 0; p < numParts; ++p)
    {
        partToChannel.push_back(int32_t(p + 1));
        channelToPart.push_back(int32_t(p));
    }
    m_mapBlock = std::make_unique<AlignedBytes>(KinetraTools::writeAnimToPhysicsMapAttrib(
        partToChannel, channelToPart, std::vector<float>(numParts + 1, 1.0f)));
    auto* mapAttrib = reinterpret_cast<KR::AttribDataAnimToPhysicsMap*>(m_mapBlock->data);
    if (!KR::AttribDataAnimToPhysicsMap::locate(mapAttrib, m_mapBlock->size))
        throw std::runtime_error("fake map refused");

    m_def = def;
    m_scene = scene;
    std::vector<QMP::Vector3> world(numParts);
    world[0] = desc.offsets[0];
    for (uint32_t j = 0; j < numJoints; ++j)
        world[j + 1] = world[size_t(desc.jointParents[j])] + desc.offsets[j + 1];
    for (uint32_t p = 0; p < numParts; ++p)
    {
        m_fakeParts.push_back(std::make_unique<FakePart>());
        m_fakeParts.back()->transform.translation = world[p];
        m_partPointers.push_back(m_fakeParts.back().get());
    }
    for (uint32_t j = 0; j < numJoints; ++j)
    {
        m_fakeJoints.push_back(std::make_unique<FakeJoint>(def->getJoint(j)));
        m_jointPointers.push_back(m_fakeJoints.back().get());
    }
    m_parts = m_partPointers.data();
    m_joints = m_jointPointers.data();
    setAnimRigAndMap(reinterpret_cast<const KR::AnimRigDef*>(m_animRigBlock->data), mapAttrib->getMap());
}

FakeRig::~FakeRig()
{
    m_parts = nullptr;
    m_joints = nullptr;
}

FakeRigDesc bipedRigDesc()
{
    FakeRigDesc d;
    d.jointParents = {0, 1, 2, 3, 2, 5, 6, 2, 8, 9, 0, 11, 0, 13};
    d.offsets = {
        {0.0f, 1.0f, 0.0f},    // 0 pelvis
        {0.0f, 0.15f, 0.0f},   // 1 spine
        {0.0f, 0.2f, 0.0f},    // 2 chest
        {0.0f, 0.2f, 0.0f},    // 3 neck
        {0.0f, 0.12f, 0.0f},   // 4 head
        {-0.2f, 0.1f, 0.0f},   // 5 left upper arm
        {-0.3f, 0.0f, 0.0f},   // 6 left forearm
        {-0.25f, 0.0f, 0.0f},  // 7 left hand
        {0.2f, 0.1f, 0.0f},    // 8 right upper arm
        {0.3f, 0.0f, 0.0f},    // 9 right forearm
        {0.25f, 0.0f, 0.0f},   // 10 right hand
        {-0.1f, -0.1f, 0.0f},  // 11 left thigh
        {0.0f, -0.45f, 0.0f},  // 12 left shin
        {0.1f, -0.1f, 0.0f},   // 13 right thigh
        {0.0f, -0.45f, 0.0f},  // 14 right shin
    };
    return d;
}

bool FakeRigPhysicsAccess::getFromActor(const platform::physics::Actor* actor, KR::PhysicsRig::Part*& outPart,
                                        KR::PhysicsRig*& outRig) const
{
    outPart = nullptr;
    outRig = nullptr;
    const auto it = actors.find(actor);
    if (!actor || it == actors.end())
        return false;
    outPart = it->second.part;
    outRig = it->second.rig;
    return true;
}

platform::physics::RigidActor* FakeRigPhysicsAccess::getPartActor(const KR::PhysicsRig::Part& part) const
{
    const auto it = partActors.find(&part);
    return it == partActors.end() ? nullptr : it->second;
}

platform::physics::RigidActor* FakeRigPhysicsAccess::getPartKinematicActor(const KR::PhysicsRig::Part& part) const
{
    const auto it = kinematicActors.find(&part);
    return it == kinematicActors.end() ? nullptr : it->second;
}

bool FakeRigPhysicsAccess::isPartKinematic(const KR::PhysicsRig::Part& part) const
{
    const auto it = kinematic.find(&part);
    return it != kinematic.end() && it->second;
}

platform::physics::Scene* FakeRigPhysicsAccess::getKitScene(const KR::PhysicsScene&) const
{
    return kitScene;
}

platform::physics::HitType FakeRigPhysicsAccess::kinetraPreFilter(uint32_t nonBlockingMask, uint32_t ignoreMask,
                                                                  uint32_t ignoredID,
                                                                  const platform::physics::Shape& shape) const
{
    const platform::physics::FilterData data = shape.queryFilterData();
    if (data.word2 == ignoredID || (data.word0 & ignoreMask) || (data.word1 & nonBlockingMask))
        return platform::physics::HitType::None;
    return platform::physics::HitType::Block;
}

bool FakeRigPhysicsAccess::getPartCollision(const KR::PhysicsRig::Part& part) const
{
    const auto it = collision.find(&part);
    return it == collision.end() || it->second;
}

void FakeRigPhysicsAccess::setPartCollision(KR::PhysicsRig::Part& part, bool enabled) const
{
    collision[&part] = enabled;
}

void FakeRigPhysicsAccess::setJointInternalCompliance(KR::PhysicsRig::Joint& joint, float value) const
{
    internalCompliance[&joint] = value;
}

QMP::Quat FakeRigPhysicsAccess::getJointQuat(const KR::PhysicsRig& rig, uint32_t joint) const
{
    const KR::PhysicsRigJointRecord* record = rig.getDef()->getJoint(joint);
    const QMP::Quat parent = rig.getPart(record->m_parentPartIndex)->getTransform().toQuat() *
                             record->getParentFrame().toQuat();
    const QMP::Quat child = rig.getPart(record->m_childPartIndex)->getTransform().toQuat() *
                            record->getChildFrame().toQuat();
    QMP::Quat q = parent.conjugate() * child;
    q.normalise();
    return q;
}

bool FakeRigPhysicsAccess::getJointSoftLimit(const KR::PhysicsRig&, uint32_t joint, SR::JointSoftLimit& out) const
{
    const auto it = softLimits.find(joint);
    if (it == softLimits.end())
        return false;
    out = it->second;
    return true;
}

void FakeRigPhysicsAccess::setPartIndexList(KR::PhysicsRig&, const int32_t* parts, uint32_t count) const
{
    partIndexCount = count < 32 ? count : 32;
    for (uint32_t i = 0; i < partIndexCount; ++i)
        partIndexList[i] = parts[i];
}

void FakeRigPhysicsAccess::addPartForce(KR::PhysicsRig::Part& part, const QMP::Vector3& force,
                                        platform::physics::ForceMode) const
{
    PartLoads& l = loads[&part];
    l.force = l.force + force;
    ++l.forceCalls;
}

void FakeRigPhysicsAccess::addPartTorque(KR::PhysicsRig::Part& part, const QMP::Vector3& torque,
                                         platform::physics::ForceMode mode) const
{
    PartLoads& l = loads[&part];
    if (mode == platform::physics::ForceMode::Acceleration)
        l.torqueAcceleration = l.torqueAcceleration + torque;
    else
        l.torque = l.torque + torque;
    ++l.torqueCalls;
}

platform::physics::D6Joint* FakeRigPhysicsAccess::createD6Joint(platform::physics::RigidActor* actor0,
                                                                const platform::physics::Transform& frame0,
                                                                platform::physics::RigidActor* actor1,
                                                                const platform::physics::Transform& frame1) const
{
    return physics ? physics->createD6Joint(actor0, frame0, actor1, frame1) : nullptr;
}

void FakeRigPhysicsAccess::bind(KR::PhysicsRig& rig, uint32_t part, platform::physics::RigidActor* actor,
                                platform::physics::RigidActor* kinematicActor)
{
    KR::PhysicsRig::Part* p = rig.getPart(int32_t(part));
    if (actor)
    {
        actors[actor] = {p, &rig};
        partActors[p] = actor;
    }
    if (kinematicActor)
        kinematicActors[p] = kinematicActor;
}

} // namespace SomatraTesting
