#include "SR/Body.h"

#include "SR/BodyDef.h"
#include "SR/Limb.h"
#include "SR/RigPhysicsAccess.h"

#include "platform/physics/RigidActor.h"
#include "platform/physics/Scene.h"

#include "PhysicsLayer/AnimToPhysicsMap.h"
#include "PhysicsLayer/PhysicsRigDef.h"
#include "PhysicsLayer/PhysicsScene.h"
#include "QMP/Log.h"
#include "QMP/Memory.h"

#include <cmath>
#include <new>

namespace SR {

namespace {

bool refuse(const char* why)
{
    QMP::getLog().outputError("Behaviour body refused: %s.\n", why);
    return false;
}

// Every rig index the definition names must be a part or joint of the rig,
// and the rig must fit the body's per-joint arrays.
bool checkAgainstRig(const BodyDef& def, const KR::PhysicsRig& rig)
{
    const KR::PhysicsRigDef* rigDef = rig.getDef();
    if (!rigDef)
        return refuse("the rig has no definition");
    const uint32_t parts = rig.getNumParts();
    const uint32_t joints = rig.getNumJoints();
    if (joints > Body::kMaxJoints)
        return refuse("the rig has more than 64 joints");
    if (def.m_numLimbs > GravityCompensation::kMaxLimbs)
        return refuse("more than 32 limbs");
    for (uint32_t l = 0; l < def.m_numLimbs; ++l)
    {
        const LimbDef& limb = *def.getLimbDef(l);
        if (limb.m_rootIndex >= parts || limb.m_endIndex >= parts || limb.m_baseIndex >= parts ||
            (limb.getMidIndex() >= 0 && uint32_t(limb.getMidIndex()) >= parts))
            return refuse("a limb's root, end, base or middle part is not a rig part");
        for (uint32_t i = 0; i < limb.m_numPartsInChain; ++i)
            if (limb.m_partIndices[i] >= parts || !rig.getPart(int32_t(limb.m_partIndices[i])))
                return refuse("a limb's chain part is not a rig part");
        for (uint32_t j = 0; j < limb.m_numJointsInChain; ++j)
            if (limb.m_jointIndices[j] >= joints || !rigDef->getJoint(limb.m_jointIndices[j]))
                return refuse("a limb's chain joint is not a rig joint");
        // The limb's means divide by the mass of its own parts.
        float mass = 0.0f;
        for (uint32_t i = limb.isRootLimb() ? 0u : 1u; i < limb.m_totalNumParts; ++i)
            mass += rig.getPart(int32_t(limb.m_partIndices[i]))->getMass();
        if (!(mass > 0.0f) || !std::isfinite(mass))
            return refuse("a limb's parts have no mass");
    }
    return true;
}

} // namespace

bool Body::computeScales(const QMP::Vector3& extent, float mass, const QMP::Vector3& gravity, Scales& out)
{
    const float length = extent.magnitude();
    if (!(length > 0.0f) || !std::isfinite(length) || !(mass > 0.0f) || !std::isfinite(mass))
        return false;
    const float g = gravity.magnitude();
    out.timeScale = g == 0.0f ? 1.0f : std::sqrt(length / g) / kReferenceTimeScale;
    out.lengthScale = length / kReferenceExtent;
    out.massScale = mass / kReferenceMass;
    return std::isfinite(out.timeScale) && out.timeScale > 0.0f;
}

QMP::Vector3 Body::getSceneGravity() const
{
    if (platform::physics::Scene* scene = getKitScene(m_physicsScene))
    {
        const platform::physics::Vec3 g = scene->gravity();
        return QMP::Vector3{g.x, g.y, g.z, 0.0f};
    }
    return QMP::Vector3{};
}

Body* Body::create(const BodyDef& def, KR::PhysicsRig& rig, uint32_t animSetIndex)
{
    if (!checkAgainstRig(def, rig))
        return nullptr;
    KR::PhysicsScene* scene = rig.getScene();
    QMP::Vector3 gravity;
    if (platform::physics::Scene* kitScene = getKitScene(scene))
    {
        const platform::physics::Vec3 g = kitScene->gravity();
        gravity = QMP::Vector3{g.x, g.y, g.z, 0.0f};
    }
    QMP::Vector3 extent;
    rig.calculateBindPoseExtents(extent);
    Scales scales;
    if (!computeScales(extent, rig.calculateMass(), gravity, scales))
    {
        refuse("the rig's bind-pose extent or mass is zero");
        return nullptr;
    }

    void* block = QMP::Memory::allocateCounted(sizeof(Body), alignof(Body));
    if (!block)
        return nullptr;
    Body* body = new (block) Body();
    body->m_definition = &def;
    body->m_physicsScene = scene;
    body->m_userData = nullptr;
    body->m_physicsRig = nullptr;
    body->m_scales = scales;

    // Contact records first: the limbs' refresh reads them.
    body->m_numParts = rig.getNumParts();
    body->m_partContacts = static_cast<PartContactInfo*>(
        QMP::Memory::allocateCounted(sizeof(PartContactInfo) * (body->m_numParts ? body->m_numParts : 1), 16));
    bool ok = body->m_partContacts != nullptr;
    for (uint32_t p = 0; ok && p < body->m_numParts; ++p)
        new (body->m_partContacts + p) PartContactInfo();
    for (uint32_t p = 0; ok && p < body->m_numParts; ++p)
        ok = body->m_partContacts[p].init();

    const uint32_t numLimbs = def.m_numLimbs;
    if (ok)
    {
        body->m_limbs = static_cast<Limb*>(QMP::Memory::allocateCounted(sizeof(Limb) * numLimbs, alignof(Limb)));
        ok = body->m_limbs != nullptr;
    }
    if (ok)
    {
        for (uint32_t i = 0; i < numLimbs; ++i)
            new (body->m_limbs + i) Limb();
        body->m_numLimbs = numLimbs;
        for (uint32_t i = 0; ok && i < numLimbs; ++i)
            ok = body->m_limbs[i].init(*def.getLimbDef(i), *body, *rig.getDef());
    }
    ok = ok && body->m_gravityCompensation.init(body->m_limbs, numLimbs);
    if (!ok)
    {
        body->release();
        return nullptr;
    }

    body->m_physicsRig = &rig;
    rig.m_owner = body;
    for (uint32_t j = 0; j < kMaxJoints; ++j)
    {
        body->m_jointOutputFlags[j] = 1;
        body->m_jointValueA[j] = 0.0f;
        body->m_jointValueB[j] = 1.0f;
    }
    for (uint32_t i = 0; i < numLimbs; ++i)
        body->m_limbs[i].reset();
    body->m_sizeMeasure = def.getSizeMeasure();
    body->m_gravityCompensation.gravity = gravity;
    for (uint32_t i = 0; i < numLimbs; ++i)
    {
        Limb& limb = body->m_limbs[i];
        const LimbDef& limbDef = *limb.getDefinition();
        LimbIK::Settings& settings = limb.getIK().settings();
        settings.chainScalar = limbDef.m_ikScalarB;
        settings.biasMode = 0;
        for (uint32_t l = 0; l < limbDef.m_numJointsInChain; ++l)
        {
            if (limbDef.m_ikJointFlags[l] & 1u)
            {
                settings.biasWeights[l] = limbDef.m_ikScalarA;
                if (limbDef.m_ikScalarA > 0.0f)
                    settings.biasMode = 1;
            }
            else
                settings.biasWeights[l] = 0.0f;
            settings.jointScaleA[l] = limbDef.m_ikJointValues1[l];
            settings.jointScaleB[l] = limbDef.m_ikJointValues2[l];
        }
    }
    body->m_centreOfMass.setToZero();
    body->m_mass = 0.0f;
    for (uint32_t i = 0; i < numLimbs; ++i)
        body->m_mass += body->m_limbs[i].getMass();
    body->m_holdAgainstGravity = false;
    body->m_extraAcceleration.setToZero();
    body->m_debugDrawFlags = 0;
    body->m_featureFlags = 0xFFFFFFFFu;
    body->m_animSetIndex = animSetIndex;
    body->m_furtherWord = 0;
    body->m_softLimitStiffnessScale = 0.0f;
    body->m_maxStiffness = 0.0f;

    const RigPhysicsAccess* access = getRigPhysicsAccess();
    registerContactFeedback(scene, access ? access->getRigClientID(rig) : 0);
    return body;
}

void Body::release()
{
    m_gravityCompensation.term();
    for (uint32_t i = 0; m_limbs && i < m_numLimbs; ++i)
        m_limbs[i].~Limb();
    QMP::Memory::freeCounted(m_limbs);
    m_limbs = nullptr;
    m_numLimbs = 0;
    for (uint32_t p = 0; m_partContacts && p < m_numParts; ++p)
        m_partContacts[p].release();
    QMP::Memory::freeCounted(m_partContacts);
    m_partContacts = nullptr;
    if (m_physicsRig && m_physicsRig->m_owner == this)
        m_physicsRig->m_owner = nullptr;
    this->~Body();
    QMP::Memory::freeCounted(this);
}

void Body::destroy(Body* body)
{
    if (!body)
        return;
    unregisterContactFeedback(body->m_physicsScene);
    body->release();
}

void Body::postStep(float dt)
{
    if (dt == 0.0f)
        return;
    for (uint32_t i = 0; i < m_numLimbs; ++i)
        m_limbs[i].update(dt);
    calculateCentreOfMass();
    m_anyLimbInContact = false;
    for (uint32_t i = 0; i < m_numLimbs; ++i)
        if (m_limbs[i].m_inContact)
        {
            m_anyLimbInContact = true;
            break;
        }
    for (uint32_t i = 0; i < m_numLimbs; ++i)
    {
        m_limbs[i].m_enabled = false;
        m_limbs[i].m_endFlag = false;
    }
    for (uint8_t& flag : m_jointOutputFlags)
        flag = 0;
}

void Body::prePhysicsStep(float dt, KR::InstanceDebugInterface* debugInterface)
{
    if (dt != 0.0f && m_physicsRig)
    {
        const bool hardLimits = getFeature(kFeatureHardLimits);
        for (uint32_t i = 0; i < m_numLimbs; ++i)
        {
            Limb& limb = m_limbs[i];
            if (!limb.m_enabled)
                continue;
            limb.getIK().settings().useJointLimits = hardLimits ? 1 : 0;
            limb.applyControl(dt, debugInterface);
        }
        if (getFeature(kFeatureGravityCompensation))
            m_gravityCompensation.apply(*m_physicsRig, m_jointOutputFlags, getLengthScale());
        if (getFeature(kFeatureSoftLimits))
            applyJointLimits();
        int32_t parts[GravityCompensation::kMaxLimbs];
        uint32_t count = 0;
        for (uint32_t i = 0; i < m_numLimbs && count < GravityCompensation::kMaxLimbs; ++i)
            if (m_limbs[i].m_rigPartListIndex >= 0)
                parts[count++] = m_limbs[i].m_rigPartListIndex;
        if (const RigPhysicsAccess* access = getRigPhysicsAccess())
            access->setPartIndexList(*m_physicsRig, parts, count);
    }
    // Cleared even on a zero step: the contact callbacks of the coming
    // physics step add to these records, and stale contacts would otherwise
    // be read as new ones.
    clearPartContacts();
}

void Body::calculateCentreOfMass()
{
    float mass = 0.0f;
    QMP::Vector3 weighted;
    for (uint32_t i = 0; i < m_numLimbs; ++i)
    {
        mass += m_limbs[i].getMass();
        weighted = weighted + m_limbs[i].getCentreOfMass() * m_limbs[i].getMass();
    }
    m_mass = mass;
    m_centreOfMass = mass > 0.0f ? weighted * (1.0f / mass) : QMP::Vector3{};
}

void Body::setOutputFlags(const uint8_t* mask, const KR::PhysicsRigDef& rigDef, const KR::AnimToPhysicsMap& map)
{
    const RigPhysicsAccess* access = getRigPhysicsAccess();
    auto channelSet = [&](int32_t part) {
        const int32_t channel = map.getAnimIndexFromPhysicsIndex(part);
        return channel >= 0 && uint32_t(channel) < map.getNumChannels() && mask[channel] != 0;
    };
    for (uint32_t l = 0; l < m_numLimbs; ++l)
    {
        Limb& limb = m_limbs[l];
        const KR::PhysicsRig::Part* root = limb.getPart(0);
        limb.m_rootFlag = access && root && access->isPartKinematic(*root);
        if (!limb.m_endFlag)
        {
            const KR::PhysicsRig::Part* end = limb.getPart(limb.getTotalNumParts() - 1);
            limb.m_endFlag = access && end && access->isPartKinematic(*end);
        }
        for (uint32_t j = 0; j < limb.getNumJointsInChain(); ++j)
        {
            const KR::PhysicsRigJointRecord* joint = rigDef.getJoint(limb.getPhysicsRigJointIndex(j));
            if (channelSet(joint->m_childPartIndex))
            {
                limb.m_enabled = true;
                break;
            }
        }
    }
    const uint32_t joints = rigDef.getNumJoints() < kMaxJoints ? rigDef.getNumJoints() : kMaxJoints;
    for (uint32_t u = 0; u < joints; ++u)
        if (channelSet(rigDef.getJoint(u)->m_childPartIndex))
            m_jointOutputFlags[u] = 1;
}

void Body::resetLimbControls()
{
    for (uint32_t i = 0; i < m_numLimbs; ++i)
        m_limbs[i].resetControl();
}

Limb* Body::getLimb(int32_t i) const
{
    return i >= 0 && uint32_t(i) < m_numLimbs ? &m_limbs[i] : nullptr;
}

int32_t Body::getDefinitionLimbIndex() const
{
    return int32_t(m_definition->m_rootLimbIndex);
}

void Body::setUserData(ContactListener* listener)
{
    m_userData = listener;
    setContactListener(listener);
}

QMP::Vector3 Body::getEffectiveGravity() const
{
    QMP::Vector3 g = getSceneGravity() + m_extraAcceleration;
    g.w = 0.0f;
    return g;
}

platform::physics::RigidActor* Body::getPhysicsRigPartActor(int32_t i) const
{
    if (i < 0 || !m_physicsRig || uint32_t(i) >= m_physicsRig->getNumParts())
        return nullptr;
    return getPartActor(m_physicsRig->getPart(i));
}

namespace {
int32_t findLimbAndPart(const Body& body, const platform::physics::Actor* actor, bool kinematic, int32_t& outLimb,
                        int32_t& outPart)
{
    outLimb = -1;
    outPart = -1;
    if (!actor)
        return LimbDef::kTypeNone;
    for (uint32_t l = 0; l < body.getNumLimbs(); ++l)
    {
        const Limb& limb = *body.getLimb(int32_t(l));
        const int32_t part = limb.findPartForActor(actor, kinematic);
        if (part >= 0)
        {
            outLimb = int32_t(l);
            outPart = part;
            return limb.getType();
        }
    }
    return LimbDef::kTypeNone;
}
} // namespace

int32_t Body::getLimbAndPartForActor(const platform::physics::Actor* actor, int32_t& outLimb, int32_t& outPart) const
{
    return findLimbAndPart(*this, actor, false, outLimb, outPart);
}

int32_t Body::getLimbAndPartForShape(const platform::physics::Actor* actor, int32_t& outLimb, int32_t& outPart) const
{
    return findLimbAndPart(*this, actor, false, outLimb, outPart);
}

int32_t Body::getLimbAndPartForKinematicActor(const platform::physics::Actor* actor, int32_t& outLimb,
                                              int32_t& outPart) const
{
    return findLimbAndPart(*this, actor, true, outLimb, outPart);
}

platform::physics::RigidActor* Body::getActorForLimbPart(int32_t limb, int32_t part) const
{
    const Limb* l = getLimb(limb);
    if (!l || part < 0 || uint32_t(part) >= l->getTotalNumParts())
        return nullptr;
    return getPartActor(l->getPart(uint32_t(part)));
}

PartContactInfo* Body::getPartContactInfo(const KR::PhysicsRig::Part* part) const
{
    if (!part || !m_physicsRig)
        return nullptr;
    for (uint32_t p = 0; p < m_numParts; ++p)
        if (m_physicsRig->getPart(int32_t(p)) == part)
            return &m_partContacts[p];
    return nullptr;
}

PartContactInfo* Body::getPartContactInfo(uint32_t partIndex) const
{
    return partIndex < m_numParts ? &m_partContacts[partIndex] : nullptr;
}

void Body::clearPartContacts()
{
    for (uint32_t p = 0; p < m_numParts; ++p)
        m_partContacts[p].clearContact();
}

} // namespace SR
