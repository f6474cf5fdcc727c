#include "Tav3dLighting.h"

#include "Tav3dCamera.h"
#include "Tav3dDatabase.h"
#include "Tav3dInstance.h"
#include "Tav3dMaterialsRenderManager.h"
#include "Tav3dShaderBackend.h"
#include "Tav3dShaderParameters.h"

#include <cmath>
#include <string>
#include <strings.h>
#include <vector>

namespace {

struct LightingState {
    Tav3dLight4 lights[Tav3dLighting::kLightCount];
    float ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    uint8_t changed = 1;
};

LightingState g_lighting;
Tav3dFogSettings g_fog;

struct Replacement {
    std::string name;
    TavTexture* texture = nullptr;
};
std::vector<Replacement> g_replacements;

// Index of the parameter in the scene block's light list.
enum { kPositionMS, kDirectionMS, kColour, kAmbient, kSpecular, kPosition, kDirection, kIntensities, kRange, kSpot };

// count floats: one vector, or one four-float vector per light.
void Upload(int32_t which, const float* values, int32_t count)
{
    Tav3dShaderBackend* backend = Tav3dMaterialsRenderManager::GetBackend();
    TavShaderParameter* p = Tav3dShaderParameters::Get().lights[which];
    if (!backend || !p)
        return;
    if (count > 4)
        backend->SetParameterVectors(p, values, count / 4);
    else
        backend->SetParameter(p, values, count, 0);
}

void Normalise3(float v[3])
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int i = 0; i < 3; ++i)
        v[i] = length > 0.0f ? v[i] / length : 0.0f;
}

} // namespace

void Tav3dLighting::Initialise() { g_lighting = LightingState(); }
void Tav3dLighting::Deinitialise() { g_lighting = LightingState(); }
void Tav3dLighting::MarkChanged() { g_lighting.changed = 1; }
Tav3dLight4& Tav3dLighting::GetLight(int32_t index) { return g_lighting.lights[index]; }
float* Tav3dLighting::GetAmbient() { return g_lighting.ambient; }

float Tav3dLighting::Attenuate(const float a[4], float distance)
{
    const float s = a[1] + a[2] * distance + a[3] * distance * distance;
    if (!(s > 0.0f))
        return 1.0f;
    return std::fmin(1.0f, 1.0f / s);
}

void Tav3dLighting::ApplyForObject(const TavMatrix& world)
{
    float axes[3][3];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            axes[r][c] = world.rows[r][c];
        Normalise3(axes[r]);
    }
    const float* t = world.rows[3];
    float positions[16], directions[16], intensities[4];
    for (int32_t i = 0; i < kLightCount; ++i) {
        Tav3dLight4& light = g_lighting.lights[i];
        const float d[3] = {light.position[0] - t[0], light.position[1] - t[1], light.position[2] - t[2]};
        for (int r = 0; r < 3; ++r) {
            light.positionInObjectSpace[r] = axes[r][0] * d[0] + axes[r][1] * d[1] + axes[r][2] * d[2];
            light.directionInObjectSpace[r] = -(axes[r][0] * light.direction[0] + axes[r][1] * light.direction[1] +
                                                axes[r][2] * light.direction[2]);
        }
        light.positionInObjectSpace[3] = 0.0f;
        light.directionInObjectSpace[3] = -light.direction[3];
        const float distance = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        light.intensityForObject = Attenuate(light.rangeAndAttenuation, distance);
        for (int c = 0; c < 4; ++c) {
            positions[4 * i + c] = light.positionInObjectSpace[c];
            directions[4 * i + c] = light.directionInObjectSpace[c];
        }
        intensities[i] = light.intensityForObject;
    }
    if (g_lighting.changed) {
        float normalisation[4] = {};
        bool any = false;
        float colours[16], ranges[16], spots[16], specular[4];
        for (int32_t i = 0; i < kLightCount; ++i) {
            const Tav3dLight4& light = g_lighting.lights[i];
            if (light.normalisationFlag) {
                normalisation[i] = 1.0f;
                any = true;
            }
            for (int c = 0; c < 4; ++c) {
                colours[4 * i + c] = light.colour[c];
                ranges[4 * i + c] = light.rangeAndAttenuation[c];
                spots[4 * i + c] = light.spotlightAttributes[c];
            }
            specular[i] = light.specularIntensity;
        }
        if (!any)
            for (float& n : normalisation)
                n = 1.0f;
        Upload(kAmbient, g_lighting.ambient, 4);
        Upload(kColour, colours, 16);
        Upload(kSpecular, specular, 4);
        Upload(kRange, ranges, 16);
        Upload(kSpot, spots, 16);
        Tav3dShaderBackend* backend = Tav3dMaterialsRenderManager::GetBackend();
        if (backend && Tav3dShaderParameters::Get().shadowNormalisation)
            backend->SetParameter(Tav3dShaderParameters::Get().shadowNormalisation, normalisation, 4, 0);
        g_lighting.changed = 0;
    }
    Upload(kPositionMS, positions, 16);
    Upload(kDirectionMS, directions, 16);
    Upload(kIntensities, intensities, 4);
}

// ---- Fog.

Tav3dFogSettings& Tav3dFog::Settings() { return g_fog; }

void Tav3dFog::Apply()
{
    Tav3dShaderBackend* backend = Tav3dMaterialsRenderManager::GetBackend();
    if (!backend)
        return;
    const Tav3dShaderParameters& p = Tav3dShaderParameters::Get();
    const float range = g_fog.end - g_fog.start;
    const float scale = range != 0.0f ? g_fog.density / range : 0.0f;
    const float distance[4] = {scale, -g_fog.start * scale, g_fog.density, 0.0f};
    const float height[4] = {g_fog.heightDivisor != 0.0f ? 1.0f / g_fog.heightDivisor : 0.0f, g_fog.heightBase, 0, 0};
    if (p.fog[0])
        backend->SetParameter(p.fog[0], g_fog.colour, 4, 1);
    if (p.fog[1])
        backend->SetParameter(p.fog[1], distance, 4, 1);
    if (p.fog[2])
        backend->SetParameter(p.fog[2], height, 4, 1);
    if (const Tav3dCamera* camera = Tav3dInstance::GetCamera(); camera && p.fog[3]) {
        const TavMatrix& projection = camera->sets[0].projection;
        const float p22 = projection.rows[2][2];
        const float z[4] = {p22 != 0.0f ? 1.0f / p22 : 0.0f, -projection.rows[3][2], 0, 0};
        backend->SetParameter(p.fog[3], z, 4, 1);
    }
}

// ---- Global texture replacements.

void Tav3dRender::SetGlobalTextureReplacement(const char* name, TavTexture* texture)
{
    for (size_t i = 0; i < g_replacements.size(); ++i) {
        if (strcasecmp(g_replacements[i].name.c_str(), name) == 0) {
            if (texture)
                g_replacements[i].texture = texture;
            else
                g_replacements.erase(g_replacements.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
    if (texture)
        g_replacements.push_back({name, texture});
}

void Tav3dRender::ClearGlobalTextureReplacements() { g_replacements.clear(); }

void Tav3dRender::ApplyGlobalTextureReplacements(Tav3dDatabase& database)
{
    const Tav3dNameTable& names = database.GetNameTable(Tav3dNameTable::kTextures);
    for (const Replacement& r : g_replacements) {
        const int32_t index = names.Find(r.name.c_str());
        if (index < 0)
            continue;
        for (Tav3dTexture& texture : database.textures)
            if (texture.nameIndex == index)
                texture.substitute = r.texture;
    }
}
