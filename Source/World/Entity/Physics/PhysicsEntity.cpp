/*
 * Turns the bodies a blueprint build delivers into records and serves the lookups, moves and tags
 * made on them. The builder calls CreateActor, then CreateJoint; each record is a separate heap
 * object, so user data, bound matrices and record pointers stay valid while the vectors grow,
 * until the destructor. Poses are read live from the actors, except the world matrices, which
 * change only in UpdateSubInstanceTransforms, and the reach box, which is rebuilt on demand after
 * the moved hook or a new actor drops it.
 */
#include "Entity/Physics/PhysicsEntity.h"

#include "GrabbableSet.h"

#include "platform/physics/Joints.h"
#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pp = platform::physics;

namespace {

// A plain counter without a lock, which relies on the main thread rule of this component.
int32_t g_nextLocatorId = 0;

// At most this many shapes of one actor are tagged.
constexpr uint32_t kMaxTaggedShapes = 32;

// Each copy draws a fresh id, so one blueprint locator copied into two records is told apart by id
// although every other field is equal.
std::unique_ptr<PhysicsLocatorRecord> CopyLocator(const PhysicsLocator& locator)
{
    auto record = std::make_unique<PhysicsLocatorRecord>();
    record->name = locator.name;
    record->identity = locator.identity;
    record->flags = locator.flags;
    std::copy(std::begin(locator.position), std::end(locator.position), record->position);
    record->radius = locator.radius;
    record->priority = locator.priority;
    record->exclusion = locator.exclusion;
    record->id = PhysicsEntity::NextLocatorId();
    return record;
}

// The owner is the address of a blueprint, used as a key: the actor's blueprint selects the
// actor's locators, a shape's blueprint those of that shape. Without a set nothing is appended.
void CopyLocators(const PhysicsLocatorSet* set, const void* owner,
                  std::vector<std::unique_ptr<PhysicsLocatorRecord>>& out)
{
    if (!set)
        return;
    std::vector<const PhysicsLocator*> locators;
    set->GetFor(owner, locators);
    for (const PhysicsLocator* locator : locators)
        out.push_back(CopyLocator(*locator));
}

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b) {
        if (Lower(*a) != Lower(*b))
            return false;
    }
    // The loop stops when either string ends, so the strings are equal only if both stand at their
    // terminator here. "Lid" against "Lid2" compares 0 with '2' and fails.
    return *a == *b;
}

// `name` equals the record's name, or the record's name is `prefix` + `name`
// (letters a-z in either case).
bool MatchesWithPrefix(const char* recordName, const char* prefix, const char* name)
{
    if (EqualsIgnoringCase(recordName, name))
        return true;
    const char* text = recordName;
    // With the record name "COL_Lid", the prefix "COL_" and the name "lid", the text moves four
    // letters on and leaves "Lid" to compare. A record name shorter than the prefix fails at its
    // own terminator, so the walk never runs past its end.
    for (; *prefix; ++prefix, ++text) {
        if (Lower(*text) != Lower(*prefix))
            return false;
    }
    return EqualsIgnoringCase(text, name);
}

pp::Transform ActorPose(const PhysicsActorRecord& record)
{
    return record.actor ? record.actor->globalPose() : pp::Transform();
}

} // namespace

PhysicsMatrix PhysicsMatrix::FromTransform(const pp::Transform& transform)
{
    PhysicsMatrix matrix;
    // The rows are the actor's rotated unit axes, which suits row vectors multiplied from the
    // left. A quarter turn about z takes x to y, so row 0 becomes 0, 1, 0, 0.
    const pp::Vec3 axes[3] = {transform.q.rotate({1, 0, 0}), transform.q.rotate({0, 1, 0}),
                              transform.q.rotate({0, 0, 1})};
    for (int row = 0; row < 3; ++row) {
        matrix.m[row][0] = axes[row].x;
        matrix.m[row][1] = axes[row].y;
        matrix.m[row][2] = axes[row].z;
        matrix.m[row][3] = 0.0f;
    }
    matrix.m[3][0] = transform.p.x;
    matrix.m[3][1] = transform.p.y;
    matrix.m[3][2] = transform.p.z;
    matrix.m[3][3] = 1.0f;
    return matrix;
}

void PhysicsShapeRecord::SetGrabbable(bool on)
{
    // Keeps calls balanced: a shape is never inserted twice, nor removed without a record.
    if (on == IsGrabbable())
        return;
    if (on) {
        uint32_t* record = GrabbableSet::CreateRecord();
        // The pointer kept is the one Insert returns. When no record can be made the field stays
        // null, so the shape still reads as not grabbable and a later call tries again.
        if (record)
            grabbable = GrabbableSet::Insert(record, shape);
        return;
    }
    GrabbableSet::Remove(grabbable, shape);
    grabbable = nullptr;
}

int32_t PhysicsEntity::NextLocatorId()
{
    return g_nextLocatorId++;
}

PhysicsEntity::PhysicsEntity(Entity* owner) : m_owner(owner) {}

PhysicsEntity::~PhysicsEntity()
{
    // Joints go first because they refer to the actors released below.
    for (std::unique_ptr<PhysicsJointRecord>& joint : m_joints) {
        if (joint->joint)
            joint->joint->release();
    }
    m_joints.clear();
    m_rootJoint = nullptr;
    for (std::unique_ptr<PhysicsActorRecord>& record : m_actors) {
        // The grabbable set is keyed by the shapes: leave it before they go.
        for (std::unique_ptr<PhysicsShapeRecord>& shape : record->shapes)
            shape->SetGrabbable(false);
        if (record->actor) {
            if (pp::Scene* scene = record->actor->scene())
                scene->removeActor(*record->actor);
            // Cleared before the release, so whoever still reaches the actor is not led to a
            // record about to be freed; OnActorMoved takes null as not an entity's.
            record->actor->userData = nullptr;
            record->actor->release();
        }
        record->shapes.clear();
        record->locators.clear();
    }
    m_actors.clear();
    m_root = nullptr;
    m_soleActor = nullptr;
    m_reachKept = false;
}

// Keeps pointers to the blueprint and its shape blueprints, so these must outlive the entity. The
// actor becomes this entity's to release in the destructor.
void PhysicsEntity::CreateActor(const PhysicsActorBlueprint& blueprint, const char* name, pp::RigidActor& actor,
                                std::span<pp::Shape* const> shapes, bool touchable, const PhysicsLocatorSet* locators)
{
    auto record = std::make_unique<PhysicsActorRecord>();
    record->blueprint = &blueprint;
    record->actor = &actor;
    record->entity = this;
    record->touchable = touchable;
    record->name.AssignCString(name ? name : "");
    // The record's address does not change when its unique_ptr moves into the list below, so it
    // can be stored before the move.
    actor.userData = record.get();
    actor.setName(record->name.CStr());
    // Only the actor's cached matrix is filled here. Those of its shapes stay the identity until
    // UpdateSubInstanceTransforms runs.
    record->worldMatrix = PhysicsMatrix::FromTransform(actor.globalPose());
    CopyLocators(locators, &blueprint, record->locators);

    const bool dynamic = blueprint.density > 0.0f;
    // Shapes pair with their blueprints by index, up to the shorter list. A null slot is skipped
    // but still counts, which keeps the later pairs aligned.
    for (size_t i = 0; i < blueprint.shapes.size() && i < shapes.size(); ++i) {
        pp::Shape* shape = shapes[i];
        if (!shape)
            continue; // left out by the build
        const PhysicsShapeBlueprint& shapeBlueprint = *blueprint.shapes[i];
        auto shapeRecord = std::make_unique<PhysicsShapeRecord>();
        shapeRecord->blueprint = &shapeBlueprint;
        shapeRecord->shape = shape;
        shapeRecord->actor = record.get();
        shapeRecord->localPose = pp::Transform(shapeBlueprint.position, shapeBlueprint.rotation);
        shapeRecord->name.AssignCString(shapeBlueprint.GetName());
        shape->userData = shapeRecord.get();
        shape->setName(shapeRecord->name.CStr());
        shapeRecord->audio.AddAudioEvents(shapeBlueprint.audio);
        CopyLocators(locators, &shapeBlueprint, shapeRecord->locators);

        pp::FilterData filter;
        const char* shapeName = shapeBlueprint.GetName();
        // The word may stand anywhere in the name, but only in these two spellings. This bit
        // follows the name alone and is separate from membership of the grabbable set, which is
        // decided further down.
        filter.word0 = std::strstr(shapeName, "Grabbable") || std::strstr(shapeName, "grabbable") ? 0u : kNotGrabbableBit;
        // A dynamic shape with this flag and no such word in its name ends with word 0 at
        // 0x8000004, a static one at 0x8000002.
        if (blueprint.somatraEnabled)
            filter.word0 |= dynamic ? 4u : 2u;
        // Word 1 becomes 0x29 for a dynamic actor that may not be walked on and 1 for every other.
        if (!blueprint.walkableOn && dynamic)
            filter.word1 |= kNotWalkableBits;
        filter.word1 |= 1u;
        shape->setSimulationFilterData(filter);
        shape->setQueryFilterData(filter);
        if (blueprint.somatraEnabled)
            shapeRecord->SetGrabbable(true);
        record->shapes.push_back(std::move(shapeRecord));
    }
    // The first actor created is the root for the entity's whole life, so the order in which the
    // builder delivers actors matters.
    if (!m_root)
        m_root = record.get();
    m_actors.push_back(std::move(record));
    // The second actor sets this back to null, which sends the reach query to the loop over all
    // records.
    m_soleActor = m_actors.size() == 1 ? &actor : nullptr;
    m_hasLink = m_hasLink || actor.kind() == pp::ActorKind::Link;
    // The kept box does not include the new actor yet.
    m_reachKept = false;
    // Kept reach boxes hear of every move the physics layer makes.
    static const bool hooked = (pp::setActorMovedHook(&OnActorMoved), true);
    (void)hooked;
}

void PhysicsEntity::CreateJoint(const PhysicsJointBlueprint& blueprint, pp::D6Joint& joint)
{
    auto record = std::make_unique<PhysicsJointRecord>();
    record->joint = &joint;
    record->blueprint = &blueprint;
    pp::RigidActor* first = nullptr;
    pp::RigidActor* second = nullptr;
    joint.actors(first, second);
    // The root joint is the first one whose first actor is null and whose second is the root's
    // actor. The root must exist by then, so actors have to be created before joints.
    if (!m_rootJoint && !first && m_root && second == m_root->actor)
        m_rootJoint = record.get();
    m_joints.push_back(std::move(record));
}

bool PhysicsEntity::AnyOfFirstActors(size_t first, bool (*test)(const platform::physics::Actor*)) const
{
    // Asking for more actors than there are tests them all.
    const size_t count = std::min(first, m_actors.size());
    for (size_t i = 0; i < count; ++i)
        if (m_actors[i] && m_actors[i]->actor && test(m_actors[i]->actor))
            return true;
    return false;
}

PhysicsActorRecord* PhysicsEntity::FindActorRecord(const char* name) const
{
    if (!name)
        return nullptr;
    for (const auto& record : m_actors) {
        if (std::strcmp(record->name.CStr(), name) == 0)
            return record.get();
    }
    return nullptr;
}

pp::RigidActor* PhysicsEntity::FindActorByName(const char* name) const
{
    const PhysicsActorRecord* record = FindActorRecord(name);
    return record ? record->actor : nullptr;
}

PhysicsJointRecord* PhysicsEntity::FindJointRecord(const char* name) const
{
    if (!name)
        return nullptr;
    for (const auto& record : m_joints) {
        // Joint records hold no name of their own; the blueprint's is compared, and a record
        // without a blueprint is passed over.
        if (record->blueprint && std::strcmp(record->blueprint->name.CStr(), name) == 0)
            return record.get();
    }
    return nullptr;
}

pp::Joint* PhysicsEntity::FindJointByName(const char* name) const
{
    const PhysicsJointRecord* record = FindJointRecord(name);
    return record ? record->joint : nullptr;
}

PhysicsShapeRecord* PhysicsEntity::FindShapeByActorName(const char* shapeName, const char* actorName) const
{
    if (!shapeName)
        return nullptr;
    for (const auto& actor : m_actors) {
        // A null actor name searches every actor. With a name given, the search goes on to later
        // actors of the same name when the first has no such shape.
        if (actorName && std::strcmp(actor->name.CStr(), actorName) != 0)
            continue;
        for (const auto& shape : actor->shapes) {
            if (std::strcmp(shape->name.CStr(), shapeName) == 0)
                return shape.get();
        }
    }
    return nullptr;
}

pp::RigidActor* PhysicsEntity::GetRootActor() const
{
    return m_root ? m_root->actor : nullptr;
}

pp::Transform PhysicsEntity::GetActorPose(const PhysicsActorRecord& actor)
{
    return ActorPose(actor);
}

pp::Vec3 PhysicsEntity::GetRootPosition() const
{
    return m_root ? ActorPose(*m_root).p : pp::Vec3();
}

pp::Quat PhysicsEntity::GetRootOrientation() const
{
    return m_root ? ActorPose(*m_root).q : pp::Quat();
}

// Moves the root actor alone; the others stay where they are. MoveBy is the call that shifts the
// whole entity.
void PhysicsEntity::SetRootPosition(const pp::Vec3& position)
{
    if (!m_root || !m_root->actor)
        return;
    pp::Transform pose = m_root->actor->globalPose();
    pose.p = position;
    m_root->actor->setGlobalPose(pose, true);
}

void PhysicsEntity::SetRootOrientation(const pp::Quat& rotation)
{
    if (!m_root || !m_root->actor)
        return;
    pp::Transform pose = m_root->actor->globalPose();
    pose.q = rotation;
    m_root->actor->setGlobalPose(pose, true);
}

// Every movable actor gets the same offset, so their positions relative to each other, and with
// them the joints between them, are kept.
void PhysicsEntity::MoveBy(const pp::Vec3& offset)
{
    for (const auto& record : m_actors) {
        if (!record->actor || record->actor->kind() == pp::ActorKind::Static)
            continue;
        pp::Transform pose = record->actor->globalPose();
        pose.p += offset;
        record->actor->setGlobalPose(pose, true);
    }
}

PhysicsMatrix PhysicsEntity::GetWorldMatrix(const PhysicsShapeRecord& shape) const
{
    const pp::Transform actorPose = shape.actor ? ActorPose(*shape.actor) : pp::Transform();
    // The live local pose wins, since it may have changed after the build; the copy taken from the
    // blueprint serves only when there is no shape.
    const pp::Transform local = shape.shape ? shape.shape->localPose() : shape.localPose;
    return PhysicsMatrix::FromTransform(actorPose * local);
}

pp::Vec3 PhysicsEntity::GetWorldPosition(const PhysicsShapeRecord& shape) const
{
    const PhysicsMatrix matrix = GetWorldMatrix(shape);
    // The translation is in the fourth row, not the fourth column.
    return {matrix.m[3][0], matrix.m[3][1], matrix.m[3][2]};
}

void PhysicsEntity::GetShapeWorldMatrix(const char* shapeName, PhysicsMatrix& out, const char* actorName) const
{
    if (const PhysicsShapeRecord* shape = FindShapeByActorName(shapeName, actorName))
        out = GetWorldMatrix(*shape);
}

pp::Vec3 PhysicsEntity::TransformLocalPoint(const PhysicsActorRecord& actor, const PhysicsLocatorRecord& locator) const
{
    // The fourth component of the locator's position is not used.
    return ActorPose(actor).transform({locator.position[0], locator.position[1], locator.position[2]});
}

pp::Vec3 PhysicsEntity::LocatorWorldPosition(const PhysicsShapeRecord& shape,
                                             const PhysicsLocatorRecord& locator) const
{
    const pp::Transform actorPose = shape.actor ? ActorPose(*shape.actor) : pp::Transform();
    const pp::Transform local = shape.shape ? shape.shape->localPose() : shape.localPose;
    // The local pose applies first, then the actor's. Without rotation, a locator at (0, 0, 1) on
    // a shape at (0, 2, 0) of an actor at (10, 0, 0) lands at (10, 2, 1).
    return (actorPose * local).transform({locator.position[0], locator.position[1], locator.position[2]});
}

void PhysicsEntity::GetShapeExtents(const pp::Shape& shape, pp::Vec3& out)
{
    const pp::Geometry geometry = shape.geometry();
    if (const auto* sphere = std::get_if<pp::SphereGeometry>(&geometry))
        out = {sphere->radius, sphere->radius, sphere->radius};
    else if (const auto* capsule = std::get_if<pp::CapsuleGeometry>(&geometry))
        out = {capsule->radius, capsule->halfHeight, capsule->radius};
    else if (const auto* box = std::get_if<pp::BoxGeometry>(&geometry))
        out = box->halfExtents;
    else if (std::holds_alternative<pp::ConvexMeshGeometry>(geometry) ||
             std::holds_alternative<pp::TriangleMeshGeometry>(geometry)) {
        // Meshes have no extents of their own, so their box is measured at the identity pose. A
        // side from -1 to 3 gives 2; that the box is centred on 1 is not reported.
        const pp::Bounds bounds = pp::geometryBounds(geometry, pp::Transform());
        out = (bounds.maximum - bounds.minimum) * 0.5f;
    }
}

void PhysicsEntity::GetWorldBounds(pp::Vec3& outCentre, pp::Vec3& outSize) const
{
    // The limits start inverted, so the first actor's bounds replace them. Actors spanning x from
    // 0 to 2 and from 5 to 6 give a centre of 3 and a size of 6.
    pp::Vec3 minimum{1.0e8f, 1.0e8f, 1.0e8f};
    pp::Vec3 maximum{-1.0e8f, -1.0e8f, -1.0e8f};
    for (const auto& record : m_actors) {
        if (!record->actor)
            continue;
        const pp::Bounds bounds = record->actor->worldBounds();
        minimum = {std::min(minimum.x, bounds.minimum.x), std::min(minimum.y, bounds.minimum.y),
                   std::min(minimum.z, bounds.minimum.z)};
        maximum = {std::max(maximum.x, bounds.maximum.x), std::max(maximum.y, bounds.maximum.y),
                   std::max(maximum.z, bounds.maximum.z)};
    }
    outCentre = (minimum + maximum) * 0.5f;
    outSize = maximum - minimum;
}

// The hook is one for the whole process and hears of every actor, so the owning entity is found
// through the user data. It only drops the flag: many moves between two queries cost a single
// rebuild.
void PhysicsEntity::OnActorMoved(pp::RigidActor& actor)
{
    // Only the records put their actors' user data there (and a record
    // names its actor): anything else is not an entity's.
    const auto* record = static_cast<const PhysicsActorRecord*>(actor.userData);
    if (record && record->actor == &actor && record->entity)
        record->entity->m_reachKept = false;
}

// Reached from GetReachBounds when no box is kept. The reference returned is to the member itself,
// so the next refresh changes what an earlier caller still holds; copy the box to keep it.
const pp::Bounds& PhysicsEntity::RefreshReachBounds() const
{
    if (m_soleActor) {
        // Most objects are one body: no record is visited.
        m_reach = m_soleActor->reachBounds();
        // With an articulation link present the flag stays false, and each query measures again.
        m_reachKept = !m_hasLink;
        return m_reach;
    }
    pp::Vec3 minimum{1.0e8f, 1.0e8f, 1.0e8f};
    pp::Vec3 maximum{-1.0e8f, -1.0e8f, -1.0e8f};
    for (const auto& record : m_actors) {
        if (!record->actor)
            continue;
        const pp::Bounds b = record->actor->reachBounds();
        minimum = {std::min(minimum.x, b.minimum.x), std::min(minimum.y, b.minimum.y),
                   std::min(minimum.z, b.minimum.z)};
        maximum = {std::max(maximum.x, b.maximum.x), std::max(maximum.y, b.maximum.y),
                   std::max(maximum.z, b.maximum.z)};
    }
    // Must gather the same actors as GetWorldBounds, because callers use this box to rule out that
    // those bounds meet a region.
    m_reach = pp::Bounds{minimum, maximum};
    m_reachKept = !m_hasLink;
    return m_reach;
}

float PhysicsEntity::GetBoundingRadius() const
{
    pp::Vec3 centre;
    pp::Vec3 size;
    GetWorldBounds(centre, size);
    // Half the longest side, not half the diagonal: a box of 2 by 4 by 6 gives 3. Without actors
    // the size is negative and the result is -1.0e8.
    return std::max({size.x, size.y, size.z}) * 0.5f;
}

bool PhysicsEntity::IsActorAtRest(const pp::RigidActor* actor)
{
    if (!actor || actor->kind() == pp::ActorKind::Static)
        return true;
    // The kind is tested before the cast, which is valid only for a dynamic actor. An articulation
    // link is neither static nor dynamic here, so it never counts as at rest.
    return actor->kind() == pp::ActorKind::Dynamic && static_cast<const pp::RigidDynamic*>(actor)->isSleeping();
}

bool PhysicsEntity::IsActorStatic(const pp::RigidActor* actor)
{
    return actor && !actor->isRigidBody();
}

bool PhysicsEntity::IsAtRest() const
{
    // One awake actor or one articulation link is enough to make the whole entity count as moving.
    for (const auto& record : m_actors)
        if (!IsActorAtRest(record->actor))
            return false;
    return true;
}

uint32_t PhysicsEntity::GetActors(std::span<pp::RigidActor*> out) const
{
    if (!m_root)
        return 0;
    uint32_t written = 0;
    for (const auto& record : m_actors) {
        // A full span ends the walk without an error, so a count equal to the span's size may mean
        // that actors were left out. The root comes first, being the first actor created.
        if (written == out.size())
            break;
        out[written++] = record->actor;
    }
    return written;
}

// Appends without clearing, so one vector can gather the shapes of several entities. The pointers
// last as long as this entity.
void PhysicsEntity::GetShapes(std::vector<PhysicsShapeRecord*>& out) const
{
    for (const auto& actor : m_actors) {
        for (const auto& shape : actor->shapes)
            out.push_back(shape.get());
    }
}

void PhysicsEntity::GetActorLocatorsWithFlags(std::vector<std::pair<PhysicsActorRecord*, PhysicsLocatorRecord*>>& out,
                                              uint32_t mask) const
{
    for (const auto& actor : m_actors) {
        for (const auto& locator : actor->locators) {
            // One shared bit is enough: flags 5 match mask 4. A mask of 0 matches nothing.
            if (locator->flags & mask)
                out.emplace_back(actor.get(), locator.get());
        }
    }
}

void PhysicsEntity::GetShapeLocatorsWithFlags(std::vector<std::pair<PhysicsShapeRecord*, PhysicsLocatorRecord*>>& out,
                                              uint32_t mask) const
{
    for (const auto& actor : m_actors) {
        for (const auto& shape : actor->shapes) {
            for (const auto& locator : shape->locators) {
                if (locator->flags & mask)
                    out.emplace_back(shape.get(), locator.get());
            }
        }
    }
}

// Any word other than 0 means word 3. Bits are only added, so a tag set here cannot be taken back
// through this method.
void PhysicsEntity::OrFilterWord(int word, uint32_t value)
{
    for (const auto& actor : m_actors) {
        uint32_t visited = 0;
        for (const auto& record : actor->shapes) {
            // The count restarts for each actor, and a record without a shape uses up a place as
            // well. The 33rd record ends only this actor's loop; the next actor is still tagged.
            if (visited++ == kMaxTaggedShapes)
                break;
            if (!record->shape)
                continue;
            // The two filters are read and written separately, so any difference between them
            // survives.
            pp::FilterData simulation = record->shape->simulationFilterData();
            pp::FilterData query = record->shape->queryFilterData();
            (word == 0 ? simulation.word0 : simulation.word3) |= value;
            (word == 0 ? query.word0 : query.word3) |= value;
            record->shape->setSimulationFilterData(simulation);
            record->shape->setQueryFilterData(query);
        }
    }
}

void PhysicsEntity::OrFilterWord0(uint32_t value)
{
    OrFilterWord(0, value);
}

void PhysicsEntity::OrFilterWord3(uint32_t value)
{
    OrFilterWord(3, value);
}

// Changes membership of the grabbable set only; the bit that CreateActor put in filter word 0
// stays as it was.
void PhysicsEntity::SetGrabbableAll(bool on)
{
    for (const auto& actor : m_actors) {
        for (const auto& shape : actor->shapes)
            shape->SetGrabbable(on);
    }
}

// The pointer leads into the record, so a caller can bind once and read the matrix after each
// UpdateSubInstanceTransforms. It must not be used once the entity is gone.
PhysicsMatrix* PhysicsEntity::BindSubInstanceToShape(const char* name)
{
    if (!name)
        return nullptr;
    for (const auto& actor : m_actors) {
        for (const auto& shape : actor->shapes) {
            // The first match in list order wins whether or not it carries the prefix: for "Lid",
            // an earlier "COL_Lid" is taken before a later "Lid".
            if (MatchesWithPrefix(shape->name.CStr(), "COL_", name))
                return &shape->worldMatrix;
        }
    }
    return nullptr;
}

PhysicsMatrix* PhysicsEntity::BindSubInstanceToActor(const char* name)
{
    if (!name)
        return nullptr;
    for (const auto& actor : m_actors) {
        if (MatchesWithPrefix(actor->name.CStr(), "Object_", name))
            return &actor->worldMatrix;
    }
    return nullptr;
}

void PhysicsEntity::UpdateSubInstanceTransforms()
{
    for (const auto& actor : m_actors) {
        const pp::Transform actorPose = ActorPose(*actor);
        for (const auto& shape : actor->shapes) {
            const pp::Transform local = shape->shape ? shape->shape->localPose() : shape->localPose;
            const pp::Quat blueprintRotation = shape->blueprint ? shape->blueprint->rotation : pp::Quat();
            // The blueprint's rotation is taken out again. While the shape keeps the local
            // rotation it was built with, the two cancel and the matrix has the actor's rotation
            // at the shape's position, unlike GetWorldMatrix, which keeps the shape's own. The
            // conjugate is an inverse only for a unit quaternion.
            const pp::Transform pose(actorPose.transform(local.p),
                                     actorPose.q * local.q * blueprintRotation.conjugate());
            shape->worldMatrix = PhysicsMatrix::FromTransform(pose);
        }
        actor->worldMatrix = PhysicsMatrix::FromTransform(actorPose);
    }
}
