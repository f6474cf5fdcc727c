/*
 * Keeps a doubly linked list of timed or looping model instances and animates their scale, spin
 * and brightness. The creators at the end go through Make, which needs a loaded model, and then
 * set the fields that shape their effect; the constructor links the new object in and the
 * destructor takes it out. UpdateAll turns time into a world matrix and a material colour, which
 * RenderAll then draws. Shut-down empties the list before it frees the models that the instances
 * came from.
 */
#include "VFX/Render2DEffect.h"

#include "Renderable/GameRenderable.h"

#include "Tav3dDatabase.h"
#include "Tav3dInstance.h"
#include "TavGraphicsDevice.h"
#include "TavMemory.h"
#include "TavRandom.h"
#include "TavRenderStates.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>

namespace {

TavMemoryId& EffectId()
{
    static TavMemoryId s_id("Render2DEffect");
    return s_id;
}

// The owned flag tells FreeModel whether it has a model to destroy; InitialiseAll and SetModel set
// it only for a model that is not null.
struct Unit {
    const char* path;
    Tav3dDatabase* model = nullptr;
    bool owned = false;
};

// Impact ring, sparkle, pulse, glow: the order the models load in.
Unit g_units[4] = {
    {"Media\\Effects\\StrikeImpacts\\ST_ImpactRing.bof"},
    {"Media\\Effects\\ST_Sparkle.bof"},
    {"Media\\Effects\\ST_Pulse.bof"},
    {"Media\\Effects\\ST_LanternGlow.bof"},
};
// These values index both g_units and the ids in UnitId, so the three orders must match.
enum : int32_t { kImpact = 0, kSparkle = 1, kPulse = 2, kGlow = 3 };

TavMemoryId& UnitId(int32_t unit)
{
    static TavMemoryId s_ids[4] = {TavMemoryId("RenderStrikeImpact"), TavMemoryId("RenderSparkle"),
                                   TavMemoryId("RenderPulse"), TavMemoryId("RenderGlow")};
    return s_ids[unit];
}

Render2DEffect* g_head = nullptr;
Render2DEffect* g_tail = nullptr;
int32_t g_count = 0;

constexpr float kPi = 3.14159265358979f;
// The pulse's quick rise over the first 3/19 of its life, slow fall after.
constexpr float kRise = 0.15789473f;
constexpr float kFall = 0.84210527f;

// Returns null before an effect is allocated when the model is not loaded, the root scene is null
// or the instance cannot be made, so each creator tests the result. The random angle gives effects
// made together different orientations.
Render2DEffect* Make(int32_t unit, const float position[4], const char* rootScene)
{
    Tav3dDatabase* model = g_units[unit].model;
    if (!model || !rootScene)
        return nullptr;
    Tav3dInstance* instance = model->CreateInstance(&UnitId(unit), rootScene, 0);
    if (!instance)
        return nullptr;
    auto* effect = new Render2DEffect(instance, position);
    effect->angle = TavRandom::GlobalGetFloatSigned() * kPi;
    return effect;
}

// Clears the pointer and the flag as well, so a second call does nothing.
void FreeModel(Unit& unit)
{
    if (unit.owned)
        Tav3dDatabase::Destroy(unit.model);
    unit.model = nullptr;
    unit.owned = false;
}

} // namespace

// New effects join at the tail, so updating and drawing run from oldest to newest. In an empty
// list both ends are null, and the first effect becomes head and tail.
Render2DEffect::Render2DEffect(Tav3dInstance* effectInstance, const float effectPosition[4]) : instance(effectInstance)
{
    std::copy(effectPosition, effectPosition + 4, position);
    m_previous = g_tail;
    if (g_tail)
        g_tail->m_next = this;
    else
        g_head = this;
    g_tail = this;
    ++g_count;
}

// Frees the instance and joins the neighbours. At either end of the list the global pointer moves
// instead, which is what lets DeinitialiseAll loop until g_head is null.
Render2DEffect::~Render2DEffect()
{
    Tav3dInstance::Destroy(instance);
    if (m_previous)
        m_previous->m_next = m_next;
    else
        g_head = m_next;
    if (m_next)
        m_next->m_previous = m_previous;
    else
        g_tail = m_previous;
    --g_count;
}

void Render2DEffect::InitialiseAll()
{
    (void)EffectId();
    for (int32_t unit = 0; unit < 4; ++unit) {
        FreeModel(g_units[unit]);
        g_units[unit].model = Tav3dDatabase::Create(&UnitId(unit), g_units[unit].path, 0);
        g_units[unit].owned = g_units[unit].model != nullptr;
    }
}

void Render2DEffect::DeinitialiseAll()
{
    while (g_head)
        Destroy(g_head);
    for (Unit& unit : g_units)
        FreeModel(unit);
}

void Render2DEffect::SetModel(int32_t unit, Tav3dDatabase* model)
{
    if (unit < 0 || unit >= 4)
        return;
    FreeModel(g_units[unit]);
    g_units[unit].model = model;
    g_units[unit].owned = model != nullptr;
}

void Render2DEffect::Destroy(Render2DEffect* effect)
{
    delete effect;
}

int32_t Render2DEffect::GetCount()
{
    return g_count;
}

Render2DEffect* Render2DEffect::GetFirst()
{
    return g_head;
}

void Render2DEffect::Update(Render2DEffect& e, float dt)
{
    e.time += dt;
    // A looping effect keeps progress at 1 and so sits at endScale from its first update.
    // Otherwise progress runs from 0 to 1 over the duration; a duration of zero or less counts as
    // finished, which avoids the division.
    float progress = 1.0f;
    float target = e.endScale;
    if (!e.looping) {
        progress = e.duration > 0.0f ? std::clamp(e.time / e.duration, 0.0f, 1.0f) : 1.0f;
        if (e.pingPong) {
            // Progress turns back at half time and so peaks at 0.5, which is why the target is
            // doubled. A sparkle grows from 0.01 to 0.01 + (0.2 - 0.01) * 0.5 = 0.105, then
            // shrinks back to 0.01.
            target = 2.0f * e.endScale;
            if (e.time > e.duration / 2.0f)
                progress = 1.0f - progress;
        }
    }
    e.angle += e.angularSpeed;
    e.scale = e.startScale + (target - e.startScale) * progress;
    const float c = e.angle == 0.0f ? 1.0f : std::cos(e.angle);
    const float s = e.angle == 0.0f ? 0.0f : std::sin(e.angle);
    if (e.fade) {
        // The two fractions add up to 1, so brightness reaches 0 just as progress reaches 1. At
        // progress 0.5 it is 1 - (0.5 - 0.158) / 0.842, about 0.59.
        if (progress < kRise)
            e.brightness = std::clamp(progress / kRise, 0.0f, 1.0f);
        else
            e.brightness = 1.0f - std::clamp((progress - kRise) / kFall, 0.0f, 1.0f);
    } else {
        e.brightness = e.colourValue;
    }
    if (!e.instance)
        return;
    // Rebuilt from a default matrix on each update, so rounding errors do not build up: the upper
    // rows hold a turn about z times the uniform scale, row 3 the position.
    TavMatrix& m = e.instance->worldMatrix;
    m = TavMatrix();
    m.rows[0][0] = e.scale * c;
    m.rows[0][1] = -e.scale * s;
    m.rows[1][0] = e.scale * s;
    m.rows[1][1] = e.scale * c;
    m.rows[2][2] = e.scale;
    m.rows[3][0] = e.position[0];
    m.rows[3][1] = e.position[1];
    m.rows[3][2] = e.position[2];
    // RenderAll's blend factors ignore alpha, so an effect can only dim through the colour itself.
    const float v[4] = {e.brightness, e.brightness, e.brightness, e.brightness};
    e.instance->SetMaterialParameterVector("D_NORECSHAD_CAMFACING*", "BASE_COLOUR", v);
}

void Render2DEffect::UpdateAll(float dt)
{
    if (!g_head)
        return;
    for (Render2DEffect* e = g_head; e; e = e->m_next)
        Update(*e, dt);
    // Removal is a second pass, and next is read first because Destroy deletes e. The test is
    // strict: at 60 updates a second an impact ring of 0.2857 s survives update 17 (0.2833 s) and
    // goes in update 18 (0.3 s).
    for (Render2DEffect* e = g_head; e;) {
        Render2DEffect* next = e->m_next;
        if (!e->looping && e->time > e->duration)
            Destroy(e);
        e = next;
    }
}

void Render2DEffect::RenderAll(bool capturingPhoto)
{
    if (!g_head)
        return;
    TavRenderStates saved;
    TavGraphicsDevice::GetRenderStates(saved);
    TavGraphicsDevice::SetBlend(1);
    TavGraphicsDevice::SetBlendFunction(GL_ONE, GL_ONE, GL_FUNC_ADD, GL_ONE, GL_ONE, GL_FUNC_ADD);
    TavGraphicsDevice::SetDepthTest(1);
    TavGraphicsDevice::SetDepthFunction(GL_LEQUAL);
    TavGraphicsDevice::SetDepthWrite(0);
    TavGraphicsDevice::SetCullMode(2);
    for (Render2DEffect* e = g_head; e; e = e->m_next) {
        if (capturingPhoto && !e->shownInPhotos)
            continue;
        // Update wrote only the world matrix, so the render transform is refreshed before the
        // draw.
        e->instance->UpdateRenderTransform();
        e->instance->Render(0, 19);
    }
    TavGraphicsDevice::SetRenderStates(saved);
}

Render2DEffect* RenderGlow::Create(const float position[4], float scale, const char* rootScene)
{
    Render2DEffect* e = Make(kGlow, position, rootScene);
    if (!e)
        return nullptr;
    e->duration = 1.0f;
    // Equal scales keep the size constant, and looping exempts the glow from removal in UpdateAll,
    // so its duration never ends it.
    e->startScale = e->endScale = scale;
    e->looping = true;
    return e;
}

Render2DEffect* RenderPulse::Create(const GameRenderBounds& bounds, const char* rootScene, bool shownInPhotos)
{
    const float position[4] = {bounds.centre[0], bounds.centre[1], bounds.max[2], 1.0f};
    Render2DEffect* e = Make(kPulse, position, rootScene);
    if (!e)
        return nullptr;
    // The pulse grows from 1.68 to 2.24 times this value: a half extent of 0.5 gives scales 0.84
    // to 1.12.
    const float h = bounds.halfExtent[1];
    e->duration = 0.5f;
    e->startScale = h * 2.8f * 0.6f;
    e->endScale = h * 2.8f * 0.8f;
    e->fade = true;
    e->shownInPhotos = shownInPhotos;
    return e;
}

Render2DEffect* RenderSparkle::Create(const float position[4], const char* rootScene)
{
    Render2DEffect* e = Make(kSparkle, position, rootScene);
    if (!e)
        return nullptr;
    e->duration = 0.33f;
    e->startScale = 0.01f;
    e->endScale = 0.1f;
    e->pingPong = true;
    // At 60 updates a second the sparkle lives for about 20 of them and turns 2 radians; at 30 it
    // turns half as far.
    e->angularSpeed = 0.1f;
    return e;
}

Render2DEffect* RenderStrikeImpact::Create(const float position[4], bool strong)
{
    return CreateByName(position, strong ? "LEVEL_4" : "LEVEL_3");
}

Render2DEffect* RenderStrikeImpact::CreateByName(const float position[4], const char* rootScene)
{
    Render2DEffect* e = Make(kImpact, position, rootScene);
    if (!e)
        return nullptr;
    // Fade stays off, so the ring keeps full brightness while it grows and vanishes when UpdateAll
    // removes it.
    e->duration = 0.2857143f;
    e->startScale = 1.0f;
    e->endScale = 1.6f;
    return e;
}
