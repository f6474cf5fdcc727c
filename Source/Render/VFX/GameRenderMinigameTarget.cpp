/*
 * Draws a ring model at each zone the installed source reports, coloured per zone. Initialise
 * loads one model and one instance per ring kind, Update advances a shared phase, and Render
 * reuses the kind's instance for each zone in turn.
 */
#include "VFX/GameRenderMinigameTarget.h"

#include "Tav3dDatabase.h"
#include "Tav3dInstance.h"
#include "TavGraphicsDevice.h"
#include "TavMemory.h"
#include "TavRenderStates.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <cstring>

namespace {

TavMemoryId& MemoryId()
{
    static TavMemoryId s_id("GameRenderMinigameTarget");
    return s_id;
}

constexpr float kPi = 3.14159265358979f;

struct Ring {
    const char* path;
    Tav3dDatabase* model = nullptr;
    Tav3dInstance* instance = nullptr;
};
// Sumo ring (kind 0), targeting ring (kind 1).
Ring g_rings[2] = {{"Media\\Effects\\MinigameTargetOverlays\\ST_SumoRing.bof"},
                   {"Media\\Effects\\MinigameTargetOverlays\\ST_TargettingRing.bof"}};
float g_phase = 0.0f;
GameRenderMinigameTarget::ZoneSource* g_zoneSource = nullptr;

} // namespace

void GameRenderMinigameTarget::SetZoneSource(ZoneSource* source)
{
    g_zoneSource = source;
}

void GameRenderMinigameTarget::Initialise()
{
    for (Ring& ring : g_rings) {
        ring.model = Tav3dDatabase::Create(&MemoryId(), ring.path, 0);
        // A model that fails to load leaves its instance null, and Render then skips zones of that
        // kind.
        ring.instance = ring.model ? ring.model->CreateInstance(&MemoryId(), "ENVIRONMENT", 0) : nullptr;
    }
}

void GameRenderMinigameTarget::Deinitialise()
{
    for (Ring& ring : g_rings) {
        // The instance goes before the model it was created from.
        Tav3dInstance::Destroy(ring.instance);
        Tav3dDatabase::Destroy(ring.model);
        ring.instance = nullptr;
        ring.model = nullptr;
    }
}

void GameRenderMinigameTarget::Update(float dt)
{
    g_phase += dt;
    // Keeps just the fraction, so 0.9 + 0.25 becomes 0.15 and precision does not fade over a long
    // run.
    g_phase -= std::trunc(g_phase);
}

float GameRenderMinigameTarget::GetPhase()
{
    return g_phase;
}

void GameRenderMinigameTarget::SpinQuaternion(float phase, float out[4])
{
    // A turn about y by -2 pi times the phase, halved as quaternions require: phase 0.25 turns by
    // -90 degrees. Phase 1 gives (0, 0, 0, -1), the same rotation as phase 0, so the wrap in
    // Update shows no jump.
    out[0] = 0.0f;
    out[1] = std::sin(-kPi * phase);
    out[2] = 0.0f;
    out[3] = std::cos(-kPi * phase);
}

void GameRenderMinigameTarget::RingMatrix(const MinigameRingZone& zone, float out[16])
{
    std::memset(out, 0, 16 * sizeof(float));
    // The scale is the zone's diameter: radius 1.5 gives 3.
    const float scale = 2.0f * zone.radius;
    out[0] = out[5] = out[10] = scale;
    out[12] = zone.position[0];
    out[13] = zone.position[1];
    out[14] = zone.position[2];
    out[15] = 1.0f;
}

void GameRenderMinigameTarget::Render()
{
    if (!g_zoneSource)
        return;
    const int32_t count = g_zoneSource->Count();
    if (count <= 0)
        return;
    TavRenderStates saved;
    TavGraphicsDevice::GetRenderStates(saved);
    TavGraphicsDevice::SetBlend(1);
    TavGraphicsDevice::SetBlendFunction(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, GL_ONE, GL_ZERO, GL_FUNC_ADD);
    TavGraphicsDevice::SetCullMode(0);
    for (int32_t i = 0; i < count; ++i) {
        MinigameRingZone zone;
        // The kind indexes g_rings below, so other values must be dropped here.
        if (!g_zoneSource->Get(i, zone) || (zone.kind != 0 && zone.kind != 1))
            continue;
        Tav3dInstance* instance = g_rings[zone.kind].instance;
        if (!instance)
            continue;
        TavGraphicsDevice::SetDepthTest(1);
        TavGraphicsDevice::SetDepthWrite(1);
        // Zones of one kind share this instance, so matrix, colour and spin must be set and drawn
        // before the next zone overwrites them.
        RingMatrix(zone, &instance->worldMatrix.rows[0][0]);
        if (zone.kind == 1)
            if (Tav3dSubInstance* ring = instance->FindSubScene("ST_RING")) {
                SpinQuaternion(g_phase, ring->rotation);
                ring->transformDirty = 1;
            }
        instance->SetMaterialParameterVector("COLOURME", "BASE_COLOUR", zone.colour);
        if (zone.kind == 1)
            instance->SetMaterialVisible("D_NOSHADOW", 0);
        // Must follow the changes to the matrix and the ring's rotation, so that the draw uses
        // this zone's placement.
        instance->UpdateRenderTransform();
        instance->Render(0, 19);
    }
    TavGraphicsDevice::SetRenderStates(saved);
}
