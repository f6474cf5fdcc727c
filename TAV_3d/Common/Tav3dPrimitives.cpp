#include "Tav3dPrimitives.h"

#include "Tav3dCamera.h"
#include "Tav3dInstance.h"
#include "Tav3dShaderBackend.h"
#include "TavDrawSystem.h"
#include "TavGraphicsDevice.h"
#include "TavLaterTechniques.h"
#include "TavMemory.h"
#include "TavShaderProduct.h"
#include "TavTexture.h"
#include "TavVertexDeclaration.h"

#include <GLES2/gl2.h>

#include <cstring>

namespace {

TavMemoryId& PrimitivesId()
{
    static TavMemoryId s_id("TAV 3D Primitives");
    return s_id;
}

struct PrimitivesState {
    Tav3dShaderBackend* backend = nullptr;
    TavShaderFile* file = nullptr;
    TavShaderSamplerInternal* texture = nullptr;
    TavShaderSamplerInternal* texture2 = nullptr;
    TavShaderParameter* worldViewProjection = nullptr;
    TavShaderParameter* world = nullptr;
    TavShaderParameter* depthBias = nullptr;
    TavShaderTechnique* singleTexture = nullptr;
    TavShaderTechnique* dualMultiply = nullptr;
    TavShaderTechnique* dualAdd = nullptr;
    TavVertexDeclaration* declaration = nullptr;
    float storedBias = 0.0f;
};

PrimitivesState g_primitives;
TavLaterTechniques g_primitiveTechniques;

void BuildPrimitiveTechniques()
{
    PrimitivesState& s = g_primitives;
    if (!s.backend || !s.file)
        return;
    const TavShaderKeyValueArray none;
    s.singleTexture = s.backend->GetTechnique(s.file, "SingleTexture", none);
    s.dualMultiply = s.backend->GetTechnique(s.file, "DualTextureMultiply", none);
    s.dualAdd = s.backend->GetTechnique(s.file, "DualTextureAdd", none);
}

int32_t Channel(float value)
{
    // Clamped before the conversion so that no float outside int's range
    // (or NaN) is converted.
    if (!(value > 0.0f))
        return 0;
    if (value >= 1.0f)
        return 255;
    return static_cast<int32_t>(value * 255.0f);
}

} // namespace

void Tav3dPrimitives::Initialise(Tav3dShaderBackend* backend, bool techniquesLater)
{
    Shutdown();
    PrimitivesState& s = g_primitives;
    s.backend = backend;
    if (!backend)
        return;
    s.file = backend->LoadShaderFile("shaders/3d_primitives");
    if (s.file) {
        s.texture = backend->FindSampler(s.file, "texTexture");
        s.texture2 = backend->FindSampler(s.file, "texTexture2");
        s.worldViewProjection = backend->FindParameter(s.file, "matWVP");
        s.world = backend->FindParameter(s.file, "matWorld");
        s.depthBias = backend->FindParameter(s.file, "zBufferBias");
        g_primitiveTechniques.Defer();
        if (!techniquesLater)
            CreateTechniques();
    }
    if (TavGraphicsDevice::IsInitialised()) {
        const TavVertexElement elements[] = {{0, 0, 3, 0, 0}, {0, 12, 4, 4, 0}, {0, 28, 5, 2, 0}};
        s.declaration = TavGraphicsDevice::CreateVertexDeclaration(&PrimitivesId(), 3, elements);
    }
}

void Tav3dPrimitives::Shutdown()
{
    PrimitivesState& s = g_primitives;
    if (s.backend) {
        for (TavShaderTechnique* t : {s.singleTexture, s.dualMultiply, s.dualAdd})
            if (t)
                s.backend->ReleaseTechnique(t);
        if (s.file)
            s.backend->UnloadShaderFile(s.file);
    }
    if (s.declaration)
        TavGraphicsDevice::ReleaseVertexDeclaration(s.declaration);
    s = PrimitivesState();
    g_primitiveTechniques.Forget();
}

void Tav3dPrimitives::CreateTechniques()
{
    g_primitiveTechniques.Build(BuildPrimitiveTechniques);
}

uint32_t Tav3dPrimitives::PackColour(float red, float green, float blue, float alpha)
{
    return static_cast<uint32_t>(Channel(red)) | static_cast<uint32_t>(Channel(green)) << 8 |
           static_cast<uint32_t>(Channel(blue)) << 16 | static_cast<uint32_t>(Channel(alpha)) << 24;
}

void Tav3dPrimitives::Draw(int32_t type, const TavMatrix& world, int32_t count, const Tav3dPrimitiveVertex* vertices,
                           TavTexture* texture, float depthBias)
{
    CreateTechniques();
    PrimitivesState& s = g_primitives;
    const Tav3dCamera* camera = Tav3dInstance::GetCamera();
    if (!s.backend || !camera || !s.singleTexture || !s.declaration || count <= 0 || !vertices)
        return;
    const TavMatrix& viewProjection =
        TavGraphicsDevice::GetFlipFlag() ? camera->sets[0].flippedViewProjection : camera->sets[0].viewProjection;
    TavGraphicsDevice::SetVertexDeclaration(s.declaration);
    TavMatrix wvp;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            wvp.rows[i][j] = world.rows[i][0] * viewProjection.rows[0][j] +
                             world.rows[i][1] * viewProjection.rows[1][j] +
                             world.rows[i][2] * viewProjection.rows[2][j] +
                             world.rows[i][3] * viewProjection.rows[3][j];
    if (s.worldViewProjection)
        s.backend->SetParameter(s.worldViewProjection, &wvp.rows[0][0], 16, 0);
    if (s.world)
        s.backend->SetParameter(s.world, &world.rows[0][0], 16, 0);
    if (s.depthBias && depthBias != s.storedBias) {
        s.storedBias = depthBias;
        s.backend->SetParameter(s.depthBias, &depthBias, 1, 0);
    }
    TavTexture* source = texture ? texture : TavGraphicsDevice::GetWhiteTexture();
    Tav3dSamplerState state;
    state.anisotropy = source ? source->maxAnisotropy : 1.0f;
    if (s.texture)
        s.backend->SetSampler(s.texture, kTav3dSamplerTexture, source, state);

    s.backend->BindTechnique(s.singleTexture);
    auto* out = static_cast<Tav3dPrimitiveDrawnVertex*>(
        TavDrawSystem::BeginImmediate(type, static_cast<int32_t>(sizeof(Tav3dPrimitiveDrawnVertex)), count));
    if (out) {
        for (int32_t i = 0; i < count; ++i) {
            const Tav3dPrimitiveVertex& v = vertices[i];
            Tav3dPrimitiveDrawnVertex d;
            d.position[0] = v.x;
            d.position[1] = v.y;
            d.position[2] = v.z;
            d.uv[0] = v.s0;
            d.uv[1] = v.t0;
            d.uv[2] = v.s1;
            d.uv[3] = v.t1;
            d.colour = PackColour(v.red, v.green, v.blue, v.alpha);
            std::memcpy(out + i, &d, sizeof d);
        }
    }
    TavDrawSystem::DrawImmediate();
    s.backend->UnbindTechnique(s.singleTexture);
}
