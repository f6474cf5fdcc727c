#include "PhysX3/PhysicsRigPhysX3.h"

#include "PhysX3/KitConversions.h"

#include "QMP/Log.h"

#include "platform/physics/Geometry.h"
#include "platform/physics/Joints.h"
#include "platform/physics/Material.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidActor.h"
#include "platform/physics/Shape.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace KR {

namespace pp = platform::physics;

namespace {

uint32_t g_nextRigID = 1;

// The {rest offset, contact offset} pair of a shape record, or null.
const float* offsetPair(const PhysicsRigShapeRecord& shape)
{
    return reinterpret_cast<const float*>(shape.m_data.get());
}

bool combineModeFrom(uint32_t stored, pp::CombineMode& out)
{
    if (stored > static_cast<uint32_t>(pp::CombineMode::Max))
        return false;
    out = static_cast<pp::CombineMode>(stored);
    return true;
}

} // namespace

float getShapeRecordRestOffset(const PhysicsRigShapeRecord& shape)
{
    const float* pair = offsetPair(shape);
    return pair ? pair[0] : 0.0f;
}

float getShapeRecordContactOffset(const PhysicsRigShapeRecord& shape)
{
    const float* pair = offsetPair(shape);
    return pair ? pair[1] : 0.0f;
}

float PhysicsRigPhysX3::PartPhysX3::getLinearDriveError() const
{
    return (m_driven & 1) && !isKinematic() ? m_linearDriveError : 0.0f;
}

float PhysicsRigPhysX3::PartPhysX3::getAngularDriveError() const
{
    return (m_driven & 1) && !isKinematic() ? m_angularDriveError : 0.0f;
}

void PhysicsRigPhysX3::PartPhysX3::setExtraMass(float, const QMP::Vector3&) {}

float PhysicsRigPhysX3::PartPhysX3::getLowestHeight(const QMP::Vector3& up) const
{
    const QMP::Matrix34 tm = getTransform();
    const float centre = up.dot(tm.translation);
    if (!m_actor)
        return centre;
    const pp::Transform frame = toKit(tm);
    float lowest = centre;
    bool any = false;
    pp::Shape* shapes[kMaxShapesPerPart] = {};
    for (uint32_t start = 0;; start += kMaxShapesPerPart)
    {
        const uint32_t n = m_actor->getShapes(shapes, start);
        for (uint32_t s = 0; s < n; ++s)
        {
            const pp::Bounds b = pp::geometryBounds(shapes[s]->geometry(), frame * shapes[s]->localPose());
            // The corner of the bounds furthest down along `up`.
            const float under = (up.x >= 0.0f ? up.x * b.minimum.x : up.x * b.maximum.x) +
                                (up.y >= 0.0f ? up.y * b.minimum.y : up.y * b.maximum.y) +
                                (up.z >= 0.0f ? up.z * b.minimum.z : up.z * b.maximum.z);
            lowest = any ? std::min(lowest, under) : under;
            any = true;
        }
        if (n < kMaxShapesPerPart)
            break;
    }
    return lowest;
}

PhysicsRigPhysX3::PhysicsRigPhysX3() : m_jointMap(11, 8) {}

PhysicsRigPhysX3::~PhysicsRigPhysX3() = default;

void PhysicsRigPhysX3::initPhysX3(uint32_t kind, uint8_t ownerClient, uint32_t clientBehaviourBits)
{
    m_kind = kind;
    m_rigID = g_nextRigID++;
    m_ownerClient = ownerClient;
    m_clientBehaviourBits = clientBehaviourBits;
    m_rigTransform = QMP::Matrix34::identity();
    m_maxRequestedProjectionIterations = 0;
    m_minRequestedSeparationTolerance = 0.0f;
}

void PhysicsRigPhysX3::resetRigIDs(uint32_t next)
{
    g_nextRigID = next;
}

void PhysicsRigPhysX3::setCollisionSetList(const int32_t* sets, int32_t count)
{
    const uint32_t kept = (!sets || count <= 0) ? 0u : std::min<uint32_t>(static_cast<uint32_t>(count), kMaxCollisionSets);
    if (kept)
        std::memcpy(m_collisionSets, sets, sizeof(int32_t) * kept);
    m_numCollisionSets = kept;
}

void PhysicsRigPhysX3::setPartIndexList(const int32_t* parts, int32_t count)
{
    const uint32_t kept =
        (!parts || count <= 0) ? 0u : std::min<uint32_t>(static_cast<uint32_t>(count), kMaxPartIndexList);
    if (kept)
        std::memcpy(m_partIndices, parts, sizeof(int32_t) * kept);
    m_numPartIndices = kept;
}

void PhysicsRigPhysX3::setPartShapeValue(PartPhysX3* part, float x)
{
    // A growth that is not a number would reach every shape of the part.
    if (!part || !std::isfinite(x))
        return;
    const float current = part->m_extraContactOffset;
    if (x == current || (x < current && x != 0.0f))
        return;
    part->m_extraContactOffset = x;
    if (!part->m_actor || !part->m_record)
        return;
    pp::Shape* shapes[kMaxShapesPerPart] = {};
    const uint32_t numShapes = part->m_actor->getShapes(shapes);
    const PhysicsRigPartRecord& record = *part->m_record;
    uint32_t next = 0;
    for (uint32_t list : {kPartShapeListBoxes, kPartShapeListCapsules, kPartShapeListSpheres})
        for (uint32_t s = 0; s < record.m_numShapes[list] && next < numShapes; ++s)
            shapes[next++]->setContactOffset(getShapeRecordContactOffset(record.m_shapes[list][s]) + x);
}

bool* PhysicsRigPhysX3::addJointToMap(pp::D6Joint* joint)
{
    bool* mark = m_jointMap.insertOrFind(joint, true);
    if (!mark)
    {
        QMP::getLog().outputError("Physics rig joint map refused a joint.\n");
        return nullptr;
    }
    *mark = true;
    return mark;
}

void PhysicsRigPhysX3::removeJointFromMap(pp::D6Joint* joint)
{
    m_jointMap.erase(joint);
}

void PhysicsRigPhysX3::sweepJointMap()
{
    for (uint32_t slot = 0; slot < m_jointMap.capacity(); ++slot)
    {
        if (!m_jointMap.isSlotUsed(slot))
            continue;
        const JointMap::Entry& entry = m_jointMap.entry(slot);
        if (entry.value)
            continue;
        pp::D6Joint* joint = entry.key;
        m_jointMap.erase(joint);
        if (joint)
            joint->release();
    }
    for (uint32_t slot = 0; slot < m_jointMap.capacity(); ++slot)
        if (m_jointMap.isSlotUsed(slot))
            *m_jointMap.find(m_jointMap.entry(slot).key) = false;
}

pp::Material* PhysicsRigPhysX3::createMaterial(pp::Physics& physics, const PhysicsRigMaterialRecord& record)
{
    const PhysicsRigMaterialExtra* extra = record.m_extra.get();
    // Without its extra record a material slides as it sticks.
    const float dynamicFriction = extra ? extra->m_dynamicFriction : record.m_staticFriction;
    pp::Material* material = physics.createMaterial(record.m_staticFriction, dynamicFriction, record.m_restitution);
    if (!material || !extra)
        return material;
    pp::CombineMode mode = pp::CombineMode::Average;
    if (combineModeFrom(extra->m_frictionCombineMode, mode))
        material->setFrictionCombineMode(mode);
    else
        QMP::getLog().outputError("Physics rig material: unknown friction combine mode %u.\n",
                                  extra->m_frictionCombineMode);
    if (combineModeFrom(extra->m_restitutionCombineMode, mode))
        material->setRestitutionCombineMode(mode);
    else
        QMP::getLog().outputError("Physics rig material: unknown restitution combine mode %u.\n",
                                  extra->m_restitutionCombineMode);
    if (extra->m_disableStrongFriction != 0)
        material->setFlag(pp::MaterialFlag::DisableStrongFriction, true);
    else
        // A record that keeps strong friction says so on purpose (the
        // character tools write it for soles only): the layer anchors its
        // sticking contacts.
        material->setFlag(pp::MaterialFlag::AnchorFriction, true);
    return material;
}

namespace {

bool liesInside(const void* target, size_t bytes, const uint8_t* base, uint32_t size)
{
    if (!target)
        return true;
    const auto* p = static_cast<const uint8_t*>(target);
    return p >= base && static_cast<size_t>(p - base) + bytes <= size &&
           reinterpret_cast<uintptr_t>(p) % alignof(float) == 0;
}

} // namespace

bool locatePhysicsRigDefPhysX3(PhysicsRigDef* def, uint32_t size)
{
    if (!def || !def->locate(size))
        return false;
    const auto* base = reinterpret_cast<const uint8_t*>(def);
    bool inside = true;
    for (uint32_t m = 0; m < def->getNumMaterials() && inside; ++m)
    {
        const auto* record = reinterpret_cast<const PhysicsRigMaterialRecord*>(
            def->m_materials.get() + PhysicsRigDef::kMaterialRecordSize * m);
        inside = liesInside(record->m_extra.get(), sizeof(PhysicsRigMaterialExtra), base, size);
    }
    for (uint32_t p = 0; p < def->getNumParts() && inside; ++p)
    {
        const PhysicsRigPartRecord& part = *def->getPart(p);
        for (uint32_t list = 0; list < PhysicsRigPartRecord::kNumShapeLists && inside; ++list)
            for (uint32_t s = 0; s < part.m_numShapes[list] && inside; ++s)
                inside = liesInside(part.m_shapes[list][s].m_data.get(), 2 * sizeof(float), base, size);
    }
    if (!inside)
    {
        QMP::getLog().outputError("Physics rig definition refused: a material or shape offset record runs past the asset.\n");
        def->dislocate();
        return false;
    }
    return true;
}

} // namespace KR
