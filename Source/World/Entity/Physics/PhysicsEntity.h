#pragma once

// The physics component of an entity: the actors, shapes and joints its
// blueprint built, held as records with names, locators and cached world
// matrices, and the accessors through which the rest of the game moves,
// queries and tags those bodies. Each physics actor's user data is its actor
// record and each shape's user data its shape record.
//
// Lookups compare names byte by byte (case-sensitive, the first match in
// list order wins) unless they say otherwise. Main thread.

#include "Audio/ObjectAudio.h"
#include "PhysicsBlueprint.h"

#include "TavString.h"

#include "platform/physics/Math.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class Entity;
class PhysicsEntity;
struct PhysicsActorRecord;

namespace platform::physics {
class Actor;
class D6Joint;
class Joint;
class RigidActor;
class Shape;
} // namespace platform::physics

// A 4x4 matrix, rows; the translation in the fourth row.
struct PhysicsMatrix {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    static PhysicsMatrix FromTransform(const platform::physics::Transform& transform);
};

// A locator copied into a runtime record; its id is unique in the process.
struct PhysicsLocatorRecord {
    virtual ~PhysicsLocatorRecord() = default;
    TavStringT name;
    TavStringT identity;
    uint32_t flags = 0;
    float position[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
    int32_t priority = 0;
    uint32_t exclusion = 0;
    int32_t id = 0;
};

struct PhysicsShapeRecord {
    const PhysicsShapeBlueprint* blueprint = nullptr;
    platform::physics::Shape* shape = nullptr;
    PhysicsMatrix worldMatrix;
    PhysicsActorRecord* actor = nullptr;
    std::vector<std::unique_ptr<PhysicsLocatorRecord>> locators;
    platform::physics::Transform localPose;
    TavStringT name;
    // The record registered in the grabbable set while the shape is in it.
    uint32_t* grabbable = nullptr;
    ObjectAudio audio;

    bool IsGrabbable() const { return grabbable != nullptr; }
    // Enters the shape into the grabbable set or removes it; setting the
    // state it has does nothing, and without the set nothing is entered.
    void SetGrabbable(bool on);
};

struct PhysicsActorRecord {
    const PhysicsActorBlueprint* blueprint = nullptr;
    platform::physics::RigidActor* actor = nullptr;
    std::vector<std::unique_ptr<PhysicsShapeRecord>> shapes;
    PhysicsEntity* entity = nullptr;
    PhysicsMatrix worldMatrix;
    std::vector<std::unique_ptr<PhysicsLocatorRecord>> locators;
    bool touchable = false; // the creation flag
    TavStringT name;
};

struct PhysicsJointRecord {
    platform::physics::Joint* joint = nullptr;
    const PhysicsJointBlueprint* blueprint = nullptr;
};

class PhysicsEntity final : public PhysicsBuildTarget {
public:
    // The object collision group bit of filter word 3.
    static constexpr uint32_t kObjectCollisionBit = 0x100000;
    // Filter word 0 of a shape whose name does not say "Grabbable".
    static constexpr uint32_t kNotGrabbableBit = 0x8000000;
    // Filter word 1 of a dynamic actor's shapes that may not be walked on.
    static constexpr uint32_t kNotWalkableBits = 0x28;

    explicit PhysicsEntity(Entity* owner);
    // Releases every joint, then every actor (removed from its scene first)
    // with its shape records, their grabbable records and their locators.
    ~PhysicsEntity() override;
    PhysicsEntity(const PhysicsEntity&) = delete;
    PhysicsEntity& operator=(const PhysicsEntity&) = delete;

    // PhysicsBuildTarget: the blueprint builders call these.
    void CreateActor(const PhysicsActorBlueprint& blueprint, const char* name, platform::physics::RigidActor& actor,
                     std::span<platform::physics::Shape* const> shapes, bool touchable,
                     const PhysicsLocatorSet* locators) override;
    void CreateJoint(const PhysicsJointBlueprint& blueprint, platform::physics::D6Joint& joint) override;

    Entity* GetOwner() const { return m_owner; }
    PhysicsActorRecord* GetRootActorRecord() const { return m_root; }
    PhysicsJointRecord* GetRootJointRecord() const { return m_rootJoint; }
    const std::vector<std::unique_ptr<PhysicsActorRecord>>& GetActorRecords() const { return m_actors; }
    const std::vector<std::unique_ptr<PhysicsJointRecord>>& GetJointRecords() const { return m_joints; }

    // Whether `test` holds for one of the first `first` actors (the game's
    // questions about actors, asked without the physics' own types).
    bool AnyOfFirstActors(size_t first, bool (*test)(const platform::physics::Actor*)) const;

    PhysicsActorRecord* FindActorRecord(const char* name) const;
    platform::physics::RigidActor* FindActorByName(const char* name) const;
    PhysicsJointRecord* FindJointRecord(const char* name) const;
    platform::physics::Joint* FindJointByName(const char* name) const;
    // In the named actor when one is given, else in any actor.
    PhysicsShapeRecord* FindShapeByActorName(const char* shapeName, const char* actorName = nullptr) const;

    platform::physics::RigidActor* GetRootActor() const;
    // The root actor's global position (w 0) and rotation; zero and the
    // identity without a root.
    platform::physics::Vec3 GetRootPosition() const;
    platform::physics::Quat GetRootOrientation() const;
    // Replace one half of the root's pose, keep the other, wake it.
    void SetRootPosition(const platform::physics::Vec3& position);
    void SetRootOrientation(const platform::physics::Quat& rotation);
    // Moves every actor that is not static by the offset and wakes it.
    void MoveBy(const platform::physics::Vec3& offset);

    // The shape's world matrix: its actor's pose composed with its local pose.
    PhysicsMatrix GetWorldMatrix(const PhysicsShapeRecord& shape) const;
    platform::physics::Vec3 GetWorldPosition(const PhysicsShapeRecord& shape) const;
    // The actor's global pose; the identity without an actor.
    static platform::physics::Transform GetActorPose(const PhysicsActorRecord& actor);
    // Leaves `out` as it was when no shape matches.
    void GetShapeWorldMatrix(const char* shapeName, PhysicsMatrix& out, const char* actorName = nullptr) const;
    platform::physics::Vec3 TransformLocalPoint(const PhysicsActorRecord& actor,
                                                const PhysicsLocatorRecord& locator) const;
    platform::physics::Vec3 LocatorWorldPosition(const PhysicsShapeRecord& shape,
                                                 const PhysicsLocatorRecord& locator) const;
    // Half extents by geometry; other geometry leaves `out` unchanged.
    static void GetShapeExtents(const platform::physics::Shape& shape, platform::physics::Vec3& out);
    // The union of every actor's world bounds as centre and full size. With
    // no actors: size -2.0e8 and centre 0 on every axis.
    void GetWorldBounds(platform::physics::Vec3& outCentre, platform::physics::Vec3& outSize) const;
    // A box holding GetWorldBounds, from each actor's position and reach
    // (no shape is visited): a quick test that the bounds cannot meet a
    // region. With no actors: minimum 1.0e8, maximum -1.0e8. Kept between
    // calls until the physics layer reports one of the actors moved (never
    // kept with an articulation link among them), so the walks that test
    // every object each frame read it without touching the bodies.
    const platform::physics::Bounds& GetReachBounds() const
    {
        return m_reachKept ? m_reach : RefreshReachBounds();
    }
    float GetBoundingRadius() const;

    // Whether the world step leaves the actor where it is: a static actor
    // never moves, a sleeping one not until it wakes (null counts as at rest).
    static bool IsActorAtRest(const platform::physics::RigidActor* actor);
    // Whether the actor is static (no rigid body: the step never moves it);
    // false without an actor.
    static bool IsActorStatic(const platform::physics::RigidActor* actor);
    // Every actor at rest (true without actors).
    bool IsAtRest() const;

    // Writes at most out.size() actors; the number written (0 without a root).
    uint32_t GetActors(std::span<platform::physics::RigidActor*> out) const;
    void GetShapes(std::vector<PhysicsShapeRecord*>& out) const;
    void GetActorLocatorsWithFlags(std::vector<std::pair<PhysicsActorRecord*, PhysicsLocatorRecord*>>& out,
                                   uint32_t mask) const;
    void GetShapeLocatorsWithFlags(std::vector<std::pair<PhysicsShapeRecord*, PhysicsLocatorRecord*>>& out,
                                   uint32_t mask) const;

    // OR into word 0 (word 3) of every shape's query and simulation filter
    // data (at most 32 shapes per actor).
    void OrFilterWord0(uint32_t value);
    void OrFilterWord3(uint32_t value);
    void SetGrabbableAll(bool on);

    // The world-matrix cache of the shape named (letters a-z in either case)
    // like the sub-instance or "COL_" + it; null when none.
    PhysicsMatrix* BindSubInstanceToShape(const char* name);
    // The same for actors, with the prefix "Object_".
    PhysicsMatrix* BindSubInstanceToActor(const char* name);
    void UpdateSubInstanceTransforms();

    // The next locator id (one process-wide counter, from 0).
    static int32_t NextLocatorId();

private:
    void OrFilterWord(int word, uint32_t value);

    Entity* m_owner = nullptr;
    PhysicsActorRecord* m_root = nullptr;
    PhysicsJointRecord* m_rootJoint = nullptr;
    std::vector<std::unique_ptr<PhysicsJointRecord>> m_joints;
    std::vector<std::unique_ptr<PhysicsActorRecord>> m_actors;
    // The actor while there is exactly one (the common case), for the
    // bounds queries that run over every object each frame.
    platform::physics::RigidActor* m_soleActor = nullptr;
    const platform::physics::Bounds& RefreshReachBounds() const;
    static void OnActorMoved(platform::physics::RigidActor& actor);
    mutable platform::physics::Bounds m_reach;
    mutable bool m_reachKept = false;
    bool m_hasLink = false;
};
