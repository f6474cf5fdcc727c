#include "PhysX3/PhysicsScenePhysX3.h"
#include "PhysX3/KitConversions.h"

#include "PhysX3/KinetraPhysX3QueryFilterCallback.h"
#include "PhysX3/PhysicsRigPhysX3.h"
#include "PhysX3/PhysicsRigPhysX3ActorData.h"

#include "platform/physics/RigidBody.h"
#include "platform/physics/Scene.h"

#include <cmath>

namespace KR {

namespace pp = platform::physics;

namespace {

bool isFinite(const QMP::Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The owner client of a physics-kit rig; 0 for none or another rig.
uint8_t ownerClientOf(const PhysicsRig* rig)
{
    const auto* kitRig = dynamic_cast<const PhysicsRigPhysX3*>(rig);
    return kitRig ? kitRig->getOwnerClient() : 0;
}

} // namespace

PhysicsScenePhysX3::PhysicsScenePhysX3(pp::Scene& scene) : m_scene(scene)
{
    setNextPhysicsTimeStep(1.0f);
    setLastPhysicsTimeStep(1.0f);
    m_holdsActorMap = acquireActorMap();
}

PhysicsScenePhysX3::~PhysicsScenePhysX3()
{
    if (m_holdsActorMap)
        releaseActorMap();
}

bool PhysicsScenePhysX3::castRayIntoCollisionWorld(const QMP::Vector3& start, const QMP::Vector3& delta,
                                                   const PhysicsRig* rig,
                                                   const CharacterControllerInterface* controller,
                                                   float& outHitDistance, QMP::Vector3& outHitPosition,
                                                   QMP::Vector3& outHitNormal, QMP::Vector3& outHitVelocity) const
{
    if (!isFinite(start) || !isFinite(delta))
        return false;
    const float length = delta.magnitude();
    QMP::Vector3 direction{1.0f, 0.0f, 0.0f, 0.0f};
    if (length > 0.0f)
        direction = delta * (1.0f / length);
    uint32_t mask = kRayBlockAlways;
    if (controller)
        mask |= kRayBlockController;
    if (rig)
        mask |= kRayBlockRig;
    pp::QueryHit hit;
    if (!raycast(hit, start, direction, length, mask, ownerClientOf(rig)))
        return false;
    outHitPosition = fromKit(hit.position);
    outHitNormal = fromKit(hit.normal);
    outHitDistance = hit.distance;
    outHitVelocity = QMP::Vector3{};
    if (hit.actor && hit.actor->isRigidBody())
        outHitVelocity = fromKit(static_cast<const pp::RigidBody*>(hit.actor)->velocityAtPos(hit.position));
    return true;
}

QMP::Vector3 PhysicsScenePhysX3::getFloorPositionBelow(const QMP::Vector3& start, const PhysicsRig* rigToIgnore,
                                                       float distance) const
{
    const uint32_t mask = kRayBlockAlways | kRayBlockController | (rigToIgnore ? kRayBlockRig : 0u);
    pp::QueryHit hit;
    if (isFinite(start) && std::isfinite(distance) &&
        raycast(hit, start, -m_worldUp, distance, mask, ownerClientOf(rigToIgnore)))
        return fromKit(hit.position);
    QMP::Vector3 end = start - m_worldUp * distance;
    end.w = 0.0f;
    return end;
}

QMP::Vector3 PhysicsScenePhysX3::getGravity() const
{
    return fromKit(m_scene.gravity());
}

void PhysicsScenePhysX3::setGravity(const QMP::Vector3& gravity)
{
    m_scene.setGravity(toKit(gravity));
}

bool PhysicsScenePhysX3::raycast(pp::QueryHit& outHit, const QMP::Vector3& origin,
                                 const QMP::Vector3& unitDirection, float distance, uint32_t word0BlockMask,
                                 uint8_t clientID) const
{
    KinetraPhysX3QueryFilterCallback callback(0, word0BlockMask, -1);
    pp::QueryFilter filter;
    filter.flags = pp::QueryFlag::Static | pp::QueryFlag::Dynamic | pp::QueryFlag::PreFilter;
    return m_scene.raycastSingle(toKit(origin), toKit(unitDirection), distance, pp::HitFlag::Default, outHit, filter,
                                 &callback, clientID);
}

bool PhysicsScenePhysX3::storeSolverState(void*)
{
    return true;
}

bool PhysicsScenePhysX3::restoreSolverState(const void*)
{
    return true;
}

} // namespace KR
