/*
 * Puts shapes, actors and rigid bodies on top of Bullet. A static actor has no btRigidBody and
 * keeps one collision object per shape while in a scene; a dynamic one has a single body around a
 * compound or its lone shape; links go to the articulation code. Bullet places a body by its mass
 * frame and callers by the actor frame, so poses pass through bodyState.cMass. Replacing or
 * removing a shape keeps one order: the scene forgets it, the compound is emptied, the shape
 * changes, then the rest is rebuilt. Velocities go straight to the body, while forces gather in
 * bodyState.
 */
#include "bullet/BulletInternal.h"

#include "internal/ActorMoved.h"
#include "internal/Check.h"
#include "internal/ShapeMass.h"
#include "platform/physics/MassProperties.h"
#include "platform/physics/Articulation.h"

#include <algorithm>
#include <cmath>

namespace platform::physics::bullet {

// ---------------------------------------------------------------- shapes

BulletShape::BulletShape(BulletActor& owner, const Geometry& geometry, std::unique_ptr<btCollisionShape> btShape,
                         BulletMaterial& material, const Transform& localPose, uint8_t flags)
    : m_owner(owner), m_geometry(geometry), m_btShape(std::move(btShape)), m_material(&material),
      m_localPose(localPose), m_flags(flags)
{
    // Leads from a bare Bullet shape back to this wrapper, so it has to be set again whenever
    // m_btShape is replaced.
    m_btShape->setUserPointer(this);
}

BulletShape::~BulletShape() = default;

// The owner erases the pointer that holds this shape, so the object no longer exists when the call
// returns.
void BulletShape::release() { m_owner.destroyShape(*this); }

RigidActor* BulletShape::actor() const { return &m_owner.self(); }

void BulletShape::setGeometry(const Geometry& geometry)
{
    PHYSICS_CHECK(geometryKind(geometry) == kind(), "a shape's geometry cannot change kind");
    // The new Bullet shape is made before anything else is touched, so a refused geometry leaves
    // the old shape fully in use.
    std::unique_ptr<btCollisionShape> made = isValid(geometry) ? makeCollisionShape(geometry) : nullptr;
    if (!made)
    {
        m_owner.physics.reportError("Shape::setGeometry: invalid geometry refused");
        return;
    }
    m_owner.shapesMoved();
    if (m_owner.ownerScene)
        m_owner.ownerScene->forgetShape(*this);
    // A link is not taken out of the world here, as removeFromWorld does nothing for links. Its
    // rebuild goes through shapesChanged to the articulation code.
    if (m_owner.isLink())
    {
        m_owner.clearCompound();
        m_geometry = geometry;
        m_btShape = std::move(made);
        m_btShape->setUserPointer(this);
        m_owner.shapesChanged();
        return;
    }
    // The old Bullet shape must leave the world before it is freed.
    BulletScene* scene = m_owner.ownerScene;
    // removeFromWorld sets ownerScene to null, which is why the scene was copied first: it is
    // needed to put the actor back.
    if (scene)
        m_owner.removeFromWorld();
    // The compound holds plain pointers to its children. It must be empty before the assignment to
    // m_btShape frees the old one.
    m_owner.clearCompound();
    m_geometry = geometry;
    m_btShape = std::move(made);
    m_btShape->setUserPointer(this);
    if (scene)
        m_owner.addToWorld(*scene);
    else
        m_owner.shapesChanged();
}

void BulletShape::setLocalPose(const Transform& pose)
{
    if (refused(m_owner.physics, "Shape::setLocalPose", pose))
        return;
    m_localPose = pose;
    m_owner.shapesMoved();
    m_owner.shapesChanged();
}

void BulletShape::setContactOffset(float offset)
{
    if (!refused(m_owner.physics, "Shape::setContactOffset", offset))
        m_contactOffset = offset;
}

void BulletShape::setRestOffset(float offset)
{
    if (!refused(m_owner.physics, "Shape::setRestOffset", offset))
        m_restOffset = offset;
}

Transform BulletShape::worldPose() const { return m_owner.globalPose() * m_localPose; }

btTransform BulletShape::worldTransform() const
{
    if (m_staticObject)
        return m_staticObject->getWorldTransform();
    if (const btRigidBody* body = m_owner.body.get())
    {
        // A lone shape used without a compound sits in the mass frame, so the body's transform is
        // the shape's own.
        if (body->getCollisionShape() == m_btShape.get())
            return body->getWorldTransform();
        // The body stands at actor * cMass, so a shape at actor * local is body * inverse(cMass) *
        // local. With an unrotated mass frame at (0, 1, 0) and a shape at (0, 3, 0), the offset
        // from the body is (0, 2, 0).
        return body->getWorldTransform() * toBt(m_owner.bodyState.cMass.inverse() * m_localPose);
    }
    return toBt(worldPose());
}

Bounds BulletShape::worldBounds() const { return geometryBounds(m_geometry, worldPose()); }

// ---------------------------------------------------------------- actors

BulletActor::BulletActor(BulletPhysics& p, ActorKind kind, const Transform& t)
    : physics(p), actorKind(kind), pose(t), bodyState(kind)
{
}

BulletActor::~BulletActor()
{
    PHYSICS_CHECK(ownerScene == nullptr, "an actor is freed while still in a scene");
    // Freed against the direction of the pointers: the body refers to the compound or a shape, and
    // the compound refers to the shapes, so the shapes go last.
    body.reset();
    compound.reset();
    shapes.clear();
}

// Finds the shape behind a Bullet object. Statics carry the position in shapes as their user
// index. For a compound the child index is that same position, which holds because shapesChanged
// adds the children in the order of shapes.
BulletShape* BulletActor::shapeFor(const btCollisionObject* object, int childIndex) const
{
    if (isStatic())
        return shapes[static_cast<size_t>(object->getUserIndex())].get();
    if (shapes.empty())
        return nullptr;
    // Without the compound around it the lone shape has no child index, so whatever childIndex
    // holds is ignored.
    if (body && body->getCollisionShape() != compound.get())
        return shapes.front().get();
    if (isLink() && object->getCollisionShape() != compound.get())
        return shapes.front().get();
    // An index outside the list falls back to the first shape instead of reading past the end.
    if (childIndex < 0 || static_cast<size_t>(childIndex) >= shapes.size())
        return shapes.empty() ? nullptr : shapes.front().get();
    return shapes[static_cast<size_t>(childIndex)].get();
}

Transform BulletActor::globalPose() const
{
    if (isLink())
        return linkGlobalPose(*this);
    if (!body)
        return pose;
    // Undoes the mass frame from the right. An unrotated body at (5, 3, 0) with its mass frame at
    // (0, 1, 0) gives an actor at (5, 2, 0).
    return fromBt(body->getWorldTransform()) * bodyState.cMass.inverse();
}

void BulletActor::setGlobalPose(const Transform& newPose, bool wakeUp)
{
    detail::actorMoved(self());
    if (isLink())
    {
        setLinkGlobalPose(*this, newPose, wakeUp);
        return;
    }
    if (!body)
    {
        pose = newPose;
        for (auto& s : shapes)
            if (btCollisionObject* o = s->staticObject())
            {
                o->setWorldTransform(s->worldTransform());
                if (ownerScene)
                    ownerScene->world().updateSingleAabb(o);
            }
        return;
    }
    const btTransform x = toBt(newPose * bodyState.cMass);
    body->setWorldTransform(x);
    // Has to follow the transform written here, as it does in moveMassFrame, or it would still
    // name the place the body has left.
    lastFinite = x;
    // A teleport: no velocity is derived from the jump.
    body->setInterpolationWorldTransform(x);
    // The inertia tensor in world space depends on the rotation, and setWorldTransform alone does
    // not refresh it.
    body->updateInertiaTensor();
    // A kinematic target set before the jump is dropped, so it cannot pull the body away from its
    // new place.
    hasTarget = false;
    if (ownerScene)
        ownerScene->world().updateSingleAabb(body.get());
    if (wakeUp && !kinematic)
        wake();
}

Shape* BulletActor::createShape(const Geometry& geometry, Material& material, const Transform& localPose,
                                uint8_t flags)
{
    // Triangle meshes are accepted on static actors only; a dynamic actor or a link gets an error
    // report and null.
    if (!isValid(geometry) || (!isStatic() && geometryKind(geometry) == GeometryKind::TriangleMesh))
    {
        physics.reportError("RigidActor::createShape: invalid geometry refused");
        return nullptr;
    }
    std::unique_ptr<btCollisionShape> made = makeCollisionShape(geometry);
    if (!made)
        return nullptr;
    // A static actor leaves the world and enters again, so that the new shape gets a collision
    // object of its own. A dynamic body stays in and only has its compound rebuilt. For a link the
    // scene is left null, which leads straight to shapesChanged.
    BulletScene* scene = isLink() ? nullptr : ownerScene;
    if (scene && isStatic())
        removeFromWorld();
    // The list holds pointers to the shapes, so those already handed out stay valid when it grows.
    // The actor keeps ownership of the one returned.
    shapes.push_back(std::make_unique<BulletShape>(*this, geometry, std::move(made),
                                                   static_cast<BulletMaterial&>(material), localPose, flags));
    shapesMoved();
    if (scene && isStatic())
        addToWorld(*scene);
    else
        shapesChanged();
    return shapes.back().get();
}

void BulletActor::destroyShape(BulletShape& shape)
{
    shapesMoved();
    if (isLink())
    {
        if (ownerScene)
            ownerScene->forgetShape(shape);
        clearCompound();
        std::erase_if(shapes, [&](const std::unique_ptr<BulletShape>& s) { return s.get() == &shape; });
        shapesChanged();
        return;
    }
    // Kept because removeFromWorld clears ownerScene. Entering again also renumbers the shapes:
    // when the second of three goes, the third moves from index 2 to 1, and the user indices must
    // follow.
    BulletScene* scene = ownerScene;
    if (scene)
    {
        scene->forgetShape(shape);
        removeFromWorld();
    }
    clearCompound();
    // Frees the shape, so the reference passed in must not be used below this point.
    std::erase_if(shapes, [&](const std::unique_ptr<BulletShape>& s) { return s.get() == &shape; });
    if (scene)
        addToWorld(*scene);
    else
        shapesChanged();
}

// Empties from the back, so no remaining child changes its index on the way. The children are not
// freed, since shapes owns them. Does nothing for an actor without a compound.
void BulletActor::clearCompound()
{
    if (compound)
        while (compound->getNumChildShapes() > 0)
            compound->removeChildShapeByIndex(compound->getNumChildShapes() - 1);
}

// Brings the Bullet side in line with the shapes list after a change. For a body this fills the
// compound, picks the collision shape and, if the body is already in the world, drops its cached
// pairs.
void BulletActor::shapesChanged()
{
    if (isLink())
    {
        linkShapesChanged(*this);
        return;
    }
    if (!body)
    {
        for (size_t i = 0; i < shapes.size(); ++i)
            if (btCollisionObject* o = shapes[i]->staticObject())
            {
                // Written again each time because shapeFor uses it directly as the position in
                // shapes.
                o->setUserIndex(static_cast<int>(i));
                o->setWorldTransform(shapes[i]->worldTransform());
                if (ownerScene)
                    ownerScene->world().updateSingleAabb(o);
            }
        return;
    }
    clearCompound();
    const Transform toMass = bodyState.cMass.inverse();
    for (auto& s : shapes)
        compound->addChildShape(toBt(toMass * s->localPose()), s->collisionShape());
    compound->recalculateLocalAabb();
    // One shape sitting in the mass frame needs no compound around it:
    // Bullet's direct pair algorithms are cheaper.
    bool direct = false;
    if (shapes.size() == 1)
    {
        const Transform child = toMass * shapes[0]->localPose();
        // The distance is compared squared, so 1e-12 allows an offset of 1e-6. The sign of w is
        // ignored because q and -q are the same rotation. Next to 1 the limit admits just the
        // nearest float below it, so even a slight turn keeps the compound.
        direct = child.p.dot(child.p) < 1e-12f && std::fabs(std::fabs(child.q.w) - 1.0f) < 1e-7f;
    }
    body->setCollisionShape(direct ? shapes[0]->collisionShape() : static_cast<btCollisionShape*>(compound.get()));
    // addToWorld sets ownerScene and calls this before addRigidBody, when the body has no
    // broadphase handle yet. There are no pairs to clean then, so both conditions are needed.
    if (ownerScene && body->getBroadphaseHandle())
    {
        // Child algorithms cache child indices: start the pairs afresh.
        btDynamicsWorld& w = ownerScene->world();
        w.getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(body->getBroadphaseHandle(),
                                                                          w.getDispatcher());
        w.updateSingleAabb(body.get());
    }
}

void BulletActor::addToWorld(BulletScene& scene)
{
    PHYSICS_CHECK(!isLink(), "links enter a scene with their articulation");
    ownerScene = &scene;
    if (!body)
    {
        for (size_t i = 0; i < shapes.size(); ++i)
        {
            BulletShape& s = *shapes[i];
            auto object = std::make_unique<btCollisionObject>();
            object->setCollisionShape(s.collisionShape());
            // The new object is not yet attached to the shape, so worldTransform works this out
            // from the actor's pose and the local pose.
            object->setWorldTransform(s.worldTransform());
            object->setUserPointer(this);
            object->setUserIndex(static_cast<int>(i));
            object->setFriction(1.0f);
            // Statics are masked against their own group, so two of them form no pair.
            scene.world().addCollisionObject(object.get(), btBroadphaseProxy::StaticFilter,
                                             btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
            // The shape owns the object while the world keeps a plain pointer, so removeFromWorld
            // must take it out of the world before it is freed.
            s.setStaticObject(std::move(object));
        }
        return;
    }
    // Comes before addRigidBody, so that the body enters the broadphase with its final collision
    // shape and bounds.
    shapesChanged();
    scene.world().addRigidBody(body.get());
    // Adding a body can give it the world's gravity, so the zero has to be set afterwards.
    if (actorFlagBits & ActorFlag::DisableGravity)
        body->setGravity(btVector3(0, 0, 0));
}

void BulletActor::removeFromWorld()
{
    if (!ownerScene || isLink())
        return;
    if (!body)
    {
        for (auto& s : shapes)
            if (btCollisionObject* o = s->staticObject())
            {
                ownerScene->world().removeCollisionObject(o);
                s->setStaticObject(nullptr);
            }
    }
    else
        ownerScene->world().removeRigidBody(body.get());
    ownerScene = nullptr;
}

Bounds BulletActor::worldBounds() const
{
    // Starts inside out, so the first shape's bounds replace every side. With no shapes that would
    // come back as an infinite inverted box, hence the single point at the actor's position below.
    Bounds b{{INFINITY, INFINITY, INFINITY}, {-INFINITY, -INFINITY, -INFINITY}};
    if (shapes.empty())
    {
        const Vec3 p = globalPose().p;
        return {p, p};
    }
    for (const auto& s : shapes)
    {
        const Bounds sb = s->worldBounds();
        b.minimum = {std::min(b.minimum.x, sb.minimum.x), std::min(b.minimum.y, sb.minimum.y),
                     std::min(b.minimum.z, sb.minimum.z)};
        b.maximum = {std::max(b.maximum.x, sb.maximum.x), std::max(b.maximum.y, sb.maximum.y),
                     std::max(b.maximum.z, sb.maximum.z)};
    }
    return b;
}

void BulletActor::shapesMoved()
{
    // The reach is not worked out here, only marked as stale; refreshReach computes it when it is
    // next needed.
    reachStale = true;
    detail::actorMoved(self());
}

// Updates a cached value although the method is const. The result is the largest reach of any
// shape, with its local pose counted in, and 0 for an actor without shapes.
float BulletActor::refreshReach() const
{
    reach = 0.0f;
    for (const auto& s : shapes)
        reach = std::max(reach, geometryReach(s->geometry(), s->localPose()));
    reachStale = false;
    return reach;
}

void BulletActor::applyMassToBody()
{
    // Bullet treats mass 0 as immovable, which a kinematic body needs. The real mass and inertia
    // stay in bodyState and return when the body becomes dynamic again.
    if (kinematic)
        body->setMassProps(0.0f, btVector3(0, 0, 0));
    else
        body->setMassProps(bodyState.mass, toBt(bodyState.inertia));
    body->updateInertiaTensor();
    // The angular threshold is derived from mass and inertia, so it is worked out anew whenever
    // they change.
    applySleepThreshold();
}

void BulletActor::applySleepThreshold()
{
    // Bullet counts a body as slow only when its speeds are below the thresholds. No speed is
    // below 0, so an energy of 0 or less keeps the body from falling asleep by itself.
    if (sleepEnergy <= 0.0f)
    {
        body->setSleepingThresholds(0.0f, 0.0f);
        return;
    }
    // ½v² < E for translation, ½Iω²/m < E for rotation about the weakest axis.
    const Vec3& inertia = bodyState.inertia;
    // The floor keeps the division below from hitting zero when an inertia component is 0.
    const float smallest = std::max(1e-12f, std::min({inertia.x, inertia.y, inertia.z}));
    // With an energy of 0.02, a mass of 4 and a smallest inertia of 1, the linear limit is
    // sqrt(0.04) = 0.2 and the angular one sqrt(0.04 * 4 / 1) = 0.4.
    const float linear = std::sqrt(2.0f * sleepEnergy);
    const float angular = std::sqrt(2.0f * sleepEnergy * bodyState.mass / smallest);
    body->setSleepingThresholds(linear, angular);
}

void BulletActor::wake()
{
    if (isLink())
        wakeLink(*this);
    else if (body && !kinematic)
        body->activate(true);
}

void BulletActor::releaseActor()
{
    // The scene has to let go first, because the destructor checks that ownerScene is null.
    if (ownerScene)
        ownerScene->removeActor(self());
    physics.destroyActor(*this);
}

template <class I>
Scene* RigidActorImpl<I>::scene() const
{
    return ownerScene;
}

template <class I>
void RigidActorImpl<I>::setActorFlag(uint8_t flag, bool on)
{
    actorFlagBits = on ? (actorFlagBits | flag) : (actorFlagBits & ~flag);
    // Links get their pull back from the articulation each step; one
    // falling again must wake.
    if (isLink() && (flag & ActorFlag::DisableGravity) && !on)
        wake();
    if (body && (flag & ActorFlag::DisableGravity))
    {
        if (on)
        {
            // The flag keeps Bullet from handing the world's gravity back to the body when it is
            // added or the world's gravity changes; the zero below clears what it already has.
            body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            body->setGravity(btVector3(0, 0, 0));
        }
        else
        {
            body->setFlags(body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            // Outside a scene there is no gravity to copy. The body then gets it from
            // addRigidBody, now that the flag is cleared.
            body->setGravity(ownerScene ? toBt(ownerScene->gravity()) : btVector3(0, 0, 0));
            wake();
        }
    }
}

// Copies one page of the list and returns how many were written. With five shapes and room for
// two, start 4 gives 1, and a start at or past the end gives 0.
template <class I>
uint32_t RigidActorImpl<I>::getShapes(std::span<Shape*> out, uint32_t start) const
{
    uint32_t n = 0;
    for (size_t i = start; i < shapes.size() && n < out.size(); ++i)
        out[n++] = shapes[i].get();
    return n;
}

// The template members are defined in this source file, so each interface type that uses them must
// be instantiated here or it will not link.
template class RigidActorImpl<RigidStatic>;
template class RigidActorImpl<RigidDynamic>;
template class RigidActorImpl<ArticulationLink>;

// ---------------------------------------------------------------- bodies

template <class I>
void BulletBody<I>::setCMassLocalPose(const Transform& pose)
{
    if (!refused(this->physics, "RigidBody::setCMassLocalPose", pose))
        moveMassFrame(pose);
}

template <class I>
void BulletBody<I>::setMass(float m)
{
    if (refused(this->physics, "RigidBody::setMass", m))
        return;
    // A dynamic body of mass 0 does not move; a link must have mass.
    if (m < 0.0f || (m == 0.0f && this->isLink()))
    {
        this->physics.reportError(this->isLink() ? "RigidBody::setMass: a link's mass must be positive, refused"
                                                 : "RigidBody::setMass: a negative mass refused");
        return;
    }
    this->bodyState.mass = m;
    massChanged();
}

template <class I>
void BulletBody<I>::setMassSpaceInertia(const Vec3& v)
{
    if (refused(this->physics, "RigidBody::setMassSpaceInertia", v))
        return;
    // A dynamic body may have a component of 0, which Bullet takes as no turning about that axis.
    // A link needs all three above 0.
    const bool positive = v.x > 0 && v.y > 0 && v.z > 0;
    if (v.x < 0 || v.y < 0 || v.z < 0 || (!positive && this->isLink()))
    {
        this->physics.reportError(this->isLink()
                                      ? "RigidBody::setMassSpaceInertia: a link's inertia must be positive, refused"
                                      : "RigidBody::setMassSpaceInertia: a negative inertia refused");
        return;
    }
    this->bodyState.inertia = v;
    massChanged();
}

// Stores the mass values first, because moveMassFrame passes them on to Bullet for a dynamic body.
// The constant true lets callers chain it after a calculation that can fail.
template <class I>
bool BulletBody<I>::applyMass(const BodyMass& m)
{
    this->bodyState.takeMass(m);
    moveMassFrame(m.cMass);
    return true;
}

template <class I>
bool BulletBody<I>::updateMassAndInertia(std::span<const float> densities, const Vec3* massLocalPosition)
{
    if (massLocalPosition && refused(this->physics, "RigidBody::updateMassAndInertia", *massLocalPosition))
        return false;
    BodyMass m;
    // The result is applied only if the calculation succeeded, so a failure leaves the present
    // mass and inertia alone.
    return detail::massFromDensities(this->shapes, densities, massLocalPosition, m) && applyMass(m);
}

template <class I>
bool BulletBody<I>::setMassAndUpdateInertia(float mass, const Vec3* massLocalPosition)
{
    if (refused(this->physics, "RigidBody::setMassAndUpdateInertia", mass) ||
        (massLocalPosition && refused(this->physics, "RigidBody::setMassAndUpdateInertia", *massLocalPosition)))
        return false;
    BodyMass m;
    return detail::massFromTotal(this->shapes, mass, massLocalPosition, m) && applyMass(m);
}

template <class I>
void BulletBody<I>::setLinearVelocity(const Vec3& v, bool wakeUp)
{
    if (refused(this->physics, "RigidBody::setLinearVelocity", v))
        return;
    if (!detail::withinLength(v, detail::kMaxSpeed))
    {
        this->physics.reportError("RigidBody::setLinearVelocity: a speed past the layer's limit refused");
        return;
    }
    // A null pointer means that half of the velocity stays as it is.
    writeVelocity(&v, nullptr);
    if (wakeUp)
        this->wake();
}

template <class I>
Vec3 BulletBody<I>::linearVelocity() const
{
    Vec3 l, a;
    readVelocity(l, a);
    return l;
}

template <class I>
void BulletBody<I>::setAngularVelocity(const Vec3& v, bool wakeUp)
{
    if (refused(this->physics, "RigidBody::setAngularVelocity", v))
        return;
    if (!detail::withinLength(v, detail::kMaxAngularSpeed))
    {
        this->physics.reportError("RigidBody::setAngularVelocity: a speed past the layer's limit refused");
        return;
    }
    writeVelocity(nullptr, &v);
    if (wakeUp)
        this->wake();
}

template <class I>
Vec3 BulletBody<I>::angularVelocity() const
{
    Vec3 l, a;
    readVelocity(l, a);
    return a;
}

template <class I>
Vec3 BulletBody<I>::velocityAtPos(const Vec3& p) const
{
    Vec3 l, a;
    readVelocity(l, a);
    // The turn adds spin x arm, measured from the mass centre and not from the actor's origin. A
    // spin of (0, 0, 2) at a point 3 along x from the centre adds (0, 6, 0).
    return l + a.cross(p - massFrame().p);
}

// Kinematic bodies take no forces.
template <class I>
void BulletBody<I>::addForce(const Vec3& f, ForceMode mode, bool wakeUp)
{
    if (refused(this->physics, "RigidBody::addForce", f) || this->kinematic)
        return;
    // Gathered in a copy and stored only after the check, so a refused push leaves the forces
    // already gathered intact. The check sees the sum, so a small push can be refused on top of
    // large ones.
    detail::BodyState gathered = this->bodyState;
    gathered.gatherForce(f, mode);
    if (!gathered.pushesWithinLimits(massFrame().q))
    {
        this->physics.reportError("RigidBody::addForce: a velocity change past the layer's limit refused");
        return;
    }
    this->bodyState = gathered;
    if (wakeUp)
        this->wake();
}

template <class I>
void BulletBody<I>::addTorque(const Vec3& t, ForceMode mode, bool wakeUp)
{
    if (refused(this->physics, "RigidBody::addTorque", t) || this->kinematic)
        return;
    // The inertia is given along the axes of the mass frame, so a torque in world space can be
    // weighed only with that frame's rotation.
    const Quat frame = massFrame().q;
    detail::BodyState gathered = this->bodyState;
    gathered.gatherTorque(t, mode, frame);
    if (!gathered.pushesWithinLimits(frame))
    {
        this->physics.reportError("RigidBody::addTorque: a velocity change past the layer's limit refused");
        return;
    }
    this->bodyState = gathered;
    if (wakeUp)
        this->wake();
}

template <class I>
void BulletBody<I>::addForceAtPos(const Vec3& f, const Vec3& p, ForceMode mode, bool wakeUp)
{
    if (refused(this->physics, "RigidBody::addForceAtPos", f, p) || this->kinematic)
        return;
    // The force and its turn about the mass centre are taken or refused
    // together.
    const Transform frame = massFrame();
    detail::BodyState gathered = this->bodyState;
    gathered.gatherForce(f, mode);
    // The arm runs from the mass centre to the point: a force of (0, 10, 0) applied 2 along x
    // gives a torque of (0, 0, 20).
    gathered.gatherTorque((p - frame.p).cross(f), mode, frame.q);
    if (!gathered.pushesWithinLimits(frame.q))
    {
        this->physics.reportError("RigidBody::addForceAtPos: a velocity change past the layer's limit refused");
        return;
    }
    this->bodyState = gathered;
    if (wakeUp)
        this->wake();
}

template class BulletBody<RigidDynamic>;
template class BulletBody<ArticulationLink>;

// ---------------------------------------------------------------- dynamic

BulletDynamic::BulletDynamic(BulletPhysics& p, const Transform& t) : BulletBody(p, ActorKind::Dynamic, t)
{
    compound = std::make_unique<btCompoundShape>();
    btRigidBody::btRigidBodyConstructionInfo info(bodyState.mass, nullptr, compound.get(), toBt(bodyState.inertia));
    info.m_startWorldTransform = toBt(t);
    info.m_friction = 1.0f;
    body = std::make_unique<btRigidBody>(info);
    // The pointer is stored as void*, so it must be exactly the BulletActor* that is read back;
    // the address of the derived object could differ from it.
    body->setUserPointer(static_cast<BulletActor*>(this));
    lastFinite = info.m_startWorldTransform;
    applyMassToBody();
}

void BulletDynamic::moveMassFrame(const Transform& newCMass)
{
    // Read before cMass changes, because globalPose undoes the current mass frame. The actor stays
    // where it is and only the body's transform shifts: with the actor at (5, 2, 0), moving the
    // mass frame from (0, 1, 0) to the origin takes the body from (5, 3, 0) to (5, 2, 0).
    const Transform actorPose = BulletActor::globalPose();
    bodyState.cMass = newCMass;
    detail::actorMoved(*this);
    const btTransform x = toBt(actorPose * bodyState.cMass);
    body->setWorldTransform(x);
    body->setInterpolationWorldTransform(x);
    lastFinite = x;
    // The children are placed relative to the mass frame, so they have to be laid out again once
    // it has moved.
    shapesChanged();
    applyMassToBody();
}

void BulletDynamic::readVelocity(Vec3& linear, Vec3& angular) const
{
    linear = fromBt(body->getLinearVelocity());
    angular = fromBt(body->getAngularVelocity());
}

void BulletDynamic::writeVelocity(const Vec3* linear, const Vec3* angular)
{
    if (linear)
        body->setLinearVelocity(toBt(*linear));
    if (angular)
        body->setAngularVelocity(toBt(*angular));
}

void BulletDynamic::setKinematic(bool on)
{
    if (on == kinematic)
        return;
    BulletScene* scene = ownerScene;
    if (scene)
    {
        scene->forgetActor(*this);
        // Bullet chooses the collision group and gravity when a body is added, so it has to be out
        // of the world while its kind changes. Unlike removeFromWorld, this leaves ownerScene set,
        // as the actor still belongs to the scene.
        scene->world().removeRigidBody(body.get());
    }
    kinematic = on;
    hasTarget = false;
    if (on)
    {
        body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        body->setLinearVelocity(btVector3(0, 0, 0));
        body->setAngularVelocity(btVector3(0, 0, 0));
        body->forceActivationState(DISABLE_DEACTIVATION);
        body->setInterpolationWorldTransform(body->getWorldTransform());
        // Forces gathered while the body was dynamic must not act on it when it becomes dynamic
        // again.
        bodyState.clearForces();
    }
    else
    {
        body->setCollisionFlags(body->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        // The forced call is needed: Bullet's plain setActivationState has no effect on a body
        // marked DISABLE_DEACTIVATION.
        body->forceActivationState(ACTIVE_TAG);
        body->setDeactivationTime(0.0f);
    }
    // Sets mass 0 or the real mass before the body is added again, because addRigidBody looks at
    // it to tell static, kinematic and dynamic bodies apart.
    applyMassToBody();
    if (scene)
    {
        scene->world().addRigidBody(body.get());
        if (actorFlagBits & ActorFlag::DisableGravity)
            body->setGravity(btVector3(0, 0, 0));
    }
}

// Only records the target; the body does not move here. A bad or too distant pose is reported,
// while a body that is not kinematic just gives false.
bool BulletDynamic::setKinematicTarget(const Transform& t)
{
    if (refused(physics, "RigidDynamic::setKinematicTarget", t))
        return false;
    if (!detail::withinLength(t.p, detail::kMaxPosition))
    {
        reportPastLimit(physics, "RigidDynamic::setKinematicTarget", "a position");
        return false;
    }
    if (!kinematic)
        return false;
    target = t;
    hasTarget = true;
    return true;
}

bool BulletDynamic::kinematicTarget(Transform& out) const
{
    if (!hasTarget)
        return false;
    out = target;
    return true;
}

void BulletDynamic::setSleepThreshold(float e)
{
    if (refused(physics, "RigidDynamic::setSleepThreshold", e))
        return;
    sleepEnergy = e;
    applySleepThreshold();
}

void BulletDynamic::wakeUp(float seconds)
{
    if (refused(physics, "RigidDynamic::wakeUp", seconds))
        return;
    if (kinematic)
        return;
    // activate also sets the deactivation time to 0, so it must come before the line that writes
    // that time.
    body->activate(true);
    // Bullet counts time spent slow up to the deactivation time, and starts
    // again at 0 whenever the body moves: the step holds the count back
    // until the asked-for time has passed (see BulletScene::simulate).
    body->setDeactivationTime(gDeactivationTime - seconds);
    wakeHold = std::max(0.0f, seconds);
}

float BulletDynamic::wakeCounter() const
{
    if (kinematic)
        return gDeactivationTime;
    if (isSleeping())
        return 0.0f;
    // The longer of the two waits counts. With a hold of 0.4 s, 0.5 s already spent slow and a
    // limit of 2 s, the answer is 1.5; the 0 keeps it from going negative.
    return std::max({0.0f, wakeHold, gDeactivationTime - body->getDeactivationTime()});
}

void BulletDynamic::putToSleep()
{
    if (kinematic)
        return;
    body->setLinearVelocity(btVector3(0, 0, 0));
    body->setAngularVelocity(btVector3(0, 0, 0));
    // Forces gathered earlier and a pending hold are dropped along with the velocity, so they do
    // not carry over to the next time the body wakes.
    clearForces();
    wakeHold = 0.0f;
    body->forceActivationState(ISLAND_SLEEPING);
}

bool BulletDynamic::isSleeping() const { return body->getActivationState() == ISLAND_SLEEPING; }

void BulletDynamic::setSolverIterationCounts(uint32_t p, uint32_t v)
{
    // At least one position iteration is required, while the velocity count may be 0.
    PHYSICS_CHECK(p >= 1 && p <= 255 && v <= 255, "solver iteration counts out of range");
    positionIterations = p;
    velocityIterations = v;
}

void BulletDynamic::solverIterationCounts(uint32_t& p, uint32_t& v) const
{
    p = positionIterations;
    v = velocityIterations;
}

} // namespace platform::physics::bullet
