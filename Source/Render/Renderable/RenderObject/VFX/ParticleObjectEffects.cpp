/*
 * Runs the object effects that emit particles. A path from a data file or a built-in default is
 * resolved through one path-keyed cache to a shared definition, from which an effect makes its own
 * emitter instances; its Update then moves them, ends them or switches the effect off. The cache
 * must outlive the effects, since they hold plain pointers into it. No Update here reports itself
 * steady, so the set keeps calling it while the effect is active. Eruptions put their spawn values
 * in a process-wide ring, because no effect keeps hold of their instances.
 */
#include "Renderable/RenderObject/VFX/ParticleObjectEffects.h"

#include "GameRender.h"
#include "Renderable/GameRenderable.h"
#include "VFX/Render2DEffect.h"
#include "VFX/RenderParticle.h"

#include "JsonHelpers.h"
#include "ObjectUsage.h"

#include "TavJSON.h"
#include "TavParticleEffect.h"
#include "TavParticleEffectInstance.h"
#include "TavParticleEmitter.h"
#include "TavRandom.h"
#include "TavString.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_map>

namespace {

// Paths to definitions; a path whose file gave none stays cached as null
// and is checked before every use.
struct TemplateCache {
    bool inUse = false;
    std::unordered_map<std::string, TavParticleEffect*> entries;
};
TemplateCache g_cache;

// Borrowed from SetGame and not deleted here.
ParticleObjectEffectGame* g_effectGame = nullptr;

// Gives Update an object to call in either case, so it needs no null test of its own.
ParticleObjectEffectGame& EffectGame()
{
    static ParticleObjectEffectGame none;
    return g_effectGame ? *g_effectGame : none;
}

constexpr float kAngleStepA = 0.345575213432312f; // 0.11 pi
constexpr float kAngleStepB = 0.408407032489777f; // 0.13 pi
// Shared by all eruptions and advanced by each spawned particle, so a new eruption carries on
// round the ring where the last one stopped.
float g_angleA = kAngleStepA;
float g_angleB = 0.0f;

// Spawn values outlive the effects that erupt: a ring of records, so an
// emitter still spawning after its object is gone reads a live record.
constexpr size_t kSpawnSlots = 64;
// Slots are reused in turn: the 65th eruption writes over the first slot, and an emitter still
// spawning from the first eruption reads the newer values from then on.
std::array<ParticleEruptEffect::SpawnValues, kSpawnSlots> g_spawnSlots;
size_t g_nextSpawnSlot = 0;

// Loads a definition at most once per path until the cache is cleared; a null result is stored
// too, so a missing file is not tried again for each clone. The path is the key exactly as
// spelled. The cache owns the definition and callers borrow it.
TavParticleEffect* LookUp(const std::string& path)
{
    const auto found = g_cache.entries.find(path);
    if (found != g_cache.entries.end())
        return found->second;
    TavParticleEffect* effect = TavParticleEffect::Create(path.c_str());
    g_cache.entries.emplace(path, effect);
    return effect;
}

// Leaves out alone when GetString finds nothing, so text copied from a default survives an entry
// that omits the key. A null text becomes an empty string.
void ReadText(const TavJSONValue* object, const char* key, std::string& out)
{
    TavStringT text;
    if (JsonHelpers::GetString(object, key, &text))
        out = text.CStr() ? text.CStr() : "";
}

// The order of the arguments sets the sign: (0, 1, 0) and (0, 0, 1) give (1, 0, 0), and swapped
// they give (-1, 0, 0). out must not be the same array as a or b, which are still read after
// out[0] is written.
void Cross(const float a[3], const float b[3], float out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

float Length(const float v[3])
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

} // namespace

// ---- the cache --------------------------------------------------------------

void RenderObjectParticleEffect::InitialiseTemplateCache()
{
    g_cache.inUse = true;
    // A starting size, not a limit: the map grows past 11 paths.
    g_cache.entries.reserve(11);
}

// Skips the null entries of failed loads. An effect still alive afterwards would hold a pointer to
// a destroyed definition, so effects have to go first, as DeinitialiseDefaultEffects does with the
// defaults.
void RenderObjectParticleEffect::DeinitialiseTemplateCache()
{
    for (auto& [path, effect] : g_cache.entries)
        if (effect)
            TavParticleEffect::Destroy(effect);
    g_cache.entries.clear();
    g_cache.inUse = false;
}

int32_t RenderObjectParticleEffect::GetCachedPathCount()
{
    return static_cast<int32_t>(g_cache.entries.size());
}

void RenderObjectParticleEffect::SetGame(ParticleObjectEffectGame* game)
{
    g_effectGame = game;
}

// ---- the base effect --------------------------------------------------------

RenderObjectParticleEffect::~RenderObjectParticleEffect()
{
    ReleaseEmitter();
}

// The pointer is cleared with the release, so a later restart or the destructor cannot release the
// same instance twice.
void RenderObjectParticleEffect::ReleaseEmitter()
{
    GameRenderParticle::Release(m_emitter);
    m_emitter = nullptr;
}

// m_template is cleared before the path is checked, so a refused path cannot leave the previous
// definition in use. path may point into effectPath itself, as it does when LoadParameters calls;
// the string assignment copes with that.
void RenderObjectParticleEffect::SetEffectPath(const char* path)
{
    effectPath = path ? path : "";
    m_template = nullptr;
    // Definitions named by data files are read from inside Media only.
    if (!GameRender::IsMediaPath(effectPath.c_str())) {
        // "Invalid" is the initial value of effectPath, so an effect that was given no path is
        // turned away without a message.
        if (effectPath != "Invalid")
            std::printf("Particle effect \"%s\": path %s refused (not inside Media)\n", m_name.c_str(),
                        effectPath.c_str());
        return;
    }
    m_template = LookUp(effectPath);
}

bool RenderObjectParticleEffect::HasTemplate() const
{
    return m_template && !m_template->def.emitters.empty();
}

// Counts only the first emitter's lifespan: a delay of 0.675 and a lifespan of 1 give 2.675.
// Without a usable definition the result is the delay alone.
float RenderObjectParticleEffect::RunLength() const
{
    return delay + 2.0f * (HasTemplate() ? m_template->def.emitters[0].lifespan : 0.0f);
}

void RenderObjectParticleEffect::LoadParameters(const TavJSONValue* parameters)
{
    RenderObjectEffect::LoadParameters(parameters);
    ReadText(parameters, "EffectPath", effectPath);
    JsonHelpers::GetVector3(parameters, "Offset", offset);
    JsonHelpers::GetVector4(parameters, "Colour", colour);
    JsonHelpers::GetFloat(parameters, "Intensity", &intensity);
    JsonHelpers::GetFloat(parameters, "Scale", &scale);
    JsonHelpers::GetFloat(parameters, "Delay", &delay);
    JsonHelpers::GetFloat(parameters, "EmissionRate", &emissionRate);
    JsonHelpers::GetVector3(parameters, "InitialDirection", initialDirection);
    JsonHelpers::GetBool(parameters, "InitialDirectionInWorldSpace", &initialDirectionInWorldSpace);
    JsonHelpers::GetFloat(parameters, "TimeUntilRepeat", &timeUntilRepeat);
    // Done last, and also when the entry has no EffectPath: ReadText changes just the string, and
    // m_template has to be looked up to match it.
    SetEffectPath(effectPath.c_str());
}

// Copies settings and state, but not elapsed, the bounds or m_emitter: an instance belongs to one
// effect, and two owners would both release it. m_state is assigned directly, so no SetActive
// override reacts to the copy.
void RenderObjectParticleEffect::CopyFrom(const RenderObjectParticleEffect& other)
{
    m_state = other.m_state;
    std::copy(other.colour, other.colour + 4, colour);
    std::copy(other.offset, other.offset + 4, offset);
    intensity = other.intensity;
    scale = other.scale;
    delay = other.delay;
    std::copy(other.initialDirection, other.initialDirection + 4, initialDirection);
    initialDirectionInWorldSpace = other.initialDirectionInWorldSpace;
    timeUntilRepeat = other.timeUntilRepeat;
    emissionRate = other.emissionRate;
    SetEffectPath(other.effectPath.c_str());
}

// The cast is unchecked, so source must be a particle effect. CreateEffect makes sure of it by
// comparing the type keys before it copies.
void RenderObjectParticleEffect::CopyFromTemplate(const RenderObjectEffect& source)
{
    CopyFrom(static_cast<const RenderObjectParticleEffect&>(source));
}

std::unique_ptr<RenderObjectEffect> RenderObjectParticleEffect::Clone() const
{
    auto copy = std::make_unique<RenderObjectParticleEffect>(m_name.c_str());
    copy->CopyFrom(*this);
    return copy;
}

bool RenderObjectParticleEffect::DirectionFrame(const float d[3], float rows[3][3])
{
    float up[3] = {0.0f, 1.0f, 0.0f};
    // Close to the vertical, up and d are almost parallel and their cross product vanishes, so
    // another axis is used. For d = (0, 1, 0) the rows become x = (-1, 0, 0), y = (0, 0, 1) and d
    // itself.
    if (std::fabs(d[1]) > 0.9995f) {
        up[1] = 0.0f;
        up[2] = 1.0f;
    }
    float x[3];
    Cross(up, d, x);
    const float length = Length(x);
    if (length > 0.0f)
        for (float& v : x)
            v /= length;
    else
        x[0] = x[1] = x[2] = 0.0f;
    float y[3];
    Cross(d, x, y);
    float yz[3];
    Cross(y, d, yz);
    // With x of unit length this equals the squared length of d, so the limit below turns away
    // directions shorter than about 0.022. A vertical d under the 0.9995 limit, such as (0, 0.5,
    // 0), is parallel to up, leaves x zero and gives false as well.
    const float det = x[0] * yz[0] + x[1] * yz[1] + x[2] * yz[2];
    // A (nearly) zero direction has no frame to turn into.
    if (std::fabs(det) < 0.0005f)
        return false;
    for (int i = 0; i < 3; ++i) {
        rows[0][i] = x[i];
        rows[1][i] = y[i];
        rows[2][i] = d[i];
    }
    return true;
}

// The caller owns the result and has to release it; null means there is nothing to play. Delay,
// emission rate and turned offset go to the first emitter only, while the direction is set on the
// whole instance.
TavParticleEffectInstance* RenderObjectParticleEffect::CreateEmitter()
{
    if (!HasTemplate())
        return nullptr;
    const float position[4] = {boundsCentre[0], boundsCentre[1], boundsCentre[2], 1.0f};
    // The last argument is false for an instance that the effect keeps and releases; the eruption
    // passes true and stores no pointer.
    TavParticleEffectInstance* instance =
        GameRenderParticle::EmitTemplate(m_template, colour, position, intensity, scale, false);
    if (!instance || instance->GetEmitterCount() == 0) {
        GameRenderParticle::Release(instance);
        return nullptr;
    }
    TavParticleEmitter* first = instance->GetEmitter(0);
    first->delay = delay;
    instance->SetDirectionImmediate(initialDirection);
    // A negative rate, the default, leaves the emitter the rate it came with. Zero counts as a set
    // value.
    if (emissionRate >= 0.0f)
        first->emissionRate = emissionRate;
    float rows[3][3];
    if (initialDirectionInWorldSpace && DirectionFrame(initialDirection, rows)) {
        // offset x M^-1: M is orthonormal here up to its scale, so solve
        // through the adjugate.
        const float m[3][3] = {{rows[0][0], rows[0][1], rows[0][2]},
                               {rows[1][0], rows[1][1], rows[1][2]},
                               {rows[2][0], rows[2][1], rows[2][2]}};
        float adj[3][3];
        adj[0][0] = m[1][1] * m[2][2] - m[1][2] * m[2][1];
        adj[0][1] = m[0][2] * m[2][1] - m[0][1] * m[2][2];
        adj[0][2] = m[0][1] * m[1][2] - m[0][2] * m[1][1];
        adj[1][0] = m[1][2] * m[2][0] - m[1][0] * m[2][2];
        adj[1][1] = m[0][0] * m[2][2] - m[0][2] * m[2][0];
        adj[1][2] = m[0][2] * m[1][0] - m[0][0] * m[1][2];
        adj[2][0] = m[1][0] * m[2][1] - m[1][1] * m[2][0];
        adj[2][1] = m[0][1] * m[2][0] - m[0][0] * m[2][1];
        adj[2][2] = m[0][0] * m[1][1] - m[0][1] * m[1][0];
        const float det = m[0][0] * adj[0][0] + m[0][1] * adj[1][0] + m[0][2] * adj[2][0];
        // Row vector times the inverse, which is adj / det. For the direction (0, 1, 0) an offset
        // of (0, 2, 0) becomes (0, 0, 2): two units along world up turn into two along the frame's
        // z. det cannot be near zero here, because DirectionFrame returned true.
        float turned[3];
        for (int j = 0; j < 3; ++j)
            turned[j] = (first->offset[0] * adj[0][j] + first->offset[1] * adj[1][j] + first->offset[2] * adj[2][j]) / det;
        std::copy(turned, turned + 3, first->offset);
    }
    return instance;
}

// When the owner cannot give bounds, the last known centre and size stay and the result is still
// true.
bool RenderObjectParticleEffect::ReadBounds(RenderObjectEffectSet& set)
{
    RenderObjectEffectOwner* owner = set.GetOwner();
    if (!owner)
        return false;
    float centre[3], size[3];
    if (owner->GetEntityBounds(centre, size)) {
        std::copy(centre, centre + 3, boundsCentre);
        std::copy(size, size + 3, boundsSize);
    }
    return true;
}

void RenderObjectParticleEffect::Update(float dt, RenderObjectEffectSet& set)
{
    if (m_state == kInactive)
        return;
    // No usable definition (missing file, no emitter): the effect is off.
    if (!HasTemplate() || !ReadBounds(set)) {
        SetActive(kInactive);
        return;
    }
    // With a period of 2, the first update that finds elapsed above 2 restarts in the same call:
    // the block below releases the old emitter and makes a new one.
    if (m_state == kRepeat && elapsed > timeUntilRepeat)
        elapsed = 0.0f;
    // Exactly 0 marks a start. It holds on the first play and is set again by a repeat or by the
    // end of a run, which is why dt is added last.
    if (elapsed == 0.0f) {
        ReleaseEmitter();
        m_emitter = CreateEmitter();
    }
    if (m_emitter) {
        const float position[3] = {boundsCentre[0], boundsCentre[1], boundsCentre[2]};
        m_emitter->SetPositionImmediate(position);
        // A repeating effect does not end here; its emitter is replaced at the next restart.
        if (elapsed >= RunLength() && m_state == kPlayOnce) {
            ReleaseEmitter();
            elapsed = 0.0f;
            SetActive(kInactive);
            return;
        }
    }
    elapsed += dt;
}

// ---- burst ------------------------------------------------------------------

void ParticleBurstEffect::LoadParameters(const TavJSONValue* parameters)
{
    RenderObjectParticleEffect::LoadParameters(parameters);
    JsonHelpers::GetBool(parameters, "Orbs", &orbs);
}

void ParticleBurstEffect::CopyFromTemplate(const RenderObjectEffect& source)
{
    const auto& other = static_cast<const ParticleBurstEffect&>(source);
    CopyFrom(other);
    orbs = other.orbs;
    started = other.started;
}

std::unique_ptr<RenderObjectEffect> ParticleBurstEffect::Clone() const
{
    auto copy = std::make_unique<ParticleBurstEffect>(m_name.c_str());
    copy->CopyFromTemplate(*this);
    return copy;
}

// Works in two phases split by started. Before the burst the emitter already exists, with the
// delay passed on to it, and follows the object. Afterwards the centre is frozen until RunLength
// has passed; a repeating burst then begins again with a fresh emitter.
void ParticleBurstEffect::Update(float dt, RenderObjectEffectSet& set)
{
    if (m_state == kInactive)
        return;
    if (!HasTemplate()) {
        SetActive(kInactive);
        return;
    }
    // After the burst moment the emitter stays where the burst happened.
    if (!started)
        ReadBounds(set);
    if (!m_emitter) {
        m_emitter = CreateEmitter();
    } else {
        const float position[3] = {boundsCentre[0], boundsCentre[1], boundsCentre[2]};
        m_emitter->SetPositionImmediate(position);
    }
    if (started) {
        if (elapsed >= RunLength()) {
            ReleaseEmitter();
            elapsed = 0.0f;
            started = false;
            if (m_state == kPlayOnce)
                SetActive(kInactive);
        }
    } else if (elapsed >= delay) {
        // elapsed is tested before dt is added: with a delay of 0.675 and steps of 0.25 it is seen
        // as 0, 0.25, 0.5 and 0.75, so the fourth update bursts. Setting started keeps the ring
        // and the orbs to one per cycle.
        started = true;
        const float position[4] = {boundsCentre[0], boundsCentre[1], boundsCentre[2], 1.0f};
        RenderStrikeImpact::CreateByName(position, "LEVEL_4");
        RenderObjectEffectOwner* owner = set.GetOwner();
        if (orbs && owner) {
            // A minigame's record takes the place of the owner's. If that record is inactive no
            // orbs are paid, and the owner's is not tried instead.
            const ObjectUsage* usage = EffectGame().MinigameUsage();
            if (!usage)
                usage = owner->GetUsage();
            if (usage && usage->active)
                EffectGame().SpawnXpOrbs(*owner, usage->xpCap, 1);
        }
    }
    elapsed += dt;
}

// ---- erupt ------------------------------------------------------------------

void ParticleEruptEffect::LoadParameters(const TavJSONValue* parameters)
{
    RenderObjectParticleEffect::LoadParameters(parameters);
    JsonHelpers::GetFloat(parameters, "EmitRadiusXZ", &emitRadiusXZ);
    JsonHelpers::GetFloat(parameters, "EmitRadiusY", &emitRadiusY);
    JsonHelpers::GetFloat(parameters, "EmitSpeedXZ", &emitSpeedXZ);
    JsonHelpers::GetFloat(parameters, "EmitSpeedY", &emitSpeedY);
    ReadText(parameters, "Actor", actor);
}

// m_spawn is left out because it points to the record of this effect's own last eruption; a clone
// starts with null.
void ParticleEruptEffect::CopyFromTemplate(const RenderObjectEffect& source)
{
    const auto& other = static_cast<const ParticleEruptEffect&>(source);
    CopyFrom(other);
    emitRadiusXZ = other.emitRadiusXZ;
    emitRadiusY = other.emitRadiusY;
    emitSpeedXZ = other.emitSpeedXZ;
    emitSpeedY = other.emitSpeedY;
    actor = other.actor;
}

std::unique_ptr<RenderObjectEffect> ParticleEruptEffect::Clone() const
{
    auto copy = std::make_unique<ParticleEruptEffect>(m_name.c_str());
    copy->CopyFromTemplate(*this);
    return copy;
}

void ParticleEruptEffect::ResetSpawnAngles()
{
    g_angleA = kAngleStepA;
    g_angleB = 0.0f;
}

int32_t ParticleEruptEffect::SpawnParticle(void* particleRecord, void* user)
{
    auto* particle = static_cast<TavParticle*>(particleRecord);
    const auto* v = static_cast<const SpawnValues*>(user);
    const float ca = std::cos(g_angleA), sa = std::sin(g_angleA);
    particle->position[0] = v->centre[0] + ca * v->radiusXZ;
    particle->position[1] = v->centre[1] + std::sin(g_angleB) * v->radiusY;
    particle->position[2] = v->centre[2] - sa * v->radiusXZ;
    particle->position[3] = 1.0f;
    particle->velocity[0] = ca * v->radiusXZ * v->speedXZ;
    particle->velocity[1] = v->speedY;
    particle->velocity[2] = -(sa * v->radiusXZ * v->speedXZ);
    particle->velocity[3] = 1.0f;
    // Each angle takes its own random step, so the height does not simply follow the turn round
    // the ring.
    g_angleA += TavRandom::GlobalGetFloat() * kAngleStepA;
    g_angleB += TavRandom::GlobalGetFloat() * kAngleStepB;
    return 1;
}

namespace {

// Gives SpawnParticle the signature that spawnCallback takes; with void pointers in the public
// method, the header needs no declaration of TavParticle.
int32_t SpawnThunk(TavParticle* particle, void* user)
{
    return ParticleEruptEffect::SpawnParticle(particle, user);
}

} // namespace

// One call does all the work and leaves the effect inactive, so dt is unused. A repeating eruption
// is switched off without emitting.
void ParticleEruptEffect::Update(float, RenderObjectEffectSet& set)
{
    if (m_state == kInactive)
        return;
    if (m_state == kRepeat || !HasTemplate() || !ReadBounds(set)) {
        SetActive(kInactive);
        return;
    }
    // Measured at the first eruption and then stored, so later ones keep these radii even if the
    // bounds change. A size of (2, 1, 3) gives 1.5 and 0.5. A radius of 0 is kept, since only
    // negative ones are replaced.
    if (emitRadiusXZ < 0.0f)
        emitRadiusXZ = 0.5f * std::max(boundsSize[0], boundsSize[2]);
    if (emitRadiusY < 0.0f)
        emitRadiusY = 0.5f * boundsSize[1];
    float point[4] = {offset[0] + boundsCentre[0], offset[1] + boundsCentre[1], offset[2] + boundsCentre[2], 1.0f};
    float matrix[16];
    // If the owner has no matrix for the actor, the point stays at the bounds' centre plus the
    // offset. GetOwner is not null here because ReadBounds returned true.
    if (!actor.empty() && set.GetOwner()->GetActorWorldMatrix(actor.c_str(), matrix)) {
        // Row vector times matrix with the translation in elements 12 to 14, so the offset turns
        // and scales with the actor.
        for (int j = 0; j < 3; ++j)
            point[j] = offset[0] * matrix[j] + offset[1] * matrix[4 + j] + offset[2] * matrix[8 + j] + matrix[12 + j];
    }
    std::copy(point, point + 4, boundsCentre);
    TavParticleEffectInstance* instance =
        GameRenderParticle::EmitTemplate(m_template, colour, point, intensity, scale, true);
    if (instance && instance->GetEmitterCount() > 0) {
        SpawnValues& values = g_spawnSlots[g_nextSpawnSlot];
        g_nextSpawnSlot = (g_nextSpawnSlot + 1) % kSpawnSlots;
        std::copy(point, point + 4, values.centre);
        values.radiusXZ = emitRadiusXZ;
        values.radiusY = emitRadiusY;
        values.speedXZ = emitSpeedXZ;
        values.speedY = emitSpeedY;
        m_spawn = &values;
        // Further emitters of the definition get no callback.
        TavParticleEmitter* first = instance->GetEmitter(0);
        first->spawnCallback = SpawnThunk;
        first->spawnUser = &values;
    }
    SetActive(kInactive);
}

// ---- tear -------------------------------------------------------------------

ParticleTearEffect::~ParticleTearEffect()
{
    // The tear plays through a pointer of its own, which the base destructor does not know; that
    // one releases m_emitter.
    GameRenderParticle::Release(m_tearEmitter);
}

void ParticleTearEffect::LoadParameters(const TavJSONValue* parameters)
{
    RenderObjectParticleEffect::LoadParameters(parameters);
    JsonHelpers::GetFloat(parameters, "EmitterLife", &emitterLife);
    // The shape's name is read only together with an offset, the one case in which
    // ComputeEmitPoint uses it.
    if (JsonHelpers::GetVector3(parameters, "TearOffset", tearOffset)) {
        hasTearOffset = true;
        ReadText(parameters, "TearOffsetShape", tearOffsetShape);
    }
}

void ParticleTearEffect::CopyFromTemplate(const RenderObjectEffect& source)
{
    const auto& other = static_cast<const ParticleTearEffect&>(source);
    CopyFrom(other);
    emitterLife = other.emitterLife;
    remaining = other.remaining;
    hasTearOffset = other.hasTearOffset;
    std::copy(other.tearOffset, other.tearOffset + 4, tearOffset);
    tearOffsetShape = other.tearOffsetShape;
}

std::unique_ptr<RenderObjectEffect> ParticleTearEffect::Clone() const
{
    auto copy = std::make_unique<ParticleTearEffect>(m_name.c_str());
    copy->CopyFromTemplate(*this);
    return copy;
}

// Tests the old state before overwriting it. A start from inactive therefore leaves remaining
// alone, and Update fills it when it creates the emitter.
void ParticleTearEffect::SetActive(int32_t state)
{
    if (m_state != kInactive)
        remaining = emitterLife;
    m_state = state;
}

// Uses the configured shape offset if there is one, otherwise the owner's grab point. When the
// owner, the shape's actor or the grab point is missing, the result stays the world origin
// pointing up.
void ParticleTearEffect::ComputeEmitPoint(RenderObjectEffectSet& set, float p[3], float n[3]) const
{
    p[0] = p[1] = p[2] = 0.0f;
    n[0] = 0.0f;
    n[1] = 1.0f;
    n[2] = 0.0f;
    RenderObjectEffectOwner* owner = set.GetOwner();
    if (!owner)
        return;
    float matrix[16];
    if (hasTearOffset) {
        // A shape the object lacks leaves the tear at the world origin.
        if (!owner->GetActorWorldMatrix(tearOffsetShape.c_str(), matrix))
            return;
        // From the shape's own position when it is known (a shape may sit
        // off its actor's origin), turned by its actor.
        float shapePosition[3];
        if (owner->GetShapeWorldPosition(tearOffsetShape.c_str(), shapePosition))
            for (int j = 0; j < 3; ++j)
                matrix[12 + j] = shapePosition[j];
        float v[3];
        for (int j = 0; j < 3; ++j)
            v[j] = tearOffset[0] * matrix[j] + tearOffset[1] * matrix[4 + j] + tearOffset[2] * matrix[8 + j];
        const float length = Length(v);
        // The offset's own length is put back after normalising, so the actor's scale does not
        // stretch it: (0, 2, 0) on an actor scaled by 3 makes v 6 long, yet the point lies 2 from
        // the shape.
        const float size = Length(tearOffset);
        for (int j = 0; j < 3; ++j) {
            n[j] = length > 0.0f ? v[j] / length : 0.0f;
            p[j] = matrix[12 + j] + size * n[j];
        }
        return;
    }
    float grab[3], actorPosition[3];
    if (!owner->GetGrabPoint(grab, actorPosition))
        return;
    const float e[3] = {grab[0] - actorPosition[0], grab[1] - actorPosition[1], grab[2] - actorPosition[2]};
    const float length = Length(e);
    // The point lies four fifths of the way out: a grab point 1 unit along x emits at 0.8. If both
    // positions coincide, the direction is zero instead of a division by zero.
    for (int j = 0; j < 3; ++j) {
        n[j] = length > 0.0f ? e[j] / length : 0.0f;
        p[j] = actorPosition[j] + 0.8f * e[j];
    }
}

void ParticleTearEffect::Update(float dt, RenderObjectEffectSet& set)
{
    if (m_state == kInactive)
        return;
    if (!HasTemplate()) {
        SetActive(kInactive);
        return;
    }
    float p[3], n[3];
    ComputeEmitPoint(set, p, n);
    if (!m_tearEmitter) {
        const float position[4] = {p[0], p[1], p[2], 1.0f};
        m_tearEmitter = GameRenderParticle::EmitTemplate(m_template, colour, position, intensity, scale, false);
        remaining = emitterLife;
    }
    if (m_tearEmitter) {
        m_tearEmitter->SetPositionImmediate(p);
        // Never downward.
        const float direction[3] = {n[0], std::fabs(n[1]), n[2]};
        m_tearEmitter->SetDirectionImmediate(direction);
    }
    // Emission stops once remaining drops below 0, but the instance stays for one more unit of
    // time so that particles already out can play on. With the default life of 0.35 it is released
    // when more than 1.35 has passed.
    remaining -= dt;
    if (remaining < 0.0f && m_tearEmitter && m_tearEmitter->GetEmitterCount() > 0)
        m_tearEmitter->GetEmitter(0)->emissionRate = 0.0f;
    if (remaining < -1.0f) {
        GameRenderParticle::Release(m_tearEmitter);
        m_tearEmitter = nullptr;
        SetActive(kInactive);
    }
}
