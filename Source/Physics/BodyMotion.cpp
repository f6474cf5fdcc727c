/*
 * Stateless functions that check an actor's kind, downcast it and forward one request to the
 * physics. Two gates decide who is served: AsDynamic passes dynamic bodies only, IsBody passes
 * articulation links as well. Float arrays are turned into the physics' vectors on the way in and
 * back on the way out. A getter returning bool writes its outputs only after its gate has passed,
 * which lets callers preset a default and ignore the result.
 */
#include "BodyMotion.h"

#include "PoseArrays.h"
#include "platform/physics/Actor.h"
#include "platform/physics/Articulation.h"
#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Scene.h"

#include <algorithm>
#include <iterator>

namespace pp = platform::physics;

namespace {

// The kind tag is what makes the static downcast valid, so it is tested first. An articulation
// link has its own kind and gives null here, though it moves too.
const pp::RigidDynamic* AsDynamic(const pp::RigidActor* actor)
{
    return actor && actor->kind() == pp::ActorKind::Dynamic ? static_cast<const pp::RigidDynamic*>(actor) : nullptr;
}

pp::RigidDynamic* AsDynamic(pp::RigidActor* actor)
{
    return actor && actor->kind() == pp::ActorKind::Dynamic ? static_cast<pp::RigidDynamic*>(actor) : nullptr;
}

pp::Vec3 V(const float v[3])
{
    return pp::Vec3(v[0], v[1], v[2]);
}

void Put(const pp::Vec3& v, float out[3])
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

// Keeps the public enum free of the physics' headers. A value outside the four, possible only
// through a cast, is taken as Force.
pp::ForceMode ModeOf(BodyMotion::Push mode)
{
    switch (mode) {
    case BodyMotion::Push::Force: return pp::ForceMode::Force;
    case BodyMotion::Push::Impulse: return pp::ForceMode::Impulse;
    case BodyMotion::Push::VelocityChange: return pp::ForceMode::VelocityChange;
    case BodyMotion::Push::Acceleration: return pp::ForceMode::Acceleration;
    }
    return pp::ForceMode::Force;
}

} // namespace

// The conversion is done here because callers of the header see both types only as forward
// declarations, and the compiler cannot convert between them without the full class.
pp::RigidActor* BodyMotion::ActorOf(pp::RigidDynamic* body)
{
    return body;
}

const pp::RigidActor* BodyMotion::ActorOf(const pp::RigidDynamic* body)
{
    return body;
}

pp::RigidDynamic* BodyMotion::DynamicOf(pp::RigidActor* actor)
{
    return AsDynamic(actor);
}

const pp::Actor* BodyMotion::AsActor(const pp::RigidActor* actor)
{
    return actor;
}

bool BodyMotion::IsDynamic(const pp::RigidActor* actor)
{
    return AsDynamic(actor) != nullptr;
}

bool BodyMotion::GetPose(const pp::RigidActor* actor, float outPosition[3], float outRotation[4])
{
    if (!actor)
        return false;
    const pp::Transform pose = actor->globalPose();
    physicsglue::WritePose(pose, outPosition, outRotation);
    return true;
}

bool BodyMotion::GetPose(const pp::RigidDynamic* body, float outPosition[3], float outRotation[4])
{
    // The cast selects the RigidActor overload. Without it the call would resolve to this same
    // function and recurse without end.
    return GetPose(static_cast<const pp::RigidActor*>(body), outPosition, outRotation);
}

bool BodyMotion::SetPose(pp::RigidActor* actor, const float position[3], const float rotation[4], bool wake)
{
    if (!actor)
        return false;
    // The rotation is passed on as given, in x, y, z, w order, so the caller must supply a unit
    // quaternion.
    actor->setGlobalPose(pp::Transform(V(position), pp::Quat(rotation[0], rotation[1], rotation[2], rotation[3])),
                         wake);
    return true;
}

bool BodyMotion::SetDynamicPose(pp::RigidDynamic* body, const float position[3], const float rotation[4], bool wake)
{
    return SetPose(static_cast<pp::RigidActor*>(body), position, rotation, wake);
}

// Only null is tested, not whether the body is kinematic; that is for the caller to ensure, for
// instance with IsKinematic.
bool BodyMotion::SetKinematicTarget(pp::RigidDynamic* body, const float position[3], const float rotation[4])
{
    if (!body)
        return false;
    body->setKinematicTarget(pp::Transform(V(position), pp::Quat(rotation[0], rotation[1], rotation[2], rotation[3])));
    return true;
}

// Every kind but Static counts as a body. The functions that cast to RigidBody after this test
// rely on it, so a new actor kind that is not a RigidBody would have to be excluded here.
bool BodyMotion::IsBody(const pp::RigidActor* actor)
{
    return actor && actor->kind() != pp::ActorKind::Static;
}

// Answers for links as well, whereas GetLinearVelocity refuses them; choose by whether an
// articulation may be passed in.
bool BodyMotion::GetBodyLinearVelocity(const pp::RigidActor* actor, float out[3])
{
    if (!IsBody(actor))
        return false;
    Put(static_cast<const pp::RigidBody*>(actor)->linearVelocity(), out);
    return true;
}

bool BodyMotion::GetBodyAngularVelocity(const pp::RigidActor* actor, float out[3])
{
    if (!IsBody(actor))
        return false;
    Put(static_cast<const pp::RigidBody*>(actor)->angularVelocity(), out);
    return true;
}

bool BodyMotion::AddForceAtPoint(pp::RigidActor* actor, const float force[3], const float point[3], Push mode)
{
    if (!IsBody(actor))
        return false;
    // Force and point are both in world space. The final true wakes the body, as it does in
    // AddForce and AddTorque, so a push on a sleeping body is not lost.
    static_cast<pp::RigidBody*>(actor)->addForceAtPos(V(force), V(point), ModeOf(mode), true);
    return true;
}

bool BodyMotion::AddForce(pp::RigidActor* actor, const float force[3], Push mode)
{
    if (!IsBody(actor))
        return false;
    static_cast<pp::RigidBody*>(actor)->addForce(V(force), ModeOf(mode), true);
    return true;
}

bool BodyMotion::AddTorque(pp::RigidActor* actor, const float torque[3], Push mode)
{
    if (!IsBody(actor))
        return false;
    static_cast<pp::RigidBody*>(actor)->addTorque(V(torque), ModeOf(mode), true);
    return true;
}

bool BodyMotion::IsLink(const pp::RigidActor* actor)
{
    return actor && actor->kind() == pp::ActorKind::Link;
}

// Goes through a local array because a span of link pointers cannot stand in for a span of actor
// pointers; each element is converted as it is copied. The array also caps the answer at 128: a
// span of 8 gives room for 8 links, a span of 200 room for 128.
uint32_t BodyMotion::ArticulationLinksOf(const pp::RigidActor* link, std::span<pp::RigidActor*> out)
{
    if (!IsLink(link))
        return 0;
    // The links are read into the caller's span, which has room for as many
    // links as actors.
    static_assert(sizeof(pp::ArticulationLink*) == sizeof(pp::RigidActor*));
    pp::ArticulationLink* links[128] = {};
    const size_t room = std::min<size_t>(out.size(), std::size(links));
    const uint32_t count = static_cast<const pp::ArticulationLink*>(link)->articulation().getLinks(
        std::span<pp::ArticulationLink*>(links, room));
    // Bounded by both the reported count and the room, so neither the local array nor the caller's
    // span is overrun whatever count comes back.
    for (uint32_t l = 0; l < count && l < room; ++l)
        out[l] = links[l];
    return std::min<uint32_t>(count, static_cast<uint32_t>(room));
}

float BodyMotion::GetMass(const pp::RigidActor* actor)
{
    return IsBody(actor) ? static_cast<const pp::RigidBody*>(actor)->mass() : 0.0f;
}

bool BodyMotion::SetKinematic(pp::RigidActor* actor, bool kinematic)
{
    pp::RigidDynamic* body = AsDynamic(actor);
    if (!body)
        return false;
    body->setKinematic(kinematic);
    return true;
}

// Recomputes the inertia along with the mass, so a custom inertia has to be set with
// SetMassSpaceInertia after this call, not before it.
bool BodyMotion::SetMass(pp::RigidActor* actor, float mass)
{
    pp::RigidDynamic* body = AsDynamic(actor);
    if (!body)
        return false;
    body->setMassAndUpdateInertia(mass);
    return true;
}

bool BodyMotion::SetMassSpaceInertia(pp::RigidActor* actor, const float inertia[3])
{
    pp::RigidDynamic* body = AsDynamic(actor);
    if (!body)
        return false;
    body->setMassSpaceInertia(V(inertia));
    return true;
}

bool BodyMotion::SetGravity(pp::RigidActor* actor, bool on)
{
    pp::RigidDynamic* body = AsDynamic(actor);
    if (!body)
        return false;
    // The physics' flag has the opposite sense: on = true clears DisableGravity, on = false sets
    // it.
    body->setActorFlag(pp::ActorFlag::DisableGravity, !on);
    return true;
}

bool BodyMotion::GetLinearVelocity(const pp::RigidActor* actor, float out[3])
{
    const pp::RigidDynamic* body = AsDynamic(actor);
    if (!body)
        return false;
    Put(body->linearVelocity(), out);
    return true;
}

bool BodyMotion::SetLinearVelocity(pp::RigidActor* actor, const float velocity[3], bool wake)
{
    pp::RigidDynamic* body = AsDynamic(actor);
    if (!body)
        return false;
    body->setLinearVelocity(V(velocity), wake);
    return true;
}

bool BodyMotion::GetAngularVelocity(const pp::RigidActor* actor, float out[3])
{
    const pp::RigidDynamic* body = AsDynamic(actor);
    if (!body)
        return false;
    Put(body->angularVelocity(), out);
    return true;
}

bool BodyMotion::SetAngularVelocity(pp::RigidActor* actor, const float velocity[3], bool wake)
{
    pp::RigidDynamic* body = AsDynamic(actor);
    if (!body)
        return false;
    body->setAngularVelocity(V(velocity), wake);
    return true;
}

bool BodyMotion::SetMaxAngularVelocity(pp::RigidActor* actor, float limit)
{
    pp::RigidDynamic* body = AsDynamic(actor);
    if (!body)
        return false;
    body->setMaxAngularVelocity(limit);
    return true;
}

bool BodyMotion::SetDamping(pp::RigidActor* actor, float linear, float angular)
{
    pp::RigidDynamic* body = AsDynamic(actor);
    if (!body)
        return false;
    body->setLinearDamping(linear);
    body->setAngularDamping(angular);
    return true;
}

// False has two meanings here: the actor is a simulated dynamic body, or it is no dynamic body at
// all. Pair it with IsDynamic where the difference matters.
bool BodyMotion::IsKinematic(const pp::RigidActor* actor)
{
    const pp::RigidDynamic* body = AsDynamic(actor);
    return body && body->isKinematic();
}

bool BodyMotion::GetMassCentre(const pp::RigidActor* actor, float out[3])
{
    if (!IsBody(actor))
        return false;
    const auto* body = static_cast<const pp::RigidBody*>(actor);
    // The centre of mass is stored relative to the actor, so the full pose is applied, rotation
    // included. An unturned body at (1, 0, 0) with a local centre of (0, 0.5, 0) gives (1, 0.5,
    // 0).
    Put(body->globalPose().transform(body->cMassLocalPose().p), out);
    return true;
}

// Needs no downcast, since bounds belong to every actor; only null is refused.
bool BodyMotion::GetWorldBounds(const pp::RigidActor* actor, float outMin[3], float outMax[3])
{
    if (!actor)
        return false;
    const pp::Bounds box = actor->worldBounds();
    Put(box.minimum, outMin);
    Put(box.maximum, outMax);
    return true;
}

// Acceleration mode takes mass and inertia out of the result, so the same numbers move a light and
// a heavy body alike. Links are accepted, as in AddForce.
bool BodyMotion::Accelerate(pp::RigidActor* actor, const float linear[3], const float angular[3])
{
    if (!IsBody(actor))
        return false;
    auto* body = static_cast<pp::RigidBody*>(actor);
    body->addForce(V(linear), pp::ForceMode::Acceleration);
    body->addTorque(V(angular), pp::ForceMode::Acceleration);
    return true;
}

bool BodyMotion::IsAsleep(const pp::RigidActor* actor)
{
    const pp::RigidDynamic* body = AsDynamic(actor);
    return body && body->isSleeping();
}

// Replaces both mass and inertia, so values set earlier through SetMass or SetMassSpaceInertia are
// lost.
bool BodyMotion::SetMassFromDensity(pp::RigidActor* actor, float density)
{
    pp::RigidDynamic* body = AsDynamic(actor);
    if (!body)
        return false;
    // The physics takes a list of densities, hence the array of one.
    const float densities[] = {density};
    body->updateMassAndInertia(densities);
    return true;
}

bool BodyMotion::SetLinearDamping(pp::RigidActor* actor, float linear)
{
    pp::RigidDynamic* body = AsDynamic(actor);
    if (!body)
        return false;
    body->setLinearDamping(linear);
    return true;
}

bool BodyMotion::SetAngularDamping(pp::RigidActor* actor, float angular)
{
    pp::RigidDynamic* body = AsDynamic(actor);
    if (!body)
        return false;
    body->setAngularDamping(angular);
    return true;
}

// A 0 may also come from a dynamic body without damping, so it does not tell whether the actor was
// a dynamic one.
float BodyMotion::GetLinearDamping(const pp::RigidActor* actor)
{
    const pp::RigidDynamic* body = AsDynamic(actor);
    return body ? body->linearDamping() : 0.0f;
}

float BodyMotion::GetAngularDamping(const pp::RigidActor* actor)
{
    const pp::RigidDynamic* body = AsDynamic(actor);
    return body ? body->angularDamping() : 0.0f;
}

bool BodyMotion::SetSleepThreshold(pp::RigidActor* actor, float threshold)
{
    pp::RigidDynamic* body = AsDynamic(actor);
    if (!body)
        return false;
    body->setSleepThreshold(threshold);
    return true;
}

bool BodyMotion::WakeUp(pp::RigidActor* actor)
{
    pp::RigidDynamic* body = AsDynamic(actor);
    if (!body)
        return false;
    body->wakeUp();
    return true;
}

// Reads the scene's setting, not what acts on the body: one whose gravity was turned off by
// SetGravity still reports the scene's value. Only the y component is returned, sign included, so
// a scene gravity of (0, -9.81, 0) gives -9.81.
float BodyMotion::SceneGravityY(const pp::RigidActor* actor, float fallback)
{
    const pp::RigidDynamic* body = AsDynamic(actor);
    return body && body->scene() ? body->scene()->gravity().y : fallback;
}
