#pragma once

// The kit's drawing on the engine's 2D drawing: fills, images and the
// glyphs of TavFont text kept in one TavQuadBatch and drawn when the frame
// ends or its scissor changes, in the order they came, one draw for each
// run of them in one texture. Kit textures are engine textures, numbered
// from 1; a wrapped host texture is borrowed (never deleted here). Main
// thread, inside the graphics lock.

#include "platform/flashui/Bridge.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class TavFont;
class TavQuadBatch;
class TavTexture;

class TavScaleformRenderBackend final : public platform::flashui::RenderBackend {
public:
    TavScaleformRenderBackend();
    ~TavScaleformRenderBackend() override;
    TavScaleformRenderBackend(const TavScaleformRenderBackend&) = delete;
    TavScaleformRenderBackend& operator=(const TavScaleformRenderBackend&) = delete;

    uint32_t CreateTexture(int32_t width, int32_t height, std::span<const uint8_t> rgba) override;
    uint32_t WrapTexture(uint32_t glName, int32_t width, int32_t height) override;
    // An engine texture in the image's compressed format with every level
    // it holds; 0 when the device does not sample that format or a level
    // holds fewer bytes than the device's upload takes.
    uint32_t CreateCompressedTexture(const platform::flashui::Image& image) override;
    void BeginFrame(const platform::flashui::RenderFrame& frame) override;
    void SetScissor(int32_t x, int32_t y, int32_t w, int32_t h) override;
    void DrawQuad(uint32_t texture, const platform::flashui::QuadVertex (&corners)[4], uint32_t argb) override;
    void DrawText(std::string_view font, float size, std::string_view utf8,
                  const platform::flashui::QuadVertex (&box)[4], platform::flashui::TextAlign align,
                  uint32_t argb) override;
    void EndFrame() override;

    // The engine texture behind a kit texture number; null when unknown.
    TavTexture* GetTexture(uint32_t texture) const;
    // Fonts by kit name: "Main" is the bitmap font "fonts/Main"; a name with
    // no font of its own uses the default. Null: no text is drawn.
    void SetDefaultFontName(std::string name)
    {
        m_defaultFontName = std::move(name);
        m_movieFonts.clear();
    }
    // Frees every texture this back end made and every font (graphics lock).
    void Release();

private:
    TavFont* FontFor(std::string_view name);
    TavFont* FontFile(const std::string& path);

    struct Slot {
        TavTexture* texture = nullptr;
        bool owned = false;
    };
    std::vector<Slot> m_textures;
    std::map<std::string, TavFont*, std::less<>> m_fonts;       // by file, owned
    std::map<std::string, TavFont*, std::less<>> m_movieFonts;  // by movie's name, not owned
    std::string m_defaultFontName = "fonts/default";
    std::string m_text;
    bool m_renderTexture = false;
    int32_t m_frameHeight = 0;

    std::unique_ptr<TavQuadBatch> m_batch;
};
