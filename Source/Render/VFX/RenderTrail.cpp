/*
 * Keeps the live trails in a doubly linked list and turns each one's ring of recent head positions
 * into an additive triangle strip with a flare quad at its head. Start links a trail and stores
 * its first point, AddPoint moves the ring's head, and UpdateAll carries the emitter along,
 * shrinks stopped trails and destroys the finished ones. RenderAll calls Render for each trail,
 * which has BuildVertices refill the trail's own buffers. Trails of a colour share the assets in
 * g_assets, so Initialise has to come before Start, and Deinitialise destroys the trails before
 * those assets.
 */
#include "VFX/RenderTrail.h"

#include "TavGraphicsDevice.h"
#include "TavMatrix.h"
#include "TavMemory.h"
#include "TavParticleEffect.h"
#include "TavParticleEffectInstance.h"
#include "TavParticleEmitter.h"
#include "TavRenderStates.h"
#include "TavTexture.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>

namespace {

TavMemoryId& MemoryId()
{
    static TavMemoryId s_id("RenderTrail");
    return s_id;
}

struct ColourAssets {
    const char* particles;
    const char* strip;
    const char* flare;
    TavParticleEffect* definition = nullptr;
    TavTexture* stripTexture = nullptr;
    TavTexture* flareTexture = nullptr;
};

// Indexed by the value of TrailColour, so the rows must stay in the enum's order: Gold 0, Blue 1.
ColourAssets g_assets[2] = {
    {"Media\\Effects\\StrikeTrails\\Gold\\TrailParticle.json", "Media\\Effects\\StrikeTrails\\Gold\\Trail.tga",
     "Media\\Effects\\StrikeTrails\\Gold\\Flare.tga"},
    {"Media\\Effects\\StrikeTrails\\Blue\\TrailParticle.json", "Media\\Effects\\StrikeTrails\\Blue\\Trail.tga",
     "Media\\Effects\\StrikeTrails\\Blue\\Flare.tga"},
};

RenderTrail* g_head = nullptr;
int32_t g_count = 0;
constexpr int32_t kTextureFormat = 0x50;
constexpr float kWidth = 0.1f;
constexpr float kFlareHalfSize = 0.165f;

// No instance counts as no particles, so a trail without an emitter ends as soon as its points are
// gone.
bool ShowsParticles(const TavParticleEffectInstance* instance)
{
    if (!instance)
        return false;
    for (int32_t i = 0; i < instance->GetEmitterCount(); ++i)
        if (instance->GetEmitter(i)->liveCount > 0)
            return true;
    return false;
}

} // namespace

void RenderTrail::Initialise()
{
    for (ColourAssets& a : g_assets) {
        a.definition = TavParticleEffect::Create(a.particles);
        a.stripTexture = TavTexture::CreateFromFile(&MemoryId(), a.strip, 0, kTextureFormat, nullptr, 0, 0);
        a.flareTexture = TavTexture::CreateFromFile(&MemoryId(), a.flare, 0, kTextureFormat, nullptr, 0, 0);
    }
}

void RenderTrail::Deinitialise()
{
    // Destroy moves g_head on to the next trail, which is what ends this loop.
    while (g_head)
        Destroy(g_head);
    for (ColourAssets& a : g_assets) {
        if (a.definition)
            TavParticleEffect::Destroy(a.definition);
        TavTexture::Destroy(a.stripTexture);
        TavTexture::Destroy(a.flareTexture);
        // Cleared so that a later Start finds no definition instead of a freed one.
        a.definition = nullptr;
        a.stripTexture = a.flareTexture = nullptr;
    }
}

RenderTrail* RenderTrail::Start(TrailColour colour, const float position[4], float duration)
{
    auto* trail = new RenderTrail();
    trail->m_next = g_head;
    if (g_head)
        g_head->m_previous = trail;
    g_head = trail;
    ++g_count;
    // One point per 1/30 s of the duration; a ring needs two slots at least.
    const float slots = std::ceil(duration / (1.0f / 30.0f));
    // The cap is tested on the float because casting a value too large for int32_t is undefined. A
    // duration of 0.25 s gives 7.5, rounded up to 8 slots; zero gives 2.
    trail->m_capacity = std::max(2, slots > 4096.0f ? 4096 : static_cast<int32_t>(slots));
    trail->m_colour = colour;
    trail->m_active = true;
    // The buffers get their full size here, with two strip vertices for each point, so
    // BuildVertices can write any point count up to the capacity without growing them.
    trail->m_ring.assign(static_cast<size_t>(trail->m_capacity) * 4, 0.0f);
    trail->m_scratch.assign(static_cast<size_t>(trail->m_capacity) * 4, 0.0f);
    trail->m_strip.assign(static_cast<size_t>(trail->m_capacity) * 2, StripVertex());
    if (TavParticleEffect* definition = g_assets[static_cast<int32_t>(colour)].definition) {
        trail->m_emitter = TavParticleEffect::CreateInstance(definition, 1);
        if (trail->m_emitter) {
            trail->m_emitter->SetPositionImmediate(position);
            static constexpr float kUp[3] = {0.0f, 1.0f, 0.0f};
            trail->m_emitter->SetDirectionImmediate(kUp);
        }
    }
    AddPoint(trail, position);
    return trail;
}

void RenderTrail::AddPoint(RenderTrail* trail, const float position[4])
{
    if (!trail)
        return;
    // m_newest starts at 0, so the first point goes into slot 1 and, with 8 slots, the eighth into
    // slot 0. Once the ring is full, each new point overwrites the oldest and the count stays at
    // the capacity.
    trail->m_newest = (trail->m_newest + 1) % trail->m_capacity;
    std::copy(position, position + 4, &trail->m_ring[static_cast<size_t>(trail->m_newest) * 4]);
    trail->m_pointCount = std::min(trail->m_pointCount + 1, trail->m_capacity);
}

void RenderTrail::Stop(RenderTrail* trail)
{
    if (!trail)
        return;
    if (trail->m_emitter)
        trail->m_emitter->Stop();
    // The trail stays linked and drawn; UpdateAll destroys it later, which leaves the caller's
    // pointer dangling.
    trail->m_active = false;
}

void RenderTrail::Destroy(RenderTrail* trail)
{
    if (!trail)
        return;
    if (trail->m_emitter)
        TavParticleEffectInstance::Destroy(trail->m_emitter);
    // Without a previous trail this one is the head of the list, so g_head has to move instead.
    if (trail->m_previous)
        trail->m_previous->m_next = trail->m_next;
    else
        g_head = trail->m_next;
    if (trail->m_next)
        trail->m_next->m_previous = trail->m_previous;
    --g_count;
    delete trail;
}

int32_t RenderTrail::GetCount()
{
    return g_count;
}

RenderTrail* RenderTrail::GetFirst()
{
    return g_head;
}

void RenderTrail::UpdateAll(float dt)
{
    for (RenderTrail* trail = g_head; trail; trail = trail->m_next) {
        // One point goes per call whatever the size of dt, so 8 points take 8 updates to vanish; a
        // dt of zero keeps the length, as in a pause.
        if (dt > 0.0f && !trail->m_active)
            trail->m_pointCount = std::max(trail->m_pointCount - 1, 0);
        if (trail->m_emitter) {
            // The newest slot keeps its position after the point count reaches zero, so the
            // emitter stays at the last head while its particles die out.
            const float* head = &trail->m_ring[static_cast<size_t>(trail->m_newest) * 4];
            trail->m_emitter->SetPosition(head);
            static constexpr float kUp[3] = {0.0f, 1.0f, 0.0f};
            trail->m_emitter->SetDirection(kUp);
        }
    }
    for (RenderTrail* trail = g_head; trail;) {
        // Read before Destroy, which deletes the trail and its link.
        RenderTrail* next = trail->m_next;
        if (!trail->m_active && trail->m_pointCount == 0 && !ShowsParticles(trail->m_emitter))
            Destroy(trail);
        trail = next;
    }
}

void RenderTrail::GetStripColour(float t, float out[4])
{
    // Rises over the first tenth, holds to the middle and falls to black at the tail: t 0.05 gives
    // 0.5, 0.3 gives 1 and 0.75 gives 0.5. Under additive blending black adds nothing, so this is
    // the fade.
    float c = t < 0.1f ? t / 0.1f : (t <= 0.5f ? 1.0f : 2.0f - 2.0f * t);
    c = std::clamp(c, 0.0f, 1.0f);
    out[0] = out[1] = out[2] = c;
    out[3] = 1.0f;
}

// Piecewise linear and continuous: 1 at the head, 2 at t 0.075, back to 1 at 0.4, level until
// 0.75, then down to a point of width 0 at t 1.
float RenderTrail::GetStripWidth(float t)
{
    if (t < 0.075f)
        return 1.0f + t / 0.075f;
    if (t < 0.4f)
        return 2.0f + (0.075f - t) / 0.325f;
    if (t <= 0.75f)
        return 1.0f;
    return 1.0f + 4.0f * (0.75f - t);
}

int32_t RenderTrail::BuildVertices(float base[4], float* flareHalfSize)
{
    const float d = static_cast<float>(m_pointCount) / static_cast<float>(m_capacity);
    // A stopped trail dims with the square of its fill while its flare grows: with 4 of 8 points
    // left the level is 0.25 instead of 0.5, and the half size 0.165 x 1.5.
    const float level = m_active ? d : d * d;
    base[0] = base[1] = base[2] = base[3] = level;
    if (flareHalfSize)
        *flareHalfSize = m_active ? kFlareHalfSize : kFlareHalfSize * (2.0f - d);
    if (m_pointCount < 2)
        return 0;
    for (int32_t k = 0; k < m_pointCount; ++k) {
        // Walks back from the newest point; the count never exceeds the capacity, so one wrap is
        // enough. With 8 slots and the newest in slot 1, the order is 1, 0, 7, 6.
        int32_t index = m_newest - k;
        if (index < 0)
            index += m_capacity;
        std::copy(&m_ring[static_cast<size_t>(index) * 4], &m_ring[static_cast<size_t>(index) * 4] + 4,
                  &m_scratch[static_cast<size_t>(k) * 4]);
    }
    GameRenderSpecialEffects::BuildStrip(m_strip.data(), reinterpret_cast<const float(*)[4]>(m_scratch.data()),
                                         m_pointCount, base, GetStripColour, kWidth, GetStripWidth, 1.0f);
    return 2 * m_pointCount;
}

void RenderTrail::Render()
{
    float base[4];
    float half = 0.0f;
    const int32_t count = BuildVertices(base, &half);
    // Below two points the flare is left out along with the ribbon.
    if (count == 0)
        return;
    const ColourAssets& assets = g_assets[static_cast<int32_t>(m_colour)];
    TavRenderStates saved;
    TavGraphicsDevice::GetRenderStates(saved);
    TavGraphicsDevice::SetBlend(1);
    // Source and target are simply added, so brightness alone sets how strongly the trail shows
    // and alpha does not weigh the colour.
    TavGraphicsDevice::SetBlendFunction(GL_ONE, GL_ONE, GL_FUNC_ADD, GL_ONE, GL_ONE, GL_FUNC_ADD);
    TavGraphicsDevice::SetDepthTest(1);
    TavGraphicsDevice::SetDepthWrite(0);
    TavGraphicsDevice::SetCullMode(2);
    const TavMatrix identity;
    Tav3dPrimitives::Draw(Tav3dPrimitives::kTriangleStrip, identity, count, m_strip.data(), assets.stripTexture,
                          -0.01f);
    const float* p = &m_ring[static_cast<size_t>(m_newest) * 4];
    StripVertex flare[4];
    // Each row is x, y, s, t in triangle strip order. The quad lies in the plane of the head's z
    // and is not turned towards the camera.
    const float corners[4][4] = {{-1, -1, 0, 0}, {1, -1, 1, 0}, {-1, 1, 0, 1}, {1, 1, 1, 1}};
    for (int i = 0; i < 4; ++i) {
        flare[i].x = p[0] + corners[i][0] * half;
        flare[i].y = p[1] + corners[i][1] * half;
        flare[i].z = p[2];
        flare[i].s0 = corners[i][2];
        flare[i].t0 = corners[i][3];
        flare[i].red = base[0];
        flare[i].green = base[1];
        flare[i].blue = base[2];
        flare[i].alpha = base[3];
    }
    Tav3dPrimitives::Draw(Tav3dPrimitives::kTriangleStrip, identity, 4, flare, assets.flareTexture, -0.01f);
    TavGraphicsDevice::SetRenderStates(saved);
}

void RenderTrail::RenderAll()
{
    if (!g_head)
        return;
    TavRenderStates saved;
    TavGraphicsDevice::GetRenderStates(saved);
    TavGraphicsDevice::SetBlend(1);
    TavGraphicsDevice::SetBlendFunction(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, GL_ONE, GL_ZERO,
                                        GL_FUNC_ADD);
    TavGraphicsDevice::SetDepthTest(1);
    // Set only here; Render changes the blending for itself but relies on this depth function.
    TavGraphicsDevice::SetDepthFunction(GL_LEQUAL);
    TavGraphicsDevice::SetDepthWrite(0);
    TavGraphicsDevice::SetCullMode(2);
    for (RenderTrail* trail = g_head; trail; trail = trail->m_next)
        trail->Render();
    TavGraphicsDevice::SetRenderStates(saved);
}
