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

// The row-vector rotation matrix of a quaternion (x, y, z, w).
void QuaternionToMatrix(const float q[4], TavMatrix& out)
{
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    out = TavMatrix();
    out.rows[0][0] = 1.0f - 2.0f * (y * y + z * z);
    out.rows[0][1] = 2.0f * (x * y + z * w);
    out.rows[0][2] = 2.0f * (x * z - y * w);
    out.rows[1][0] = 2.0f * (x * y - z * w);
    out.rows[1][1] = 1.0f - 2.0f * (x * x + z * z);
    out.rows[1][2] = 2.0f * (y * z + x * w);
    out.rows[2][0] = 2.0f * (x * z + y * w);
    out.rows[2][1] = 2.0f * (y * z - x * w);
    out.rows[2][2] = 1.0f - 2.0f * (x * x + y * y);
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

float ParticleEffectFalling::DragFactor(const float rotation[4]) const
{
    const float range = m_preset.tiltHigh - m_preset.tiltLow;
    const float t = range != 0.0f ? Clamp01((TiltDegrees(rotation) - m_preset.tiltLow) / range) : 0.0f;
    return Clamp01(1.0f - (m_preset.dragLow + t * (m_preset.dragHigh - m_preset.dragLow)));
}

void ParticleEffectFalling::RandomiseRotation(FallingParticle& particle)
{
    const float angle = (m_preset.tiltLow + Random01() * (m_preset.tiltHigh - m_preset.tiltLow)) * kDegreesToRadians;
    TavMatrix m;
    m.rows[0][0] = std::cos(angle);
    m.rows[0][1] = -std::sin(angle);
    m.rows[1][0] = std::sin(angle);
    m.rows[1][1] = std::cos(angle);
    TavQuaternion::FromMatrix(particle.rotation, m);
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

void ParticleEffectFalling::UpdateRotation(FallingParticle& particle, float dt)
{
    const float range = m_preset.tiltHigh - m_preset.tiltLow;
    const float t =
        range != 0.0f ? Clamp01((TiltDegrees(particle.rotation) - m_preset.tiltLow) / range) : 0.0f;
    const float spin = m_maxSpinSpeed * t * dt;
    if (spin == 0.0f)
        return;
    TavMatrix m, turn, product;
    QuaternionToMatrix(particle.rotation, m);
    const float c = std::cos(spin), s = std::sin(spin);
    turn.rows[0][0] = c;
    turn.rows[0][2] = -s;
    turn.rows[2][0] = s;
    turn.rows[2][2] = c;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            product.rows[i][j] = m.rows[i][0] * turn.rows[0][j] + m.rows[i][1] * turn.rows[1][j] +
                                 m.rows[i][2] * turn.rows[2][j];
    TavQuaternion::FromMatrix(particle.rotation, product);
}

void ParticleEffectFalling::Update(float dt)
{
    const FallingPreset& p = m_preset;
    for (FallingParticle& particle : m_particles) {
        particle.timer.Update(dt);
        if (!particle.active) {
            if (particle.timer.HasElapsed() && spawning)
                Respawn(particle);
            else
                continue;
        }
        // Fade: near the ground by height, else in and out over the life.
        const float y = particle.position[1];
        if (y < p.groundFadeHeight) {
            const float span = p.groundFadeHeight - p.groundHeight;
            particle.colour[3] = span != 0.0f ? Clamp01((y - p.groundHeight) / span) : 0.0f;
        } else {
            const float e = particle.timer.GetElapsed();
            const float duration = particle.timer.GetDuration();
            if (e > duration - p.fadeOut)
                particle.colour[3] = Clamp01((duration - e) / p.fadeOut);
            else if (e < p.fadeIn)
                particle.colour[3] = Clamp01(e / p.fadeIn);
            else
                particle.colour[3] = 1.0f;
        }
        if (particle.timer.HasElapsed()) {
            particle.active = 0;
            particle.timer.SetDuration(p.respawnMin + Random01() * (p.respawnMax - p.respawnMin));
            particle.timer.Restart();
            continue;
        }
        if (particle.position[1] <= p.groundHeight) {
            // Landed: it lies there, invisible, until its life ends.
            particle.position[1] = p.groundHeight;
            particle.rotation[0] = particle.rotation[1] = particle.rotation[2] = 0.0f;
            particle.rotation[3] = 1.0f;
            particle.velocity[0] = particle.velocity[1] = particle.velocity[2] = particle.velocity[3] = 0.0f;
            continue;
        }
        const float k = DragFactor(particle.rotation);
        particle.velocity[1] += g_gravityY * k * dt;
        for (int i = 0; i < 3; ++i)
            particle.velocity[i] += p.wind[i] * k * dt;
        const float limit = m_maxSpeed * k;
        const float speed = std::sqrt(particle.velocity[0] * particle.velocity[0] +
                                      particle.velocity[1] * particle.velocity[1] +
                                      particle.velocity[2] * particle.velocity[2]);
        if (speed > limit && speed > 0.0f)
            for (int i = 0; i < 3; ++i)
                particle.velocity[i] = particle.velocity[i] / speed * limit;
        for (int i = 0; i < 3; ++i)
            particle.position[i] += particle.velocity[i] * dt;
        UpdateRotation(particle, dt);
    }
}

void ParticleEffectFalling::FillVertices()
{
    static constexpr float kOrigin[3] = {0.0f, 0.0f, 0.0f};
    static constexpr float kHidden[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    Tav3dPrimitiveVertex* v = m_vertices.data();
    for (const FallingParticle& particle : m_particles) {
        if (!particle.active) {
            // Inactive particles are sent as transparent degenerate quads so
            // the vertex count never changes.
            SetVertex(v[0], kOrigin, 0.0f, 0.0f, kHidden);
            SetVertex(v[1], kOrigin, 0.0f, 1.0f, kHidden);
            SetVertex(v[2], kOrigin, 1.0f, 1.0f, kHidden);
            SetVertex(v[3], kOrigin, 1.0f, 0.0f, kHidden);
            v += 4;
            continue;
        }
        TavMatrix m;
        QuaternionToMatrix(particle.rotation, m);
        const float h = particle.scale * 0.5f;
        const float* x = m.rows[0];
        const float* z = m.rows[2];
        const float* p = particle.position;
        float corner[3];
        for (int i = 0; i < 3; ++i)
            corner[i] = p[i] - h * x[i] + h * z[i];
        SetVertex(v[0], corner, 0.0f, 0.0f, particle.colour);
        for (int i = 0; i < 3; ++i)
            corner[i] = p[i] - h * x[i] - h * z[i];
        SetVertex(v[1], corner, 0.0f, 1.0f, particle.colour);
        for (int i = 0; i < 3; ++i)
            corner[i] = p[i] + h * x[i] - h * z[i];
        SetVertex(v[2], corner, 1.0f, 1.0f, particle.colour);
        for (int i = 0; i < 3; ++i)
            corner[i] = p[i] + h * x[i] + h * z[i];
        SetVertex(v[3], corner, 1.0f, 0.0f, particle.colour);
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
