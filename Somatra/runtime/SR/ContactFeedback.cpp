#include "SR/ContactFeedback.h"
#include "PhysX3/KitConversions.h"

#include "SR/Body.h"
#include "SR/RigPhysicsAccess.h"

#include "platform/physics/RigidBody.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"

#include "QMP/Memory.h"

#include <cmath>
#include <cstring>
#include <new>

namespace SR {

namespace {

ContactFeedback g_feedback;
uint8_t g_registeredClient = 0;
GrabbableActorMap* g_grabbable = nullptr;

constexpr double kUnitNormalTolerance = 0.03;

// The contact record of a part of a behaviour body's rig; null for a rig no
// body owns.
PartContactInfo* contactInfoOf(KR::PhysicsRig::Part* part, KR::PhysicsRig* rig)
{
    if (!part || !rig || !rig->m_owner)
        return nullptr;
    return static_cast<Body*>(rig->m_owner)->getPartContactInfo(part);
}

} // namespace

bool PartContactInfo::init()
{
    otherShapes = static_cast<const platform::physics::Shape**>(
        QMP::Memory::allocateCounted(sizeof(platform::physics::Shape*), alignof(platform::physics::Shape*)));
    otherShapeCapacity = otherShapes ? 1 : 0;
    positionSum.setToZero();
    normalSum.setToZero();
    otherVelocitySum.setToZero();
    impulseSum.setToZero();
    totalImpulse = 1e-10f;
    lastOtherObject = kNoPhysicsObject;
    otherShapeCount = 0;
    inContact = 0;
    spare = 0;
    return otherShapes != nullptr;
}

void PartContactInfo::release()
{
    QMP::Memory::freeCounted(otherShapes);
    otherShapes = nullptr;
    otherShapeCapacity = 0;
    otherShapeCount = 0;
}

void PartContactInfo::addContact(const platform::physics::Actor* otherActor, const platform::physics::Shape* otherShape,
                                 const QMP::Vector3& position, const QMP::Vector3& normal, float impulse)
{
    if (!inContact)
    {
        positionSum.setToZero();
        normalSum.setToZero();
        otherVelocitySum.setToZero();
        impulseSum.setToZero();
        totalImpulse = 1e-10f;
        lastOtherObject = kNoPhysicsObject;
        otherShapeCount = 0;
    }
    inContact = 1;
    totalImpulse += impulse;
    normalSum = normalSum + normal * impulse;
    positionSum = positionSum + position * impulse;
    impulseSum = impulseSum + normal * impulse;
    if (otherActor && otherActor->isRigidBody())
    {
        const auto* body = static_cast<const platform::physics::RigidBody*>(otherActor);
        otherVelocitySum = otherVelocitySum + KR::fromKit(body->linearVelocity()) * impulse;
    }
    lastOtherObject = otherActor ? toPhysicsObjectID(otherActor) : kNoPhysicsObject;

    if (otherShapeCount == otherShapeCapacity)
    {
        // The 16-bit capacity stops at 65535 instead of wrapping to 0.
        if (otherShapeCapacity == kMaxShapes)
            return;
        const uint32_t grown = otherShapeCapacity == 0 ? 1u : 2u * otherShapeCapacity;
        const uint16_t capacity = static_cast<uint16_t>(grown > kMaxShapes ? kMaxShapes : grown);
        auto* shapes = static_cast<const platform::physics::Shape**>(QMP::Memory::allocateCounted(
            sizeof(platform::physics::Shape*) * capacity, alignof(platform::physics::Shape*)));
        if (!shapes)
            return;
        if (otherShapeCount)
            std::memcpy(static_cast<void*>(shapes), static_cast<const void*>(otherShapes),
                        sizeof(platform::physics::Shape*) * otherShapeCount);
        QMP::Memory::freeCounted(otherShapes);
        otherShapes = shapes;
        otherShapeCapacity = capacity;
    }
    otherShapes[otherShapeCount++] = otherShape;
}

void ContactFeedback::onContact(const platform::physics::ContactPairHeader& header,
                                std::span<const platform::physics::ContactPair> pairs)
{
    using namespace platform::physics;
    if (header.flags & (ContactPairHeaderFlag::RemovedActor0 | ContactPairHeaderFlag::RemovedActor1))
        return;
    KR::PhysicsRig::Part* parts[2] = {nullptr, nullptr};
    KR::PhysicsRig* rigs[2] = {nullptr, nullptr};
    if (const RigPhysicsAccess* access = getRigPhysicsAccess())
    {
        if (!access->getFromActor(header.actors[0], parts[0], rigs[0]))
            parts[0] = nullptr, rigs[0] = nullptr;
        if (!access->getFromActor(header.actors[1], parts[1], rigs[1]))
            parts[1] = nullptr, rigs[1] = nullptr;
    }
    const bool anyRigActor = parts[0] || parts[1];
    if ((!anyRigActor && !m_listener) || pairs.empty())
        return;

    ContactPoint points[kMaxPointsPerPair];
    for (const ContactPair& pair : pairs)
    {
        if (pair.flags & (ContactPairFlag::RemovedShape0 | ContactPairFlag::RemovedShape1))
            continue;
        const uint32_t count = pair.extractContacts(std::span<ContactPoint>(points, kMaxPointsPerPair));
        for (uint32_t i = 0; i < count; ++i)
        {
            const ContactPoint& point = points[i];
            const float impulse = point.impulse.length();
            if (impulse == 0.0f)
                continue;
            const QMP::Vector3 position = KR::fromKit(point.position);
            const QMP::Vector3 normal = KR::fromKit(point.normal);
            if (anyRigActor)
            {
                const double n2 = double(point.normal.x) * point.normal.x + double(point.normal.y) * point.normal.y +
                                  double(point.normal.z) * point.normal.z;
                const bool numbers = !std::isnan(position.x) && !std::isnan(position.y) && !std::isnan(position.z) &&
                                     !std::isnan(impulse) && !std::isnan(normal.x) && !std::isnan(normal.y) &&
                                     !std::isnan(normal.z);
                // A normal counts as unit when its squared length is within
                // 0.03 of 1: a length of 1.01 (1.0201) passes, 1.02 (1.0404)
                // does not. A zero normal is kept as well.
                const bool unitOrZero = std::fabs(n2 - 1.0) < kUnitNormalTolerance || n2 == 0.0;
                const bool sameRig = parts[0] && parts[1] && rigs[0] == rigs[1];
                if (numbers && unitOrZero && !sameRig)
                {
                    if (PartContactInfo* info = contactInfoOf(parts[0], rigs[0]))
                        info->addContact(header.actors[1], pair.shapes[1], position, normal, impulse);
                    if (PartContactInfo* info = contactInfoOf(parts[1], rigs[1]))
                        info->addContact(header.actors[0], pair.shapes[0], position, -normal, impulse);
                }
            }
            if (m_listener)
                m_listener->onContactPoint(header.actors[0], header.actors[1], pair.shapes[0], pair.shapes[1],
                                           position, normal, impulse, point.separation, pair.flags);
        }
    }
}

ContactFeedback& getContactFeedback()
{
    return g_feedback;
}

void registerContactFeedback(KR::PhysicsScene* scene, uint8_t clientID)
{
    g_registeredClient = clientID;
    platform::physics::Scene* kitScene = getKitScene(scene);
    if (kitScene && !kitScene->simulationEventCallback(clientID))
        kitScene->setSimulationEventCallback(&g_feedback, clientID);
}

void unregisterContactFeedback(KR::PhysicsScene* scene)
{
    if (platform::physics::Scene* kitScene = getKitScene(scene))
        kitScene->setSimulationEventCallback(nullptr, g_registeredClient);
}

void setContactListener(ContactListener* listener)
{
    g_feedback.m_listener = listener;
}

void createGrabbableActorSet()
{
    if (g_grabbable)
        return;
    void* block = QMP::Memory::allocateCounted(sizeof(GrabbableActorMap), alignof(GrabbableActorMap));
    if (block)
        g_grabbable = new (block) GrabbableActorMap(kGrabbableActorSetCapacity, nullptr);
}

void destroyGrabbableActorSet()
{
    if (!g_grabbable)
        return;
    g_grabbable->~GrabbableActorMap();
    QMP::Memory::freeCounted(g_grabbable);
    g_grabbable = nullptr;
}

GrabbableActorMap* getGrabbableActorSet()
{
    return g_grabbable;
}

bool registerGrabbableShape(const platform::physics::Shape* shape, void* record)
{
    if (!g_grabbable || !shape)
        return false;
    if (!g_grabbable->assign(shape, record))
        g_grabbable->insert(shape, record);
    return true;
}

void* unregisterGrabbableShape(const platform::physics::Shape* shape)
{
    if (!g_grabbable)
        return nullptr;
    void** stored = g_grabbable->find(shape);
    if (!stored)
        return nullptr;
    void* record = *stored;
    *stored = nullptr;
    return record;
}

namespace {
bool isRegistered(const platform::physics::Shape* shape)
{
    if (!g_grabbable)
        return false;
    void* const* record = g_grabbable->find(shape);
    return record && *record;
}
} // namespace

platform::physics::Shape* getRegisteredActor(PhysicsObjectID id)
{
    if (id == 0 || id == kNoPhysicsObject || !g_grabbable)
        return nullptr;
    auto* shape = reinterpret_cast<platform::physics::Shape*>(static_cast<uintptr_t>(id));
    if (!isRegistered(shape))
        return nullptr;
    const platform::physics::RigidActor* actor = shape->actor();
    if (!actor || !actor->scene())
        return nullptr;
    return shape;
}

platform::physics::HitType SomatraPhysX3QueryFilterCallback::preFilter(const platform::physics::FilterData&,
                                                                       const platform::physics::Shape& shape,
                                                                       uint16_t)
{
    const RigPhysicsAccess* access = getRigPhysicsAccess();
    if (!access || !isRegistered(&shape))
        return platform::physics::HitType::None;
    return access->kinetraPreFilter(m_nonBlockingMask, m_ignoreMask, m_ignoredID, shape);
}

} // namespace SR
