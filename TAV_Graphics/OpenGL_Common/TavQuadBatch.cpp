#include "TavQuadBatch.h"

#include "TavDraw2D.h"
#include "TavDrawSystem.h"
#include "TavGraphicsDevice.h"
#include "TavShaderManager.h"
#include "TavTexture.h"
#include "TavVertexBuffer.h"
#include "internal/TavFontCommon.h"

#include <GLES2/gl2.h>

#include <cstring>

namespace {

TavMemoryId& BatchId()
{
    static TavMemoryId s_id("TAV Quad Batch");
    return s_id;
}

// A quad's corners top-left, top-right, bottom-right, bottom-left, and its
// two triangles indexed so that each kind's are the ones it is drawn with
// alone, vertex for vertex: a strip's (top-left, top-right, bottom-left and
// bottom-left, top-right, bottom-right) and the glyph quad indices'
// (top-left, top-right, bottom-right and top-left, bottom-right,
// bottom-left).
constexpr int32_t kQuadVertices = 4;
constexpr int32_t kQuadIndices = 6;
constexpr int kCorners[kQuadVertices] = {0, 1, 2, 3};
constexpr uint16_t kStripTriangles[kQuadIndices] = {0, 1, 3, 3, 1, 2};
constexpr uint16_t kGlyphTriangles[kQuadIndices] = {0, 1, 2, 0, 2, 3};
constexpr int32_t kQuadBytes = kQuadVertices * TavDrawSystem::kGlyphVertexBytes;

// The second texture coordinate pair of a vertex says what it is to the
// program: (1, 0) a glyph, (0, 1) a textured quad, (0, 0) a fill.
constexpr float kGlyph = 1.0f;

} // namespace

TavQuadBatch::TavQuadBatch()
    : m_vertices(new uint8_t[static_cast<size_t>(kMaxQuads) * kQuadBytes]),
      m_indices(TavIndexBuffer::Create(&BatchId(), kMaxQuads * kQuadIndices, 2, TavIndexBuffer::kMemoryOnly))
{
}

TavQuadBatch::~TavQuadBatch()
{
    TavIndexBuffer::Destroy(m_drawnIndices);
    TavIndexBuffer::Destroy(m_indices);
}

const TavQuadBatch::Run& TavQuadBatch::GetRun(int32_t index) const
{
    static const Run s_none;
    return index >= 0 && index < m_runCount ? m_runs[index] : s_none;
}

void TavQuadBatch::Clear()
{
    m_quads = 0;
    m_runCount = 0;
}

void* TavQuadBatch::NextQuad(TavTexture* texture, TavFont* font, const uint16_t (&triangles)[6])
{
    if (m_quads == kMaxQuads)
        Flush();
    Run* run = m_runCount > 0 ? &m_runs[m_runCount - 1] : nullptr;
    if (!run || run->texture != texture || (run->font != nullptr) != (font != nullptr)) {
        run = &m_runs[m_runCount++];
        *run = Run{texture, font, m_quads, 0};
    }
    ++run->quadCount;
    auto* indices = reinterpret_cast<uint16_t*>(m_indices->GetMemoryData()) + m_quads * kQuadIndices;
    bool changed = false;
    for (int32_t i = 0; i < kQuadIndices; ++i) {
        const auto index = static_cast<uint16_t>(m_quads * kQuadVertices + triangles[i]);
        changed = changed || indices[i] != index;
        indices[i] = index;
    }
    if (changed && m_heldQuads > m_quads)
        m_heldQuads = m_quads;
    return m_vertices.get() + static_cast<size_t>(m_quads++) * kQuadBytes;
}

void TavQuadBatch::AddQuad(TavTexture* texture, const float x[4], const float y[4], const float u[4],
                           const float v[4], const float colour[4])
{
    const float w = static_cast<float>(TavGraphicsDevice::GetScreenWidth());
    const float h = static_cast<float>(TavGraphicsDevice::GetScreenHeight());
    if (w <= 0.0f || h <= 0.0f)
        return;
    float corners[8];
    float coordinates[4][4];
    for (int i = 0; i < 4; ++i) {
        corners[2 * i] = 1.0f - 2.0f * x[i] / w;
        corners[2 * i + 1] = h / w - 2.0f * y[i] / w;
        coordinates[i][0] = u ? u[i] : 0.0f;
        coordinates[i][1] = v ? v[i] : 0.0f;
        coordinates[i][2] = 0.0f;
        coordinates[i][3] = texture ? 1.0f : 0.0f;
    }
    // A strip's colours are bytes, cut down from the floats given.
    float bytes[4];
    for (int c = 0; c < 4; ++c) {
        const int value = static_cast<int>(colour[c] * 255.0f);
        bytes[c] = static_cast<float>(value < 0 ? 0 : value > 255 ? 255 : value) / 255.0f;
    }
    TavDrawSystem::WriteGlyphVertices(NextQuad(texture, nullptr, kStripTriangles), corners, 0.0f, coordinates, 0,
                                      bytes, kCorners, kQuadVertices);
}

void TavQuadBatch::AddText(TavFont* font, const char* text, float x0, float y0, float x1, float y1,
                           const float colour[4], uint32_t flags)
{
    if (font && font->page)
        TavFont::WriteTextInRect(font, text, x0, y0, x1, y1, colour, flags, *this);
}

void TavQuadBatch::AddGlyph(TavFont& font, const float corners[8], float z, float leftU, float topV, float rightU,
                            float bottomV, uint32_t channelMask, const float colour[4])
{
    const float coordinates[4][4] = {{leftU, topV, kGlyph, 0.0f},
                                     {rightU, topV, kGlyph, 0.0f},
                                     {rightU, bottomV, kGlyph, 0.0f},
                                     {leftU, bottomV, kGlyph, 0.0f}};
    TavDrawSystem::WriteGlyphVertices(NextQuad(font.page, &font, kGlyphTriangles), corners, z, coordinates,
                                      channelMask, colour, kCorners, kQuadVertices);
}

void TavQuadBatch::Flush()
{
    if (m_quads == 0)
        return;
    TavShaderTechnique* technique = TavFont::GetQuadsTechnique();
    // Without a fills technique a run of fills samples the white texture.
    TavShaderTechnique* fills = TavFont::GetFillsTechnique();
    TavShaderSamplerInternal* sampler = tavfont::Sampler(0);
    const float w = static_cast<float>(TavGraphicsDevice::GetScreenWidth());
    const float h = static_cast<float>(TavGraphicsDevice::GetScreenHeight());
    if (!technique || !sampler || !TavDrawSystem::AreTextResourcesReady() || w <= 0.0f || h <= 0.0f) {
        Clear();
        return;
    }
    TavGraphicsLock lock;
    TavRenderStates saved;
    TavGraphicsDevice::GetRenderStates(saved);
    TavRenderStates states = saved;
    states.depthTestEnable = 0;
    states.depthWriteEnable = 0;
    states.stencilEnable = 0;
    TavGraphicsDevice::SetRenderStates(states);
    TavGraphicsDevice::SetCullMode(2);
    if (TavShaderParameterInternal* viewProjection = tavfont::ViewProjection()) {
        float projection[16];
        TavDrawSystem::Get2DProjection(projection, w, h, TavGraphicsDevice::GetFlipFlag());
        viewProjection->SetMatrix4(projection);
    }
    TavDrawSystem::UseGlyphLayout();
    const int32_t bytes = m_quads * kQuadBytes;
    std::memcpy(TavDrawSystem::BeginImmediate(TavDrawSystem::kTriangles, TavDrawSystem::kGlyphVertexBytes,
                                              m_quads * kQuadVertices),
                m_vertices.get(), static_cast<size_t>(bytes));
    TavDrawSystem::UploadImmediate();
    if (!m_drawnIndices) {
        m_drawnIndices = TavIndexBuffer::Create(&BatchId(), kMaxQuads * kQuadIndices, 2, TavIndexBuffer::kDynamic);
        m_drawnIndices->SetDebugLabel("Quad Batch Index Buffer");
    }
    if (m_quads > m_heldQuads &&
        m_drawnIndices->Write(m_indices->GetMemoryData(), m_quads * kQuadIndices * m_indices->GetIndexSize()))
        m_heldQuads = m_quads;
    // Should the buffer not take them, the draws read them from memory.
    TavIndexBuffer* indices = m_heldQuads >= m_quads ? m_drawnIndices : m_indices;
    TavShaderTechnique* bound = nullptr;
    for (int32_t i = 0; i < m_runCount; ++i) {
        const Run& run = m_runs[i];
        TavShaderTechnique* wanted = !run.texture && fills ? fills : technique;
        if (wanted != bound) {
            TavShaderManager::UnbindTechnique(bound);
            TavShaderManager::BindTechnique(wanted);
            bound = wanted;
        }
        if (wanted == fills) {
            // Nothing to sample.
        } else if (run.font) {
            TavDrawSystem::SetTextSamplers(run.font);
            if (sampler->slot && sampler->slot->unit >= 0)
                TavShaderManager::ApplySampler(sampler, sampler->slot->unit);
            TavDrawSystem::SetTextParameters(run.font);
        } else {
            TavTexture* texture = run.texture ? run.texture : TavGraphicsDevice::GetWhiteTexture();
            const int32_t filter = TavDraw2D::GetFilter(0);
            TavShaderSamplerInternal::SetTexture(sampler, texture, filter, filter, 0, GL_CLAMP_TO_EDGE,
                                                 GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, texture->maxAnisotropy);
        }
        TavDrawSystem::DrawImmediateIndexed(indices, run.firstQuad * kQuadIndices, run.quadCount * kQuadIndices);
    }
    TavDrawSystem::EndImmediate();
    TavShaderManager::UnbindTechnique(bound);
    TavDrawSystem::ReleaseTextSampler();
    TavGraphicsDevice::SetRenderStates(saved);
    Clear();
}
