#include "Particle/ParticleEffectFalling.h"

#include "GameWorldSpec.h"

#include "TavMatrix.h"
#include "TavMemory.h"
#include "TavQuaternion.h"
#include "TavRandom.h"
#include "TavTexture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

TavMemoryId& MemoryId()
{
    static TavMemoryId s_id("ParticleEffect");
    return s_id;
}

constexpr float kPi = 3.14159265358979f;
constexpr float kDegreesToRadians = kPi / 180.0f;
constexpr int32_t kTextureFormat = 0x50;

float g_gravityY = -9.81f;

FallingPreset MakeSnow()
{
    FallingPreset p;
    p.texturePath = "Media\\Effects\\Particles\\TD_Particle_Snowflake.tga";
    p.wind[0] = 12.0f;
    p.dragLow = 0.35f;
    p.dragHigh = 0.95f;
    p.tiltLow = 70.0f;
    p.tiltHigh = 90.0f;
    p.respawnMin = 0.0f;
    p.respawnMax = 10.0f;
    p.lifetimeMin = 4.0f;
    p.lifetimeMax = 6.0f;
    p.groundFadeHeight = 2.0f;
    return p;
}

FallingPreset MakeLeaves()
{
    FallingPreset p;
    p.texturePath = "Media\\Effects\\Particles\\TD_Particle_Leaf.tga";
    p.wind[0] = -3.0f;
    p.wind[2] = 3.0f;
    p.dragLow = 0.55f;
    p.dragHigh = 0.75f;
    p.tiltLow = 10.0f;
    p.tiltHigh = 45.0f;
    p.respawnMin = 0.0f;
    p.respawnMax = 30.0f;
    p.lifetimeMin = 10.0f;
    p.lifetimeMax = 10.0f;
    p.groundFadeHeight = 1.0f;
    return p;
}

FallingPreset MakeBlossom()
{
    FallingPreset p = MakeLeaves();
    p.texturePath = "Media\\Effects\\Particles\\TD_BlossomAlphad.tga";
    p.wind[0] = 3.0f;
    p.wind[2] = 0.0f;
    return p;
}

float Random01()
{
    return TavRandom::GlobalGetFloat();
}

float Clamp01(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

// sin and cos of a half turn angle: a short series for the small angles a
// frame's spin makes (exact to float precision below 0.25 rad), the library
// beyond.
void HalfAngleSinCos(float angle, float& outSin, float& outCos)
{
    const float h = 0.5f * angle;
    if (std::fabs(h) > 0.25f) {
        outSin = std::sin(h);
        outCos = std::cos(h);
        return;
    }
    const float h2 = h * h;
    outSin = h * (1.0f - h2 / 6.0f * (1.0f - h2 / 20.0f * (1.0f - h2 / 42.0f)));
    outCos = 1.0f - h2 / 2.0f * (1.0f - h2 / 12.0f * (1.0f - h2 / 30.0f * (1.0f - h2 / 56.0f)));
}

void SetVertex(Tav3dPrimitiveVertex& v, const float p[3], float u, float t, const float colour[4])
{
    v.x = p[0];
    v.y = p[1];
    v.z = p[2];
    v.unused = 0.0f;
    v.s0 = u;
    v.t0 = t;
    v.s1 = v.t1 = 0.0f;
    v.red = colour[0];
    v.green = colour[1];
    v.blue = colour[2];
    v.alpha = colour[3];
}

} // namespace

const FallingPreset& ParticleEffectFalling::SnowPreset()
{
    static const FallingPreset s_preset = MakeSnow();
    return s_preset;
}

const FallingPreset& ParticleEffectFalling::LeavesPreset()
{
    static const FallingPreset s_preset = MakeLeaves();
    return s_preset;
}

const FallingPreset& ParticleEffectFalling::BlossomPreset()
{
    static const FallingPreset s_preset = MakeBlossom();
    return s_preset;
}

void ParticleEffectFalling::SetGravityY(float gravityY)
{
    g_gravityY = gravityY;
}

ParticleEffectFalling::ParticleEffectFalling(const ParticleEffectFallingDesc& desc, const FallingPreset& preset)
    : m_preset(preset), m_texturePath(preset.texturePath), m_count(desc.maxParticles), m_minScale(desc.minScale),
      m_maxScale(desc.maxScale), m_maxSpeed(desc.maxSpeed), m_maxSpinSpeed(desc.maxSpinSpeed)
{
    std::memcpy(m_centre, desc.centre, sizeof m_centre);
    std::memcpy(m_extents, desc.extents, sizeof m_extents);
}

ParticleEffectFalling::~ParticleEffectFalling() = default;

ParticleEffectFalling* ParticleEffectFalling::Make(const ParticleEffectFallingDesc& desc, const FallingPreset& preset)
{
    // Level data gives the count: a negative or oversized one would size the
    // vertex buffer from garbage.
    if (desc.maxParticles < 0 || desc.maxParticles > kMaxParticles) {
        std::printf("Falling particles \"%s\" refused: MaxNumParticles %d is outside 0 to %d\n", desc.name.CStr(),
                    desc.maxParticles, kMaxParticles);
        return nullptr;
    }
    auto* effect = new ParticleEffectFalling(desc, preset);
    effect->Initialise();
    return effect;
}

ParticleEffectFalling* ParticleEffectFalling::CreateSnow(const ParticleEffectFallingDesc& desc)
{
    return Make(desc, SnowPreset());
}

ParticleEffectFalling* ParticleEffectFalling::CreateLeaves(const ParticleEffectFallingDesc& desc)
{
    return Make(desc, LeavesPreset());
}

ParticleEffectFalling* ParticleEffectFalling::CreateBlossom(const ParticleEffectFallingDesc& desc)
{
    return Make(desc, BlossomPreset());
}

ParticleEffectFalling* ParticleEffectFalling::CreateByName(const ParticleEffectFallingDesc& desc)
{
    const char* name = desc.name.CStr();
    if (!name)
        return nullptr;
    if (std::strcmp(name, "Snow") == 0)
        return CreateSnow(desc);
    if (std::strcmp(name, "Leaves") == 0)
        return CreateLeaves(desc);
    if (std::strcmp(name, "Blossom") == 0)
        return CreateBlossom(desc);
    return nullptr;
}

int32_t ParticleEffectFalling::CreateForLevel(const LevelSpec* level)
{
    if (!level)
        return 0;
    int32_t made = 0;
    for (const ParticleEffectFallingDesc& desc : level->particleEffects)
        if (CreateByName(desc))
            ++made;
    return made;
}

void ParticleEffectFalling::Initialise()
{
    m_vertices.assign(static_cast<size_t>(m_count) * 4, Tav3dPrimitiveVertex());
    // Each quad's texture corners never change: (0, 0), (0, 1), (1, 1), (1, 0).
    static constexpr float kCorners[4][2] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
    static constexpr float kOrigin[3] = {0.0f, 0.0f, 0.0f};
    static constexpr float kHidden[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    for (size_t i = 0; i < m_vertices.size(); ++i)
        SetVertex(m_vertices[i], kOrigin, kCorners[i % 4][0], kCorners[i % 4][1], kHidden);
    // A texture that does not load leaves the effect running without one.
    m_textures.push_back(
        TavTexture::CreateFromFile(&MemoryId(), m_texturePath.c_str(), 0, kTextureFormat, nullptr, 0, 0));
    m_particles.resize(static_cast<size_t>(m_count));
    for (FallingParticle& particle : m_particles) {
        particle.active = 0;
        particle.colour[3] = 0.0f;
        particle.timer.SetDuration(m_preset.respawnMin + Random01() * (m_preset.respawnMax - m_preset.respawnMin));
        particle.timer.Start();
    }
}

void ParticleEffectFalling::Release()
{
    m_vertices.clear();
    m_vertices.shrink_to_fit();
    ParticleEffect::Release();
    m_particles.clear();
}

float ParticleEffectFalling::TiltDegrees(const float q[4])
{
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    return std::atan2(-(2.0f * x * y + 2.0f * w * z), w * w - x * x + y * y - z * z) * 180.0f / kPi;
}

float ParticleEffectFalling::TiltPlace(const float rotation[4]) const
{
    const float range = m_preset.tiltHigh - m_preset.tiltLow;
    return range != 0.0f ? Clamp01((TiltDegrees(rotation) - m_preset.tiltLow) / range) : 0.0f;
}

float ParticleEffectFalling::DragFactor(const float rotation[4]) const
{
    const float t = TiltPlace(rotation);
    return Clamp01(1.0f - (m_preset.dragLow + t * (m_preset.dragHigh - m_preset.dragLow)));
}

void ParticleEffectFalling::SetRotation(FallingParticle& particle, const float rotation[4]) const
{
    std::copy(rotation, rotation + 4, particle.rotation);
    particle.tiltPlace = TiltPlace(rotation);
    particle.drag = DragFactor(rotation);
}

void ParticleEffectFalling::RandomiseRotation(FallingParticle& particle)
{
    const float angle = (m_preset.tiltLow + Random01() * (m_preset.tiltHigh - m_preset.tiltLow)) * kDegreesToRadians;
    TavMatrix m;
    m.rows[0][0] = std::cos(angle);
    m.rows[0][1] = -std::sin(angle);
    m.rows[1][0] = std::sin(angle);
    m.rows[1][1] = std::cos(angle);
    float rotation[4];
    TavQuaternion::FromMatrix(rotation, m);
    SetRotation(particle, rotation);
}

void ParticleEffectFalling::Respawn(FallingParticle& particle)
{
    const float a = 2.0f * kPi * Random01();
    const float b = kPi * Random01();
    const float d = Random01();
    particle.position[0] = m_centre[0] + 0.5f * d * m_extents[0] * std::cos(a) * std::sin(b);
    particle.position[1] = m_centre[1] + 0.5f * d * m_extents[1] * std::sin(a) * std::sin(b);
    particle.position[2] = m_centre[2] + 0.5f * d * m_extents[2] * std::cos(b);
    particle.position[3] = m_centre[3];
    RandomiseRotation(particle);
    particle.scale = m_minScale + Random01() * (m_maxScale - m_minScale);
    particle.active = 1;
    particle.timer.SetDuration(m_preset.lifetimeMin + Random01() * (m_preset.lifetimeMax - m_preset.lifetimeMin));
    particle.timer.Restart();
}

void ParticleEffectFalling::Update(float dt)
{
    const FallingPreset& p = m_preset;
    // Read once: the particles' floats could alias these for the compiler,
    // which would load them again for every particle.
    const float groundHeight = p.groundHeight;
    const float groundFadeHeight = p.groundFadeHeight;
    const float groundSpan = groundFadeHeight - groundHeight;
    const float perGroundSpan = groundSpan != 0.0f ? 1.0f / groundSpan : 0.0f;
    const float fadeIn = p.fadeIn, fadeOut = p.fadeOut;
    const float perFadeIn = 1.0f / fadeIn, perFadeOut = 1.0f / fadeOut;
    const float gravity = g_gravityY;
    const float wind[3] = {p.wind[0], p.wind[1], p.wind[2]};
    const float maxSpeed = m_maxSpeed;
    const float spinSpeed = m_maxSpinSpeed;
    const bool spawns = spawning;
    for (FallingParticle& particle : m_particles) {
        particle.timer.Update(dt);
        if (!particle.active) {
            if (particle.timer.HasElapsed() && spawns)
                Respawn(particle);
            else
                continue;
        }
        // Fade: near the ground by height, else in and out over the life
        // (both worked out, one kept: the choice is not predictable).
        const float y = particle.position[1];
        const float e = particle.timer.GetElapsed();
        const float duration = particle.timer.GetDuration();
        const float nearGround = groundSpan != 0.0f ? Clamp01((y - groundHeight) * perGroundSpan) : 0.0f;
        const float outAlpha = Clamp01((duration - e) * perFadeOut);
        const float inAlpha = Clamp01(e * perFadeIn);
        const float lifeAlpha = e > duration - fadeOut ? outAlpha : (e < fadeIn ? inAlpha : 1.0f);
        particle.colour[3] = y < groundFadeHeight ? nearGround : lifeAlpha;
        if (particle.timer.HasElapsed()) {
            particle.active = 0;
            particle.timer.SetDuration(p.respawnMin + Random01() * (p.respawnMax - p.respawnMin));
            particle.timer.Restart();
            continue;
        }
        if (y <= groundHeight) {
            // Landed: it lies there, invisible, until its life ends.
            particle.position[1] = groundHeight;
            particle.rotation[0] = particle.rotation[1] = particle.rotation[2] = 0.0f;
            particle.rotation[3] = 1.0f;
            particle.velocity[0] = particle.velocity[1] = particle.velocity[2] = particle.velocity[3] = 0.0f;
            continue;
        }
        const float k = particle.drag;
        float v[3] = {particle.velocity[0], particle.velocity[1] + gravity * k * dt, particle.velocity[2]};
        for (int i = 0; i < 3; ++i)
            v[i] += wind[i] * k * dt;
        const float limit = maxSpeed * k;
        const float speed = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        const float slow = speed > limit && speed > 0.0f ? limit / speed : 1.0f;
        for (int i = 0; i < 3; ++i) {
            particle.velocity[i] = v[i] * slow;
            particle.position[i] += particle.velocity[i] * dt;
        }
        // The spin: a turn about the vertical by the tilt's share of the
        // spin speed, applied before the rotation the particle has
        // (q' = turn * q); it leaves the tilt, and so the drag, unchanged.
        const float spin = spinSpeed * particle.tiltPlace * dt;
        if (spin != 0.0f) {
            float s, c;
            HalfAngleSinCos(spin, s, c);
            float* q = particle.rotation;
            const float x = q[0], qy = q[1], z = q[2], w = q[3];
            q[0] = c * x + s * z;
            q[1] = c * qy + s * w;
            q[2] = c * z - s * x;
            q[3] = c * w - s * qy;
        }
    }
}

void ParticleEffectFalling::FillVertices()
{
    static constexpr float kHidden[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    Tav3dPrimitiveVertex* v = m_vertices.data();
    for (const FallingParticle& particle : m_particles) {
        // Inactive particles are sent as transparent quads degenerate at the
        // origin, so the vertex count never changes (chosen without a
        // branch: which particles are live is not predictable).
        const bool live = particle.active != 0;
        const float* q = particle.rotation;
        // The quad's side (x) and depth (z) axes, half its size long: rows 0
        // and 2 of the rotation's matrix.
        const float h = live ? particle.scale * 0.5f : 0.0f;
        const float x[3] = {h * (1.0f - 2.0f * (q[1] * q[1] + q[2] * q[2])), h * 2.0f * (q[0] * q[1] + q[2] * q[3]),
                            h * 2.0f * (q[0] * q[2] - q[1] * q[3])};
        const float z[3] = {h * 2.0f * (q[0] * q[2] + q[1] * q[3]), h * 2.0f * (q[1] * q[2] - q[0] * q[3]),
                            h * (1.0f - 2.0f * (q[0] * q[0] + q[1] * q[1]))};
        const float p[3] = {live ? particle.position[0] : 0.0f, live ? particle.position[1] : 0.0f,
                            live ? particle.position[2] : 0.0f};
        const float* colour = live ? particle.colour : kHidden;
        // Corners (-x +z), (-x -z), (+x -z), (+x +z); the texture
        // coordinates were set once with the buffer.
        static constexpr float kSides[4][2] = {{-1.0f, 1.0f}, {-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}};
        for (int corner = 0; corner < 4; ++corner) {
            Tav3dPrimitiveVertex& out = v[corner];
            const float a = kSides[corner][0], b = kSides[corner][1];
            out.x = p[0] + a * x[0] + b * z[0];
            out.y = p[1] + a * x[1] + b * z[1];
            out.z = p[2] + a * x[2] + b * z[2];
            out.red = colour[0];
            out.green = colour[1];
            out.blue = colour[2];
            out.alpha = colour[3];
        }
        v += 4;
    }
}

void ParticleEffectFalling::Render()
{
    if (m_count == 0)
        return;
    FillVertices();
    Tav3dPrimitives::Draw(Tav3dPrimitives::kQuads, TavMatrix(), 4 * m_count, m_vertices.data(), GetTexture(), 0.0f);
}
