/*
 * Simulates a rig as one kit articulation, a root link plus a child link per joint, and keeps a
 * kinematic body beside the links for motion that follows animation. A definition is located and
 * checked, init() builds the rig inside a single memory block, and addToScene() hands the kit
 * objects to the scene. Drive calls come before updatePrePhysics(), and after the simulation
 * updatePostPhysics() reads poses and velocities into per-part caches and puts one-step joint
 * settings back. Drives work from those caches, so they see the state of the last read-back. The
 * pose-based drives also share the target, previous and driven scratch arrays, which each call
 * overwrites.
 */
#include "PhysX3/PhysicsRigPhysX3Articulation.h"
#include "PhysX3/KitConversions.h"

#include "PhysX3/PhysX3ActorFunctions.h"
#include "PhysX3/PhysX3Descriptors.h"
#include "PhysX3/PhysicsRigPhysX3ActorData.h"
#include "PhysX3/PhysicsScenePhysX3.h"
#include "PhysicsLayer/AnimToPhysicsMap.h"
#include "QMP/Log.h"

#include "platform/physics/Articulation.h"
#include "platform/physics/Joints.h"
#include "platform/physics/Material.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace KR {

namespace pp = platform::physics;

namespace {

constexpr float kPi = 3.14159265358979f;
// Below this length the vector part of a quaternion counts as no rotation, which keeps
// rotationVector() from dividing by a number close to zero.
constexpr float kTinyVector = 1.1920929e-7f;
// Bounds both a shape's creation index and the number of shapes in a part.
// checkPhysicsRigDefArticulation() refuses definitions beyond it, and the fixed arrays in init()
// are sized by it.
constexpr uint32_t kMaxCreationIndex = 32;

// The matrix routine works in place, so the argument is copied first. Clearing w gives the result
// a defined fourth component whatever the routine leaves there.
QMP::Vector3 transformPoint(const QMP::Matrix34& tm, const QMP::Vector3& p)
{
    QMP::Vector3 out = p;
    tm.transformVector(out);
    out.w = 0.0f;
    return out;
}

// Maps a world point into the local space of tm, the reverse of transformPoint(), with the same
// copy and the same clearing of w.
QMP::Vector3 inverseTransformPoint(const QMP::Matrix34& tm, const QMP::Vector3& p)
{
    QMP::Vector3 out = p;
    tm.inverseTransformVector(out);
    out.w = 0.0f;
    return out;
}

// Axis x angle of a rotation quaternion; zero for a negligible rotation.
QMP::Vector3 rotationVector(const QMP::Quat& q)
{
    const QMP::Vector3 v{q.x, q.y, q.z, 0.0f};
    const float length = v.magnitude();
    // A w of size 1 or more is the identity or its negation, perhaps pushed past 1 by rounding, so
    // there is no axis to recover.
    if (length < kTinyVector || std::fabs(q.w) >= 1.0f)
        return {};
    // q and -q are the same rotation, and this picks the shorter way round. A turn of 270 degrees
    // about z has z = 0.707 and w = -0.707; atan2(0.707, 0.707) is 45 degrees, so the result is
    // -90 degrees about z.
    const float angle = q.w >= 0.0f ? 2.0f * std::atan2(length, q.w) : -2.0f * std::atan2(length, -q.w);
    return v * (angle / length);
}

// The point c (world) carried rigidly from frame `from` to frame `to`.
QMP::Vector3 carry(const QMP::Matrix34& from, const QMP::Matrix34& to, const QMP::Vector3& c)
{
    // With `from` at the origin and `to` shifted by 2 along x, the point (1, 0, 0) becomes (3, 0,
    // 0). When the frames also differ in rotation the point swings about the frame origin, so
    // subtracting c gives the motion of that point and not merely of the frame.
    return transformPoint(to, inverseTransformPoint(from, c));
}

// Copies raw bytes, so the field needs no particular alignment and no pointer of the wrong type is
// dereferenced. The caller must know that offset + sizeof(T) bytes lie inside the record, as
// nothing is checked here.
template <typename T>
T readAt(const void* base, uint32_t offset)
{
    T value;
    std::memcpy(static_cast<void*>(&value), static_cast<const uint8_t*>(base) + offset, sizeof(T));
    return value;
}

// The fourth component of each stored row is dropped, so whatever the record holds there does not
// enter later vector arithmetic.
QMP::Matrix34 readMatrix(const void* base, uint32_t offset)
{
    QMP::Matrix34 m = readAt<QMP::Matrix34>(base, offset);
    m.xAxis.w = m.yAxis.w = m.zAxis.w = m.translation.w = 0.0f;
    return m;
}

// Null when the part has no such record; init() then leaves the affected descriptor fields at
// their defaults.
const PhysicsRigBodyParameters* bodyParameters(const PhysicsRigPartRecord& part)
{
    return reinterpret_cast<const PhysicsRigBodyParameters*>(part.m_bodyParameters.get());
}

// A joint without a drive record yields all zeros, which the joint constructor turns into zero
// default damping and stiffness.
PhysicsRigDriveParameters driveParameters(const PhysicsRigJointRecord& joint)
{
    PhysicsRigDriveParameters drive{};
    if (const uint8_t* p = joint.m_driveParameters.get())
        std::memcpy(static_cast<void*>(&drive), p, sizeof(drive));
    return drive;
}

// Records lie at a fixed stride and are read in place. k is not checked, so callers loop up to
// numCollisionSets().
const PhysicsRigCollisionSetRecord* collisionSet(const PhysicsRigDef& def, uint32_t k)
{
    return reinterpret_cast<const PhysicsRigCollisionSetRecord*>(def.m_table.get() +
                                                                 PhysicsRigDef::kTableRecordSize * k);
}

// Same in-place stride access as collisionSet(); m must be below the definition's material count.
const PhysicsRigMaterialRecord* materialRecord(const PhysicsRigDef& def, uint32_t m)
{
    return reinterpret_cast<const PhysicsRigMaterialRecord*>(def.m_materials.get() +
                                                             PhysicsRigDef::kMaterialRecordSize * m);
}

// The stored count is unsigned but judged as signed, so 0xFFFFFFFF is read as -1 and gives no sets
// instead of four billion. The checks reject a negative count separately, because this clamp would
// hide it.
uint32_t numCollisionSets(const PhysicsRigDef& def)
{
    const int32_t count = static_cast<int32_t>(def.m_numTableRecords);
    return count > 0 ? static_cast<uint32_t>(count) : 0u;
}

uint32_t numShapes(const PhysicsRigPartRecord& part)
{
    return part.m_numShapes[0] + part.m_numShapes[1] + part.m_numShapes[2];
}

// A shape in creation order: its kit kind and record.
struct OrderedShape
{
    pp::GeometryKind kind;
    // Points into the definition, not at a copy, so it is good only while the definition stays
    // located.
    const PhysicsRigShapeRecord* record;
    int32_t creationIndex;
};

// Gathers the three per-kind lists and sorts them by creation index, returning how many were
// written. A sphere with index 2, a box with 0 and a capsule with 1 come out as box, capsule,
// sphere. The output array must hold kMaxCreationIndex entries, which is where gathering stops.
uint32_t orderShapes(const PhysicsRigPartRecord& part, OrderedShape* out)
{
    uint32_t n = 0;
    // The position in this array is the list index in the part record, so the order of the kinds
    // must match the order of the lists.
    const pp::GeometryKind kinds[3] = {pp::GeometryKind::Sphere, pp::GeometryKind::Box, pp::GeometryKind::Capsule};
    for (uint32_t list = 0; list < 3; ++list)
        for (uint32_t s = 0; s < part.m_numShapes[list] && n < kMaxCreationIndex; ++s)
        {
            const PhysicsRigShapeRecord& record = part.m_shapes[list][s];
            out[n++] = {kinds[list], &record, readShapeRecord(record).m_creationIndex};
        }
    // Stable, so that equal creation indices keep every shape.
    std::stable_sort(out, out + n,
                     [](const OrderedShape& a, const OrderedShape& b) { return a.creationIndex < b.creationIndex; });
    return n;
}

// Null for a null actor or one without shapes. A span of one entry is enough, since the caller
// wants just the first shape's flags.
pp::Shape* firstShape(const pp::RigidActor* actor)
{
    pp::Shape* shape = nullptr;
    return actor && actor->getShapes({&shape, 1}) == 1 ? shape : nullptr;
}

// Switches contact simulation and scene queries together, so an actor turned off here also stops
// answering queries. A null actor or one without shapes is ignored.
void enableActorCollision(pp::RigidActor* actor, bool enable)
{
    if (!actor)
        return;
    pp::Shape* shapes[PhysicsRigPhysX3::kMaxShapesPerPart] = {};
    const uint32_t n = actor->getShapes(shapes);
    if (n == 0)
        return;
    // The first shape speaks for the whole actor, and flags are written only when it differs from
    // the request. This holds as long as the shapes of an actor are switched together; one changed
    // on its own would go unnoticed.
    const bool simulation = (shapes[0]->flags() & pp::ShapeFlag::Simulation) != 0;
    const bool query = (shapes[0]->flags() & pp::ShapeFlag::SceneQuery) != 0;
    if (simulation != enable)
        for (uint32_t s = 0; s < n; ++s)
            shapes[s]->setFlag(pp::ShapeFlag::Simulation, enable);
    if (query != enable)
        for (uint32_t s = 0; s < n; ++s)
            shapes[s]->setFlag(pp::ShapeFlag::SceneQuery, enable);
}

bool finite(float x)
{
    return std::isfinite(x);
}

} // namespace

// ---------------------------------------------------------------------------
// Definition records

PhysicsRigShapeView readShapeRecord(const PhysicsRigShapeRecord& shape)
{
    PhysicsRigShapeView view;
    // The kit data holds a 64-byte pose, then the creation index at 64, the density at 68 and the
    // material index at 72. The three dimensions come from the separate tail block.
    view.m_pose = readMatrix(shape.m_kitData, 0);
    view.m_creationIndex = readAt<int32_t>(shape.m_kitData, 64);
    view.m_density = readAt<float>(shape.m_kitData, 68);
    view.m_materialIndex = readAt<int32_t>(shape.m_kitData, 72);
    for (uint32_t i = 0; i < 3; ++i)
        view.m_dims[i] = readAt<float>(shape.m_kitTail, 4 * i);
    // The address of the density inside the definition. init() passes it along as shape user data
    // during creation and clears it from the finished shapes.
    view.m_densityPtr = reinterpret_cast<const float*>(shape.m_kitData + 68);
    return view;
}

// Adds volume times density over the three shape lists; overlapping shapes are counted in full.
// The sum serves as a validity test for the definition, while the simulated mass comes from the
// kit.
float calculatePartRecordMass(const PhysicsRigPartRecord& part)
{
    float mass = 0.0f;
    for (uint32_t list = 0; list < 3; ++list)
        for (uint32_t s = 0; s < part.m_numShapes[list]; ++s)
        {
            const PhysicsRigShapeView v = readShapeRecord(part.m_shapes[list][s]);
            float volume = 0.0f;
            if (list == kPartShapeListSpheres)
                volume = 4.0f / 3.0f * kPi * v.m_dims[0] * v.m_dims[0] * v.m_dims[0];
            else if (list == kPartShapeListBoxes)
                volume = 8.0f * v.m_dims[0] * v.m_dims[1] * v.m_dims[2];
            else
                volume = kPi * v.m_dims[0] * v.m_dims[0] * v.m_dims[1] +
                         4.0f / 3.0f * kPi * v.m_dims[0] * v.m_dims[0] * v.m_dims[0];
            mass += volume * v.m_density;
        }
    return mass;
}

// Checks the contents that init() uses without further tests: shape, material and part indices,
// masses and the joint order. It follows pointers inside the definition, so the definition must be
// located first. The first failed check is logged and ends the search.
bool checkPhysicsRigDefArticulation(const PhysicsRigDef& def)
{
    // Logs and returns false in one go, so each check below can be a single return statement.
    auto refuse = [](const char* why, uint32_t index) {
        QMP::getLog().outputError("Physics rig definition refused for the articulation: %s (%u).\n", why, index);
        return false;
    };
    const uint32_t numParts = def.getNumParts();
    for (uint32_t p = 0; p < numParts; ++p)
    {
        const PhysicsRigPartRecord& part = *def.getPart(p);
        if (numShapes(part) > kMaxCreationIndex)
            return refuse("a part has more than 32 shapes", p);
        for (uint32_t list = 0; list < 3; ++list)
            for (uint32_t s = 0; s < part.m_numShapes[list]; ++s)
            {
                const PhysicsRigShapeView v = readShapeRecord(part.m_shapes[list][s]);
                if (v.m_creationIndex < 0 || v.m_creationIndex >= int32_t(kMaxCreationIndex))
                    return refuse("a shape creation index is outside [0, 32)", p);
                // init() indexes the material array with this value directly, so the range has to
                // be settled here.
                if (v.m_materialIndex < 0 || uint32_t(v.m_materialIndex) >= def.getNumMaterials())
                    return refuse("a shape material index is outside the materials", p);
            }
        const float mass = calculatePartRecordMass(part);
        // Written as a negated comparison so that NaN fails too; `mass <= 0` would let it through.
        if (!(mass > 0.0f) || !finite(mass))
            return refuse("a part's mass is not positive and finite", p);
    }
    // Has to be tested apart from the loop below, because numCollisionSets() turns a negative
    // count into zero and the loop would simply not run.
    if (static_cast<int32_t>(def.m_numTableRecords) < 0)
        return refuse("negative collision set count", 0);
    for (uint32_t k = 0; k < numCollisionSets(def); ++k)
    {
        const PhysicsRigCollisionSetRecord* set = collisionSet(def, k);
        // An empty set may do without a part list; a set with a positive count may not.
        if (set->m_count < 0 || (set->m_count > 0 && !set->m_parts.get()))
            return refuse("a collision set has no part list", k);
        for (int32_t i = 0; i < set->m_count; ++i)
            if (set->m_parts[i] < 0 || uint32_t(set->m_parts[i]) >= numParts)
                return refuse("a collision set part index is outside the parts", k);
    }
    // Every part is a link: the root and one child link per joint.
    if (numParts > 0 && def.getNumJoints() + 1 != numParts)
        return refuse("the joint count is not the part count less one", def.getNumJoints());
    for (uint32_t j = 0; j < def.getNumJoints(); ++j)
    {
        const PhysicsRigJointRecord* joint = def.getJoint(j);
        if (!joint || joint->m_kind != PhysicsRigJointRecord::kKindLimited)
            return refuse("a joint is not of the limited kind", j);
        // Joint 0 must join part 1 to part 0, and joint 2 must join part 3 to one of parts 0 to 2.
        // Two things rest on this order: a parent's link exists by the time its child is created,
        // and the inbound joint of part i is joint i - 1.
        if (joint->m_childPartIndex != int32_t(j + 1) || joint->m_parentPartIndex < 0 ||
            joint->m_parentPartIndex > int32_t(j))
            return refuse("joint j must join part j + 1 to a lower parent", j);
    }
    return true;
}

namespace {

// The located record of `bytes` at `target` lies whole inside the asset, on
// a 4-byte boundary; an absent record passes.
bool recordInside(const void* target, uint64_t bytes, const PhysicsRigDef& def, uint32_t size)
{
    if (!target)
        return true;
    const auto* base = reinterpret_cast<const uint8_t*>(&def);
    const auto* p = static_cast<const uint8_t*>(target);
    // The sum is 64-bit so that a huge count cannot wrap round: 0x40000000 entries of 4 bytes are
    // 4294967296 bytes, more than any 32-bit size. A record that ends exactly at the end of the
    // asset passes.
    return p >= base && uint64_t(p - base) + bytes <= size && (uintptr_t(p) & 3u) == 0;
}

// Every record the articulation build reads beyond what the definition's
// own locate checked: growth limits and body parameters of the parts, drive
// parameters and default targets of the (limited) joints, collision set part
// lists.
const char* kitRecordsFault(const PhysicsRigDef& def, uint32_t size)
{
    for (uint32_t p = 0; p < def.getNumParts(); ++p)
    {
        const PhysicsRigPartRecord& part = *def.getPart(p);
        if (!recordInside(part.m_contactOffsetGrowthLimit.get(), sizeof(float), def, size) ||
            !recordInside(part.m_bodyParameters.get(), sizeof(PhysicsRigBodyParameters), def, size))
            return "a part's growth limit or body parameters run past the asset";
    }
    for (uint32_t j = 0; j < def.getNumJoints(); ++j)
    {
        const PhysicsRigJointRecord* joint = def.getJoint(j);
        // The kind is tested before the drive parameters and default target, which are read as
        // fields of the limited kind of joint.
        if (!joint || joint->m_kind != PhysicsRigJointRecord::kKindLimited)
            return "a joint is not of the limited kind";
        if (!recordInside(joint->m_driveParameters.get(), sizeof(PhysicsRigDriveParameters), def, size) ||
            !recordInside(joint->m_defaultTarget.get(), sizeof(QMP::Matrix34), def, size))
            return "a joint's drive parameters or default target run past the asset";
    }
    if (static_cast<int32_t>(def.m_numTableRecords) < 0)
        return "negative collision set count";
    for (uint32_t k = 0; k < numCollisionSets(def); ++k)
    {
        const PhysicsRigCollisionSetRecord* set = collisionSet(def, k);
        // The order of the tests matters: the set record itself must lie inside the asset before
        // its count is read, and the count must not be negative before it is used to size the part
        // list.
        if (!recordInside(set, sizeof(PhysicsRigCollisionSetRecord), def, size) || set->m_count < 0 ||
            !recordInside(set->m_parts.get(), uint64_t(set->m_count) * 4u, def, size))
            return "a collision set's part list runs past the asset";
    }
    return nullptr;
}

} // namespace

// Works in three stages: the general locate, the bounds of the extra records, then the contents,
// so that contents are read only after the records are known to lie inside the asset. If a later
// stage fails, dislocate() undoes the first, and the caller must not go on to use the definition
// for a rig.
bool locatePhysicsRigDefArticulation(PhysicsRigDef* def, uint32_t size)
{
    if (!locatePhysicsRigDefPhysX3(def, size))
        return false;
    if (const char* fault = kitRecordsFault(*def, size))
    {
        QMP::getLog().outputError("Physics rig definition refused for the articulation: %s.\n", fault);
        def->dislocate();
        return false;
    }
    if (checkPhysicsRigDefArticulation(*def))
        return true;
    def->dislocate();
    return false;
}

// ---------------------------------------------------------------------------
// Part

PhysicsRigPhysX3Articulation::PartPhysX3Articulation::~PartPhysX3Articulation()
{
    // term() clears the pointer after its own release, so the joint is not released a second time
    // here.
    if (m_constraint)
        m_constraint->release();
}

// init() stores only articulation links in m_actor, which is what makes the downcast valid. The
// result is null before the link is created and after term().
pp::ArticulationLink* PhysicsRigPhysX3Articulation::PartPhysX3Articulation::link() const
{
    return static_cast<pp::ArticulationLink*>(m_actor);
}

// init() sets m_rig to the articulation rig that owns the part, so the downcast holds.
PhysicsRigPhysX3Articulation* PhysicsRigPhysX3Articulation::PartPhysX3Articulation::rig() const
{
    return static_cast<PhysicsRigPhysX3Articulation*>(m_rig);
}

// Reads the kit's current pose and not the cached transform, so the two can differ after a move
// that left the cache alone.
QMP::Quat PhysicsRigPhysX3Articulation::PartPhysX3Articulation::getQuaternion() const
{
    return fromKit(link()->globalPose().q);
}

// Teleports the part: the link jumps, the kinematic body follows only while the part is kinematic,
// and the cached transform and centre of mass are brought into line. Velocities are left as they
// were.
void PhysicsRigPhysX3Articulation::PartPhysX3Articulation::setTransform(const QMP::Matrix34& tm)
{
    const pp::Transform pose = toKit(tm);
    link()->setGlobalPose(pose, true);
    if (m_kinematic && m_kinematicBody)
        m_kinematicBody->setGlobalPose(pose, true);
    m_transform = tm;
    m_com = transformPoint(tm, fromKit(link()->cMassLocalPose().p));
}

// Unlike setTransform(), the kinematic body receives a target, so it travels there during the next
// step and pushes what it meets instead of jumping. The link still jumps.
void PhysicsRigPhysX3Articulation::PartPhysX3Articulation::moveToWithTarget(const QMP::Matrix34& tm, bool updateCache)
{
    const pp::Transform pose = toKit(tm);
    link()->setGlobalPose(pose, true);
    if (m_kinematic && m_kinematicBody)
        m_kinematicBody->setKinematicTarget(pose);
    // Leaving the cache alone keeps the pose from before the move, which updateFromPhysics() needs
    // as the starting point when it derives velocity from positions.
    if (updateCache)
    {
        m_transform = tm;
        m_com = transformPoint(tm, fromKit(link()->cMassLocalPose().p));
    }
}

// Writes the link and the cache together, so getVel() agrees with the kit before the next step.
// The kinematic body is not touched, since its motion comes from its targets.
void PhysicsRigPhysX3Articulation::PartPhysX3Articulation::setVel(const QMP::Vector3& v)
{
    link()->setLinearVelocity(toKit(v), true);
    m_velocity = QMP::Vector3(v.x, v.y, v.z, 0.0f);
}

void PhysicsRigPhysX3Articulation::PartPhysX3Articulation::setAngVel(const QMP::Vector3& w)
{
    link()->setAngularVelocity(toKit(w), true);
    m_angularVelocity = QMP::Vector3(w.x, w.y, w.z, 0.0f);
}

QMP::Vector3 PhysicsRigPhysX3Articulation::PartPhysX3Articulation::getVelocityAtPoint(const QMP::Vector3& p) const
{
    // Rigid-body velocity about the centre of mass. At rest but spinning at (0, 0, 2), a point 1
    // along x from the centre moves at (0, 2, 0).
    return getVel() + getAngVel().cross(p - getCOMPosition());
}

QMP::Matrix34 PhysicsRigPhysX3Articulation::PartPhysX3Articulation::getCOMOffsetTransform() const
{
    return fromKit(link()->cMassLocalPose());
}

QMP::Matrix34 PhysicsRigPhysX3Articulation::PartPhysX3Articulation::getWorldInertiaTensor() const
{
    // R^T diag(I) R with R the mass frame's world rotation rows.
    QMP::Matrix34 massFrame;
    // The local mass frame is applied first and the part's pose second, so the rows become the
    // mass axes in world space.
    massFrame.multiply(getCOMOffsetTransform(), m_transform);
    const pp::Vec3 inertia = link()->massSpaceInertia();
    const QMP::Vector3* rows[3] = {&massFrame.xAxis, &massFrame.yAxis, &massFrame.zAxis};
    const float moments[3] = {inertia.x, inertia.y, inertia.z};
    float t[3][3] = {};
    for (int k = 0; k < 3; ++k)
    {
        // Each axis adds its moment times the outer product of its row with itself, which gives a
        // symmetric tensor. With moments (1, 2, 3) and a quarter turn about z the rows are (0, 1,
        // 0), (-1, 0, 0) and (0, 0, 1), and the diagonal becomes (2, 1, 3).
        const float r[3] = {rows[k]->x, rows[k]->y, rows[k]->z};
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                t[a][b] += moments[k] * r[a] * r[b];
    }
    QMP::Matrix34 out;
    out.xAxis = {t[0][0], t[0][1], t[0][2], 0.0f};
    out.yAxis = {t[1][0], t[1][1], t[1][2], 0.0f};
    out.zAxis = {t[2][0], t[2][1], t[2][2], 0.0f};
    out.translation = {};
    return out;
}

// Switches the part between following its kinematic body and being simulated, with an optional
// mass factor and an optional lock that ties the link to the body. Collision is not changed here;
// callers switch it separately for link and body.
void PhysicsRigPhysX3Articulation::PartPhysX3Articulation::makeKinematic(bool kinematic, float massMultiplier,
                                                                         bool enableConstraint)
{
    // A dynamic part keeps neither a mass factor nor a lock, whatever the caller passes. The
    // driven bit is cleared as well, so a drive that wants it must set it after this call.
    if (!kinematic)
    {
        m_driven &= ~1u;
        massMultiplier = 1.0f;
        enableConstraint = false;
    }
    // Drives call this for their parts on each request, so an unchanged state returns before any
    // kit object is touched.
    if (kinematic == (m_kinematic != 0) && massMultiplier == m_massMultiplier &&
        enableConstraint == (m_constraint != nullptr))
        return;
    if (m_kinematicBody)
    {
        if (kinematic)
        {
            // The body takes over from where the link is now, so the part does not jump. The
            // quaternion is brought to unit length first because the kit expects a valid rotation
            // and simulation leaves small errors; a zero quaternion is left alone to avoid
            // dividing by zero.
            pp::Transform pose = link()->globalPose();
            const float length = std::sqrt(pose.q.x * pose.q.x + pose.q.y * pose.q.y + pose.q.z * pose.q.z +
                                           pose.q.w * pose.q.w);
            if (length != 0.0f)
                pose.q = {pose.q.x / length, pose.q.y / length, pose.q.z / length, pose.q.w / length};
            m_kinematicBody->setGlobalPose(pose, true);
        }
        else
            m_kinematicBody->setGlobalPose(toKit(rig()->getRigTransform()), true);
    }
    m_kinematic = kinematic ? 1 : 0;
    if (massMultiplier != m_massMultiplier)
    {
        // Scales the mass and inertia saved at build time, not the link's present ones, so factors
        // do not pile up: 2 followed by 3 gives three times the mass, not six.
        link()->setMass(massMultiplier * m_mass);
        link()->setMassSpaceInertia(toKit(m_inertia * massMultiplier));
        m_massMultiplier = massMultiplier;
    }
    if (enableConstraint && !m_constraint && m_kinematicBody)
    {
        pp::Physics& physics = rig()->kitScene().physics();
        // Both local frames are empty, so the joint holds the link's origin on the body's origin,
        // and locking all six axes leaves no relative motion. If creation fails the pointer stays
        // null, and the next call with the same arguments tries again.
        m_constraint = physics.createD6Joint(m_kinematicBody, {}, link(), {});
        if (m_constraint)
            for (pp::D6Axis axis : {pp::D6Axis::X, pp::D6Axis::Y, pp::D6Axis::Z, pp::D6Axis::Swing1,
                                    pp::D6Axis::Swing2, pp::D6Axis::Twist})
                m_constraint->setMotion(axis, pp::D6Motion::Locked);
    }
    else if (!enableConstraint && m_constraint)
    {
        m_constraint->release();
        m_constraint = nullptr;
    }
}

// Acts on whichever of the pair currently stands for the part; the other keeps its flags.
void PhysicsRigPhysX3Articulation::PartPhysX3Articulation::enableCollision(bool enable)
{
    if (m_kinematic && m_kinematicBody)
        enableActorCollision(m_kinematicBody, enable);
    else
        enableActorCollision(link(), enable);
}

bool PhysicsRigPhysX3Articulation::PartPhysX3Articulation::getCollisionEnabled() const
{
    const pp::Shape* shape = firstShape(link());
    return shape && (shape->flags() & pp::ShapeFlag::Simulation) != 0;
}

// Writes 96 bytes from the caches: the transform at 0, linear velocity at 64 and angular velocity
// at 80. Kinematic mode, mass factor and drive settings are not part of the state. Nothing is
// written when the buffer is null or too small.
bool PhysicsRigPhysX3Articulation::PartPhysX3Articulation::storeState(void* buffer, uint32_t size) const
{
    if (!buffer || size < kStateSize)
        return false;
    auto* out = static_cast<uint8_t*>(buffer);
    const QMP::Matrix34 tm = getTransform();
    const QMP::Vector3 v = getVel();
    const QMP::Vector3 w = getAngVel();
    std::memcpy(out, &tm, 64);
    std::memcpy(out + 64, &v, 16);
    std::memcpy(out + 80, &w, 16);
    return true;
}

// Reads the offsets storeState() writes and goes through the setters, so kit and caches both take
// the restored values.
bool PhysicsRigPhysX3Articulation::PartPhysX3Articulation::restoreState(const void* buffer, uint32_t size)
{
    if (!buffer || size < kStateSize)
        return false;
    const auto* in = static_cast<const uint8_t*>(buffer);
    setTransform(readMatrix(in, 0));
    setVel(readAt<QMP::Vector3>(in, 64));
    setAngVel(readAt<QMP::Vector3>(in, 80));
    return true;
}

// Lasts for one step: bit 0 records the request, and an updatePrePhysics() that finds the bit
// unset puts the extra mass back to zero. A lasting load must be set again before each step.
void PhysicsRigPhysX3Articulation::PartPhysX3Articulation::setExtraMass(float mass, const QMP::Vector3& com)
{
    m_extraMass = mass;
    m_extraCom = com;
    m_frameFlags |= 1;
}

QMP::Vector3 PhysicsRigPhysX3Articulation::PartPhysX3Articulation::getAugmentedCOMPosition() const
{
    // A mass-weighted mean of the two centres. A part of mass 3 at x = 0 with an extra mass of 1
    // at x = 4 gives x = 1. With no mass at all the part's own centre is returned, which avoids
    // dividing by zero.
    const float total = m_extraMass + m_mass;
    if (total == 0.0f)
        return m_com;
    return (m_extraCom * m_extraMass + m_com * m_mass) * (1.0f / total);
}

// Bit 1 of the frame flags makes the next updatePrePhysics() keep this inertia. The one after that
// restores the build-time inertia times the mass factor, unless this is called again.
void PhysicsRigPhysX3Articulation::PartPhysX3Articulation::setMassSpaceInertia(const QMP::Vector3& inertia)
{
    link()->setMassSpaceInertia(toKit(inertia));
    m_frameFlags |= 2;
}

QMP::Vector3 PhysicsRigPhysX3Articulation::PartPhysX3Articulation::getMassSpaceInertia() const
{
    return fromKit(link()->massSpaceInertia());
}

// Refreshes the cached pose, velocities and centre of mass from the kit. dt matters only when
// velocity is derived from positions.
void PhysicsRigPhysX3Articulation::PartPhysX3Articulation::updateFromPhysics(float dt)
{
    PhysicsRigPhysX3Articulation* owner = rig();
    // While the links are out of the scene they are not simulated and only the kinematic body
    // moves, so the pose is taken from the body.
    const pp::RigidActor* source =
        owner->isInScene() || !m_kinematicBody ? static_cast<const pp::RigidActor*>(link()) : m_kinematicBody;
    const pp::Transform pose = source->globalPose();
    const float numbers[7] = {pose.q.x, pose.q.y, pose.q.z, pose.q.w, pose.p.x, pose.p.y, pose.p.z};
    bool poseValid = true;
    for (float n : numbers)
        poseValid = poseValid && finite(n);

    QMP::Matrix34 now = QMP::Matrix34::identity();
    QMP::Vector3 com{};
    if (!poseValid)
        std::printf("PhysX link pose is invalid - setting to zero\n");
    else
    {
        now = fromKit(pose);
        com = transformPoint(now, fromKit(link()->cMassLocalPose().p));
    }

    QMP::Vector3 velocity, angularVelocity;
    // moveToPartTMsKinematically() sets this flag for one read-back, so the part reports the speed
    // at which it really moved. With dt at zero or below the kit's velocities are used instead and
    // the flag stays set.
    if (m_velocityFromPositions && dt > 0.0f)
    {
        // Applies the rigid motion from the old pose to the new one at the centre of mass. A pure
        // shift of 0.1 in a step of 0.02 gives a speed of 5.
        velocity = (carry(m_transform, now, com) - com) * (1.0f / dt);
        // New rotation times the conjugate of the old is the turn in world space, so the angular
        // velocity comes out in world axes.
        const QMP::Quat delta = now.toQuat() * m_transform.toQuat().conjugate();
        angularVelocity = rotationVector(delta) * (1.0f / dt);
        m_velocityFromPositions = 0;
    }
    else
    {
        velocity = fromKit(link()->linearVelocity());
        angularVelocity = fromKit(link()->angularVelocity());
    }
    // The old transform served as the starting pose above, so the cache may be replaced only from
    // here on.
    m_transform = now;
    m_velocity = QMP::Vector3(velocity.x, velocity.y, velocity.z, 0.0f);
    m_angularVelocity = QMP::Vector3(angularVelocity.x, angularVelocity.y, angularVelocity.z, 0.0f);
    m_com = com;

    // A pose that is not a number is replaced by the identity at rest, and
    // the rig is told so: nothing non-finite reaches the animation.
    if (!poseValid || !m_transform.isValidTM3x3(0.1f) || !m_transform.translation.isValid() ||
        !m_angularVelocity.isValid() || !m_velocity.isValid() || !m_com.isValid())
    {
        // Uses the setters, so the kit objects are reset along with the caches. The centre of mass
        // is cleared last because setTransform() has just computed one.
        setTransform(QMP::Matrix34::identity());
        setVel({});
        setAngVel({});
        m_com = {};
        owner->setInvalidPartFlag();
    }
    // Removes the rounding left by the quaternion conversion, so the cached axes stay at unit
    // length and at right angles.
    m_transform.orthonormalise();
}

// ---------------------------------------------------------------------------
// Joint

PhysicsRigPhysX3Articulation::JointPhysX3Articulation::JointPhysX3Articulation(const PhysicsRigJointRecord* def,
                                                                               pp::ArticulationJoint* joint)
    : JointPhysX3(def), m_joint(joint)
{
    // The joint frame rotations stand at the start of the kit values, the parent's at byte 0 and
    // the child's at byte 16.
    m_parentFrameRotation = readAt<QMP::Quat>(def->m_kitValues, 0);
    m_childFrameRotation = readAt<QMP::Quat>(def->m_kitValues, 16);
    const PhysicsRigDriveParameters drive = driveParameters(*def);
    std::memcpy(m_driveValues, drive.m_values, sizeof(m_driveValues));
    // Without defaults of its own the joint takes the larger of each pair of drive values. Values
    // of {1, 10, 3, 8} give u = 3 and v = 10, so the default damping is 1.56 and the default
    // stiffness 0.24.
    const float u = drive.m_ownDefaults ? drive.m_damping : std::max(drive.m_values[0], drive.m_values[2]);
    const float v = drive.m_ownDefaults ? drive.m_stiffness : std::max(drive.m_values[1], drive.m_values[3]);
    m_defaultDamping = 0.52f * u;
    m_defaultStiffness = 0.024f * v;
    // These two mirror what init() writes to the kit joint right after construction.
    m_damping = drive.m_damping;
    m_stiffness = 0.0f;
    m_defaultTarget = QMP::Quat::identity();
    // Only the rotation of the default target is kept; a joint without one rests at the identity.
    if (const uint8_t* target = def->m_defaultTarget.get())
        m_defaultTarget = readMatrix(target, 0).toQuat();
    m_cachedOrientation = QMP::Quat::identity();
    m_softLimitFrameRotation = QMP::Quat::identity();
}

void PhysicsRigPhysX3Articulation::JointPhysX3Articulation::setSoftLimit(const PhysicsRigSoftLimitRecord* softLimit)
{
    // The record is kept by pointer and must outlive its use here. Passing null removes the soft
    // limit and resets its frame.
    m_softLimit = softLimit;
    m_softLimitFrameRotation = softLimit ? softLimit->m_frame.toQuat() : QMP::Quat::identity();
}

// Copies the limits held in m_limits to the kit joint. Whether they act is a separate matter,
// decided by enableLimit().
void PhysicsRigPhysX3Articulation::JointPhysX3Articulation::writeLimits()
{
    m_joint->setSwingLimit(m_limits.m_swing1, m_limits.m_swing2);
    m_joint->setTwistLimit(m_limits.m_twistLow, m_limits.m_twistHigh);
}

// The value is kept beside the kit's copy because updatePrePhysics() uses stiffness and damping to
// work out a compliance. Writing to the kit joint directly would leave that figure behind.
void PhysicsRigPhysX3Articulation::JointPhysX3Articulation::setStiffness(float s)
{
    m_stiffness = s;
    m_joint->setStiffness(s);
}

void PhysicsRigPhysX3Articulation::JointPhysX3Articulation::setDamping(float d)
{
    m_damping = d;
    m_joint->setDamping(d);
}

void PhysicsRigPhysX3Articulation::JointPhysX3Articulation::setExternalCompliance(float c)
{
    // The kit needs a compliance above zero, so small or negative requests are raised to 0.001.
    m_joint->setExternalCompliance(std::max(c, 0.001f));
}

// Turns a resistance factor into a compliance: 0 gives 1, 1 gives 0.5, and 999 or more gives the
// floor of 0.001. The factor must stay above -1.
void PhysicsRigPhysX3Articulation::JointPhysX3Articulation::setInternalComplianceFactor(float f)
{
    m_joint->setInternalCompliance(std::max(1.0f / (f + 1.0f), 0.001f));
}

// Passes the value on without the floor used above, so the caller must supply a positive
// compliance.
void PhysicsRigPhysX3Articulation::JointPhysX3Articulation::setInternalCompliance(float c)
{
    m_joint->setInternalCompliance(c);
}

void PhysicsRigPhysX3Articulation::JointPhysX3Articulation::enableLimit(bool enable)
{
    m_joint->setSwingLimitEnabled(enable);
    m_joint->setTwistLimitEnabled(enable);
}

QMP::Quat PhysicsRigPhysX3Articulation::JointPhysX3Articulation::getDriveTargetOrientation() const
{
    return fromKit(m_joint->targetOrientation());
}

void PhysicsRigPhysX3Articulation::JointPhysX3Articulation::setDriveTargetOrientation(const QMP::Quat& q)
{
    // The kit is written only when a component differs from the last target given here. The
    // comparison is exact, so q and -q count as different.
    if (q.x != m_cachedTarget.x || q.y != m_cachedTarget.y || q.z != m_cachedTarget.z || q.w != m_cachedTarget.w)
        m_joint->setTargetOrientation(toKit(q));
    m_cachedTarget = q;
}

// ---------------------------------------------------------------------------
// Build

namespace {

// Byte offsets from the start of the rig's block, in memory order, with the total size last. The
// sections follow one another, each aligned for what it holds.
struct Layout
{
    uint32_t rig, materials, parts, joints, partObjects, jointObjects, targets, previous, driven, size;
};

// getMemoryRequirements() and init() both use this function, so the size asked for and the size
// used cannot drift apart. A null definition gives the layout of a rig with no parts.
Layout layoutFor(const PhysicsRigDef* def)
{
    using QMP::Memory::alignUp;
    using Rig = PhysicsRigPhysX3Articulation;
    const uint32_t numMaterials = def ? def->getNumMaterials() : 0;
    const uint32_t numParts = def ? def->getNumParts() : 0;
    const uint32_t numJoints = def ? def->getNumJoints() : 0;
    Layout l{};
    l.rig = 0;
    uint32_t at = sizeof(Rig);
    l.materials = alignUp(at, 8u);
    at = l.materials + numMaterials * uint32_t(sizeof(void*));
    l.parts = alignUp(at, 8u);
    at = l.parts + numParts * uint32_t(sizeof(void*));
    l.joints = alignUp(at, 8u);
    at = l.joints + numJoints * uint32_t(sizeof(void*));
    l.partObjects = alignUp(at, uint32_t(alignof(Rig::PartPhysX3Articulation)));
    at = l.partObjects + numParts * uint32_t(sizeof(Rig::PartPhysX3Articulation));
    l.jointObjects = alignUp(at, uint32_t(alignof(Rig::JointPhysX3Articulation)));
    at = l.jointObjects + numJoints * uint32_t(sizeof(Rig::JointPhysX3Articulation));
    l.targets = alignUp(at, 16u);
    // There is one matrix more than there are parts, and part i sits at entry i + 1. That is why
    // the drives pass the scratch arrays on with + 1.
    at = l.targets + (numParts + 1) * uint32_t(sizeof(QMP::Matrix34));
    // No further alignment is needed: the array before it ends on a whole matrix, and the driven
    // flags that come next are single bytes.
    l.previous = at;
    at = l.previous + (numParts + 1) * uint32_t(sizeof(QMP::Matrix34));
    l.driven = at;
    at = l.driven + numParts;
    l.size = alignUp(at, 16u);
    return l;
}

} // namespace

// The block must be 16-byte aligned, as the matrix scratch arrays are laid out on that boundary.
QMP::Memory::Requirements PhysicsRigPhysX3Articulation::getMemoryRequirements(const PhysicsRigDef* def)
{
    return {layoutFor(def).size, 16};
}

pp::Scene& PhysicsRigPhysX3Articulation::kitScene() const
{
    return m_sceneX3->getPhysXScene();
}

// Builds the rig in memory taken from the resource, which must have room for
// getMemoryRequirements() of the same definition. A null or refused input returns null before any
// memory is taken. The definition is referenced, not copied, so it must outlive the rig. The rig
// comes back outside the scene with a reference count of zero.
PhysicsRigPhysX3Articulation* PhysicsRigPhysX3Articulation::init(
    QMP::Memory::Resource& resource, const PhysicsRigDef* def, PhysicsScenePhysX3* scene, uint8_t ownerClient,
    uint32_t clientBehaviourBits, const AnimRigDef* animRigDef, const AnimToPhysicsMap* animToPhysicsMap,
    uint32_t filterWord0, uint32_t filterWord1)
{
    if (!def || !scene || !checkPhysicsRigDefArticulation(*def))
        return nullptr;
    const Layout layout = layoutFor(def);
    auto* block = static_cast<uint8_t*>(resource.alignAndIncrement(layout.size, 16));
    // Starting from zero leaves the pointer arrays null until they are filled, and the null tests
    // in term() and elsewhere work with that.
    std::memset(block, 0, layout.size);

    auto* rig = new (block) PhysicsRigPhysX3Articulation();
    rig->m_sceneX3 = scene;
    rig->m_scene = scene;
    // Has to run before the descriptors are filled, since they read the owner client and behaviour
    // bits from the rig.
    rig->initPhysX3(kKind, ownerClient, clientBehaviourBits);
    rig->m_savedSleepThreshold = 0.0f;

    const uint32_t numMaterials = def->getNumMaterials();
    const uint32_t numParts = def->getNumParts();
    const uint32_t numJoints = def->getNumJoints();
    rig->m_materials = reinterpret_cast<pp::Material**>(block + layout.materials);
    rig->m_parts = reinterpret_cast<Part**>(block + layout.parts);
    rig->m_joints = reinterpret_cast<Joint**>(block + layout.joints);
    rig->m_targetScratch = reinterpret_cast<QMP::Matrix34*>(block + layout.targets);
    rig->m_previousScratch = reinterpret_cast<QMP::Matrix34*>(block + layout.previous);
    rig->m_drivenScratch = block + layout.driven;
    rig->m_def = def;
    rig->setAnimRigAndMap(animRigDef, animToPhysicsMap);
    rig->m_filterWord0 = filterWord0;
    rig->m_filterWord1 = filterWord1;
    rig->m_refCount = 0;

    pp::Scene& kit = scene->getPhysXScene();
    pp::Physics& physics = kit.physics();
    for (uint32_t m = 0; m < numMaterials; ++m)
        rig->m_materials[m] = createMaterial(physics, *materialRecord(*def, m));

    // Collision set bits of every part.
    std::vector<uint32_t> alwaysBits(numParts, 0), allBits(numParts, 0);
    // Bit k stands for collision set k. A part in set 0, whose flag bit 0 is on, and in set 3,
    // whose flag is off, ends up with allBits = 9 and alwaysBits = 1.
    for (uint32_t k = 0; k < numCollisionSets(*def) && k < kMaxCollisionSets; ++k)
    {
        const PhysicsRigCollisionSetRecord* set = collisionSet(*def, k);
        for (int32_t i = 0; i < set->m_count; ++i)
        {
            const uint32_t p = uint32_t(set->m_parts[i]);
            allBits[p] |= 1u << k;
            if (set->m_flags & 1)
                alwaysBits[p] |= 1u << k;
        }
    }

    // Shape and link descriptors of every part.
    std::vector<std::vector<PxShapeDesc>> shapeDescs(numParts);
    // The descriptors point at one another and at the geometries, so these arrays must stay alive
    // and unmoved until the last link has its shapes.
    std::vector<std::vector<PxShapeDesc*>> shapeDescPtrs(numParts);
    std::vector<std::vector<pp::Geometry>> geometries(numParts);
    std::vector<std::vector<float>> densities(numParts);
    std::vector<PxArticulationLinkDesc> linkDescs(numParts);
    const float lengthScale = physics.tolerances().length;
    for (uint32_t i = 0; i < numParts; ++i)
    {
        const PhysicsRigPartRecord& record = *def->getPart(i);
        const QMP::Matrix34 initialPose = readMatrix(&record, 0);
        const PhysicsRigBodyParameters* body = bodyParameters(record);

        PxRigidDynamicDesc bodyDesc;
        bodyDesc.ownerClient = rig->m_ownerClient;
        bodyDesc.globalPose = toKit(initialPose);
        bodyDesc.name = record.getName();
        // A kinematic body moves by its targets and is not pushed by contacts, so these figures
        // only have to be valid, not realistic.
        bodyDesc.mass = 1e10f;
        bodyDesc.massSpaceInertia = {1e10f, 1e10f, 1e10f};
        bodyDesc.angularDamping = readAt<float>(&record, 84);
        bodyDesc.linearDamping = readAt<float>(&record, 88);
        if (body)
        {
            // A negative limit stands for no practical limit and becomes 1000000; zero and above
            // are used as given.
            bodyDesc.maxAngularVelocity = body->m_maxAngularVelocity < 0.0f ? 1000000.0f : body->m_maxAngularVelocity;
            bodyDesc.positionIterations = uint32_t(body->m_positionIterations);
            bodyDesc.velocityIterations = uint32_t(body->m_velocityIterations);
        }

        OrderedShape ordered[kMaxCreationIndex];
        const uint32_t count = orderShapes(record, ordered);
        // Sized in full before any address is taken; growing later would move the elements and
        // leave the stored pointers dangling.
        shapeDescs[i].resize(count);
        geometries[i].resize(count);
        densities[i].resize(count);
        for (uint32_t s = 0; s < count; ++s)
        {
            const PhysicsRigShapeView v = readShapeRecord(*ordered[s].record);
            PxShapeDesc& desc = shapeDescs[i][s];
            desc.contactOffset = 0.02f * lengthScale;
            desc.name = "Articulation rig part (kinematic or dynamic)";
            QMP::Matrix34 pose = v.m_pose;
            switch (ordered[s].kind)
            {
            case pp::GeometryKind::Sphere:
                geometries[i][s] = pp::SphereGeometry{v.m_dims[0]};
                break;
            case pp::GeometryKind::Box:
                geometries[i][s] = pp::BoxGeometry{{v.m_dims[0], v.m_dims[1], v.m_dims[2]}};
                break;
            default:
                // The kit wants the half length of the cylinder, while the record holds the whole:
                // a length of 1 becomes 0.5.
                geometries[i][s] = pp::CapsuleGeometry{v.m_dims[0], v.m_dims[1] * 0.5f};
                // The record's z axis is the kit capsule's (x) axis.
                pose.xAxis = -v.m_pose.zAxis;
                // Swapping x and z alone would mirror the frame. With x negated it remains a
                // proper rotation, because -z cross y equals x, the new z axis. The capsule itself
                // looks the same either way round.
                pose.yAxis = v.m_pose.yAxis;
                pose.zAxis = v.m_pose.xAxis;
                break;
            }
            desc.geometry = &geometries[i][s];
            desc.localPose = toKit(pose);
            // The index was range-checked by checkPhysicsRigDefArticulation(), so it needs no test
            // here.
            desc.material = rig->m_materials[v.m_materialIndex];
            desc.contactOffset = getShapeRecordContactOffset(*ordered[s].record);
            desc.restOffset = getShapeRecordRestOffset(*ordered[s].record);
            desc.userData = const_cast<float*>(v.m_densityPtr);
            densities[i][s] = v.m_density;
            // Word 2 carries the rig's ID and word 3 the collision set bits. Only the
            // always-active sets are on at the start; updatePrePhysics() adds the requested ones.
            const pp::FilterData words{filterWord0, filterWord1, rig->m_rigID, alwaysBits[i]};
            desc.simulationFilterData = words;
            desc.queryFilterData = words;
            desc.shapeFlags = pp::ShapeFlag::Simulation | pp::ShapeFlag::SceneQuery;
        }
        for (PxShapeDesc& desc : shapeDescs[i])
            shapeDescPtrs[i].push_back(&desc);

        PxArticulationLinkDesc& linkDesc = linkDescs[i];
        linkDesc.globalPose = bodyDesc.globalPose;
        // Not a usable mass. The link gets its mass from updateMassAndInertia() and the shape
        // densities.
        linkDesc.mass = -1.0f;
        linkDesc.shapeCount = count;
        linkDesc.shapes = shapeDescPtrs[i].data();
        linkDesc.ownerClient = rig->m_ownerClient;
        linkDesc.clientBehaviourBits = rig->m_clientBehaviourBits;
        linkDesc.inertiaSphericalisation = body ? body->m_inertiaSphericalisation : 0.0f;

        auto* part = new (block + layout.partObjects + i * sizeof(PartPhysX3Articulation)) PartPhysX3Articulation();
        rig->m_parts[i] = part;
        part->m_rig = rig;
        part->m_record = &record;
        // Marks a part without a parent, which remains true of the root. The others get their
        // parent index near the end of init().
        part->m_parentIndex = -1;
        part->m_alwaysActiveSets = alwaysBits[i];
        // Equal to the word the shape descriptors carry, so the first updatePrePhysics() rewrites
        // filter data only if a set was requested.
        part->m_currentWord3 = alwaysBits[i];
        part->m_allSets = allBits[i];
        part->m_transform = initialPose;

        bodyDesc.shapeCount = count;
        bodyDesc.shapes = shapeDescPtrs[i].data();
        // Creation may fail and leave null, so code that uses the body tests it first and the part
        // then works with its link alone.
        part->m_kinematicBody = PxCreateRigidDynamic(physics, bodyDesc);
        if (part->m_kinematicBody)
        {
            part->m_kinematicBody->setName("Physics rig kinematic part");
            part->m_kinematicBody->setKinematic(true);
            part->m_bodyData = PhysicsRigPhysX3ActorData::create(part->m_kinematicBody, part, rig);
        }
    }

    // The articulation: root link (part 0), then each joint's child link. A
    // single part is an articulation of its root alone, so that every part
    // has a link to simulate.
    if (numParts > 0)
    {
        rig->m_articulation = physics.createArticulation();
        pp::Articulation* articulation = rig->m_articulation;
        articulation->setDriveIterations(0x80000001u, 0x80000001u);
        articulation->setName("PhysicsRigPhysX3Articulation");
        // Four position and two velocity iterations for the solver.
        articulation->setSolverIterationCounts(4, 2);

        // Creates one link, gives it shapes, mass and user data, and returns it so that a child
        // can attach to it. The steps depend on one another: shapes before mass, and the inertia
        // adjustment before the inertia is saved on the part.
        auto createLink = [&](uint32_t partIndex, pp::ArticulationLink* parent) {
            auto* part = rig->getArticulationPart(partIndex);
            const PxArticulationLinkDesc& desc = linkDescs[partIndex];
            pp::ArticulationLink* link = articulation->createLink(parent, desc.globalPose);
            part->m_actor = link;
            createShapes(desc, *link);
            pp::Shape* shapes[kMaxCreationIndex] = {};
            const uint32_t n = link->getShapes(shapes);
            // Clears the density address that creation left there, so the finished shape does not
            // point into the definition.
            for (uint32_t s = 0; s < n; ++s)
                shapes[s]->userData = nullptr;
            // Expects one density per shape in the order the shapes were made, which is why the
            // densities were stored in sorted creation order too.
            link->updateMassAndInertia(densities[partIndex]);
            const float f = desc.inertiaSphericalisation;
            if (f > 0.0f)
            {
                const pp::Vec3 in = link->massSpaceInertia();
                const float m = (in.x + in.y + in.z) / 3.0f;
                // Moves each moment towards the mean by the fraction f. Moments (1, 2, 3) with f =
                // 0.5 become (1.5, 2, 2.5), and f = 1 makes all three equal. Rounder inertia
                // steadies thin parts, which otherwise spin up easily about their long axis.
                link->setMassSpaceInertia({in.x + f * (m - in.x), in.y + f * (m - in.y), in.z + f * (m - in.z)});
            }
            // Saved as the unscaled base from which makeKinematic() and updatePrePhysics() compute
            // scaled values.
            part->m_mass = link->mass();
            part->m_inertia = fromKit(link->massSpaceInertia());
            part->m_linkData = PhysicsRigPhysX3ActorData::create(link, part, rig);
            link->setClientBehaviorBits(rig->m_clientBehaviourBits);
            link->setOwnerClient(rig->m_ownerClient);
            return link;
        };

        createLink(0, nullptr);
        for (uint32_t j = 0; j < numJoints; ++j)
        {
            const PhysicsRigJointRecord* record = def->getJoint(j);
            auto* parent = rig->getArticulationPart(uint32_t(record->m_parentPartIndex));
            // The parent index is at most j, so the parent's link was made by an earlier pass or
            // is the root.
            pp::ArticulationLink* link = createLink(uint32_t(record->m_childPartIndex), parent->link());
            // The kit makes this joint together with the child link and the articulation owns it,
            // so the rig stores it without releasing it.
            pp::ArticulationJoint* kitJoint = link->inboundJoint();
            auto* joint = new (block + layout.jointObjects + j * sizeof(JointPhysX3Articulation))
                JointPhysX3Articulation(record, kitJoint);
            rig->m_joints[j] = joint;

            const PhysicsRigDriveParameters drive = driveParameters(*record);
            const PhysicsJointLimits limits = record->getLimits();
            // Raises very small swing limits to a minimum, which also bounds the spread computed
            // below.
            const float y = std::max(limits.m_swing1, kMinSwingLimit);
            const float z = std::max(limits.m_swing2, kMinSwingLimit);
            kitJoint->setExternalCompliance(1.0f);
            kitJoint->setInternalCompliance(1.0f);
            kitJoint->setSwingLimit(y, z);
            kitJoint->setSwingLimitEnabled(true);
            kitJoint->setTwistLimit(limits.m_twistLow, limits.m_twistHigh);
            kitJoint->setTwistLimitEnabled(true);
            kitJoint->setStiffness(0.0f);
            kitJoint->setDamping(drive.m_damping);
            // The inverse of the mean swing limit. Limits of 0.5 and 0.5 give a spread of 2 and a
            // tangential damping of 3.2; limits of 1 and 1 give 0.8. Narrow cones are thus damped
            // more strongly.
            const float spread = 2.0f / (y + z);
            kitJoint->setTangentialDamping(0.8f * spread * spread);
            kitJoint->setParentPose(toKit(record->getParentFrame()));
            kitJoint->setChildPose(toKit(record->getChildFrame()));
        }
        // Room for one actor per link, with self collision enabled, so parts of the rig may touch
        // each other where the filter words permit. Scene membership of the links goes through
        // this aggregate.
        rig->m_aggregate = physics.createAggregate(numParts, true);
        if (rig->m_aggregate)
            rig->m_aggregate->addArticulation(*articulation);
    }

    // The kinematic bodies carry kinematic word 2 on top of the rig's words.
    for (uint32_t i = 0; i < numParts; ++i)
    {
        auto* part = rig->getArticulationPart(i);
        if (!part->m_kinematicBody)
            continue;
        pp::Shape* shapes[kMaxShapesPerPart] = {};
        const uint32_t n = part->m_kinematicBody->getShapes(shapes);
        // Bits 1 and 2 of word 0 are cleared and bit 1 is set, so 5 becomes 3. Bit 1 of word 1 is
        // set as well. The links keep the words as passed in, which lets filtering tell the two
        // apart.
        const pp::FilterData words{((filterWord0 & ~6u) | 2u), filterWord1 | 2u, rig->m_rigID,
                                   part->m_alwaysActiveSets};
        for (uint32_t s = 0; s < n; ++s)
        {
            shapes[s]->setQueryFilterData(words);
            shapes[s]->setSimulationFilterData(words);
            shapes[s]->userData = nullptr;
        }
    }

    // Relies on the checked joint order, by which part i hangs on joint i - 1.
    for (uint32_t i = 1; i < numParts; ++i)
        rig->getArticulationPart(i)->m_parentIndex = def->getJoint(i - 1)->m_parentPartIndex;
    rig->resetJointDrives();
    rig->m_inScene = 0;
    rig->m_invalidPart = 0;
    // Fills the caches once, so velocities and centres of mass can be read before the first step.
    for (uint32_t i = 0; i < numParts; ++i)
        if (rig->getArticulationPart(i)->m_actor)
            rig->getArticulationPart(i)->updateFromPhysics(1.0f);
    return rig;
}

// Releases kit objects in order of dependence: out of the scene first, then user data, locks and
// kinematic bodies, then the articulation, the aggregate and the materials. Pointers are nulled on
// the way, so a repeated call finds nothing left to release. The memory block belongs to whoever
// supplied it.
void PhysicsRigPhysX3Articulation::term()
{
    const uint32_t numParts = getNumParts();
    if (m_scene)
    {
        if (m_refCount > 0)
        {
            // The count is forced to zero because the rig leaves the scene whatever number of
            // references remain.
            m_refCount = 0;
            removeFromScene();
        }
        for (uint32_t i = numParts; i-- > 0;)
        {
            auto* part = getArticulationPart(i);
            // The link's user data has to go while the link still exists, hence before the
            // articulation is released.
            PhysicsRigPhysX3ActorData::destroy(part->m_linkData, part->m_actor);
            part->m_linkData = nullptr;
            // The lock refers to both the body and the link, so it goes before either of them.
            if (part->m_constraint)
            {
                part->m_constraint->release();
                part->m_constraint = nullptr;
            }
            if (part->m_kinematicBody)
            {
                PhysicsRigPhysX3ActorData::destroy(part->m_bodyData, part->m_kinematicBody);
                part->m_bodyData = nullptr;
                part->m_kinematicBody->release();
                part->m_kinematicBody = nullptr;
            }
        }
        if (m_articulation)
            m_articulation->release();
        m_articulation = nullptr;
        // Releasing the articulation released its links as well, so these pointers must not be
        // used again.
        for (uint32_t i = 0; i < numParts; ++i)
            getArticulationPart(i)->m_actor = nullptr;
        if (m_aggregate)
            m_aggregate->release();
        m_aggregate = nullptr;
    }
    // Materials go last, after the shapes that used them.
    for (uint32_t m = getNumMaterials(); m-- > 0;)
        if (m_materials[m])
        {
            m_materials[m]->release();
            m_materials[m] = nullptr;
        }
}

// ---------------------------------------------------------------------------
// Per-step updates

void PhysicsRigPhysX3Articulation::updatePrePhysics(float dt)
{
    // Applies what was requested since the last step: collision sets, contact offset growth, extra
    // mass, inertia, limits, compliances and separation settings. Per-frame requests are then
    // cleared, so they must be made anew for each step.
    const uint32_t numParts = getNumParts();
    for (uint32_t i = 0; i < numParts; ++i)
    {
        auto* part = getArticulationPart(i);
        // Starts from the always-active sets and adds the listed sets the part belongs to. With
        // always = 1 and all = 9, a list holding 3 gives 9 and a list holding 2 leaves 1. List
        // entries outside 0 to 31 are skipped because they have no bit.
        uint32_t word3 = part->m_alwaysActiveSets;
        for (uint32_t s = 0; s < m_numCollisionSets; ++s)
        {
            const int32_t n = m_collisionSets[s];
            if (n < 0 || n >= 32)
                continue;
            if (part->m_allSets & (1u << n))
                word3 |= 1u << n;
        }
        // Filter data is rewritten only when the word has changed, and only on the link's shapes.
        if (word3 != part->m_currentWord3)
        {
            part->m_currentWord3 = word3;
            pp::Shape* shapes[kMaxShapesPerPart] = {};
            const uint32_t n = part->link()->getShapes(shapes);
            for (uint32_t s = 0; s < n; ++s)
            {
                pp::FilterData data = shapes[s]->simulationFilterData();
                if (data.word3 != word3)
                {
                    data.word3 = word3;
                    shapes[s]->setSimulationFilterData(data);
                }
            }
        }
        if (const float* limit = reinterpret_cast<const float*>(part->m_record->m_contactOffsetGrowthLimit.get()))
        {
            // Widens the contact distance by the way the part covers in one step, up to its limit.
            // At speed 10 and dt = 0.02 that is 0.2, cut to 0.1 if the limit is 0.1.
            // updatePostPhysics() sets it back to zero.
            const float d = std::min(part->getVel().magnitude() * dt, *limit);
            if (d > 0.0f)
                setPartShapeValue(part, d);
        }
        if (!(part->m_frameFlags & 1))
            part->setExtraMass(0.0f, {});
        if (!(part->m_frameFlags & 2))
        {
            // Rewriting an unchanged inertia would only make the kit redo its
            // mass matrix.
            const pp::Vec3 inertia = toKit(part->m_inertia * part->m_massMultiplier);
            if (!(part->link()->massSpaceInertia() == inertia))
                part->link()->setMassSpaceInertia(inertia);
        }
        // Cleared only after both bits were tested above, which gives each request a life of one
        // step.
        part->m_frameFlags = 0;
    }
    if (m_limitsModified)
        applyModifiedJointLimits();
    for (uint32_t j = 0; j < getNumJoints(); ++j)
    {
        auto* joint = getArticulationJoint(j);
        // The factor by which an implicit spring and damper resist a change within the step.
        // Damping 2, stiffness 10 and dt = 0.1 give 1 + 0.2 + 0.1 = 1.3. The external compliance
        // is lowered to it when it is higher and is not raised.
        const float c = 1.0f + joint->m_damping * dt + joint->m_stiffness * dt * dt;
        if (c < joint->m_joint->externalCompliance())
            joint->m_joint->setExternalCompliance(std::max(c, 0.001f));
    }
    // The list counts for a single step, so a set that should stay active has to be added again.
    clearCollisionSetList();
    if (m_articulation)
    {
        // Without a request since the last reset the articulation gets 0.
        const float tolerance = std::isinf(m_minRequestedSeparationTolerance) ? 0.0f : m_minRequestedSeparationTolerance;
        m_articulation->setSeparationTolerance(tolerance);
        m_articulation->setMaxProjectionIterations(uint32_t(std::max(m_maxRequestedProjectionIterations, 0)));
    }
    sweepJointMap();
}

// Reads the simulation results back and withdraws the settings that drives made for this step. A
// rig nobody holds in the scene was not simulated, so it is left alone.
void PhysicsRigPhysX3Articulation::updatePostPhysics(float dt)
{
    if (m_refCount <= 0)
        return;
    // Ends the effect of disableSleeping(), which therefore has to be repeated in each step that
    // must stay awake.
    reenableSleeping();
    // Cleared before the parts are read, so afterwards the flag tells whether this step produced
    // an invalid part.
    m_invalidPart = 0;
    for (uint32_t i = 0; i < getNumParts(); ++i)
        getArticulationPart(i)->updateFromPhysics(dt);
    for (uint32_t j = 0; j < getNumJoints(); ++j)
    {
        auto* joint = getArticulationJoint(j);
        // The link poses have changed, so getJointOrientation() must compute its value again.
        joint->m_orientationDirty = 1;
        // Joint drives last one step: without a new drive call the joint is left with its default
        // damping and no spring.
        joint->setStiffness(0.0f);
        joint->setDamping(joint->m_defaultDamping);
        joint->setInternalCompliance(1.0f);
    }
    if (m_limitsModified)
    {
        resetJointLimits();
        m_limitsModified = 0;
    }
    for (uint32_t i = 0; i < getNumParts(); ++i)
        setPartShapeValue(getArticulationPart(i), 0.0f);
}

void PhysicsRigPhysX3Articulation::resetJointDrives()
{
    // Returns the joints to their undriven state. Unlike the reset after a step, this also
    // restores the external compliance and forgets the separation requests.
    for (uint32_t j = 0; j < getNumJoints(); ++j)
    {
        auto* joint = getArticulationJoint(j);
        joint->setStiffness(0.0f);
        joint->setDamping(joint->m_defaultDamping);
        joint->m_joint->setExternalCompliance(1.0f);
        joint->m_joint->setInternalCompliance(1.0f);
    }
    // "Unset": the first request sets the tolerance, later ones lower it.
    m_maxRequestedProjectionIterations = 0;
    m_minRequestedSeparationTolerance = std::numeric_limits<float>::infinity();
}

void PhysicsRigPhysX3Articulation::requestJointSeparationParameters(int32_t iterations, float tolerance)
{
    // Requests combine to the strictest: the most iterations and the smallest tolerance win. (2,
    // 0.1) followed by (4, 0.5) gives 4 and 0.1. A request for less than one iteration is dropped
    // whole, tolerance included.
    if (iterations < 1)
        return;
    m_maxRequestedProjectionIterations = std::max(m_maxRequestedProjectionIterations, iterations);
    if (tolerance < m_minRequestedSeparationTolerance)
        m_minRequestedSeparationTolerance = tolerance;
}

void PhysicsRigPhysX3Articulation::disableSleeping()
{
    if (!m_articulation)
        return;
    const float t = m_articulation->sleepThreshold();
    // Only a positive threshold is saved; a second call would otherwise store the zero written by
    // the first and lose the real value.
    if (t > 0.0f)
        m_savedSleepThreshold = t;
    m_articulation->setSleepThreshold(0.0f);
    m_articulation->wakeUp(kWakeCounter);
}

void PhysicsRigPhysX3Articulation::reenableSleeping()
{
    // A threshold of zero is the sign that disableSleeping() was used; any other value is left as
    // it is.
    if (m_articulation && m_articulation->sleepThreshold() == 0.0f)
        m_articulation->setSleepThreshold(m_savedSleepThreshold);
}

// ---------------------------------------------------------------------------
// Scene membership and whole-rig switching

void PhysicsRigPhysX3Articulation::copyCacheToPhysics()
{
    // The links are not simulated while out of the scene, so their kit state can lag behind the
    // caches. Writing the caches through the setters first makes the articulation enter the scene
    // where the rig last stood, with its last velocities.
    for (uint32_t i = 0; i < getNumParts(); ++i)
    {
        auto* part = getArticulationPart(i);
        part->setTransform(part->getTransform());
        part->setVel(part->getVel());
        part->setAngVel(part->getAngVel());
    }
    if (m_aggregate)
        kitScene().addAggregate(*m_aggregate);
    m_inScene = 1;
}

// Adds the kinematic bodies one by one and the links through the aggregate. The links are skipped
// when they are already in the scene.
void PhysicsRigPhysX3Articulation::addToScene()
{
    for (uint32_t i = 0; i < getNumParts(); ++i)
        if (auto* body = getArticulationPart(i)->m_kinematicBody)
            kitScene().addActor(*body);
    if (!m_inScene)
        copyCacheToPhysics();
}

void PhysicsRigPhysX3Articulation::removeFromScene()
{
    if (m_articulation)
        m_articulation->wakeUp(kWakeCounter);
    // The links may already be out, since moveToPartTMsKinematically() removes them when it drives
    // all parts. The flag keeps the aggregate from being removed twice.
    if (m_inScene)
    {
        if (m_aggregate)
            kitScene().removeAggregate(*m_aggregate);
        m_inScene = 0;
    }
    for (uint32_t i = 0; i < getNumParts(); ++i)
        if (auto* body = getArticulationPart(i)->m_kinematicBody)
            kitScene().removeActor(*body);
}

void PhysicsRigPhysX3Articulation::setCollisionPair(PartPhysX3Articulation* part, bool bodyCollision,
                                                    bool linkCollision)
{
    // Body and link overlap in space, so the callers turn on one and turn off the other; with both
    // on, the part would collide twice.
    enableActorCollision(part->m_kinematicBody, bodyCollision);
    enableActorCollision(part->link(), linkCollision);
}

// Hands all parts to their kinematic bodies at unit mass and without locks. With
// moveToKinematicPos the links are also moved and brought to rest.
void PhysicsRigPhysX3Articulation::makeKinematic(bool moveToKinematicPos)
{
    for (uint32_t i = 0; i < getNumParts(); ++i)
    {
        auto* part = getArticulationPart(i);
        part->makeKinematic(true, 1.0f, false);
        setCollisionPair(part, true, false);
    }
    if (!moveToKinematicPos || getNumParts() == 0)
        return;
    const pp::Vec3 root = getArticulationPart(0)->link()->globalPose().p;
    // All links shift by the same offset, which brings the root to the rig's position and keeps
    // the pose. With the root at x = 1 and the rig at x = 4, each link moves 3 along x.
    const pp::Vec3 d = toKit(m_rigTransform.translation) - root;
    for (uint32_t i = 0; i < getNumParts(); ++i)
    {
        auto* part = getArticulationPart(i);
        pp::Transform pose = part->link()->globalPose();
        pose.p += d;
        part->link()->setGlobalPose(pose, true);
        part->link()->setLinearVelocity({}, true);
        part->link()->setAngularVelocity({}, true);
        // Keeps the resting links from falling. makeDynamic() turns gravity on again when the rig
        // has no references.
        part->link()->setActorFlag(pp::ActorFlag::DisableGravity, true);
        if (part->m_kinematicBody)
            part->m_kinematicBody->setGlobalPose(toKit(m_rigTransform), true);
    }
}

void PhysicsRigPhysX3Articulation::makeDynamic()
{
    // Links taken out by a fully kinematic drive must be back in the scene, with the cached state,
    // before they can take over.
    if (!m_inScene)
        copyCacheToPhysics();
    for (uint32_t i = 0; i < getNumParts(); ++i)
    {
        auto* part = getArticulationPart(i);
        part->makeKinematic(false, 1.0f, false);
        setCollisionPair(part, false, true);
    }
    // A kinematic drive may have turned limits off between two driven parts, so all of them are
    // enabled again.
    for (uint32_t j = 0; j < getNumJoints(); ++j)
        getArticulationJoint(j)->enableLimit(true);
    // Undoes the gravity switch of the kinematic case, which setKinematicPos() also reaches only
    // while the reference count is below one.
    if (m_refCount == 0)
        for (uint32_t i = 0; i < getNumParts(); ++i)
            getArticulationPart(i)->link()->setActorFlag(pp::ActorFlag::DisableGravity, false);
}

// Records the position and keeps the rig's rotation. The parts follow only while nobody holds the
// rig in the scene; otherwise the new position just waits for later use.
void PhysicsRigPhysX3Articulation::setKinematicPos(const QMP::Vector3& position)
{
    m_rigTransform.translation = QMP::Vector3(position.x, position.y, position.z, 0.0f);
    if (m_refCount < 1)
        makeKinematic(true);
}

QMP::Quat PhysicsRigPhysX3Articulation::getJointOrientation(uint32_t index) const
{
    auto* joint = getArticulationJoint(index);
    // Computed on demand and kept until the next updatePostPhysics() marks it stale.
    if (joint->m_orientationDirty)
    {
        const QMP::Quat p = getArticulationPart(uint32_t(joint->getParentPartIndex()))->getQuaternion();
        const QMP::Quat c = getArticulationPart(uint32_t(joint->getChildPartIndex()))->getQuaternion();
        // The child's joint frame as seen from the parent's joint frame, so the result is the
        // identity when the two line up.
        joint->m_cachedOrientation = (p * joint->m_parentFrameRotation).conjugate() * (c * joint->m_childFrameRotation);
        joint->m_orientationDirty = 0;
    }
    return joint->m_cachedOrientation;
}

void PhysicsRigPhysX3Articulation::collectPhysXObjects(KitObjectVisitor visit, void* context) const
{
    if (!visit)
        return;
    for (uint32_t m = 0; m < getNumMaterials(); ++m)
        visit(context, {"PxMaterial", m_materials[m], m_materials[m], 0});
    if (m_articulation)
        visit(context, {"PxArticulation", m_articulation, m_articulation, 0});
}

// Reports the largest distance found by the velocity drive. A part's error is renewed only when
// that drive handles it, so other parts contribute their last value. A rig without parts gives
// zero.
float PhysicsRigPhysX3Articulation::getMaxLinearDriveError() const
{
    float worst = 0.0f;
    for (uint32_t i = 0; i < getNumParts(); ++i)
        worst = std::max(worst, getArticulationPart(i)->getLinearDriveError());
    return worst;
}

// ---------------------------------------------------------------------------
// Drives

void PhysicsRigPhysX3Articulation::chooseParts(const PartChooser& chooser, uint8_t* outDriven) const
{
    for (uint32_t i = 0; i < getNumParts(); ++i)
    {
        // Without a map each part gets -1, so nothing is driven.
        const int32_t channel = chooser.m_map ? chooser.m_map->getAnimIndexFromPhysicsIndex(int32_t(i)) : -1;
        // No flag table: nothing masks the node (it is under no grouper),
        // so every mapped part is driven. A part without a channel has no
        // entry in the table.
        const bool wanted = channel >= 0 && (!chooser.m_channelFlags || (chooser.m_channelFlags[channel] & 1));
        outDriven[i] = wanted ? 1 : 0;
    }
}

bool PhysicsRigPhysX3Articulation::computeTargets(const QMP::DataBuffer* targets,
                                                  const QMP::DataBuffer* previousTargets,
                                                  const QMP::Matrix34& worldRoot,
                                                  const QMP::Matrix34* previousWorldRoot)
{
    // The target array is filled in any case; the return value says whether the previous array was
    // filled as well. Previous poses need both their buffer and their root, because a pose without
    // its root has no place in the world.
    calculateWorldPartTMs(m_targetScratch, targets, worldRoot);
    if (!previousTargets || !previousWorldRoot)
        return false;
    calculateWorldPartTMs(m_previousScratch, previousTargets, *previousWorldRoot);
    return true;
}

void PhysicsRigPhysX3Articulation::moveToTargetsKinematically(const QMP::DataBuffer* targets,
                                                              const QMP::DataBuffer* previousTargets,
                                                              const QMP::Matrix34& worldRoot,
                                                              const QMP::Matrix34* previousWorldRoot,
                                                              bool enableCollision, float massMultiplier,
                                                              bool enableConstraint, float dt,
                                                              const PartChooser& chooser)
{
    // Poses need the bound animation rig.
    if (!m_animRig || !targets)
        return;
    const bool withPrevious = computeTargets(targets, previousTargets, worldRoot, previousWorldRoot);
    chooseParts(chooser, m_drivenScratch);
    // Without previous poses a null is passed, which makes the receiving function teleport the
    // parts.
    moveToPartTMsKinematically(m_targetScratch + 1, withPrevious ? m_previousScratch + 1 : nullptr, m_drivenScratch,
                               enableCollision, massMultiplier, enableConstraint, dt);
}

void PhysicsRigPhysX3Articulation::moveToPartTMsKinematically(const QMP::Matrix34* targets,
                                                              const QMP::Matrix34* previousTargets,
                                                              const uint8_t* driven, bool enableCollision,
                                                              float massMultiplier, bool enableConstraint, float dt)
{
    // Velocity needs a start, an end and a time between them; if one is missing, the parts are
    // simply placed at their targets.
    const bool teleport = dt <= 0.0f || !previousTargets;
    bool allDriven = true;
    for (uint32_t i = 0; i < getNumParts(); ++i)
    {
        if (!driven[i])
        {
            allDriven = false;
            continue;
        }
        auto* part = getArticulationPart(i);
        part->makeKinematic(true, massMultiplier, enableConstraint);
        part->m_driven |= 1;
        // The body stands for the part now, so the link stops colliding whether or not collision
        // was asked for.
        enableActorCollision(part->link(), false);
        enableActorCollision(part->m_kinematicBody, enableCollision);
        if (teleport)
        {
            // The cache is left at the old pose on purpose, as updateFromPhysics() compares it
            // with the pose reached.
            part->moveToWithTarget(targets[i], false);
            part->setVel({});
            part->setAngVel({});
        }
        else
        {
            const QMP::Vector3 c = part->getCOMPosition();
            // Measures the animation's own motion from the previous target to this one, not the
            // distance of the part from its target. A shift of 0.05 in dt = 0.05 gives a speed of
            // 1.
            const QMP::Vector3 p = carry(previousTargets[i], targets[i], c);
            const QMP::Vector3 v = (p - c) * (1.0f / dt);
            const QMP::Quat delta = targets[i].toQuat() * previousTargets[i].toQuat().conjugate();
            const QMP::Vector3 w = rotationVector(delta) * (1.0f / dt);
            // The link starts from the previous target, and the velocity set below carries it
            // towards the new one. This call also gives the body the previous pose as its target,
            // so the real target has to be set after it.
            part->moveToWithTarget(previousTargets[i], false);
            if (part->isKinematic() && part->m_kinematicBody)
                part->m_kinematicBody->setKinematicTarget(toKit(targets[i]));
            part->setVel(v);
            part->setAngVel(w);
        }
        // Asks the next read-back to derive velocity from positions.
        part->m_velocityFromPositions = 1;
    }
    if (!allDriven)
    {
        for (uint32_t j = 0; j < getNumJoints(); ++j)
        {
            auto* joint = getArticulationJoint(j);
            // Both ends follow animation, so the joint has nothing to solve. Limits go off and
            // both compliances drop to 0.1, which keeps it from working against a pose outside its
            // range.
            if (getArticulationPart(uint32_t(joint->getParentPartIndex()))->isKinematic() &&
                getArticulationPart(uint32_t(joint->getChildPartIndex()))->isKinematic())
            {
                joint->enableLimit(false);
                joint->setExternalCompliance(0.1f);
                joint->setInternalCompliance(0.1f);
            }
        }
    }
    else if (m_inScene)
    {
        // Only the kinematic bodies stay in the scene.
        if (m_aggregate)
            kitScene().removeAggregate(*m_aggregate);
        m_inScene = 0;
    }
}

void PhysicsRigPhysX3Articulation::driveToTargetsByVelocity(
    const QMP::DataBuffer* targets, const QMP::DataBuffer* previousTargets, const QMP::Matrix34& worldRoot,
    const QMP::Matrix34* previousWorldRoot, bool enableCollision, bool enableJointLimits, bool preserveMomentum,
    float externalJointCompliance, float gravityCompensation, float dt, float strength, float maxLinearAcceleration,
    float maxAngularAcceleration, const PartChooser& chooser)
{
    if (!m_animRig || !targets)
        return;
    chooseParts(chooser, m_drivenScratch);
    const QMP::Matrix34* previous = nullptr;
    // At negligible strength the poses are not computed and the scratch targets hold old data.
    // That does no harm, because driveToPartTMsByVelocity() returns before reading them.
    if (strength > 1e-7f && computeTargets(targets, previousTargets, worldRoot, previousWorldRoot))
        previous = m_previousScratch + 1;
    driveToPartTMsByVelocity(m_targetScratch + 1, previous, m_drivenScratch, enableCollision, enableJointLimits,
                             preserveMomentum, externalJointCompliance, gravityCompensation, dt, strength,
                             maxLinearAcceleration, maxAngularAcceleration);
}

namespace {

// The velocity law shared by the linear and angular drives: the desired
// velocity e / dt, with the approach along the error direction limited once
// the part already moves towards the target faster than the target does.
QMP::Vector3 limitedApproach(const QMP::Vector3& e, const QMP::Vector3& targetMotion, const QMP::Vector3& current,
                             float accelerationTimesStrength, float dt)
{
    // Starts from the velocity that would close the whole error within one step.
    QMP::Vector3 desired = e * (1.0f / dt);
    const float length = e.magnitude();
    // With no error any direction will do. The length is then zero, so the limit below comes down
    // to the target's own speed.
    const QMP::Vector3 u = length > 0.0f ? e * (1.0f / length) : QMP::Vector3(1.0f, 0.0f, 0.0f);
    const float a = (targetMotion * (1.0f / dt)).dot(u);
    const float b = current.dot(u);
    if (b > a)
    {
        // length / (b - a) is the time left until the part arrives, and the limit can shed that
        // much speed in it. With an error of 1, a resting target, a speed of 4 and a limit of 4,
        // the time is 0.25 and the allowed speed 1. The wish of 10 at dt = 0.1 is therefore cut to
        // 1 along the error, and motion across it is kept.
        const float aPrime = a + accelerationTimesStrength * length / (b - a);
        if (b > aPrime)
            desired = desired + u * (aPrime - desired.dot(u));
    }
    return desired;
}

QMP::Vector3 clampLength(const QMP::Vector3& v, float limit)
{
    const float length = v.magnitude();
    // Shortens without turning: (3, 4, 0) with a limit of 1 becomes (0.6, 0.8, 0). The second test
    // avoids dividing by zero.
    return length > limit && length > 0.0f ? v * (limit / length) : v;
}

} // namespace

void PhysicsRigPhysX3Articulation::driveToPartTMsByVelocity(
    const QMP::Matrix34* targets, const QMP::Matrix34* previousTargets, const uint8_t* driven, bool enableCollision,
    bool enableJointLimits, bool preserveMomentum, float externalJointCompliance, float gravityCompensation, float dt,
    float strength, float maxLinearAcceleration, float maxAngularAcceleration)
{
    // First sets the mode, collision and joints of the driven parts, which happens at any
    // strength, and then changes their velocities. The targets are read only in the second half.
    const uint32_t numParts = getNumParts();
    for (uint32_t i = 0; i < numParts; ++i)
    {
        if (!driven[i])
            continue;
        auto* part = getArticulationPart(i);
        part->makeKinematic(false, 1.0f, false);
        // Set after makeKinematic(), which clears the bit when it makes a part dynamic.
        part->m_driven |= 1;
        enableActorCollision(part->link(), enableCollision);
        enableActorCollision(part->m_kinematicBody, false);
        if (i > 0)
        {
            // The joint above part i is joint i - 1; the root has none. Limits are changed only
            // where the parent is driven too, so joints at the edge of the driven region keep
            // their setting.
            auto* joint = getArticulationJoint(i - 1);
            joint->setExternalCompliance(std::max(externalJointCompliance, 0.001f));
            if (driven[uint32_t(part->m_parentIndex)])
                joint->enableLimit(enableJointLimits);
        }
    }
    if (strength <= 1e-7f)
        return;
    const QMP::Vector3 g = m_sceneX3->getGravity();
    // Subtracted from the velocity below to offset what gravity adds during the step. With g =
    // -9.8, dt = 0.1 and both factors at 1 the term is -0.98, so the part gains 0.98 upwards.
    const QMP::Vector3 gravityTerm = g * (strength * dt * gravityCompensation);
    // The accelerations become the largest velocity change in one step: 10 at full strength and dt
    // = 0.1 allows a change of 1.
    const float linearLimit = maxLinearAcceleration * strength * dt;
    const float angularLimit = maxAngularAcceleration * strength * dt;
    // Without previous poses the target counts as standing still.
    const QMP::Matrix34* before = previousTargets ? previousTargets : targets;

    QMP::Vector3 momentumBefore;
    float drivenMass = 0.0f;
    if (preserveMomentum)
        for (uint32_t i = 0; i < numParts; ++i)
            if (driven[i])
            {
                auto* part = getArticulationPart(i);
                // The momentum has to be summed before any velocity is changed, as it is the
                // figure restored at the end.
                momentumBefore = momentumBefore + part->getVel() * part->getMass();
                drivenMass += part->getMass();
            }

    if (dt > 0.0f)
        for (uint32_t i = 0; i < numParts; ++i)
        {
            if (!driven[i])
                continue;
            auto* part = getArticulationPart(i);
            const QMP::Vector3 c = part->getCOMPosition();
            const QMP::Matrix34& cached = part->m_transform;
            // The error is taken at the centre of mass, so a turn of the part adds to it when the
            // centre lies away from the part's origin.
            const QMP::Vector3 e = carry(cached, targets[i], c) - c;
            part->m_linearDriveError = e.magnitude();
            const QMP::Vector3 orientationError =
                rotationVector(targets[i].toQuat() * cached.toQuat().conjugate());
            part->m_angularDriveError = orientationError.magnitude();
            const QMP::Vector3 targetMotion = carry(before[i], targets[i], c) - c;
            const QMP::Vector3 targetRotation = rotationVector(targets[i].toQuat() * before[i].toQuat().conjugate());

            // A negative limit means unlimited: the part gets the velocity that reaches the target
            // in one step, without gravity compensation.
            if (maxLinearAcceleration * strength < 0.0f)
                part->setVel(e * (1.0f / dt));
            else
            {
                const QMP::Vector3 v0 = part->getVel();
                const QMP::Vector3 vd =
                    limitedApproach(e, targetMotion, v0, maxLinearAcceleration * strength, dt);
                // Moves the present velocity towards the desired one by no more than the limit.
                // From 0 with a desired 5 and a limit of 1, the result is 1 before gravity
                // compensation.
                part->setVel(v0 + clampLength(vd - v0, linearLimit) - gravityTerm);
            }
            if (maxAngularAcceleration * strength < 0.0f)
                part->setAngVel(orientationError * (1.0f / dt));
            else
            {
                const QMP::Vector3 w0 = part->getAngVel();
                const QMP::Vector3 wd = limitedApproach(orientationError, targetRotation, w0,
                                                        maxAngularAcceleration * strength, dt);
                // Same rule as for the linear part, without a gravity term, since gravity does not
                // turn a part about its centre of mass.
                part->setAngVel(w0 + clampLength(wd - w0, angularLimit));
            }
        }

    if (preserveMomentum && drivenMass > 0.0f)
    {
        QMP::Vector3 momentumAfter;
        for (uint32_t i = 0; i < numParts; ++i)
            if (driven[i])
                momentumAfter = momentumAfter + getArticulationPart(i)->getVel() * getArticulationPart(i)->getMass();
        // Adds one common velocity to the driven parts, which restores their total momentum and
        // leaves their motion relative to each other as driven. For masses 1 and 3 with momentum 4
        // before and 8 after, the correction is -1 each.
        const QMP::Vector3 correction = (momentumBefore - momentumAfter) * (1.0f / drivenMass);
        for (uint32_t i = 0; i < numParts; ++i)
            if (driven[i])
                getArticulationPart(i)->setVel(getArticulationPart(i)->getVel() + correction);
    }
}

void PhysicsRigPhysX3Articulation::driveJointsToTargets(const QMP::DataBuffer* targets, float strengthMultiplier,
                                                        float dampingMultiplier, float internalCompliance,
                                                        float externalCompliance, bool enableLimits,
                                                        const PartChooser& chooser, float limitClampParameter)
{
    if (!m_animRig || !targets)
        return;
    chooseParts(chooser, m_drivenScratch);
    // The rig's own transform serves as the root. The joint drive uses only rotations between
    // parts, so the choice of root has no effect on it.
    calculateWorldPartTMs(m_targetScratch, targets, m_rigTransform);
    // A negative parameter turns the clamping off.
    if (limitClampParameter >= 0.0f)
    {
        // Clamp each child's orientation relative to its parent, then carry
        // the clamped rotation back into the world transform.
        for (uint32_t j = 0; j < getNumJoints(); ++j)
        {
            auto* joint = getArticulationJoint(j);
            QMP::Matrix34& child = m_targetScratch[joint->getChildPartIndex() + 1];
            // Parents come before children in joint order, so this rotation is already clamped.
            // The child's relative rotation is measured against the corrected parent, and the
            // child takes up what the parent lost as far as its own limits allow.
            const QMP::Quat parentQ = m_targetScratch[joint->getParentPartIndex() + 1].toQuat();
            QMP::Quat q = parentQ.conjugate() * child.toQuat();
            joint->clampToLimits(q, limitClampParameter, nullptr);
            const QMP::Vector3 t = child.translation;
            child = QMP::Matrix34::createFromQuat(parentQ * q, t);
        }
    }
    driveJointsToPartTMs(m_targetScratch + 1, m_drivenScratch, strengthMultiplier, dampingMultiplier,
                         internalCompliance, externalCompliance, enableLimits);
}

void PhysicsRigPhysX3Articulation::driveJointsToPartTMs(const QMP::Matrix34* targets, const uint8_t* driven,
                                                        float strengthMultiplier, float dampingMultiplier,
                                                        float internalCompliance, float externalCompliance,
                                                        bool enableLimits)
{
    // Both compliances get the 0.001 floor here, because setInternalCompliance() applies none.
    const float ci = std::max(internalCompliance, 0.001f);
    const float ce = std::max(externalCompliance, 0.001f);
    for (uint32_t j = 0; j < getNumJoints(); ++j)
    {
        auto* joint = getArticulationJoint(j);
        const uint32_t childIndex = uint32_t(joint->getChildPartIndex());
        // The child alone decides whether its joint is driven; the parent may be kinematic or
        // undriven.
        if (!driven[childIndex])
            continue;
        auto* child = getArticulationPart(childIndex);
        child->makeKinematic(false, 1.0f, false);
        child->m_driven &= ~1u;
        // These factors scale the joint's own defaults and hold for one step, after which
        // updatePostPhysics() takes them back.
        joint->setStiffness(joint->m_defaultStiffness * strengthMultiplier);
        joint->setDamping(joint->m_defaultDamping * dampingMultiplier);
        joint->setInternalCompliance(ci);
        joint->setExternalCompliance(ce);
        joint->enableLimit(enableLimits);
        // With hardly any spring the target has no influence, so the last one is left in place.
        if (strengthMultiplier >= 1e-7f)
        {
            const QMP::Quat parentQ = targets[joint->getParentPartIndex()].toQuat();
            const QMP::Quat q = parentQ.conjugate() * targets[childIndex].toQuat();
            // Turns the rotation between the two parts into one between their joint frames, the
            // same quantity getJointOrientation() returns. When the simulated parts match the
            // targets, the two values are equal.
            joint->setDriveTargetOrientation(joint->m_parentFrameRotation.conjugate() * q *
                                             joint->m_childFrameRotation);
        }
    }
}

void PhysicsRigPhysX3Articulation::setJointTargetOrientation(uint32_t index, const QMP::Quat& q,
                                                             bool makeChildDynamic)
{
    // q must already be relative to the joint frames, as no conversion takes place. The spring
    // follows it only as far as the joint's stiffness allows.
    auto* joint = getArticulationJoint(index);
    // A kinematic child follows its body and would not answer to the joint's spring.
    if (makeChildDynamic)
    {
        auto* child = getArticulationPart(uint32_t(joint->getChildPartIndex()));
        child->makeKinematic(false, 1.0f, false);
        child->m_driven &= ~1u;
    }
    joint->m_joint->setTargetOrientation(toKit(q));
}

// ---------------------------------------------------------------------------
// Impulses

namespace {

// The inverse of the rotation part of m (zero when singular).
QMP::Matrix34 inverted(const QMP::Matrix34& m)
{
    QMP::Matrix34 out = m;
    out.translation = {};
    // A tensor without an inverse becomes zero, so the rig takes no spin from an impulse instead
    // of infinite values.
    if (!out.invert3x3())
    {
        out.xAxis = out.yAxis = out.zAxis = {};
    }
    return out;
}

// Turns a direction and leaves out the translation; w is cleared as in transformPoint().
QMP::Vector3 rotateBy(const QMP::Matrix34& m, const QMP::Vector3& v)
{
    QMP::Vector3 out = v;
    m.rotateVector(out);
    out.w = 0.0f;
    return out;
}

} // namespace

void PhysicsRigPhysX3Articulation::receiveImpulse(int32_t partIndex, const QMP::Vector3& position,
                                                  const QMP::Vector3& direction, float localMagnitude,
                                                  float localAngularMultiplier, float localMassExponent,
                                                  float fullBodyMagnitude, float fullBodyAngularMultiplier,
                                                  float fullBodyLinearMultiplier, float fullBodyMassExponent,
                                                  bool positionInWorldSpace, bool directionInWorldSpace,
                                                  bool velocityChange)
{
    const uint32_t numParts = getNumParts();
    if (numParts == 0)
        return;
    // An index outside the parts is accepted: the local impulse is then left out and the full-body
    // one acts without a lever arm, so it causes no spin.
    const bool validPart = partIndex >= 0 && uint32_t(partIndex) < numParts;
    QMP::Vector3 p = position;
    QMP::Vector3 d = direction;
    auto* part = validPart ? getArticulationPart(uint32_t(partIndex)) : nullptr;
    if (part)
    {
        // A local position is an offset from the part's centre of mass in the part's own axes.
        if (!positionInWorldSpace)
            p = rotateVectorByActorPose(part->link(), position) + getActorCOMPos(part->link());
        if (!directionInWorldSpace)
            d = rotateVectorByActorPose(part->link(), direction);
    }
    const float totalMass = calculateMass();
    const float meanMass = totalMass / float(numParts);

    if (part && localMagnitude != 0.0f && meanMass > 0.0f)
    {
        // Scales the hit by the part's share of the mean mass. A part of 2 with a mean of 4 gets
        // half at exponent 1, a quarter at exponent 2 and the full hit at exponent 0.
        const QMP::Vector3 j = d * (localMagnitude * std::pow(part->getMass() / meanMass, localMassExponent));
        if (!velocityChange)
            applyImpulseAtPosition(part->link(), j, p, localAngularMultiplier);
        else
            applyVelocityChangeAtPosition(part->link(), j, p, 1.0f);
    }

    if (fullBodyMagnitude != 0.0f && totalMass > 0.0f)
    {
        // The rig is treated as one rigid body about its common centre of mass, and the resulting
        // motion is then handed out to the links.
        const QMP::Matrix34 inverseInertia = inverted(calculateInertiaTensor());
        const QMP::Vector3 centre = calculateCOMPosition();
        const QMP::Vector3 r = part ? p - centre : QMP::Vector3{};
        QMP::Vector3 j = d * fullBodyMagnitude;
        if (velocityChange)
        {
            // The speed gained at the hit point for a unit impulse along d, from translation and
            // spin together. Dividing by it makes the magnitude a velocity change there: for a
            // unit d through the centre and a mass of 50 it is 0.02, so a magnitude of 2 becomes
            // an impulse of 100.
            const float denominator =
                1.0f / totalMass + d.dot(rotateBy(inverseInertia, r.cross(d)).cross(r));
            if (denominator != 0.0f)
                j = j * (1.0f / denominator);
        }
        const QMP::Vector3 omega = rotateBy(inverseInertia, r.cross(j)) * fullBodyAngularMultiplier;
        const QMP::Vector3 v = j * (fullBodyLinearMultiplier / totalMass);
        for (uint32_t i = 0; i < numParts; ++i)
        {
            auto* each = getArticulationPart(i);
            if (!each->link())
                continue;
            // Weights each part by its share of the mean mass; exponent 0 treats all parts alike.
            const float w = meanMass > 0.0f ? std::pow(each->getMass() / meanMass, fullBodyMassExponent) : 1.0f;
            each->link()->addTorque(toKit(omega * w), pp::ForceMode::VelocityChange, true);
            // A link gets the velocity the rigid rig would have at the link's centre of mass, so
            // with equal weights the rig moves as one piece. The velocity-change mode ignores
            // mass, which the division by the total mass has already covered.
            each->link()->addForce(toKit((v + omega.cross(each->getCOMPosition() - centre)) * w),
                                   pp::ForceMode::VelocityChange, true);
        }
    }
}

} // namespace KR
