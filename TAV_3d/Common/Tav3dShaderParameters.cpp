/*
 * Finds the 3D parameter block's handles once and keeps them, with the shadow shader's techniques,
 * in a single shared record. Initialise fills the record, Get hands it out and Shutdown gives
 * everything back. The techniques may be built later than the handles, in which case Get builds
 * them before it returns. The texture-coordinate reset uses the same record when it is called with
 * the same backend.
 */
#include "Tav3dShaderParameters.h"

#include "Tav3dShaderBackend.h"
#include "TavLaterTechniques.h"
#include "TavShaderProduct.h"

#include <cstdio>

namespace {

Tav3dShaderParameters s_parameters;
// Borrowed, not owned: the backend must outlive Shutdown, which still releases techniques and the
// shadow file through it.
Tav3dShaderBackend* s_backend = nullptr;

// The position in this list is the index into lights, so reordering the names changes which handle
// a reader of lights gets.
constexpr const char* kLightNames[10] = {
    "g_lightPositionMS", "g_lightDirectionMS",         "g_lightColour",     "g_lightAmbient",
    "g_lightSpecularIntensities", "g_lightPosition",   "g_lightDirection",  "g_lightIntensitiesForModel",
    "g_lightRangeAndAttenuation", "g_lightSpotlightAttributes",
};
constexpr const char* kFogNames[4] = {"g_vFogColour", "g_vFogDistanceFactors", "g_vFogHeightFactors",
                                      "g_inverseProjectionZFactors"};

TavLaterTechniques s_techniques;

void BuildShadowTechniques()
{
    // Uses the record directly instead of Get, which would enter CreateTechniques again while the
    // build is running.
    Tav3dShaderParameters& p = s_parameters;
    if (!s_backend || !p.shadowFile)
        return;
    TavShaderKeyValueArray defines[4];
    // The index works as two bits, 1 for skinning and 2 for blending, so set 3 has both defines.
    // The order must match the enum, since set i is stored at kShadowDepth + i.
    defines[1].AddKeyValuePair("TAV_SKIN_VERTICES", "1");
    defines[2].AddKeyValuePair("TAV_BLEND_VERTICES", "1");
    defines[3].AddKeyValuePair("TAV_SKIN_VERTICES", "1");
    defines[3].AddKeyValuePair("TAV_BLEND_VERTICES", "1");
    for (int32_t i = 0; i < 4; ++i)
        p.shadowTechniques[Tav3dShaderParameters::kShadowDepth + i] =
            s_backend->GetTechnique(p.shadowFile, "ShadowDepthOnly", defines[i]);
    const TavShaderKeyValueArray none;
    p.shadowTechniques[Tav3dShaderParameters::kShadowScaledDepth] =
        s_backend->GetTechnique(p.shadowFile, "UnSkinnedScaledDepthOnly", none);
    p.shadowTechniques[Tav3dShaderParameters::kShadowQuadToBuffer] =
        s_backend->GetTechnique(p.shadowFile, "RenderShadowMapQuadToShadowBuffer", none);
    p.shadowTechniques[Tav3dShaderParameters::kShadowGeometryToBuffer] =
        s_backend->GetTechnique(p.shadowFile, "RenderShadowGeometryToShadowBuffer", none);
}

} // namespace

void Tav3dShaderParameters::Initialise(Tav3dShaderBackend* backend, bool techniquesLater)
{
    s_backend = backend;
    Tav3dShaderParameters& p = s_parameters;
    // Overwrites old handles without releasing them, so an earlier Initialise must have been
    // undone by Shutdown.
    p = Tav3dShaderParameters();
    auto parameter = [&](const char* name) { return backend->FindParameter(nullptr, name); };
    p.bones = parameter("g_matBones");
    p.worldViewProjection = parameter("g_matWVP");
    p.world = parameter("g_matWorld");
    p.transposeWorld = parameter("g_matTransposeWorld");
    p.worldView = parameter("g_matWorldView");
    p.transposeView = parameter("g_matTransposeView");
    p.cameraPosition = parameter("g_cameraPos");
    p.cameraToObject = parameter("g_cameraToObjectVectorInObjectSpace");
    p.screenSize = parameter("g_screenSize");
    // The longest name, g_matUVTransform with its digit, takes 17 characters and the terminator.
    char name[32];
    for (int32_t i = 0; i < 4; ++i) {
        std::snprintf(name, sizeof(name), "g_matUVTransform%d", i);
        p.uvTransforms[i] = parameter(name);
        std::snprintf(name, sizeof(name), "texShadowMap%d", i);
        p.shadowMaps[i] = backend->FindSampler(nullptr, name);
        std::snprintf(name, sizeof(name), "g_matShadowTex%d", i);
        p.shadowTextureMatrices[i] = parameter(name);
    }
    p.shadowBuffer = backend->FindSampler(nullptr, "texShadowBuffer");
    p.shadowAmbientAndMode = parameter("g_shadowAmbientAndMode");
    p.shadowNormalisation = parameter("g_shadowNormalisation");
    for (int32_t i = 0; i < 10; ++i)
        p.lights[i] = parameter(kLightNames[i]);
    for (int32_t i = 0; i < 4; ++i)
        p.fog[i] = parameter(kFogNames[i]);
    p.blendTargetWeights = parameter("g_blendTargetWeights");
    p.materialConstants = parameter("g_materialConstants");

    p.shadowFile = backend->LoadShaderFile(kShadowFileName);
    // Without the shadow file the block's handles remain usable, while the techniques and fade
    // parameters stay null.
    if (!p.shadowFile)
        return;
    // Marks the techniques as still to be built; this must precede CreateTechniques, which does
    // the pending build.
    s_techniques.Defer();
    if (!techniquesLater)
        CreateTechniques();
    // The fade parameters are looked up in the shadow file itself, not in the shared block.
    p.shadowFadeDistanceMin = backend->FindParameter(p.shadowFile, "g_shadowFadeDistanceMin");
    p.shadowFadeDistanceMax = backend->FindParameter(p.shadowFile, "g_shadowFadeDistanceMax");
    p.shadowFadeDistanceMaxHeight = backend->FindParameter(p.shadowFile, "g_shadowFadeDistanceMaxHeight");
}

void Tav3dShaderParameters::Shutdown()
{
    Tav3dShaderParameters& p = s_parameters;
    // Makes a second Shutdown, or one without Initialise, do nothing.
    if (!s_backend)
        return;
    for (TavShaderTechnique*& technique : p.shadowTechniques) {
        // Null entries are techniques that were never built or could not be.
        if (technique)
            s_backend->ReleaseTechnique(technique);
        technique = nullptr;
    }
    if (p.shadowFile)
        s_backend->UnloadShaderFile(p.shadowFile);
    p = Tav3dShaderParameters();
    s_backend = nullptr;
    // Drops a build that is still pending, since its backend and file are gone.
    s_techniques.Forget();
}

void Tav3dShaderParameters::CreateTechniques()
{
    s_techniques.Build(BuildShadowTechniques);
}

const Tav3dShaderParameters& Tav3dShaderParameters::Get()
{
    CreateTechniques();
    return s_parameters;
}

void Tav3dUVTransforms::Reset(Tav3dShaderBackend* backend)
{
    static constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Every instance drawn resets them: the backend the parameters were
    // found in at the start answers from those, without building their
    // names and looking them up again.
    if (backend && backend == s_backend) {
        for (TavShaderParameter* parameter : s_parameters.uvTransforms)
            if (parameter)
                backend->SetParameter(parameter, kIdentity, 16, 0);
        return;
    }
    char name[32];
    // For a backend other than the one given to Initialise the stored handles do not apply, so
    // each name is looked up again and absent ones are skipped.
    for (int32_t i = 0; i < 4; ++i) {
        std::snprintf(name, sizeof(name), "g_matUVTransform%d", i);
        if (TavShaderParameter* parameter = backend->FindParameter(nullptr, name))
            backend->SetParameter(parameter, kIdentity, 16, 0);
    }
}
