/*
 * Turns 2D strips, batched quads and font glyphs into vertices in the device's shared dynamic
 * buffer and issues the GL draws for them. A draw runs as BeginImmediate, vertex writes, then
 * DrawImmediate, which uploads, draws and clears the immediate state. Strip and glyph code share
 * that one buffer and state, so a sequence must finish before another starts. Vertex declarations,
 * the open text batch and the current glyph run live in one State object. The resource calls must
 * come first, since the drawing entry points return early until the ready flags are set.
 */
#include "TavDrawSystem.h"

#include "TavAssert.h"
#include "TavDraw2D.h"
#include "TavFont.h"
#include "TavGL.h"
#include "TavGraphicsDevice.h"
#include "TavRenderTarget.h"
#include "TavShaderManager.h"
#include "TavTexture.h"
#include "TavVertexBuffer.h"
#include "internal/TavDeviceState.h"
#include "internal/TavFontCommon.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using tavdevice::Device;
using tavdevice::DeviceState;

namespace {

TavMemoryId& DrawId()
{
    static TavMemoryId s_id("TAV Draw System");
    return s_id;
}

// The render states in `saved` belong to the outermost BeginText; nested calls change the depth
// alone.
struct TextBatch {
    TavFont* font = nullptr;
    int32_t nesting = 0;
    TavRenderStates saved;
};

// Progress of one glyph run. The announced quads are split between `remaining` and `inDraw`, and
// `cursor` moves 4 * 48 = 192 bytes for each quad written.
struct GlyphRun {
    uint8_t* cursor = nullptr;
    int32_t remaining = 0; // quads of the run not yet started in a draw
    int32_t inDraw = 0;    // quads the current draw was opened for
    int32_t written = 0;   // quads written into the current draw
};

struct State {
    TavVertexDeclaration* stripDeclaration = nullptr;
    // Made at the first batch of strip quads (GL names of everything made
    // before stay what they were).
    TavIndexBuffer* stripQuadIndices = nullptr;
    // Covers the strip declaration alone; the quad index buffer may still be null while this is 1.
    uint8_t ready = 0;
    TavVertexDeclaration* textDeclaration = nullptr;
    uint8_t textReady = 0;
    TextBatch text;
    GlyphRun glyphs;
    float cube[3][16] = {};
};

State& S()
{
    // Never destroyed: at exit no GL work may run after the context is gone.
    static State* s_state = new State();
    return *s_state;
}

// Packs four floats into one word with red in the lowest byte. The fraction is cut off, not
// rounded: (1, 0.5, 0, 1) gives 255, 127, 0, 255 and so 0xFF007FFF.
uint32_t PackColour(const float* rgba)
{
    uint32_t word = 0;
    for (int c = 0; c < 4; ++c) {
        int value = static_cast<int>(rgba[c] * 255.0f);
        // Values outside 0 to 1 are clamped here; otherwise they would spill into the neighbouring
        // channels' bits when shifted.
        value = value < 0 ? 0 : value > 255 ? 255 : value;
        word |= static_cast<uint32_t>(value) << (8 * c);
    }
    return word;
}

// The quad types have no GL mode of their own: DrawImmediateRange turns them away before asking,
// and the indexed path passes GL_TRIANGLES itself.
GLenum ModeOf(int32_t type)
{
    switch (type) {
    case TavDrawSystem::kPoints: return GL_POINTS;
    case TavDrawSystem::kLines: return GL_LINES;
    case TavDrawSystem::kLineStrip: return GL_LINE_STRIP;
    case TavDrawSystem::kTriangles: return GL_TRIANGLES;
    case TavDrawSystem::kTriangleStrip: return GL_TRIANGLE_STRIP;
    case TavDrawSystem::kTriangleFan: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
    }
}

// Reads the texture's anisotropy, so `texture` must not be null; both strip functions test it
// first.
void SetStripSampler(TavShaderSamplerInternal* sampler, TavTexture* texture, int32_t unit, uint8_t clamped)
{
    uint32_t modes[3];
    TavDraw2D::GetTextureAddressModes(unit, modes);
    // A clamped strip overrides the unit's stored modes for this draw without changing them.
    if (clamped)
        modes[0] = modes[1] = modes[2] = GL_CLAMP_TO_EDGE;
    const int32_t filter = TavDraw2D::GetFilter(unit);
    TavShaderSamplerInternal::SetTexture(sampler, texture, filter, filter, 0, modes[0], modes[1], modes[2],
                                         texture->maxAnisotropy);
}

} // namespace

// ---- resources --------------------------------------------------------------------

void TavDrawSystem::CreateResources()
{
    State& s = S();
    if (s.ready)
        return;
    // The second number of each element is its byte offset. These must match the nine words
    // DrawStripVertices writes: position at 0, two packed colours at 12 and 16, two coordinate
    // pairs at 20 and 28, 36 bytes in all.
    const TavVertexElement elements[5] = {
        {0, 0, 3, 0, 0}, {0, 12, 5, 2, 0}, {0, 16, 5, 2, 1}, {0, 20, 2, 4, 0}, {0, 28, 2, 4, 1},
    };
    s.stripDeclaration = TavGraphicsDevice::CreateVertexDeclaration(&DrawId(), 5, elements);
    s.ready = 1;
}

void TavDrawSystem::ReleaseResources()
{
    State& s = S();
    if (!s.ready)
        return;
    TavGraphicsDevice::ReleaseVertexDeclaration(s.stripDeclaration);
    s.stripDeclaration = nullptr;
    TavIndexBuffer::Destroy(s.stripQuadIndices);
    // Cleared so that the next quad batch after a new CreateResources builds the indices again.
    s.stripQuadIndices = nullptr;
    s.ready = 0;
}

uint8_t TavDrawSystem::AreResourcesReady()
{
    return S().ready;
}

void TavDrawSystem::CreateTextResources()
{
    State& s = S();
    if (s.textReady)
        return;
    // The offsets mirror WriteGlyphVertices: position at 0, two coordinate pairs at 12 and 20, the
    // glyph value at 28 and four colour floats at 32, which makes 48 bytes.
    const TavVertexElement elements[5] = {
        {0, 0, 3, 0, 0}, {0, 12, 2, 4, 0}, {0, 20, 2, 4, 1}, {0, 28, 5, 4, 2}, {0, 32, 4, 4, 3},
    };
    s.textDeclaration = TavGraphicsDevice::CreateVertexDeclaration(TavFont::GetMemoryId(), 5, elements);
    s.textReady = 1;
}

void TavDrawSystem::ReleaseTextResources()
{
    State& s = S();
    if (!s.textReady)
        return;
    TavGraphicsDevice::ReleaseVertexDeclaration(s.textDeclaration);
    s.textDeclaration = nullptr;
    s.textReady = 0;
}

uint8_t TavDrawSystem::AreTextResourcesReady()
{
    return S().textReady;
}

TavShaderSamplerInternal* TavDrawSystem::GetSampler(int32_t index)
{
    // Index 2, the cube sampler of TavDraw2D, is deliberately not passed on and answers null like
    // any other index.
    return index == 0 || index == 1 ? TavDraw2D::GetSampler(index) : nullptr;
}

// ---- immediate drawing ----------------------------------------------------------------

int32_t TavDrawSystem::VerticesDrawn(int32_t type, int32_t n)
{
    // Incomplete primitives are dropped: 7 vertices as kTriangles give 6. For the two quad types
    // the answer is an index count, so 10 vertices make 2 whole quads and 12 indices.
    switch (type) {
    case kPoints: return n;
    case kLines: return 2 * (n / 2);
    case kLineStrip: return n;
    case kTriangles: return 3 * (n / 3);
    case kTriangleStrip:
    case kTriangleFan: return n;
    case kQuads:
    case kStripQuads: return (n / 4) * 6;
    case kNothing: return 0;
    default: TAV_FATAL("primitive type %d cannot be drawn", type);
    }
}

// The returned memory holds `vertexCount` vertices and stays locked until UploadImmediate. Calling
// this again before a draw starts over at the same memory, so vertices written earlier are
// overwritten.
void* TavDrawSystem::BeginImmediate(int32_t primitiveType, int32_t vertexSize, int32_t vertexCount)
{
    DeviceState& d = Device();
    TavVertexBuffer* buffer = d.dynamicVertexBuffer;
    // The product is formed in 64 bits, so a huge count cannot wrap round and pass the size test.
    if (!buffer || vertexSize <= 0 || vertexCount < 0 ||
        static_cast<int64_t>(vertexSize) * vertexCount > buffer->GetSize())
        TAV_FATAL("%d vertices of %d bytes do not fit the shared vertex buffer", vertexCount, vertexSize);
    d.immediatePrimitive = primitiveType;
    d.immediateVertexSize = vertexSize;
    d.immediateVertexCount = vertexCount;
    buffer->SetVertexSize(vertexSize);
    // A buffer left locked by an earlier Begin is reused as it is instead of being locked twice.
    return buffer->IsLocked() ? buffer->GetMemoryData() : buffer->Lock(0);
}

void TavDrawSystem::DrawImmediate()
{
    DeviceState& d = Device();
    const int32_t type = d.immediatePrimitive;
    // Also the check on the type: an unknown one stops here, before anything is uploaded.
    const int32_t drawn = VerticesDrawn(type, d.immediateVertexCount);
    UploadImmediate();
    // Both quad types store four vertices a quad and differ in the index buffer, which sets how
    // each quad is cut into triangles.
    if (type == kQuads || type == kStripQuads)
        DrawImmediateIndexed(type == kQuads ? d.quadIndexBuffer : S().stripQuadIndices, 0, drawn);
    else
        DrawImmediateRange(0, drawn);
    EndImmediate();
}

void TavDrawSystem::UploadImmediate()
{
    DeviceState& d = Device();
    TavVertexBuffer* buffer = d.dynamicVertexBuffer;
    // Unlocks even when there is nothing to draw, so an empty Begin and Draw pair does not leave
    // the buffer locked.
    if (buffer && buffer->IsLocked())
        buffer->Unlock();
    // All announced vertices are sent, including a tail that completes no primitive: 7 kTriangles
    // vertices stream 7, though 6 are drawn.
    if (buffer && VerticesDrawn(d.immediatePrimitive, d.immediateVertexCount) > 0)
        buffer->Stream(d.immediateVertexCount * d.immediateVertexSize);
}

void TavDrawSystem::DrawImmediateRange(int32_t firstVertex, int32_t vertexCount)
{
    DeviceState& d = Device();
    const int32_t type = d.immediatePrimitive;
    // Ranges reaching past the uploaded vertices draw nothing. After EndImmediate the count is 0,
    // so any later range is refused too.
    if (!d.dynamicVertexBuffer || type == kQuads || type == kStripQuads || firstVertex < 0 || vertexCount <= 0 ||
        firstVertex + vertexCount > d.immediateVertexCount)
        return;
    TavGraphicsLock lock;
    TavGraphicsDevice::SetStreamSource(0, d.dynamicVertexBuffer);
    TavGraphicsDevice::ApplyVertexStreams();
    TavGraphicsDevice::ApplyRenderStates();
    TavGL().DrawArrays(ModeOf(type), firstVertex, vertexCount);
}

// The caller must keep the range inside `indices`, and the indices must refer to vertices that
// were uploaded. A null index buffer draws nothing.
void TavDrawSystem::DrawImmediateIndexed(TavIndexBuffer* indices, int32_t firstIndex, int32_t indexCount)
{
    DeviceState& d = Device();
    if (!d.dynamicVertexBuffer || !indices || firstIndex < 0 || indexCount <= 0 || d.immediateVertexCount <= 0)
        return;
    TavGraphicsLock lock;
    // Bound before the draw because, for a buffer held by GL, the pointer given to DrawElements is
    // an offset into the bound index buffer.
    TavGraphicsDevice::SetIndexBuffer(indices);
    TavGraphicsDevice::SetStreamSource(0, d.dynamicVertexBuffer);
    TavGraphicsDevice::ApplyVertexStreams();
    TavGraphicsDevice::ApplyRenderStates();
    // GL wants bytes, not indices: first index 6 with 2-byte indices starts at byte 12. A
    // memory-only buffer has no GL object, so there the real address is passed.
    const uintptr_t offset = static_cast<uintptr_t>(firstIndex) * static_cast<uintptr_t>(indices->GetIndexSize());
    const void* pointer = indices->IsMemoryOnly() ? static_cast<const void*>(indices->GetMemoryData() + offset)
                                                  : reinterpret_cast<const void*>(offset);
    TavGL().DrawElements(GL_TRIANGLES, indexCount, indices->GetGLType(), pointer);
}

void TavDrawSystem::EndImmediate()
{
    DeviceState& d = Device();
    d.immediateVertexCount = 0;
    d.immediatePrimitive = 0;
    d.immediateVertexSize = 0;
}

void TavDrawSystem::Get2DProjection(float out[16], float width, float height, uint8_t offScreen)
{
    std::memset(out, 0, 16 * sizeof(float));
    // A height of zero gives an aspect of 1 instead of a division by zero.
    const float aspect = height > 0.0f ? width / height : 1.0f;
    out[0] = -1.0f;
    // With a 1920 x 1080 space the aspect is 1.7778. Pixel (0, 0) is (1, 0.5625) in 2D space and
    // lands at clip (-1, 1), the top left; off screen the sign turns and it lands at (-1, -1).
    out[5] = offScreen ? -aspect : aspect;
    out[10] = 1.0f;
    out[15] = 1.0f;
}

// Until this has run, GetCubeMatrix answers matrices full of zeros.
void TavDrawSystem::SetUpCubeMatrices()
{
    State& s = S();
    for (auto& m : s.cube) {
        std::memset(m, 0, sizeof(m));
        m[0] = m[5] = m[10] = m[15] = 1.0f;
    }
    // About -1.732. Element 14 is the z translation of a column-major matrix, and negating
    // elements 0 and 10 is the half turn about y, which leaves that translation alone.
    const float back = -1.0f / std::tan(30.0f * 3.14159265358979f / 180.0f);
    s.cube[1][14] = back;
    s.cube[2][14] = back;
    s.cube[2][0] = -1.0f;
    s.cube[2][10] = -1.0f;
}

const float* TavDrawSystem::GetCubeMatrix(int32_t index)
{
    return index >= 0 && index < 3 ? S().cube[index] : nullptr;
}

// ---- strips ---------------------------------------------------------------------------

namespace {

// The strip index pattern of a four-vertex strip: the triangles (0, 1, 2)
// and (2, 1, 3), in the order and with the vertex order a strip's draw
// gives them, so a batch rasterises as its strips drawn one by one.
TavIndexBuffer* StripQuadIndices(State& s)
{
    if (s.stripQuadIndices)
        return s.stripQuadIndices;
    TavGraphicsLock lock;
    TavIndexBuffer* buffer = TavIndexBuffer::Create(&DrawId(), TavDrawSystem::kMaxStripQuads * 6, 2, 0);
    if (!buffer)
        return nullptr;
    buffer->SetDebugLabel("Strip Quad Index Buffer");
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto* indices = static_cast<uint16_t*>(buffer->Lock(0));
        if (!indices)
            break;
        for (int32_t quad = 0; quad < TavDrawSystem::kMaxStripQuads; ++quad) {
            // The last quad starts at 4095 * 4 = 16380, so the highest index is 16383 and 16 bits
            // are enough. Quad 1 gets 4, 5, 6, 6, 5, 7.
            const auto base = static_cast<uint16_t>(quad * 4);
            uint16_t* out = indices + quad * 6;
            out[0] = base;
            out[1] = static_cast<uint16_t>(base + 1);
            out[2] = static_cast<uint16_t>(base + 2);
            out[3] = static_cast<uint16_t>(base + 2);
            out[4] = static_cast<uint16_t>(base + 1);
            out[5] = static_cast<uint16_t>(base + 3);
        }
        // A failed unmap leaves the contents undefined: write them once more.
        if (buffer->Unlock())
            break;
    }
    s.stripQuadIndices = buffer;
    return buffer;
}

// Writes and draws `count` strip vertices with the technique bound: the
// 2D projection of the viewport (or of the screen in projection mode 1),
// no culling, the caller's render states kept.
void DrawStripVertices(State& s, TavShaderTechnique* technique, int32_t primitive, int32_t count, const float* x,
                       const float* y, float z, int32_t projectionMode, const float* colours, const float* u,
                       const float* v, const float* colours2, const float* u2, const float* v2)
{
    TavGraphicsLock lock;
    const TavViewport& viewport = TavGraphicsDevice::GetViewport();
    const float viewportW = static_cast<float>(viewport.width), viewportH = static_cast<float>(viewport.height);
    const uint8_t offScreen = TavGraphicsDevice::GetFlipFlag();
    // Mode 1 places pixels of the whole screen whatever the viewport.
    float w = viewportW, h = viewportH;
    // Without a known screen size, mode 1 falls back to the viewport.
    if (projectionMode == 1 && TavGraphicsDevice::GetScreenWidth() > 0 && TavGraphicsDevice::GetScreenHeight() > 0) {
        w = static_cast<float>(TavGraphicsDevice::GetScreenWidth());
        h = static_cast<float>(TavGraphicsDevice::GetScreenHeight());
    }
    // Both sizes must be positive because positions are divided by them; returning here leaves the
    // render states untouched.
    if (w <= 0.0f || h <= 0.0f)
        return;
    TavGraphicsDevice::SetVertexDeclaration(s.stripDeclaration);
    TavRenderStates saved;
    TavGraphicsDevice::GetRenderStates(saved);
    // The off-screen projection mirrors y and so reverses the winding; with culling on, strips
    // would vanish on one kind of target.
    TavGraphicsDevice::SetCullMode(2);
    // The shader gets the viewport's size even in mode 1, where positions are scaled by the
    // screen's size.
    if (TavShaderParameterInternal* dimensions = TavDraw2D::GetParameter("g_viewportDimensions"))
        dimensions->SetVector4(viewportW, viewportH, 0.0f, 0.0f);
    float projection[16];
    TavDrawSystem::Get2DProjection(projection, w, h, offScreen);
    if (TavShaderParameterInternal* viewProjection = TavDraw2D::GetParameter("g_viewProjection"))
        viewProjection->SetMatrix4(projection);

    TavShaderManager::BindTechnique(technique);
    auto* out = static_cast<uint8_t*>(
        TavDrawSystem::BeginImmediate(primitive, TavDrawSystem::kStripVertexBytes, count));
    for (int32_t i = 0; i < count; ++i) {
        const float px = x ? x[i] : 0.0f, py = y ? y[i] : 0.0f;
        float words[9];
        words[0] = 1.0f - 2.0f * px / w;
        // Both axes are divided by the width, which keeps units square. At 1920 x 1080, pixel
        // (960, 540) becomes (0, 0) and pixel (1920, 1080) becomes (-1, -0.5625).
        words[1] = h / w - 2.0f * py / w;
        words[2] = z;
        const uint32_t c1 = colours ? PackColour(colours + 4 * i) : 0xFFFFFFFFu;
        const uint32_t c2 = colours2 ? PackColour(colours2 + 4 * i) : 0xFFFFFFFFu;
        // Colours are copied as raw bits; assigning them to the float array would convert the
        // integer and destroy the four bytes.
        std::memcpy(&words[3], &c1, 4);
        std::memcpy(&words[4], &c2, 4);
        words[5] = u ? u[i] : 0.0f;
        words[6] = v ? v[i] : 0.0f;
        words[7] = u2 ? u2[i] : 0.0f;
        words[8] = v2 ? v2[i] : 0.0f;
        std::memcpy(out + static_cast<size_t>(i) * TavDrawSystem::kStripVertexBytes, words,
                    TavDrawSystem::kStripVertexBytes);
    }
    TavDrawSystem::DrawImmediate();
    TavShaderManager::UnbindTechnique(technique);
    TavGraphicsDevice::SetRenderStates(saved);
}

} // namespace

void TavDrawSystem::DrawStrip2D(int32_t count, const float* x, const float* y, float z, int32_t projectionMode,
                                const float* colours, const float* u, const float* v, TavTexture* texture,
                                uint8_t textureClamped, const float* colours2, const float* u2, const float* v2,
                                TavTexture* texture2, uint8_t texture2Clamped, int32_t blendType)
{
    State& s = S();
    // Tested before readiness, so an oversized strip stops the program even when nothing could be
    // drawn yet.
    if (count > kMaxStripVertices)
        TAV_FATAL("a strip of %d vertices does not fit the shared vertex buffer", count);
    if (!s.ready || !TavDraw2D::IsInitialised() || count <= 0)
        return;
    TavShaderTechnique* technique = TavDraw2D::GetColourTechnique();
    // The first texture decides: `texture2` without `texture` is ignored and the strip is drawn
    // with plain colours.
    if (texture) {
        SetStripSampler(TavDraw2D::GetSampler(0), texture, 0, textureClamped);
        technique = TavDraw2D::GetTextureTechnique();
        if (texture2) {
            SetStripSampler(TavDraw2D::GetSampler(1), texture2, 1, texture2Clamped);
            technique = TavDraw2D::GetTechniqueForBlendType(blendType);
        }
    }
    // A blend type outside 1 to 15 with two textures ends here, and nothing is drawn.
    if (!technique)
        return;
    DrawStripVertices(s, technique, kTriangleStrip, count, x, y, z, projectionMode, colours, u, v, colours2, u2, v2);
}

void TavDrawSystem::DrawStripQuads2D(int32_t quadCount, const float* x, const float* y, float z,
                                     int32_t projectionMode, const float* colours, const float* u, const float* v,
                                     TavTexture* texture, uint8_t textureClamped)
{
    State& s = S();
    if (quadCount > kMaxStripQuads)
        TAV_FATAL("%d quads do not fit one draw", quadCount);
    if (!s.ready || !TavDraw2D::IsInitialised() || quadCount <= 0)
        return;
    TavShaderTechnique* technique = TavDraw2D::GetColourTechnique();
    if (texture) {
        SetStripSampler(TavDraw2D::GetSampler(0), texture, 0, textureClamped);
        technique = TavDraw2D::GetTextureTechnique();
    }
    // The index buffer is created here, before DrawImmediate picks it out of the state, where a
    // null one would silently draw nothing.
    if (!technique || !StripQuadIndices(s))
        return;
    DrawStripVertices(s, technique, kStripQuads, quadCount * 4, x, y, z, projectionMode, colours, u, v, nullptr,
                      nullptr, nullptr);
}

// Target, render states and sampler are all put back afterwards, so a texture can be made in the
// middle of other drawing.
void TavDrawSystem::DrawTextureAllocation(TavTexture* texture)
{
    State& s = S();
    TavShaderTechnique* technique = TavDraw2D::GetTextureTechnique();
    TavShaderSamplerInternal* sampler = TavDraw2D::GetSampler(0);
    if (!texture || !s.ready || !technique || !sampler || !Device().dynamicVertexBuffer)
        return;
    TavGraphicsDevice::BeginRenderBlock();
    TavSavedRenderTargets targets;
    TavGraphicsDevice::SaveRenderTargets(targets);
    TavRenderStates saved;
    TavGraphicsDevice::GetRenderStates(saved);
    TavGraphicsDevice::SetDepthTest(0);
    TavGraphicsDevice::SetColourMask(0);
    TavGraphicsDevice::DisableScissor();
    TavGraphicsDevice::SetVertexDeclaration(s.stripDeclaration);
    TavShaderSamplerInternal::SetTexture(sampler, texture, 2, 2, 0, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE,
                                         GL_CLAMP_TO_EDGE, texture->maxAnisotropy);
    TavShaderManager::BindTechnique(technique);
    // Three zeroed vertices coincide, so the triangle has no area and covers no pixels, yet the
    // draw call still uses the texture.
    std::memset(BeginImmediate(kTriangleStrip, kStripVertexBytes, 3), 0, 3 * kStripVertexBytes);
    DrawImmediate();
    // The sampler must not keep the new texture bound for later strips.
    TavShaderSamplerInternal::SetTexture(sampler, TavGraphicsDevice::GetWhiteTexture(), 2, 2, 0, GL_CLAMP_TO_EDGE,
                                         GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, 1.0f);
    TavShaderManager::UnbindTechnique(technique);
    // Undone in the reverse of the order above: states, then targets, then the render block.
    TavGraphicsDevice::SetRenderStates(saved);
    TavGraphicsDevice::RestoreRenderTargets(targets);
    TavGraphicsDevice::EndRenderBlock();
}

// ---- text batches --------------------------------------------------------------------

uint8_t TavDrawSystem::BeginText(TavFont* font, int32_t blendMode)
{
    State& s = S();
    // A 0 leaves the nesting as it was, so call EndText only after a 1; otherwise it would close
    // an enclosing batch early.
    if (!font || !font->loaded || !s.textReady)
        return 0;
    if (s.text.font && s.text.font != font)
        TAV_FATAL("a text batch is already open for another font");
    // States are set by the outermost call alone, so a nested call's `blendMode` has no effect.
    if (s.text.nesting == 0) {
        TavGraphicsDevice::GetRenderStates(s.text.saved);
        if (blendMode == 1) {
            TavGraphicsDevice::SetBlend(0);
        } else {
            TavGraphicsDevice::SetBlend(1);
            TavGraphicsDevice::SetBlendFunction(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, GL_ONE, GL_ZERO,
                                                GL_FUNC_ADD);
        }
        TavGraphicsDevice::SetDepthTest(0);
        TavGraphicsDevice::SetCullMode(2);
        TavRenderStates stencilOff;
        // Read again instead of reusing `saved`, because SetRenderStates puts back a whole set and
        // would undo the blend, depth and cull changes just made.
        TavGraphicsDevice::GetRenderStates(stencilOff);
        if (stencilOff.stencilEnable) {
            stencilOff.stencilEnable = 0;
            TavGraphicsDevice::SetRenderStates(stencilOff);
        }
        SetTextSamplers(font);
        UseGlyphLayout();
        SetTextParameters(font);
    }
    ++s.text.nesting;
    s.text.font = font;
    return 1;
}

// The font argument is not looked at, and a call without an open batch does nothing. Glyphs are
// not flushed here: call FlushGlyphs first, while the batch's states still hold.
void TavDrawSystem::EndText(TavFont*)
{
    State& s = S();
    if (s.text.nesting <= 0)
        return;
    if (--s.text.nesting > 0)
        return;
    TavGraphicsDevice::SetRenderStates(s.text.saved);
    ReleaseTextSampler();
    s.text.font = nullptr;
}

void TavDrawSystem::ReleaseTextSampler()
{
    TavShaderSamplerInternal* sampler = tavfont::Sampler(0);
    if (!sampler)
        return;
    // The slot is fetched before the sampler is cleared, since its unit is needed for the
    // unbinding below.
    TavShaderSamplerSlot* slot = sampler->slot;
    TavShaderSamplerInternal::SetNone(sampler);
    sampler->sourceKind = kTavSamplerSourceNotSet;
    if (slot && slot->unit >= 0) {
        TavGraphicsLock lock;
        // The slot keeps the unit as a GL enum, while BindTexture takes a plain index: GL_TEXTURE0
        // + 1 becomes 1.
        TavGraphicsDevice::BindTexture(slot->unit - GL_TEXTURE0, nullptr);
    }
}

void TavDrawSystem::SetTextSamplers(TavFont* font)
{
    if (!font)
        return;
    TavShaderSamplerInternal* first = tavfont::Sampler(0);
    if (first && font->page) {
        TavTexture::BindToSampler(first, font->page);
        // Clamped so that filtering at the page's edge does not pull in texels from the opposite
        // side.
        first->wrapS = first->wrapT = first->wrapR = GL_CLAMP_TO_EDGE;
    }
}

void TavDrawSystem::SetTextParameters(TavFont* font)
{
    TavShaderParameterInternal* scale = tavfont::TextureScale();
    if (!font || !scale || !font->page || font->page->width <= 0 || font->page->height <= 0)
        return;
    // Scales texels to the 0 to 1 range: on a 512 x 256 page, u = 128 times 1 / 512 is 0.25. A
    // page without a size keeps the previous scale and avoids dividing by zero.
    scale->SetVector4(1.0f / static_cast<float>(font->page->width), 1.0f / static_cast<float>(font->page->height),
                      0.0f, 0.0f);
}

TavFont* TavDrawSystem::GetOpenFont()
{
    return S().text.font;
}

int32_t TavDrawSystem::GetTextNesting()
{
    return S().text.nesting;
}

// A run of 10000 quads is drawn as 4096, 4096 and 1808. Until FlushGlyphs no strip may be drawn,
// as it would overwrite the vertices and clear the immediate state.
void* TavDrawSystem::BeginGlyphs(int32_t count)
{
    GlyphRun& run = S().glyphs;
    run.remaining = count > 0 ? count : 0;
    run.inDraw = std::min(run.remaining, kMaxGlyphsPerDraw);
    run.remaining -= run.inDraw;
    run.written = 0;
    run.cursor = static_cast<uint8_t*>(BeginImmediate(kQuads, kGlyphVertexBytes, run.inDraw * 4));
    return run.cursor;
}

void TavDrawSystem::AddGlyph(const float corners[8], float z, float leftU, float topV, float rightU, float bottomV,
                             uint32_t glyphValue, const float colour[4])
{
    GlyphRun& run = S().glyphs;
    if (run.written >= run.inDraw) {
        // The draw is full: send it and go on with the rest of the run.
        if (run.remaining <= 0)
            return;
        Device().immediateVertexCount = run.written * 4;
        DrawImmediate();
        const int32_t rest = run.remaining;
        BeginGlyphs(rest);
    }
    const float coordinates[4][4] = {
        {leftU, topV, 0.0f, 0.0f}, {rightU, topV, 1.0f, 0.0f}, {rightU, bottomV, 1.0f, 1.0f}, {leftU, bottomV, 0.0f, 1.0f}};
    static constexpr int kCorners[4] = {0, 1, 2, 3};
    WriteGlyphVertices(run.cursor, corners, z, coordinates, glyphValue, colour, kCorners, 4);
    run.cursor += 4 * kGlyphVertexBytes;
    ++run.written;
}

void TavDrawSystem::WriteGlyphVertices(void* out, const float corners[8], float z, const float coordinates[4][4],
                                       uint32_t glyphValue, const float colour[4], const int* order, int32_t count)
{
    auto* cursor = static_cast<uint8_t*>(out);
    for (int32_t i = 0; i < count; ++i) {
        const int corner = order[i];
        float words[12];
        words[0] = corners[corner * 2];
        words[1] = corners[corner * 2 + 1];
        words[2] = z;
        for (int c = 0; c < 4; ++c)
            words[3 + c] = coordinates[corner][c];
        std::memcpy(&words[7], &glyphValue, 4);
        for (int c = 0; c < 4; ++c)
            words[8 + c] = colour[c];
        std::memcpy(cursor, words, kGlyphVertexBytes);
        cursor += kGlyphVertexBytes;
    }
}

void TavDrawSystem::UseGlyphLayout()
{
    TavGraphicsDevice::SetVertexDeclaration(S().textDeclaration);
}

void TavDrawSystem::FlushGlyphs()
{
    GlyphRun& run = S().glyphs;
    // Only what was written is drawn.
    Device().immediateVertexCount = run.written * 4;
    DrawImmediate();
    run = GlyphRun();
}
