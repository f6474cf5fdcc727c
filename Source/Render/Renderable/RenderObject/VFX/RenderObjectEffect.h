#pragma once

// Object effects: small visual behaviours that run on a world object's
// renderer (material parameters animated or overridden, object animations,
// particle emissions). An object file lists them under "Effects"; the
// factory turns each entry into a template; every object's renderer holds
// an effect set with its own clones of its spec's templates and of the eight
// default effects, updates the active ones each frame, switches them by name
// and keeps the state of those that have one in the object's saved data
// ("RenderEffects"). Main thread only.

#include "ObjectUsage.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

class GameRenderObjectAnimation;
class GameRenderable;
class Tav3dDatabase;
class RenderObjectEffectSet;
struct GameRenderBounds;
struct TavDictionaryEntry;
struct TavJSONValue;

// What the effects need of the renderer they run on (the object renderer
// implements it; tests record it).
class RenderObjectEffectOwner {
public:
    RenderObjectEffectOwner() = default;
    RenderObjectEffectOwner(const RenderObjectEffectOwner&) = delete;
    RenderObjectEffectOwner& operator=(const RenderObjectEffectOwner&) = delete;
    // Sets that outlive their owner are told it went.
    virtual ~RenderObjectEffectOwner();
    // Sets the parameter on every material matching the pattern ('*', '?',
    // case ignored) of every instance of pass list 0, then pass list 1.
    virtual void SetMaterialVector(const char* pattern, const char* parameter, const float value[4]) = 0;
    virtual void SetMaterialFloat(const char* pattern, const char* parameter, float value) = 0;
    // Where SetMaterialVector (size 4) or SetMaterialFloat (size 1) with
    // these arguments writes, appended in its order, so that effects find
    // their parameters once and write them directly every frame. False: the
    // owner cannot tell (the effects then call the setters every time).
    virtual bool GetMaterialSlots(const char* /*pattern*/, const char* /*parameter*/, int32_t /*size*/,
                                  std::vector<uint8_t*>& /*out*/)
    {
        return false;
    }
    // Changes whenever the answers of GetMaterialSlots or GetUsageSlot may
    // have changed.
    uint32_t GetMaterialsVersion() const { return m_materialsVersion; }
    // The world bounds of the drawn object.
    virtual void GetWorldCentre(GameRenderBounds& out) const = 0;
    // Plays an object animation (see GameRenderObject::SetObjectAnimation).
    virtual int32_t SetObjectAnimation(GameRenderObjectAnimation* animation, int32_t replace) = 0;
    // The owning world object's usage record (null: none, or the renderer
    // has no world object behind it).
    virtual const ObjectUsage* GetUsage() const = 0;
    // Where the world object keeps that record's address, so that it can be
    // read without asking (valid until the owner's version, see
    // GetMaterialsVersion, changes; a slot holding null when no world object
    // stands behind the renderer); null: the owner cannot tell. Whoever puts
    // another record in the slot, or none, tells the record that was there
    // (ObjectUsage::NotifyWatchers): readers that watch it look again.
    virtual const ObjectUsage* const* GetUsageSlot() const { return nullptr; }
    // Whether a world object stands behind the renderer.
    virtual bool HasWorldObject() const = 0;
    // The world position of the physics shape of that name (in any actor);
    // false when the entity has no such shape.
    virtual bool GetShapeWorldPosition(const char* shapeName, float out[3]) const = 0;
    // Where the world is seen from (the position of the camera it was last
    // drawn with); false before any.
    virtual bool GetViewerPosition(float out[3]) const = 0;
    // The physics entity's world bounds (centre and full size); false
    // without an entity.
    virtual bool GetEntityBounds(float outCentre[3], float outSize[3]) const = 0;
    // The world matrix (row-vector, translation in row 3) of the actor of
    // that name; false when there is none.
    virtual bool GetActorWorldMatrix(const char* actorName, float out[16]) const = 0;
    // The world object's grab point and the world position of its actor;
    // false without one.
    virtual bool GetGrabPoint(float outGrab[3], float outActor[3]) const = 0;
    // The entity's position (w 1); false without an entity.
    virtual bool GetEntityPosition(float out[3]) const = 0;
    // The renderer as a renderable (its instances and controllers); null
    // when there is none.
    virtual GameRenderable* GetOwnerRenderable() = 0;
    // The model the renderer draws (null: none).
    virtual Tav3dDatabase* GetOwnerAsset() const = 0;

protected:
    // Owners that answer GetMaterialSlots or GetUsageSlot call it when
    // their instances, materials or world object change; the owner's sets
    // are told.
    void MaterialsChanged();

private:
    friend class RenderObjectEffectSet;
    uint32_t m_materialsVersion = 0;
    // The sets working on this owner, linked through the sets.
    RenderObjectEffectSet* m_firstSet = nullptr;
};

// Where one material parameter of an effect is written on its owner: found
// on first use and again after the owner's materials changed. A copy starts
// empty (an effect's clone finds its own).
class RenderObjectMaterialSlots {
public:
    RenderObjectMaterialSlots() = default;
    RenderObjectMaterialSlots(const RenderObjectMaterialSlots&) {}
    RenderObjectMaterialSlots& operator=(const RenderObjectMaterialSlots&)
    {
        Reset();
        return *this;
    }
    void Reset()
    {
        m_owner = nullptr;
        m_count = 0;
        m_more.clear();
    }

private:
    friend class DiffuseEffect;
    // Most objects have a few materials: their addresses sit here, saving
    // the frame a load.
    static constexpr uint32_t kInline = 4;
    bool IsCurrent(const RenderObjectEffectOwner& owner, uint32_t patternsVersion) const
    {
        return m_owner == &owner && m_version == owner.GetMaterialsVersion() && m_patternsVersion == patternsVersion;
    }
    uint8_t* const* Addresses() const { return m_count <= kInline ? m_inline : m_more.data(); }

    const RenderObjectEffectOwner* m_owner = nullptr;
    uint32_t m_version = 0;
    uint32_t m_patternsVersion = 0;
    uint32_t m_count = 0;
    // False: the owner cannot tell; its setters are called.
    bool m_direct = false;
    uint8_t* m_inline[kInline] = {};
    std::vector<uint8_t*> m_more;
};

class RenderObjectEffect {
public:
    enum : int32_t { kInactive = 0, kPlayOnce = 1, kRepeat = 2 };

    explicit RenderObjectEffect(const char* name);
    virtual ~RenderObjectEffect() = default;
    RenderObjectEffect(const RenderObjectEffect&) = delete;
    RenderObjectEffect& operator=(const RenderObjectEffect&) = delete;

    // dt in seconds; the set's owner is the renderer.
    virtual void Update(float dt, RenderObjectEffectSet& set);
    // Reads "ActivateOnInit" (true: SetActive(kRepeat)).
    virtual void LoadParameters(const TavJSONValue* parameters);
    virtual bool HasSavedState() const { return false; }
    virtual void SaveState(TavDictionaryEntry* /*entry*/) const {}
    virtual void LoadState(const TavJSONValue* /*state*/) {}
    virtual bool IsFinished() const { return true; }
    // A new effect of the same class with the same name and parameters.
    virtual std::unique_ptr<RenderObjectEffect> Clone() const = 0;
    virtual void SetActive(int32_t state) { m_state = state; }
    // The class's type key ("Pulse", "ObjectAnimation", ...).
    virtual const char* GetTypeKey() const = 0;
    // Takes a template's parameters; the source has this effect's type key
    // (the factory checks it).
    virtual void CopyFromTemplate(const RenderObjectEffect& /*source*/) {}

    int32_t GetState() const { return m_state; }
    const std::string& GetName() const { return m_name; }

    // Effect factory results.
    enum : int32_t { kCreated = 0, kDisabled = 1, kUnknownType = 2, kRefused = 3 };
    // One "Effects" entry: kCreated with the effect; kDisabled for
    // "Disabled": true; kUnknownType without a type key; kRefused (logged)
    // when the entry takes a default effect's name with another class.
    // outName always receives "Name" (empty when absent).
    static int32_t CreateEffect(const TavJSONValue* entry, std::unique_ptr<RenderObjectEffect>& outEffect,
                                std::string& outName);

    // The eight default templates (built once at start-up, freed at
    // shut-down; the particle-template cache starts and ends with them).
    static void InitialiseDefaultEffects();
    static void DeinitialiseDefaultEffects();
    static const std::vector<std::unique_ptr<RenderObjectEffect>>& GetDefaultEffects();

protected:
    int32_t m_state = kInactive;
    std::string m_name;
};

// The base of the material effects: overrides of named material parameters
// on the materials matching its patterns.
class DiffuseEffect : public RenderObjectEffect {
public:
    explicit DiffuseEffect(const char* name) : RenderObjectEffect(name) {}

    void Update(float dt, RenderObjectEffectSet& set) override;
    // "ActivateOnInit", "Materials" (then "*" when there is none), "Vector",
    // "Float".
    void LoadParameters(const TavJSONValue* parameters) override;
    std::unique_ptr<RenderObjectEffect> Clone() const override;
    const char* GetTypeKey() const override { return "DiffuseEffect"; }
    void CopyFromTemplate(const RenderObjectEffect& source) override;

    // Skipped when an equal pattern is held.
    void AddMaterialName(const char* pattern);
    void SetMaterialParameter(RenderObjectEffectOwner& owner, const char* parameter, const float value[4]) const;
    void SetMaterialFloat(RenderObjectEffectOwner& owner, const char* parameter, float value) const;
    // The same writes through the slots kept for that parameter: the
    // per-frame path, with no search once found.
    void SetMaterialParameter(RenderObjectEffectOwner& owner, const char* parameter, const float value[4],
                              RenderObjectMaterialSlots& slots) const;
    void SetMaterialFloat(RenderObjectEffectOwner& owner, const char* parameter, float value,
                          RenderObjectMaterialSlots& slots) const;
    // State and overrides; the patterns only when this effect has none.
    void CopyFrom(const DiffuseEffect& other);
    // Tells the set that the writes just made through these slots are what
    // this effect's next update writes again; false (nothing told) when the
    // slots are not written directly.
    bool ReportSteadyWrites(RenderObjectEffectSet& set, const RenderObjectMaterialSlots& slots, const float* value,
                            uint32_t count) const;

    // The value and its slots first: what the frame reads sits together.
    struct VectorOverride {
        float value[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        RenderObjectMaterialSlots slots;
        std::string name;
    };
    struct FloatOverride {
        float value = 0.0f;
        RenderObjectMaterialSlots slots;
        std::string name;
    };
    const std::vector<std::string>& GetMaterialPatterns() const { return m_patterns; }
    const std::vector<VectorOverride>& GetVectorOverrides() const { return m_vectors; }
    const std::vector<FloatOverride>& GetFloatOverrides() const { return m_floats; }

protected:
    // Finds the slots' addresses again when they are not this owner's
    // current ones; false when the owner cannot tell.
    bool ResolveSlots(RenderObjectEffectOwner& owner, const char* parameter, int32_t size,
                      RenderObjectMaterialSlots& slots) const;
    // The writes when the slots were not current or the owner cannot tell.
    void SetMaterialParameterResolving(RenderObjectEffectOwner& owner, const char* parameter, const float value[4],
                                       RenderObjectMaterialSlots& slots) const;
    void SetMaterialFloatResolving(RenderObjectEffectOwner& owner, const char* parameter, float value,
                                   RenderObjectMaterialSlots& slots) const;

    std::vector<std::string> m_patterns;
    std::vector<VectorOverride> m_vectors;
    std::vector<FloatOverride> m_floats;
    // Bumped when the patterns change: slots found before are stale.
    uint32_t m_patternsVersion = 0;
};

inline void DiffuseEffect::SetMaterialParameter(RenderObjectEffectOwner& owner, const char* parameter,
                                                const float value[4], RenderObjectMaterialSlots& slots) const
{
    if (!slots.m_direct || !slots.IsCurrent(owner, m_patternsVersion)) {
        SetMaterialParameterResolving(owner, parameter, value, slots);
        return;
    }
    uint8_t* const* addresses = slots.Addresses();
    for (uint32_t i = 0; i < slots.m_count; ++i)
        std::memcpy(addresses[i], value, 4 * sizeof(float));
}

inline void DiffuseEffect::SetMaterialFloat(RenderObjectEffectOwner& owner, const char* parameter, float value,
                                            RenderObjectMaterialSlots& slots) const
{
    if (!slots.m_direct || !slots.IsCurrent(owner, m_patternsVersion)) {
        SetMaterialFloatResolving(owner, parameter, value, slots);
        return;
    }
    uint8_t* const* addresses = slots.Addresses();
    for (uint32_t i = 0; i < slots.m_count; ++i)
        std::memcpy(addresses[i], &value, sizeof value);
}

// An object file's effects: its templates and the names of its entries that
// were disabled or named no known type (they exclude defaults of that name).
struct RenderObjectEffectsRecord {
    std::vector<std::unique_ptr<RenderObjectEffect>> templates;
    std::vector<std::string> excludedNames;
    bool visible = true;

    // From an "Effects" array (null: none). Names alone (strings) are
    // ignored: they carry no type.
    void Load(const TavJSONValue* effects);
};

// The effects of one object renderer. What its steady frames read sits in
// its first cache line.
class alignas(64) RenderObjectEffectSet {
public:
    // Clones of the record's templates, then of every default not excluded
    // and not already named; those with a state start active. The record may
    // be null (defaults only).
    RenderObjectEffectSet(RenderObjectEffectOwner* owner, const RenderObjectEffectsRecord* record);
    ~RenderObjectEffectSet();
    RenderObjectEffectSet(const RenderObjectEffectSet&) = delete;
    RenderObjectEffectSet& operator=(const RenderObjectEffectSet&) = delete;

    // Updates the active effects in order; an effect that ends itself leaves
    // the list and the walk goes on with the next one.
    void Update(float dt)
    {
        if (m_steady == kSteadyFourEmptySlot) {
            if (SlotStillEmpty()) {
                MakeFourWrites();
                return;
            }
        } else if (m_steady == kSteadyFour) {
            MakeFourWrites();
            return;
        } else if (m_steady == kSteadyListed && ReplayListed()) {
            return;
        }
        UpdateEffects(dt);
    }
    // Every effect of that name: a non-zero state adds an inactive one to the
    // active list; 0 takes an active one out.
    void SetEffectActive(const char* name, int32_t state);
    bool AreAllFinished() const;
    // "RenderEffects" under the parent, only when some effect has state.
    void Save(TavDictionaryEntry* parent) const;
    void Load(const TavJSONValue* savedData);

    RenderObjectEffectOwner* GetOwner() const { return m_owner; }
    // The effects handed out may be changed by the caller: the set then
    // updates them all again on its next update (see the steady frames
    // below).
    const std::vector<RenderObjectEffect*>& GetActive() const;
    const std::vector<std::unique_ptr<RenderObjectEffect>>& GetAll() const;
    RenderObjectEffect* Find(const char* name) const;

    // Steady frames. Most objects' active effects settle: a material
    // override writes the same values every frame, and the wear pulse of an
    // object at rest does nothing until the object's usage changes. An
    // effect that has settled says so from its update, with the writes its
    // next update would make; when every active effect of an update did,
    // the following updates only make those writes, for as long as the
    // owner's materials, its usage record and the set's effects are
    // unchanged, and otherwise update every effect as before. Calls made
    // outside the set's own update (an effect updated by hand) are ignored.
    //
    // The effect being updated has settled.
    void KeepSteady()
    {
        if (m_recording)
            m_effectSteady = true;
    }
    // Writes of one value of `count` floats (1 or 4) to each of the targets
    // that its next update makes again.
    void AddSteadyWrites(uint8_t* const* targets, uint32_t targetCount, const float* value, uint32_t count);
    // The effect stays settled while the owner's usage record (null: none)
    // is this one and holds the amounts it holds now. With the owner's slot
    // (see RenderObjectEffectOwner::GetUsageSlot) the record tells the set
    // of its changes and of leaving the slot, so steady frames read nothing
    // of it (a slot holding none is read to see it still does); without
    // one (null) the owner is asked every frame.
    void WatchUsage(const ObjectUsage* usage, const ObjectUsage* const* slot);
    bool IsSteady() const { return m_steady != kSteadyNot; }

private:
    friend class RenderObjectEffectOwner;
    void RemoveActive(RenderObjectEffect* effect);
    void UpdateEffects(float dt);
    // Steady frames of the four writes: the slot seen holding no usage
    // record still holds none; the writes.
    bool SlotStillEmpty() const { return *m_usageSlot == nullptr; }
    void MakeFourWrites();
    // Steady frames of the other kinds: false when the effects must be
    // updated.
    bool ReplayListed();
    // The owner asked (its usage slot unknown).
    bool UsageUnchangedAsking() const;
    // After an update that settled: how its writes are made again.
    void KeepWrites();
    static uint32_t Bits(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return bits;
    }
    // The owner's materials or world object changed, or the owner went.
    void OwnerChanged() const { Unsteady(); }
    void Unsteady() const
    {
        m_steady = kSteadyNot;
        ++m_changes;
    }

    // Whether the frames are steady and how their writes are made: one
    // value of four floats to at most four places kept beside it, with no
    // usage read (most objects: none watched, or the record watched tells)
    // or with the empty slot read, or else the values and targets in the
    // lists.
    enum : uint8_t { kSteadyNot = 0, kSteadyFour = 1, kSteadyFourEmptySlot = 2, kSteadyListed = 3 };
    // How the usage is watched: not, through its slot, or by asking.
    enum : uint8_t { kUsageNone = 0, kUsageSlot = 1, kUsageAsk = 2 };
    // One value and how many of the targets, in order, take it.
    struct SteadyValue {
        float value[4];
        uint32_t count;
        uint32_t targets;
    };
    static constexpr uint32_t kFourTargets = 4;

    // Ends the steady frames when the usage record watched changes, goes or
    // leaves the owner's slot.
    class UsageWatch : public ObjectUsageWatch {
    public:
        explicit UsageWatch(const RenderObjectEffectSet& set) : m_set(set) {}

    private:
        void UsageChanged() override { m_set.Unsteady(); }
        const RenderObjectEffectSet& m_set;
    };

    // The first cache line: all that steady frames of the four writes read.
    mutable uint8_t m_steady = kSteadyNot;
    // The places after the first as distances from it; fewer than four
    // places repeat the last (the same value written there again).
    int32_t m_fourOffsets[kFourTargets - 1] = {};
    // The first place's address (the places need not lie in one object).
    uintptr_t m_fourFirst = 0;
    const ObjectUsage* const* m_usageSlot = nullptr;
    float m_fourValue[4] = {};

    // The rest.
    const ObjectUsage* m_usage = nullptr;
    // The amounts seen, for the owner asked.
    uint32_t m_usageBits[2] = {};
    UsageWatch m_usageWatcher{*this};
    RenderObjectEffectOwner* m_owner = nullptr;
    // The next set of the same owner.
    RenderObjectEffectSet* m_nextOfOwner = nullptr;
    // Whether the owner still knows of this set.
    bool m_linked = false;
    mutable uint32_t m_changes = 0;
    bool m_usageConflict = false;
    bool m_recording = false;
    bool m_effectSteady = false;
    uint8_t m_usageWatch = kUsageNone;
    // The writes an update recorded, in order (their storage kept from one
    // update to the next).
    std::vector<uint8_t*> m_targets;
    std::vector<SteadyValue> m_values;
    std::vector<RenderObjectEffect*> m_active;
    std::vector<std::unique_ptr<RenderObjectEffect>> m_all;
};

inline void RenderObjectEffectSet::MakeFourWrites()
{
    // Read before the first write, which the compiler cannot tell from a
    // write to this set; then written in the order the effects wrote.
    float value[4];
    std::memcpy(value, m_fourValue, sizeof value);
    const uintptr_t first = m_fourFirst;
    const auto at = [first](int32_t offset) {
        return reinterpret_cast<void*>(first + static_cast<uintptr_t>(static_cast<intptr_t>(offset)));
    };
    void* const second = at(m_fourOffsets[0]);
    void* const third = at(m_fourOffsets[1]);
    void* const fourth = at(m_fourOffsets[2]);
    std::memcpy(reinterpret_cast<void*>(first), value, sizeof value);
    std::memcpy(second, value, sizeof value);
    std::memcpy(third, value, sizeof value);
    std::memcpy(fourth, value, sizeof value);
}
