#pragma once

// Bitmap fonts: a big-endian metrics file ("<name>.abc", version 5) and one
// page texture ("<name>.tga") holding the glyph images.
//
// A font draws and measures UTF-8 text: several lines, per-pair kerning, a
// default glyph ('?') for characters the font lacks, in-band control codes
// (0xF801 / 0xF802 small glyphs against the line's far or near edge, 0xF803
// back to normal, 0xF810 to 0xF813 preset colours), wrapping into a
// rectangle at spaces, and an optional per-character callback that may move,
// recolour, resize or replace a character before it is drawn. Drawing goes
// through the font shader "shaders/font" and the draw system's text batch.
//
// Lengths are texels of the page (pixels when drawn at scale 1).
//
// The ".abc" file (offsets from the start, all values big-endian):
//   0   u32 version (5)            4  f32 line height       8  12 reserved bytes
//   20  u16 highest code point M   22 u16 x (M + 1) glyph index table
//   24 + 2M  u32 glyph count G, then G records of 16 bytes:
//            u16 x, y, width, height of the cell; s16 x offset, drawn width,
//            advance; u16 channel nibbles (nibble i selects page channel i:
//            red, green, blue, alpha)
//   then, when bytes remain, u32 kerning pair count K and K pairs of 6 bytes:
//            u16 first, u16 second, s16 amount
// A code point has a glyph when its table entry differs from code point 0's.

#include "TavMemory.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct TavShaderTechnique;
class TavTexture;

// Takes the glyph quads of laid-out text in place of the font drawing them
// (a caller that draws them with other quads in one batch). Corners are
// (x, y) pairs in the draw system's 2D space: top-left, top-right,
// bottom-right, bottom-left; texture coordinates are texels of the font's
// page; the channel mask selects the page channels the glyph is in.
class TavGlyphSink {
public:
    virtual void AddGlyph(class TavFont& font, const float corners[8], float z, float leftU, float topV, float rightU,
                          float bottomV, uint32_t channelMask, const float colour[4]) = 0;

protected:
    ~TavGlyphSink() = default;
};

struct TavFontGlyph {
    uint16_t x = 0;
    uint16_t y = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    int16_t xOffset = 0;
    int16_t drawnWidth = 0;
    int16_t advance = 0;
    uint16_t channels = 0;
};

struct TavFontKerningPair {
    uint16_t first = 0;
    uint16_t second = 0;
    int16_t amount = 0;
    // Next pair of the same bucket, -1 at the end.
    int32_t next = -1;
};

// What the character callback receives; it may change the colours, centre,
// width, height, advance and code point.
struct TavFontCharacter {
    float relativeX = 0.0f; // glyph centre / measured width (0..1 across the block)
    float relativeY = 0.0f;
    float textWidth = 0.0f;
    float textHeight = 0.0f;
    int32_t characterCount = 0;
    int32_t index = 0;
    class TavFont* font = nullptr;
    void* user = nullptr;
    float colour[4] = {};
    float secondaryColour[4] = {};
    float centreX = 0.0f;
    float centreY = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float advance = 0.0f;
    uint32_t codePoint = 0;
};

using TavFontCallback = void (*)(TavFontCharacter& character);

// What a metrics file holds once checked.
struct TavFontMetrics {
    float lineHeight = 0.0f;
    uint32_t highestCodePoint = 0;
    std::vector<uint16_t> indexTable;
    std::vector<TavFontGlyph> glyphs;
    std::vector<TavFontKerningPair> kerning;
};

class TavFont {
public:
    // Text flags.
    static constexpr uint32_t kCentreX = 0x01;
    static constexpr uint32_t kRight = 0x02;
    static constexpr uint32_t kCentreY = 0x04;
    static constexpr uint32_t kBottom = 0x08;
    static constexpr uint32_t kRotate = 0x10;
    static constexpr uint32_t kFixedPitch = 0x80;
    static constexpr uint32_t kSnapToPixels = 0x100;

    static constexpr uint32_t kDefaultCodePoint = 63;    // '?'
    static constexpr uint32_t kFixedPitchCodePoint = 56; // '8'
    static constexpr float kSmallScale = 0.625f;

    // Module state: the font shader, its techniques, parameters and samplers
    // and the shared glyph-quad list. With the graphics resources. The
    // techniques are built at once, or with `techniquesLater` by
    // CreateLaterTechniques or the first text drawn (see TavLaterTechniques.h).
    static void InitialiseCommon(bool techniquesLater = false);
    static void CreateLaterTechniques();
    static void ShutdownCommon();
    static uint8_t IsCommonReady();
    static void Update(float frameTime);
    static TavMemoryId* GetMemoryId();

    // Checks and reads a metrics file. 0 with a reason for a file that is
    // not version 5, is cut short, lies about its counts, points a code point
    // past the glyph table, lacks the '?' and '8' glyphs or whose highest
    // code point is below 32 (the space); nothing is kept then.
    static uint8_t ReadMetrics(const uint8_t* data, size_t size, TavFontMetrics& out, const char** outReason);

    // Loads "<name>.abc" and "<name>.tga" (names cut to 255 characters).
    // Null, with one line naming the file and the reason on the debug
    // output, when either is missing, empty or refused. Destroy with Destroy.
    static TavFont* Create(const char* name);
    // A font from metrics bytes and a page texture it takes over (tests and
    // tools; the page may be null for measuring only).
    static TavFont* CreateFromMemory(const uint8_t* data, size_t size, TavTexture* page, const char** outReason);
    static void Destroy(TavFont* font);

    void SetScale(float x, float y)
    {
        xScale = x;
        yScale = y;
    }
    void SetLineSpacing(float spacing) { lineSpacing = spacing; }

    static void GetTextExtent(const TavFont* font, const char* text, uint32_t flags, float* outWidth,
                              float* outHeight, uint8_t singleLine);
    static float GetCharacterWidth(const TavFont* font, uint32_t codePoint);
    static void DrawString(TavFont* font, const char* text, float x, float y, float z, uint8_t useViewProjection,
                           const float colour[4], uint32_t flags, float angle, TavFontCallback callback, void* user);
    static void DrawTextAt(TavFont* font, const char* text, float x, float y, const float colour[4], uint32_t flags,
                           float angle, TavFontCallback callback, void* user);
    static void DrawStringInRect(TavFont* font, const char* text, float x0, float y0, float x1, float y1, float z,
                                 uint8_t useViewProjection, const float colour[4], uint32_t flags, float angle,
                                 TavFontCallback callback, void* user);
    static void DrawTextInRect(TavFont* font, const char* text, float x0, float y0, float x1, float y1,
                               const float colour[4], uint32_t flags, float angle, TavFontCallback callback,
                               void* user);
    // The glyph quads DrawTextInRect would draw (no callback, no angle), to
    // the sink and in the order the font draws them; nothing when the font
    // could not draw the text.
    static void WriteTextInRect(TavFont* font, const char* text, float x0, float y0, float x1, float y1,
                                const float colour[4], uint32_t flags, TavGlyphSink& sink);
    // The technique that draws glyphs, fills and textured quads together
    // (see "FontQuads" in the font shader); null before the techniques exist.
    static TavShaderTechnique* GetQuadsTechnique();
    // The technique that draws a run of those fills alone, from the same
    // vertices ("FontFills"); null before the techniques exist or where the
    // font shader has none.
    static TavShaderTechnique* GetFillsTechnique();
    // Width of the line that starts at `text`; outNext is where the next
    // line starts (null at the end), outCount the bytes the line holds.
    static float FindLineBreak(const TavFont* font, const char* text, float maxWidth, uint32_t flags,
                               const char** outNext, int32_t* outCount);
    static int32_t GetLineCount(const TavFont* font, const char* text, float maxWidth, uint32_t flags);

    // The 3D view-projection used when a draw asks for it (column-major).
    static void SetViewProjection(const float matrix[16]);

    // The glyph a code point draws with (the default glyph when missing).
    const TavFontGlyph* FindGlyph(uint32_t codePoint) const;
    uint8_t HasGlyph(uint32_t codePoint) const;
    // Kerning amount of the pair (0 when none).
    int32_t GetKerning(uint32_t first, uint32_t second) const;

    virtual ~TavFont();

    uint8_t loaded = 0;
    TavTexture* page = nullptr;
    float lineHeight = 0.0f;
    float secondaryColour[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    float xScale = 1.0f;
    float yScale = 1.0f;
    float slant = 0.0f;
    float letterSpacing = 0.0f;
    float lineSpacing = 0.0f;
    uint32_t highestCodePoint = 0;
    std::vector<uint16_t> indexTable;
    std::vector<TavFontGlyph> glyphs;
    int32_t kerningBuckets[64];
    std::vector<TavFontKerningPair> kerning;
    uint32_t fixedPitchCodePoint = kFixedPitchCodePoint;

private:
    TavFont();
};
