#pragma once

// Particle effect definitions read from JSON files: emitter entries (how
// and where particles are emitted) and particle kinds (how each particle
// looks and moves). Effect files come from outside: counts are bounded, the
// broken cases refuse the file with one line on the debug output, and an
// emitter naming no particle kind is dropped with a line of its own.
// Unknown keys are ignored; a number that is absent or not a number keeps its
// default, a vector needs exactly three numbers.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TavJSON;
class TavParticleEffectInstance;
class TavTexture;
struct TavShaderParameterBlock;
struct TavJSONValue;

// 64 packed colours over a particle's life (red in the lowest byte).
struct TavParticleEmitterColourGradient {
    static constexpr int kEntries = 64;
    uint32_t colours[kEntries];

    TavParticleEmitterColourGradient();
    static uint32_t Pack(const float* rgba);
    void SetColour(int index, const float* rgba);
    // Resamples n keys per channel (n 0, or 2 to kMaxKeys) over the entries.
    void Build(const float* red, const float* green, const float* blue, const float* alpha, int n);
    static constexpr int kMaxKeys = 65;
};

struct TavParticleEmitterDef {
    enum CreationMode : int32_t { kLinear = 0, kSinusoidal = 1 };
    enum GroundResponse : int32_t { kGroundNone = 0, kGroundBounce = 1, kGroundStick = 2 };
    std::string particleType;
    int32_t kindIndex = -1;
    int32_t creationMode = kLinear;
    float sineFrequency = 1.0f;
    float sineLowerLimit = -1.0f;
    int32_t groundResponse = kGroundNone;
    float groundHeight = 0;
    float speed = 0;
    float speedVariance = 0;
    float minSpreadAngle = 0;
    float maxSpreadAngle = 0;
    bool immortal = false;
    float positionOffset[3] = {0, 0, 0};
    float positionVariance[3] = {0, 0, 0};
    float delay = 0;
    float lifespan = 0;
    float lifespanVariance = 0;
    float emissionRate = 5.0f;
    float gravity = 0;
};

struct TavParticleKindDef {
    enum BlendMode : int32_t { kTransparent = 0, kAdditive = 1, kSubtract = 2 };
    enum TextureAddress : int32_t { kClamp = 0, kWrap = 1, kMirror = 2 };
    std::string name;
    std::string textureFilePath;
    int32_t blendMode = kAdditive;
    TavParticleEmitterColourGradient gradient;
    float sizeStart = 1.0f;
    float sizeEnd = 1.0f;
    float sizeVariance = 0;
    float lifespan = 1.0f;
    float lifespanVariance = 0;
    float acceleration[3] = {0, 0, 0};
    float accelerationVariance[3] = {0, 0, 0};
    float rotation = 0;
    float rotationVariance = 0;
    float rotationVelocity = 0;
    float rotationVelocityVariance = 0;
    int32_t atlasFrames = 0;
    float atlasStart[2] = {0, 0};
    float atlasFrameSize[2] = {0, 0};
    float atlasFrameDeltaTime = 0;
    int32_t textureAddress = kClamp;
    // Shared through the effect module's texture cache (none: the device's
    // white texture).
    TavTexture* texture = nullptr;
};

class TavParticleEffectDef {
public:
    // Bounds on what a file may ask for.
    static constexpr size_t kMaxEmitters = 64;
    static constexpr size_t kMaxKinds = 64;
    // One emitter's pool never holds more than one sprite batch.
    static constexpr int32_t kMaxPoolCapacity = 4096;

    std::vector<TavParticleEmitterDef> emitters;
    std::vector<TavParticleKindDef> kinds;

    // Parses an effect file's text. 1 with the definition filled; 0 with
    // `error` naming the reason (the definition is then left empty).
    int32_t Parse(const char* text, size_t length, std::string* error);
    // Loads and parses an engine path; a refusal is logged with the path.
    int32_t Load(const char* path);

    // The fixed pool an emitter of this entry gets: rate x (life + life
    // variance) truncated, at least one slot and at most kMaxPoolCapacity.
    static int32_t PoolCapacity(float emissionRate, float lifespan, float lifespanVariance);
};

// The emission count of a linear emitter: carry += rate x dt; whole
// particles are spawned and the fraction carried to the next step.
int32_t TavParticleSpawnCount(float rate, float dt, float* carry);

// The distance fade vector sent to the sprite shader: (near start,
// 1 / (near end - near start), 1 / (far end - far start), far end), each
// scaled by 1 / tan(field of view / 2).
void TavParticleDistanceFade(float out[4], float nearStart, float nearEnd, float farStart, float farEnd,
                             float fieldOfView);

// A loaded effect file in the module's effect list, and the module itself:
// the list, the texture cache shared by path, and the per-frame update and
// drawing of every instance.
class TavParticleEffect {
public:
    // Sets up drawing (the block's parameters, or a block of its own when
    // none is given) for at most budget sprites a frame; with
    // `techniquesLater` its programs are built later (TavParticleRender).
    static void Initialise(TavShaderParameterBlock* block, int32_t budget, bool techniquesLater = false);
    // Destroys every effect with its instances, every cached texture, every
    // atmosphere (TavParticleAtmosphere) and the drawing resources.
    static void Shutdown();

    // Reads the file and appends the effect; null when the file is refused.
    static TavParticleEffect* Create(const char* path);
    // Destroys its instances, releases its textures and unlinks it.
    static void Destroy(TavParticleEffect* effect);
    static TavParticleEffectInstance* CreateInstance(TavParticleEffect* effect, uint8_t keep);
    static int32_t GetEffectCount();

    // A cached texture gains a reference; otherwise it is loaded and cached
    // with one. Null when the file does not load (the entry is still kept
    // so references stay balanced).
    static TavTexture* ReferenceTexture(const char* path);
    // Drops a reference; the texture is destroyed at zero. 0 (logged) when
    // the path is not cached.
    static int32_t ReleaseTexture(const char* path);
    // References held on a path (0 when not cached).
    static int32_t GetTextureReferences(const char* path);

    // Advances every instance (finished ones without the keep flag go) and
    // every atmosphere's rotation.
    static void UpdateAll(float dt);
    static void RenderAll(const float view[16], const float projection[16], float fieldOfView);

    TavParticleEffectDef def;
};
