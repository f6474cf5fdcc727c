#pragma once

// Shadow sets: four cascades, each an orthographic light camera with its own
// shadow map. Casters are drawn into a cascade's map from the light
// (BeginShadowRender ... Tav3dInstance::RenderToShadowMap ...
// EndShadowRender, the whole pass bracketed by SetShadowRenderStates and
// RestoreRenderStates); while the scene draws with the set active, every
// mesh samples cascade i for light i whose shadow flag is set, through its
// per-object shadow texture matrix.
//
// Matrices are row-vector (rows 0-2 the axes, row 3 the translation).
// Main thread; CreateShadowMap may run while another thread owns the GL
// context (it takes the render block).

#include "TavMatrix.h"

#include <cstddef>
#include <cstdint>

class Tav3dCamera;
class TavShadowMap;

struct Tav3dShadowCascade {
    // Rows right, up, forward (the look direction) and the eye position.
    TavMatrix cameraMatrix;
    TavMatrix viewMatrix;
    TavMatrix projection;
    // World to shadow-map texture space, made by BeginShadowRender.
    TavMatrix shadowTextureMatrix;
    float lightDirection[4] = {0, -1, 0, 0};
    TavShadowMap* shadowMap = nullptr;
    // TavGraphicsDevice::SetCullMode while drawing into the map.
    int32_t cullMode = 1;
    // Depth offset of the receivers' lookups (texture depth units).
    float depthBias = 0.0f;
    // 1 while a light direction is set.
    uint8_t active = 0;
    // The print of what the map holds, while drawnPrintValid is 1 (set by
    // BeginShadowRenderUnlessDrawn, cleared by BeginShadowRender and a new
    // map).
    uint64_t drawnPrint = 0;
    uint8_t drawnPrintValid = 0;
};

// What a map's casters would draw, taken without drawing: each mesh's draw
// (the mesh, its buffers, the parts shown and its matrix into the map) folded
// into one hash. A caster whose vertices move on their own (a skeleton, blend
// targets, vertices deformed on the processor) makes the print unstable: its
// drawing cannot be told from the last by the print.
struct Tav3dShadowPrint {
    uint64_t hash = 0;
    bool stable = true;
};

class Tav3dShadow {
public:
    static constexpr int32_t kCascadeCount = 4;

    // Module start-up and shut-down (Tav3d::Initialise / Shutdown): the
    // shadow-map quad declaration, and every object shadow matrix set to
    // the no-shadow matrix.
    static void Initialise();
    static void Shutdown();

    // A set of four cascades without maps. Destroy with Destroy (null is
    // ignored), which releases the maps.
    static Tav3dShadow* Create();
    static void Destroy(Tav3dShadow* set);

    // The cascade's map (width x height), camera and texture matrix reset,
    // depth bias 0.000125. An existing map is replaced.
    void CreateShadowMap(int32_t cascade, int32_t width, int32_t height);
    // With a direction: active, the direction scaled to unit length over
    // x, y, z (all zeros when that length is 0). Null: (0, -1, 0, 0),
    // inactive.
    void SetLightDirection(int32_t cascade, const float* direction);
    // The light camera `distance` back from `focus` along the light.
    void UpdateShadowMatrix(int32_t cascade, const float focus[3], float distance);
    static void SetOrthographicProjection(Tav3dShadowCascade& cascade, float width, float height, float nearZ,
                                          float farZ);
    // The texture matrix, the map bound and cleared, cull mode and a
    // one-texel scissor border, and the light camera made current.
    void BeginShadowRender(int32_t cascade);
    void EndShadowRender(int32_t cascade);
    // The texture matrix and the light camera made current, the map left
    // as it is (for a print of the casters before the map is drawn).
    void PlaceShadowCamera(int32_t cascade);
    // As BeginShadowRender, true, unless the map already holds the drawing
    // of the same stable print: then only the camera is placed and false
    // says that the casters need not be drawn again (a still scene's map
    // costs no draw while nothing in it moves).
    bool BeginShadowRenderUnlessDrawn(int32_t cascade, const Tav3dShadowPrint& print);

    // Between BeginPrint and EndPrint the meshes' RenderToShadowMap add
    // their draw to the print instead of drawing.
    static void BeginPrint(Tav3dShadowPrint& print);
    static void EndPrint();
    static bool IsPrinting();
    static void AddToPrint(const void* bytes, size_t size);
    static void MarkPrintUnstable();

    // The camera whose picture samples the maps drawn next (null, as at
    // start: no picture is known and every caster is drawn). Only what can
    // darken a point that camera sees needs drawing: a caster's depth
    // matters only to points behind it along the light, so a caster whose
    // sphere swept along the light stays outside one of the camera's
    // planes changes no pixel of the picture and is left out of the maps.
    static void SetReceiverCamera(const Tav3dCamera* camera);
    // While a map is drawn: false when the sphere (world centre, radius)
    // swept from the light away to infinity, widened by the map's lookup
    // footprint and the receivers' depth offset, lies wholly outside the
    // light's view or outside a plane of the receiver camera.
    static bool ReachesPicture(const float centre[3], float radius);

    // Depth-only drawing states (captured first); Restore puts them back.
    static void SetShadowRenderStates();
    static void RestoreRenderStates();

    // The set the scene pass samples (null: none; every object shadow
    // matrix becomes the no-shadow matrix).
    static void SetActive(Tav3dShadow* set);
    static Tav3dShadow* GetActive();
    // Per object: world x each active cascade's texture matrix.
    static void ComputeObjectShadowMatrices(const TavMatrix& world);
    // Per draw: the cascades' maps and matrices into "texShadowMap0-3" and
    // "g_matShadowTex0-3", the white texture where a cascade is not sampled.
    static void ApplyShadowSamplers();
    // The per-object matrix of cascade i (tests).
    static const TavMatrix& GetObjectShadowMatrix(int32_t cascade);
    // The light camera BeginShadowRender makes current.
    static const Tav3dCamera& GetLightCamera();

    Tav3dShadowCascade cascades[kCascadeCount];

private:
    Tav3dShadow() = default;
};
