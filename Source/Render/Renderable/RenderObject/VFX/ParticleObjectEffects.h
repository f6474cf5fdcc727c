#pragma once

// The object effects that emit particles at their object: a kept emitter
// at the bounds' centre (restarted on a period when repeating), a burst
// after a delay with an impact ring and optional XP orbs, a fire-and-forget
// eruption thrown outward around the object, and a short tear emitter that
// follows a point of the object. Particle definitions are shared through a
// process-wide cache keyed by path.

#include "Renderable/RenderObject/VFX/RenderObjectEffect.h"

class TavParticleEffect;
class TavParticleEffectInstance;
class ObjectUsage;

// Calls the particle effects make into systems above the renderer,
// implemented by the program. Left as they are: no minigame, no orbs.
class ParticleObjectEffectGame {
public:
    virtual ~ParticleObjectEffectGame() = default;
    // The usage record of the active minigame's training progress (null:
    // no minigame or none).
    virtual const ObjectUsage* MinigameUsage() { return nullptr; }
    // Pays out XP orbs for the owner's world object (mode 1: through the
    // flow queue).
    virtual void SpawnXpOrbs(RenderObjectEffectOwner& /*owner*/, int32_t /*amount*/, int32_t /*mode*/) {}
};

class RenderObjectParticleEffect : public RenderObjectEffect {
public:
    explicit RenderObjectParticleEffect(const char* name) : RenderObjectEffect(name) {}
    ~RenderObjectParticleEffect() override;

    void Update(float dt, RenderObjectEffectSet& set) override;
    void LoadParameters(const TavJSONValue* parameters) override;
    std::unique_ptr<RenderObjectEffect> Clone() const override;
    const char* GetTypeKey() const override { return "ParticleEffect"; }
    void CopyFromTemplate(const RenderObjectEffect& source) override;

    // Stores the path and takes its definition from the cache (loading it on
    // first use). A path outside Media is refused; a definition that did not
    // load or has no emitter leaves the effect without one: it then switches
    // itself off when played.
    void SetEffectPath(const char* path);
    void CopyFrom(const RenderObjectParticleEffect& other);
    // A kept instance at the bounds' centre set up from the parameters.
    TavParticleEffectInstance* CreateEmitter();
    TavParticleEffect* GetTemplate() const { return m_template; }
    TavParticleEffectInstance* GetEmitter() const { return m_emitter; }

    static void InitialiseTemplateCache();
    static void DeinitialiseTemplateCache();
    static int32_t GetCachedPathCount();
    // The game (not owned; it outlives its use); null: the answers above.
    static void SetGame(ParticleObjectEffectGame* game);
    // The first emitter's offset turned into the frame of the direction:
    // rows x = norm(u x d), y = d x x, z = d with u = (0, 1, 0), or (0, 0, 1)
    // when |d.y| > 0.9995. False (nothing written) when the frame has no
    // inverse.
    static bool DirectionFrame(const float direction[3], float outRows[3][3]);

    std::string effectPath = "Invalid";
    float offset[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float elapsed = 0.0f;
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float intensity = 1.0f;
    float scale = 1.0f;
    float delay = 0.0f;
    float initialDirection[4] = {0.0f, 1.0f, 0.0f, 0.0f};
    float emissionRate = -1.0f;
    float timeUntilRepeat = -1.0f;
    bool initialDirectionInWorldSpace = true;
    float boundsCentre[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float boundsSize[4] = {0.0f, 0.0f, 0.0f, 0.0f};

protected:
    // Refreshes the bounds from the owner; false without an owner.
    bool ReadBounds(RenderObjectEffectSet& set);
    // The definition is usable: loaded, with at least one emitter.
    bool HasTemplate() const;
    void ReleaseEmitter();
    // Delay + 2 x the first emitter's particle life.
    float RunLength() const;

    TavParticleEffect* m_template = nullptr;
    TavParticleEffectInstance* m_emitter = nullptr;
};

class ParticleBurstEffect final : public RenderObjectParticleEffect {
public:
    explicit ParticleBurstEffect(const char* name) : RenderObjectParticleEffect(name) {}

    void Update(float dt, RenderObjectEffectSet& set) override;
    void LoadParameters(const TavJSONValue* parameters) override;
    std::unique_ptr<RenderObjectEffect> Clone() const override;
    const char* GetTypeKey() const override { return "ParticleBurst"; }
    void CopyFromTemplate(const RenderObjectEffect& source) override;

    bool orbs = false;
    bool started = false;
};

class ParticleEruptEffect final : public RenderObjectParticleEffect {
public:
    explicit ParticleEruptEffect(const char* name) : RenderObjectParticleEffect(name) {}

    void Update(float dt, RenderObjectEffectSet& set) override;
    void LoadParameters(const TavJSONValue* parameters) override;
    std::unique_ptr<RenderObjectEffect> Clone() const override;
    const char* GetTypeKey() const override { return "ParticleErupt"; }
    void CopyFromTemplate(const RenderObjectEffect& source) override;

    // What a spawning emitter reads: a copy kept apart from the effect, so
    // an emitter that outlives its object still reads valid values.
    struct SpawnValues {
        float centre[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        float radiusXZ = 0.0f;
        float radiusY = 0.0f;
        float speedXZ = 0.0f;
        float speedY = 0.0f;
    };
    // Places a new particle on the ellipse and throws it outward; 1 (keep).
    static int32_t SpawnParticle(void* particle, void* values);
    // The two angles shared by every eruption, back to their start.
    static void ResetSpawnAngles();
    // The values an emitter spawned by this effect reads (null before the
    // first eruption).
    const SpawnValues* GetSpawnValues() const { return m_spawn; }

    float emitRadiusXZ = -1.0f;
    float emitRadiusY = -1.0f;
    float emitSpeedXZ = 1.0f;
    float emitSpeedY = 0.75f;
    std::string actor;

private:
    const SpawnValues* m_spawn = nullptr;
};

class ParticleTearEffect final : public RenderObjectParticleEffect {
public:
    explicit ParticleTearEffect(const char* name) : RenderObjectParticleEffect(name) {}
    ~ParticleTearEffect() override;

    void Update(float dt, RenderObjectEffectSet& set) override;
    void LoadParameters(const TavJSONValue* parameters) override;
    std::unique_ptr<RenderObjectEffect> Clone() const override;
    const char* GetTypeKey() const override { return "ParticleTear"; }
    void CopyFromTemplate(const RenderObjectEffect& source) override;
    // Re-activating or deactivating a running tear rearms its life.
    void SetActive(int32_t state) override;

    // Where the tear emits from and the direction it points.
    void ComputeEmitPoint(RenderObjectEffectSet& set, float outPoint[3], float outDirection[3]) const;

    float emitterLife = 0.35f;
    float remaining = 0.0f;
    bool hasTearOffset = false;
    float tearOffset[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::string tearOffsetShape;
    TavParticleEffectInstance* GetTearEmitter() const { return m_tearEmitter; }

private:
    TavParticleEffectInstance* m_tearEmitter = nullptr;
};
