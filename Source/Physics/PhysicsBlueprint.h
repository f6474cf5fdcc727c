#pragma once

// Physics blueprints: the parsed, shareable description of the rigid bodies
// of one kind of world object (a tree of actors, each with its collision
// shapes, joined by joints to its children), read once per physics file and
// built into physics actors, shapes and D6 joints for every object that uses
// it.
//
// Distances in the physics and locator files are centimetres; everything
// here and in the physics layer is metres (every position, offset, size and
// radius read is multiplied by 0.01). Rotations are quaternions (x, y, z, w),
// joint freedoms degrees.
//
// Locators belong to the object spec that names a locator file, not to the
// blueprint: a blueprint shared by several object specs is built with the
// locators of the object's own object spec (PhysicsLocatorSet).

#include "Audio/AudioEventList.h"

#include "TavString.h"

#include "platform/physics/Math.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class Tav3dDatabase;
struct TavJSONValue;

namespace platform::physics {
class ConvexMesh;
class D6Joint;
class Material;
class Physics;
class RigidActor;
class Scene;
class Shape;
class TriangleMesh;
} // namespace platform::physics

// Locator kind bits (the words of a locator's "Type").
namespace PhysicsLocatorFlag {
inline constexpr uint32_t kTouch = 1;
inline constexpr uint32_t kAttach = 2;
inline constexpr uint32_t kWaypoint = 4;
inline constexpr uint32_t kGrabHotspot = 8;
inline constexpr uint32_t kThrowHotspot = 16;
inline constexpr uint32_t kNavPoint = 32;
} // namespace PhysicsLocatorFlag

// Exclusion bits of a locator.
namespace PhysicsLocatorExclude {
inline constexpr uint32_t kTumbo = 1;
inline constexpr uint32_t kAnimal = 2;
inline constexpr uint32_t kObject = 4;
} // namespace PhysicsLocatorExclude

// A named point on an actor or a shape.
class PhysicsLocator {
public:
    virtual ~PhysicsLocator() = default;

    TavStringT name;
    TavStringT identity;
    uint32_t flags = PhysicsLocatorFlag::kTouch;
    float position[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // metres, in the owner's frame
    float radius = 0.0f;                         // metres
    int32_t priority = 0;
    uint32_t exclusion = 0;
    int32_t id = 0; // given when copied into a runtime record
};

// The per-name properties of "PHYSICS_DATA" with their defaults; an actor
// lookup fills the actor fields, a joint lookup the joint fields.
struct PhysicsProperties {
    platform::physics::Material* material = nullptr; // null: the default material
    float density = 100.0f;
    float angularDamping = 0.7f;
    float linearDamping = 0.0f;
    bool somatraEnabled = true;
    bool touchable = false;
    bool walkableOn = false;
    float inertiaFactor[3] = {1.0f, 1.0f, 1.0f};
    float twistDrive[2] = {0.0f, 0.0f};
    float swingDrive[2] = {0.0f, 0.0f};
    float translationMin[3] = {0.0f, 0.0f, 0.0f};
    float translationMax[3] = {0.0f, 0.0f, 0.0f};
    bool collision = false;
    float softLimitStrength = -1.0f;
};

class PhysicsActorBlueprint;
class PhysicsBlueprint;

class PhysicsShapeBlueprint {
public:
    enum Type : int32_t { kNone = -1, kSphere = 0, kCapsule = 2, kBox = 3, kConvexMesh = 4, kTriangleMesh = 5 };
    static constexpr size_t kNameBytes = 256;

    PhysicsShapeBlueprint() = default;
    ~PhysicsShapeBlueprint();
    PhysicsShapeBlueprint(const PhysicsShapeBlueprint&) = delete;
    PhysicsShapeBlueprint& operator=(const PhysicsShapeBlueprint&) = delete;

    // Reads a shape object (also used for the level's own collision shapes).
    void Load(const TavJSONValue* object);
    // The shape on the actor with the material, or null: a mesh shape
    // without a cooked mesh, or geometry the physics layer refuses (zero,
    // negative or non-finite sizes; reported on standard error).
    platform::physics::Shape* CreateShape(platform::physics::RigidActor& actor,
                                          platform::physics::Material& material) const;

    const char* GetName() const { return name.data(); }
    bool IsMesh() const { return type == kConvexMesh || type == kTriangleMesh; }
    bool HasCookedMesh() const { return triangleMesh || convexMesh; }

    int32_t type = kNone;
    platform::physics::Quat rotation;
    platform::physics::Vec3 position;
    // Sphere: radius; capsule: radius, half height; box: half extents.
    float dimensions[3] = {0.0f, 0.0f, 0.0f};
    std::array<char, kNameBytes + 1> name{};
    TavStringT meshName;
    TavStringT custom;
    AudioEventList audio;
    // The cooked mesh of a mesh shape (owned), none until prepared.
    platform::physics::TriangleMesh* triangleMesh = nullptr;
    platform::physics::ConvexMesh* convexMesh = nullptr;
};

class PhysicsJointBlueprint {
public:
    PhysicsJointBlueprint();
    ~PhysicsJointBlueprint();
    PhysicsJointBlueprint(const PhysicsJointBlueprint&) = delete;
    PhysicsJointBlueprint& operator=(const PhysicsJointBlueprint&) = delete;

    // Stores the axis and derives the frame that takes it onto +X (the
    // identity for an axis along -X or a zero axis).
    void SetTwistAxis(const platform::physics::Vec3& axis);

    TavStringT name;
    std::unique_ptr<PhysicsActorBlueprint> child;
    platform::physics::Vec3 childOffset;
    platform::physics::Vec3 parentOffset;
    platform::physics::Vec3 rotationMin; // degrees about x, y, z
    platform::physics::Vec3 rotationMax;
    platform::physics::Vec3 translationMin;
    platform::physics::Vec3 translationMax;
    platform::physics::Vec3 twistAxis{1.0f, 0.0f, 0.0f};
    platform::physics::Quat frame;
    bool collision = false;
    float twistDrive[2] = {0.0f, 0.0f}; // stiffness, damping
    float swingDrive[2] = {0.0f, 0.0f};
    float softLimitStrength = -1.0f;
};

class PhysicsActorBlueprint {
public:
    PhysicsActorBlueprint() = default;
    ~PhysicsActorBlueprint();
    PhysicsActorBlueprint(const PhysicsActorBlueprint&) = delete;
    PhysicsActorBlueprint& operator=(const PhysicsActorBlueprint&) = delete;

    PhysicsShapeBlueprint& CreateChildShape();
    PhysicsJointBlueprint& CreateChildJoint();
    // Takes material, density, dampings, inertia factors and the three flags.
    void ApplyProperties(const PhysicsProperties& properties);
    bool IsDynamic() const { return density > 0.0f; }

    TavStringT name;
    platform::physics::Quat rotation;
    platform::physics::Vec3 position;
    std::unique_ptr<platform::physics::Vec3> centreOfMass;
    platform::physics::Material* material = nullptr; // null: the default material
    float density = 1000.0f;
    float angularDamping = 0.0f;
    float linearDamping = 0.0f;
    float inertiaFactor[3] = {1.0f, 1.0f, 1.0f};
    bool touchable = false;
    bool walkableOn = false;
    bool somatraEnabled = false;
    std::vector<std::unique_ptr<PhysicsShapeBlueprint>> shapes;
    std::vector<std::unique_ptr<PhysicsJointBlueprint>> joints;
};

// The locators one object spec gave a blueprint: each with the actor or
// shape blueprint that carries it, in file order.
class PhysicsLocatorSet {
public:
    struct Entry {
        const void* owner = nullptr; // a PhysicsActorBlueprint or PhysicsShapeBlueprint
        std::unique_ptr<PhysicsLocator> locator;
    };
    void Add(const void* owner, std::unique_ptr<PhysicsLocator> locator);
    // Appends the locators of that owner, in order.
    void GetFor(const void* owner, std::vector<const PhysicsLocator*>& out) const;
    // The first locator of that name in the blueprint's search order (an
    // actor's own, then its shapes', then its joints' children, depth first).
    PhysicsLocator* Find(const PhysicsBlueprint& blueprint, const char* name);
    size_t GetCount() const { return m_entries.size(); }
    const std::vector<Entry>& GetEntries() const { return m_entries; }

private:
    std::vector<Entry> m_entries;
};

// Where a build puts what it makes: the physics entity of the object.
class PhysicsBuildTarget {
public:
    virtual ~PhysicsBuildTarget() = default;
    // One actor record. `shapes` is parallel to the blueprint's shapes (null
    // for a shape that was left out); `locators` gives the object's own
    // locators (may be null).
    virtual void CreateActor(const PhysicsActorBlueprint& blueprint, const char* name,
                             platform::physics::RigidActor& actor, std::span<platform::physics::Shape* const> shapes,
                             bool touchable, const PhysicsLocatorSet* locators) = 0;
    virtual void CreateJoint(const PhysicsJointBlueprint& blueprint, platform::physics::D6Joint& joint) = 0;
};

// What a build creates with. The defaults are the engine's physics, scene
// and default material.
struct PhysicsBuildContext {
    platform::physics::Physics* physics = nullptr;
    platform::physics::Scene* scene = nullptr;
    platform::physics::Material* defaultMaterial = nullptr;
    // The engine's objects (PhysXUtils).
    static PhysicsBuildContext FromEngine();
};

class PhysicsBlueprint {
public:
    PhysicsBlueprint() = default;
    ~PhysicsBlueprint();
    PhysicsBlueprint(const PhysicsBlueprint&) = delete;
    PhysicsBlueprint& operator=(const PhysicsBlueprint&) = delete;

    // Reads a parsed physics file with the "PHYSICS_DATA" block of the
    // object spec being loaded (null: the defaults). Materials of their
    // own are made through `physics` (null: none are made). A null root
    // gives a root joint with an empty child actor.
    static std::unique_ptr<PhysicsBlueprint> Read(const TavJSONValue* root, const TavJSONValue* physicsData,
                                                  platform::physics::Physics* physics);

    // Reads a locator file's "Locators" and adds each to `out` under the
    // actor or shape it names; a locator naming neither is dropped. Nothing
    // without a root actor.
    void LoadLocators(const TavJSONValue* root, PhysicsLocatorSet& out) const;
    // Applies an object spec's "HOTSPOTS_DATA" to the locators in `set`.
    void ApplyHotspotsData(const TavJSONValue* spec, PhysicsLocatorSet& set) const;
    // Cooks every mesh shape not cooked yet from the sub-scene its mesh name
    // names in the database's root scenes "ENVIRONMENT", "TRANSPARENCY" or
    // "ANIMATION" (first found). A mesh found nowhere, or refused by the
    // cook, stays uncooked (reported).
    void PrepareMeshes(Tav3dDatabase& database);

    // Builds the actors, shapes and joints into the target at the transform
    // (rotation and translation of the object), with the object's locators.
    // Children are created, joined and added to the scene before their
    // parent's mass is set and the parent is added.
    void Build(PhysicsBuildTarget& target, const platform::physics::Transform& transform,
               const PhysicsLocatorSet* locators, const PhysicsBuildContext& context) const;

    // Depth-first searches (each actor, then its joints' children in order).
    PhysicsActorBlueprint* FindActor(const char* name) const;
    // A shape named `name` or "COL_" + `name`.
    PhysicsShapeBlueprint* FindShape(const char* name) const;
    // The root actor, or the root joint's child.
    PhysicsActorBlueprint* GetTopActor() const;

    std::unique_ptr<PhysicsActorBlueprint> rootActor;
    std::unique_ptr<PhysicsJointBlueprint> rootJoint;
    // Materials the blueprint's properties made (released with it).
    std::vector<platform::physics::Material*> materials;
};

// Set while object placement re-creates an object whose root actor is static
// with density -1: the build then makes the root dynamic at density 10000.
extern bool PlacementBuildFlag;
