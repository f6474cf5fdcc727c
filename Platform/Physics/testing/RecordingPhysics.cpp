/*
 * Implements the physics interface without a solver: calls that make, change, step or query are
 * written as text lines to the owner's log, and values that are set stay put for the getters. The
 * shared Impl holds the name table, the log helpers and the lists that own most objects, and each
 * object reaches it by reference. Query hits, contact modifications and contact reports come from
 * queues scripted on the owner. A step is simulate followed by fetchResults: the first applies
 * kinematic targets and one scripted modification, the second delivers one scripted report.
 * Cooking, mass calculation and character sweeps run the layer's own code behind logging wrappers.
 */
#include "platform/physics/RecordingPhysics.h"

#include "internal/ActorMoved.h"
#include "internal/BodyState.h"
#include "internal/Check.h"
#include "internal/MeshData.h"
#include "internal/QueryResults.h"
#include "internal/ShapeMass.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Joints.h"
#include "platform/physics/Articulation.h"
#include "platform/physics/Material.h"
#include "platform/physics/MassProperties.h"
#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Scene.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <unordered_map>

namespace platform::physics {

namespace {

// Nine significant digits are enough to tell any two floats apart, so a logged value reads back as
// the same float. 0.5f prints as 0.5, while 0.1f prints as 0.100000001, and text compared with the
// log has to be written that way.
std::string fmt(float v)
{
    char b[32];
    std::snprintf(b, sizeof b, "%.9g", static_cast<double>(v));
    return b;
}
std::string fmt(const Vec3& v) { return "(" + fmt(v.x) + "," + fmt(v.y) + "," + fmt(v.z) + ")"; }
std::string fmt(const Quat& q) { return "(" + fmt(q.x) + "," + fmt(q.y) + "," + fmt(q.z) + "," + fmt(q.w) + ")"; }
// Rotation comes before position, each in its own parentheses and without spaces: no rotation at
// (1,2,3) prints as [(0,0,0,1),(1,2,3)]. Log searches compare plain text, so changing the order or
// spacing here changes what they find.
std::string fmt(const Transform& t) { return "[" + fmt(t.q) + "," + fmt(t.p) + "]"; }
// A pointer handed to fmt would convert to bool and print true or false, so objects go through
// Impl::name instead. Plain integers fit both the float and the bool overload and do not compile;
// they go through std::to_string or fmtHex.
std::string fmt(bool b) { return b ? "true" : "false"; }
// Used for flags, filter words and bit masks; narrower flag types widen on the way in. The longest
// result, 0xffffffff, takes 10 characters and the terminator, so it fits the buffer.
std::string fmtHex(uint32_t v)
{
    char b[16];
    std::snprintf(b, sizeof b, "0x%x", v);
    return b;
}
std::string fmt(const FilterData& d)
{
    return "{" + fmtHex(d.word0) + "," + fmtHex(d.word1) + "," + fmtHex(d.word2) + "," + fmtHex(d.word3) + "}";
}
// Returns a C string, not a std::string, so in a chain of + the neighbour must already be a
// std::string. addForce can write fmt(f) + "," + fmt(mode) because fmt(f) starts the chain with
// one.
const char* fmt(ForceMode m)
{
    switch (m)
    {
    case ForceMode::Force: return "Force";
    case ForceMode::Impulse: return "Impulse";
    case ForceMode::VelocityChange: return "VelocityChange";
    case ForceMode::Acceleration: return "Acceleration";
    }
    // Reached just for a value outside the enumerators. The switch has no default, which lets a
    // compiler warn when an enumerator is added without a name here.
    return "?";
}
const char* fmt(CombineMode m)
{
    switch (m)
    {
    case CombineMode::Average: return "Average";
    case CombineMode::Min: return "Min";
    case CombineMode::Multiply: return "Multiply";
    case CombineMode::Max: return "Max";
    }
    return "?";
}

} // namespace

// State shared by all objects of one fake physics. It is complete before the object classes so
// that their inline methods can log through it; forgetActor is defined after them because it needs
// RecScene.
struct RecordingPhysics::Impl
{
    // The log and the script queues are members of the owner, while names and owned objects live
    // here. The reference stays good because the owner holds this Impl as a member and so outlives
    // it.
    RecordingPhysics& owner;
    // Keyed by raw address, so a lookup must use the address an object was registered under. An
    // actor's RecActorBase part sits at another address than its interface part and would come out
    // as "?". Releasing an object leaves its entry in place; a new object made at the same address
    // overwrites it through nameNew.
    std::unordered_map<const void*, std::string> names;
    // One count per kind for the whole physics, never turned back. After Shape#1 is released the
    // next shape is Shape#2, whichever actor it belongs to, so a name in the log stands for one
    // object.
    std::map<std::string, int> counters;
    // Owned objects by their most derived address.
    std::vector<std::shared_ptr<void>> materials;
    // A mesh's release() just marks it, so entries stay here until the Impl goes. Shapes hold
    // plain mesh pointers and depend on that.
    std::vector<std::unique_ptr<TriangleMeshData>> triangleMeshes;
    std::vector<std::unique_ptr<ConvexMeshData>> convexMeshes;
    std::vector<std::shared_ptr<void>> scenes;
    // shared_ptr<void> remembers how to destroy the concrete type it was made from, so one list
    // can hold different actor classes. Its get() gives the address of the whole object, which is
    // what the release methods must compare with.
    std::vector<std::shared_ptr<void>> actors;
    std::vector<std::shared_ptr<void>> joints;
    std::vector<std::shared_ptr<void>> articulations;
    std::vector<std::shared_ptr<void>> aggregates;

    std::deque<ScriptedModify>& modifies() { return owner.m_modifies; }
    std::vector<ScriptedModify>& delivered() { return owner.m_deliveredModifies; }
    std::deque<ScriptedReport>& reports() { return owner.m_reports; }

    explicit Impl(RecordingPhysics& o) : owner(o) { names[&o] = "Physics"; }

    // Gives "null" for a null pointer and "?" for an address that was never registered, such as a
    // filter callback supplied by a test. It does not add an entry.
    std::string name(const void* p) const
    {
        if (!p)
            return "null";
        auto it = names.find(p);
        return it == names.end() ? "?" : it->second;
    }
    // The count goes up before use, so the first object of a kind is #1. Call it once the object
    // exists and before logMade, otherwise the line that reports the creation shows "?" as its
    // result.
    std::string nameNew(const void* p, const std::string& kind)
    {
        return names[p] = kind + "#" + std::to_string(++counters[kind]);
    }
    // For calls whose result is part of the line, so it has to be called after the work is done.
    // Lines logged by that work therefore stand above this one.
    void logReturn(const void* self, const char* method, const std::string& args, const std::string& result)
    {
        owner.m_log.push_back(name(self) + "." + method + "(" + args + ") -> " + result);
    }
    void log(const void* self, const char* method, const std::string& args = "")
    {
        owner.m_log.push_back(name(self) + "." + method + "(" + args + ")");
    }
    // Writes the creation line with the name of the new object, for example
    // "Physics.createScene(...) -> Scene#1". A refused creation passes null and ends in "-> null".
    void logMade(const void* self, const char* method, const std::string& args, const void* made)
    {
        owner.m_log.push_back(name(self) + "." + method + "(" + args + ") -> " + name(made));
    }
    // Meshes are printed by their logged name, and a box relies on the parentheses of the vector
    // text: half extents (1,2,3) give Box(1,2,3). The last branch uses std::get, which throws if
    // the variant holds something else, so a new geometry type needs its own branch before it.
    std::string fmtGeometry(const Geometry& g) const
    {
        if (const auto* s = std::get_if<SphereGeometry>(&g))
            return "Sphere(" + fmt(s->radius) + ")";
        if (const auto* c = std::get_if<CapsuleGeometry>(&g))
            return "Capsule(" + fmt(c->radius) + "," + fmt(c->halfHeight) + ")";
        if (const auto* b = std::get_if<BoxGeometry>(&g))
            return "Box" + fmt(b->halfExtents);
        if (const auto* m = std::get_if<ConvexMeshGeometry>(&g))
            return "Convex(" + name(m->mesh) + "," + fmt(m->scale.scale) + "," + fmt(m->scale.rotation) + ")";
        const auto& t = std::get<TriangleMeshGeometry>(g);
        return "TriangleMesh(" + name(t.mesh) + "," + fmt(t.scale.scale) + "," + fmt(t.scale.rotation) + ")";
    }
    // Takes the oldest scripted answer of one query kind. The queues belong to the physics, so all
    // scenes, and the single and multiple forms of a query, draw from the same one in call order.
    // An empty queue gives a default ScriptedQuery.
    ScriptedQuery nextQuery(Query kind)
    {
        auto& q = owner.m_queries[static_cast<int>(kind)];
        if (q.empty())
            return {};
        // Moved out before pop_front, which destroys the element that front() refers to.
        ScriptedQuery r = std::move(q.front());
        q.pop_front();
        return r;
    }
    void forgetActor(Actor* a);
};

namespace {

using Impl = RecordingPhysics::Impl;

class RecMaterial final : public Material
{
public:
    RecMaterial(Impl& impl, float s, float d, float r) : m_impl(impl), m_static(s), m_dynamic(d), m_restitution(r) {}
    // Logs and nothing more: the material stays in Impl::materials until the physics is destroyed,
    // so shapes that still hold its pointer can go on using it.
    void release() override { m_impl.log(this, "release"); }
    void setStaticFriction(float v) override { m_impl.log(this, "setStaticFriction", fmt(v)); m_static = v; }
    float staticFriction() const override { return m_static; }
    void setDynamicFriction(float v) override { m_impl.log(this, "setDynamicFriction", fmt(v)); m_dynamic = v; }
    float dynamicFriction() const override { return m_dynamic; }
    void setRestitution(float v) override { m_impl.log(this, "setRestitution", fmt(v)); m_restitution = v; }
    float restitution() const override { return m_restitution; }
    void setFrictionCombineMode(CombineMode m) override { m_impl.log(this, "setFrictionCombineMode", fmt(m)); m_friction = m; }
    CombineMode frictionCombineMode() const override { return m_friction; }
    void setRestitutionCombineMode(CombineMode m) override
    {
        m_impl.log(this, "setRestitutionCombineMode", fmt(m));
        m_restitutionMode = m;
    }
    CombineMode restitutionCombineMode() const override { return m_restitutionMode; }
    void setFlag(uint16_t flag, bool on) override
    {
        m_impl.log(this, "setFlag", fmtHex(flag) + "," + fmt(on));
        // Sets or clears just the bits in flag and leaves the others alone: with 0x3 kept,
        // switching 0x1 off leaves 0x2. A mask of several bits works the same way. Shapes and
        // actors follow this rule too.
        m_flags = on ? (m_flags | flag) : (m_flags & ~flag);
    }
    uint16_t flags() const override { return m_flags; }

private:
    Impl& m_impl;
    float m_static, m_dynamic, m_restitution;
    CombineMode m_friction = CombineMode::Average, m_restitutionMode = CombineMode::Average;
    uint16_t m_flags = 0;
};

class RecActorBase;

// A shape is owned by its actor's shapes list and keeps a reference back to it. Changes to
// geometry or local pose must end in the owner's moved(), since the actor's cached reach and its
// bounds depend on both. The methods that need the owner's members are defined below RecActorBase.
class RecShape final : public Shape
{
public:
    RecShape(Impl& impl, RecActorBase& owner, const Geometry& g, Material& m, const Transform& local, uint8_t flags)
        : m_impl(impl), m_owner(owner), m_geometry(g), m_material(&m), m_local(local), m_flags(flags)
    {
    }
    void release() override;
    RigidActor* actor() const override;
    GeometryKind kind() const override { return geometryKind(m_geometry); }
    void setGeometry(const Geometry& g) override;
    Geometry geometry() const override { return m_geometry; }
    void setLocalPose(const Transform& t) override;
    Transform localPose() const override { return m_local; }
    void setSimulationFilterData(const FilterData& d) override
    {
        m_impl.log(this, "setSimulationFilterData", fmt(d));
        m_sim = d;
    }
    FilterData simulationFilterData() const override { return m_sim; }
    void setQueryFilterData(const FilterData& d) override { m_impl.log(this, "setQueryFilterData", fmt(d)); m_query = d; }
    FilterData queryFilterData() const override { return m_query; }
    void setFlag(uint8_t flag, bool on) override
    {
        m_impl.log(this, "setFlag", fmtHex(flag) + "," + fmt(on));
        m_flags = on ? (m_flags | flag) : (m_flags & ~flag);
    }
    void setFlags(uint8_t flags) override { m_impl.log(this, "setFlags", fmtHex(flags)); m_flags = flags; }
    uint8_t flags() const override { return m_flags; }
    void setContactOffset(float v) override { m_impl.log(this, "setContactOffset", fmt(v)); m_contact = v; }
    float contactOffset() const override { return m_contact; }
    void setRestOffset(float v) override { m_impl.log(this, "setRestOffset", fmt(v)); m_rest = v; }
    float restOffset() const override { return m_rest; }
    void setMaterial(Material& m) override { m_impl.log(this, "setMaterial", m_impl.name(&m)); m_material = &m; }
    Material* material() const override { return m_material; }
    void setName(const char* n) override
    {
        // Copied before logging, because the line prints the stored text and a null name counts as
        // empty. The name set here does not replace the one in the log, which stays the Shape#n
        // given at creation. The pointer from name() holds until the next setName.
        m_name = n ? n : "";
        m_impl.log(this, "setName", "\"" + m_name + "\"");
    }
    const char* name() const override { return m_name.c_str(); }
    Bounds worldBounds() const override;

private:
    Impl& m_impl;
    RecActorBase& m_owner;
    Geometry m_geometry;
    Material* m_material;
    Transform m_local;
    FilterData m_sim, m_query;
    uint8_t m_flags;
    float m_contact = 0.02f, m_rest = 0.0f;
    std::string m_name;
};

// The part of an actor that does not depend on its interface type. Shapes and scenes work on this
// one class whatever the actor is; self() leads from here to the interface, and baseOf leads from
// an interface pointer back.
class RecActorBase
{
public:
    explicit RecActorBase(Impl& impl, const Transform& pose) : impl(impl), pose(pose) {}
    virtual ~RecActorBase() = default;
    virtual RigidActor& self() = 0;

    Impl& impl;
    Scene* scene = nullptr;
    Transform pose;
    std::string actorName;
    uint8_t actorFlagBits = ActorFlag::Visualization, dominance = 0, client = 0;
    uint32_t behaviorBits = 0;
    // Order matters: getShapes counts in it, and updateMassAndInertia matches a list of densities
    // to shapes by position. Removing a shape moves the later ones up by one.
    std::vector<std::unique_ptr<RecShape>> shapes;
    // localReach, worked out again after a shape change.
    mutable float reach = 0.0f;
    // Starts as false because a new actor has no shapes and its reach of 0 is already right. Both
    // fields are mutable so that the const reachBounds can bring them up to date when asked.
    mutable bool reachStale = false;

    float localReach() const { return reachStale ? refreshReach() : reach; }
    float refreshReach() const;
    // The pose or the shapes changed.
    void moved()
    {
        // Set before the hook runs, since the hook may ask for reachBounds and must not get the
        // old reach. A change of pose alone marks it too, which costs one recalculation and gives
        // the same value.
        reachStale = true;
        detail::actorMoved(self());
    }
};

// The largest geometryReach over the shapes at their local poses, or 0 without shapes. Reaches of
// 1 and 2.5 give 2.5. The result is kept until the next moved(), so repeated bounds queries do not
// walk the shapes again.
float RecActorBase::refreshReach() const
{
    reach = 0.0f;
    for (const auto& s : shapes)
        reach = std::max(reach, geometryReach(s->geometry(), s->localPose()));
    reachStale = false;
    return reach;
}

void RecShape::release()
{
    m_impl.log(this, "release");
    // Taken before the erase because erasing destroys this shape, and m_owner with it. After that
    // line just the local reference may be used. The log line above also has to come first, as it
    // needs m_impl.
    RecActorBase& owner = m_owner;
    std::erase_if(owner.shapes, [&](const std::unique_ptr<RecShape>& s) { return s.get() == this; });
    owner.moved();
}

void RecShape::setGeometry(const Geometry& g)
{
    m_impl.log(this, "setGeometry", m_impl.fmtGeometry(g));
    // A new size is accepted, a new kind stops the process: a sphere may get another radius but
    // cannot become a box. The check compares with the geometry still stored, so it has to stand
    // before the assignment.
    PHYSICS_CHECK(geometryKind(g) == kind(), "a shape's geometry cannot change kind");
    m_geometry = g;
    m_owner.moved();
}

void RecShape::setLocalPose(const Transform& t)
{
    m_impl.log(this, "setLocalPose", fmt(t));
    m_local = t;
    m_owner.moved();
}

RigidActor* RecShape::actor() const { return &m_owner.self(); }

// The local pose is applied first and the actor's pose second, taking the geometry from shape
// space to actor space to the world. It is worked out on each call, so there is nothing to refresh
// when the actor moves.
Bounds RecShape::worldBounds() const { return geometryBounds(m_geometry, m_owner.pose * m_local); }

// The actor methods common to static bodies, dynamic bodies and links, written once over the
// interface I. State lives in RecActorBase; the concrete class supplies kind(), which createShape
// asks before it accepts a geometry.
template <class I>
class RecRigidActor : public I, public RecActorBase
{
public:
    RecRigidActor(Impl& i, const Transform& t) : RecActorBase(i, t) {}
    RigidActor& self() override { return *this; }
    void release() override
    {
        impl.log(this, "release");
        // For static and dynamic actors this drops the owning pointer and destroys the object
        // together with its shapes, so nothing may follow it. Links override release and never get
        // here.
        impl.forgetActor(this);
    }
    Scene* scene() const override { return RecActorBase::scene; }
    void setName(const char* n) override
    {
        actorName = n ? n : "";
        impl.log(this, "setName", "\"" + actorName + "\"");
    }
    const char* name() const override { return actorName.c_str(); }
    Bounds worldBounds() const override
    {
        // Starts from the actor's position, so an actor without shapes has a box of a single
        // point. It also means the position is always inside: a sphere of radius 1 placed at x = 5
        // on an actor at the origin gives x from 0 to 6, not 4 to 6.
        Bounds b{pose.p, pose.p};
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
    void setActorFlag(uint8_t flag, bool on) override
    {
        impl.log(this, "setActorFlag", fmtHex(flag) + "," + fmt(on));
        actorFlagBits = on ? (actorFlagBits | flag) : (actorFlagBits & ~flag);
    }
    uint8_t actorFlags() const override { return actorFlagBits; }
    void setDominanceGroup(uint8_t g) override { impl.log(this, "setDominanceGroup", std::to_string(g)); dominance = g; }
    uint8_t dominanceGroup() const override { return dominance; }
    void setOwnerClient(uint8_t c) override { impl.log(this, "setOwnerClient", std::to_string(c)); client = c; }
    uint8_t ownerClient() const override { return client; }
    void setClientBehaviorBits(uint32_t b) override
    {
        impl.log(this, "setClientBehaviorBits", fmtHex(b));
        behaviorBits = b;
    }
    uint32_t clientBehaviorBits() const override { return behaviorBits; }
    // wake is logged and has no other effect, even on a sleeping body. The pose is stored before
    // moved(), so the hook already sees the new one.
    void setGlobalPose(const Transform& t, bool wake) override
    {
        impl.log(this, "setGlobalPose", fmt(t) + "," + fmt(wake));
        pose = t;
        moved();
    }
    Transform globalPose() const override { return pose; }
    // A cube around the actor's position with half side equal to the reach, which does not depend
    // on the rotation. With a reach of 2 at x = 1 it spans x from -1 to 3.
    Bounds reachBounds() const override
    {
        const float r = localReach();
        return {pose.p - Vec3{r, r, r}, pose.p + Vec3{r, r, r}};
    }
    Shape* createShape(const Geometry& g, Material& m, const Transform& local, uint8_t flags) override
    {
        const std::string args = impl.fmtGeometry(g) + "," + impl.name(&m) + "," + fmt(local) + "," + fmtHex(flags);
        Shape* made = nullptr;
        // Refuses geometry that isValid rejects, and triangle meshes on anything but a static
        // actor. A refusal leaves the actor as it was, returns null, uses up no Shape number, and
        // is still logged with its arguments.
        if (isValid(g) && !(this->kind() != ActorKind::Static && geometryKind(g) == GeometryKind::TriangleMesh))
        {
            shapes.push_back(std::make_unique<RecShape>(impl, *this, g, m, local, flags));
            moved();
            made = shapes.back().get();
            // Comes after moved(), so the moved hook runs while the shape is in the list but has
            // no name yet. It must come before logMade, which looks the name up.
            impl.nameNew(made, "Shape");
        }
        impl.logMade(this, "createShape", args, made);
        return made;
    }
    uint32_t shapeCount() const override { return static_cast<uint32_t>(shapes.size()); }
    // Copies pointers from position start on and returns how many were written, so a caller can
    // page through. With 5 shapes, room for 2 and start 4 it writes 1; a start past the end gives
    // 0.
    uint32_t getShapes(std::span<Shape*> out, uint32_t start) const override
    {
        uint32_t n = 0;
        for (size_t i = start; i < shapes.size() && n < out.size(); ++i)
            out[n++] = shapes[i].get();
        return n;
    }
};

class RecStatic final : public RecRigidActor<RigidStatic>
{
public:
    using RecRigidActor::RecRigidActor;
    ActorKind kind() const override { return ActorKind::Static; }
};

// The rigid-body interface for dynamic bodies and links alike, over the
// same body state as the real layer's: setters log and keep, forces only log.
template <class I>
class RecBody : public RecRigidActor<I>
{
public:
    // The kind is passed in because BodyState picks its linear damping by it, 0.05 for links and 0
    // otherwise, and the virtual kind() of the final class cannot be used while its base is being
    // constructed.
    RecBody(Impl& i, const Transform& t, ActorKind kind) : RecRigidActor<I>(i, t), m_state(kind) {}
    using RecActorBase::impl;
    using RecActorBase::pose;
    using RecActorBase::shapes;

    void setCMassLocalPose(const Transform& t) override
    {
        impl.log(this, "setCMassLocalPose", fmt(t));
        m_state.cMass = t;
    }
    Transform cMassLocalPose() const override { return m_state.cMass; }
    void setMass(float m) override
    {
        // Changes the mass alone. Inertia and mass frame keep their values until they are set
        // themselves or one of the two calls that work from the shapes succeeds.
        impl.log(this, "setMass", fmt(m));
        m_state.mass = m;
    }
    float mass() const override { return m_state.mass; }
    void setMassSpaceInertia(const Vec3& v) override
    {
        impl.log(this, "setMassSpaceInertia", fmt(v));
        m_state.inertia = v;
    }
    Vec3 massSpaceInertia() const override { return m_state.inertia; }
    bool updateMassAndInertia(std::span<const float> densities, const Vec3* centre) override
    {
        // The densities are logged as a list, so 2 and 3 without a centre print as [2,3],null.
        std::string args = "[";
        for (size_t i = 0; i < densities.size(); ++i)
        {
            if (i > 0)
                args.push_back(',');
            args.append(fmt(densities[i]));
        }
        args.append("],");
        args.append(centre ? fmt(*centre) : std::string("null"));
        impl.log(this, "updateMassAndInertia", args);
        BodyMass m;
        // Takes one density for all shapes or one per shape, each positive and finite: 2 densities
        // on 3 shapes fail. Shapes without the Simulation flag add no mass but still use up their
        // place in the list. Because of the &&, a failure returns before apply and leaves the body
        // unchanged.
        return detail::massFromDensities(shapes, densities, centre, m) && apply(m);
    }
    bool setMassAndUpdateInertia(float mass, const Vec3* centre) override
    {
        impl.log(this, "setMassAndUpdateInertia", fmt(mass) + "," + (centre ? fmt(*centre) : std::string("null")));
        BodyMass m;
        // Finds the mass at density 1 and scales it to the wanted total: simulation shapes of
        // volume 1 and 3 weigh 4, so a mass of 8 doubles them to 2 and 6. A mass that is not
        // positive and finite, or shapes that weigh nothing, gives false and changes nothing.
        return detail::massFromTotal(shapes, mass, centre, m) && apply(m);
    }
    void setLinearVelocity(const Vec3& v, bool wake) override
    {
        impl.log(this, "setLinearVelocity", fmt(v) + "," + fmt(wake));
        m_linear = v;
    }
    Vec3 linearVelocity() const override { return m_linear; }
    Vec3 linearVelocityBeforeStep() const override { return m_linear; }
    void setAngularVelocity(const Vec3& v, bool wake) override
    {
        impl.log(this, "setAngularVelocity", fmt(v) + "," + fmt(wake));
        m_angular = v;
    }
    Vec3 angularVelocity() const override { return m_angular; }
    Vec3 velocityAtPos(const Vec3& p) const override
    {
        // The velocity of a rigid body's point is the linear part plus the spin crossed with the
        // arm from the centre of mass, here taken to the world by the actor's pose. Spinning at 2
        // rad/s about z, a point 3 m along x from the centre gets an extra 6 m/s along y.
        return m_linear + m_angular.cross(p - (pose * m_state.cMass).p);
    }
    void addForce(const Vec3& f, ForceMode mode, bool wake) override
    {
        // The push goes no further than the log: m_state gathers nothing, so velocities stay as
        // they were set and clearForces has nothing to reset. A test checks forces by their log
        // lines.
        impl.log(this, "addForce", fmt(f) + "," + fmt(mode) + "," + fmt(wake));
    }
    void addTorque(const Vec3& t, ForceMode mode, bool wake) override
    {
        impl.log(this, "addTorque", fmt(t) + "," + fmt(mode) + "," + fmt(wake));
    }
    void addForceAtPos(const Vec3& f, const Vec3& p, ForceMode mode, bool wake) override
    {
        impl.log(this, "addForceAtPos", fmt(f) + "," + fmt(p) + "," + fmt(mode) + "," + fmt(wake));
    }
    void clearForces() override { impl.log(this, "clearForces"); }
    void setLinearDamping(float d) override
    {
        impl.log(this, "setLinearDamping", fmt(d));
        m_state.linearDamping = d;
    }
    float linearDamping() const override { return m_state.linearDamping; }
    void setAngularDamping(float d) override
    {
        impl.log(this, "setAngularDamping", fmt(d));
        m_state.angularDamping = d;
    }
    float angularDamping() const override { return m_state.angularDamping; }
    void setMaxAngularVelocity(float v) override
    {
        impl.log(this, "setMaxAngularVelocity", fmt(v));
        m_state.maxAngular = v;
    }
    float maxAngularVelocity() const override { return m_state.maxAngular; }

protected:
    // takeMass copies mass and inertia and leaves the frame to its caller, so the frame is moved
    // here to keep the three consistent. The result is always true, which lets callers chain it
    // after the calculation.
    bool apply(const BodyMass& m)
    {
        m_state.takeMass(m);
        m_state.cMass = m.cMass;
        return true;
    }

    detail::BodyState m_state;
    Vec3 m_linear, m_angular;  // nothing moves the fake: they stay as set
};

class RecDynamic final : public RecBody<RigidDynamic>
{
public:
    RecDynamic(Impl& i, const Transform& t) : RecBody(i, t, ActorKind::Dynamic) {}
    ActorKind kind() const override { return ActorKind::Dynamic; }

    // Drops a waiting target on each call, even when the mode does not change. A target set before
    // setKinematic(true) is called again will therefore not be reached.
    void setKinematic(bool on) override { impl.log(this, "setKinematic", fmt(on)); m_kinematic = on; m_hasTarget = false; }
    bool isKinematic() const override { return m_kinematic; }
    bool setKinematicTarget(const Transform& t) override
    {
        impl.log(this, "setKinematicTarget", fmt(t));
        // Refused for a body that is not kinematic, though the attempt is in the log already. A
        // second target before the step replaces the first.
        if (!m_kinematic)
            return false;
        m_target = t;
        m_hasTarget = true;
        return true;
    }
    // Leaves out untouched when no target waits, so the return value must be checked first.
    bool kinematicTarget(Transform& out) const override
    {
        if (m_hasTarget)
            out = m_target;
        return m_hasTarget;
    }
    void setSleepThreshold(float e) override { impl.log(this, "setSleepThreshold", fmt(e)); m_sleep = e; }
    float sleepThreshold() const override { return m_sleep; }
    void wakeUp(float s) override
    {
        impl.log(this, "wakeUp", fmt(s));
        // Kept as given and not counted down by simulate. The body stays awake until putToSleep,
        // which also sets this counter to 0.
        m_wake = s;
        m_sleeping = false;
    }
    float wakeCounter() const override { return m_wake; }
    void putToSleep() override
    {
        impl.log(this, "putToSleep");
        m_sleeping = true;
        m_wake = 0.0f;
    }
    bool isSleeping() const override { return m_sleeping; }
    void setSolverIterationCounts(uint32_t p, uint32_t v) override
    {
        impl.log(this, "setSolverIterationCounts", std::to_string(p) + "," + std::to_string(v));
        m_positionIterations = p;
        m_velocityIterations = v;
    }
    void solverIterationCounts(uint32_t& p, uint32_t& v) const override
    {
        p = m_positionIterations;
        v = m_velocityIterations;
    }
    void setContactReportThreshold(float t) override { impl.log(this, "setContactReportThreshold", fmt(t)); m_report = t; }
    float contactReportThreshold() const override { return m_report; }

    // A kinematic target is reached at the step.
    void step()
    {
        // A target is used once: after the step kinematicTarget returns false and the body stays
        // there until the next target. The pose is stored before moved(), so the hook reads the
        // new place. Velocities are not derived from the jump.
        if (m_hasTarget)
        {
            this->pose = m_target;
            m_hasTarget = false;
            this->moved();
        }
    }

private:
    Transform m_target;
    float m_sleep = 0.005f, m_wake = 0.4f;
    // The largest finite float, so no finite value exceeds the threshold until one is set.
    float m_report = 3.402823466e38f;
    uint32_t m_positionIterations = 4, m_velocityIterations = 1;
    bool m_kinematic = false, m_hasTarget = false, m_sleeping = false;
};

// A cross cast: Actor and RecActorBase are unrelated types that meet in the concrete class, so
// static_cast could not do it. Gives null for a null pointer and for an actor from another
// implementation.
RecActorBase* baseOf(Actor* a)
{
    return dynamic_cast<RecActorBase*>(a);
}

class RecScene final : public Scene
{
public:
    RecScene(Impl& impl, RecordingPhysics& physics, const SceneDesc& desc)
        : m_impl(impl), m_physics(physics), m_gravity(desc.gravity), m_shader(desc.filterShader),
          m_modify(desc.contactModifyCallback), m_threads(desc.dispatcherThreads)
    {
        // Copied, so the caller's block may go after createScene. Without a pointer or with a size
        // of 0 the stored data stays empty.
        if (desc.filterShaderData && desc.filterShaderDataSize)
        {
            const auto* b = static_cast<const uint8_t*>(desc.filterShaderData);
            m_shaderData.assign(b, b + desc.filterShaderDataSize);
        }
        // The callback from the description belongs to client 0. Other clients have none until
        // setSimulationEventCallback gives them one.
        m_callbacks[0] = desc.simulationEventCallback;
    }
    void release() override;
    Physics& physics() const override { return m_physics; }
    bool addActor(Actor& a) override
    {
        m_impl.log(this, "addActor", m_impl.name(&a));
        RecActorBase* b = baseOf(&a);
        PHYSICS_CHECK(b != nullptr, "the actor was not made by this physics");
        // An actor is in one scene at most, and being in this one already counts too, so the list
        // never gets it twice from here. The log line shows the call but not this refusal.
        if (b->scene)
            return false;
        b->scene = this;
        m_actors.push_back(&a);
        return true;
    }
    void removeActor(Actor& a) override
    {
        m_impl.log(this, "removeActor", m_impl.name(&a));
        drop(a);
    }
    // Into the scene without a log entry of its own (aggregate members).
    void enter(Actor& a)
    {
        RecActorBase* b = baseOf(&a);
        // Skips foreign actors and those already in a scene without a word, where addActor stops
        // the process or returns false.
        if (!b || b->scene)
            return;
        b->scene = this;
        m_actors.push_back(&a);
    }
    void drop(Actor& a)
    {
        RecActorBase* b = baseOf(&a);
        // Does nothing for an actor that is not in this scene, so removing twice is harmless. The
        // back pointer and the list entry are always cleared together; release() relies on the two
        // agreeing.
        if (!b || b->scene != this)
            return;
        b->scene = nullptr;
        std::erase(m_actors, &a);
    }
    bool addArticulation(Articulation& a) override;
    void removeArticulation(Articulation& a) override;
    bool addAggregate(Aggregate& a) override;
    void removeAggregate(Aggregate& a) override;
    uint32_t actorCount(uint16_t typeFlags) const override
    {
        uint32_t n = 0;
        for (Actor* a : m_actors)
            n += matches(*a, typeFlags) ? 1 : 0;
        return n;
    }
    uint32_t getActors(uint16_t typeFlags, std::span<Actor*> out, uint32_t start) const override
    {
        uint32_t seen = 0, n = 0;
        for (Actor* a : m_actors)
            if (matches(*a, typeFlags) && seen++ >= start && n < out.size())
                out[n++] = a;
        return n;
    }
    void simulate(float dt) override
    {
        m_impl.log(this, "simulate", fmt(dt));
        // Poses change before the modify callback runs, so the callback sees bodies where the step
        // leaves them. Each step may call the moved hook, which must not add or remove actors of
        // this scene while the loop walks the list.
        for (Actor* a : m_actors)
            if (auto* d = dynamic_cast<RecDynamic*>(a))
                d->step();
        auto& script = m_impl.modifies();
        // At most one modification is delivered per simulate. Without a callback the script stays
        // queued and waits for a later step, in this scene or another, since the queue belongs to
        // the physics.
        if (!script.empty() && m_modify)
        {
            RecordingPhysics::ScriptedModify m = std::move(script.front());
            script.pop_front();
            // The contact sets are bound to the arrays here, after the script entry has moved to
            // its final local place, so that the callback edits that entry's own contacts. The
            // script needs one contact list for each pair.
            for (size_t i = 0; i < m.pairs.size(); ++i)
                m.pairs[i].contacts = ContactSet(m.contacts[i].data(), static_cast<uint32_t>(m.contacts[i].size()));
            m_modify->onContactModify(m.pairs);
            // Stored after the callback has returned, so the delivered list shows the contacts as
            // the callback left them.
            m_impl.delivered().push_back(std::move(m));
        }
        m_stepped = true;
    }
    bool fetchResults(bool block) override
    {
        m_impl.log(this, "fetchResults", fmt(block));
        // There is a result just once per step: false before the first simulate and again after a
        // successful fetch. Two simulate calls in a row still give one fetch. block is logged and
        // not otherwise used.
        if (!m_stepped)
            return false;
        // Cleared before the callback, so a fetch made from inside onContact returns false and
        // does not deliver a second report.
        m_stepped = false;
        auto& script = m_impl.reports();
        if (!script.empty())
        {
            RecordingPhysics::ScriptedReport r = std::move(script.front());
            script.pop_front();
            // Points each pair at its scripted contact points; a pair without an entry in points
            // keeps what the script gave it. The arrays belong to the local r, so the callback
            // must copy what it wants to keep.
            for (size_t i = 0; i < r.pairs.size() && i < r.points.size(); ++i)
            {
                r.pairs[i].points = r.points[i].data();
                r.pairs[i].pointCount = static_cast<uint32_t>(r.points[i].size());
            }
            // The report has left the queue by now, so one for a client without a callback is
            // lost, unlike a modification, which waits for its callback.
            if (SimulationEventCallback* cb = m_callbacks[r.client])
                cb->onContact(r.header, r.pairs);
        }
        return true;
    }
    void setGravity(const Vec3& g) override { m_impl.log(this, "setGravity", fmt(g)); m_gravity = g; }
    Vec3 gravity() const override { return m_gravity; }
    FilterShader filterShader() const override { return m_shader; }
    std::span<const uint8_t> filterShaderData() const override { return m_shaderData; }
    void setContactModifyCallback(ContactModifyCallback* cb) override
    {
        m_impl.log(this, "setContactModifyCallback", cb ? "set" : "null");
        m_modify = cb;
    }
    ContactModifyCallback* contactModifyCallback() const override { return m_modify; }
    void setSimulationEventCallback(SimulationEventCallback* cb, uint8_t client) override
    {
        // Callbacks have no names, so the log just tells whether one was given. The std::string
        // around the choice is needed because two C strings cannot be joined with +.
        m_impl.log(this, "setSimulationEventCallback", std::string(cb ? "set" : "null") + "," + std::to_string(client));
        m_callbacks[client] = cb;
    }
    SimulationEventCallback* simulationEventCallback(uint8_t client) const override { return m_callbacks[client]; }
    void setClientBehaviorBits(uint8_t client, uint32_t bits) override
    {
        m_impl.log(this, "setClientBehaviorBits", std::to_string(client) + "," + fmtHex(bits));
        m_bits[client] = bits;
    }
    uint32_t clientBehaviorBits(uint8_t client) const override { return m_bits[client]; }
    uint32_t dispatcherThreads() const override { return m_threads; }

    bool raycastSingle(const Vec3& o, const Vec3& d, float dist, uint16_t flags, QueryHit& out, const QueryFilter& f,
                       QueryFilterCallback* cb, uint8_t client) const override
    {
        // The ray is logged and not tested against any shape; the answer is the next scripted
        // Raycast entry. The filter and its callback are recorded in the line and never run, and
        // the other queries work alike.
        m_impl.log(this, "raycastSingle", fmt(o) + "," + fmt(d) + "," + fmt(dist) + "," + queryArgs(flags, f, cb, client));
        return single(RecordingPhysics::Query::Raycast, out);
    }
    int32_t raycastMultiple(const Vec3& o, const Vec3& d, float dist, uint16_t flags, std::span<QueryHit> out,
                            bool& blocking, const QueryFilter& f, QueryFilterCallback* cb,
                            uint8_t client) const override
    {
        m_impl.log(this, "raycastMultiple", fmt(o) + "," + fmt(d) + "," + fmt(dist) + "," +
                                                std::to_string(out.size()) + "," + queryArgs(flags, f, cb, client));
        return multiple(RecordingPhysics::Query::Raycast, out, blocking);
    }
    bool sweepSingle(const Geometry& g, const Transform& pose, const Vec3& d, float dist, uint16_t flags, QueryHit& out,
                     const QueryFilter& f, QueryFilterCallback* cb, uint8_t client) const override
    {
        m_impl.log(this, "sweepSingle", m_impl.fmtGeometry(g) + "," + fmt(pose) + "," + fmt(d) + "," + fmt(dist) +
                                            "," + queryArgs(flags, f, cb, client));
        return single(RecordingPhysics::Query::Sweep, out);
    }
    int32_t sweepMultiple(const Geometry& g, const Transform& pose, const Vec3& d, float dist, uint16_t flags,
                          std::span<QueryHit> out, bool& blocking, const QueryFilter& f, QueryFilterCallback* cb,
                          uint8_t client) const override
    {
        m_impl.log(this, "sweepMultiple", m_impl.fmtGeometry(g) + "," + fmt(pose) + "," + fmt(d) + "," + fmt(dist) +
                                              "," + std::to_string(out.size()) + "," + queryArgs(flags, f, cb, client));
        return multiple(RecordingPhysics::Query::Sweep, out, blocking);
    }
    int32_t overlapMultiple(const Geometry& g, const Transform& pose, std::span<QueryHit> out, const QueryFilter& f,
                            QueryFilterCallback* cb, uint8_t client) const override
    {
        m_impl.log(this, "overlapMultiple", m_impl.fmtGeometry(g) + "," + fmt(pose) + "," +
                                                std::to_string(out.size()) + "," + queryArgs(0, f, cb, client));
        // An overlap has no blocking result to return, so the scripted flag lands here and is
        // dropped. The hit flags are logged as 0x0 for the same reason: the call has none.
        bool blocking = false;
        return multiple(RecordingPhysics::Query::Overlap, out, blocking);
    }

    void forget(Actor& a) { drop(a); }

private:
    // Either flag may match. Links are neither static nor dynamic here, so no mask makes them
    // count.
    static bool matches(Actor& a, uint16_t typeFlags)
    {
        return ((typeFlags & ActorTypeFlag::Static) && a.kind() == ActorKind::Static) ||
               ((typeFlags & ActorTypeFlag::Dynamic) && a.kind() == ActorKind::Dynamic);
    }
    static std::string queryArgs(uint16_t hitFlags, const QueryFilter& f, QueryFilterCallback* cb, uint8_t client)
    {
        return fmtHex(hitFlags) + "," + fmt(f.data) + "," + fmtHex(f.flags) + "," + (cb ? "callback" : "null") + "," +
               std::to_string(client);
    }
    // Uses the first hit of the entry and discards the rest along with its blocking flag and
    // count. A miss leaves out untouched.
    bool single(RecordingPhysics::Query kind, QueryHit& out) const
    {
        RecordingPhysics::ScriptedQuery q = m_impl.nextQuery(kind);
        if (q.hits.empty())
            return false;
        out = q.hits.front();
        return true;
    }
    int32_t multiple(RecordingPhysics::Query kind, std::span<QueryHit> out, bool& blocking) const
    {
        RecordingPhysics::ScriptedQuery q = m_impl.nextQuery(kind);
        blocking = q.blocking;
        // Never copies more than out has room for, so out may be empty.
        const size_t n = std::min(out.size(), q.hits.size());
        std::copy_n(q.hits.begin(), n, out.begin());
        // A count of -2 means the script left it open. Any other count is returned as it stands,
        // even when it differs from the number copied, so a test can script an overflow directly.
        if (q.count != -2)
            return q.count;
        // With 3 scripted hits and room for 2, the first 2 are copied and -1 tells that out was
        // too small; with room for 4 the result is 3.
        return q.hits.size() > out.size() ? -1 : static_cast<int32_t>(n);
    }

    Impl& m_impl;
    RecordingPhysics& m_physics;
    Vec3 m_gravity;
    FilterShader m_shader;
    std::vector<uint8_t> m_shaderData;
    ContactModifyCallback* m_modify;
    // One place for each value a uint8_t client can have, so a client number needs no range check
    // before indexing. The braces start all of them as null.
    std::array<SimulationEventCallback*, 256> m_callbacks{};
    std::array<uint32_t, 256> m_bits{};
    uint32_t m_threads;
    std::vector<Actor*> m_actors;
    bool m_stepped = false;
};

void RecScene::release()
{
    m_impl.log(this, "release");
    // Clears each actor's scene pointer so that the actors outlive the scene and can join another.
    // The loop ends because drop removes the front entry, which it does just while that actor's
    // scene is this one.
    while (!m_actors.empty())
        drop(*m_actors.front());
    // Destroys this scene by erasing its owning pointer, so it must stay the last statement.
    std::erase_if(m_impl.scenes, [&](const std::shared_ptr<void>& s) { return s.get() == this; });
}

class RecCooking final : public Cooking
{
public:
    explicit RecCooking(Impl& impl) : m_impl(impl) {}
    void release() override
    {
        m_impl.log(this, "release");
        // The cooking object is in none of the Impl's lists: whoever made it has to release it,
        // and it is gone after this call.
        delete this;
    }
    bool cookTriangleMesh(std::span<const Vec3> points, std::span<const uint16_t> indices, OutputStream& out) override
    {
        m_impl.log(this, "cookTriangleMesh", std::to_string(points.size()) + "," + std::to_string(indices.size()));
        // The real cooking code writes the stream, so the cooked data can go straight into
        // createTriangleMesh of this fake, whose reader checks it. The log gives sizes, not
        // contents.
        return m_cooking.cookTriangleMesh(points, indices, out);
    }
    bool cookConvexMesh(std::span<const Vec3> points, OutputStream& out) override
    {
        m_impl.log(this, "cookConvexMesh", std::to_string(points.size()));
        return m_cooking.cookConvexMesh(points, out);
    }

private:
    Impl& m_impl;
    CookingImpl m_cooking;
};


// The table is indexed by the enumerator's value, so its order has to follow the enum, and there
// is no "?" for values outside it. The drive table below has its own order, with Swing ahead of
// Twist.
const char* fmt(D6Axis a)
{
    static const char* names[] = {"X", "Y", "Z", "Twist", "Swing1", "Swing2"};
    return names[static_cast<int>(a)];
}
const char* fmt(D6Motion m)
{
    static const char* names[] = {"Locked", "Limited", "Free"};
    return names[static_cast<int>(m)];
}
const char* fmt(D6Drive d)
{
    static const char* names[] = {"X", "Y", "Z", "Swing", "Twist", "Slerp"};
    return names[static_cast<int>(d)];
}

// What both joint types share: the two actors, their frames and the general settings. Actors are
// plain pointers, of which one may be null, and the joint does not own them.
template <class I>
class RecJoint : public I
{
public:
    RecJoint(Impl& impl, RigidActor* a0, const Transform& f0, RigidActor* a1, const Transform& f1)
        : m_impl(impl), m_actors{a0, a1}, m_frames{f0, f1}
    {
    }
    void release() override
    {
        m_impl.log(this, "release");
        // The owning list holds the address of the whole object, and dynamic_cast<void*> finds
        // that address from this base template. The erase after it destroys the joint.
        void* self = dynamic_cast<void*>(this);
        std::erase_if(m_impl.joints, [&](const std::shared_ptr<void>& j) { return j.get() == self; });
    }
    void actors(RigidActor*& a0, RigidActor*& a1) const override
    {
        a0 = m_actors[0];
        a1 = m_actors[1];
    }
    void setLocalPose(uint32_t index, const Transform& pose) override
    {
        m_impl.log(this, "setLocalPose", std::to_string(index) + "," + fmt(pose));
        // Setting a frame other than 0 or 1 stops the process before the array is touched, while
        // localPose answers any other index with frame 0.
        PHYSICS_CHECK(index < 2, "a joint has frames 0 and 1");
        m_frames[index] = pose;
    }
    Transform localPose(uint32_t index) const override { return m_frames[index < 2 ? index : 0]; }
    void setCollisionEnabled(bool on) override
    {
        m_impl.log(this, "setCollisionEnabled", fmt(on));
        m_collision = on;
    }
    bool collisionEnabled() const override { return m_collision; }
    // The two switches are kept nowhere, so the log line is the one trace of them; the tolerances
    // below are stored and can be read back.
    void setProjection(bool a, bool b) override { m_impl.log(this, "setProjection", fmt(a) + "," + fmt(b)); }
    void setProjectionTolerances(float l, float a) override
    {
        m_impl.log(this, "setProjectionTolerances", fmt(l) + "," + fmt(a));
        m_tolerances[0] = l;
        m_tolerances[1] = a;
    }
    void projectionTolerances(float& l, float& a) const override
    {
        l = m_tolerances[0];
        a = m_tolerances[1];
    }
    void setErrorReduction(float fraction) override
    {
        m_impl.log(this, "setErrorReduction", fmt(fraction));
        m_errorReduction = fraction;
    }
    float errorReduction() const override { return m_errorReduction; }

protected:
    Impl& m_impl;
    RigidActor* m_actors[2];
    Transform m_frames[2];
    bool m_collision = false;
    float m_tolerances[2] = {0.1f, 0.0872665f};
    float m_errorReduction = 0.0f;
};

class RecD6Joint final : public RecJoint<D6Joint>
{
public:
    using RecJoint::RecJoint;
    void setMotion(D6Axis axis, D6Motion m) override
    {
        // Both fmt calls return C strings here, so the first is wrapped in a std::string to make
        // the + chain work. setDrive does the same.
        m_impl.log(this, "setMotion", std::string(fmt(axis)) + "," + fmt(m));
        m_motion[static_cast<int>(axis)] = m;
    }
    D6Motion motion(D6Axis axis) const override { return m_motion[static_cast<int>(axis)]; }
    void setLinearLimit(float extent, float contact) override
    {
        m_impl.log(this, "setLinearLimit", fmt(extent) + "," + fmt(contact));
        m_linear = extent;
    }
    float linearLimit() const override { return m_linear; }
    void setTwistLimit(const D6TwistLimit& l) override
    {
        m_impl.log(this, "setTwistLimit", fmt(l.lower) + "," + fmt(l.upper) + "," + fmt(l.contactDistance) + "," +
                                              fmt(l.restitution) + "," + fmt(l.spring) + "," + fmt(l.damping));
        m_twist = l;
    }
    D6TwistLimit twistLimit() const override { return m_twist; }
    void setSwingLimit(const D6SwingLimit& l) override
    {
        m_impl.log(this, "setSwingLimit", fmt(l.yAngle) + "," + fmt(l.zAngle) + "," + fmt(l.contactDistance) + "," +
                                              fmt(l.restitution) + "," + fmt(l.spring) + "," + fmt(l.damping));
        m_swing = l;
    }
    D6SwingLimit swingLimit() const override { return m_swing; }
    void setDrive(D6Drive which, const D6JointDrive& d) override
    {
        m_impl.log(this, "setDrive", std::string(fmt(which)) + "," + fmt(d.stiffness) + "," + fmt(d.damping) + "," +
                                         fmt(d.forceLimit) + "," + fmt(d.acceleration));
        m_drives[static_cast<int>(which)] = d;
    }
    D6JointDrive drive(D6Drive which) const override { return m_drives[static_cast<int>(which)]; }
    void setDrivePosition(const Transform& pose) override
    {
        m_impl.log(this, "setDrivePosition", fmt(pose));
        m_drivePose = pose;
    }
    Transform drivePosition() const override { return m_drivePose; }
    void setDriveVelocity(const Vec3& l, const Vec3& a) override
    {
        m_impl.log(this, "setDriveVelocity", fmt(l) + "," + fmt(a));
        m_lin = l;
        m_ang = a;
    }
    void driveVelocity(Vec3& l, Vec3& a) const override
    {
        l = m_lin;
        a = m_ang;
    }

private:
    // All six axes start locked, so a new joint holds its bodies rigidly until setMotion frees
    // one.
    D6Motion m_motion[6] = {D6Motion::Locked, D6Motion::Locked, D6Motion::Locked,
                            D6Motion::Locked, D6Motion::Locked, D6Motion::Locked};
    // The largest finite float: no finite distance exceeds the limit until one is set.
    float m_linear = 3.402823466e38f;
    D6TwistLimit m_twist;
    D6SwingLimit m_swing;
    D6JointDrive m_drives[6];
    Transform m_drivePose;
    Vec3 m_lin, m_ang;
};

class RecDistanceJoint final : public RecJoint<DistanceJoint>
{
public:
    using RecJoint::RecJoint;
    void setMaxDistance(float d) override
    {
        m_impl.log(this, "setMaxDistance", fmt(d));
        m_max = d;
    }
    float maxDistance() const override { return m_max; }
    void setMaxDistanceEnabled(bool on) override
    {
        m_impl.log(this, "setMaxDistanceEnabled", fmt(on));
        m_enabled = on;
    }
    bool maxDistanceEnabled() const override { return m_enabled; }

private:
    float m_max = 0.0f;
    bool m_enabled = false;
};


class RecArticulation;

// The joint between a link and its parent, made by RecLink for each link that has one. It stores
// what is set and returns it; nothing in the fake moves a link by it.
class RecArticulationJoint final : public ArticulationJoint
{
public:
    explicit RecArticulationJoint(Impl& impl) : m_impl(impl) {}
    void setParentPose(const Transform& t) override { m_impl.log(this, "setParentPose", fmt(t)); m_parent = t; }
    Transform parentPose() const override { return m_parent; }
    void setChildPose(const Transform& t) override { m_impl.log(this, "setChildPose", fmt(t)); m_child = t; }
    Transform childPose() const override { return m_child; }
    void setTargetOrientation(const Quat& q) override { m_impl.log(this, "setTargetOrientation", fmt(q)); m_target = q; }
    Quat targetOrientation() const override { return m_target; }
    void setTargetVelocity(const Vec3& v) override { m_impl.log(this, "setTargetVelocity", fmt(v)); m_velocity = v; }
    Vec3 targetVelocity() const override { return m_velocity; }
    void setStiffness(float v) override { m_impl.log(this, "setStiffness", fmt(v)); m_stiffness = v; }
    float stiffness() const override { return m_stiffness; }
    void setDamping(float v) override { m_impl.log(this, "setDamping", fmt(v)); m_damping = v; }
    float damping() const override { return m_damping; }
    void setTangentialDamping(float v) override { m_impl.log(this, "setTangentialDamping", fmt(v)); m_tangential = v; }
    float tangentialDamping() const override { return m_tangential; }
    void setInternalCompliance(float v) override { m_impl.log(this, "setInternalCompliance", fmt(v)); m_internal = v; }
    float internalCompliance() const override { return m_internal; }
    void setExternalCompliance(float v) override { m_impl.log(this, "setExternalCompliance", fmt(v)); m_external = v; }
    float externalCompliance() const override { return m_external; }
    void setSwingLimit(float y, float z) override
    {
        m_impl.log(this, "setSwingLimit", fmt(y) + "," + fmt(z));
        m_swingY = y;
        m_swingZ = z;
    }
    void swingLimit(float& y, float& z) const override
    {
        y = m_swingY;
        z = m_swingZ;
    }
    void setSwingLimitEnabled(bool on) override { m_impl.log(this, "setSwingLimitEnabled", fmt(on)); m_swingOn = on; }
    bool swingLimitEnabled() const override { return m_swingOn; }
    void setTwistLimit(float lo, float hi) override
    {
        m_impl.log(this, "setTwistLimit", fmt(lo) + "," + fmt(hi));
        m_twistLo = lo;
        m_twistHi = hi;
    }
    void twistLimit(float& lo, float& hi) const override
    {
        lo = m_twistLo;
        hi = m_twistHi;
    }
    void setTwistLimitEnabled(bool on) override { m_impl.log(this, "setTwistLimitEnabled", fmt(on)); m_twistOn = on; }
    bool twistLimitEnabled() const override { return m_twistOn; }

private:
    Impl& m_impl;
    Transform m_parent, m_child;
    Quat m_target;
    Vec3 m_velocity;
    // Both compliances start at 1 while stiffness and the dampings start at 0. The swing and twist
    // limits below have values from the start but are switched off, and switching one on or off
    // leaves its angles alone.
    float m_stiffness = 0, m_damping = 0, m_tangential = 0, m_internal = 1, m_external = 1;
    float m_swingY = 0.7853982f, m_swingZ = 0.7853982f, m_twistLo = -0.7853982f, m_twistHi = 0.7853982f;
    bool m_swingOn = false, m_twistOn = false;
};

class RecLink final : public RecBody<ArticulationLink>
{
public:
    RecLink(Impl& i, const Transform& t, RecArticulation& owner, RecLink* parent)
        : RecBody(i, t, ActorKind::Link), m_owner(owner), m_parent(parent)
    {
        // The root has no parent and so no joint, which is why inboundJoint() can return null. The
        // name is given later by createLink.
        if (parent)
            m_joint = std::make_unique<RecArticulationJoint>(i);
    }
    ActorKind kind() const override { return ActorKind::Link; }
    // A link belongs to its articulation's list, and later links may point at it as their parent.
    // Releasing one alone therefore stops the process, before anything is logged.
    void release() override { PHYSICS_CHECK(false, "links are freed with their articulation"); }
    Articulation& articulation() const override;
    ArticulationJoint* inboundJoint() const override { return m_joint.get(); }
    ArticulationLink* parent() const override { return m_parent; }

private:
    RecArticulation& m_owner;
    RecLink* m_parent;
    std::unique_ptr<RecArticulationJoint> m_joint;
};

class RecArticulation final : public Articulation
{
public:
    explicit RecArticulation(Impl& impl) : m_impl(impl) {}
    void release() override
    {
        m_impl.log(this, "release");
        void* self = this;
        std::erase_if(m_impl.articulations, [&](const std::shared_ptr<void>& a) { return a.get() == self; });
    }
    ArticulationLink* createLink(ArticulationLink* parent, const Transform& pose) override
    {
        const std::string args = m_impl.name(parent) + "," + fmt(pose);
        RecLink* made = nullptr;
        // Links can be added just while the articulation is outside a scene. The first must have
        // no parent and each later one must have one: null with an empty list or a parent with a
        // filled one passes, the two mixed cases return null.
        if (!ownerScene && ((parent == nullptr) == m_links.empty()))
        {
            m_links.push_back(std::make_unique<RecLink>(m_impl, pose, *this, static_cast<RecLink*>(parent)));
            made = m_links.back().get();
            // The interface pointer is used for naming and for logMade below, so that both work
            // with the same address. A root followed by one child gives ArticulationLink#1,
            // ArticulationLink#2 and ArticulationJoint#1, the joint belonging to the second link.
            m_impl.nameNew(static_cast<ArticulationLink*>(made), "ArticulationLink");
            if (made->inboundJoint())
                m_impl.nameNew(made->inboundJoint(), "ArticulationJoint");
        }
        m_impl.logMade(this, "createLink", args, static_cast<ArticulationLink*>(made));
        return made;
    }
    uint32_t linkCount() const override { return static_cast<uint32_t>(m_links.size()); }
    uint32_t getLinks(std::span<ArticulationLink*> out, uint32_t start) const override
    {
        uint32_t n = 0;
        for (size_t i = start; i < m_links.size() && n < out.size(); ++i)
            out[n++] = m_links[i].get();
        return n;
    }
    Scene* scene() const override { return ownerScene; }
    void setName(const char* n) override
    {
        m_name = n ? n : "";
        m_impl.log(this, "setName", "\"" + m_name + "\"");
    }
    const char* name() const override { return m_name.c_str(); }
    void setSleepThreshold(float e) override { m_impl.log(this, "setSleepThreshold", fmt(e)); m_sleep = e; }
    float sleepThreshold() const override { return m_sleep; }
    void wakeUp(float s) override
    {
        // The time is logged and not kept, as an articulation has no wake counter to read back.
        // Its sleeping flag is its own and separate from its links.
        m_impl.log(this, "wakeUp", fmt(s));
        m_sleeping = false;
    }
    void putToSleep() override
    {
        m_impl.log(this, "putToSleep");
        m_sleeping = true;
    }
    bool isSleeping() const override { return m_sleeping; }
    void setSeparationTolerance(float t) override { m_impl.log(this, "setSeparationTolerance", fmt(t)); m_separation = t; }
    float separationTolerance() const override { return m_separation; }
    void setMaxProjectionIterations(uint32_t n) override
    {
        m_impl.log(this, "setMaxProjectionIterations", std::to_string(n));
        m_projection = n;
    }
    uint32_t maxProjectionIterations() const override { return m_projection; }
    void setDriveIterations(uint32_t a, uint32_t b) override
    {
        m_impl.log(this, "setDriveIterations", fmtHex(a) + "," + fmtHex(b));
        m_drive[0] = a;
        m_drive[1] = b;
    }
    void driveIterations(uint32_t& a, uint32_t& b) const override
    {
        a = m_drive[0];
        b = m_drive[1];
    }
    void setSolverIterationCounts(uint32_t p, uint32_t v) override
    {
        m_impl.log(this, "setSolverIterationCounts", std::to_string(p) + "," + std::to_string(v));
        m_iterations[0] = p;
        m_iterations[1] = v;
    }
    void solverIterationCounts(uint32_t& p, uint32_t& v) const override
    {
        p = m_iterations[0];
        v = m_iterations[1];
    }

    // In a scene, with its links.
    void enter(Scene* scene)
    {
        // Also used to leave a scene, with null. The links get the same scene pointer but are not
        // put into the scene's actor list, so actorCount and getActors do not include them.
        ownerScene = scene;
        // The qualified name picks the data member; the plain name would find the scene() method
        // of the actor interface.
        for (auto& l : m_links)
            l->RecActorBase::scene = scene;
    }

    Scene* ownerScene = nullptr;

private:
    Impl& m_impl;
    std::vector<std::unique_ptr<RecLink>> m_links;
    std::string m_name;
    float m_sleep = 0.005f, m_separation = 0.1f;
    uint32_t m_projection = 4, m_drive[2] = {4, 4}, m_iterations[2] = {4, 1};
    bool m_sleeping = false;
};

Articulation& RecLink::articulation() const { return m_owner; }

// A group of actors and articulations that enters and leaves a scene as one. It keeps plain
// pointers and owns no member. Capacity is counted in bodies, so an articulation uses one place
// per link.
class RecAggregate final : public Aggregate
{
public:
    RecAggregate(Impl& impl, uint32_t max, bool self) : m_impl(impl), m_max(max), m_self(self) {}
    void release() override
    {
        m_impl.log(this, "release");
        void* me = this;
        std::erase_if(m_impl.aggregates, [&](const std::shared_ptr<void>& a) { return a.get() == me; });
    }
    // Members follow the aggregate into and out of its scene, as in the
    // real layer (which logs nothing more for them either).
    bool addActor(Actor& a) override
    {
        m_impl.log(this, "addActor", m_impl.name(&a));
        // A refusal leaves the count and the list as they were. If the aggregate is already in a
        // scene, an accepted actor enters it at once, unless that actor is in a scene of its own.
        if (m_count + 1 > m_max)
            return false;
        ++m_count;
        actors.push_back(&a);
        if (ownerScene)
            static_cast<RecScene*>(ownerScene)->enter(a);
        return true;
    }
    bool addArticulation(Articulation& a) override
    {
        m_impl.log(this, "addArticulation", m_impl.name(&a));
        // With a maximum of 10 and 7 places used, an articulation of 4 links would make 11 and is
        // refused whole. The number of links is taken at this moment.
        if (m_count + a.linkCount() > m_max)
            return false;
        m_count += a.linkCount();
        auto& r = static_cast<RecArticulation&>(a);
        articulations.push_back(&r);
        if (ownerScene && !r.ownerScene)
            r.enter(ownerScene);
        return true;
    }
    std::vector<Actor*> actors;
    std::vector<RecArticulation*> articulations;
    uint32_t maxActors() const override { return m_max; }
    uint32_t actorCount() const override { return m_count; }
    bool selfCollision() const override { return m_self; }
    Scene* scene() const override { return ownerScene; }

    Scene* ownerScene = nullptr;

private:
    Impl& m_impl;
    uint32_t m_max, m_count = 0;
    bool m_self;
};

bool RecScene::addArticulation(Articulation& a)
{
    m_impl.log(this, "addArticulation", m_impl.name(&a));
    auto& r = static_cast<RecArticulation&>(a);
    // An articulation without links, or one already in a scene, is refused. Since createLink
    // refuses while it has a scene, the set of links stays fixed until it is removed.
    if (r.ownerScene || a.linkCount() == 0)
        return false;
    r.enter(this);
    return true;
}

void RecScene::removeArticulation(Articulation& a)
{
    m_impl.log(this, "removeArticulation", m_impl.name(&a));
    auto& r = static_cast<RecArticulation&>(a);
    if (r.ownerScene == this)
        r.enter(nullptr);
}

// Fails just when the aggregate itself is in a scene. Members that already have a scene are
// skipped and stay where they are, and the result is still true.
bool RecScene::addAggregate(Aggregate& a)
{
    m_impl.log(this, "addAggregate", m_impl.name(&a));
    auto& r = static_cast<RecAggregate&>(a);
    if (r.ownerScene)
        return false;
    r.ownerScene = this;
    for (Actor* member : r.actors)
        enter(*member);
    for (RecArticulation* member : r.articulations)
        if (!member->ownerScene)
            member->enter(this);
    return true;
}

// Takes out the members that are in this scene and leaves those in another one alone. A member
// that was added to this scene on its own before the aggregate came leaves as well.
void RecScene::removeAggregate(Aggregate& a)
{
    m_impl.log(this, "removeAggregate", m_impl.name(&a));
    auto& r = static_cast<RecAggregate&>(a);
    if (r.ownerScene != this)
        return;
    r.ownerScene = nullptr;
    for (Actor* member : r.actors)
        drop(*member);
    for (RecArticulation* member : r.articulations)
        if (member->ownerScene == this)
            member->enter(nullptr);
}

} // namespace

void RecordingPhysics::Impl::forgetActor(Actor* a)
{
    // The actor has to leave its scene before it is destroyed, because the scene's list holds a
    // plain pointer that simulate would otherwise follow.
    if (RecActorBase* b = baseOf(a); b && b->scene)
        static_cast<RecScene*>(b->scene)->forget(*a);
    // Worked out while the actor still exists. The result is the address of the whole object,
    // which the entries of the list hold, whatever the address of the Actor part is.
    void* object = dynamic_cast<void*>(a);
    std::erase_if(actors, [&](const std::shared_ptr<void>& x) { return x.get() == object; });
}

RecordingPhysics::RecordingPhysics() : m_impl(std::make_unique<Impl>(*this)) {}

RecordingPhysics::~RecordingPhysics()
{
    // Lists go in this order so that holders are destroyed before what they point at: joints point
    // at actors, aggregates at actors and articulations, scenes at actors. Materials and meshes
    // are left to the Impl's own destruction, after the shapes that use them.
    m_impl->joints.clear();
    m_impl->aggregates.clear();
    m_impl->articulations.clear();
    m_impl->scenes.clear();
    m_impl->actors.clear();
}

// Ends the simulation objects but not this object, so the log and the names can still be read
// afterwards. Each scene is released through its own method and so adds its own line below this
// one.
void RecordingPhysics::release()
{
    m_impl->log(this, "release");
    // Scenes go first, because their release writes to the actors still listed in them. The cast
    // from void* is right since the list is filled with RecScene objects alone, and each release
    // removes its entry, which ends the loop.
    while (!m_impl->scenes.empty())
        static_cast<RecScene*>(m_impl->scenes.front().get())->release();
    m_impl->joints.clear();
    m_impl->actors.clear();
}

bool RecordingPhysics::initExtensions()
{
    m_impl->log(this, "initExtensions");
    return true;
}

Material* RecordingPhysics::createMaterial(float s, float d, float r)
{
    auto material = std::make_shared<RecMaterial>(*m_impl, s, d, r);
    // The interface pointer is taken before the owning pointer is moved into the list. The other
    // create methods follow the same order: make, store, name, log.
    Material* made = material.get();
    m_impl->materials.push_back(std::move(material));
    m_impl->nameNew(made, "Material");
    m_impl->logMade(this, "createMaterial", fmt(s) + "," + fmt(d) + "," + fmt(r), made);
    return made;
}

Scene* RecordingPhysics::createScene(const SceneDesc& desc)
{
    // The callbacks, the shader and its data are logged by presence or size, so two runs give the
    // same text. The simulation event callback does not appear in the line.
    const std::string args = fmt(desc.gravity) + "," + (desc.filterShader ? "shader" : "null") + "," +
                             std::to_string(desc.filterShaderDataSize) + "," +
                             (desc.contactModifyCallback ? "modify" : "null") + "," +
                             std::to_string(desc.dispatcherThreads);
    Scene* made = nullptr;
    // A scene needs a filter shader. Without one the call returns null, logs "-> null" and uses up
    // no Scene number.
    if (desc.filterShader)
    {
        auto scene = std::make_shared<RecScene>(*m_impl, *this, desc);
        made = scene.get();
        m_impl->scenes.push_back(std::move(scene));
        m_impl->nameNew(made, "Scene");
    }
    m_impl->logMade(this, "createScene", args, made);
    return made;
}

RigidStatic* RecordingPhysics::createRigidStatic(const Transform& pose)
{
    auto a = std::make_shared<RecStatic>(*m_impl, pose);
    RigidStatic* made = a.get();
    m_impl->actors.push_back(std::move(a));
    m_impl->nameNew(made, "RigidStatic");
    m_impl->logMade(this, "createRigidStatic", fmt(pose), made);
    return made;
}

RigidDynamic* RecordingPhysics::createRigidDynamic(const Transform& pose)
{
    auto a = std::make_shared<RecDynamic>(*m_impl, pose);
    RigidDynamic* made = a.get();
    m_impl->actors.push_back(std::move(a));
    m_impl->nameNew(made, "RigidDynamic");
    m_impl->logMade(this, "createRigidDynamic", fmt(pose), made);
    return made;
}

// The parameters are neither used nor logged. The caller owns the result and must call release()
// on it, since no list here keeps it.
Cooking* RecordingPhysics::createCooking(const CookingParams&)
{
    auto* made = new RecCooking(*m_impl);
    m_impl->nameNew(made, "Cooking");
    m_impl->logMade(this, "createCooking", "", made);
    return made;
}

TriangleMesh* RecordingPhysics::createTriangleMesh(InputStream& stream)
{
    // The stream goes through the layer's real reader, which returns null for data it refuses. In
    // that case nothing is stored or named and the line ends in "-> null".
    std::unique_ptr<TriangleMeshData> mesh = readTriangleMesh(stream);
    TriangleMesh* made = mesh.get();
    if (mesh)
    {
        m_impl->triangleMeshes.push_back(std::move(mesh));
        m_impl->nameNew(made, "TriangleMesh");
    }
    m_impl->logMade(this, "createTriangleMesh", "", made);
    return made;
}

ConvexMesh* RecordingPhysics::createConvexMesh(InputStream& stream)
{
    std::unique_ptr<ConvexMeshData> mesh = readConvexMesh(stream);
    ConvexMesh* made = mesh.get();
    if (mesh)
    {
        m_impl->convexMeshes.push_back(std::move(mesh));
        m_impl->nameNew(made, "ConvexMesh");
    }
    m_impl->logMade(this, "createConvexMesh", "", made);
    return made;
}

Articulation* RecordingPhysics::createArticulation()
{
    auto a = std::make_shared<RecArticulation>(*m_impl);
    Articulation* made = a.get();
    m_impl->articulations.push_back(std::move(a));
    m_impl->nameNew(made, "Articulation");
    m_impl->logMade(this, "createArticulation", "", made);
    return made;
}

Aggregate* RecordingPhysics::createAggregate(uint32_t maxActors, bool selfCollision)
{
    auto a = std::make_shared<RecAggregate>(*m_impl, maxActors, selfCollision);
    Aggregate* made = a.get();
    m_impl->aggregates.push_back(std::move(a));
    m_impl->nameNew(made, "Aggregate");
    m_impl->logMade(this, "createAggregate", std::to_string(maxActors) + "," + fmt(selfCollision), made);
    return made;
}

D6Joint* RecordingPhysics::createD6Joint(RigidActor* a0, const Transform& f0, RigidActor* a1, const Transform& f1)
{
    const std::string args = m_impl->name(a0) + "," + fmt(f0) + "," + m_impl->name(a1) + "," + fmt(f1);
    D6Joint* made = nullptr;
    // A joint needs two different ends, of which one may be null: (actor, null) is accepted, while
    // (null, null) and the same actor twice return null. Distance joints follow the same rule.
    if ((a0 || a1) && a0 != a1)
    {
        auto joint = std::make_shared<RecD6Joint>(*m_impl, a0, f0, a1, f1);
        made = joint.get();
        m_impl->joints.push_back(std::move(joint));
        m_impl->nameNew(made, "D6Joint");
    }
    m_impl->logMade(this, "createD6Joint", args, made);
    return made;
}

DistanceJoint* RecordingPhysics::createDistanceJoint(RigidActor* a0, const Transform& f0, RigidActor* a1,
                                                     const Transform& f1)
{
    const std::string args = m_impl->name(a0) + "," + fmt(f0) + "," + m_impl->name(a1) + "," + fmt(f1);
    DistanceJoint* made = nullptr;
    if ((a0 || a1) && a0 != a1)
    {
        auto joint = std::make_shared<RecDistanceJoint>(*m_impl, a0, f0, a1, f1);
        made = joint.get();
        m_impl->joints.push_back(std::move(joint));
        m_impl->nameNew(made, "DistanceJoint");
    }
    m_impl->logMade(this, "createDistanceJoint", args, made);
    return made;
}

namespace {

class RecControllerManager;

// The real sweep controller, with every call that makes, moves, changes or
// releases it logged; hit reports name this controller.
class RecController final : public CapsuleController, public ControllerHitReport
{
public:
    RecController(Impl& impl, RecControllerManager& manager) : m_impl(impl), m_manager(manager) {}
    // Separate from the constructor because the two objects need each other: the wrapper must
    // exist to be named as the report target when the inner controller is made, and the inner one
    // is known just after that. Until then m_inner is null and hits go nowhere.
    void attach(CapsuleController& inner, ControllerHitReport* user)
    {
        m_inner = &inner;
        m_user = user;
    }

    void release() override;
    uint8_t move(const Vec3& displacement, float minDistance, float elapsed,
                 const ControllerFilters& filters) override
    {
        std::string args = fmt(displacement) + "," + fmt(minDistance) + "," + fmt(elapsed) + ",";
        args += filters.filterData ? fmt(*filters.filterData) : std::string("null");
        args += "," + m_impl.name(filters.filterCallback) + "," + fmtHex(filters.filterFlags);
        // Moves first and logs after, because the line ends with the returned flags. Whatever the
        // sweep logs through this physics stands above the move line; the setters below log first,
        // so there it stands underneath.
        const uint8_t flags = m_inner->move(displacement, minDistance, elapsed, filters);
        m_impl.logReturn(this, "move", args, fmtHex(flags));
        return flags;
    }
    bool setPosition(const Vec3& centre) override
    {
        m_impl.log(this, "setPosition", fmt(centre));
        return m_inner->setPosition(centre);
    }
    Vec3 position() const override { return m_inner->position(); }
    Vec3 footPosition() const override { return m_inner->footPosition(); }
    void setRadius(float r) override
    {
        m_impl.log(this, "setRadius", fmt(r));
        m_inner->setRadius(r);
    }
    float radius() const override { return m_inner->radius(); }
    void setHeight(float h) override
    {
        m_impl.log(this, "setHeight", fmt(h));
        m_inner->setHeight(h);
    }
    float height() const override { return m_inner->height(); }
    void resize(float h) override
    {
        m_impl.log(this, "resize", fmt(h));
        m_inner->resize(h);
    }
    void setStepOffset(float v) override
    {
        m_impl.log(this, "setStepOffset", fmt(v));
        m_inner->setStepOffset(v);
    }
    float stepOffset() const override { return m_inner->stepOffset(); }
    void setContactOffset(float v) override
    {
        m_impl.log(this, "setContactOffset", fmt(v));
        m_inner->setContactOffset(v);
    }
    float contactOffset() const override { return m_inner->contactOffset(); }
    void setSlopeLimit(float v) override
    {
        m_impl.log(this, "setSlopeLimit", fmt(v));
        m_inner->setSlopeLimit(v);
    }
    float slopeLimit() const override { return m_inner->slopeLimit(); }
    void setUpDirection(const Vec3& up) override
    {
        m_impl.log(this, "setUpDirection", fmt(up));
        m_inner->setUpDirection(up);
    }
    Vec3 upDirection() const override { return m_inner->upDirection(); }
    RigidDynamic* actor() const override { return m_inner->actor(); }
    void state(ControllerState& out) const override { m_inner->state(out); }

    void onShapeHit(const ControllerShapeHit& hit) override
    {
        if (!m_user)
            return;
        // The hit names the inner controller, which the user has never seen. A copy is changed to
        // name this wrapper, the object createController returned, and the original stays as it
        // is.
        ControllerShapeHit mine = hit;
        mine.controller = this;
        m_user->onShapeHit(mine);
    }
    void onControllerHit(CapsuleController&, CapsuleController& other) override
    {
        if (m_user)
            m_user->onControllerHit(*this, other);
    }
    void onObstacleHit(CapsuleController&) override
    {
        if (m_user)
            m_user->onObstacleHit(*this);
    }

    CapsuleController* inner() const { return m_inner; }

private:
    Impl& m_impl;
    RecControllerManager& m_manager;
    CapsuleController* m_inner = nullptr;
    ControllerHitReport* m_user = nullptr;
};

class RecControllerManager final : public ControllerManager
{
public:
    RecControllerManager(Impl& impl, ControllerManager& inner) : m_impl(impl), m_inner(inner) {}

    void release() override
    {
        m_impl.log(this, "release");
        // The inner manager is released while this object still holds its reference. Deleting this
        // then frees the wrappers, whose destructors do not touch the inner controllers and log no
        // release of their own.
        m_inner.release();
        delete this;
    }
    CapsuleController* createController(const CapsuleControllerDesc& desc) override
    {
        std::string args = fmt(desc.position) + "," + fmt(desc.upDirection) + "," + fmt(desc.slopeLimit) + "," +
                           fmt(desc.contactOffset) + "," + fmt(desc.stepOffset) + "," + fmt(desc.density) + "," +
                           fmt(desc.scaleCoeff) + "," + fmt(desc.volumeGrowth) + "," + fmt(desc.radius) + "," +
                           fmt(desc.height) + "," + m_impl.name(desc.material);
        auto wrapper = std::make_unique<RecController>(m_impl, *this);
        // The description is copied so that the report callback can be replaced by the wrapper
        // without changing the caller's. The user's callback goes to attach and gets each hit
        // through the wrapper.
        CapsuleControllerDesc d = desc;
        d.reportCallback = wrapper.get();
        CapsuleController* inner = m_inner.createController(d);
        CapsuleController* made = nullptr;
        // If the inner manager refuses, the wrapper is freed at the end of this method, null is
        // returned and no CapsuleController number is used. The user data is copied by hand, as
        // the caller reads it from the wrapper.
        if (inner)
        {
            wrapper->attach(*inner, desc.reportCallback);
            wrapper->userData = desc.userData;
            made = wrapper.get();
            m_impl.nameNew(made, "CapsuleController");
            m_controllers.push_back(std::move(wrapper));
        }
        m_impl.logMade(this, "createController", args, made);
        return made;
    }
    uint32_t controllerCount() const override { return static_cast<uint32_t>(m_controllers.size()); }
    CapsuleController* controller(uint32_t index) const override
    {
        return index < m_controllers.size() ? m_controllers[index].get() : nullptr;
    }
    void destroy(RecController& c)
    {
        std::erase_if(m_controllers, [&](const std::unique_ptr<RecController>& p) { return p.get() == &c; });
    }

private:
    // Private, so that outside code cannot delete the manager directly and has to go through
    // release(), which also releases the inner one.
    ~RecControllerManager() override = default;
    Impl& m_impl;
    ControllerManager& m_inner;
    std::vector<std::unique_ptr<RecController>> m_controllers;
};

void RecController::release()
{
    m_impl.log(this, "release");
    // The inner controller goes first because m_inner is a member of this wrapper. destroy then
    // frees the wrapper itself, so it has to be the last call.
    m_inner->release();
    m_manager.destroy(*this);
}

} // namespace

ControllerManager* RecordingPhysics::createControllerManager(Scene& scene)
{
    // The real sweep controller code runs on this physics and this scene, so the actors it makes
    // and the queries it asks are logged, and its queries use up scripted answers. The manager is
    // in none of the lists here; the caller has to release it.
    ControllerManager* made = new RecControllerManager(*m_impl, *createSweepControllerManager(*this, scene));
    m_impl->nameNew(made, "ControllerManager");
    m_impl->logMade(this, "createControllerManager", m_impl->name(&scene), made);
    return made;
}

// Returns copies of the lines that contain the text anywhere, in the order they were logged. It is
// a plain substring search: "Shape#1" also finds Shape#10, so add the following dot or comma to be
// exact. An empty text matches each line.
std::vector<std::string> RecordingPhysics::logMatching(const std::string& needle) const
{
    std::vector<std::string> r;
    for (const std::string& s : m_log)
        if (s.find(needle) != std::string::npos)
            r.push_back(s);
    return r;
}

// Gives an empty string for an unknown address, where the log would print "?". The address must be
// the one the create call returned. A released object's name is still found until its address is
// used for a new one.
std::string RecordingPhysics::nameOf(const void* object) const
{
    auto it = m_impl->names.find(object);
    return it == m_impl->names.end() ? "" : it->second;
}

} // namespace platform::physics
