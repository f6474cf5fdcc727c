/*
 * Holds a table of loaded effect definitions and spawns, identifies and releases instances, while
 * the engine does the simulation and drawing. Initialise fills the table from the path list; Emit
 * looks an id up there and hands the definition to EmitTemplate, which also accepts definitions
 * from elsewhere. A failed load or a bad id travels through as null, so spawning then returns
 * null. Render turns the camera's matrix into a view before passing it on.
 */
#include "VFX/RenderParticle.h"

#include "TavParticleEffect.h"
#include "TavParticleEffectInstance.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

TavParticleEffect* g_effects[GameRenderParticle::kEffectCount] = {};

// The position in this list is the effect id, so the order must follow ParticleEffectId.
constexpr const char* kPaths[GameRenderParticle::kEffectCount] = {
    "Media\\Effects\\Collectables\\CollectablePickup.json",
    "Media\\Effects\\Collectables\\CollectableWaiting.json",
    "Media\\Effects\\Particles\\DustCloud.json",
    "Media\\Effects\\Particles\\ObjectDisappear.json",
    "Media\\Effects\\Particles\\OrbTrail.json",
    "Media\\Effects\\Particles\\OrbExplode.json",
    "Media\\Effects\\Sparkles\\SparklePoint.json",
};
constexpr const char* kSparklePointLowQuality = "Media\\Effects\\Sparkles\\SparklePoint_LQ.json";

// A zero vector is left as it is, which avoids a division by zero.
void Normalise(float v[3])
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 0.0f)
        for (int i = 0; i < 3; ++i)
            v[i] /= length;
}

} // namespace

const char* GameRenderParticle::GetEffectPath(int32_t id, bool lowEndDevice)
{
    if (id < 0 || id >= kEffectCount)
        return nullptr;
    // SparklePoint alone has a second file; for the other ids the device class changes nothing.
    if (id == static_cast<int32_t>(ParticleEffectId::SparklePoint) && lowEndDevice)
        return kSparklePointLowQuality;
    return kPaths[id];
}

void GameRenderParticle::Initialise(bool lowEndDevice)
{
    for (int32_t id = 0; id < kEffectCount; ++id)
        g_effects[id] = TavParticleEffect::Create(GetEffectPath(id, lowEndDevice));
}

void GameRenderParticle::Deinitialise()
{
    for (TavParticleEffect*& effect : g_effects) {
        if (effect)
            TavParticleEffect::Destroy(effect);
        effect = nullptr;
    }
}

TavParticleEffect* GameRenderParticle::GetEffect(int32_t id)
{
    return id >= 0 && id < kEffectCount ? g_effects[id] : nullptr;
}

TavParticleEffectInstance* GameRenderParticle::EmitTemplate(TavParticleEffect* effect, const float colour[4],
                                                            const float position[4], float intensity, float scale,
                                                            bool autoRelease)
{
    if (!effect)
        return nullptr;
    // The engine's argument is the reverse of autoRelease: 0 for an instance that frees itself, 1
    // for one that the caller must pass to Release.
    TavParticleEffectInstance* instance = TavParticleEffect::CreateInstance(effect, autoRelease ? 0 : 1);
    if (!instance)
        return nullptr;
    instance->SetPositionImmediate(position);
    static constexpr float kUp[3] = {0.0f, 1.0f, 0.0f};
    instance->SetDirectionImmediate(kUp);
    // The alpha in colour[3] is never read: an intensity of 1.7 gives alpha 1, and -0.2 gives 0.
    const float tint[4] = {colour[0], colour[1], colour[2], std::clamp(intensity, 0.0f, 1.0f)};
    instance->SetColour(tint);
    instance->SetScale(scale);
    return instance;
}

TavParticleEffectInstance* GameRenderParticle::Emit(int32_t id, const float colour[4], const float position[4],
                                                    float intensity, float scale, bool autoRelease)
{
    return EmitTemplate(GetEffect(id), colour, position, intensity, scale, autoRelease);
}

// Compares addresses, not contents: an instance points at the def inside the effect it was made
// from. Empty entries are skipped before their def is touched, and once Deinitialise has cleared
// the table the result is -1.
int32_t GameRenderParticle::GetEffectId(const TavParticleEffectInstance& instance)
{
    for (int32_t id = 0; id < kEffectCount; ++id)
        if (g_effects[id] && instance.def == &g_effects[id]->def)
            return id;
    return -1;
}

void GameRenderParticle::Release(TavParticleEffectInstance* instance)
{
    if (instance)
        TavParticleEffectInstance::Destroy(instance);
}

void GameRenderParticle::Update(float dt)
{
    TavParticleEffect::UpdateAll(dt);
}

void GameRenderParticle::ViewFromCamera(const TavMatrix& camera, float outView[16])
{
    // The inverse of the camera's frame, its rotation rebuilt orthonormal
    // from the viewing axis (row 2) and up (row 1). The camera looks along
    // its row 2 and the view along its -z, as the 3D camera's view has it.
    float z[3] = {-camera.rows[2][0], -camera.rows[2][1], -camera.rows[2][2]};
    float y[3] = {camera.rows[1][0], camera.rows[1][1], camera.rows[1][2]};
    Normalise(z);
    // x is square to up and z, and y is then recomputed from these two unit axes, so it needs no
    // normalising. Up must not be parallel to the viewing axis, or x and y become zero and the
    // view collapses.
    float x[3] = {y[1] * z[2] - y[2] * z[1], y[2] * z[0] - y[0] * z[2], y[0] * z[1] - y[1] * z[0]};
    Normalise(x);
    y[0] = z[1] * x[2] - z[2] * x[1];
    y[1] = z[2] * x[0] - z[0] * x[2];
    y[2] = z[0] * x[1] - z[1] * x[0];
    const float* p = camera.rows[3];
    // The last four values move the camera's position to the origin, measured along the new axes.
    // For a camera at (0, 0, -10) with row 2 (0, 0, 1) and row 1 (0, 1, 0), z is (0, 0, -1) and x
    // is (-1, 0, 0); the world origin, ten units ahead, lands at view z = -10.
    const float view[16] = {x[0], y[0], z[0], 0.0f, x[1], y[1], z[1], 0.0f, x[2], y[2], z[2], 0.0f,
                            -(p[0] * x[0] + p[1] * x[1] + p[2] * x[2]), -(p[0] * y[0] + p[1] * y[1] + p[2] * y[2]),
                            -(p[0] * z[0] + p[1] * z[1] + p[2] * z[2]), 1.0f};
    std::memcpy(outView, view, sizeof view);
}

void GameRenderParticle::Render(const TavMatrix& camera, const TavMatrix& projection, float fieldOfView)
{
    float view[16];
    ViewFromCamera(camera, view);
    // The projection goes over as one block of floats that starts at its first element.
    TavParticleEffect::RenderAll(view, &projection.rows[0][0], fieldOfView);
}
