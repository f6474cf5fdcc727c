/*
 * Draws two square shadow maps from one light direction and tells each caster which map holds it.
 * All functions work on one shared state: Initialise creates the shadow set and binds the shader
 * parameters, the game installs its scene and caster providers, and the passes read these afresh
 * on each call. A pass flags the map's light as shadowed, places the light's camera over a square
 * of ground, draws the casters and clears the flag. The world pass and the two cut-scene passes
 * share the same maps, so the last one run decides what they hold.
 */
#include "RenderShadow.h"

#include "RenderBlock.h"

#include "Tav3d.h"
#include "Tav3dInstance.h"
#include "Tav3dLighting.h"
#include "Tav3dShaderManagerBackend.h"
#include "Tav3dShadow.h"
#include "TavDebug.h"
#include "TavGraphicsDevice.h"
#include "TavShaderManager.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Only the set is created and destroyed here. The scene and the caster providers are borrowed from
// the game, which must replace them before they go away.
struct ShadowState {
    Tav3dShadow* set = nullptr;
    TavShaderParameterInternal* index = nullptr;
    TavShaderParameterInternal* ambient = nullptr;
    TavShaderParameterInternal* threshold = nullptr;
    RenderShadowScene* scene = nullptr;
    const RenderShadowFixedScene* mentorCasters = nullptr;
    const RenderShadowFixedScene* kardavoCasters = nullptr;
    float squareCentre[RenderShadow::kMapCount][2] = {};
    float squareSide[RenderShadow::kMapCount] = {};
    // Map 1's casters of the frame (kept between frames for their room).
    std::vector<RenderShadowCaster> groundCasters;
};

ShadowState g_state;
// Outside the state: it is set before the game (and its Initialise) starts.
int32_t g_mapSideLimit = 0;

constexpr float kMapDepthBias[RenderShadow::kMapCount] = {-0.00025f, -0.000575f};
// Front faces are culled while a map is drawn.
constexpr int32_t kMapCullMode = 0;

// A null parameter is skipped, so the setters may be called before Initialise or without a
// parameter block.
void WriteParameter(TavShaderParameterInternal* parameter, float value)
{
    if (!parameter)
        return;
    // The old value can be compared only when the parameter has storage for at least one
    // component; otherwise the value goes straight to SetFloat.
    if (parameter->values && parameter->componentCount >= 1 && parameter->elementCount >= 1 &&
        parameter->values[0] == value)
        return;
    parameter->SetFloat(value);
}


// The lighting is marked as changed only when the flag really flips.
void SetLightShadowed(int32_t light, bool shadowed)
{
    Tav3dLight4& l = Tav3dLighting::GetLight(light);
    if ((l.shadowFlag != 0) == shadowed)
        return;
    l.shadowFlag = shadowed ? 1 : 0;
    Tav3dLighting::MarkChanged();
}

bool InsideSquare(const float point[3], const float centre[3], float side)
{
    const float half = side * 0.5f;
    return point[0] >= centre[0] - half && point[0] <= centre[0] + half && point[2] >= centre[2] - half &&
           point[2] <= centre[2] + half;
}

// Light i's camera: along light 0's direction (both maps use the sun), 25
// units back from the square's centre shifted by the direction, looking at
// an s x s orthographic view.
void PlaceLightCamera(Tav3dShadow& set, int32_t map, const float centre[3], float side)
{
    float light[4];
    const float* direction = Tav3dLighting::GetLight(0).direction;
    for (int i = 0; i < 4; ++i)
        light[i] = direction[i];
    set.SetLightDirection(map, light);
    // The focus stays on y = 0 whatever the centre's height, so a jumping character shifts the
    // view only in x and z.
    const float focus[3] = {centre[0] + light[0], 0.0f, centre[2] + light[2]};
    set.UpdateShadowMatrix(map, focus, RenderShadow::kLightDistance);
    Tav3dShadow::SetOrthographicProjection(set.cascades[map], side, side, 1.0f, 100.0f);
    g_state.squareCentre[map][0] = centre[0];
    g_state.squareCentre[map][1] = centre[2];
    g_state.squareSide[map] = side;
}

// The camera's horizontal view direction d (zero when it looks straight up or
// down) and the reference point P on its near plane.
void ReferencePoint(const RenderShadowCamera& camera, float outP[3], float outD[3])
{
    const float* q = camera.orientation;
    // The quaternion applied to (0, 0, 1): the third column of its rotation.
    const float f[3] = {2.0f * (q[0] * q[2] + q[3] * q[1]), 2.0f * (q[1] * q[2] - q[3] * q[0]),
                        1.0f - 2.0f * (q[0] * q[0] + q[1] * q[1])};
    // A view within rounding of straight down has no horizontal direction
    // (normalising the rounding error would point it anywhere).
    constexpr float kStraightDown = 1e-4f;
    const float length = std::sqrt(f[0] * f[0] + f[2] * f[2]);
    const bool horizontal = length > kStraightDown;
    outD[0] = horizontal ? f[0] / length : 0.0f;
    outD[1] = 0.0f;
    outD[2] = horizontal ? f[2] / length : 0.0f;
    // outD has no y part, so P keeps the camera's height and moves the full near-plane distance
    // however far the view is tilted. A camera at z = 0 facing +z with near plane 1 gives P at z =
    // 1.
    for (int i = 0; i < 3; ++i)
        outP[i] = camera.position[i] + camera.nearPlane * outD[i];
}

// Shared by the two cut-scene passes; sizes holds the side of each map's square. The checks come
// before RenderBlock::Begin, so a scene without casters leaves the render states and the maps
// alone.
void RenderFixedCasters(const RenderShadowFixedScene* scene, const float sizes[2])
{
    Tav3dShadow* set = g_state.set;
    RenderShadowFixedCaster casters[2];
    if (!set || !scene || !scene->GetCasters(casters))
        return;
    const bool began = RenderBlock::Begin();
    Tav3dShadow::SetShadowRenderStates();
    for (int32_t map = 0; map < RenderShadow::kMapCount; ++map) {
        // The light's number equals the map's number here, although both cameras follow light 0's
        // direction.
        SetLightShadowed(map, true);
        const float centre[3] = {casters[map].position[0], 0.0f, casters[map].position[2]};
        PlaceLightCamera(*set, map, centre, sizes[map]);
        set->BeginShadowRender(map);
        // Without an instance the map is still begun and ended, just with no caster in it.
        if (casters[map].instance)
            casters[map].instance->RenderToShadowMap(Tav3dInstance::kOpaque | Tav3dInstance::kTranslucent);
        set->EndShadowRender(map);
        SetLightShadowed(map, false);
    }
    Tav3dShadow::RestoreRenderStates();
    RenderBlock::End(began);
}

} // namespace

void RenderShadow::ChooseMapSizes(int32_t deviceClass, bool lowEndDevice, int32_t outSizes[kMapCount])
{
    // The device class is tested first, so a low-end device of class 0 still gets 2560.
    if (deviceClass == 0 || deviceClass == 5) {
        outSizes[0] = outSizes[1] = 2560;
    } else if (lowEndDevice) {
        outSizes[0] = outSizes[1] = 512;
    } else {
        outSizes[0] = 512;
        outSizes[1] = 1024;
    }
}

void RenderShadow::SetMapSideLimit(int32_t side)
{
    // A negative side counts as 0, which means no cap. Maps that already exist keep their size.
    g_mapSideLimit = std::max(side, 0);
}

void RenderShadow::Initialise(const RenderShadowSettings& settings)
{
    // A repeated call keeps the existing set and its map sizes, but binds the parameters again and
    // writes 0 to them.
    if (!g_state.set) {
        g_state.set = Tav3dShadow::Create();
        if (g_state.set) {
            int32_t sizes[kMapCount];
            ChooseMapSizes(settings.deviceClass, settings.lowEndDevice, sizes);
            for (int32_t map = 0; map < kMapCount; ++map) {
                // The cap only lowers a side: with a cap of 800, sizes 512 and 1024 become 512 and
                // 800.
                if (g_mapSideLimit > 0)
                    sizes[map] = std::min(sizes[map], g_mapSideLimit);
                g_state.set->CreateShadowMap(map, sizes[map], sizes[map]);
                g_state.set->cascades[map].cullMode = kMapCullMode;
                g_state.set->cascades[map].depthBias = kMapDepthBias[map];
            }
        } else {
            TavDebug::Printf("shadows: the shadow set could not be created; drawing without shadows");
        }
    }
    TavShaderParameterBlock* block = settings.parameters;
    if (!block)
        if (Tav3dShaderManagerBackend* backend = Tav3d::GetShaderManagerBackend())
            block = backend->GetParameterBlock();
    if (block) {
        g_state.index = TavShaderManager::GetParameter("g_shadowMapIndex", block, nullptr);
        g_state.ambient = TavShaderManager::GetParameter("g_shadowAmbient", block, nullptr);
        g_state.threshold = TavShaderManager::GetParameter("g_shadowLMThreshold", block, nullptr);
    } else {
        // Clears bindings from an earlier call, so the setters cannot write into a block that is
        // no longer the chosen one.
        g_state.index = g_state.ambient = g_state.threshold = nullptr;
    }
    WriteParameter(g_state.index, 0.0f);
    WriteParameter(g_state.ambient, 0.0f);
    WriteParameter(g_state.threshold, 0.0f);
}

void RenderShadow::Deinitialise()
{
    if (!g_state.set)
        return;
    Tav3dShadow::Destroy(g_state.set);
    // The null pointer makes later passes stop early and lets the next Initialise create a new
    // set.
    g_state.set = nullptr;
}

Tav3dShadow* RenderShadow::GetShadowSet()
{
    return g_state.set;
}

void RenderShadow::SetShadowMapIndex(int32_t index)
{
    WriteParameter(g_state.index, static_cast<float>(index));
}

void RenderShadow::SetShadowAmbient(float ambient)
{
    WriteParameter(g_state.ambient, ambient);
}

void RenderShadow::SetShadowLMThreshold(float threshold)
{
    WriteParameter(g_state.threshold, threshold);
}

TavShaderParameterInternal* RenderShadow::GetShadowMapIndexParameter()
{
    return g_state.index;
}

TavShaderParameterInternal* RenderShadow::GetShadowAmbientParameter()
{
    return g_state.ambient;
}

TavShaderParameterInternal* RenderShadow::GetShadowLMThresholdParameter()
{
    return g_state.threshold;
}

void RenderShadow::SetScene(RenderShadowScene* scene)
{
    g_state.scene = scene;
}

void RenderShadow::SetMentorSceneCasters(const RenderShadowFixedScene* scene)
{
    g_state.mentorCasters = scene;
}

void RenderShadow::SetKardavoCasters(const RenderShadowFixedScene* scene)
{
    g_state.kardavoCasters = scene;
}

void RenderShadow::RenderShadowMaps()
{
    RenderShadowScene* scene = g_state.scene;
    if (!scene)
        return;
    const int32_t objectCount = scene->GetObjectCount();
    RenderShadowCaster caster;
    // Every index is reset before the check for a shadow set, so none keeps last frame's map. The
    // reset also matters below, where -1 marks an object that no map has taken yet.
    for (int32_t i = 0; i < objectCount; ++i)
        if (scene->GetObject(i, caster) && caster.shadowMapIndex)
            *caster.shadowMapIndex = -1;
    RenderShadowCaster character;
    const bool hasCharacter = scene->GetCharacter(character);
    if (hasCharacter && character.shadowMapIndex)
        *character.shadowMapIndex = -1;

    Tav3dShadow* set = g_state.set;
    if (!set)
        return;
    // Begin's result must reach the matching End, so no return may be added between the two.
    const bool began = RenderBlock::Begin();
    Tav3dShadow::SetShadowRenderStates();

    RenderShadowCamera camera;
    // These stay zero without a camera; map 1 then gets side |-11 - 0| = 11.
    float p[3] = {};
    float d[3] = {};
    if (scene->GetCamera(camera))
        ReferencePoint(camera, p, d);

    for (int32_t map = 0; map < kMapCount; ++map) {
        SetLightShadowed(map, true);
        float centre[3] = {};
        float side = 0.0f;
        if (map == 0) {
            // From 2.5 units with the character on the ground (y <= 0.58)
            // to 5.5 once it is 3 units up.
            const float y = hasCharacter ? character.position[1] : 0.0f;
            // At y = 1.79, t is 1.21 / 2.42 = 0.5 and the side is 4. Without a character the
            // square is 2.5 wide around the origin.
            const float t = std::clamp((y - 0.58f) / 2.42f, 0.0f, 1.0f);
            side = 2.5f + 3.0f * t;
            if (hasCharacter)
                for (int i = 0; i < 3; ++i)
                    centre[i] = character.position[i];
        } else {
            // With P at z = 4 the side is 15 and the centre lies 7.5 ahead of P, so the square
            // covers what is in front of the camera. When d is zero the square is centred on P
            // itself.
            side = std::clamp(std::fabs(kGroundPlaneZ - p[2]), kMinGroundSide, kMaxGroundSide);
            for (int i = 0; i < 3; ++i)
                centre[i] = p[i] + d[i] * side * 0.5f;
        }
        PlaceLightCamera(*set, map, centre, side);
        if (map == 0) {
            // Unlike map 1, this map is begun and drawn afresh on each call.
            set->BeginShadowRender(map);
            if (hasCharacter && character.shadowMapIndex && *character.shadowMapIndex == -1 && character.visible &&
                InsideSquare(character.position, centre, side)) {
                *character.shadowMapIndex = 0;
                scene->RenderToShadowMap(character);
            }
        } else {
            // The ground's casters mostly stand still under a still camera:
            // what they would draw is taken first, and the map is drawn
            // again only when that differs from what it holds.
            g_state.groundCasters.clear();
            for (int32_t i = 0; i < objectCount; ++i) {
                if (!scene->GetObject(i, caster) || !caster.shadowMapIndex)
                    continue;
                // An object whose index is no longer -1 has been taken already, by map 0 or by an
                // earlier entry sharing the same index, and is not drawn twice. The index is set
                // on selection, so it is also right when the map is kept from an earlier frame.
                if (!caster.castsShadow || *caster.shadowMapIndex != -1 || !caster.visible || !caster.ready ||
                    !InsideSquare(caster.position, centre, side))
                    continue;
                *caster.shadowMapIndex = 1;
                // The list needs its own copy, because caster is overwritten by the next object
                // and the list is walked up to twice below.
                g_state.groundCasters.push_back(caster);
            }
            set->PlaceShadowCamera(map);
            Tav3dShadowPrint print;
            Tav3dShadow::BeginPrint(print);
            // The light's camera is the map's own part of every draw.
            const Tav3dShadowCascade& cascade = set->cascades[map];
            // The matrices belong in the print because a moved square changes the map even when
            // the casters' own draws are the same.
            Tav3dShadow::AddToPrint(&cascade.viewMatrix, sizeof cascade.viewMatrix);
            Tav3dShadow::AddToPrint(&cascade.projection, sizeof cascade.projection);
            // This run only feeds the print. RenderToShadowMap must submit the same draws here as
            // in the second run, or the print would not describe the map's contents.
            for (const RenderShadowCaster& c : g_state.groundCasters)
                scene->RenderToShadowMap(c);
            Tav3dShadow::EndPrint();
            if (set->BeginShadowRenderUnlessDrawn(map, print))
                for (const RenderShadowCaster& c : g_state.groundCasters)
                    scene->RenderToShadowMap(c);
        }
        // Runs for both maps, also when map 1 was not drawn again.
        set->EndShadowRender(map);
        SetLightShadowed(map, false);
    }
    Tav3dShadow::RestoreRenderStates();
    RenderBlock::End(began);
}

// Its placement replaces the squares that GetMapSquare reports, as the world pass does.
void RenderShadow::RenderMentorSceneShadows()
{
    const float sizes[2] = {2.0f, 1.5f};
    RenderFixedCasters(g_state.mentorCasters, sizes);
}

void RenderShadow::RenderKardavoShadows()
{
    const float sizes[2] = {2.0f, 2.0f};
    RenderFixedCasters(g_state.kardavoCasters, sizes);
}

void RenderShadow::GetMapSquare(int32_t map, float outCentre[2], float* outSide)
{
    // An invalid map leaves both outputs untouched, so the caller should preset them. Only outSide
    // may be null.
    if (map < 0 || map >= kMapCount)
        return;
    outCentre[0] = g_state.squareCentre[map][0];
    outCentre[1] = g_state.squareCentre[map][1];
    if (outSide)
        *outSide = g_state.squareSide[map];
}
