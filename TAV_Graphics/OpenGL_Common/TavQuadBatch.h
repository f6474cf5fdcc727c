#pragma once

// Screen quads of three kinds, plain fills, textured quads and the glyphs of
// bitmap-font text, kept in the order they come and drawn together by one
// program (the font shader's "FontQuads") from one upload of their
// vertices. A run of quads that samples one texture is one draw, and so is
// a run of fills, which samples nothing and is drawn by a program that reads
// no texture (the font shader's "FontFills"): on a processor that shades
// every fragment, a texture read for each pixel of a panel costs more than
// the draw it would save. A quad of another kind, or a textured quad or a
// glyph of another texture, starts a new run. Each kind paints the pixels
// it paints drawn on its own: a fill those of a colour strip (colours cut
// to bytes as a strip's are), a textured quad those of a clamped strip of
// its texture, text those of TavFont::DrawTextInRect.
//
// Positions are pixels of the screen, (0, 0) its top-left corner; colours
// four floats (red, green, blue, alpha). Flush draws with the render states
// in place but for depth test and writes, culling and stencil, all off; it
// is called when something else is to be drawn in between. Main thread, inside the
// graphics lock. Holds its quads in storage made once (its GL index buffer
// at the first Flush): adding and drawing allocate nothing after that.

#include "TavFont.h"

#include <cstdint>
#include <memory>

class TavIndexBuffer;
class TavTexture;

class TavQuadBatch final : private TavGlyphSink {
public:
    // The most quads kept: a batch that is full is drawn before the next.
    static constexpr int32_t kMaxQuads = 1024;

    struct Run {
        TavTexture* texture = nullptr; // null: fills
        TavFont* font = nullptr;       // the font whose page it is, for glyphs
        int32_t firstQuad = 0;
        int32_t quadCount = 0;
    };

    TavQuadBatch();
    ~TavQuadBatch();
    TavQuadBatch(const TavQuadBatch&) = delete;
    TavQuadBatch& operator=(const TavQuadBatch&) = delete;

    // A quad given by its corners top-left, top-right, bottom-right,
    // bottom-left; null texture fills with the colour alone, otherwise the
    // texture (coordinates 0..1, clamped) is multiplied by the colour.
    void AddQuad(TavTexture* texture, const float x[4], const float y[4], const float u[4], const float v[4],
                 const float colour[4]);
    // The glyphs TavFont::DrawTextInRect would draw for the text.
    void AddText(TavFont* font, const char* text, float x0, float y0, float x1, float y1, const float colour[4],
                 uint32_t flags);
    // Draws the quads kept, run by run, and forgets them.
    void Flush();
    // Forgets the quads kept without drawing them (their textures are going).
    void Clear();

    // What the next Flush draws.
    int32_t GetQuadCount() const { return m_quads; }
    int32_t GetRunCount() const { return m_runCount; }
    const Run& GetRun(int32_t index) const;

private:
    void AddGlyph(TavFont& font, const float corners[8], float z, float leftU, float topV, float rightU,
                  float bottomV, uint32_t channelMask, const float colour[4]) override;
    // The vertices of the next quad, in the run of that texture (null for a
    // fill), its triangles these corners of it.
    void* NextQuad(TavTexture* texture, TavFont* font, const uint16_t (&triangles)[6]);

    std::unique_ptr<uint8_t[]> m_vertices;
    // The triangles of each quad as they are written, and the GL buffer the
    // draws read them from, made at the first Flush. A screen's quads come
    // in the same kinds frame after frame, so the buffer is given them again
    // only when they change: it holds the first m_heldQuads quads' triangles
    // as they are here.
    TavIndexBuffer* m_indices = nullptr;
    TavIndexBuffer* m_drawnIndices = nullptr;
    int32_t m_heldQuads = 0;
    Run m_runs[kMaxQuads];
    int32_t m_runCount = 0;
    int32_t m_quads = 0;
};
