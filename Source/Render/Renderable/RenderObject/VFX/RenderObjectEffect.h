#pragma once

// Object effects: small visual behaviours that run on a world object's
// renderer (material parameters animated or overridden, object animations,
// particle emissions). An object file lists them under "Effects"; the
// factory turns each entry into a template; every object's renderer holds
// an effect set with its own clones of its spec's templates and of the eight
// default effects, updates the active ones each frame, switches them by name
// and keeps the state of those that have one in the object's saved data
// ("RenderEffects"). Main thread only.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

class GameRenderObjectAnimation;
class GameRenderable;
class Tav3dDatabase;
class ObjectUsage;
class RenderObjectEffectSet;
struct GameRenderBounds;
struct TavDictionaryEntry;
struct TavJSONValue;

// What the effects need of the renderer they run on (the object renderer
// implements it; tests record it).
class RenderObjectEffectOwner {
public:
    virtual ~RenderObjectEffectOwner() = default;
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
    // Changes whenever the answers of GetMaterialSlots may have changed.
    uint32_t GetMaterialsVersion() const { return m_materialsVersion; }
    // The world bounds of the drawn object.
    virtual void GetWorldCentre(GameRenderBounds& out) const = 0;
    // Plays an object animation (see GameRenderObject::SetObjectAnimation).
    virtual int32_t SetObjectAnimation(GameRenderObjectAnimation* animation, int32_t replace) = 0;
    // The owning world object's usage record (null: none, or the renderer
    // has no world object behind it).
    virtual const ObjectUsage* GetUsage() const = 0;
    // Whether a world object stands behind the renderer.
    virtual bool HasWorldObject() const = 0;
    // The world position of the physics shape of that name (in any actor);
    // false when the entity has no such shape.
    virtual bool GetShapeWorldPosition(const char* shapeName, float out[3]) const = 0;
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
    // Owners that answer GetMaterialSlots call it when their instances or
    // materials change.
    void MaterialsChanged() { ++m_materialsVersion; }

private:
    uint32_t m_materialsVersion = 0;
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

// The effects of one object renderer.
class RenderObjectEffectSet {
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
    void Update(float dt);
    // Every effect of that name: a non-zero state adds an inactive one to the
    // active list; 0 takes an active one out.
    void SetEffectActive(const char* name, int32_t state);
    bool AreAllFinished() const;
    // "RenderEffects" under the parent, only when some effect has state.
    void Save(TavDictionaryEntry* parent) const;
    void Load(const TavJSONValue* savedData);

    RenderObjectEffectOwner* GetOwner() const { return m_owner; }
    const std::vector<RenderObjectEffect*>& GetActive() const { return m_active; }
    const std::vector<std::unique_ptr<RenderObjectEffect>>& GetAll() const { return m_all; }
    RenderObjectEffect* Find(const char* name) const;

private:
    void RemoveActive(RenderObjectEffect* effect);

    RenderObjectEffectOwner* m_owner = nullptr;
    std::vector<RenderObjectEffect*> m_active;
    std::vector<std::unique_ptr<RenderObjectEffect>> m_all;
};
