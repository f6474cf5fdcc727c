#include "Particle/ParticleEffectFalling.h"

#include "GameWorldSpec.h"

#include "TavMatrix.h"
#include "TavMemory.h"
#include "TavQuaternion.h"
#include "TavRandom.h"
#include "TavTexture.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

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

// Four floats in one register, lane-wise IEEE operations (each lane gives
// the bits its one-float form gives).
typedef float Lanes4 __attribute__((vector_size(16)));

typedef int32_t Mask4 __attribute__((vector_size(16)));

Lanes4 Splat(float value)
{
    return Lanes4{value, value, value, value};
}

// Per lane: a where the mask is set, else b.
Lanes4 Select(Mask4 mask, Lanes4 a, Lanes4 b)
{
    return reinterpret_cast<Lanes4>((mask & reinterpret_cast<Mask4>(a)) | (~mask & reinterpret_cast<Mask4>(b)));
}

// Whether any lane of the mask is set.
bool AnyLane(Mask4 mask)
{
#if defined(__SSE2__)
    return _mm_movemask_ps(reinterpret_cast<__m128>(mask)) != 0;
#else
    return (mask[0] | mask[1] | mask[2] | mask[3]) != 0;
#endif
}

// Whether every lane of a holds the bits of that lane of b.
bool AllBitsEqual(Lanes4 a, Lanes4 b)
{
    return !AnyLane(reinterpret_cast<Mask4>(a) != reinterpret_cast<Mask4>(b));
}

// std::clamp(value, 0, 1) per lane (a NaN stays).
Lanes4 Clamp01Lanes(Lanes4 value)
{
    const Lanes4 zero = Splat(0.0f), one = Splat(1.0f);
    return Select(value < zero, zero, Select(one < value, one, value));
}

Lanes4 SqrtLanes(Lanes4 value)
{
#if defined(__SSE__)
    return _mm_sqrt_ps(value);
#else
    return Lanes4{std::sqrt(value[0]), std::sqrt(value[1]), std::sqrt(value[2]), std::sqrt(value[3])};
#endif
}

// Rows to columns: lane j of row i becomes lane i of row j.
void Transpose4(Lanes4 rows[4])
{
#if defined(__SSE__)
    __m128 r0 = rows[0], r1 = rows[1], r2 = rows[2], r3 = rows[3];
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    rows[0] = r0;
    rows[1] = r1;
    rows[2] = r2;
    rows[3] = r3;
#else
    Lanes4 out[4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out[j][i] = rows[i][j];
    for (int i = 0; i < 4; ++i)
        rows[i] = out[i];
#endif
}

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

// HalfAngleSinCos per lane: the series in every lane, the library in the
// (rare) lanes whose half angle is beyond the series' range.
void HalfAngleSinCosLanes(Lanes4 angle, Lanes4& outSin, Lanes4& outCos)
{
    const Lanes4 one = Splat(1.0f);
    const Lanes4 h = Splat(0.5f) * angle;
    const Lanes4 h2 = h * h;
    outSin = h * (one - h2 / Splat(6.0f) * (one - h2 / Splat(20.0f) * (one - h2 / Splat(42.0f))));
    outCos = one - h2 / Splat(2.0f) * (one - h2 / Splat(12.0f) * (one - h2 / Splat(30.0f) * (one - h2 / Splat(56.0f))));
    for (int lane = 0; lane < 4; ++lane) {
        if (std::fabs(h[lane]) > 0.25f) {
            float s, c;
            HalfAngleSinCos(angle[lane], s, c);
            outSin[lane] = s;
            outCos[lane] = c;
        }
    }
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
    // Every field starts as a new record has it.
    m_stride = (static_cast<size_t>(m_count) + 3) / 4 * 4;
    m_fields.assign(m_stride * kFieldCount, 0.0f);
    const FallingParticle fresh;
    const auto fill = [this](int32_t field, float value) { std::fill_n(Field(field), m_stride, value); };
    for (int i = 0; i < 4; ++i) {
        fill(kPositionX + i, fresh.position[i]);
        fill(kRotationX + i, fresh.rotation[i]);
        fill(kVelocityX + i, fresh.velocity[i]);
        fill(kRed + i, fresh.colour[i]);
    }
    fill(kScale, fresh.scale);
    fill(kTiltPlace, fresh.tiltPlace);
    fill(kDrag, fresh.drag);
    fill(kAlpha, 0.0f);
    m_timers.assign(static_cast<size_t>(m_count), IntervalTimer());
    for (uint32_t i = 0; i < m_timers.size(); ++i) {
        m_timers[i].SetDuration(m_preset.respawnMin + Random01() * (m_preset.respawnMax - m_preset.respawnMin));
        m_timers[i].Start();
        TimerChanged(i);
    }
    m_records.clear();
    m_recordsTaken = false;
    m_verticesCurrent = false;
}

void ParticleEffectFalling::Release()
{
    m_vertices.clear();
    m_vertices.shrink_to_fit();
    ParticleEffect::Release();
    m_fields.clear();
    m_timers.clear();
    m_records.clear();
    m_stride = 0;
}

namespace {

bool MaskAt(const float* field, uint32_t index)
{
    int32_t bits;
    std::memcpy(&bits, &field[index], sizeof bits);
    return bits != 0;
}

void SetMaskAt(float* field, uint32_t index, bool on)
{
    const int32_t bits = on ? -1 : 0;
    std::memcpy(&field[index], &bits, sizeof bits);
}

} // namespace

bool ParticleEffectFalling::IsActive(uint32_t index) const
{
    return MaskAt(Field(kActive), index);
}

void ParticleEffectFalling::SetActive(uint32_t index, bool active)
{
    SetMaskAt(Field(kActive), index, active);
}

IntervalTimer& ParticleEffectFalling::Timer(uint32_t index)
{
    IntervalTimer& timer = m_timers[index];
    timer.SetElapsed(Field(kElapsed)[index]);
    return timer;
}

void ParticleEffectFalling::TimerChanged(uint32_t index)
{
    const IntervalTimer& timer = m_timers[index];
    Field(kElapsed)[index] = timer.GetElapsed();
    SetMaskAt(Field(kTimerRunning), index, timer.IsRunning());
    SetMaskAt(Field(kHasDuration), index, timer.HasDuration());
    Field(kDuration)[index] = timer.GetDuration();
}

std::vector<FallingParticle>& ParticleEffectFalling::GetParticles()
{
    if (!m_recordsTaken) {
        m_recordsTaken = true;
        m_records.assign(static_cast<size_t>(m_count), FallingParticle());
        FieldsToRecords();
    }
    return m_records;
}

void ParticleEffectFalling::FieldsToRecords()
{
    for (size_t i = 0; i < m_records.size(); ++i) {
        FallingParticle& record = m_records[i];
        record.active = IsActive(static_cast<uint32_t>(i)) ? 1 : 0;
        for (int k = 0; k < 4; ++k) {
            record.position[k] = Field(kPositionX + k)[i];
            record.rotation[k] = Field(kRotationX + k)[i];
            record.velocity[k] = Field(kVelocityX + k)[i];
            record.colour[k] = Field(kRed + k)[i];
        }
        record.scale = Field(kScale)[i];
        record.tiltPlace = Field(kTiltPlace)[i];
        record.drag = Field(kDrag)[i];
        record.timer = Timer(static_cast<uint32_t>(i));
    }
}

void ParticleEffectFalling::RecordsToFields()
{
    for (size_t i = 0; i < m_records.size() && i < m_timers.size(); ++i) {
        const FallingParticle& record = m_records[i];
        SetActive(static_cast<uint32_t>(i), record.active != 0);
        for (int k = 0; k < 4; ++k) {
            Field(kPositionX + k)[i] = record.position[k];
            Field(kRotationX + k)[i] = record.rotation[k];
            Field(kVelocityX + k)[i] = record.velocity[k];
            Field(kRed + k)[i] = record.colour[k];
        }
        Field(kScale)[i] = record.scale;
        Field(kTiltPlace)[i] = record.tiltPlace;
        Field(kDrag)[i] = record.drag;
        m_timers[i] = record.timer;
        TimerChanged(static_cast<uint32_t>(i));
    }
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

void ParticleEffectFalling::RandomiseRotation(uint32_t index)
{
    const float angle = (m_preset.tiltLow + Random01() * (m_preset.tiltHigh - m_preset.tiltLow)) * kDegreesToRadians;
    TavMatrix m;
    m.rows[0][0] = std::cos(angle);
    m.rows[0][1] = -std::sin(angle);
    m.rows[1][0] = std::sin(angle);
    m.rows[1][1] = std::cos(angle);
    float rotation[4];
    TavQuaternion::FromMatrix(rotation, m);
    for (int k = 0; k < 4; ++k)
        Field(kRotationX + k)[index] = rotation[k];
    Field(kTiltPlace)[index] = TiltPlace(rotation);
    Field(kDrag)[index] = DragFactor(rotation);
}

void ParticleEffectFalling::Respawn(uint32_t index)
{
    const float a = 2.0f * kPi * Random01();
    const float b = kPi * Random01();
    const float d = Random01();
    Field(kPositionX)[index] = m_centre[0] + 0.5f * d * m_extents[0] * std::cos(a) * std::sin(b);
    Field(kPositionY)[index] = m_centre[1] + 0.5f * d * m_extents[1] * std::sin(a) * std::sin(b);
    Field(kPositionZ)[index] = m_centre[2] + 0.5f * d * m_extents[2] * std::cos(b);
    Field(kPositionW)[index] = m_centre[3];
    RandomiseRotation(index);
    Field(kScale)[index] = m_minScale + Random01() * (m_maxScale - m_minScale);
    SetActive(index, true);
    IntervalTimer& timer = Timer(index);
    timer.SetDuration(m_preset.lifetimeMin + Random01() * (m_preset.lifetimeMax - m_preset.lifetimeMin));
    timer.Restart();
    TimerChanged(index);
}

// The fade: near the ground by height, else in and out over the life (both
// worked out, one kept: the choice is not predictable).
float ParticleEffectFalling::Fade(uint32_t index) const
{
    const FallingPreset& p = m_preset;
    const float groundSpan = p.groundFadeHeight - p.groundHeight;
    const float perGroundSpan = groundSpan != 0.0f ? 1.0f / groundSpan : 0.0f;
    const float y = Field(kPositionY)[index];
    const float e = Field(kElapsed)[index];
    const float duration = Field(kDuration)[index];
    const float nearGround = groundSpan != 0.0f ? Clamp01((y - p.groundHeight) * perGroundSpan) : 0.0f;
    const float outAlpha = Clamp01((duration - e) * (1.0f / p.fadeOut));
    const float inAlpha = Clamp01(e * (1.0f / p.fadeIn));
    const float lifeAlpha = e > duration - p.fadeOut ? outAlpha : (e < p.fadeIn ? inAlpha : 1.0f);
    return y < p.groundFadeHeight ? nearGround : lifeAlpha;
}

void ParticleEffectFalling::StepTimers(float dt)
{
    const FallingPreset& p = m_preset;
    const Lanes4 dts = Splat(dt);
    const Mask4 spawns = Mask4{0, 0, 0, 0} - (spawning ? 1 : 0);
    float* const elapsedField = Field(kElapsed);
    const float* const running = Field(kTimerRunning);
    const float* const hasDuration = Field(kHasDuration);
    const float* const duration = Field(kDuration);
    const float* const active = Field(kActive);
    const auto mask = [](const float* field, size_t at) {
        Mask4 lanes;
        std::memcpy(&lanes, field + at, sizeof lanes);
        return lanes != 0;
    };
    for (size_t at = 0; at < m_stride; at += 4) {
        // IntervalTimer::Update and HasElapsed, four timers a step.
        Lanes4 e;
        std::memcpy(&e, elapsedField + at, sizeof e);
        e = Select(mask(running, at), e + dts, e);
        std::memcpy(elapsedField + at, &e, sizeof e);
        Lanes4 d;
        std::memcpy(&d, duration + at, sizeof d);
        const Mask4 elapsed = mask(hasDuration, at) & ~(e < d);
        // Rare: an inactive particle's delay or a live one's life is over;
        // they are dealt with one after the other, as the random draws
        // they make must come.
        const Mask4 changes = elapsed & (spawns | mask(active, at));
        if (!AnyLane(changes))
            continue;
        for (uint32_t lane = 0; lane < 4; ++lane) {
            if (!changes[lane])
                continue;
            const uint32_t index = static_cast<uint32_t>(at) + lane;
            if (!IsActive(index))
                Respawn(index);
            IntervalTimer& timer = Timer(index);
            if (IsActive(index) && timer.HasElapsed()) {
                Field(kAlpha)[index] = Fade(index);
                SetActive(index, false);
                timer.SetDuration(p.respawnMin + Random01() * (p.respawnMax - p.respawnMin));
                timer.Restart();
                TimerChanged(index);
            }
        }
    }
}

void ParticleEffectFalling::Update(float dt)
{
    if (m_recordsTaken)
        RecordsToFields();
    const FallingPreset& p = m_preset;
    // First the timers and the rare changes, then every live particle.
    StepTimers(dt);
    const float* const elapsedField = Field(kElapsed);
    const float* const durationField = Field(kDuration);

    // Then every live particle, four a step in the lanes of one register:
    // each lane takes the operations, in the order, of the one-particle
    // form, so each particle gets the bits it would alone; what a lane's
    // particle does not do is masked off.
    const float groundHeight = p.groundHeight;
    const float groundSpan = p.groundFadeHeight - groundHeight;
    const Lanes4 zero = Splat(0.0f), one = Splat(1.0f);
    const Lanes4 ground = Splat(groundHeight), groundFade = Splat(p.groundFadeHeight);
    const Lanes4 perGroundSpan = Splat(groundSpan != 0.0f ? 1.0f / groundSpan : 0.0f);
    const Lanes4 fadeIn = Splat(p.fadeIn), fadeOut = Splat(p.fadeOut);
    const Lanes4 perFadeIn = Splat(1.0f / p.fadeIn), perFadeOut = Splat(1.0f / p.fadeOut);
    const Lanes4 dts = Splat(dt);
    const Lanes4 gravity = Splat(g_gravityY);
    const Lanes4 wind[3] = {Splat(p.wind[0]), Splat(p.wind[1]), Splat(p.wind[2])};
    const Lanes4 maxSpeed = Splat(m_maxSpeed);
    const Lanes4 spinSpeed = Splat(m_maxSpinSpeed);
    float* position[3] = {Field(kPositionX), Field(kPositionY), Field(kPositionZ)};
    float* rotation[4] = {Field(kRotationX), Field(kRotationY), Field(kRotationZ), Field(kRotationW)};
    float* velocity[4] = {Field(kVelocityX), Field(kVelocityY), Field(kVelocityZ), Field(kVelocityW)};
    float* const alphaField = Field(kAlpha);
    const float* const active = Field(kActive);
    const float* const drag = Field(kDrag);
    const float* const tiltPlace = Field(kTiltPlace);
    float* const spinAngle = Field(kSpinAngle);
    float* const spinSin = Field(kSpinSin);
    float* const spinCos = Field(kSpinCos);
    const auto load = [](const float* field, size_t at) {
        Lanes4 lanes;
        std::memcpy(&lanes, field + at, sizeof lanes);
        return lanes;
    };
    const auto store = [](float* field, size_t at, Lanes4 lanes) { std::memcpy(field + at, &lanes, sizeof lanes); };
    // The groups' lanes: which particles are live, which of those have
    // landed (they lie there, invisible, until their life ends) and which
    // fly.
    const auto lanesOf = [&](size_t at, Mask4& live, Mask4& landed, Mask4& flies) {
        live = reinterpret_cast<Mask4>(load(active, at)) != 0;
        landed = live & (load(position[1], at) <= ground);
        flies = live & ~landed;
    };
    // The velocities first, on their own: the speed limit's square root and
    // division take long, and in a loop this short the next groups' go on
    // meanwhile.
    for (size_t at = 0; at < m_stride; at += 4) {
        Mask4 live, landed, flies;
        lanesOf(at, live, landed, flies);
        const Lanes4 k = load(drag, at);
        Lanes4 v[3] = {load(velocity[0], at), load(velocity[1], at), load(velocity[2], at)};
        v[1] = v[1] + gravity * k * dts;
        for (int i = 0; i < 3; ++i)
            v[i] += wind[i] * k * dts;
        const Lanes4 limit = maxSpeed * k;
        const Lanes4 speed = SqrtLanes(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        const Lanes4 slow = Select((speed > limit) & (speed > zero), limit / speed, one);
        for (int i = 0; i < 3; ++i)
            store(velocity[i], at, Select(flies, v[i] * slow, Select(landed, zero, load(velocity[i], at))));
        if (AnyLane(landed))
            store(velocity[3], at, Select(landed, zero, load(velocity[3], at)));
    }
    for (size_t at = 0; at < m_stride; at += 4) {
        Mask4 live, landed, flies;
        lanesOf(at, live, landed, flies);
        if (!AnyLane(live)) {
            FillGroup(at);
            continue;
        }
        const Lanes4 y = load(position[1], at);
        const Lanes4 e = load(elapsedField, at);
        const Lanes4 duration = load(durationField, at);

        const Lanes4 nearGround = groundSpan != 0.0f ? Clamp01Lanes((y - ground) * perGroundSpan) : zero;
        const Lanes4 outAlpha = Clamp01Lanes((duration - e) * perFadeOut);
        const Lanes4 inAlpha = Clamp01Lanes(e * perFadeIn);
        const Lanes4 lifeAlpha = Select(e > duration - fadeOut, outAlpha, Select(e < fadeIn, inAlpha, one));
        const Lanes4 alpha = Select(y < groundFade, nearGround, lifeAlpha);
        store(alphaField, at, Select(live, alpha, load(alphaField, at)));

        for (int i = 0; i < 3; ++i) {
            const Lanes4 from = load(position[i], at);
            const Lanes4 to = from + load(velocity[i], at) * dts;
            store(position[i], at, Select(flies, to, i == 1 ? Select(landed, ground, from) : from));
        }

        // The spin: a turn about the vertical by the tilt's share of the
        // spin speed, applied before the rotation the particle has
        // (q' = turn * q); it leaves the tilt, and so the drag, unchanged.
        const Lanes4 spin = spinSpeed * load(tiltPlace, at) * dts;
        // The turn's sine and cosine are kept with the angle they are for:
        // a particle's angle changes only with the step or a new tilt.
        Lanes4 sn, c;
        if (AllBitsEqual(spin, load(spinAngle, at))) {
            sn = load(spinSin, at);
            c = load(spinCos, at);
        } else {
            HalfAngleSinCosLanes(spin, sn, c);
            store(spinAngle, at, spin);
            store(spinSin, at, sn);
            store(spinCos, at, c);
        }
        const Mask4 turns = flies & (spin != zero);
        const Lanes4 q[4] = {load(rotation[0], at), load(rotation[1], at), load(rotation[2], at),
                             load(rotation[3], at)};
        const Lanes4 turned[4] = {c * q[0] + sn * q[2], c * q[1] + sn * q[3], c * q[2] - sn * q[0],
                                  c * q[3] - sn * q[1]};
        for (int i = 0; i < 4; ++i)
            store(rotation[i], at, Select(turns, turned[i], Select(landed, i == 3 ? one : zero, q[i])));
        // The group's quads while its fields are at hand: the frame's
        // FillVertices then has nothing left to do.
        FillGroup(at);
    }
    m_verticesCurrent = true;
    if (m_recordsTaken)
        FieldsToRecords();
}

void ParticleEffectFalling::FillVertices()
{
    // Update leaves the quads of what it moved; records handed out may have
    // been changed since.
    if (m_recordsTaken)
        RecordsToFields();
    else if (m_verticesCurrent)
        return;
    for (size_t at = 0; at < m_stride; at += 4)
        FillGroup(at);
    m_verticesCurrent = true;
}

void ParticleEffectFalling::FillGroup(size_t at)
{
    static_assert(offsetof(Tav3dPrimitiveVertex, unused) == offsetof(Tav3dPrimitiveVertex, x) + 3 * sizeof(float));
    static_assert(offsetof(Tav3dPrimitiveVertex, alpha) == offsetof(Tav3dPrimitiveVertex, red) + 3 * sizeof(float));
    const auto load = [this, at](int32_t field) {
        Lanes4 lanes;
        std::memcpy(&lanes, Field(field) + at, sizeof lanes);
        return lanes;
    };
    const Lanes4 zero = Splat(0.0f);
    // Inactive particles are sent as transparent quads degenerate at the
    // origin, so the vertex count never changes.
    const Lanes4 hidden[4] = {Splat(1.0f), Splat(1.0f), Splat(1.0f), zero};
    const Mask4 live = reinterpret_cast<Mask4>(load(kActive)) != 0;
    const Lanes4 q[4] = {load(kRotationX), load(kRotationY), load(kRotationZ), load(kRotationW)};
    // The quad's side (x) and depth (z) axes, half its size long: rows 0 and
    // 2 of the rotation's matrix.
    const Lanes4 h = Select(live, load(kScale) * Splat(0.5f), zero);
    const Lanes4 x[4] = {h * (Splat(1.0f) - Splat(2.0f) * (q[1] * q[1] + q[2] * q[2])),
                         h * Splat(2.0f) * (q[0] * q[1] + q[2] * q[3]), h * Splat(2.0f) * (q[0] * q[2] - q[1] * q[3]),
                         zero};
    const Lanes4 z[4] = {h * Splat(2.0f) * (q[0] * q[2] + q[1] * q[3]), h * Splat(2.0f) * (q[1] * q[2] - q[0] * q[3]),
                         h * (Splat(1.0f) - Splat(2.0f) * (q[0] * q[0] + q[1] * q[1])), zero};
    const Lanes4 p[4] = {Select(live, load(kPositionX), zero), Select(live, load(kPositionY), zero),
                         Select(live, load(kPositionZ), zero), zero};
    const Lanes4 colour[4] = {Select(live, load(kRed), hidden[0]), Select(live, load(kGreen), hidden[1]),
                              Select(live, load(kBlue), hidden[2]), Select(live, load(kAlpha), hidden[3])};
    const size_t lanes = std::min<size_t>(4, static_cast<size_t>(m_count) - at);
    Tav3dPrimitiveVertex* const v = m_vertices.data() + at * 4;
    // Each particle's position, side, depth and colour as one group of four
    // (the fourth float of the first three 0).
    Lanes4 positions[4] = {p[0], p[1], p[2], p[3]};
    Lanes4 sides[4] = {x[0], x[1], x[2], x[3]};
    Lanes4 depths[4] = {z[0], z[1], z[2], z[3]};
    Lanes4 colours[4] = {colour[0], colour[1], colour[2], colour[3]};
    Transpose4(positions);
    Transpose4(sides);
    Transpose4(depths);
    Transpose4(colours);
    // Corners (-x +z), (-x -z), (+x -z), (+x +z), each vertex whole (its
    // position, then its colour) before the next; the texture coordinates
    // were set once with the buffer.
    const auto write = [&](size_t count) {
        for (size_t lane = 0; lane < count; ++lane) {
            const Lanes4 left = positions[lane] - sides[lane];
            const Lanes4 right = positions[lane] + sides[lane];
            const Lanes4 corners[4] = {left + depths[lane], left - depths[lane], right - depths[lane],
                                       right + depths[lane]};
            for (size_t corner = 0; corner < 4; ++corner) {
                std::memcpy(&v[lane * 4 + corner].x, &corners[corner], sizeof(Lanes4));
                std::memcpy(&v[lane * 4 + corner].red, &colours[lane], sizeof(Lanes4));
            }
        }
    };
    if (lanes == 4)
        write(4);
    else
        write(lanes);
}

void ParticleEffectFalling::Render()
{
    if (m_count == 0)
        return;
    FillVertices();
    Tav3dPrimitives::Draw(Tav3dPrimitives::kQuads, TavMatrix(), 4 * m_count, m_vertices.data(), GetTexture(), 0.0f);
}
