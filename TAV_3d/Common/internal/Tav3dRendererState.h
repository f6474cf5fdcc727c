#pragma once

// Private to Tav3d: its own sources, tests and testing target only.
#ifndef TAV_INTERNALS_Tav3d
#error "an internal header of Tav3d: include its public headers instead"
#endif

// The manager's process-wide state, shared by the renderer-file reader and
// the instance code.

#include "Tav3dMaterialRenderer.h"
#include "Tav3dMaterialsRenderManager.h"

#include <memory>
#include <string>
#include <vector>

class Tav3dShaderBackend;

struct Tav3dVariantName {
    std::string name;
    uint32_t hash = 0;
    int32_t id = 0;
};

struct Tav3dRenderManagerState {
    Tav3dShaderBackend* backend = nullptr;
    Tav3dMaterialRenderer* registered = nullptr;
    std::vector<std::unique_ptr<Tav3dRendererShader>> shaders;
    TavShaderKeyValueArray globalDefines;
    std::vector<std::string> attributeNames;
    std::vector<Tav3dVariantName> variantNames;
    Tav3dMaterialsRenderManager::ErrorCallback errorCallback = nullptr;
    Tav3dMaterialRenderer* builtInDefault = nullptr;
};

Tav3dRenderManagerState& RenderManagerState();

// Forgets the 3D block's parameter handles the draw looked up (they belong
// to the backend of the manager's last start).
void Tav3dForgetDrawParameters();

// The blend functions a pass may set: colour and alpha source, destination
// and equation (GL values).
struct Tav3dBlendFunction {
    const char* name;
    uint32_t colourSource, colourDestination, colourEquation;
    uint32_t alphaSource, alphaDestination, alphaEquation;
};
inline constexpr int32_t kTav3dBlendFunctionCount = 12;
inline constexpr uint32_t kGLMin = 0x8007; // GL_MIN_EXT
inline constexpr uint32_t kGLMax = 0x8008; // GL_MAX_EXT
extern const Tav3dBlendFunction kTav3dBlendFunctions[kTav3dBlendFunctionCount];
// The table index of a name (exact), or -1.
int32_t Tav3dBlendFunctionIndex(const char* name);
