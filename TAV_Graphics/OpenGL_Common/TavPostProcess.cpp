#include "TavPostProcess.h"

#include "TavDrawSystem.h"
#include "TavGraphicsDevice.h"
#include "TavMemory.h"
#include "TavPostProcessDef.h"
#include "TavRenderStates.h"
#include "TavRenderTarget.h"
#include "TavScreen.h"
#include "TavShaderManager.h"
#include "TavTexture.h"

#include <GLES2/gl2.h>

#include <atomic>
#include <cstring>
#include <strings.h>

namespace {

const char* const kTechniqueNames[TavPostProcess::kTechniqueCount] = {
    "PostCopy", "PostCopyDepth", "PostCopyBooleanAlpha", "PostCopy3D",
    // group 2
    "PreMultiplyAlpha", "PostSilhouette", "PostAdjustGamma", "PostAdjustGammaCube", "PostBlend", "PostBlendDecal",
    "PostBlendVividLight", "PostCopyMaskTiled", "PostChannelSeparation", "PostDownsample2x2", "PostDownsample4x4",
    "PostDownsampleDepth2x1", "PostDownsampleDepth2x2a", "PostDownsampleDepth2x2b", "PostDownsampleDepthToDepth2x2a",
    "PostDownsampleDepthToDepth2x2b",
    // group 3
    "PostDownsampleCube2x2", "PostCheapBlur5x5", "PostGaussianBlur5x5", "PostGaussianBlurSeparable5x5",
    "PostGaussianBlurSeparable9x9", "PostGaussianBlurOpaque5x5", "PostGaussianBlurCube5x5", "PostCustomFilter5",
    "PostCustomFilter9", "PostEdgeDetect", "PostEdgeBlur", "PostExtrudeOpaque5x5", "PostSampleLumInitial",
    "PostDownsampleLum", "PostSampleLumFinal", "PostApplyColourLUT3D", "PostApplyColourLUT2D", "PostDepthOfField",
    "PostApplyTint",
    // group 4
    "PostMergeTextures_1", "PostMergeTextures_2", "PostMergeTextures_3", "PostMergeTextures_4",
    "PostMergeTextures_5", "PostMergeTextures_6", "PostMergeTextures_7", "PostMergeTextures_8"};
// The last technique (1-based) of each group and the stage bit it sets.
const int32_t kGroupEnds[4] = {4, 20, 39, 47};

const char* const kParameterNames[TavPostProcess::kParameterCount] = {
    "g_filterGamma",  "g_colour1",         "g_colour2",        "g_userData",
    "g_avSampleOffsets", "g_avSampleWeights", "g_fSamplerBias", "g_matWVP",
    "g_vDepthConstants", "g_vDOFConstants", "g_vDOFPixelSize", "g_filterGradientMapBlend"};
const char* const kSamplerNames[TavPostProcess::kSamplerCount] = {
    "texCubeMap", "texVolumeMap", "texSource1", "texSource2", "texSource3",
    "texSource4", "texSource5",   "texSource6", "texSource7", "texSource8"};

struct State {
    TavShaderFile* file = nullptr;
    TavShaderTechnique* techniques[TavPostProcess::kTechniqueCount] = {};
    TavShaderParameterInternal* parameters[TavPostProcess::kParameterCount] = {};
    TavShaderSamplerInternal* samplers[TavPostProcess::kSamplerCount] = {};
    uint32_t stage = 0;
    // Set once the techniques are built; read without the lock.
    std::atomic<bool> built{false};
    TavVertexDeclaration* declarations[4] = {};
    TavPostProcessDef* defaultDef = nullptr;
};

State& S()
{
    static State s;
    return s;
}

TavMemoryId& PostId()
{
    static TavMemoryId id("Post Processing");
    return id;
}

constexpr uint32_t kDefaultWrap = GL_CLAMP_TO_EDGE;

// The techniques are built by whoever needs them first (see CreateTechniques).
void EnsureTechniques()
{
    if (!S().built.load(std::memory_order_acquire))
        TavPostProcess::CreateTechniques();
}

TavShaderTechnique* Technique(int index)
{
    EnsureTechniques();
    return S().techniques[index];
}

TavShaderParameterInternal* Parameter(int index)
{
    return S().parameters[index];
}

TavShaderSamplerInternal* Source1()
{
    return S().samplers[2];
}

void EmptySource1()
{
    // The sampler's unit is emptied too, so the source texture is not left
    // bound for whoever draws next.
    TavShaderSamplerInternal::SetNone(Source1());
}

void TargetSize(float* width, float* height)
{
    TavRenderTarget* target = TavGraphicsDevice::GetBoundColourTarget();
    if (target && target->width > 0 && target->height > 0) {
        *width = static_cast<float>(target->width);
        *height = static_cast<float>(target->height);
    } else {
        *width = static_cast<float>(TavGraphicsDevice::GetScreenWidth());
        *height = static_cast<float>(TavGraphicsDevice::GetScreenHeight());
    }
}

// Offsets for the downsample taps, written as four floats each.
void SetOffsets(const float* vectors, int32_t count)
{
    TavShaderParameterInternal* offsets = Parameter(4);
    if (!offsets)
        return;
    // A parameter that already holds fewer vectors takes only those.
    if (offsets->elementCount > 0 && offsets->elementCount < count)
        count = offsets->elementCount;
    offsets->SetFloats(vectors, 4, count);
}

} // namespace

void TavPostProcess::Initialise()
{
    State& s = S();
    if (s.file)
        return;
    s.file = new TavShaderFile;
    TavShaderManager::LoadShader(s.file, "shaders/post_process", nullptr);
    for (int i = 0; i < kParameterCount; ++i)
        s.parameters[i] = TavShaderManager::GetParameter(kParameterNames[i], nullptr, s.file);
    for (int i = 0; i < kSamplerCount; ++i)
        s.samplers[i] = TavShaderManager::GetSampler(kSamplerNames[i], nullptr, s.file);
    s.stage = 1;
}

void TavPostProcess::CreateTechniques()
{
    // Under the device's lock from the check to the last program: a loading
    // worker may be building them while the main thread asks for one, which
    // then waits for the whole set rather than seeing half of it.
    TavGraphicsLock lock;
    State& s = S();
    if (!s.file || s.stage != 1)
        return;
    int group = 0;
    for (int i = 0; i < kTechniqueCount; ++i) {
        // Techniques the set does not carry stay none without a message.
        if (TavShaderManager::HasTechnique(s.file, kTechniqueNames[i]))
            s.techniques[i] = TavShaderManager::GetTechnique(s.file, kTechniqueNames[i], nullptr, 1);
        if (i + 1 == kGroupEnds[group])
            s.stage |= 2u << group++;
    }
    s.built.store(true, std::memory_order_release);
}

void TavPostProcess::Release()
{
    State& s = S();
    if (!s.file)
        return;
    s.stage = 0;
    s.built.store(false, std::memory_order_relaxed);
    for (TavShaderTechnique*& technique : s.techniques) {
        TavShaderManager::ReleaseTechnique(technique);
        technique = nullptr;
    }
    for (auto*& parameter : s.parameters)
        parameter = nullptr;
    for (auto*& sampler : s.samplers)
        sampler = nullptr;
    TavShaderManager::UnloadShader(s.file);
    delete s.file;
    s.file = nullptr;
}

void TavPostProcess::CreateDeviceResources()
{
    State& s = S();
    if (s.declarations[0])
        return;
    const TavVertexElement quad[2] = {{0, 0, 2, 0, 0}, {0, 8, 2, 4, 0}};
    const TavVertexElement coloured[3] = {{0, 0, 2, 0, 0}, {0, 8, 2, 4, 0}, {0, 16, 5, 2, 0}};
    const TavVertexElement twoCoords[3] = {{0, 0, 2, 0, 0}, {0, 8, 2, 4, 0}, {0, 16, 2, 4, 1}};
    const TavVertexElement wide[2] = {{0, 0, 4, 0, 0}, {0, 16, 2, 4, 0}};
    s.declarations[0] = TavGraphicsDevice::CreateVertexDeclaration(&PostId(), 2, quad);
    s.declarations[1] = TavGraphicsDevice::CreateVertexDeclaration(&PostId(), 3, coloured);
    s.declarations[2] = TavGraphicsDevice::CreateVertexDeclaration(&PostId(), 3, twoCoords);
    s.declarations[3] = TavGraphicsDevice::CreateVertexDeclaration(&PostId(), 2, wide);
    s.defaultDef = TavPostProcessDef::Create();
}

void TavPostProcess::ReleaseDeviceResources()
{
    State& s = S();
    for (TavVertexDeclaration*& declaration : s.declarations) {
        if (declaration)
            TavGraphicsDevice::ReleaseVertexDeclaration(declaration);
        declaration = nullptr;
    }
    TavPostProcessDef::Destroy(s.defaultDef);
    s.defaultDef = nullptr;
}

uint8_t TavPostProcess::IsUnfilterableFormat(int32_t format)
{
    return format >= 47 && format <= 59 && format != 53;
}

void TavPostProcess::DestinationPixels(float out[4], const TavPostProcessRect* d, float width, float height)
{
    if (!d) {
        out[0] = 0;
        out[1] = 0;
        out[2] = width;
        out[3] = height;
    } else if (d->pixels == 1) {
        out[0] = d->left;
        out[1] = d->top;
        out[2] = d->right;
        out[3] = d->bottom;
    } else {
        out[0] = d->left * width;
        out[1] = d->top * height;
        out[2] = d->right * width;
        out[3] = d->bottom * height;
    }
}

void TavPostProcess::RenderTextureWithColour(TavTexture* texture, const float colour[4], int32_t filter,
                                             const TavPostProcessRect* destination,
                                             const TavPostProcessRect* source)
{
    TavRenderStates saved;
    TavGraphicsDevice::GetRenderStates(saved);
    TavGraphicsDevice::SetDepthTest(0);
    TavGraphicsDevice::SetBlend(0);
    if (TavShaderParameterInternal* colour1 = Parameter(1))
        colour1->SetVector4(colour);
    const int32_t filtering = (filter == 1 && !(texture && IsUnfilterableFormat(texture->format))) ? 2 : 1;
    if (TavShaderSamplerInternal* sampler = Source1())
        TavShaderSamplerInternal::SetTexture(sampler, texture, filtering, filtering, filtering, kDefaultWrap,
                                             kDefaultWrap, kDefaultWrap, texture ? texture->maxAnisotropy : 1.0f);
    TavShaderTechnique* technique = Technique(0);
    TavShaderManager::BindTechnique(technique);
    DrawQuad(texture, destination, source, 0);
    TavShaderManager::UnbindTechnique(technique);
    EmptySource1();
    TavGraphicsDevice::SetRenderStates(saved);
}

void TavPostProcess::RenderTexture(TavTexture* texture, int32_t filter, const TavPostProcessRect* destination,
                                   const TavPostProcessRect* source)
{
    static const float kWhite[4] = {1, 1, 1, 1};
    RenderTextureWithColour(texture, kWhite, filter, destination, source);
}

void TavPostProcess::RenderToTarget(TavTexture* target, TavTexture* texture, const float colour[4], int32_t filter,
                                    const TavPostProcessRect* destination, const TavPostProcessRect* source)
{
    TavGraphicsDevice::SetRenderTarget(nullptr, target ? target->GetRenderTarget(0) : nullptr);
    RenderTextureWithColour(texture, colour, filter, destination, source);
}

void TavPostProcess::Downsample4x4(TavTexture* texture, const TavPostProcessRect* destination,
                                   const TavPostProcessRect* source)
{
    const float w = texture && texture->width > 0 ? static_cast<float>(texture->width) : 1.0f;
    const float h = texture && texture->height > 0 ? static_cast<float>(texture->height) : 1.0f;
    TavRenderStates saved;
    TavGraphicsDevice::GetRenderStates(saved);
    TavGraphicsDevice::SetBlend(0);
    const bool point = texture && IsUnfilterableFormat(texture->format);
    const int32_t filtering = point ? 1 : 2;
    if (point) {
        static const float kSteps[4] = {-1.5f, -0.5f, 0.5f, 1.5f};
        float offsets[16 * 4];
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 4; ++column) {
                float* v = offsets + 4 * (row * 4 + column);
                v[0] = kSteps[column] / w;
                v[1] = kSteps[row] / h;
                v[2] = 0;
                v[3] = 0;
            }
        }
        SetOffsets(offsets, 16);
    } else {
        const float offsets[16] = {-1 / w, -1 / h, 0, 0, 1 / w, -1 / h, 0, 0, -1 / w, 1 / h, 0, 0, 1 / w, 1 / h, 0, 0};
        SetOffsets(offsets, 4);
    }
    if (TavShaderSamplerInternal* sampler = Source1())
        TavShaderSamplerInternal::SetTexture(sampler, texture, filtering, filtering, filtering, kDefaultWrap,
                                             kDefaultWrap, kDefaultWrap, texture ? texture->maxAnisotropy : 1.0f);
    TavShaderTechnique* technique = Technique(point ? 14 : 13);
    TavShaderManager::BindTechnique(technique);
    DrawQuad(texture, destination, source, 0);
    TavShaderManager::UnbindTechnique(technique);
    EmptySource1();
    TavGraphicsDevice::SetRenderStates(saved);
}

void TavPostProcess::DrawQuad(TavTexture* texture, const TavPostProcessRect* destination,
                              const TavPostProcessRect* source, uint8_t depthTest)
{
    State& s = S();
    if (!s.declarations[0])
        return;
    float width, height;
    TargetSize(&width, &height);
    if (width <= 0 || height <= 0)
        return;
    float corners[4];
    DestinationPixels(corners, destination, width, height);
    TavViewport viewport;
    viewport.width = static_cast<int32_t>(width);
    viewport.height = static_cast<int32_t>(height);
    viewport.fwidth = width;
    viewport.fheight = height;
    float left, top, right, bottom;
    TavGraphicsDevice::PixelToClipSpace(viewport, left, top, corners[0], corners[1], 0);
    TavGraphicsDevice::PixelToClipSpace(viewport, right, bottom, corners[2], corners[3], 0);

    float s0 = 0, t0 = 0, s1 = 1, t1 = 1;
    if (source) {
        s0 = source->left;
        t0 = source->top;
        s1 = source->right;
        t1 = source->bottom;
        if (source->pixels == 1 && texture && texture->width > 0 && texture->height > 0) {
            s0 /= static_cast<float>(texture->width);
            s1 /= static_cast<float>(texture->width);
            t0 /= static_cast<float>(texture->height);
            t1 /= static_cast<float>(texture->height);
        }
    }

    TavRenderStates saved;
    TavGraphicsDevice::GetRenderStates(saved);
    TavGraphicsDevice::SetDepthTest(depthTest);
    TavGraphicsDevice::SetCullMode(2);
    TavGraphicsDevice::SetVertexDeclaration(s.declarations[0]);
    auto* out = static_cast<float*>(TavDrawSystem::BeginImmediate(TavDrawSystem::kTriangleStrip, 16, 4));
    const float vertices[16] = {left, top, s0, t0, right, top, s1, t0, left, bottom, s0, t1, right, bottom, s1, t1};
    std::memcpy(out, vertices, sizeof vertices);
    TavDrawSystem::DrawImmediate();
    TavGraphicsDevice::SetRenderStates(saved);
}

uint32_t TavPostProcess::GetStage()
{
    EnsureTechniques();
    return S().stage;
}

TavShaderTechnique* TavPostProcess::GetTechnique(const char* name)
{
    EnsureTechniques();
    for (int i = 0; i < kTechniqueCount; ++i)
        if (name && std::strcmp(kTechniqueNames[i], name) == 0)
            return S().techniques[i];
    return nullptr;
}

TavShaderParameterInternal* TavPostProcess::GetParameter(const char* name)
{
    for (int i = 0; i < kParameterCount; ++i)
        if (name && strcasecmp(kParameterNames[i], name) == 0)
            return S().parameters[i];
    return nullptr;
}

TavShaderSamplerInternal* TavPostProcess::GetSampler(const char* name)
{
    for (int i = 0; i < kSamplerCount; ++i)
        if (name && strcasecmp(kSamplerNames[i], name) == 0)
            return S().samplers[i];
    return nullptr;
}

TavPostProcessDef* TavPostProcess::GetDefaultDef()
{
    return S().defaultDef;
}
