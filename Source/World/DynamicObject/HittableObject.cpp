/*
 * Answers where an object is, how it moves and where it was last struck, from the actor given to
 * SetActor and the owner's physics bounds. The queries build on one another through virtual calls,
 * so a derived class that overrides one also changes those that rest on it. Motion is kept as a
 * pair: ResetMotion sets the velocity baseline and UpdateMotion measures acceleration against it.
 * A hit is stored by RecordHit in the struck actor's frame and turned back into world space by
 * GetHitPoint.
 */
#include "DynamicObject/HittableObject.h"

#include "DynamicObject/DynamicObject.h"

#include "platform/physics/RigidBody.h"
#include "platform/physics/RigidActor.h"
#include "platform/physics/Shape.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pp = platform::physics;

namespace {

// Null for every kind but Dynamic, which is what makes the velocity getters report zero for the
// others.
const pp::RigidBody* AsDynamicBody(const pp::RigidActor* actor)
{
    return actor && actor->kind() == pp::ActorKind::Dynamic ? static_cast<const pp::RigidBody*>(actor) : nullptr;
}

pp::Transform CentreOfMassPose(const pp::RigidActor* actor)
{
    if (!actor)
        return pp::Transform();
    const pp::Transform pose = actor->globalPose();
    // This test is wider than the one in AsDynamicBody: every kind but Static has its mass frame
    // applied. The product takes that frame from actor space into world space; a static actor's
    // own pose stands in for it.
    if (actor->kind() != pp::ActorKind::Static)
        return pose * static_cast<const pp::RigidBody*>(actor)->cMassLocalPose();
    return pose;
}

} // namespace

HittableObject::HittableObject(DynamicObject* owner, const HittableData* data) : m_data(data), m_owner(owner) {}

QMP::Vector3 HittableObject::GetCentreOfMass() const
{
    const pp::Vec3 p = CentreOfMassPose(m_actor).p;
    return QMP::Vector3(p.x, p.y, p.z, 1.0f);
}

QMP::Vector3 HittableObject::GetLinearVelocity() const
{
    const pp::RigidBody* body = AsDynamicBody(m_actor);
    const pp::Vec3 v = body ? body->linearVelocity() : pp::Vec3{};
    return QMP::Vector3(v.x, v.y, v.z, 0.0f);
}

QMP::Vector3 HittableObject::GetAngularVelocity() const
{
    const pp::RigidBody* body = AsDynamicBody(m_actor);
    const pp::Vec3 v = body ? body->angularVelocity() : pp::Vec3{};
    return QMP::Vector3(v.x, v.y, v.z, 0.0f);
}

PhysicsMatrix HittableObject::GetCentreOfMassTransform() const
{
    return PhysicsMatrix::FromTransform(CentreOfMassPose(m_actor));
}

// The base aims at the same point for every part. GetTargetPointAt and GetHorizontalHitDirection
// both come through here, so overriding this one redirects them too.
QMP::Vector3 HittableObject::GetTargetPoint(int32_t) const
{
    return GetBoundsCentre();
}

QMP::Vector3 HittableObject::GetTargetPointAt(int32_t part, float) const
{
    return GetTargetPoint(part);
}

PhysicsMatrix HittableObject::GetPartTransform(int32_t) const
{
    return GetCentreOfMassTransform();
}

void HittableObject::SetHittableMarker(bool on)
{
    if (!m_actor)
        return;
    pp::Shape* shapes[kMaxMarkedShapes] = {};
    // Clamped to the array's size, so the loop stays inside shapes.
    const uint32_t count = std::min(m_actor->getShapes(shapes), kMaxMarkedShapes);
    for (uint32_t i = 0; i < count; ++i) {
        pp::FilterData query = shapes[i]->queryFilterData();
        // With the marker off, a word of 0x800001 becomes 0x1. The whole filter data is read,
        // changed and written back so that its other words survive.
        query.word3 = on ? (query.word3 | kHittableMarker) : (query.word3 & ~kHittableMarker);
        shapes[i]->setQueryFilterData(query);
        pp::FilterData simulation = shapes[i]->simulationFilterData();
        simulation.word3 = on ? (simulation.word3 | kHittableMarker) : (simulation.word3 & ~kHittableMarker);
        shapes[i]->setSimulationFilterData(simulation);
    }
}

QMP::Vector3 HittableObject::GetHorizontalHitDirection(int32_t part, const QMP::Vector3& a,
                                                       const QMP::Vector3& b) const
{
    const QMP::Vector3 target = GetTargetPoint(part);
    // Heights are ignored. With a (5, 7, 6), b (1, 0, 0) and target (1, 0, 2), x is 3 and z is 4,
    // the length is 5 and the result is (0.6, 0, 0.8).
    const float x = a.x - b.x - target.x;
    const float z = a.z - b.z - target.z;
    const float length = std::sqrt(x * x + z * z);
    // Written as a negation so that a NaN length also gives the zero vector.
    if (!(length > 0.0f))
        return QMP::Vector3(0.0f, 0.0f, 0.0f, 0.0f);
    return QMP::Vector3(x / length, 0.0f, z / length, 0.0f);
}

QMP::Vector3 HittableObject::GetBoundsCentre() const
{
    pp::Vec3 centre;
    pp::Vec3 size;
    if (m_owner && m_owner->GetPhysics())
        m_owner->GetPhysics()->GetWorldBounds(centre, size);
    return QMP::Vector3(centre.x, centre.y, centre.z, 1.0f);
}

// Takes the current velocity as the baseline, so the next UpdateMotion does not read a jump from
// an older velocity as acceleration.
void HittableObject::ResetMotion()
{
    m_acceleration = QMP::Vector3(0.0f, 0.0f, 0.0f, 0.0f);
    m_previousVelocity = GetLinearVelocity();
}

void HittableObject::UpdateMotion(float dt)
{
    const QMP::Vector3 v = GetLinearVelocity();
    // A change from 2 to 5 along one axis over a dt of 0.5 gives 6 on that axis.
    m_acceleration = QMP::Vector3((v.x - m_previousVelocity.x) / dt, (v.y - m_previousVelocity.y) / dt,
                                  (v.z - m_previousVelocity.z) / dt, 0.0f);
    m_previousVelocity = v;
}

float HittableObject::GetHitArc() const
{
    return std::numbers::pi_v<float>;
}

QMP::Vector3 HittableObject::GetLocalHalfExtents() const
{
    // Starting both corners at zero is what keeps the actor's origin inside the box: a shape
    // spanning x 2 to 4 gives 0 to 4, so a half extent of 2, not 1.
    float lo[3] = {0.0f, 0.0f, 0.0f};
    float hi[3] = {0.0f, 0.0f, 0.0f};
    if (m_actor) {
        pp::Shape* shapes[kMaxExtentShapes] = {};
        const uint32_t count = std::min(m_actor->getShapes(shapes), kMaxExtentShapes);
        for (uint32_t i = 0; i < count; ++i) {
            pp::Vec3 half;
            PhysicsEntity::GetShapeExtents(*shapes[i], half);
            const pp::Transform local = shapes[i]->localPose();
            // The three bits of corner choose the signs, so 5 (binary 101) is +x, -y, +z. All
            // eight are needed because the shape's local pose may rotate its box.
            for (int corner = 0; corner < 8; ++corner) {
                const pp::Vec3 c = local.transform({(corner & 1) ? half.x : -half.x, (corner & 2) ? half.y : -half.y,
                                                    (corner & 4) ? half.z : -half.z});
                const float v[3] = {c.x, c.y, c.z};
                for (int k = 0; k < 3; ++k) {
                    lo[k] = std::min(lo[k], v[k]);
                    hi[k] = std::max(hi[k], v[k]);
                }
            }
        }
    }
    return QMP::Vector3((hi[0] - lo[0]) * 0.5f, (hi[1] - lo[1]) * 0.5f, (hi[2] - lo[2]) * 0.5f, 0.0f);
}

void HittableObject::SetActor(pp::RigidActor* actor)
{
    // Stored first because GetLocalHalfExtents reads m_actor. The cached size is not refreshed
    // when the actor's shapes change later; a null actor gives zero.
    m_actor = actor;
    m_localHalfExtents = GetLocalHalfExtents();
}

void HittableObject::RecordHit(PhysicsActorRecord* hitActor, void* hitter, const QMP::Vector3& hitVector,
                               const QMP::Vector3& worldPoint)
{
    m_hitActor = hitActor;
    m_hitter = hitter;
    m_hitVector = hitVector;
    const pp::Transform pose = hitActor && hitActor->actor ? hitActor->actor->globalPose() : pp::Transform();
    // An unrotated actor at (10, 0, 0) hit at (11, 2, 0) stores (1, 2, 0); once it has moved to
    // (20, 0, 0), GetHitPoint gives (21, 2, 0).
    const pp::Vec3 local = pose.transformInv({worldPoint.x, worldPoint.y, worldPoint.z});
    m_hitLocalPoint = QMP::Vector3(local.x, local.y, local.z, 1.0f);
}

void HittableObject::GetHitPoint(QMP::Vector3* out) const
{
    // A hit recorded with a null hitActor counts as no hit here, although its hitter and vector
    // are stored.
    if (!m_hitActor || !out)
        return;
    const pp::Transform pose = m_hitActor->actor ? m_hitActor->actor->globalPose() : pp::Transform();
    const pp::Vec3 p = pose.transform({m_hitLocalPoint.x, m_hitLocalPoint.y, m_hitLocalPoint.z});
    *out = QMP::Vector3(p.x, p.y, p.z, 1.0f);
}
