#include "PhysX3/PhysX3ActorFunctions.h"
#include "PhysX3/KitConversions.h"

#include "QMP/Quat.h"

#include "platform/physics/RigidBody.h"

#include <cmath>

namespace KR {

namespace pp = platform::physics;

namespace {

// Every kit actor is a rigid actor (static, dynamic or link).
const pp::RigidActor* rigidActor(const pp::Actor* actor)
{
    return static_cast<const pp::RigidActor*>(actor);
}

pp::RigidBody* rigidBody(pp::Actor* actor)
{
    return actor && actor->isRigidBody() ? static_cast<pp::RigidBody*>(actor) : nullptr;
}

} // namespace

void getActorGlobalPoseTM(const pp::Actor* actor, QMP::Matrix34& tm)
{
    if (!actor)
        return;
    const pp::Transform pose = rigidActor(actor)->globalPose();
    tm = fromKit(pose);
}

QMP::Vector3 getActorCOMPos(const pp::Actor* actor)
{
    if (!actor)
        return {};
    const pp::Transform pose = rigidActor(actor)->globalPose();
    if (!actor->isRigidBody())
        return fromKit(pose.p);
    return fromKit(pose.transform(static_cast<const pp::RigidBody*>(actor)->cMassLocalPose().p));
}

QMP::Vector3 transformPointByActorPose(const pp::Actor* actor, const QMP::Vector3& p)
{
    QMP::Matrix34 tm;
    getActorGlobalPoseTM(actor, tm);
    QMP::Vector3 out = tm.xAxis * p.x + tm.yAxis * p.y + tm.zAxis * p.z + tm.translation;
    out.w = 0.0f;
    return out;
}

QMP::Vector3 rotateVectorByActorPose(const pp::Actor* actor, const QMP::Vector3& v)
{
    QMP::Matrix34 tm;
    getActorGlobalPoseTM(actor, tm);
    QMP::Vector3 out = tm.xAxis * v.x + tm.yAxis * v.y + tm.zAxis * v.z;
    out.w = 0.0f;
    return out;
}

void applyImpulseAtPosition(pp::Actor* actor, const QMP::Vector3& impulse, const QMP::Vector3& position,
                            float angularFactor)
{
    pp::RigidBody* body = rigidBody(actor);
    if (!body)
        return;
    const QMP::Vector3 com = getActorCOMPos(actor);
    const QMP::Vector3 torque = (position - com).cross(impulse) * angularFactor;
    body->addForce(toKit(impulse), pp::ForceMode::Impulse, true);
    body->addTorque(toKit(torque), pp::ForceMode::Impulse, true);
}

void applyVelocityChangeAtPosition(pp::Actor* actor, const QMP::Vector3& v, const QMP::Vector3& position,
                                   float angularFactor)
{
    pp::RigidBody* body = rigidBody(actor);
    const float speed = v.magnitude();
    if (!body || !(speed > 0.0f))
        return;
    const float mass = body->mass();
    if (!(mass > 0.0f))
        return;
    const QMP::Vector3 n = v * (1.0f / speed);
    const QMP::Vector3 com = getActorCOMPos(actor);
    const QMP::Vector3 r = position - com;

    // The inverse world inertia applied to r x n: into the mass frame, scaled
    // by the inverse principal moments, back out. A singular inertia is used
    // as it stands.
    const pp::Quat frame = body->globalPose().q * body->cMassLocalPose().q;
    const pp::Vec3 inertia = body->massSpaceInertia();
    const bool singular = inertia.x * inertia.y * inertia.z == 0.0f;
    const pp::Vec3 local = frame.rotateInv(toKit(r.cross(n)));
    const pp::Vec3 scaled = singular ? local.multiply(inertia)
                                     : pp::Vec3{local.x / inertia.x, local.y / inertia.y, local.z / inertia.z};
    const QMP::Vector3 angular = fromKit(frame.rotate(scaled));
    const float denominator = 1.0f / mass + n.dot(angular.cross(r));
    if (!(denominator > 0.0f) || !std::isfinite(denominator))
        return;
    applyImpulseAtPosition(actor, v * (1.0f / denominator), position, 1.0f);
    if (angularFactor != 1.0f)
    {
        const QMP::Vector3 couple = v * ((angularFactor - 1.0f) * 0.5f);
        applyVelocityChangeAtPosition(actor, couple, position + r, 1.0f);
        applyVelocityChangeAtPosition(actor, -couple, com, 1.0f);
    }
}

} // namespace KR
