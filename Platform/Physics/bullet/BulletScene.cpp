#include "bullet/BulletInternal.h"
#include "bullet/BulletArticulation.h"

#include "internal/ActorMoved.h"
#include "internal/Check.h"

#include <BulletCollision/CollisionDispatch/btBoxBoxDetector.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <algorithm>
#include <cmath>
#include <span>

namespace platform::physics::bullet {

namespace {

constexpr uint32_t kMaxReportedPoints = 16;

BulletActor* actorOf(const btCollisionObject* object)
{
    return static_cast<BulletActor*>(object->getUserPointer());
}

FilterAttributes attributesOf(const BulletShape& shape)
{
    const BulletActor& a = shape.owner();
    FilterAttributes attributes = FilterObject::Static;
    if (a.actorKind == ActorKind::Dynamic)
        attributes = FilterObject::Dynamic | (a.kinematic ? FilterObject::Kinematic : 0u);
    else if (a.actorKind == ActorKind::Link)
        attributes = FilterObject::Articulation;
    if (shape.flags() & ShapeFlag::Trigger)
        attributes |= FilterObject::Trigger;
    return attributes;
}

ShapePairKey keyOf(const BulletShape* a, const BulletShape* b)
{
    return std::less<const BulletShape*>()(a, b) ? ShapePairKey{a, b} : ShapePairKey{b, a};
}

// Most shape pairs of two compounds worth a look before the compound
// algorithm runs (decisions are kept for the step, so a look is cheap).
constexpr size_t kCompoundPairsChecked = 16;

// Pairs of bare (non-compound) objects are filtered here, before any
// narrow phase work. Compounds with few shapes are too, as a whole: a pair
// none of whose shape pairs is kept (parts of one ragdoll that never touch
// each other, most often) skips the compound algorithm; otherwise compound
// children are filtered by the child callbacks.
void layerNearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info)
{
    const auto* o0 = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* o1 = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    BulletActor* a0 = actorOf(o0);
    BulletActor* a1 = actorOf(o1);
    if (a0 && a1 && a0->ownerScene && a0->ownerScene == a1->ownerScene)
    {
        BulletScene& scene = *a0->ownerScene;
        const bool compound0 = o0->getCollisionShape()->isCompound();
        const bool compound1 = o1->getCollisionShape()->isCompound();
        if (!compound0 && !compound1)
        {
            const BulletShape* s0 = a0->shapeFor(o0, -1);
            const BulletShape* s1 = a1->shapeFor(o1, -1);
            if (s0 && s1 && !scene.decide(*s0, *s1).kept)
                return;
        }
        else
        {
            // A bare object is one shape; a compound holds all its actor's.
            BulletShape* bare0 = compound0 ? nullptr : a0->shapeFor(o0, -1);
            BulletShape* bare1 = compound1 ? nullptr : a1->shapeFor(o1, -1);
            const std::span<const std::unique_ptr<BulletShape>> all0(a0->shapes), all1(a1->shapes);
            const size_t n0 = compound0 ? all0.size() : 1, n1 = compound1 ? all1.size() : 1;
            if ((compound0 || bare0) && (compound1 || bare1) && n0 * n1 <= kCompoundPairsChecked)
            {
                bool kept = false;
                for (size_t i = 0; i < n0 && !kept; ++i)
                    for (size_t j = 0; j < n1 && !kept; ++j)
                        kept = scene.decide(compound0 ? *all0[i] : *bare0, compound1 ? *all1[j] : *bare1).kept;
                if (!kept)
                    return;
            }
        }
    }
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

// Box against box through Bullet's box-box test (a full face manifold in
// one call, which keeps stacks standing) on boxes grown by half the contact
// distance, so contacts also start before the boxes touch, as on the
// general convex path: each point is moved back onto the real surfaces.
constexpr btScalar kSlowGap = 0.02f;

class SpeculativeBoxBox final : public btActivatingCollisionAlgorithm
{
public:
    SpeculativeBoxBox(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0,
                      const btCollisionObjectWrapper* body1)
        : btActivatingCollisionAlgorithm(ci, body0, body1)
    {
        if (m_dispatcher->needsCollision(body0->getCollisionObject(), body1->getCollisionObject()))
            m_manifold = m_dispatcher->getNewManifold(body0->getCollisionObject(), body1->getCollisionObject());
    }
    ~SpeculativeBoxBox() override
    {
        if (m_manifold)
            m_dispatcher->releaseManifold(m_manifold);
    }

    void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                          const btDispatcherInfo& info, btManifoldResult* out) override
    {
        if (!m_manifold)
            return;
        const auto* box0 = static_cast<const btBoxShape*>(body0->getCollisionShape());
        const auto* box1 = static_cast<const btBoxShape*>(body1->getCollisionShape());
        // Grown only for a pair that could close more than a contact offset
        // this step: slow and resting boxes meet exactly as Bullet's own
        // test has them (stacks stand better so).
        const btScalar closing = 2.0f * info.m_timeStep * (reach(*body0) + reach(*body1));
        const btScalar grow =
            closing > kSlowGap ? 0.5f * std::min(m_manifold->getContactBreakingThreshold(), closing) : 0.0f;
        const btVector3 g(grow, grow, grow);
        btBoxShape grown0(box0->getHalfExtentsWithMargin() + g);
        btBoxShape grown1(box1->getHalfExtentsWithMargin() + g);
        out->setPersistentManifold(m_manifold);
        btDiscreteCollisionDetectorInterface::ClosestPointInput input;
        input.m_transformA = body0->getWorldTransform();
        input.m_transformB = body1->getWorldTransform();
        Shrunk shrunk(*out, grow);
        btBoxBoxDetector detector(&grown0, &grown1);
        detector.getClosestPoints(input, shrunk, info.m_debugDraw);
        out->refreshContactPoints();
    }
    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override
    {
        return 1.0f;
    }
    void getAllContactManifolds(btManifoldArray& manifolds) override
    {
        if (m_manifold)
            manifolds.push_back(m_manifold);
    }

    struct CreateFunc final : btCollisionAlgorithmCreateFunc
    {
        btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                       const btCollisionObjectWrapper* body0,
                                                       const btCollisionObjectWrapper* body1) override
        {
            void* memory = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(SpeculativeBoxBox));
            return new (memory) SpeculativeBoxBox(ci, body0, body1);
        }
    };

private:
    // How fast any point of the box moves; links (not rigid bodies) count as
    // fast, so they keep the full distance.
    static btScalar reach(const btCollisionObjectWrapper& w)
    {
        const btRigidBody* body = btRigidBody::upcast(w.getCollisionObject());
        if (!body)
            return w.getCollisionObject()->isStaticObject() ? 0.0f : SIMD_INFINITY;
        const auto* box = static_cast<const btBoxShape*>(w.getCollisionShape());
        return body->getLinearVelocity().length() +
               body->getAngularVelocity().length() * box->getHalfExtentsWithMargin().length();
    }

    // Points found on the grown boxes, reported on the real ones.
    struct Shrunk final : btDiscreteCollisionDetectorInterface::Result
    {
        Shrunk(btManifoldResult& out, btScalar grow) : out(out), grow(grow) {}
        void setShapeIdentifiersA(int part, int index) override { out.setShapeIdentifiersA(part, index); }
        void setShapeIdentifiersB(int part, int index) override { out.setShapeIdentifiersB(part, index); }
        void addContactPoint(const btVector3& normalOnB, const btVector3& pointOnB, btScalar depth) override
        {
            out.addContactPoint(normalOnB, pointOnB - normalOnB * grow, depth + 2.0f * grow);
        }
        btManifoldResult& out;
        btScalar grow;
    };

    btPersistentManifold* m_manifold = nullptr;
};

// A compound against a compound or any other shape, as Bullet's own
// compound algorithms meet them (each pair of children whose boxes overlap
// has an algorithm of its own, kept while they overlap; the contacts kept
// from the step before follow the bodies first), with its room kept from
// pair to pair: Bullet's make a child table (and for two compounds a pair
// table) each time a compound comes near another body, and a list of
// manifolds on each step two compounds touch, so a ragdoll brushing a crate
// or an animal allocated in the frame. The room of a pair comes from the
// scene's and goes back when the pair ends.
class CompoundPairs final : public btActivatingCollisionAlgorithm
{
public:
    struct Child
    {
        int index0;
        int index1;
        btCollisionAlgorithm* algorithm;
    };
    struct Room
    {
        // One compound's children in the order of their index, two compounds'
        // in the order they met (see letGo).
        btAlignedObjectArray<Child> children;
        btManifoldArray manifolds;
        btNodeStack stack;
        btAlignedObjectArray<btDbvt::sStkNN> nodePairs;
        btAlignedObjectArray<Child> gone;
        int revision0 = 0;
        int revision1 = 0;
    };

    // The rooms of a scene: as many as pairs with a compound have been near
    // at once, and from the start enough for a courtyard's (a character's
    // links near the ground, one another, the crates and the animals).
    class Rooms
    {
    public:
        Rooms()
        {
            constexpr int kRooms = 128;
            m_all.reserve(kRooms);
            m_free.reserve(kRooms);
            for (int i = 0; i < kRooms; ++i)
                m_free.push_back(make());
        }
        Room* take()
        {
            if (m_free.empty())
                return make();
            Room* room = m_free.back();
            m_free.pop_back();
            return room;
        }
        void give(Room* room) { m_free.push_back(room); }

    private:
        Room* make()
        {
            auto room = std::make_unique<Room>();
            constexpr int kChildren = 16;
            room->children.reserve(kChildren);
            room->manifolds.reserve(kChildren);
            room->stack.reserve(btDbvt::SIMPLE_STACKSIZE);
            room->nodePairs.reserve(btDbvt::DOUBLE_STACKSIZE);
            room->gone.reserve(kChildren);
            m_all.push_back(std::move(room));
            // Every room can be free at once.
            m_free.reserve(m_all.size());
            return m_all.back().get();
        }
        std::vector<std::unique_ptr<Room>> m_all;
        std::vector<Room*> m_free;
    };

    CompoundPairs(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0,
                     const btCollisionObjectWrapper* body1, Rooms& rooms)
        : btActivatingCollisionAlgorithm(ci, body0, body1), m_rooms(rooms), m_room(*rooms.take()),
          m_sharedManifold(ci.m_manifold),
          m_twoCompounds(body0->getCollisionShape()->isCompound() && body1->getCollisionShape()->isCompound())
    {
        m_room.revision0 = revision(*body0);
        m_room.revision1 = revision(*body1);
    }
    ~CompoundPairs() override
    {
        clear();
        m_rooms.give(&m_room);
    }

    void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                          const btDispatcherInfo& info, btManifoldResult* out) override
    {
        if (revision(*body0) != m_room.revision0 || revision(*body1) != m_room.revision1)
        {
            clear();
            m_room.revision0 = revision(*body0);
            m_room.revision1 = revision(*body1);
        }
        for (int i = 0; i < m_room.children.size(); ++i)
        {
            m_room.manifolds.resize(0);
            m_room.children[i].algorithm->getAllContactManifolds(m_room.manifolds);
            for (int m = 0; m < m_room.manifolds.size(); ++m)
                if (m_room.manifolds[m]->getNumContacts())
                {
                    out->setPersistentManifold(m_room.manifolds[m]);
                    out->refreshContactPoints();
                    out->setPersistentManifold(nullptr);
                }
        }
        m_room.manifolds.resize(0);

        const btScalar gap = out->m_closestPointDistanceThreshold;
        const btCollisionShape* whole0 = body0->getCollisionShape();
        const btDbvt* tree0 =
            whole0->isCompound() ? static_cast<const btCompoundShape*>(whole0)->getDynamicAabbTree() : nullptr;
        if (tree0 && tree0->m_root && !body1->getCollisionShape()->isCompound())
        {
            // A compound against one shape: its children in its tree's order,
            // as Bullet's compound algorithm meets them.
            btVector3 lo, hi;
            body1->getCollisionShape()->getAabb(body0->getWorldTransform().inverse() * body1->getWorldTransform(), lo,
                                                hi);
            const btVector3 grow(gap, gap, gap);
            Leaves leaves(*this, body0, body1, -1, info, out);
            tree0->collideTVNoStackAlloc(tree0->m_root, btDbvtVolume::FromMM(lo - grow, hi + grow), m_room.stack,
                                         leaves);
            letGo(*body0, *body1, gap);
            return;
        }
        const btTransform toLocal1 = body1->getWorldTransform().inverse();
        const btCollisionShape* whole1 = body1->getCollisionShape();
        const btDbvt* tree1 =
            whole1->isCompound() ? static_cast<const btCompoundShape*>(whole1)->getDynamicAabbTree() : nullptr;
        if (m_twoCompounds && tree0 && tree0->m_root && tree1 && tree1->m_root)
        {
            // Two compounds: the trees walked against each other, in the
            // order Bullet's compound-compound algorithm walks them (the
            // order children's contacts are made in is the order the solver
            // meets them).
            const btTransform xform = body0->getWorldTransform().inverse() * body1->getWorldTransform();
            btAlignedObjectArray<btDbvt::sStkNN>& pairs = m_room.nodePairs;
            pairs.resize(0);
            pairs.push_back(btDbvt::sStkNN(tree0->m_root, tree1->m_root));
            while (pairs.size() > 0)
            {
                const btDbvt::sStkNN p = pairs[pairs.size() - 1];
                pairs.pop_back();
                btVector3 lo, hi;
                btTransformAabb(p.b->volume.Mins(), p.b->volume.Maxs(), 0.0f, xform, lo, hi);
                const btVector3 grow(gap, gap, gap);
                if (!Intersect(p.a->volume, btDbvtVolume::FromMM(lo - grow, hi + grow)))
                    continue;
                if (p.a->isinternal() && p.b->isinternal())
                {
                    pairs.push_back(btDbvt::sStkNN(p.a->childs[0], p.b->childs[0]));
                    pairs.push_back(btDbvt::sStkNN(p.a->childs[1], p.b->childs[0]));
                    pairs.push_back(btDbvt::sStkNN(p.a->childs[0], p.b->childs[1]));
                    pairs.push_back(btDbvt::sStkNN(p.a->childs[1], p.b->childs[1]));
                }
                else if (p.a->isinternal())
                {
                    pairs.push_back(btDbvt::sStkNN(p.a->childs[0], p.b));
                    pairs.push_back(btDbvt::sStkNN(p.a->childs[1], p.b));
                }
                else if (p.b->isinternal())
                {
                    pairs.push_back(btDbvt::sStkNN(p.a, p.b->childs[0]));
                    pairs.push_back(btDbvt::sStkNN(p.a, p.b->childs[1]));
                }
                else
                    meet(body0, body1, p.a->dataAsInt, p.b->dataAsInt, info, out);
            }
            letGo(*body0, *body1, gap);
            return;
        }
        for (int i = 0; i < count(*body0); ++i)
        {
            const btTransform local = toLocal1 * childWorld(*body0, i);
            btVector3 lo, hi;
            childShape(*body0, i)->getAabb(local, lo, hi);
            const btVector3 grow(gap, gap, gap);
            if (tree1 && tree1->m_root)
            {
                Leaves leaves(*this, body0, body1, i, info, out);
                tree1->collideTVNoStackAlloc(tree1->m_root, btDbvtVolume::FromMM(lo - grow, hi + grow),
                                             m_room.stack, leaves);
            }
            else
            {
                for (int j = 0; j < count(*body1); ++j)
                    meet(body0, body1, i, j, info, out);
            }
        }

        letGo(*body0, *body1, gap);
    }

    // Children no longer near each other let go of their algorithm.
    void letGo(const btCollisionObjectWrapper& body0, const btCollisionObjectWrapper& body1, btScalar gap)
    {
        if (m_twoCompounds)
        {
            // Two compounds' children are kept in the order they met, and
            // one that goes takes the last one's place, as in Bullet's pair
            // table.
            btAlignedObjectArray<Child>& children = m_room.children;
            m_room.gone.resize(0);
            for (int k = 0; k < children.size(); ++k)
                if (!near(body0, body1, children[k].index0, children[k].index1, gap))
                {
                    destroy(children[k].algorithm);
                    m_room.gone.push_back(children[k]);
                }
            for (int g = 0; g < m_room.gone.size(); ++g)
                for (int k = 0; k < children.size(); ++k)
                    if (children[k].index0 == m_room.gone[g].index0 && children[k].index1 == m_room.gone[g].index1)
                    {
                        children[k] = children[children.size() - 1];
                        children.pop_back();
                        break;
                    }
            m_room.gone.resize(0);
            return;
        }
        int kept = 0;
        for (int k = 0; k < m_room.children.size(); ++k)
        {
            const Child child = m_room.children[k];
            if (near(body0, body1, child.index0, child.index1, gap))
                m_room.children[kept++] = child;
            else
                destroy(child.algorithm);
        }
        m_room.children.resize(kept);
    }

    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override
    {
        return 1.0f;
    }
    void getAllContactManifolds(btManifoldArray& manifolds) override
    {
        for (int i = 0; i < m_room.children.size(); ++i)
            m_room.children[i].algorithm->getAllContactManifolds(manifolds);
    }

    struct CreateFunc final : btCollisionAlgorithmCreateFunc
    {
        btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                       const btCollisionObjectWrapper* body0,
                                                       const btCollisionObjectWrapper* body1) override
        {
            void* memory = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(CompoundPairs));
            return new (memory) CompoundPairs(ci, body0, body1, rooms);
        }
        Rooms rooms;
    };

private:
    // The children of the second compound whose boxes meet one child of the
    // first.
    struct Leaves final : btDbvt::ICollide
    {
        Leaves(CompoundPairs& pair, const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
               int index0, const btDispatcherInfo& info, btManifoldResult* out)
            : pair(pair), body0(body0), body1(body1), index0(index0), info(info), out(out)
        {
        }
        // A leaf of the first compound's tree when index0 is -1, else of the
        // second's.
        void Process(const btDbvtNode* leaf) override
        {
            if (index0 < 0)
                pair.meet(body0, body1, leaf->dataAsInt, 0, info, out);
            else
                pair.meet(body0, body1, index0, leaf->dataAsInt, info, out);
        }
        CompoundPairs& pair;
        const btCollisionObjectWrapper* body0;
        const btCollisionObjectWrapper* body1;
        int index0;
        const btDispatcherInfo& info;
        btManifoldResult* out;
    };

    // A side that is not a compound is its one shape.
    static const btCompoundShape* compound(const btCollisionObjectWrapper& w)
    {
        const btCollisionShape* shape = w.getCollisionShape();
        return shape->isCompound() ? static_cast<const btCompoundShape*>(shape) : nullptr;
    }
    static int count(const btCollisionObjectWrapper& w)
    {
        const btCompoundShape* c = compound(w);
        return c ? c->getNumChildShapes() : 1;
    }
    static int revision(const btCollisionObjectWrapper& w)
    {
        const btCompoundShape* c = compound(w);
        return c ? c->getUpdateRevision() : 0;
    }
    static const btCollisionShape* childShape(const btCollisionObjectWrapper& w, int index)
    {
        const btCompoundShape* c = compound(w);
        return c ? c->getChildShape(index) : w.getCollisionShape();
    }
    static btTransform childWorld(const btCollisionObjectWrapper& w, int index)
    {
        const btCompoundShape* c = compound(w);
        return c ? w.getWorldTransform() * c->getChildTransform(index) : w.getWorldTransform();
    }

    static void worldBox(const btCollisionObjectWrapper& w, int index, btScalar gap, btVector3& lo, btVector3& hi)
    {
        childShape(w, index)->getAabb(childWorld(w, index), lo, hi);
        lo -= btVector3(gap, gap, gap);
        hi += btVector3(gap, gap, gap);
    }

    static bool near(const btCollisionObjectWrapper& body0, const btCollisionObjectWrapper& body1, int index0,
                     int index1, btScalar gap)
    {
        btVector3 lo0, hi0, lo1, hi1;
        worldBox(body0, index0, gap, lo0, hi0);
        worldBox(body1, index1, gap, lo1, hi1);
        return TestAabbAgainstAabb2(lo0, hi0, lo1, hi1);
    }

    void meet(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1, int index0, int index1,
              const btDispatcherInfo& info, btManifoldResult* out)
    {
        const bool compound0 = compound(*body0) != nullptr;
        const bool compound1 = compound(*body1) != nullptr;
        const btCollisionShape* shape0 = childShape(*body0, index0);
        const btCollisionShape* shape1 = childShape(*body1, index1);
        const btShapePairCallback keep =
            compound0 && compound1 ? gCompoundCompoundChildShapePairCallback : gCompoundChildShapePairCallback;
        if (keep && !keep(shape0, shape1))
            return;
        const btScalar gap = out->m_closestPointDistanceThreshold;
        if (!near(*body0, *body1, index0, index1, gap))
            return;
        // A compound's child is met as a shape of its own; the other side,
        // when it is no compound, as it came.
        // (A wrapper holds its transform by reference.)
        const btTransform world0 = childWorld(*body0, index0);
        const btTransform world1 = childWorld(*body1, index1);
        const btCollisionObjectWrapper part0(body0, shape0, body0->getCollisionObject(), world0, -1, index0);
        const btCollisionObjectWrapper part1(body1, shape1, body1->getCollisionObject(), world1, -1, index1);
        const btCollisionObjectWrapper& child0 = compound0 ? part0 : *body0;
        const btCollisionObjectWrapper& child1 = compound1 ? part1 : *body1;
        // The child's algorithm sees a compound's child first, as Bullet's
        // compound algorithm has it (the contacts of a pair are not quite
        // the same the other way round).
        const bool childFirst = compound1 && !compound0;
        const btCollisionObjectWrapper& first = childFirst ? child1 : child0;
        const btCollisionObjectWrapper& second = childFirst ? child0 : child1;
        // A closest-points query meets the children once; contacts keep
        // their children's algorithm from step to step.
        btCollisionAlgorithm* once = nullptr;
        btCollisionAlgorithm* algorithm = nullptr;
        if (gap > 0)
            algorithm = once = m_dispatcher->findAlgorithm(&first, &second, nullptr, BT_CLOSEST_POINT_ALGORITHMS);
        else
            algorithm = childAlgorithm(first, second, index0, index1);
        if (!algorithm)
            return;
        const btCollisionObjectWrapper* was0 = out->getBody0Wrap();
        const btCollisionObjectWrapper* was1 = out->getBody1Wrap();
        out->setBody0Wrap(&child0);
        out->setBody1Wrap(&child1);
        out->setShapeIdentifiersA(child0.m_partId, child0.m_index);
        out->setShapeIdentifiersB(child1.m_partId, child1.m_index);
        algorithm->processCollision(&first, &second, info, out);
        out->setBody0Wrap(was0);
        out->setBody1Wrap(was1);
        if (once)
            destroy(once);
    }

    btCollisionAlgorithm* childAlgorithm(const btCollisionObjectWrapper& first, const btCollisionObjectWrapper& second,
                                         int index0, int index1)
    {
        btAlignedObjectArray<Child>& children = m_room.children;
        if (m_twoCompounds)
        {
            for (int k = 0; k < children.size(); ++k)
                if (children[k].index0 == index0 && children[k].index1 == index1)
                    return children[k].algorithm;
            btCollisionAlgorithm* algorithm =
                m_dispatcher->findAlgorithm(&first, &second, m_sharedManifold, BT_CONTACT_POINT_ALGORITHMS);
            if (algorithm)
                children.push_back(Child{index0, index1, algorithm});
            return algorithm;
        }
        // One compound's children are kept in the order of their index.
        int at = 0;
        while (at < children.size() && (children[at].index0 < index0 ||
                                        (children[at].index0 == index0 && children[at].index1 < index1)))
            ++at;
        if (at < children.size() && children[at].index0 == index0 && children[at].index1 == index1)
            return children[at].algorithm;
        btCollisionAlgorithm* algorithm =
            m_dispatcher->findAlgorithm(&first, &second, m_sharedManifold, BT_CONTACT_POINT_ALGORITHMS);
        if (!algorithm)
            return nullptr;
        children.push_back(Child{});
        for (int k = children.size() - 1; k > at; --k)
            children[k] = children[k - 1];
        children[at] = Child{index0, index1, algorithm};
        return algorithm;
    }

    void destroy(btCollisionAlgorithm* algorithm)
    {
        algorithm->~btCollisionAlgorithm();
        m_dispatcher->freeCollisionAlgorithm(algorithm);
    }

    void clear()
    {
        for (int i = 0; i < m_room.children.size(); ++i)
            destroy(m_room.children[i].algorithm);
        m_room.children.resize(0);
    }

    Rooms& m_rooms;
    Room& m_room;
    btPersistentManifold* m_sharedManifold;
    bool m_twoCompounds;
};

} // namespace

LayerWorld::LayerWorld(BulletScene& scene, btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                       btMultiBodyConstraintSolver* solver, btCollisionConfiguration* config)
    : btMultiBodyDynamicsWorld(dispatcher, broadphase, solver, config), m_scene(scene)
{
}

void LayerWorld::solveConstraints(btContactSolverInfo& solverInfo)
{
    m_scene.beforeSolve();
    btMultiBodyDynamicsWorld::solveConstraints(solverInfo);
}

void LayerWorld::integrateTransforms(btScalar timeStep)
{
    m_scene.beforeIntegrate(timeStep);
    btMultiBodyDynamicsWorld::integrateTransforms(timeStep);
}

namespace {

// Bullet's pools of contact manifolds and pair algorithms, made whole (and
// written through) with the scene. Its defaults, 4096 of each, held over 4
// MiB per scene; a busy courtyard touches a few dozen manifolds and keeps a
// few hundred pairs. Past a pool's end Bullet takes blocks from the heap, so
// a larger scene still works, only allocating as its pairs come and go.
btDefaultCollisionConstructionInfo collisionPools()
{
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 256;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 1024;
    return info;
}

constexpr int kIterations = 10;      // Bullet's own
constexpr int kHeldIterations = 20;  // with an articulation held by a weld
// Bullet passes per kit position iteration: islands holding an articulation
// solve at the rate its limit rows are tuned for, islands of rigid bodies
// alone at the rate a stack of ten half-metre boxes needs to settle within
// a centimetre.
constexpr int kArticulationPasses = 5;
constexpr int kRigidPasses = 15;

// Each island is solved with its own iteration count (see
// BulletScene::islandIterations).
class IslandSolver final : public btMultiBodyConstraintSolver
{
public:
    explicit IslandSolver(const BulletScene& scene) : m_scene(scene)
    {
        // The rows' Jacobians and responses go into arrays the solver keeps
        // from step to step and grows as a scene's contacts and joint rows
        // first need it (a character's limits, a crowd's contacts); room for
        // a busy scene is made here, so that steps do not allocate.
        m_data.m_jacobians.reserve(kRowScalars);
        m_data.m_deltaVelocitiesUnitImpulse.reserve(kRowScalars);
        m_data.m_deltaVelocities.reserve(kBodyScalars);
        m_data.scratch_r.reserve(kBodyScalars);
        m_data.scratch_v.reserve(kBodyScalars);
        m_data.scratch_m.reserve(kBodyScalars);
    }

    void solveMultiBodyGroup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                             int numManifolds, btTypedConstraint** constraints, int numConstraints,
                             btMultiBodyConstraint** multiBodyConstraints, int numMultiBodyConstraints,
                             const btContactSolverInfo& info, btIDebugDraw* debugDrawer,
                             btDispatcher* dispatcher) override
    {
        m_info = info;
        m_info.m_numIterations = m_scene.islandIterations(bodies, numBodies, info.m_numIterations);
        btMultiBodyConstraintSolver::solveMultiBodyGroup(bodies, numBodies, manifolds, numManifolds, constraints,
                                                         numConstraints, multiBodyConstraints,
                                                         numMultiBodyConstraints, m_info, debugDrawer, dispatcher);
    }

private:
    // Scalars of all rows' Jacobians in one step (rows times the degrees of
    // freedom of their bodies), and of the bodies' own state.
    static constexpr int kRowScalars = 1 << 15;
    static constexpr int kBodyScalars = 1 << 10;
    const BulletScene& m_scene;
    btContactSolverInfo m_info;
};

} // namespace

BulletScene::BulletScene(BulletPhysics& physics, const SceneDesc& desc)
    : m_physics(physics), m_gravity(desc.gravity), m_shader(desc.filterShader),
      m_modifyCallback(desc.contactModifyCallback), m_threads(desc.dispatcherThreads)
{
    if (desc.filterShaderData && desc.filterShaderDataSize > 0)
    {
        const auto* bytes = static_cast<const uint8_t*>(desc.filterShaderData);
        m_shaderData.assign(bytes, bytes + desc.filterShaderDataSize);
    }
    m_eventCallbacks[0] = desc.simulationEventCallback;
    m_config = std::make_unique<btDefaultCollisionConfiguration>(collisionPools());
    m_dispatcher = std::make_unique<btCollisionDispatcher>(m_config.get());
    m_dispatcher->setNearCallback(layerNearCallback);
    // Boxes meet through Bullet's box-box test grown by the contact
    // distance, so fast boxes do not sink into each other (see
    // SpeculativeBoxBox).
    m_boxBox = std::make_unique<SpeculativeBoxBox::CreateFunc>();
    m_dispatcher->registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, m_boxBox.get());
    // Compounds meet with room kept from pair to pair (see CompoundPairs),
    // each other and every other kind of shape.
    m_compoundPairs = std::make_unique<CompoundPairs::CreateFunc>();
    for (int type = 0; type < MAX_BROADPHASE_COLLISION_TYPES; ++type)
    {
        m_dispatcher->registerCollisionCreateFunc(COMPOUND_SHAPE_PROXYTYPE, type, m_compoundPairs.get());
        m_dispatcher->registerCollisionCreateFunc(type, COMPOUND_SHAPE_PROXYTYPE, m_compoundPairs.get());
    }

    // Contacts start at one distance for all pairs (see simulate).
    m_dispatcher->setDispatcherFlags(m_dispatcher->getDispatcherFlags() &
                                     ~btCollisionDispatcher::CD_USE_RELATIVE_CONTACT_BREAKING_THRESHOLD);
    m_broadphase = std::make_unique<btDbvtBroadphase>();
    m_solver = std::make_unique<IslandSolver>(*this);
    m_world = std::make_unique<LayerWorld>(*this, m_dispatcher.get(), m_broadphase.get(), m_solver.get(),
                                           m_config.get());
    m_world->setGravity(toBt(m_gravity));
    btContactSolverInfo& info = m_world->getSolverInfo();
    // Bounces need an approach faster than a fifth of the typical speed.
    info.m_restitutionVelocityThreshold = 0.2f * physics.tolerances().speed;
    // Islands go to the solver one by one, each with its own count.
    info.m_minimumSolverBatchSize = 0;

    // The per-step records keep their room from step to step; sized here
    // for a busy scene, so that a step meeting more contacts than any before
    // does not allocate in the frame.
    constexpr size_t kPairs = 512;
    constexpr size_t kPoints = 4 * kPairs;
    m_decisions.reserve(kPairs);
    m_touching.reserve(kPairs);
    m_touchingBefore.reserve(kPairs);
    m_pending.reserve(kPairs);
    m_pendingPoints.reserve(kPoints);
    m_reportDone.reserve(kPairs);
    m_reportGroup.reserve(kPairs);
    m_modifiedManifolds.reserve(kPairs);
    m_modifyContacts.reserve(kPoints);
    m_modifyPairs.reserve(kPairs);
    // The query scratch likewise: a query meeting more shapes than any
    // before it (a probe sphere reaching a heap of crates) finds its room.
    constexpr size_t kQueryShapes = 512;
    m_queryObjects.reserve(kQueryShapes);
    m_queryHits.reserve(kQueryShapes);
}

BulletScene::~BulletScene()
{
    m_physics.sceneGone(*this);
    for (BulletArticulation* a : m_articulations)
        a->removeFromScene();
    m_articulations.clear();
    for (BulletActor* a : m_actors)
        a->removeFromWorld();
    m_actors.clear();
    m_world.reset();
}

void BulletScene::release() { m_physics.destroyScene(*this); }

Physics& BulletScene::physics() const { return m_physics; }

bool BulletScene::addActor(Actor& actor)
{
    auto* a = dynamic_cast<BulletActor*>(&actor);
    PHYSICS_CHECK(a != nullptr, "the actor was not made by this physics");
    if (a->ownerScene || a->isLink())
        return false;
    a->addToWorld(*this);
    m_actors.push_back(a);
    return true;
}

void BulletScene::removeActor(Actor& actor)
{
    auto* a = dynamic_cast<BulletActor*>(&actor);
    if (!a || a->ownerScene != this)
        return;
    forgetActor(*a);
    m_physics.actorLeaving(*a);
    a->removeFromWorld();
    std::erase(m_actors, a);
}

bool BulletScene::addArticulation(Articulation& articulation)
{
    auto* a = dynamic_cast<BulletArticulation*>(&articulation);
    PHYSICS_CHECK(a != nullptr, "the articulation was not made by this physics");
    if (a->ownerScene || a->links.empty())
        return false;
    a->addToScene(*this);
    m_articulations.push_back(a);
    return true;
}

void BulletScene::removeArticulation(Articulation& articulation)
{
    auto* a = dynamic_cast<BulletArticulation*>(&articulation);
    if (!a || a->ownerScene != this)
        return;
    for (auto& l : a->links)
    {
        forgetActor(*l);
        m_physics.actorLeaving(*l);
    }
    a->removeFromScene();
    std::erase(m_articulations, a);
}

bool BulletScene::addAggregate(Aggregate& aggregate)
{
    auto* g = dynamic_cast<BulletAggregate*>(&aggregate);
    PHYSICS_CHECK(g != nullptr, "the aggregate was not made by this physics");
    if (g->ownerScene)
        return false;
    g->ownerScene = this;
    for (BulletActor* a : g->actors)
        if (!a->ownerScene)
            addActor(a->self());
    for (BulletArticulation* a : g->articulations)
        if (!a->ownerScene)
            addArticulation(*a);
    return true;
}

void BulletScene::removeAggregate(Aggregate& aggregate)
{
    auto* g = dynamic_cast<BulletAggregate*>(&aggregate);
    if (!g || g->ownerScene != this)
        return;
    for (BulletActor* a : g->actors)
        removeActor(a->self());
    for (BulletArticulation* a : g->articulations)
        removeArticulation(*a);
    g->ownerScene = nullptr;
}

uint32_t BulletScene::actorCount(uint16_t typeFlags) const
{
    uint32_t n = 0;
    for (const BulletActor* a : m_actors)
        if (((typeFlags & ActorTypeFlag::Static) && a->actorKind == ActorKind::Static) ||
            ((typeFlags & ActorTypeFlag::Dynamic) && a->actorKind == ActorKind::Dynamic))
            ++n;
    return n;
}

uint32_t BulletScene::getActors(uint16_t typeFlags, std::span<Actor*> out, uint32_t start) const
{
    uint32_t seen = 0, n = 0;
    for (BulletActor* a : m_actors)
    {
        if (!(((typeFlags & ActorTypeFlag::Static) && a->actorKind == ActorKind::Static) ||
              ((typeFlags & ActorTypeFlag::Dynamic) && a->actorKind == ActorKind::Dynamic)))
            continue;
        if (seen++ < start)
            continue;
        if (n == out.size())
            break;
        out[n++] = &a->self();
    }
    return n;
}

void BulletScene::setGravity(const Vec3& g)
{
    if (refused(m_physics, "Scene::setGravity", g))
        return;
    if (!detail::withinLength(g, detail::kMaxGravity))
    {
        m_physics.reportError("Scene::setGravity: gravity past the layer's limit refused");
        return;
    }
    m_gravity = g;
    m_world->setGravity(toBt(g));
}

void BulletScene::forgetShape(const BulletShape& shape)
{
    auto involves = [&](const ShapePairKey& k) { return k.a == &shape || k.b == &shape; };
    m_touching.eraseIf(involves);
    m_touchingBefore.eraseIf(involves);
    m_decisions.eraseIf(involves);
    std::erase_if(m_pending, [&](const PendingPair& p) { return p.shapes[0] == &shape || p.shapes[1] == &shape; });
}

void BulletScene::forgetActor(const BulletActor& actor)
{
    for (const auto& s : actor.shapes)
        forgetShape(*s);
}

PairDecision BulletScene::decide(const BulletShape& s0, const BulletShape& s1)
{
    const ShapePairKey key = keyOf(&s0, &s1);
    if (const PairDecision* known = m_decisions.find(key))
        return *known;
    PairDecision d;
    const BulletActor& a0 = s0.owner();
    const BulletActor& a1 = s1.owner();
    const uint8_t blocked = ShapeFlag::Trigger;
    const bool simulating = (s0.flags() & ShapeFlag::Simulation) && (s1.flags() & ShapeFlag::Simulation) &&
                            !(s0.flags() & blocked) && !(s1.flags() & blocked);
    // Members of one aggregate without self-collision never touch.
    const BulletAggregate* g0 = a0.isLink() ? a0.ownerArticulation->aggregate : a0.aggregate;
    const BulletAggregate* g1 = a1.isLink() ? a1.ownerArticulation->aggregate : a1.aggregate;
    const bool apart = (g0 && g0 == g1 && !g0->selfCollision()) ||
                       ((a0.isLink() || a1.isLink()) && m_physics.jointedWithoutCollision(a0, a1)) ||
                       m_physics.releasedOverlapping(a0, a1);
    if (&a0 != &a1 && simulating && !apart && (a0.isSimulated() || a1.isSimulated()))
    {
        PairFlags flags = PairFlag::Default;
        const FilterResult r = m_shader(attributesOf(s0), s0.simulationFilterData(), attributesOf(s1),
                                        s1.simulationFilterData(), flags, m_shaderData.data(),
                                        static_cast<uint32_t>(m_shaderData.size()));
        d.kept = r == FilterResult::Keep;
        d.flags = flags;
    }
    m_decisions.insert(key, d);
    return d;
}

void BulletScene::simulate(float dt)
{
    PHYSICS_CHECK(std::isfinite(dt) && dt > 0.0f, "the step must be positive and finite");
    if (dt > detail::kMaxStep)
    {
        m_physics.reportError("Scene::simulate: a step longer than the layer's limit is cut to 1 s");
        dt = detail::kMaxStep;
    }
    m_decisions.clear();
    m_physics.forgetSeparated(*this);
    m_pending.clear();
    m_pendingPoints.clear();
    m_touching.clear();
    for (BulletActor* a : m_actors)
    {
        if (!a->body)
            continue;
        btRigidBody& b = *a->body;
        if (a->kinematic)
        {
            a->targetMoves = false;
            if (a->hasTarget)
            {
                const btTransform to = toBt(a->target * a->bodyState.cMass);
                const btTransform& at = b.getWorldTransform();
                const btQuaternion q0 = at.getRotation(), q1 = to.getRotation();
                const btQuaternion turned = q0 - (q0.dot(q1) < 0 ? -q1 : q1);
                a->targetMoves = (to.getOrigin() - at.getOrigin()).length2() > 0.0f || turned.length2() > 0.0f;
                b.setWorldTransform(to);
            }
            continue;
        }
        if (a->wakeHold > 0.0f)
        {
            // Never further into Bullet's count than the asked-for time allows.
            if (b.getDeactivationTime() > gDeactivationTime - a->wakeHold)
                b.setDeactivationTime(gDeactivationTime - a->wakeHold);
            a->wakeHold = std::max(0.0f, a->wakeHold - dt);
        }
        detail::BodyState& s = a->bodyState;
        if (!s.pushed())
            continue;
        b.applyCentralForce(toBt(s.force));
        b.applyTorque(toBt(s.torque));
        b.setLinearVelocity(b.getLinearVelocity() + toBt(s.linearDv));
        b.setAngularVelocity(b.getAngularVelocity() + toBt(s.angularDv));
        s.clearForces();
    }
    m_stepDt = dt;
    for (BulletArticulation* a : m_articulations)
        a->beforeStep(dt);
    updateContactDistance(dt);
    syncFrictionAnchors();
    m_physics.syncJoints(*this);
    // Welded roots are held as fixed bases; the limits of the body hanging
    // from them want more iterations than a free body's.
    // A weld on another link roots the solver body there.
    bool held = false, rebuilt = false;
    for (BulletArticulation* a : m_articulations)
    {
        Transform pose;
        const int welded = a->links.empty() ? -1 : m_physics.weldedLink(*this, *a, a->solverRoot(), pose);
        if (welded >= 0)
            rebuilt = a->setSolverRoot(welded) || rebuilt;
        held = a->holdRoot(welded >= 0 ? &pose : nullptr) || held;
    }
    if (rebuilt)
        m_physics.syncJoints(*this);
    m_world->getSolverInfo().m_numIterations = held ? kHeldIterations : kIterations;
    // What each free body brings to this step's contacts, read by the
    // contact reports after the solver has taken it away.
    for (BulletActor* a : m_actors)
        if (a->body && !a->kinematic && !a->isLink())
        {
            a->stepStartVelocity = fromBt(a->body->getLinearVelocity());
            a->hasStepStartVelocity = true;
        }
    m_world->stepSimulation(dt, 0, dt);
    for (BulletArticulation* a : m_articulations)
        a->projectLimits();
    m_physics.projectJoints(*this);
    restoreNonFinite();
    for (BulletActor* a : m_actors)
        if (a->kinematic && a->hasTarget)
        {
            a->hasTarget = false;
            if (a->ownerScene)
                m_world->updateSingleAabb(a->body.get());
        }
    collectReports();
    std::swap(m_touching, m_touchingBefore);
    m_stepDone = true;
}

namespace {

bool finite(const btVector3& v) { return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z()); }

bool finite(const btRigidBody& b)
{
    const btTransform& x = b.getWorldTransform();
    const btMatrix3x3& r = x.getBasis();
    return finite(x.getOrigin()) && finite(r[0]) && finite(r[1]) && finite(r[2]) && finite(b.getLinearVelocity()) &&
           finite(b.getAngularVelocity());
}

} // namespace

void BulletScene::restoreNonFinite()
{
    for (BulletActor* a : m_actors)
    {
        if (!a->body)
            continue;
        btRigidBody& b = *a->body;
        if (a->kinematic || finite(b))
        {
            // Where the step left it against where the last step or call
            // put it: whoever keeps its bounds hears of the change.
            const btTransform& x = b.getWorldTransform();
            if (!(x == a->lastFinite))
                detail::actorMoved(a->self());
            a->lastFinite = x;
            continue;
        }
        b.setWorldTransform(a->lastFinite);
        b.setInterpolationWorldTransform(a->lastFinite);
        b.setLinearVelocity(btVector3(0, 0, 0));
        b.setAngularVelocity(btVector3(0, 0, 0));
        b.setInterpolationLinearVelocity(btVector3(0, 0, 0));
        b.setInterpolationAngularVelocity(btVector3(0, 0, 0));
        b.clearForces();
        b.updateInertiaTensor();
        a->bodyState.clearForces();
        a->wakeHold = 0.0f;
        // Contacts found against the non-finite pose must not act again.
        if (b.getBroadphaseHandle())
            m_world->getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(b.getBroadphaseHandle(),
                                                                                      m_dispatcher.get());
        b.forceActivationState(ISLAND_SLEEPING);
        m_world->updateSingleAabb(&b);
        m_physics.reportError("Scene::simulate: a body left non-finite by the step was put back where it last was "
                              "finite, asleep");
    }
    for (BulletArticulation* a : m_articulations)
        if (a->restoreNonFinite())
            m_physics.reportError("Scene::simulate: an articulation left non-finite by the step was put back where "
                                  "it last was finite, asleep");
}

// The kit counts iterations per island: the largest any body of it asks
// for, here at the rate Bullet's sequential passes need per kit position
// iteration, never below the world's own count.
int BulletScene::islandIterations(btCollisionObject* const* bodies, int count, int floor) const
{
    uint32_t most = 0;
    bool articulated = false;
    for (int i = 0; i < count; ++i)
    {
        const BulletActor* a = actorOf(bodies[i]);
        if (!a)
            continue;
        if (a->isLink())
        {
            uint32_t p = 0, v = 0;
            a->ownerArticulation->solverIterationCounts(p, v);
            most = std::max(most, p);
            articulated = true;
        }
        else if (a->isSimulated())
            most = std::max(most, a->positionIterations);
    }
    const int passes = articulated ? kArticulationPasses : kRigidPasses;
    return std::max(floor, static_cast<int>(std::min<uint32_t>(most, 255)) * passes);
}

// Contacts are made within the contact offset, grown by what the fastest
// body can travel in the step, so fast bodies meet surfaces as speculative
// contacts instead of sinking into them.
namespace {

void setFrictionAnchor(btCollisionObject& object, bool on)
{
    const int flags = object.getCollisionFlags();
    const int wanted = on ? (flags | btCollisionObject::CF_HAS_FRICTION_ANCHOR)
                          : (flags & ~btCollisionObject::CF_HAS_FRICTION_ANCHOR);
    if (wanted != flags)
        object.setCollisionFlags(wanted);
}

// Whether any shape's material asks for anchored friction; a static's shapes
// are objects of their own and take their own material's word.
template <typename Actor>
bool anchorsFriction(const Actor& actor)
{
    bool any = false;
    for (const auto& s : actor.shapes)
    {
        const bool anchored = (s->bulletMaterial().flagBits & MaterialFlag::AnchorFriction) != 0;
        if (btCollisionObject* own = s->staticObject())
            setFrictionAnchor(*own, anchored);
        any = any || anchored;
    }
    return any;
}

} // namespace

// Materials and shapes change between steps; Bullet reads the anchor from the
// collision objects while it finds contacts.
void BulletScene::syncFrictionAnchors()
{
    for (BulletActor* a : m_actors)
    {
        const bool anchored = anchorsFriction(*a);
        if (a->body)
            setFrictionAnchor(*a->body, anchored);
    }
    for (BulletArticulation* a : m_articulations)
        for (const auto& l : a->links)
        {
            const bool anchored = anchorsFriction(*l);
            if (l->linkCollider)
                setFrictionAnchor(*l->linkCollider, anchored);
        }
}

void BulletScene::updateContactDistance(float dt)
{
    float fastest = 0.0f;
    for (const BulletActor* a : m_actors)
        if (a->isSimulated() && a->body->isActive())
        {
            btVector3 lo, hi;
            a->body->getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
            fastest = std::max(fastest, a->body->getLinearVelocity().length() +
                                            a->body->getAngularVelocity().length() * 0.5f * (hi - lo).length());
        }
    for (const BulletArticulation* a : m_articulations)
        fastest = std::max(fastest, a->fastestPoint());
    const float length = m_physics.tolerances().length;
    const float distance = std::min(0.02f * length + 2.0f * fastest * dt, 0.5f * length);
    gContactBreakingThreshold = distance;
    const int count = m_dispatcher->getNumManifolds();
    for (int i = 0; i < count; ++i)
        m_dispatcher->getManifoldByIndexInternal(i)->setContactBreakingThreshold(distance);
}

void BulletScene::beforeIntegrate(float dt)
{
    for (BulletActor* a : m_actors)
    {
        if (!a->isSimulated() || !a->body->isActive())
            continue;
        btRigidBody& b = *a->body;
        const float kl = std::max(0.0f, 1.0f - a->bodyState.linearDamping * dt);
        const float ka = std::max(0.0f, 1.0f - a->bodyState.angularDamping * dt);
        btVector3 w = b.getAngularVelocity() * ka;
        const float speed = w.length();
        if (speed > a->bodyState.maxAngular)
            w *= a->bodyState.maxAngular / speed;
        b.setLinearVelocity(b.getLinearVelocity() * kl);
        b.setAngularVelocity(w);
    }
    for (BulletArticulation* a : m_articulations)
        a->clampAngularVelocities();
}

void BulletScene::beforeSolve()
{
    std::vector<btPersistentManifold*>& modified = m_modifiedManifolds;
    modified.clear();
    const int count = m_dispatcher->getNumManifolds();
    for (int i = 0; i < count; ++i)
    {
        btPersistentManifold* m = m_dispatcher->getManifoldByIndexInternal(i);
        if (m->getNumContacts() == 0)
            continue;
        BulletActor* a0 = actorOf(m->getBody0());
        BulletActor* a1 = actorOf(m->getBody1());
        if (!a0 || !a1)
            continue;
        BulletShape* s0 = a0->shapeFor(m->getBody0(), m->getContactPoint(0).m_index0);
        BulletShape* s1 = a1->shapeFor(m->getBody1(), m->getContactPoint(0).m_index1);
        if (!s0 || !s1)
            continue;
        const PairDecision d = decide(*s0, *s1);
        if (!d.kept)
        {
            // Refreshed points of a pair the shader now suppresses must not act.
            m->clearManifold();
            continue;
        }
        const BulletMaterial& m0 = s0->bulletMaterial();
        const BulletMaterial& m1 = s1->bulletMaterial();
        const float friction = combineCoefficients(m0.dynamicF, m0.frictionMode, m1.dynamicF, m1.frictionMode);
        const float restitution = combineCoefficients(m0.restitutionValue, m0.restitutionMode, m1.restitutionValue,
                                                      m1.restitutionMode);
        for (int p = 0; p < m->getNumContacts(); ++p)
        {
            btManifoldPoint& pt = m->getContactPoint(p);
            pt.m_combinedFriction = friction;
            pt.m_combinedRestitution = restitution;
        }
        if (!(d.flags & PairFlag::Resolve))
        {
            recordReport(*m, *s0, *s1, d.flags, false);
            m->clearManifold();
            continue;
        }
        if ((d.flags & PairFlag::Modify) && m_modifyCallback)
            modified.push_back(m);
    }
    if (!modified.empty())
        applyModifications(modified);
}

void BulletScene::applyModifications(std::vector<btPersistentManifold*>& manifolds)
{
    size_t total = 0;
    for (btPersistentManifold* m : manifolds)
        total += static_cast<size_t>(m->getNumContacts());
    m_modifyContacts.assign(total, {});
    m_modifyPairs.assign(manifolds.size(), {});
    size_t offset = 0;
    for (size_t i = 0; i < manifolds.size(); ++i)
    {
        btPersistentManifold& m = *manifolds[i];
        BulletActor* a0 = actorOf(m.getBody0());
        BulletActor* a1 = actorOf(m.getBody1());
        const BulletShape* s0 = a0->shapeFor(m.getBody0(), m.getContactPoint(0).m_index0);
        const BulletShape* s1 = a1->shapeFor(m.getBody1(), m.getContactPoint(0).m_index1);
        ContactModifyPair& pair = m_modifyPairs[i];
        pair.actors[0] = &a0->self();
        pair.actors[1] = &a1->self();
        pair.shapes[0] = s0;
        pair.shapes[1] = s1;
        pair.transforms[0] = s0->worldPose();
        pair.transforms[1] = s1->worldPose();
        const auto n = static_cast<uint32_t>(m.getNumContacts());
        for (uint32_t p = 0; p < n; ++p)
        {
            const btManifoldPoint& pt = m.getContactPoint(static_cast<int>(p));
            ModifiableContact& c = m_modifyContacts[offset + p];
            c.point = fromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
            c.normal = fromBt(pt.m_normalWorldOnB);
            c.separation = pt.getDistance();
        }
        pair.contacts = ContactSet(m_modifyContacts.data() + offset, n);
        offset += n;
    }
    m_modifyCallback->onContactModify(m_modifyPairs);
    offset = 0;
    for (btPersistentManifold* m : manifolds)
    {
        const int n = m->getNumContacts();
        // Back to front: removal moves the last point into the hole.
        for (int p = n - 1; p >= 0; --p)
        {
            const ModifiableContact& c = m_modifyContacts[offset + static_cast<size_t>(p)];
            if (c.maxImpulse <= 0.0f)
                m->removeContactPoint(p);
            else
                m->getContactPoint(p).m_distance1 = c.separation;
        }
        offset += static_cast<size_t>(n);
    }
}

void BulletScene::recordReport(const btPersistentManifold& m, BulletShape& s0, BulletShape& s1, PairFlags flags,
                               bool useImpulse)
{
    const ShapePairKey key = keyOf(&s0, &s1);
    const PairFlags event = m_touchingBefore.contains(key) ? PairFlag::TouchPersists : PairFlag::TouchFound;
    m_touching.insert(key, true);
    if (!(flags & event))
        return;
    PendingPair pair{{&s0.owner().self(), &s1.owner().self()}, {&s0, &s1}, event,
                     static_cast<uint32_t>(m_pendingPoints.size()), 0};
    if (flags & PairFlag::ContactPoints)
    {
        const uint32_t n = std::min<uint32_t>(kMaxReportedPoints, static_cast<uint32_t>(m.getNumContacts()));
        for (uint32_t p = 0; p < n; ++p)
        {
            const btManifoldPoint& pt = m.getContactPoint(static_cast<int>(p));
            ContactPoint c;
            c.position = fromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
            c.normal = fromBt(pt.m_normalWorldOnB);
            c.separation = pt.getDistance();
            c.impulse = useImpulse ? c.normal * pt.getAppliedImpulse() : Vec3{};
            m_pendingPoints.push_back(c);
        }
        pair.pointCount = n;
    }
    m_pending.push_back(pair);
}

void BulletScene::collectReports()
{
    const int count = m_dispatcher->getNumManifolds();
    for (int i = 0; i < count; ++i)
    {
        btPersistentManifold* m = m_dispatcher->getManifoldByIndexInternal(i);
        if (m->getNumContacts() == 0)
            continue;
        BulletActor* a0 = actorOf(m->getBody0());
        BulletActor* a1 = actorOf(m->getBody1());
        if (!a0 || !a1)
            continue;
        BulletShape* s0 = a0->shapeFor(m->getBody0(), m->getContactPoint(0).m_index0);
        BulletShape* s1 = a1->shapeFor(m->getBody1(), m->getContactPoint(0).m_index1);
        if (!s0 || !s1)
            continue;
        const PairDecision d = decide(*s0, *s1);
        if (d.kept)
            recordReport(*m, *s0, *s1, d.flags, true);
    }
}

bool BulletScene::fetchResults(bool)
{
    if (!m_stepDone)
        return false;
    m_stepDone = false;
    // Group by actor pair, in the order the pairs were found.
    std::vector<uint8_t>& done = m_reportDone;
    done.assign(m_pending.size(), 0);
    std::vector<ContactPair>& group = m_reportGroup;
    for (size_t i = 0; i < m_pending.size(); ++i)
    {
        if (done[i])
            continue;
        group.clear();
        const PendingPair& first = m_pending[i];
        for (size_t j = i; j < m_pending.size(); ++j)
        {
            const PendingPair& p = m_pending[j];
            if (done[j] || p.actors[0] != first.actors[0] || p.actors[1] != first.actors[1])
                continue;
            done[j] = 1;
            ContactPair pair;
            pair.shapes[0] = p.shapes[0];
            pair.shapes[1] = p.shapes[1];
            pair.events = p.events;
            pair.points = p.pointCount ? m_pendingPoints.data() + p.firstPoint : nullptr;
            pair.pointCount = p.pointCount;
            group.push_back(pair);
        }
        // The actors' first touch: none of their reported shape pairs
        // touched in the step before.
        const bool firstTouch = std::all_of(group.begin(), group.end(), [](const ContactPair& pair) {
            return pair.events == PairFlag::TouchFound;
        });
        if (firstTouch)
            for (ContactPair& pair : group)
                pair.flags |= ContactPairFlag::ActorPairHasFirstTouch;
        ContactPairHeader header;
        header.actors[0] = first.actors[0];
        header.actors[1] = first.actors[1];
        const uint8_t c0 = first.actors[0]->ownerClient();
        const uint8_t c1 = first.actors[1]->ownerClient();
        if (SimulationEventCallback* cb = m_eventCallbacks[c0])
            cb->onContact(header, group);
        if (c1 != c0)
            if (SimulationEventCallback* cb = m_eventCallbacks[c1])
                cb->onContact(header, group);
    }
    m_pending.clear();
    m_pendingPoints.clear();
    return true;
}

bool BulletScene::visibleTo(const BulletActor& actor, uint8_t client) const
{
    return actor.client == client || (m_clientBits[actor.client] & ClientBehavior::VisibleToForeignClients) ||
           (actor.behaviorBits & ClientBehavior::VisibleToForeignClients);
}

} // namespace platform::physics::bullet
