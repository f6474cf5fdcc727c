/*
 * Prepares shadow maps for drawing and connects them to the shaders that read them. For a cascade,
 * the light direction, UpdateShadowMatrix and the projection come first; BeginShadowRender or
 * BeginShadowRenderUnlessDrawn then binds the map and derives the light camera and the
 * world-to-texture matrix. For receivers, ComputeObjectShadowMatrices combines the active set with
 * an object's world matrix before ApplyShadowSamplers passes the result on. The state shared
 * between these calls sits in g_shadow, for one active set and one light camera at a time. Prints
 * and ReachesPicture let whole maps or single casters be skipped.
 */
#include "Tav3dShadow.h"

#include "Tav3dCamera.h"
#include "Tav3dInstance.h"
#include "Tav3dLighting.h"
#include "Tav3dMaterialsRenderManager.h"
#include "Tav3dShaderBackend.h"
#include "Tav3dShaderParameters.h"

#include "TavGraphicsDevice.h"
#include "TavMemory.h"
#include "TavRenderStates.h"
#include "TavShadowMap.h"
#include "TavTexture.h"
#include "TavVertexDeclaration.h"

#include <GLES2/gl2.h>

#include <cmath>

namespace {

TavMemoryId& ShadowsId()
{
    // A function-local static is built on first use, so the id exists whichever caller comes
    // first.
    static TavMemoryId s_id("TAV 3D Shadows");
    return s_id;
}

struct ShadowModule {
    // Not owned; Destroy clears it when the active set goes away.
    Tav3dShadow* current = nullptr;
    TavMatrix objectShadowMatrices[Tav3dShadow::kCascadeCount];
    TavMatrix noShadowMatrix;
    TavMatrix textureBias;
    // There is one slot, so SetShadowRenderStates and RestoreRenderStates must pair up and cannot
    // be nested.
    TavRenderStates savedStates;
    TavVertexDeclaration* quadDeclaration = nullptr;
    Tav3dCamera lightCamera;
    // The picture's camera (null: every caster drawn) and, for the map
    // being drawn, the direction the light travels and how far a caster's
    // depth reaches across the map beyond its own sphere.
    const Tav3dCamera* receiverCamera = nullptr;
    float lightTravel[3] = {0.0f, -1.0f, 0.0f};
    float casterMargin = 0.0f;
};

ShadowModule g_shadow;

void Multiply(TavMatrix& out, const TavMatrix& a, const TavMatrix& b)
{
    // The result is gathered in a local so that out may also be an input, as in Multiply(b, b,
    // half). Points are row vectors, so a is applied before b.
    TavMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.rows[i][j] = a.rows[i][0] * b.rows[0][j] + a.rows[i][1] * b.rows[1][j] + a.rows[i][2] * b.rows[2][j] +
                           a.rows[i][3] * b.rows[3][j];
    out = r;
}

// Unit length, or left as zeros when the length is 0.
void Normalise(float v[3])
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int i = 0; i < 3; ++i)
        v[i] = length > 0.0f ? v[i] / length : 0.0f;
}

void Cross(const float a[3], const float b[3], float out[3])
{
    const float r[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    out[0] = r[0];
    out[1] = r[1];
    out[2] = r[2];
}

float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

bool ValidCascade(int32_t cascade) { return cascade >= 0 && cascade < Tav3dShadow::kCascadeCount; }

void ResetNoShadow()
{
    TavMatrix& m = g_shadow.noShadowMatrix;
    // With the first three rows zeroed, any point with w = 1 lands on (0.5, 0.5, 0.5, 1), whatever
    // its position.
    m = TavMatrix();
    for (int i = 0; i < 3; ++i)
        m.rows[i][i] = 0.0f;
    m.rows[3][0] = m.rows[3][1] = m.rows[3][2] = 0.5f;
    m.rows[3][3] = 1.0f;
    for (TavMatrix& object : g_shadow.objectShadowMatrices)
        object = m;
}


// The cascade's map bound as the target and cleared, its cull mode, viewport
// and a one-texel scissor border.
void BindAndClear(Tav3dShadowCascade& c)
{
    if (!c.shadowMap)
        return;
    const bool depthTextures = TavGraphicsDevice::GetCapability(kTavCapDepthTextures) != 0;
    c.shadowMap->SetAsRenderTarget();
    TavRenderStates states;
    TavGraphicsDevice::GetRenderStates(states);
    // GL clears obey the scissor, so one left on would keep old depths outside its rectangle.
    if (states.scissorEnable)
        TavGraphicsDevice::DisableScissor();
    if (depthTextures) {
        TavGraphicsDevice::ClearDepthStencil(1.0f, 0);
    } else {
        static const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        // Without depth textures the map keeps its depth in colour, so white stands for the
        // farthest depth, as 1.0 does in the branch above.
        TavGraphicsDevice::Clear(kWhite, 1.0f, 0);
    }
    TavGraphicsDevice::SetCullMode(c.cullMode);
    const int32_t w = c.shadowMap->width;
    TavGraphicsDevice::SetViewport(0, 0, c.shadowMap->width, c.shadowMap->height);
    // Casters cannot draw over the texels at x = 0 and y = 0, which keep the cleared far depth.
    // Lookups clamped to those edges therefore find no caster there.
    TavGraphicsDevice::SetScissorRect(1, 1, w - 1, w - 1);
}

// The print being taken (null: none; the casters draw).
Tav3dShadowPrint* g_print = nullptr;

// A start other than 0 matters: from 0, leading zero bytes would leave the hash at 0 however many
// there were.
constexpr uint64_t kPrintBasis = 14695981039346656037ull;
constexpr uint64_t kPrintPrime = 1099511628211ull;

} // namespace

void Tav3dShadow::Initialise()
{
    ShadowsId();
    TavMatrix& bias = g_shadow.textureBias;
    bias = TavMatrix();
    // Maps clip space to texture space: x from -1..1 becomes 0..1, and y is flipped, so y = 1
    // becomes 0 and y = -1 becomes 1. Depth is left to PlaceShadowCamera.
    bias.rows[0][0] = 0.5f;
    bias.rows[1][1] = -0.5f;
    bias.rows[3][0] = 0.5f;
    bias.rows[3][1] = 0.5f;
    ResetNoShadow();
    g_shadow.current = nullptr;
    // A repeated call keeps the existing declaration. One made before the device is up creates
    // none, so a later call can.
    if (TavGraphicsDevice::IsInitialised() && !g_shadow.quadDeclaration) {
        // Full-screen quads: position and texture coordinates, two floats each.
        const TavVertexElement elements[] = {{0, 0, 2, 0, 0}, {0, 8, 2, 4, 0}};
        g_shadow.quadDeclaration = TavGraphicsDevice::CreateVertexDeclaration(&ShadowsId(), 2, elements);
    }
}

void Tav3dShadow::Shutdown()
{
    if (g_shadow.quadDeclaration) {
        TavGraphicsDevice::ReleaseVertexDeclaration(g_shadow.quadDeclaration);
        g_shadow.quadDeclaration = nullptr;
    }
    g_shadow.current = nullptr;
}

Tav3dShadow* Tav3dShadow::Create()
{
    Tav3dShadow* set = TAV_NEW(&ShadowsId()) Tav3dShadow();
    return set;
}

void Tav3dShadow::Destroy(Tav3dShadow* set)
{
    if (!set)
        return;
    // Done before the set is freed, so current does not dangle and the object matrices return to
    // the no-shadow matrix.
    if (g_shadow.current == set)
        SetActive(nullptr);
    for (Tav3dShadowCascade& c : set->cascades)
        if (c.shadowMap) {
            TavGraphicsLock lock;
            TavShadowMap::Destroy(c.shadowMap);
            c.shadowMap = nullptr;
        }
    TAV_DELETE(set);
}

void Tav3dShadow::CreateShadowMap(int32_t cascade, int32_t width, int32_t height)
{
    if (!ValidCascade(cascade) || width <= 0 || height <= 0)
        return;
    Tav3dShadowCascade& c = cascades[cascade];
    TavGraphicsDevice::BeginRenderBlock();
    if (c.shadowMap)
        TavShadowMap::Destroy(c.shadowMap);
    c.shadowMap = TavShadowMap::Create(width, height);
    TavGraphicsDevice::EndRenderBlock();
    // The matrices and the bias return to defaults, so a caller with its own depth bias must set
    // it after this call. The view matrix and projection are kept.
    c.cameraMatrix = TavMatrix();
    c.shadowTextureMatrix = TavMatrix();
    c.depthBias = 0.000125f;
    // The new map holds no drawing, so an old matching print must not cause the next one to be
    // skipped.
    c.drawnPrintValid = 0;
}

void Tav3dShadow::SetLightDirection(int32_t cascade, const float* direction)
{
    if (!ValidCascade(cascade))
        return;
    Tav3dShadowCascade& c = cascades[cascade];
    if (!direction) {
        // The cascade is switched off but keeps a usable direction, straight down, for
        // UpdateShadowMatrix.
        c.lightDirection[0] = 0.0f;
        c.lightDirection[1] = -1.0f;
        c.lightDirection[2] = 0.0f;
        c.lightDirection[3] = 0.0f;
        c.active = 0;
        return;
    }
    // Only x, y and z count toward the length, but the fourth float is read and scaled as well:
    // (0, -2, 0, 1) becomes (0, -1, 0, 0.5). A zero length gives zeros instead of a division by 0.
    const float length = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] +
                                   direction[2] * direction[2]);
    const float scale = length > 0.0f ? 1.0f / length : 0.0f;
    for (int i = 0; i < 4; ++i)
        c.lightDirection[i] = direction[i] * scale;
    c.active = 1;
}

void Tav3dShadow::UpdateShadowMatrix(int32_t cascade, const float focus[3], float distance)
{
    if (!ValidCascade(cascade))
        return;
    Tav3dShadowCascade& c = cascades[cascade];
    float eye[3];
    // Steps back against the light: focus (0, 0, 0), distance 100 and direction (0, -1, 0) put the
    // eye at (0, 100, 0).
    for (int i = 0; i < 3; ++i)
        eye[i] = focus[i] - distance * c.lightDirection[i];

    // The view: a right-handed look-at from the eye toward the focus; the
    // up vector's small z keeps it defined for a light straight down.
    float z[3] = {eye[0] - focus[0], eye[1] - focus[1], eye[2] - focus[2]};
    Normalise(z);
    // For a light straight down z is (0, 1, 0), and the cross product is (-0.0001, 0, 0), which
    // normalises to (-1, 0, 0). With a plain y axis it would be zero and the view would collapse.
    const float up[3] = {0.0f, 1.0f, 0.0001f};
    float x[3];
    Cross(up, z, x);
    Normalise(x);
    float y[3];
    Cross(z, x, y);
    TavMatrix& v = c.viewMatrix;
    for (int r = 0; r < 3; ++r) {
        v.rows[r][0] = x[r];
        v.rows[r][1] = y[r];
        v.rows[r][2] = z[r];
        v.rows[r][3] = 0.0f;
    }
    // Moves the eye to the view's origin: the eye's own position along each axis is subtracted.
    v.rows[3][0] = -Dot(eye, x);
    v.rows[3][1] = -Dot(eye, y);
    v.rows[3][2] = -Dot(eye, z);
    v.rows[3][3] = 1.0f;

    // The camera frame the light camera is made from.
    float f[3] = {focus[0] - eye[0], focus[1] - eye[1], focus[2] - eye[2]};
    Normalise(f);
    // Within about 1.8 degrees of vertical the y axis is nearly parallel to f, so z serves as the
    // reference instead.
    const float reference[3] = {0.0f, std::fabs(f[1]) > 0.9995f ? 0.0f : 1.0f, std::fabs(f[1]) > 0.9995f ? 1.0f : 0.0f};
    float right[3];
    Cross(reference, f, right);
    Normalise(right);
    float cameraUp[3];
    Cross(f, right, cameraUp);
    TavMatrix& m = c.cameraMatrix;
    // This is the camera's placement in the world, with its position in row 3 and forward along
    // the light's travel, unlike the view matrix, whose z points back toward the eye.
    for (int j = 0; j < 3; ++j) {
        m.rows[0][j] = right[j];
        m.rows[1][j] = cameraUp[j];
        m.rows[2][j] = f[j];
        m.rows[3][j] = eye[j];
    }
    m.rows[0][3] = m.rows[1][3] = m.rows[2][3] = 0.0f;
    m.rows[3][3] = 1.0f;
}

void Tav3dShadow::SetOrthographicProjection(Tav3dShadowCascade& cascade, float width, float height, float nearZ,
                                            float farZ)
{
    TavMatrix& p = cascade.projection;
    p = TavMatrix();
    p.rows[0][0] = 2.0f / width;
    p.rows[1][1] = 2.0f / height;
    // The view looks down negative z, and depth runs from 0 to 1. With nearZ 1 and farZ 101, z =
    // -1 gives 0.01 - 0.01 = 0 and z = -101 gives 1.01 - 0.01 = 1. nearZ and farZ must differ, and
    // width and height must not be 0.
    p.rows[2][2] = 1.0f / (nearZ - farZ);
    p.rows[3][2] = nearZ / (nearZ - farZ);
    p.rows[3][3] = 1.0f;
}

void Tav3dShadow::PlaceShadowCamera(int32_t cascade)
{
    if (!ValidCascade(cascade))
        return;
    Tav3dShadowCascade& c = cascades[cascade];
    // Texture bias x depth offset x depth to [0, 1]: multiplied out, rows
    // (0.5, 0, 0, 0), (0, -0.5, 0, 0), (0, 0, 0.5, 0), (0.5, 0.5, 0.5 + 0.5a, 1).
    // Maps kept in colour carry a coarser depth, so their offset is larger.
    const bool depthTextures = TavGraphicsDevice::GetCapability(kTavCapDepthTextures) != 0;
    // A depthBias of 0.000125 gives 0.000125 with depth textures and -0.003 without; the sign
    // changes too, so the lookup moves toward the light in the second case.
    const float a = depthTextures ? c.depthBias : -24.0f * c.depthBias;
    TavMatrix offset;
    offset.rows[3][2] = a;
    TavMatrix half;
    half.rows[2][2] = 0.5f;
    half.rows[3][2] = 0.5f;
    TavMatrix b;
    Multiply(b, g_shadow.textureBias, offset);
    Multiply(b, b, half);
    TavMatrix viewProjection;
    Multiply(viewProjection, c.viewMatrix, c.projection);
    Multiply(c.shadowTextureMatrix, viewProjection, b);

    // Without a map the texture matrix above is still updated, but the light camera, travel and
    // margin keep the values of the last cascade placed.
    if (!c.shadowMap)
        return;
    const int32_t w = c.shadowMap->width;
    g_shadow.lightCamera.SetFromMatrices(c.cameraMatrix, c.projection);
    Tav3dInstance::SetCamera(&g_shadow.lightCamera);
    // Depth grows along the light's travel: the gradient of the map's depth.
    const TavMatrix& lightViewProjection = g_shadow.lightCamera.sets[0].viewProjection;
    float travel[3] = {lightViewProjection.rows[0][2], lightViewProjection.rows[1][2], lightViewProjection.rows[2][2]};
    Normalise(travel);
    for (int i = 0; i < 3; ++i)
        g_shadow.lightTravel[i] = travel[i];
    // A lookup reads the texel under the point and its neighbours (linear
    // filtering), so a caster darkens points up to two texels beyond its
    // edge; the receivers' depth offset, when it pushes them away from the
    // light, lets a caster just behind a point count as in front.
    const float texel = c.projection.rows[0][0] != 0.0f
                            ? 2.0f / std::fabs(c.projection.rows[0][0]) / static_cast<float>(w)
                            : 0.0f;
    // For an orthographic projection this is the distance between the near and far planes, which
    // turns a depth offset into world units.
    const float depthRange = c.projection.rows[2][2] != 0.0f ? 1.0f / std::fabs(c.projection.rows[2][2]) : 0.0f;
    // For a projection 200 wide, a 1024-texel map, a depth range of 100 and an offset of 0.000125,
    // this is 2 x 0.195 + 0.0125, or about 0.40 world units.
    g_shadow.casterMargin = 2.0f * texel + std::fabs(a) * depthRange;
    Tav3dShaderBackend* backend = Tav3dMaterialsRenderManager::GetBackend();
    if (backend && Tav3dShaderParameters::Get().transposeView)
        backend->SetParameter(Tav3dShaderParameters::Get().transposeView, &c.cameraMatrix.rows[0][0], 16, 0);
}

void Tav3dShadow::BeginShadowRender(int32_t cascade)
{
    if (!ValidCascade(cascade))
        return;
    Tav3dShadowCascade& c = cascades[cascade];
    // Whatever is drawn now is not a drawing a print stands for.
    c.drawnPrintValid = 0;
    BindAndClear(c);
    PlaceShadowCamera(cascade);
}

// True means the map was cleared and the casters must be drawn now; false means leave them out.
// The print should already cover whatever affects the drawing, since an equal hash keeps the old
// contents.
bool Tav3dShadow::BeginShadowRenderUnlessDrawn(int32_t cascade, const Tav3dShadowPrint& print)
{
    if (!ValidCascade(cascade))
        return false;
    Tav3dShadowCascade& c = cascades[cascade];
    if (c.shadowMap && print.stable && c.drawnPrintValid && c.drawnPrint == print.hash) {
        // The camera is placed even when the drawing is kept, because the texture matrix and light
        // camera are needed by later calls.
        PlaceShadowCamera(cascade);
        return false;
    }
    BindAndClear(c);
    PlaceShadowCamera(cascade);
    c.drawnPrint = print.hash;
    // An unstable print is stored as invalid, so the next call draws again even if the hashes
    // agree.
    c.drawnPrintValid = print.stable ? 1 : 0;
    return true;
}

void Tav3dShadow::EndShadowRender(int32_t) {}

void Tav3dShadow::BeginPrint(Tav3dShadowPrint& print)
{
    print.hash = kPrintBasis;
    print.stable = true;
    // The address is kept until EndPrint, so the print must stay alive until then. A second
    // BeginPrint redirects later bytes to its own print.
    g_print = &print;
}

void Tav3dShadow::EndPrint() { g_print = nullptr; }

bool Tav3dShadow::IsPrinting() { return g_print != nullptr; }

void Tav3dShadow::AddToPrint(const void* bytes, size_t size)
{
    if (!g_print)
        return;
    const auto* b = static_cast<const unsigned char*>(bytes);
    // Continues from the stored hash, so adding 8 bytes at once or as two runs of 4 gives the same
    // result, while a different byte order generally does not. Padding inside the given range
    // counts as well.
    uint64_t hash = g_print->hash;
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ b[i]) * kPrintPrime;
    g_print->hash = hash;
}

void Tav3dShadow::MarkPrintUnstable()
{
    if (g_print)
        g_print->stable = false;
}

void Tav3dShadow::SetShadowRenderStates()
{
    TavGraphicsDevice::GetRenderStates(g_shadow.savedStates);
    TavGraphicsDevice::SetBlend(0);
    TavGraphicsDevice::SetDepthTest(1);
    TavGraphicsDevice::SetDepthWrite(1);
    TavGraphicsDevice::SetDepthFunction(GL_LEQUAL);
    // With depth textures only depth is needed. Otherwise colour writes must stay on, because the
    // depth is stored there.
    if (TavGraphicsDevice::GetCapability(kTavCapDepthTextures))
        TavGraphicsDevice::SetColourMask(0);
}

void Tav3dShadow::RestoreRenderStates() { TavGraphicsDevice::SetRenderStates(g_shadow.savedStates); }

void Tav3dShadow::SetActive(Tav3dShadow* set)
{
    g_shadow.current = set;
    // A non-null set leaves the object matrices as they are until ComputeObjectShadowMatrices
    // runs.
    if (!set)
        for (TavMatrix& m : g_shadow.objectShadowMatrices)
            m = g_shadow.noShadowMatrix;
    // The shadow shader's own lookups read the shadow's ambient (.x); the
    // game and default shaders have the maps' depth form compiled in.
    Tav3dShaderBackend* backend = Tav3dMaterialsRenderManager::GetBackend();
    if (backend && Tav3dShaderParameters::Get().shadowAmbientAndMode) {
        const float ambientAndMode[4] = {0.5f, static_cast<float>(TavShadowMap::GetMode()), 0.0f, 0.0f};
        backend->SetParameter(Tav3dShaderParameters::Get().shadowAmbientAndMode, ambientAndMode, 4, 1);
    }
}

Tav3dShadow* Tav3dShadow::GetActive() { return g_shadow.current; }

void Tav3dShadow::ComputeObjectShadowMatrices(const TavMatrix& world)
{
    Tav3dShadow* set = g_shadow.current;
    if (!set)
        return;
    // Needs the cascade's texture matrix from PlaceShadowCamera. The world matrix is applied
    // first, taking object space to world and then to the map. Inactive cascades keep their
    // previous object matrix.
    for (int32_t i = 0; i < kCascadeCount; ++i)
        if (set->cascades[i].active)
            Multiply(g_shadow.objectShadowMatrices[i], world, set->cascades[i].shadowTextureMatrix);
}

void Tav3dShadow::ApplyShadowSamplers()
{
    Tav3dShaderBackend* backend = Tav3dMaterialsRenderManager::GetBackend();
    if (!backend)
        return;
    const Tav3dShaderParameters& p = Tav3dShaderParameters::Get();
    Tav3dShadow* set = g_shadow.current;
    for (int32_t i = 0; i < kCascadeCount; ++i) {
        Tav3dSamplerState state;
        state.magFilter = state.minFilter = 1;
        state.mipFilter = 0;
        state.addressU = state.addressV = state.addressR = GL_CLAMP_TO_EDGE;
        TavShadowMap* map = set ? set->cascades[i].shadowMap : nullptr;
        // Cascade i belongs to light i, and its map is used only while that light's shadow flag is
        // set.
        if (map && map->texture && Tav3dLighting::GetLight(i).shadowFlag) {
            if (p.shadowTextureMatrices[i])
                backend->SetParameter(p.shadowTextureMatrices[i], &g_shadow.objectShadowMatrices[i].rows[0][0], 16,
                                      0);
            state.anisotropy = 1.0f;
            if (p.shadowMaps[i])
                backend->SetSampler(p.shadowMaps[i], kTav3dSamplerTexture, map->texture, state);
        } else if (p.shadowMaps[i]) {
            // White reads as the farthest depth at any coordinate, so the texture matrix need not
            // be written here and may keep an old value.
            TavTexture* white = TavGraphicsDevice::GetWhiteTexture();
            state.anisotropy = white ? white->maxAnisotropy : 1.0f;
            backend->SetSampler(p.shadowMaps[i], kTav3dSamplerTexture, white, state);
        }
    }
}

const TavMatrix& Tav3dShadow::GetObjectShadowMatrix(int32_t cascade)
{
    // A cascade out of range answers with cascade 0's matrix, so the reference is valid for any
    // argument.
    return g_shadow.objectShadowMatrices[ValidCascade(cascade) ? cascade : 0];
}

const Tav3dCamera& Tav3dShadow::GetLightCamera() { return g_shadow.lightCamera; }

// Only the pointer is kept, so the camera must stay alive while ReachesPicture may be called.
void Tav3dShadow::SetReceiverCamera(const Tav3dCamera* camera) { g_shadow.receiverCamera = camera; }

bool Tav3dShadow::ReachesPicture(const float centre[3], float radius)
{
    // The margin, light travel and light camera are those of the cascade placed last, so casters
    // must be tested after that cascade's Begin call.
    const float reach = radius + g_shadow.casterMargin;
    // Outside the light's own view (no far plane there either) it draws no
    // texel at all.
    if (g_shadow.lightCamera.valid && g_shadow.lightCamera.TestSphere(centre, reach) == Tav3dCamera::kOutside)
        return false;
    const Tav3dCamera* camera = g_shadow.receiverCamera;
    if (!camera || !camera->valid)
        return true;
    for (const float* plane : camera->planes) {
        const float distance = plane[0] * centre[0] + plane[1] * centre[1] + plane[2] * centre[2] + plane[3];
        // The sweep starts outside the plane and, going along the light,
        // never comes back toward it.
        if (distance < -reach && Dot(plane, g_shadow.lightTravel) <= 0.0f)
            return false;
    }
    // Passing each plane does not prove that the shadow is visible; in doubt the caster is drawn.
    return true;
}
