#include "Tav3dLineResources.h"

#include "Tav3dShaderBackend.h"
#include "TavGraphicsDevice.h"
#include "TavLaterTechniques.h"
#include "TavMemory.h"
#include "TavShaderProduct.h"
#include "TavVertexBuffer.h"
#include "TavVertexDeclaration.h"

namespace {

TavMemoryId& LinesId()
{
    static TavMemoryId s_id("TAV 3D Lines");
    return s_id;
}

TavMemoryId& LightShaftId()
{
    static TavMemoryId s_id("3D Light Shaft");
    return s_id;
}

Tav3dShaderBackend* g_lineBackend = nullptr;
Tav3dLineResources g_lines;
TavLaterTechniques g_lineTechniques;
Tav3dShaderBackend* g_shaftBackend = nullptr;
Tav3dLightShaftResources g_shafts;
TavLaterTechniques g_shaftTechniques;

void BuildLineTechnique()
{
    if (g_lineBackend && g_lines.file)
        g_lines.technique = g_lineBackend->GetTechnique(g_lines.file, "T0", TavShaderKeyValueArray());
}

void BuildShaftTechniques()
{
    if (!g_shaftBackend || !g_shafts.file)
        return;
    const TavShaderKeyValueArray none;
    g_shafts.shaft = g_shaftBackend->GetTechnique(g_shafts.file, "LightShaft", none);
    g_shafts.mask = g_shaftBackend->GetTechnique(g_shafts.file, "LightShaftMask", none);
}

} // namespace

void Tav3dLineResources::Initialise(Tav3dShaderBackend* backend, bool techniqueLater)
{
    Shutdown();
    LinesId();
    g_lineBackend = backend;
    if (TavGraphicsDevice::IsInitialised()) {
        const TavVertexElement elements[] = {{0, 0, 3, 0, 0}, {0, 12, 5, 2, 0}};
        g_lines.declaration = TavGraphicsDevice::CreateVertexDeclaration(&LinesId(), 2, elements);
    }
    if (!backend)
        return;
    g_lines.file = backend->LoadShaderFile("shaders/3d_line");
    if (!g_lines.file)
        return;
    g_lines.worldViewProjection = backend->FindParameter(g_lines.file, "matWVP");
    g_lines.world = backend->FindParameter(g_lines.file, "matWorld");
    g_lines.depthBias = backend->FindParameter(g_lines.file, "zBufferBias");
    g_lineTechniques.Defer();
    if (!techniqueLater)
        CreateTechnique();
}

void Tav3dLineResources::CreateTechnique()
{
    g_lineTechniques.Build(BuildLineTechnique);
}

void Tav3dLineResources::Shutdown()
{
    if (g_lineBackend) {
        if (g_lines.technique)
            g_lineBackend->ReleaseTechnique(g_lines.technique);
        if (g_lines.file)
            g_lineBackend->UnloadShaderFile(g_lines.file);
    }
    if (g_lines.declaration)
        TavGraphicsDevice::ReleaseVertexDeclaration(g_lines.declaration);
    g_lines = Tav3dLineResources();
    g_lineBackend = nullptr;
    g_lineTechniques.Forget();
}

const Tav3dLineResources& Tav3dLineResources::Get()
{
    CreateTechnique();
    return g_lines;
}

void Tav3dLightShaftResources::FillIndices(uint16_t out[kIndexCount])
{
    int32_t n = 0;
    for (int32_t b = 0; b < kRings - 1; ++b)
        for (int32_t s = 0; s < kSegments; ++s) {
            const int32_t v = kSegments * b + s;
            const int32_t w = kSegments * b + (s + 1) % kSegments;
            for (int32_t index : {v, v + kSegments, w, w, v + kSegments, w + kSegments})
                out[n++] = static_cast<uint16_t>(index);
        }
}

void Tav3dLightShaftResources::Initialise(Tav3dShaderBackend* backend, bool techniquesLater)
{
    Shutdown();
    LightShaftId();
    g_shaftBackend = backend;
    if (backend) {
        g_shafts.file = backend->LoadShaderFile("shaders/light_shaft");
        if (TavShaderFile* file = g_shafts.file) {
            g_shafts.noiseMap = backend->FindSampler(file, "texNoiseMap");
            g_shafts.depth = backend->FindSampler(file, "texDepth");
            g_shafts.noiseScroll1 = backend->FindParameter(file, "g_vecNoiseScroll1");
            g_shafts.noiseScroll2 = backend->FindParameter(file, "g_vecNoiseScroll2");
            g_shafts.lightColour = backend->FindParameter(file, "g_vecLightColour");
            g_shafts.lightDirection = backend->FindParameter(file, "g_vecLightDirection");
            g_shaftTechniques.Defer();
            if (!techniquesLater)
                CreateTechniques();
        }
    }
    if (!TavGraphicsDevice::IsInitialised())
        return;
    const TavVertexElement elements[] = {{0, 0, 3, 0, 0}, {0, 12, 4, 1, 0}};
    g_shafts.declaration = TavGraphicsDevice::CreateVertexDeclaration(&LightShaftId(), 2, elements);
    g_shafts.indices = TavIndexBuffer::Create(&LightShaftId(), kIndexCount, 2, 0);
    if (g_shafts.indices) {
        if (void* out = g_shafts.indices->Lock(1)) {
            FillIndices(static_cast<uint16_t*>(out));
            g_shafts.indices->Unlock();
        }
    }
}

void Tav3dLightShaftResources::Shutdown()
{
    if (g_shaftBackend) {
        for (TavShaderTechnique* t : {g_shafts.shaft, g_shafts.mask})
            if (t)
                g_shaftBackend->ReleaseTechnique(t);
        if (g_shafts.file)
            g_shaftBackend->UnloadShaderFile(g_shafts.file);
    }
    if (g_shafts.indices) {
        TavGraphicsLock lock;
        TavIndexBuffer::Destroy(g_shafts.indices);
    }
    if (g_shafts.declaration)
        TavGraphicsDevice::ReleaseVertexDeclaration(g_shafts.declaration);
    g_shafts = Tav3dLightShaftResources();
    g_shaftBackend = nullptr;
    g_shaftTechniques.Forget();
}

void Tav3dLightShaftResources::CreateTechniques()
{
    g_shaftTechniques.Build(BuildShaftTechniques);
}

const Tav3dLightShaftResources& Tav3dLightShaftResources::Get()
{
    CreateTechniques();
    return g_shafts;
}
