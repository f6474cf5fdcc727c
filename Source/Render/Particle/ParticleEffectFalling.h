#pragma once

// Falling weather: textured quads that spawn at random inside an ellipsoid
// (semi-axes half the extents), fall under gravity and a constant wind,
// sway and spin by their tilt, fade in, fade out near the ground or at the
// end of their life, and respawn after a random delay. Three presets: snow,
// leaves and blossom. The vertex buffer (four vertices per particle) is
// allocated once; Update and Render allocate nothing.
//
// The particles are kept field by field (one array per float), which lets
// Update and FillVertices work on four particles at a time. FallingParticle
// is their record form: GetParticles hands out records, and from then on the
// effect reads them back before each Update and FillVertices and writes them
// after each Update, so changes made through them count.

#include "Particle/ParticleEffect.h"

#include "Audio/IntervalTimer.h"
#include "Tav3dPrimitives.h"
#include <string>

#include <cstdint>
#include <vector>

struct ParticleEffectFallingDesc;
struct LevelSpec;

struct FallingParticle {
    uint8_t active = 0;
    float position[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Quaternion x, y, z, w.
    float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // World velocity per second.
    float velocity[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // The alpha is rewritten every update as the fade.
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float scale = 1.0f;
    // The tilt's place in the preset's range (0 to 1) and the fall factor it
    // gives, kept with the rotation: spinning about the vertical leaves the
    // tilt as it is, so they change only when the rotation is set anew.
    float tiltPlace = 0.0f;
    float drag = 1.0f;
    // Lifetime while active, respawn delay while inactive.
    IntervalTimer timer;
};

// What a preset fixes beside the description.
struct FallingPreset {
    const char* texturePath = "";
    float wind[3] = {0.0f, 0.0f, 0.0f};
    float groundHeight = 0.01f;
    // Fall drag at low tilt (a) and at high tilt (b).
    float dragLow = 0.0f;
    float dragHigh = 0.0f;
    // Tilt range in degrees.
    float tiltLow = 0.0f;
    float tiltHigh = 0.0f;
    float respawnMin = 0.0f;
    float respawnMax = 0.0f;
    float lifetimeMin = 0.0f;
    float lifetimeMax = 0.0f;
    float fadeIn = 0.5f;
    float fadeOut = 2.0f;
    float groundFadeHeight = 1.0f;
};

class ParticleEffectFalling final : public ParticleEffect {
public:
    // More particles than one quad batch holds are refused.
    static constexpr int32_t kMaxParticles = 4096;

    // A new, initialised effect in the global list; null (with a log line)
    // when the description's particle count is negative or above
    // kMaxParticles. A count of 0 makes an effect that draws nothing.
    static ParticleEffectFalling* CreateSnow(const ParticleEffectFallingDesc& desc);
    static ParticleEffectFalling* CreateLeaves(const ParticleEffectFallingDesc& desc);
    static ParticleEffectFalling* CreateBlossom(const ParticleEffectFallingDesc& desc);
    // By the description's name ("Snow", "Leaves", "Blossom"); any other
    // name creates nothing.
    static ParticleEffectFalling* CreateByName(const ParticleEffectFallingDesc& desc);
    // One effect per "ParticleEffects" entry of the level (null: none); the
    // count made.
    static int32_t CreateForLevel(const LevelSpec* level);

    static const FallingPreset& SnowPreset();
    static const FallingPreset& LeavesPreset();
    static const FallingPreset& BlossomPreset();

    // The vertical gravity the particles fall with (m/s², default -9.81):
    // the physics scene's.
    static void SetGravityY(float gravityY);

    ~ParticleEffectFalling() override;
    void Initialise() override;
    void Release() override;
    void Update(float dt) override;
    void Render() override;

    // Tilt of a rotation in degrees: the angle of its quad about z.
    static float TiltDegrees(const float rotation[4]);
    // The fall factor k = clamp(1 - (a + t (b - a)), 0, 1) with t the tilt's
    // place in the preset's range.
    float DragFactor(const float rotation[4]) const;
    // Gives the particle the rotation with its tilt's place and fall factor.
    void SetRotation(FallingParticle& particle, const float rotation[4]) const;

    // Fills the four vertices per particle (also done by Render). Update
    // fills them as it moves the particles, so after an Update this has
    // nothing to do.
    void FillVertices();

    // The particles as records, kept in step from the first call on (see
    // the top).
    std::vector<FallingParticle>& GetParticles();
    const std::vector<Tav3dPrimitiveVertex>& GetVertices() const { return m_vertices; }
    const FallingPreset& GetPreset() const { return m_preset; }
    TavTexture* GetTexture() const { return m_textures.empty() ? nullptr : m_textures[0]; }
    // Moves the box the particles spawn in (x, y, z of its centre); the
    // falling particles keep their course.
    void SetCentre(const float centre[3])
    {
        for (int i = 0; i < 3; ++i)
            m_centre[i] = centre[i];
    }
    const float* GetCentre() const { return m_centre; }
    // Cleared by a snow machine to stop its snow; active particles finish.
    bool spawning = true;

private:
    ParticleEffectFalling(const ParticleEffectFallingDesc& desc, const FallingPreset& preset);
    static ParticleEffectFalling* Make(const ParticleEffectFallingDesc& desc, const FallingPreset& preset);
    // One array per float of a particle, each of m_stride floats (the count
    // rounded up to four; the extra particles stay inactive).
    enum Field : int32_t {
        kPositionX, kPositionY, kPositionZ, kPositionW,
        kRotationX, kRotationY, kRotationZ, kRotationW,
        kVelocityX, kVelocityY, kVelocityZ, kVelocityW,
        kRed, kGreen, kBlue, kAlpha,
        kScale, kTiltPlace, kDrag,
        // All bits set (live) or clear, a lane mask in a float's place.
        kActive,
        // The timers' elapsed times, kept here (the timers' own are put
        // back when one is used), and copies of their running and duration
        // flags (lane masks) and durations.
        kElapsed, kTimerRunning, kHasDuration, kDuration,
        // The last spin angle a particle turned by and its half angle's
        // sine and cosine (the flight only; HalfAngleSinCos takes its time).
        kSpinAngle, kSpinSin, kSpinCos,
        kFieldCount
    };
    float* Field(int32_t field) { return m_fields.data() + static_cast<size_t>(field) * m_stride; }
    const float* Field(int32_t field) const { return m_fields.data() + static_cast<size_t>(field) * m_stride; }
    bool IsActive(uint32_t index) const;
    void SetActive(uint32_t index, bool active);
    // The particle's timer with the elapsed time kept here, and the fields
    // from a timer changed.
    IntervalTimer& Timer(uint32_t index);
    void TimerChanged(uint32_t index);
    // The timers' step and the rare changes (a respawn, the end of a life).
    void StepTimers(float dt);
    float Fade(uint32_t index) const;
    void Respawn(uint32_t index);
    void RandomiseRotation(uint32_t index);
    float TiltPlace(const float rotation[4]) const;
    void RecordsToFields();
    void FieldsToRecords();
    // The quads of the four particles from `at`.
    void FillGroup(size_t at);

    FallingPreset m_preset;
    std::string m_texturePath;
    int32_t m_count = 0;
    float m_centre[4] = {};
    float m_extents[4] = {};
    float m_minScale = 0.0f;
    float m_maxScale = 0.0f;
    float m_maxSpeed = 0.0f;
    float m_maxSpinSpeed = 0.0f;
    size_t m_stride = 0;
    std::vector<float> m_fields;
    std::vector<IntervalTimer> m_timers;
    // The records GetParticles handed out (empty until then).
    std::vector<FallingParticle> m_records;
    bool m_recordsTaken = false;
    // Whether the vertices show the particles as they are (Update fills
    // them as it goes).
    bool m_verticesCurrent = false;
    std::vector<Tav3dPrimitiveVertex> m_vertices;
};
