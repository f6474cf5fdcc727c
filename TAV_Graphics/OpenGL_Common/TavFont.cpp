/*
 * Loads bitmap fonts from a big-endian metrics file and a texture page, measures and wraps UTF-8
 * text, and turns it into textured glyph quads. Text in a rectangle is wrapped first, then each
 * line goes through one layout pass that fills a shared quad list. A second pass aligns, shears,
 * rotates and converts those quads and hands them to the draw system or to a caller's sink. Shader
 * objects, the quad list and the view projection live in one shared Common, so InitialiseCommon
 * has to run before text can appear. A font owns its page and tables until Destroy.
 */
#include "TavFont.h"

#include "TavDebug.h"
#include "TavDrawSystem.h"
#include "TavFile.h"
#include "TavGraphicsDevice.h"
#include "TavLaterTechniques.h"
#include "TavShaderManager.h"
#include "TavTexture.h"
#include "internal/TavFontCommon.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kTechniques = 7;
// Entries are picked by position: EmitQuads draws with entry 0, and the two constants below pick
// entries 5 and 6, so inserting a name in the middle means changing them too.
constexpr const char* kTechniqueNames[kTechniques] = {"FontShader",     "FontMultiTexture",
                                                      "FontAlphaOnly",  "FontAlphaOnlyMultiTexture",
                                                      "FontAlphaToRGB", "FontQuads",
                                                      "FontFills"};
constexpr int kQuadsTechnique = 5;
constexpr int kFillsTechnique = 6;
constexpr const char* kParameterNames[5] = {"FontTextureScale", "g_viewProjection", "g_viewportDimensions",
                                            "g_viewportPixelOffset", "g_fontZValue"};
// Each value is the position of its name in kParameterNames. Reordering one list without the other
// would send values to the wrong shader parameter.
enum { kTextureScale, kViewProjection, kViewportDimensions, kViewportPixelOffset, kZValue };

// One laid-out character, relative to the text's own origin, before alignment, shear and rotation.
// The glyph pointer refers into the font's glyph vector, so a quad is valid only while that vector
// stays unchanged.
struct GlyphQuad {
    float colour[4];
    float secondary[4];
    const TavFontGlyph* glyph;
    float left, top, z, width, height;
};

struct Common {
    uint8_t ready = 0;
    TavShaderFile file;
    TavShaderTechnique* techniques[kTechniques] = {};
    TavLaterTechniques later;
    TavShaderParameterInternal* parameters[5] = {};
    TavShaderSamplerInternal* samplers[2] = {};
    // Emptied at the start of each layout and read back by PlaceGlyphs. Because all fonts share
    // it, one layout has to finish before the next begins.
    std::vector<GlyphQuad> quads;
    // Starts as the identity, so drawing with useViewProjection before SetViewProjection was
    // called still has a defined matrix.
    float viewProjection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

Common& C()
{
    // Never destroyed: at exit no GL work may run after the context is gone.
    static Common* s_common = new Common();
    return *s_common;
}

// Red, green and blue for the code points 0xF810 to 0xF813, indexed by code - 0xF810: 0xF812 gives
// entry 2, {0.95, 0.05, 0.05}.
constexpr float kPresetColours[4][3] = {
    {0.95f, 0.95f, 0.95f}, {0.05f, 0.05f, 0.05f}, {0.95f, 0.05f, 0.05f}, {0.95f, 0.95f, 0.05f}};

// ---- reading ----------------------------------------------------------------------

class Reader {
public:
    // Keeps only the pointer, so the data has to outlive the reader. The read and skip methods do
    // no bounds checks; the caller asks Has for the whole block first.
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    size_t Remaining() const { return m_size - m_offset; }
    // Compares against what is left instead of adding to the offset, and takes 64 bits, so a huge
    // count from the file cannot wrap round and pass.
    bool Has(uint64_t bytes) const { return bytes <= Remaining(); }
    uint32_t U32()
    {
        const uint8_t* p = m_data + m_offset;
        m_offset += 4;
        // Assembled byte by byte, most significant first, so the result depends neither on the
        // host's byte order nor on alignment: 00 00 00 05 reads as 5.
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    }
    uint16_t U16()
    {
        const uint8_t* p = m_data + m_offset;
        m_offset += 2;
        return static_cast<uint16_t>((p[0] << 8) | p[1]);
    }
    void Skip(size_t bytes) { m_offset += bytes; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_offset = 0;
};

// One code point from UTF-8 (a malformed byte reads as itself and moves on
// by one, so every text ends).
uint32_t Decode(const char*& text)
{
    // The text must not be at its terminator: a zero byte counts as a one-byte code point and
    // would be stepped over. That is why the loops in this code test *p before each call.
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    const uint8_t lead = p[0];
    // The lead byte's high bits give the sequence length. 0 marks a byte that cannot start a
    // sequence, such as a lone 0x99, which is then returned as code point 0x99.
    int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
    if (length == 0) {
        ++text;
        return lead;
    }
    uint32_t value = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
    for (int i = 1; i < length; ++i) {
        // A terminator inside a cut-off sequence fails this test too, so the loop stops there and
        // reads nothing beyond it.
        if ((p[i] & 0xC0) != 0x80) {
            ++text;
            return lead;
        }
        // Each continuation byte adds six bits. E2 84 A2 starts with 2, becomes 2 * 64 + 4 = 132,
        // then 132 * 64 + 34 = 8482, which is 0x2122.
        value = (value << 6) | (p[i] & 0x3F);
    }
    text += length;
    return value;
}

// Widens each non-zero nibble of a glyph's channel field to a full byte of the mask; how large the
// nibble is makes no difference. The lowest nibble selects 0x00FF0000 and the highest 0xFF000000,
// so 0x0F01 gives 0x00FF00FF.
uint32_t ChannelMask(uint16_t nibbles)
{
    constexpr uint32_t kMasks[4] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u};
    uint32_t mask = 0;
    for (int i = 0; i < 4; ++i)
        if ((nibbles >> (4 * i)) & 0xF)
            mask |= kMasks[i];
    return mask;
}

// Code points that GetTextExtent passes over without any change of state. 0xF801 to 0xF803 are
// left out because they switch the small size on and off, which changes the width of what follows.
bool SkippedWhenMeasuring(uint32_t c)
{
    return c == 13 || c == 0xF800 || (c >= 0xF804 && c <= 0xF8FF);
}

// Links the pairs into 64 chains by the low six bits of their first code point, using indices into
// font.kerning, so the chains survive a move of the vector but not a reordering. 'A' (65) and 129
// both land in bucket 1, which is why GetKerning still compares the full code points.
void BuildKerningBuckets(TavFont& font)
{
    for (int32_t& head : font.kerningBuckets)
        head = -1;
    // Chained in file order: each pair goes to the end of its bucket.
    int32_t tails[64];
    for (int32_t& tail : tails)
        tail = -1;
    for (size_t i = 0; i < font.kerning.size(); ++i) {
        TavFontKerningPair& pair = font.kerning[i];
        pair.next = -1;
        // Has to stay the same expression as the lookup in GetKerning, or pairs would be searched
        // for in the wrong chain.
        const int bucket = pair.first & 63;
        if (tails[bucket] < 0)
            font.kerningBuckets[bucket] = static_cast<int32_t>(i);
        else
            font.kerning[static_cast<size_t>(tails[bucket])].next = static_cast<int32_t>(i);
        tails[bucket] = static_cast<int32_t>(i);
    }
}

} // namespace

namespace tavfont {

// Gives null for an index other than 0 or 1, and also for both samplers before InitialiseCommon
// and after ShutdownCommon.
TavShaderSamplerInternal* Sampler(int index)
{
    return index == 0 || index == 1 ? C().samplers[index] : nullptr;
}

TavShaderParameterInternal* TextureScale()
{
    return C().parameters[kTextureScale];
}

TavShaderParameterInternal* ViewProjection()
{
    return C().parameters[kViewProjection];
}

} // namespace tavfont

// ---- module ----------------------------------------------------------------------

TavMemoryId* TavFont::GetMemoryId()
{
    static TavMemoryId s_id("TAV Font");
    return &s_id;
}

namespace {

// Handed to c.later.Build as its build function. It looks the techniques up in c.file, so the
// shader must already be loaded when it runs.
void BuildFontTechniques()
{
    Common& c = C();
    for (int i = 0; i < kTechniques; ++i)
        c.techniques[i] = TavShaderManager::GetTechnique(&c.file, kTechniqueNames[i], nullptr, 1);
}

} // namespace

// Later calls return at once while the resources are up, whatever they pass for techniquesLater.
// With techniquesLater set, the techniques stay null until CreateLaterTechniques is called, which
// every draw and both technique getters do.
void TavFont::InitialiseCommon(bool techniquesLater)
{
    Common& c = C();
    if (c.ready)
        return;
    GetMemoryId();
    c.quads.reserve(1024);
    TavShaderManager::LoadShader(&c.file, "shaders/font", nullptr);
    // Comes before the optional build below, because CreateLaterTechniques works through the same
    // object that is being set to waiting here.
    c.later.Defer();
    if (!techniquesLater)
        CreateLaterTechniques();
    for (int i = 0; i < 5; ++i)
        c.parameters[i] = TavShaderManager::GetParameter(kParameterNames[i], nullptr, &c.file);
    c.samplers[0] = TavShaderManager::GetSampler("FontTexture", nullptr, &c.file);
    c.samplers[1] = TavShaderManager::GetSampler("FontTextureMulti", nullptr, &c.file);
    // Set last, so that LayOutString and the technique getters, which test it, refuse to work
    // until the parameters and samplers have been fetched.
    c.ready = 1;
}

// Releases the techniques before unloading the shader they came from, and clears every cached
// pointer so that none outlives it. With ready back at 0, InitialiseCommon can set everything up
// again.
void TavFont::ShutdownCommon()
{
    Common& c = C();
    if (!c.ready)
        return;
    for (auto*& technique : c.techniques) {
        TavShaderManager::ReleaseTechnique(technique);
        technique = nullptr;
    }
    for (auto*& parameter : c.parameters)
        parameter = nullptr;
    c.samplers[0] = c.samplers[1] = nullptr;
    TavShaderManager::UnloadShader(&c.file);
    // Swapping with an empty vector gives the reserved memory back, whereas clear() would keep the
    // capacity.
    std::vector<GlyphQuad>().swap(c.quads);
    c.later.Forget();
    c.ready = 0;
}

void TavFont::CreateLaterTechniques()
{
    C().later.Build(BuildFontTechniques);
}

namespace {

// One of the font shader's techniques, built first if they wait for their
// first use; null before the common resources exist.
TavShaderTechnique* BuiltTechnique(int index)
{
    Common& c = C();
    if (!c.ready)
        return nullptr;
    TavFont::CreateLaterTechniques();
    return c.techniques[index];
}

} // namespace

TavShaderTechnique* TavFont::GetQuadsTechnique()
{
    return BuiltTechnique(kQuadsTechnique);
}

TavShaderTechnique* TavFont::GetFillsTechnique()
{
    return BuiltTechnique(kFillsTechnique);
}

uint8_t TavFont::IsCommonReady()
{
    return C().ready;
}

void TavFont::Update(float) {}

void TavFont::SetViewProjection(const float matrix[16])
{
    // A null matrix leaves the previous one in place.
    if (matrix)
        std::memcpy(C().viewProjection, matrix, sizeof(C().viewProjection));
}

// ---- loading ------------------------------------------------------------------------

uint8_t TavFont::ReadMetrics(const uint8_t* data, size_t size, TavFontMetrics& out, const char** outReason)
{
    const char* reason = nullptr;
    auto fail = [&](const char* why) {
        reason = why;
        if (outReason)
            *outReason = why;
        return uint8_t{0};
    };
    if (!data || size == 0)
        return fail("the file is empty");
    Reader in(data, size);
    // The fixed header is 4 bytes of version, 4 of line height, 12 skipped and 2 for the highest
    // code point, 22 in all. This one check covers all the reads down to the table size.
    if (!in.Has(22))
        return fail("the header is cut short");
    const uint32_t version = in.U32();
    if (version != 5)
        return fail("the version is not 5");
    const uint32_t lineBits = in.U32();
    float lineHeight;
    // Copies the bits instead of converting the number: 0x41A00000 becomes 20.0f.
    std::memcpy(&lineHeight, &lineBits, 4);
    // NaN and infinity are caught here, before they could spread into every height and pen
    // position computed from the line height.
    if (!std::isfinite(lineHeight) || lineHeight <= 0.0f || lineHeight > 65536.0f)
        return fail("the line height is not a positive size");
    in.Skip(12);
    const uint32_t highest = in.U16();
    if (highest < 32)
        return fail("the highest code point is below the space");
    // One 16-bit index for each code point from 0 to highest inclusive. With highest = 255 that is
    // 512 bytes, and the check below adds 4 for the glyph count that follows.
    const uint64_t tableBytes = 2ull * (highest + 1ull);
    if (!in.Has(tableBytes + 4))
        return fail("the glyph index table is cut short");
    TavFontMetrics metrics;
    metrics.lineHeight = lineHeight;
    metrics.highestCodePoint = highest;
    metrics.indexTable.resize(highest + 1);
    for (uint32_t i = 0; i <= highest; ++i)
        metrics.indexTable[i] = in.U16();
    const uint64_t glyphCount = in.U32();
    // The 64-bit product matters: 0x10000000 records of 16 bytes would come to 0 in 32 bits and
    // pass the check.
    if (!in.Has(16ull * glyphCount))
        return fail("the glyph count does not match the glyph records");
    metrics.glyphs.resize(static_cast<size_t>(glyphCount));
    for (TavFontGlyph& glyph : metrics.glyphs) {
        glyph.x = in.U16();
        glyph.y = in.U16();
        glyph.width = in.U16();
        glyph.height = in.U16();
        // The offset, drawn width and advance are signed in the file, so 0xFFFF means -1 here and
        // not 65535.
        glyph.xOffset = static_cast<int16_t>(in.U16());
        glyph.drawnWidth = static_cast<int16_t>(in.U16());
        glyph.advance = static_cast<int16_t>(in.U16());
        glyph.channels = in.U16();
    }
    // The index stored for code point 0 doubles as the "no glyph" marker. It may lie outside the
    // glyph table, so every other entry is compared with it before the range test.
    const uint16_t missing = metrics.indexTable[0];
    for (uint32_t i = 1; i <= highest; ++i)
        if (metrics.indexTable[i] != missing && metrics.indexTable[i] >= glyphCount)
            return fail("a code point points past the glyph table");
    // The kerning section is optional: a file that ends after the glyph records is accepted and
    // has no pairs.
    if (in.Remaining() > 0) {
        if (!in.Has(4))
            return fail("the kerning section is cut short");
        const uint64_t pairs = in.U32();
        if (!in.Has(6ull * pairs))
            return fail("the kerning pair count does not match the pairs");
        metrics.kerning.resize(static_cast<size_t>(pairs));
        for (TavFontKerningPair& pair : metrics.kerning) {
            pair.first = in.U16();
            pair.second = in.U16();
            pair.amount = static_cast<int16_t>(in.U16());
        }
    }
    // Relies on the range check above: any entry that differs from the marker is known to be a
    // valid glyph index.
    auto has = [&](uint32_t c) { return c <= highest && metrics.indexTable[c] != missing; };
    // FindGlyph falls back on this glyph, and layout uses its result without a null test, so a
    // font lacking it is refused here.
    if (!has(kDefaultCodePoint))
        return fail("the font has no '?' glyph");
    if (!has(kFixedPitchCodePoint))
        return fail("the font has no '8' glyph");
    // The trademark sign and its Windows code page twin stand in for each other.
    if (highest > 8481) {
        // Compares before indexing: 0x2122 is 8482, so the table has to reach past 8481. Copying
        // the index makes both code points share one glyph record. Text holding the single byte
        // 0x99 also profits, since Decode returns that byte as it is.
        if (!has(0x2122) && has(0x99))
            metrics.indexTable[0x2122] = metrics.indexTable[0x99];
        else if (has(0x2122) && !has(0x99))
            metrics.indexTable[0x99] = metrics.indexTable[0x2122];
    }
    (void)reason;
    out = std::move(metrics);
    return 1;
}

TavFont::TavFont()
{
    // -1 ends a chain. Index 0 is a real pair, so zeroed buckets would make GetKerning read an
    // empty vector on a font without kerning.
    for (int32_t& head : kerningBuckets)
        head = -1;
}

TavFont::~TavFont() = default;

// Takes ownership of the page in either case: the new font keeps it, and on refused metrics it is
// destroyed here. The caller must not destroy it afterwards. The data is only read during the call
// and may be freed once it returns.
TavFont* TavFont::CreateFromMemory(const uint8_t* data, size_t size, TavTexture* page, const char** outReason)
{
    TavFontMetrics metrics;
    if (!ReadMetrics(data, size, metrics, outReason)) {
        TavTexture::Destroy(page);
        return nullptr;
    }
    auto* font = TAV_NEW(GetMemoryId()) TavFont();
    font->page = page;
    font->lineHeight = metrics.lineHeight;
    font->highestCodePoint = metrics.highestCodePoint;
    font->indexTable = std::move(metrics.indexTable);
    font->glyphs = std::move(metrics.glyphs);
    font->kerning = std::move(metrics.kerning);
    BuildKerningBuckets(*font);
    // Set once the tables and chains are complete; measuring and drawing treat a font without it
    // as if there were none.
    font->loaded = 1;
    return font;
}

// Loads name.abc for the metrics and name.tga for the page, returning null on any failure. Past
// the name check, each refusal is also printed with its cause.
TavFont* TavFont::Create(const char* name)
{
    if (!name || !*name)
        return nullptr;
    char pageName[256];
    char metricsName[256];
    std::snprintf(pageName, sizeof(pageName), "%s.tga", name);
    std::snprintf(metricsName, sizeof(metricsName), "%s.abc", name);
    TavFile file;
    if (TavFile::GetFileSize(metricsName) <= 0 || !file.Load(metricsName) || file.GetSize() <= 0) {
        TavDebug::Printf("font \"%s\" refused: the metrics file is missing or empty", metricsName);
        return nullptr;
    }
    // A trial parse, so that bad metrics are reported with a reason before the page is loaded.
    // CreateFromMemory parses the same bytes again and therefore needs no reason.
    TavFontMetrics probe;
    const char* reason = nullptr;
    if (!ReadMetrics(static_cast<const uint8_t*>(file.GetData()), static_cast<size_t>(file.GetSize()), probe,
                     &reason)) {
        TavDebug::Printf("font \"%s\" refused: %s", metricsName, reason ? reason : "unreadable");
        return nullptr;
    }
    TavTexture* page = TavTexture::CreateFromFile(GetMemoryId(), pageName, 0, 80, nullptr, 0, 0);
    if (!page) {
        TavDebug::Printf("font \"%s\" refused: its page \"%s\" cannot be loaded", name, pageName);
        return nullptr;
    }
    return CreateFromMemory(static_cast<const uint8_t*>(file.GetData()), static_cast<size_t>(file.GetSize()), page,
                            nullptr);
}

void TavFont::Destroy(TavFont* font)
{
    if (!font)
        return;
    // Null is accepted. The page goes before the font, as the font holds the pointer to it.
    font->loaded = 0;
    TavTexture::Destroy(font->page);
    font->page = nullptr;
    TAV_DELETE(font);
}

// ---- glyphs ---------------------------------------------------------------------------

uint8_t TavFont::HasGlyph(uint32_t c) const
{
    // The tests run from left to right: the two bounds checks have to pass before the table is
    // indexed, which also covers a font whose table is still empty.
    return c <= highestCodePoint && c < indexTable.size() && indexTable[c] != indexTable[0] &&
           indexTable[c] < glyphs.size();
}

// Puts '?' in place of a code point the font lacks. Null comes back only when '?' is absent too,
// which ReadMetrics rules out for a font it has accepted.
const TavFontGlyph* TavFont::FindGlyph(uint32_t c) const
{
    if (HasGlyph(c))
        return &glyphs[indexTable[c]];
    if (HasGlyph(kDefaultCodePoint))
        return &glyphs[indexTable[kDefaultCodePoint]];
    return nullptr;
}

int32_t TavFont::GetKerning(uint32_t first, uint32_t second) const
{
    // Chains follow file order, so if the same pair occurs twice the first one counts. A pair that
    // is not listed gives 0.
    for (int32_t i = kerningBuckets[first & 63]; i >= 0; i = kerning[static_cast<size_t>(i)].next) {
        const TavFontKerningPair& pair = kerning[static_cast<size_t>(i)];
        if (pair.first == first && pair.second == second)
            return pair.amount;
    }
    return 0;
}

float TavFont::GetCharacterWidth(const TavFont* font, uint32_t codePoint)
{
    if (!font || !font->loaded)
        return 0.0f;
    const TavFontGlyph* glyph = font->FindGlyph(codePoint);
    // The drawn width alone, without offset, advance, letter spacing or kerning, so adding up
    // these values does not give the width from GetTextExtent.
    return glyph ? font->xScale * glyph->drawnWidth : 0.0f;
}

// ---- measuring ------------------------------------------------------------------------

void TavFont::GetTextExtent(const TavFont* font, const char* text, uint32_t flags, float* outWidth, float* outHeight,
                            uint8_t singleLine)
{
    float width = 0.0f, height = 0.0f;
    if (font && font->loaded && text) {
        const bool fixed = (flags & kFixedPitch) != 0;
        const TavFontGlyph* pitch = fixed ? font->FindGlyph(font->fixedPitchCodePoint) : nullptr;
        height = font->lineHeight;
        float line = 0.0f, widest = 0.0f;
        bool small = false;
        const char* p = text;
        while (*p) {
            const uint32_t c = Decode(p);
            if (c == 10) {
                if (singleLine)
                    break;
                widest = std::max(widest, line);
                // Spacing is counted only between lines: with a line height of 20 and a spacing of
                // 2, "A\nB" is 20 + 22 = 42 high before yScale.
                height += font->lineHeight + font->lineSpacing;
                line = 0.0f;
                small = false;
                continue;
            }
            if (SkippedWhenMeasuring(c))
                continue;
            if (c == 0xF801 || c == 0xF802) {
                small = true;
                continue;
            }
            if (c == 0xF803) {
                small = false;
                continue;
            }
            const TavFontGlyph* glyph = fixed ? pitch : font->FindGlyph(c);
            const float factor = small ? kSmallScale : 1.0f;
            // In fixed pitch every character advances by the same pitch glyph, so columns line up
            // whatever is written.
            if (glyph)
                line += (glyph->xOffset + glyph->advance + font->letterSpacing) * factor;
            if (!fixed && *p) {
                // Looks at the next code point through a copy, so that p stays where it is and the
                // loop still handles that character itself.
                const char* q = p;
                line += font->GetKerning(c, Decode(q)) * factor;
            }
        }
        widest = std::max(widest, line);
        // The slant shifts one edge of the glyphs sideways, by either sign, so its absolute size
        // is added once to the width.
        width = font->xScale * (widest + std::fabs(font->slant));
        height *= font->yScale;
    }
    if (outWidth)
        *outWidth = width;
    if (outHeight)
        *outHeight = height;
}

// ---- drawing ---------------------------------------------------------------------------

namespace {

void Convert(float x, float y, float w, float h, float& outX, float& outY)
{
    // Both axes are divided by the width, which keeps pixels square, and both are flipped. On a
    // 1280 x 720 screen x runs from 1 to -1 and y from 0.5625 at the top to -0.5625 at the bottom.
    outX = 1.0f - 2.0f * x / w;
    outY = h / w - 2.0f * y / w;
}

// The draw system's open glyph run as a sink.
class ImmediateGlyphs final : public TavGlyphSink {
public:
    void AddGlyph(TavFont&, const float corners[8], float z, float leftU, float topV, float rightU, float bottomV,
                  uint32_t channelMask, const float colour[4]) override
    {
        TavDrawSystem::AddGlyph(corners, z, leftU, topV, rightU, bottomV, channelMask, colour);
    }
};

// Each glyph quad of the laid-out text to the sink, its corners in the draw
// system's 2D space of a screenW x screenH screen, placed at (x, y) by the
// flags.
void PlaceGlyphs(TavFont& font, float x, float y, float textWidth, float textHeight, uint32_t flags, float angle,
                 float screenW, float screenH, TavGlyphSink& sink)
{
    Common& c = C();
    float offsetX = (flags & TavFont::kRight) ? -textWidth : (flags & TavFont::kCentreX) ? -textWidth / 2.0f : 0.0f;
    float offsetY = (flags & TavFont::kCentreY) ? -textHeight / 2.0f : (flags & TavFont::kBottom) ? -textHeight : 0.0f;
    // Rounds to the nearest whole pixel with exact halves going down: 10.5 becomes 10 and 10.6
    // becomes 11. Anchor and alignment offset are rounded separately, so a centred text of odd
    // width also starts on a whole pixel.
    if (flags & TavFont::kSnapToPixels) {
        x = std::floor(x + 0.499f);
        y = std::floor(y + 0.499f);
        offsetX = std::floor(offsetX + 0.499f);
        offsetY = std::floor(offsetY + 0.499f);
    }
    const float cosA = std::cos(angle), sinA = std::sin(angle);
    const float shear = font.xScale * font.slant;
    for (const GlyphQuad& quad : c.quads) {
        const float left = x + offsetX + quad.left, top = y + offsetY + quad.top;
        const float right = left + quad.width, bottom = top + quad.height;
        // Top left, top right, bottom right, bottom left. Only the top two are moved by the shear,
        // which leaves the bottom edge in place and slants the glyph.
        float points[8] = {left + shear, top, right + shear, top, right, bottom, left, bottom};
        float corners[8];
        for (int i = 0; i < 4; ++i) {
            float px = points[2 * i], py = points[2 * i + 1];
            // Turns about the anchor (x, y), not the middle of the text, and after alignment. As y
            // grows downward, a positive angle turns clockwise. It is done in pixels, before
            // Convert flips the axes.
            if (flags & TavFont::kRotate) {
                const float dx = px - x, dy = py - y;
                px = x + dx * cosA - dy * sinA;
                py = y + dx * sinA + dy * cosA;
            }
            Convert(px, py, screenW, screenH, corners[2 * i], corners[2 * i + 1]);
        }
        const TavFontGlyph& g = *quad.glyph;
        // The texture rectangle is passed in the units of the glyph record, without dividing by
        // the page size.
        sink.AddGlyph(font, corners, quad.z, g.x, g.y, static_cast<float>(g.x + g.width),
                      static_cast<float>(g.y + g.height), ChannelMask(g.channels), quad.colour);
    }
}

// The laid-out glyph quads to the sink, or, without one, drawn.
void EmitQuads(TavFont& font, float x, float y, float textWidth, float textHeight, uint8_t useViewProjection,
               uint32_t flags, float angle, TavGlyphSink* sink)
{
    Common& c = C();
    TavFont::CreateLaterTechniques();
    TavShaderTechnique* technique = c.techniques[0];
    // Applies to the sink path as well: without the first technique nothing is emitted, even
    // though the sink does not bind it.
    if (!technique || c.quads.empty())
        return;
    const float screenW = static_cast<float>(TavGraphicsDevice::GetScreenWidth());
    const float screenH = static_cast<float>(TavGraphicsDevice::GetScreenHeight());
    if (screenW <= 0.0f || screenH <= 0.0f)
        return;
    // The sink path leaves before any render state, parameter or technique is touched, so
    // collecting glyphs does not disturb the current drawing state.
    if (sink) {
        PlaceGlyphs(font, x, y, textWidth, textHeight, flags, angle, screenW, screenH, *sink);
        return;
    }
    TavRenderStates saved;
    // Saved here and restored on the last line, because depth test and depth write are switched
    // off in between.
    TavGraphicsDevice::GetRenderStates(saved);
    TavGraphicsDevice::SetDepthTest(0);
    TavGraphicsDevice::SetDepthWrite(0);
    if (c.parameters[kViewportDimensions])
        c.parameters[kViewportDimensions]->SetVector4(screenW, screenH, 0.0f, 0.0f);
    if (c.parameters[kViewportPixelOffset])
        c.parameters[kViewportPixelOffset]->SetFloat(TavDrawSystem::GetTextScale());
    if (c.parameters[kViewProjection]) {
        float projection[16];
        if (useViewProjection)
            std::memcpy(projection, c.viewProjection, sizeof(projection));
        else
            TavDrawSystem::Get2DProjection(projection, screenW, screenH, TavGraphicsDevice::GetFlipFlag());
        c.parameters[kViewProjection]->SetMatrix4(projection);
    }
    TavShaderManager::BindTechnique(technique);
    TavDrawSystem::BeginGlyphs(static_cast<int32_t>(c.quads.size()));
    ImmediateGlyphs immediate;
    // The quads have to go out between BeginGlyphs, which is told their number, and FlushGlyphs,
    // while the technique is bound.
    PlaceGlyphs(font, x, y, textWidth, textHeight, flags, angle, screenW, screenH, immediate);
    TavDrawSystem::FlushGlyphs();
    TavShaderManager::UnbindTechnique(technique);
    TavGraphicsDevice::SetRenderStates(saved);
}

// One line laid out and drawn, or, with a sink, handed to it.
void LayOutString(TavFont* font, const char* text, float x, float y, float z, uint8_t useViewProjection,
                  const float colour[4], uint32_t flags, float angle, TavFontCallback callback, void* user,
                  TavGlyphSink* sink)
{
    using F = TavFont;
    Common& c = C();
    // Checking for the '?' glyph once here is what allows the loop below to use every FindGlyph
    // result without a null test.
    if (!font || !font->loaded || !text || !*text || !c.ready || !font->FindGlyph(F::kDefaultCodePoint))
        return;
    if (c.parameters[kZValue])
        c.parameters[kZValue]->SetFloat(0.5f);
    // Only direct drawing opens a text block. From here on there is no early return, so EndText is
    // reached for each BeginText that gave 1.
    if (sink ? !TavDrawSystem::AreTextResourcesReady() : TavDrawSystem::BeginText(font, 0) != 1)
        return;
    float textWidth = 0.0f, textHeight = 0.0f;
    // Measured before any callback runs, so alignment and the relative positions refer to the text
    // as passed in, not to what a callback makes of it.
    F::GetTextExtent(font, text, flags, &textWidth, &textHeight, 0);
    c.quads.clear();

    const bool fixed = (flags & F::kFixedPitch) != 0;
    const TavFontGlyph* pitch = font->FindGlyph(font->fixedPitchCodePoint);
    int32_t characterCount = 0;
    // Counts every code point, line breaks and control codes included. index below advances in the
    // same way, so it runs from 0 to characterCount - 1.
    for (const char* p = text; *p; Decode(p))
        ++characterCount;
    float current[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    if (colour)
        std::memcpy(current, colour, sizeof(current));
    float secondary[4];
    std::memcpy(secondary, font->secondaryColour, sizeof(secondary));
    const float s = font->xScale;
    float penX = 0.0f, penY = 0.0f;
    int small = 0;
    int32_t index = -1;
    const char* p = text;
    while (*p) {
        uint32_t code = Decode(p);
        ++index;
        // Shared by a line feed in the text and one put in by the callback. The small size ends
        // with the line, but a preset colour carries on.
        auto lineBreak = [&] {
            penY += (font->lineHeight + font->lineSpacing) * font->yScale;
            penX = 0.0f;
            small = 0;
        };
        if (code == 10) {
            lineBreak();
            continue;
        }
        if (code == 13)
            continue;
        if (code == 0xF801 || code == 0xF802) {
            small = code == 0xF801 ? 1 : 2;
            continue;
        }
        if (code == 0xF803) {
            small = 0;
            continue;
        }
        if (code >= 0xF810 && code <= 0xF813) {
            // Replaces red, green and blue only; the alpha the caller passed stays in force.
            for (int i = 0; i < 3; ++i)
                current[i] = kPresetColours[code - 0xF810][i];
            continue;
        }
        const TavFontGlyph* glyph = font->FindGlyph(code);
        // Fixed pitch takes offset and advance from the pitch glyph but still draws the
        // character's own glyph.
        const TavFontGlyph* spacing = fixed && pitch ? pitch : glyph;
        const float factor = small ? F::kSmallScale : 1.0f;
        float w = s * glyph->drawnWidth * factor;
        float h = font->yScale * font->lineHeight * factor;
        const float o = s * spacing->xOffset * factor;
        float a = (s * spacing->advance + s * font->letterSpacing) * factor;
        // Centres the glyph in its cell. At scale 1, a glyph 8 wide in a pitch cell 20 wide gets
        // its centre at penX + 10 and so its left edge at penX + 6.
        const float centring = (fixed ? s * spacing->drawnWidth : s * glyph->drawnWidth) * factor;
        penX += o;
        float centreX = penX + centring / 2.0f;
        // Mode 1 (0xF801) measures the reduced glyph's centre upward from lineHeight below the
        // pen; mode 2 and normal text measure it downward from the pen, so their tops line up.
        float centreY = small == 1 ? penY + font->lineHeight - h / 2.0f : penY + h / 2.0f;
        float quadColour[4];
        float quadSecondary[4];
        std::memcpy(quadColour, current, sizeof(quadColour));
        std::memcpy(quadSecondary, secondary, sizeof(quadSecondary));
        // The callback gets a filled-in copy and may change colours, centre, size, advance and
        // code point; these are read back below. Changes to the other fields have no effect.
        if (callback) {
            TavFontCharacter character;
            character.relativeX = textWidth > 0.0f ? centreX / textWidth : 0.0f;
            character.relativeY = textHeight > 0.0f ? centreY / textHeight : 0.0f;
            character.textWidth = textWidth;
            character.textHeight = textHeight;
            character.characterCount = characterCount;
            character.index = index;
            character.font = font;
            character.user = user;
            std::memcpy(character.colour, quadColour, sizeof(quadColour));
            std::memcpy(character.secondaryColour, quadSecondary, sizeof(quadSecondary));
            character.centreX = centreX;
            character.centreY = centreY;
            character.width = w;
            character.height = h;
            character.advance = a;
            character.codePoint = code;
            callback(character);
            std::memcpy(quadColour, character.colour, sizeof(quadColour));
            std::memcpy(quadSecondary, character.secondaryColour, sizeof(quadSecondary));
            centreX = character.centreX;
            centreY = character.centreY;
            w = character.width;
            h = character.height;
            a = character.advance;
            if (character.codePoint != code) {
                // A code point changed to 13 leaves the character out, and one changed to 10
                // starts a new line instead. For other replacements only the glyph is swapped:
                // size and advance stay as the callback left them.
                if (character.codePoint == 13)
                    continue;
                if (character.codePoint == 10) {
                    lineBreak();
                    continue;
                }
                code = character.codePoint;
                glyph = font->FindGlyph(code);
            }
        }
        GlyphQuad quad;
        std::memcpy(quad.colour, quadColour, sizeof(quad.colour));
        std::memcpy(quad.secondary, quadSecondary, sizeof(quad.secondary));
        quad.glyph = glyph;
        // Computed from the centre, so a callback that changes only width or height scales the
        // glyph about its middle.
        quad.left = centreX - w / 2.0f;
        quad.top = centreY - h / 2.0f;
        quad.z = z;
        quad.width = w;
        quad.height = h;
        c.quads.push_back(quad);
        penX += a;
        if (!fixed && *p) {
            const char* q = p;
            // Uses the code point after the callback for the left side of the pair, but the right
            // side still comes from the original text.
            penX += s * font->GetKerning(code, Decode(q)) * factor;
        }
    }
    EmitQuads(*font, x, y, textWidth, textHeight, useViewProjection, flags, angle, sink);
    if (!sink)
        TavDrawSystem::EndText(font);
}

} // namespace

// The text is placed relative to (x, y) by the alignment flags and may contain line feeds, but is
// not wrapped.
void TavFont::DrawString(TavFont* font, const char* text, float x, float y, float z, uint8_t useViewProjection,
                         const float colour[4], uint32_t flags, float angle, TavFontCallback callback, void* user)
{
    LayOutString(font, text, x, y, z, useViewProjection, colour, flags, angle, callback, user, nullptr);
}

void TavFont::DrawTextAt(TavFont* font, const char* text, float x, float y, const float colour[4], uint32_t flags,
                         float angle, TavFontCallback callback, void* user)
{
    DrawString(font, text, x, y, 0.0f, 0, colour, flags, angle, callback, user);
}

// ---- wrapping -----------------------------------------------------------------------------

float TavFont::FindLineBreak(const TavFont* font, const char* text, float maxWidth, uint32_t flags,
                             const char** outNext, int32_t* outCount)
{
    if (outNext)
        *outNext = nullptr;
    if (outCount)
        *outCount = 0;
    if (!font || !font->loaded || !text)
        return 0.0f;
    const bool fixed = (flags & kFixedPitch) != 0;
    const TavFontGlyph* pitch = font->FindGlyph(font->fixedPitchCodePoint);
    const float s = font->xScale;
    float width = 0.0f;
    const char* candidateNext = nullptr;
    int32_t candidateCount = 0;
    float candidateWidth = 0.0f;
    const char* p = text;
    while (*p) {
        const char* start = p;
        const uint32_t c = Decode(p);
        // A tab ends the line just like a line feed. Two in a row give a line of length 0, which
        // still counts as a line.
        if (c == '\t' || c == '\n') {
            if (outNext)
                *outNext = p;
            if (outCount)
                *outCount = static_cast<int32_t>(start - text);
            return width;
        }
        // Remembers the state before the space is added, so a line broken here does not include
        // it. With glyphs 10 wide and a limit of 45, "ab cde" passes the limit at 'd' (50) and
        // returns width 20, count 2 and next at "cde".
        if (c == ' ') {
            candidateNext = p;
            candidateCount = static_cast<int32_t>(start - text);
            candidateWidth = width;
        }
        // Control codes take up no width, but their bytes stay in the count so that they reach the
        // layout.
        if (c >= 0xF800 && c <= 0xF8FF)
            continue;
        const TavFontGlyph* glyph = fixed && pitch ? pitch : font->FindGlyph(c);
        if (glyph)
            width += s * (glyph->xOffset + glyph->advance + font->letterSpacing);
        if (!fixed && *p) {
            const char* q = p;
            width += font->GetKerning(c, Decode(q));
        }
        // Without an earlier space there is nowhere to break, so a word wider than the limit is
        // kept whole and runs over.
        if (width > maxWidth && candidateNext) {
            // A space at the very end of the text gives null, so it does not open an empty last
            // line.
            if (outNext)
                *outNext = *candidateNext ? candidateNext : nullptr;
            if (outCount)
                *outCount = candidateCount;
            return candidateWidth;
        }
    }
    if (outCount)
        *outCount = static_cast<int32_t>(p - text);
    return width;
}

// Follows the same breaks as LayOutInRect, which relies on this number for its vertical placement.
// Empty or null text has 0 lines; text without a usable font counts as one.
int32_t TavFont::GetLineCount(const TavFont* font, const char* text, float maxWidth, uint32_t flags)
{
    int32_t lines = 0;
    const char* p = text;
    while (p && *p) {
        const char* next = nullptr;
        FindLineBreak(font, p, maxWidth, flags, &next, nullptr);
        ++lines;
        if (!font || !font->loaded)
            break;
        p = next;
    }
    return lines;
}

namespace {

// The text wrapped into the rectangle, line by line, drawn or to the sink.
void LayOutInRect(TavFont* font, const char* text, float x0, float y0, float x1, float y1, float z,
                  uint8_t useViewProjection, const float colour[4], uint32_t flags, float angle,
                  TavFontCallback callback, void* user, TavGlyphSink* sink)
{
    using F = TavFont;
    if (!font || !font->loaded || !text)
        return;
    const float width = x1 - x0;
    const int32_t lines = F::GetLineCount(font, text, width, flags);
    if (lines == 0)
        return;
    const float advance = (font->lineHeight + font->lineSpacing) * font->yScale;
    float y = y0;
    // y is the anchor of the first line, and LayOutString then centres each line on its own
    // anchor. For a rectangle from 0 to 100, three lines and an advance of 20, the anchors are 30,
    // 50 and 70.
    if (flags & F::kCentreY)
        y = (y0 + y1) / 2.0f - (lines - 1) * advance / 2.0f;
    else if (flags & F::kBottom)
        y = y1 - (lines - 1) * advance;
    const float x = (flags & F::kCentreX) ? x0 + width / 2.0f : (flags & F::kRight) ? x1 : x0;
    char small[1024];
    std::string large;
    const char* p = text;
    while (p && *p) {
        const char* next = nullptr;
        int32_t count = 0;
        F::FindLineBreak(font, p, width, flags, &next, &count);
        const char* line = small;
        // LayOutString needs terminated text, so the line is copied. Strictly less leaves room for
        // the terminator: 1023 bytes still fit, and longer lines go to the string.
        if (static_cast<size_t>(count) < sizeof(small)) {
            std::memcpy(small, p, static_cast<size_t>(count));
            small[count] = '\0';
        } else {
            large.assign(p, static_cast<size_t>(count));
            line = large.c_str();
        }
        // Each line is a layout of its own, so preset colours, the small size and the callback's
        // index and count start afresh. An empty line draws nothing, but y still moves on and the
        // gap is kept.
        LayOutString(font, line, x, y, z, useViewProjection, colour, flags, angle, callback, user, sink);
        y += advance;
        p = next;
    }
}

} // namespace

void TavFont::DrawStringInRect(TavFont* font, const char* text, float x0, float y0, float x1, float y1, float z,
                               uint8_t useViewProjection, const float colour[4], uint32_t flags, float angle,
                               TavFontCallback callback, void* user)
{
    LayOutInRect(font, text, x0, y0, x1, y1, z, useViewProjection, colour, flags, angle, callback, user, nullptr);
}

// Sends the wrapped text to the sink without drawing it, always unrotated, at depth 0 and without
// a callback.
void TavFont::WriteTextInRect(TavFont* font, const char* text, float x0, float y0, float x1, float y1,
                              const float colour[4], uint32_t flags, TavGlyphSink& sink)
{
    LayOutInRect(font, text, x0, y0, x1, y1, 0.0f, 0, colour, flags, 0.0f, nullptr, nullptr, &sink);
}

void TavFont::DrawTextInRect(TavFont* font, const char* text, float x0, float y0, float x1, float y1,
                             const float colour[4], uint32_t flags, float angle, TavFontCallback callback, void* user)
{
    DrawStringInRect(font, text, x0, y0, x1, y1, 0.0f, 0, colour, flags, angle, callback, user);
}
