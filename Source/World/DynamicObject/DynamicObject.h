#pragma once

// The base of every interactive object of the world: made from an object
// spec by the factory (CreateFromSpecification), kept in one process-wide
// registry in order of construction, updated once per world step, destroyed
// (marked: out of the physics scene, effects playing, still in the registry)
// and later deleted. The registry has no lock: main thread, or the
// Initialise Game worker while the main thread only shows the loading screen.

#include "Entity/Entity.h"
#include "ObjectUsage.h"

#include "PhysicsBlueprint.h"
#include "TavArray.h"
#include "TavString.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class DynamicObject;
class DynamicObjectSpecification;
class DynamicObjectTypeFactory;
class DynamicObjectWorld;
class CustomBehaviourTrigger;
class Droppable;
class Durability;
class GrabbableObject;
class HintsComponent;
struct HintSpec;
class HittableObject;
struct PhysicsActorRecord;
class NavigationComponent;
class PerpetualMotionComponent;
struct PhysicsContact;
struct TavDictionaryEntry;

class DynamicObject : public Entity {
public:
    // The object types the factory tells apart by the object file's exact
    // "FactoryType"; anything else is decor.
    enum class Type : uint8_t {
        kPunchBag,
        kDummy,
        kTrampoline,
        kAwning,
        kTool,
        kTree,
        kBallGun,
        kClimbing,
        kCrafting,
        kIceRink,
        kCoreItem,
        kXpOrb,
        kCoins,
        kGems,
        kSnowMachine,
        kDecor,
    };

    // The world box: an object whose root actor leaves it (strictly beyond a
    // bound on any axis) destroys itself.
    static constexpr float kWorldBoxMin[3] = {-500.0f, -100.0f, -500.0f};
    static constexpr float kWorldBoxMax[3] = {500.0f, 100.0f, 500.0f};
    // The player character's hip box, full extents.
    static constexpr float kHipExtents[3] = {0.5f, 2.0f, 1.5f};
    // Seconds after which a destroyed object is deleted whatever plays.
    static constexpr float kDeleteAfter = 6.0f;
    // Game events the objects broadcast.
    static constexpr int32_t kEventTouched = 65;   // shop id, object
    static constexpr int32_t kEventDestroyed = 66; // shop id or name
    static constexpr int32_t kEventUsedUp = 67;    // shop id

    // Registers the object at the tail of the registry, takes the serial and
    // the next group id, and adds the label "DynamicObject" then the object
    // spec's labels. Physics, usage and components are the factory's.
    explicit DynamicObject(DynamicObjectSpecification* objectSpec);
    // Releases the components (a repairable object's usage belongs to its
    // inventory item) and unlinks the object from the list; Delete takes it
    // out of the array.
    ~DynamicObject() override;

    // Entity.
    const char* GetName() const override;
    // The centre of the union of the actors' world bounds (w 0).
    QMP::Vector3 GetPosition() const override;
    void GetPositionInto(QMP::Vector3* outPosition) const override;
    QMP::Quat GetOrientation() const override;
    void GetOrientationInto(QMP::Quat* outOrientation) const override;
    // The root actor's linear velocity (w 0) when it is a rigid body, else zero.
    void GetLinearVelocity(QMP::Vector3* outVelocity) const override;
    // Only a dynamic root; wakes it.
    void SetLinearVelocity(const QMP::Vector3& velocity) override;
    // A contact with the player character wears the object and, at most
    // every 0.5 s, broadcasts that it was touched.
    void OnContact(const void* contact, Entity* other, int32_t side) override;
    void RewardUse() override;
    // "Usage" (float): the remaining uses, unless the object file is
    // repairable (its uses live in the inventory).
    void LoadState(const TavJSONValue* state) override;
    void SaveState(TavDictionaryEntry* state) override;
    // Serialised by its spec, no countdown running, not destroyed, not an
    // environment prop.
    bool IsSaved() const override;

    // Adds the vector as an acceleration to every dynamic body, waking it.
    virtual void ApplyForceToAllBodies(const float force[3]);
    virtual void PlayXpEffects();
    // Marks the object (broadcast 1: game event 66). 1 when destroyed now;
    // 0 for an indestructible or already destroyed object.
    virtual int32_t Destroy(int32_t broadcast);
    virtual bool IsNotEnvironmentProp() const;
    virtual uint32_t GetCollisionGroup() const { return 0x100000; }
    virtual void ApplyCollisionGroup();
    // The hittable component on the root actor (animals, the dummy and the
    // punch bag make their own kinds).
    virtual void InitialiseHittableObject();
    virtual void Hook28() {}
    // ORs 1 into filter word 0 of every shape (every update while destroyed).
    virtual void EnablePhysicsFlag(float destroyedTime);
    // Clears (`clear`) or sets bit 0x10 of simulation filter word 1 of every
    // shape of every actor (at most 32 shapes an actor): a dragged tool and
    // the ice rink a character skates on carry it.
    void SetShapeFilterFlag10(bool clear);
    virtual void PlayDestroyEffects();
    // A tap reached the object (before the tap's prod is made).
    virtual void OnTapped() {}
    // The type's own per-step work.
    virtual void Update(float dt) = 0;
    // The pose (world position, then rotation x, y, z, w) a saved game
    // keeps for one of the object's actors, at rest, when that is not where
    // the actor is now (a part a finger has taken off its place); false: the
    // actor is saved as it is.
    virtual bool GetSavedActorPose(const PhysicsActorRecord& /*record*/, float /*outPose*/[7]) const { return false; }

    // The registry.
    static const TavArray<DynamicObject*>& GetAllObjects();
    static DynamicObject* GetHead();
    static int32_t GetCount();
    DynamicObject* GetNextObject() const { return m_nextObject; }
    static bool Exists(const DynamicObject* object);
    // Queries skip destroyed objects unless they say otherwise; `text`
    // (optional) must be contained in the object's properties.
    static void FindAllBySpecName(std::vector<DynamicObject*>* out, const char* name, const char* text = nullptr);
    static void FindAllByFactoryType(std::vector<DynamicObject*>* out, const char* type, const char* text = nullptr);
    static int32_t CountByFactoryType(const char* type, const char* text = nullptr);
    static int32_t CountBySpecName(const char* name);
    // Destroyed or not.
    static DynamicObject* FindBySpecName(const char* name);
    static DynamicObject* FindByItemId(const char* id);
    static DynamicObject* FindFirstWithLabel(uint32_t hash);
    static void FindAllWithLabel(uint32_t hash, std::vector<DynamicObject*>* out);
    static int32_t CountDestructibleObjects();
    // The callers above the world name labels and types by text.
    static void FindAllWithLabel(const char* label, std::vector<DynamicObject*>* out);
    static void FindAllByFactoryType(const char* type, std::vector<DynamicObject*>* out);

    // Life cycle.
    // Resets the serial and group-id counters (the object files are loaded
    // by the game's start-up).
    static void InitialiseSystem();
    static void UpdateAll(float dt);
    static void UpdateObject(DynamicObject* object, float dt);
    // Deletes every object ready for deletion.
    static void DeleteFinished();
    static void Delete(DynamicObject* object);
    // Deletes every object, destroyed or not (shut-down).
    static void DestroyAll();
    static bool IsReadyForDeletion(const DynamicObject* object);
    static void DetachFromSystems(DynamicObject* object);
    // Destroys every removable object whose type is not kept; a never-used
    // shop item (not repairable, not infinite) goes back into the
    // inventory. True when any was destroyed.
    static bool RemoveAllPlacedObjects(std::span<const char* const> keepTypes = {});
    // The sum of the capping points of every object not being removed
    // (ObjectCap's points of each object file's group).
    static int32_t GetCappedWeightTotal();
    // Changes whenever an object is made, destroyed or leaves the registry:
    // what is worked out from the set of live objects holds while it stays.
    static uint32_t GetRegistryRevision();
    // Destroys objects with points, oldest first, until `excess` points are
    // gone; a shop item neither repairable nor infinite goes back into the
    // inventory. Objects without points and indestructible ones are passed
    // over. The number removed (a pass that removed any is reported once).
    static int32_t RemoveObjectsOverCap(int32_t excess);
    static void DetachInventoryUsage();
    static void ReattachInventoryUsage();
    // The next group id, skipping 0; the one the next object takes.
    static int32_t AllocateGroupId();
    static void SetNextGroupId(int32_t id);

    // The factory. Never null. `settings` is handed to coins and gems only.
    static DynamicObject* CreateFromSpecification(DynamicObjectSpecification* objectSpec,
                                                  const platform::physics::Transform& transform,
                                                  const TavDictionaryEntry* settings = nullptr);
    // By object file path, at a position (no rotation); null when there is
    // no such object file.
    static DynamicObject* CreateFromSpecification(const char* path, const float position[3],
                                                  const TavDictionaryEntry* settings);
    static Type TypeOf(const char* factoryType);
    // The object types built above the world make their own objects: the
    // game installs one creator per type (null: the plain object again). A
    // creator runs the creation template itself; one that answers null
    // refuses the object file, and the factory makes the plain object
    // instead.
    using CreateFunction = DynamicObject* (*)(DynamicObjectSpecification* objectSpec,
                                              const platform::physics::Transform& transform,
                                              const TavDictionaryEntry* settings);
    static void SetTypeCreator(Type type, CreateFunction create);
    // A type whose objects are made with what they ask (their own world)
    // has a factory instead: the program makes it with that and registers
    // it here (null: the creator again, or the plain object). Not owned; it
    // outlives its registration.
    static void SetTypeFactory(Type type, DynamicObjectTypeFactory* factory);
    using AllocateFunction = DynamicObject* (*)(DynamicObjectSpecification* objectSpec, void* argument);
    // The creation template: allocate, then equip in a fixed order.
    static DynamicObject* CreateAndInitialise(DynamicObjectSpecification* objectSpec,
                                              const platform::physics::Transform& transform,
                                              AllocateFunction allocate, void* argument);
    // What the factory builds bodies with (default: the engine's physics).
    static void SetBuildContext(const PhysicsBuildContext* context);
    // The one set, else the engine's.
    static PhysicsBuildContext GetBuildContext();
    // The systems above the world this object tells and asks
    // (DynamicObjectWorld.h): the world of the plain-object factory
    // registered when it was made (PlainObjectFactory), else the harmless
    // one.
    DynamicObjectWorld& GetObjectWorld() const { return *m_world; }
    // The plain-object factory ends with this object still here: it asks the
    // harmless world from now on.
    void ForgetObjectWorld();

    // The component initialisers, in the template's order.
    void InitialisePhysics(const platform::physics::Transform& transform);
    // The "Default" container on the object and on every shape whose
    // blueprint has sounds of its own, the object file's, the default and
    // the level's sounds (the first to name an event defines it), placed
    // once. Answers 1.
    int32_t InitialiseAudio();
    // The object's hotspots (unless its object file disables them),
    // registered with the world's hotspot manager when there is one.
    void InitialiseHotspots();
    // A grab point on every shape named like the object file's attached part,
    // when its radius is above 0.
    void InitialiseCustomGrabPoints();
    void InitialiseObjectUsage();
    // Puts the record (null: none) in the usage slot; the one there before
    // is deleted when owned, else its watchers are told it left.
    void SetUsageRecord(ObjectUsage* record, bool owns);
    void InitialiseDurability();
    void InitialiseHintsComponent();
    void InitialiseDroppableComponent();
    // The custom-behaviour trigger, when the object file has the block.
    void InitialiseCustomBehaviourComponent();
    // The navigation component when the object file's NAV_DATA uses the
    // object in navigation (also without NAV_DATA); a second call changes
    // nothing.
    void InitialiseNavigation();

    // Per object.
    DynamicObjectSpecification* GetSpecification() const { return m_objectSpec; }
    Type GetType() const { return m_type; }
    bool IsDestroyed() const { return m_destroyed != 0; }
    ObjectUsage* GetObjectUsage() const { return m_usage; }
    // Worn out by use: a breakable object whose usage has run out. It stays
    // in the world for its destroy lifespan, then breaks.
    bool IsUsedUp() const;
    // Where the usage record's address is kept, for readers that read it
    // every frame: the record that leaves it tells its watchers.
    ObjectUsage* const* GetUsageSlot() const { return &m_usage; }
    Durability* GetDurability() const { return m_durability.get(); }
    HintsComponent* GetHintsComponent() const { return m_hints.get(); }
    Droppable* GetDroppable() const { return m_droppable.get(); }
    HittableObject* GetHittableObject() const { return m_hittable.get(); }
    GrabbableObject* GetGrabbableObject() const { return m_grabbable.get(); }
    CustomBehaviourTrigger* GetCustomBehaviour() const { return m_customBehaviour.get(); }
    NavigationComponent* GetNavigation() const { return m_navigation.get(); }
    PerpetualMotionComponent* GetPerpetualMotion() const { return m_perpetualMotion.get(); }
    const TavStringT& GetProperties() const { return m_properties; }
    int32_t GetSerial() const { return m_serial; }
    int32_t GetGroupId() const { return m_groupId; }
    void SetGroupId(int32_t id) { m_groupId = id; }
    float GetDestroyCountdown() const { return m_destroyCountdown; }
    void SetDestroyCountdown(float seconds) { m_destroyCountdown = seconds; }
    float GetDestroyedTime() const { return m_destroyedTime; }
    bool IsRemovable() const { return m_removable != 0; }
    void SetRemovable(bool on) { m_removable = on ? 1 : 0; }
    void SetPlacementClearance(bool on) { m_placementClearance = on ? 1 : 0; }
    bool HasPlacementClearance() const { return m_placementClearance != 0; }
    // The player threw the object: its next update lets the world's hotspots
    // correct the throw.
    void MarkTouched() { m_thrown = 1; }
    bool IsMarkedTouched() const { return m_thrown != 0; }
    // Whether an object animation still plays (the renderer sets it).
    void SetAnimationPlaying(bool on) { m_animationPlaying = on; }
    bool IsAnimationPlaying() const { return m_animationPlaying; }
    int32_t GetXpEffectsPlayed() const { return m_xpEffectsPlayed; }
    // Plays the named effect of the object's effect set.
    void PlayEffect(const char* name);
    int32_t GetEffectsPlayed() const { return m_effectsPlayed; }
    // Starts the named object animation on the renderable.
    void PlayObjectAnimation(const char* name);
    const char* GetLastObjectAnimation() const { return m_lastObjectAnimation.CStr(); }
    const char* GetLastEffect() const { return m_lastEffect.CStr(); }
    // Set while a thrower holds the object (the deflect minigame's ball
    // before its throw); cleared when it is thrown or let go.
    void SetHeld(bool on) { m_held = on; }
    bool IsHeld() const { return m_held; }
    // Consumes one use (see RewardUse); 0 when nothing was consumed.
    int32_t ApplyUsageReward();
    void GetWorldBounds(float outMin[3], float outMax[3]) const;
    float GetTotalMass() const;
    // Takes the actors out of the physics scene or puts them back.
    void SetPhysicsInScene(bool add);

    // The sound positions: the object's container (every time with `all`,
    // else unless the root actor is static) and the shapes' containers
    // (with `all` every actor's, else only those of actors neither static
    // nor asleep).
    void UpdateAudioPositions(bool all);
    // The per-frame audio step: the bell, the positions, the cooldowns.
    void UpdateAudio(float dt);
    // A bell is an object with a "BellRing" sound and a rigid-body actor of
    // this name: it rings once each time it swings out of hanging straight
    // (cosine to straight down below kBellRestCosine, about 11.5 degrees),
    // and is armed again once it hangs straight.
    static constexpr const char* kBellPivotName = "JObject_BellPivot";
    static constexpr float kBellRestCosine = 0.98f;
    // The pivot speed (m/s) at which a ring plays at full volume.
    static constexpr float kBellFullVolumeSpeed = 3.0f;
    static float BellVolume(float pivotSpeed);
    int32_t GetBellRings() const { return m_bellRings; }

    // The callers above the world see these.
    const char* GetSpecificationName() const;
    bool HasSpecification() const { return m_objectSpec != nullptr; }
    // The object file's shop item id; empty: none.
    const char* GetShopName() const;
    // The root actor's position (w 1); the origin without one.
    void GetRootPosition(float out[4]) const;

protected:
    void SetHittableObject(std::unique_ptr<HittableObject> hittable);
    // A type's own idle hint: given the object file's (`loaded` false: it
    // has none), answers whether the object gets a hint, possibly another.
    virtual bool OverrideHint(HintSpec& /*spec*/, bool loaded) const { return loaded; }
    // Appends a word to the properties text, after a "," unless it is empty.
    void AppendProperty(const char* word);

private:
    bool IsSelectedInPlacement() const;
    float UsedPercent() const;
    void TellRemoved();
    void UpdateBell();
    // Takes the object out of the list (once).
    void Unlink();

    DynamicObjectSpecification* m_objectSpec = nullptr;
    TavStringT m_properties;
    std::unique_ptr<Durability> m_durability;
    std::unique_ptr<HintsComponent> m_hints;
    std::unique_ptr<Droppable> m_droppable;
    std::unique_ptr<HittableObject> m_hittable;
    std::unique_ptr<GrabbableObject> m_grabbable;
    std::unique_ptr<CustomBehaviourTrigger> m_customBehaviour;
    std::unique_ptr<NavigationComponent> m_navigation;
    std::unique_ptr<PerpetualMotionComponent> m_perpetualMotion;
    std::unique_ptr<uint8_t[]> m_hammerspace; // the 64-byte record, zeroed
    DynamicObject* m_nextObject = nullptr;
    DynamicObject* m_previousObject = nullptr;
    // Never null; not owned.
    DynamicObjectWorld* m_world;
    int32_t m_serial = 0;
    int32_t m_groupId = 0;
    float m_destroyCountdown = -1.0f;
    float m_destroyedTime = 0.0f;
    float m_contactTimer = 0.0f;
    // Changed only through SetUsageRecord.
    ObjectUsage* m_usage = nullptr;
    bool m_ownsUsage = false;
    int32_t m_xpEffectsPlayed = 0;
    int32_t m_effectsPlayed = 0;
    TavStringT m_lastEffect;
    TavStringT m_lastObjectAnimation;
    bool m_held = false;
    Type m_type = Type::kDecor;
    bool m_animationPlaying = false;
    uint8_t m_thrown = 0;
    uint8_t m_destroyed = 0;
    uint8_t m_removable = 1;
    uint8_t m_placementClearance = 0;
    bool m_usedUpReported = false;
    bool m_bellRung = false;
    int32_t m_bellRings = 0;
    bool m_linked = false;
};
