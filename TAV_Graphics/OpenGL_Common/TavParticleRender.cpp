#include "TavParticleRender.h"

#include "TavGraphicsDevice.h"
#include "TavLaterTechniques.h"
#include "TavMatrix.h"
#include "TavMemory.h"
#include "TavParticleAtmosphere.h"
#include "TavParticleEffect.h"
#include "TavParticleEffectInstance.h"
#include "TavParticleEmitter.h"
#include "TavParticleSprites.h"
#include "TavRandom.h"
#include "TavRenderStates.h"
#include "TavShaderManager.h"
#include "TavTexture.h"
#include "TavVertexBuffer.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

struct State {
    TavVertexBuffer* buffers[3] = {};
    int32_t current = 0;
    int32_t budget = 0;
    TavVertexDeclaration* declaration = nullptr;
    TavShaderFile* file = nullptr;
    TavShaderTechnique* technique = nullptr;
    TavShaderParameterBlock* block = nullptr;
    uint8_t ownsBlock = 0;
    TavShaderSamplerInternal* texSource = nullptr;
    TavShaderParameterInternal* worldView = nullptr;
    TavShaderParameterInternal* projection = nullptr;
    TavShaderParameterInternal* colour = nullptr;
    TavShaderParameterInternal* fade = nullptr;
    float lastColour[4] = {-1, -1, -1, -1};
    float lastFade[4] = {-1, -1, -1, -1};
    float randomTable[TavParticleSprites::kRandomTableSize] = {};
    std::vector<TavParticleRender::Entry> list;
    std::vector<TavParticleRender::Entry> scratch;
    int32_t drawn = 0;
    // Atmospheres: points ("ParticleSpritesAtmos") and quads
    // ("ParticleSpritesAtmosQuad"), both on one float3 position stream.
    TavVertexDeclaration* atmosDeclaration = nullptr;
    TavShaderFile* atmosFile = nullptr;
    TavShaderFile* atmosQuadFile = nullptr;
    TavShaderTechnique* atmosTechnique = nullptr;
    TavShaderTechnique* atmosQuadTechnique = nullptr;
    TavShaderParameterInternal* atmosAttrs = nullptr;
    TavShaderParameterInternal* atmosCentroid = nullptr;
    TavShaderParameterInternal* atmosRotation = nullptr;
    int32_t drawnAtmospheres = 0;
};

State& S()
{
    static State s;
    return s;
}

// Not in State: the state is reset by assignment at shutdown.
TavLaterTechniques g_techniques;

void BuildTechniques()
{
    State& s = S();
    if (s.file && TavShaderManager::HasTechnique(s.file, "ParticleSpritesEmitted"))
        s.technique = TavShaderManager::GetTechnique(s.file, "ParticleSpritesEmitted", nullptr, 1);
    if (s.atmosFile && TavShaderManager::HasTechnique(s.atmosFile, "ParticleSpritesAtmos"))
        s.atmosTechnique = TavShaderManager::GetTechnique(s.atmosFile, "ParticleSpritesAtmos", nullptr, 1);
    if (s.atmosQuadFile && TavShaderManager::HasTechnique(s.atmosQuadFile, "ParticleSpritesAtmosQuad"))
        s.atmosQuadTechnique = TavShaderManager::GetTechnique(s.atmosQuadFile, "ParticleSpritesAtmosQuad", nullptr, 1);
}

TavMemoryId& EmitterId()
{
    static TavMemoryId id("ParticleEmitter");
    return id;
}

float Distance(const TavParticleEmitter& e, const float camera[3])
{
    float sum = 0;
    for (int c = 0; c < 3; ++c) {
        const float d = e.position[c] + e.offset[c] - camera[c];
        sum += d * d;
    }
    return std::sqrt(sum);
}

void SendIfChanged(TavShaderParameterInternal* parameter, float last[4], const float value[4])
{
    if (!parameter || std::memcmp(last, value, 4 * sizeof(float)) == 0)
        return;
    std::memcpy(last, value, 4 * sizeof(float));
    parameter->SetVector4(value);
}

uint32_t WrapOf(int32_t mode)
{
    return mode == TavParticleKindDef::kWrap     ? GL_REPEAT
           : mode == TavParticleKindDef::kMirror ? GL_MIRRORED_REPEAT
                                                 : GL_CLAMP_TO_EDGE;
}

} // namespace

void TavParticleRender::BlendFor(int32_t blendMode, uint32_t out[6])
{
    static const uint32_t kTable[3][6] = {
        {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, GL_ONE, GL_ZERO, GL_FUNC_ADD},
        {GL_ONE, GL_ONE, GL_FUNC_ADD, GL_ONE, GL_ONE, GL_FUNC_ADD},
        {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_SUBTRACT, GL_ONE, GL_ZERO, GL_FUNC_SUBTRACT}};
    // An unknown mode draws additively, as an unknown name in a file does.
    const int32_t row = blendMode >= 0 && blendMode <= 2 ? blendMode : 1;
    std::memcpy(out, kTable[row], sizeof(kTable[row]));
}

void TavParticleRender::SortBackToFront(Entry* entries, Entry* scratch, int32_t count)
{
    // Bottom-up merge sort: stable (equal distances keep their order) and
    // without allocation.
    Entry* from = entries;
    Entry* to = scratch;
    for (int32_t width = 1; width < count; width *= 2) {
        for (int32_t left = 0; left < count; left += 2 * width) {
            const int32_t mid = left + width < count ? left + width : count;
            const int32_t right = left + 2 * width < count ? left + 2 * width : count;
            int32_t i = left, j = mid, k = left;
            while (i < mid && j < right)
                to[k++] = from[j].distance > from[i].distance ? from[j++] : from[i++];
            while (i < mid)
                to[k++] = from[i++];
            while (j < right)
                to[k++] = from[j++];
        }
        Entry* swap = from;
        from = to;
        to = swap;
    }
    if (from != entries)
        std::memcpy(entries, from, static_cast<size_t>(count) * sizeof(Entry));
}

void TavParticleRender::Initialise(TavShaderParameterBlock* block, int32_t budget, bool techniquesLater)
{
    State& s = S();
    if (s.budget > 0)
        return;
    if (budget < 1)
        budget = 1;
    if (budget > TavGraphicsDevice::kQuadCount)
        budget = TavGraphicsDevice::kQuadCount;
    s.budget = budget;
    for (TavVertexBuffer*& buffer : s.buffers)
        buffer = TavVertexBuffer::Create(&EmitterId(), budget * 4, TavParticleSprites::kVertexBytes,
                                         TavVertexBuffer::kMemoryOnly);
    s.current = 0;
    s.ownsBlock = block ? 0 : 1;
    s.block = block ? block : new TavShaderParameterBlock;
    // Sprite size jitter: fixed per pool slot, so a particle keeps its size
    // variation for its whole life.
    TavRandom table = TavRandom::TavRandomSeeded(1385449217u, 0);
    for (float& r : s.randomTable)
        r = table.GetFloatSigned();
    const TavVertexElement elements[4] = {{0, 0, 3, 0, 0}, {0, 12, 5, 2, 0}, {0, 16, 2, 4, 0}, {0, 24, 4, 4, 1}};
    s.declaration = TavGraphicsDevice::CreateVertexDeclaration(&EmitterId(), 4, elements);
    s.file = new TavShaderFile;
    TavShaderManager::LoadShader(s.file, "shaders/particle_sprites", s.block);
    s.texSource = TavShaderManager::GetSampler("texSource", s.block, s.file);
    s.worldView = TavShaderManager::GetParameter("g_matWorldView", s.block, s.file);
    s.projection = TavShaderManager::GetParameter("g_matProj", s.block, s.file);
    s.colour = TavShaderManager::GetParameter("g_particleColour", s.block, s.file);
    s.fade = TavShaderManager::GetParameter("g_particleDistanceFade", s.block, s.file);

    const TavVertexElement position[1] = {{0, 0, 3, 0, 0}};
    s.atmosDeclaration = TavGraphicsDevice::CreateVertexDeclaration(&EmitterId(), 1, position);
    s.atmosFile = new TavShaderFile;
    TavShaderManager::LoadShader(s.atmosFile, "shaders/particle_atmos", s.block);
    s.atmosQuadFile = new TavShaderFile;
    TavShaderManager::LoadShader(s.atmosQuadFile, "shaders/particle_atmos_quad", s.block);
    s.atmosAttrs = TavShaderManager::GetParameter("g_particleAttrs", s.block, s.atmosFile);
    s.atmosCentroid = TavShaderManager::GetParameter("g_particleCentroid", s.block, s.atmosFile);
    s.atmosRotation = TavShaderManager::GetParameter("g_particleRotation", s.block, s.atmosFile);
    for (float& v : s.lastColour)
        v = -1;
    for (float& v : s.lastFade)
        v = -1;
    // The render list grows once to a generous size here rather than during
    // a frame.
    s.list.reserve(256);
    s.scratch.reserve(256);
    g_techniques.Defer();
    if (!techniquesLater)
        CreateLaterTechniques();
}

void TavParticleRender::CreateLaterTechniques()
{
    if (S().budget > 0)
        g_techniques.Build(BuildTechniques);
}

void TavParticleRender::Shutdown()
{
    State& s = S();
    if (s.budget == 0)
        return;
    TavParticleAtmosphere::DestroyAll();
    TavShaderManager::ReleaseTechnique(s.technique);
    TavShaderManager::ReleaseTechnique(s.atmosTechnique);
    TavShaderManager::ReleaseTechnique(s.atmosQuadTechnique);
    for (TavShaderFile* file : {s.file, s.atmosFile, s.atmosQuadFile}) {
        if (file) {
            TavShaderManager::UnloadShader(file);
            delete file;
        }
    }
    if (s.ownsBlock && s.block) {
        TavShaderManager::ReleaseBlock(s.block);
        delete s.block;
    }
    for (TavVertexBuffer*& buffer : s.buffers) {
        TavVertexBuffer::Destroy(buffer);
        buffer = nullptr;
    }
    s = State();
    g_techniques.Forget();
}

uint8_t TavParticleRender::IsInitialised()
{
    return S().budget > 0 ? 1 : 0;
}

int32_t TavParticleRender::GetBudget()
{
    return S().budget;
}

uint8_t TavParticleRender::HasTechnique()
{
    CreateLaterTechniques();
    return S().technique ? 1 : 0;
}

int32_t TavParticleRender::GetDrawnEmitterCount()
{
    return S().drawn;
}

uint8_t TavParticleRender::HasAtmosphereTechniques()
{
    CreateLaterTechniques();
    return S().atmosTechnique && S().atmosQuadTechnique ? 1 : 0;
}

int32_t TavParticleRender::GetDrawnAtmosphereCount()
{
    return S().drawnAtmospheres;
}

namespace {

// Every atmosphere after the sprites, with the frame's matrices already in
// the block and the outer render states (blending on, depth test on, no
// depth writes) set.
void RenderAtmospheres()
{
    State& s = S();
    s.drawnAtmospheres = 0;
    const int32_t count = TavParticleAtmosphere::GetCount();
    if (count == 0)
        return;
    TavGraphicsDevice::SetVertexDeclaration(s.atmosDeclaration);
    for (int32_t n = 0; n < count; ++n) {
        TavParticleAtmosphere& a = *TavParticleAtmosphere::Get(n);
        const bool points = a.kind == TavParticleAtmosphere::kPoints;
        TavShaderTechnique* technique = points ? s.atmosTechnique : s.atmosQuadTechnique;
        if (!technique)
            continue;
        TavRenderStates saved;
        TavGraphicsDevice::GetRenderStates(saved);
        uint32_t blend[6];
        TavParticleRender::BlendFor(a.blendMode, blend);
        TavGraphicsDevice::SetBlendFunction(blend[0], blend[1], blend[2], blend[3], blend[4], blend[5]);
        SendIfChanged(s.colour, s.lastColour, a.colour);
        if (s.atmosCentroid)
            s.atmosCentroid->SetVector4(a.centroid);
        if (points) {
            if (s.atmosAttrs)
                s.atmosAttrs->SetVector4(a.size, a.rotationSpeed, 0.0f, 0.0f);
            if (s.atmosRotation)
                s.atmosRotation->SetVector4(a.rotation, 0.0f, 0.0f, 0.0f);
            TavGraphicsDevice::SetIndexBuffer(a.indices);
            TavGraphicsDevice::SetStreamSource(0, a.vertices);
            TavShaderManager::DrawIndexed(technique, 0, 0, 0, a.count, 0, a.count);
        } else {
            TavGraphicsDevice::SetIndexBuffer(TavGraphicsDevice::GetQuadIndexBuffer());
            TavGraphicsDevice::SetStreamSource(0, a.vertices);
            TavShaderManager::DrawIndexed(technique, 4, 0, 0, a.count * 4, 0, a.count * 2);
        }
        ++s.drawnAtmospheres;
        TavGraphicsDevice::SetRenderStates(saved);
    }
}

} // namespace

void TavParticleRender::RenderAll(const float view[16], const float projection[16], float fieldOfView)
{
    State& s = S();
    s.drawn = 0;
    if (s.budget == 0)
        return;
    CreateLaterTechniques();
    s.current = (s.current + 1) % 3;
    TavVertexBuffer* buffer = s.buffers[s.current];
    auto* base = static_cast<uint8_t*>(buffer->Lock(1));
    int32_t offset = 0;
    int32_t left = s.budget * TavParticleSprites::kSpriteBytes;
    s.list.clear();
    const int32_t instances = TavParticleEffectInstance::GetInstanceCount();
    for (int32_t n = 0; n < instances; ++n) {
        TavParticleEffectInstance* instance = TavParticleEffectInstance::GetInstance(n);
        for (int32_t m = 0; m < instance->GetEmitterCount(); ++m) {
            TavParticleEmitter* e = instance->GetEmitter(m);
            const int32_t written = TavParticleSprites::Build(*e, instance->position, base + offset, left,
                                                              s.randomTable, e->texture ? e->texture->width : 0,
                                                              e->texture ? e->texture->height : 0);
            if (written <= 0)
                continue;
            s.list.push_back({e, 0, offset / TavParticleSprites::kSpriteBytes, written / TavParticleSprites::kSpriteBytes});
            offset += written;
            left -= written;
        }
    }
    buffer->Unlock();
    buffer->Stream(offset);

    float camera[3];
    TavMatrix m;
    std::memcpy(m.rows, view, 16 * sizeof(float));
    const float determinant = TavMatrix::Determinant(m);
    if (std::fabs(determinant) >= 0.0005f) {
        TavMatrix inverse;
        TavMatrix::Inverse(&inverse, m);
        for (int c = 0; c < 3; ++c)
            camera[c] = inverse.rows[3][c] / determinant;
    } else {
        camera[0] = camera[1] = camera[2] = std::numeric_limits<float>::quiet_NaN();
    }
    for (Entry& entry : s.list)
        entry.distance = Distance(*entry.emitter, camera);
    s.scratch.resize(s.list.size());
    SortBackToFront(s.list.data(), s.scratch.data(), static_cast<int32_t>(s.list.size()));

    TavRenderStates outer;
    TavGraphicsDevice::GetRenderStates(outer);
    TavGraphicsDevice::SetBlend(1);
    TavGraphicsDevice::SetDepthTest(1);
    TavGraphicsDevice::SetDepthWrite(0);
    TavGraphicsDevice::SetDepthFunction(GL_LEQUAL);
    if (s.worldView)
        s.worldView->SetMatrix4(view);
    if (s.projection)
        s.projection->SetMatrix4(projection);
    TavGraphicsDevice::SetIndexBuffer(TavGraphicsDevice::GetQuadIndexBuffer());
    TavGraphicsDevice::SetStreamSource(0, buffer);
    TavGraphicsDevice::SetVertexDeclaration(s.declaration);
    for (const Entry& entry : s.list) {
        const TavParticleEmitter& e = *entry.emitter;
        TavRenderStates saved;
        TavGraphicsDevice::GetRenderStates(saved);
        uint32_t blend[6];
        BlendFor(e.blendMode, blend);
        TavGraphicsDevice::SetBlendFunction(blend[0], blend[1], blend[2], blend[3], blend[4], blend[5]);
        float fade[4];
        TavParticleDistanceFade(fade, e.fade[0], e.fade[1], e.fade[2], e.fade[3], fieldOfView);
        SendIfChanged(s.fade, s.lastFade, fade);
        SendIfChanged(s.colour, s.lastColour, e.colour);
        if (s.texSource) {
            TavTexture* texture = e.texture ? e.texture : TavGraphicsDevice::GetWhiteTexture();
            const uint32_t wrap = WrapOf(e.textureAddressMode);
            TavShaderSamplerInternal::SetTexture(s.texSource, texture, 2, 2, 2, wrap, wrap, wrap,
                                                 texture ? texture->maxAnisotropy : 1.0f);
        }
        // The quad index buffer addresses the whole (budget-capped) buffer,
        // so the emitter's sprites start at their quad's first index.
        TavShaderManager::DrawIndexed(s.technique, 4, 0, 0, entry.count * 4, entry.firstQuad * 6, entry.count * 2);
        ++s.drawn;
        TavGraphicsDevice::SetRenderStates(saved);
    }
    RenderAtmospheres();
    TavGraphicsDevice::SetRenderStates(outer);
    s.list.clear();
}
