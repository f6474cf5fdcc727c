#include "TavScaleformRenderBackend.h"

#include "TavScaleformAllocator.h"

#include "ImageHandlers/TavImageHandlerSupport.h"
#include "platform/flashui/Image.h"

#include "TavDrawSystem.h"
#include "TavFont.h"
#include "TavGraphicsDevice.h"
#include "TavQuadBatch.h"
#include "TavTexture.h"

#include <GLES2/gl2.h>

#include <cstring>
#include <string>

using namespace platform::flashui;

namespace {

constexpr int32_t kFormatRGBA8 = 3;

void Colour(uint32_t argb, float out[4])
{
    out[0] = static_cast<float>((argb >> 16) & 0xFF) / 255.0f;
    out[1] = static_cast<float>((argb >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<float>(argb & 0xFF) / 255.0f;
    out[3] = static_cast<float>((argb >> 24) & 0xFF) / 255.0f;
}

} // namespace

TavScaleformRenderBackend::TavScaleformRenderBackend() : m_batch(std::make_unique<TavQuadBatch>()) {}

TavScaleformRenderBackend::~TavScaleformRenderBackend()
{
    Release();
}

void TavScaleformRenderBackend::Release()
{
    // Kept quads name textures about to go: they are not drawn.
    m_batch->Clear();
    for (Slot& s : m_textures) {
        if (s.owned)
            TavTexture::Destroy(s.texture);
        else
            delete s.texture;
    }
    m_textures.clear();
    for (auto& [name, font] : m_fonts)
        TavFont::Destroy(font);
    m_fonts.clear();
    m_movieFonts.clear();
}

TavTexture* TavScaleformRenderBackend::GetTexture(uint32_t texture) const
{
    return texture >= 1 && texture <= m_textures.size() ? m_textures[texture - 1].texture : nullptr;
}

uint32_t TavScaleformRenderBackend::CreateTexture(int32_t width, int32_t height, std::span<const uint8_t> rgba)
{
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
        return 0;
    TavTexture* texture =
        TavTexture::Create(&TavScaleformAllocator::GetMemoryId(), "UI", width, height, 1, kFormatRGBA8, 0, 0);
    if (!texture)
        return 0;
    texture->LockFromBuffer(rgba.data(), 0);
    m_textures.push_back({texture, true});
    return static_cast<uint32_t>(m_textures.size());
}

uint32_t TavScaleformRenderBackend::CreateCompressedTexture(const Image& image)
{
    // The handlers chose the kit format from this same engine format, and
    // only kept it compressed when the device said it samples it; asking
    // again keeps a device change (or a hand-made image) from reaching
    // TavTexture::Create, which stops on a format the GL cannot take.
    const int32_t format = tavimagehandlers::DeviceFormatFor(image.Format());
    if (format == 0 || !TavGraphicsDevice::IsTextureFormatSupported(format) || image.LevelCount() < 1)
        return 0;
    for (int32_t level = 0; level < image.LevelCount(); ++level) {
        const uint64_t needed =
            TavGraphicsDevice::GetTextureLevelBytes(format, image.LevelWidth(level), image.LevelHeight(level));
        if (needed == 0 || image.LevelBytes(level) < needed)
            return 0;
    }
    TavTexture* texture = TavTexture::Create(&TavScaleformAllocator::GetMemoryId(), "UI", image.Width(),
                                             image.Height(), image.LevelCount(), format, 0, 0);
    if (!texture)
        return 0;
    for (int32_t level = 0; level < image.LevelCount(); ++level)
        texture->LockFromBuffer(image.LevelData(level), level);
    m_textures.push_back({texture, true});
    return static_cast<uint32_t>(m_textures.size());
}

uint32_t TavScaleformRenderBackend::WrapTexture(uint32_t glName, int32_t width, int32_t height)
{
    // A record naming the host's GL texture, so the strip drawer can bind it;
    // the GL object stays the host's.
    auto* texture = new TavTexture();
    texture->format = kFormatRGBA8;
    texture->width = width;
    texture->height = height;
    texture->levelCount = 1;
    texture->name = glName;
    texture->created = 1;
    m_textures.push_back({texture, false});
    return static_cast<uint32_t>(m_textures.size());
}

void TavScaleformRenderBackend::BeginFrame(const RenderFrame& frame)
{
    m_batch->Flush();
    m_renderTexture = frame.renderTexture;
    m_frameHeight = frame.height;
    TavGraphicsDevice::SetViewport(0, 0, frame.width, frame.height);
    TavGraphicsDevice::DisableScissor();
    TavGraphicsDevice::SetDepthTest(0);
    TavGraphicsDevice::SetDepthWrite(0);
    TavGraphicsDevice::SetBlend(1);
    TavGraphicsDevice::SetBlendFunction(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, GL_ONE, GL_ZERO,
                                        GL_FUNC_ADD);
    // Over the screen the UI blends its colours but keeps the screen's alpha
    // opaque (a window shown through an alpha-aware visual would show holes
    // where text edges wrote their own alpha); a render texture keeps it.
    TavGraphicsDevice::SetColourMask(frame.renderTexture ? 15 : 7);
}

void TavScaleformRenderBackend::SetScissor(int32_t x, int32_t y, int32_t w, int32_t h)
{
    m_batch->Flush();
    TavGraphicsDevice::SetScissorRect(x, y, x + w, y + h);
}

void TavScaleformRenderBackend::DrawQuad(uint32_t texture, const QuadVertex (&corners)[4], uint32_t argb)
{
    // An unknown texture fills with the colour, as the white texture would.
    TavTexture* t = GetTexture(texture);
    float x[4], y[4], u[4], v[4];
    for (int i = 0; i < 4; ++i) {
        x[i] = corners[i].x;
        y[i] = m_renderTexture ? static_cast<float>(m_frameHeight) - corners[i].y : corners[i].y;
        u[i] = corners[i].u;
        v[i] = corners[i].v;
    }
    float c[4];
    Colour(argb, c);
    m_batch->AddQuad(t, x, y, u, v, c);
}

TavFont* TavScaleformRenderBackend::FontFor(std::string_view name)
{
    if (!TavFont::IsCommonReady())
        return nullptr;
    auto known = m_movieFonts.find(name);
    if (known != m_movieFonts.end())
        return known->second;
    // A movie's font is the bitmap font of that name in the engine's fonts
    // folder; a name that would reach outside it is not looked up.
    const bool plainName = !name.empty() && name.find_first_of("/\\") == std::string_view::npos &&
                           name.find("..") == std::string_view::npos;
    TavFont* font = plainName ? FontFile("fonts/" + std::string(name)) : nullptr;
    if (!font)
        font = FontFile(m_defaultFontName);
    m_movieFonts.emplace(std::string(name), font);
    return font;
}

TavFont* TavScaleformRenderBackend::FontFile(const std::string& path)
{
    if (path.empty())
        return nullptr;
    auto it = m_fonts.find(path);
    if (it == m_fonts.end())
        it = m_fonts.emplace(path, TavFont::Create(path.c_str())).first;
    return it->second;
}

void TavScaleformRenderBackend::DrawText(std::string_view font, float size, std::string_view utf8,
                                         const QuadVertex (&box)[4], TextAlign align, uint32_t argb)
{
    TavFont* f = FontFor(font);
    if (!f || utf8.empty())
        return;
    float c[4];
    Colour(argb, c);
    uint32_t flags = TavFont::kCentreY;
    if (align == TextAlign::Centre)
        flags |= TavFont::kCentreX;
    else if (align == TextAlign::Right)
        flags |= TavFont::kRight;
    // The font draws at its own line height: scale it to the movie's size.
    const float scale = f->lineHeight > 0.0f ? size / f->lineHeight : 1.0f;
    const float oldX = f->xScale, oldY = f->yScale;
    f->SetScale(scale, scale);
    // The font takes NUL-terminated text: a buffer kept across frames.
    m_text.assign(utf8);
    m_batch->AddText(f, m_text.c_str(), box[0].x, box[0].y, box[2].x, box[2].y, c, flags);
    f->SetScale(oldX, oldY);
}

void TavScaleformRenderBackend::EndFrame()
{
    m_batch->Flush();
    TavGraphicsDevice::DisableScissor();
    TavGraphicsDevice::SetColourMask(15);
}
