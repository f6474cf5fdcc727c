/*
 * Starts, advances, draws and shuts down the engine's particle effects for the game. Everything
 * hangs on m_started: until Initialise succeeds, and again after Shutdown, Update and Render
 * return without touching the engine. Render works out the default camera from the screen size on
 * each call unless SetCamera has stored another, then points the device at the screen and draws.
 */
#include "GameParticles.h"

#include "RenderCatalogues.h"

#include "TavGraphics.h"
#include "TavGraphicsDevice.h"
#include "TavParticleEffect.h"
#include "TavParticleRender.h"

#include <cmath>
#include <cstring>

// Named, since the unity build sets other files' helpers beside these.
namespace ParticleHelpers {
namespace {

// A zero-length vector is left as it is, which avoids a division by zero.
void Normalise(float v[3])
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 0.0f) {
        for (int i = 0; i < 3; ++i)
            v[i] /= length;
    }
}

void Cross(const float a[3], const float b[3], float out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

float Dot(const float a[3], const float b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Undoes Initialise in reverse: the catalogue was made after the effect system started, so it goes
// first.
void ReleaseAll()
{
    ParticleEffectCatalogue::Destroy();
    TavParticleEffect::Shutdown();
}

} // namespace
} // namespace ParticleHelpers

void GameParticles::DefaultCamera(float aspect, float outView[16], float outProjection[16])
{
    // A right-handed look-at: the camera looks down its -z axis.
    float forward[3] = {kTarget[0] - kEye[0], kTarget[1] - kEye[1], kTarget[2] - kEye[2]};
    ParticleHelpers::Normalise(forward);
    const float up[3] = {0.0f, 1.0f, 0.0f};
    float side[3];
    // This product is shorter than 1 whenever the camera tilts: the default view gives about
    // (0.987, 0, 0), normalised to (1, 0, 0). trueUp needs no such step, being the product of two
    // perpendicular unit vectors.
    ParticleHelpers::Cross(forward, up, side);
    ParticleHelpers::Normalise(side);
    float trueUp[3];
    ParticleHelpers::Cross(side, forward, trueUp);
    const float view[16] = {
        side[0], trueUp[0], -forward[0], 0.0f,
        side[1], trueUp[1], -forward[1], 0.0f,
        side[2], trueUp[2], -forward[2], 0.0f,
        -ParticleHelpers::Dot(side, kEye), -ParticleHelpers::Dot(trueUp, kEye), ParticleHelpers::Dot(forward, kEye), 1.0f,
    };
    std::memcpy(outView, view, sizeof view);

    // Negated so that a NaN aspect falls back to 1 as well as zero and negative ones.
    if (!(aspect > 0.0f))
        aspect = 1.0f;
    // For 60 degrees f is 1 / tan(30 degrees), about 1.732; a 16:9 screen then scales x by about
    // 0.974.
    const float f = 1.0f / std::tan(kFieldOfView / 2.0f);
    const float projection[16] = {
        f / aspect, 0.0f, 0.0f, 0.0f,
        0.0f, f, 0.0f, 0.0f,
        0.0f, 0.0f, (kFar + kNear) / (kNear - kFar), -1.0f,
        0.0f, 0.0f, 2.0f * kFar * kNear / (kNear - kFar), 0.0f,
    };
    std::memcpy(outProjection, projection, sizeof projection);
}

void GameParticles::Initialise()
{
    // Without graphics m_started stays false, so a later call can still start the effects.
    if (m_started || !TavGraphics::IsStarted())
        return;
    // No first frame draws particles: their programs are built with the
    // engine's other later programs while the loading screen shows.
    TavParticleEffect::Initialise(nullptr, kBudget, true);
    new ParticleEffectCatalogue;
    m_started = true;
}

void GameParticles::Update(float dt)
{
    if (m_started)
        TavParticleEffect::UpdateAll(dt);
}

void GameParticles::Render()
{
    if (!m_started)
        return;
    const int32_t width = TavGraphicsDevice::GetScreenWidth();
    const int32_t height = TavGraphicsDevice::GetScreenHeight();
    if (width <= 0 || height <= 0)
        return;
    // m_cameraSet stays false here, so a resized screen gets its new aspect on the next draw.
    if (!m_cameraSet)
        DefaultCamera(static_cast<float>(width) / static_cast<float>(height), m_view, m_projection);
    TavGraphicsDevice::SetRenderTarget(TavGraphicsDevice::GetScreenDepthBuffer(), TavGraphicsDevice::GetScreenTarget());
    TavGraphicsDevice::SetViewport(0, 0, width, height);
    TavParticleEffect::RenderAll(m_view, m_projection, m_cameraSet ? m_fieldOfView : kFieldOfView);
}

void GameParticles::Shutdown()
{
    if (!m_started)
        return;
    // The drawing resources belong to the device's context; a test whose
    // context is gone already releases the memory only.
    TavGraphicsDevice::RunReleaseStep(ParticleHelpers::ReleaseAll);
    m_started = false;
    // A restart draws with the default camera again; the stored field of view is read only while
    // this flag is set.
    m_cameraSet = false;
}

void GameParticles::SetCamera(const float view[16], const float projection[16], float fieldOfView)
{
    std::memcpy(m_view, view, sizeof m_view);
    std::memcpy(m_projection, projection, sizeof m_projection);
    m_fieldOfView = fieldOfView;
    m_cameraSet = true;
}
