/*
 * Draws pictures from JSON descriptions and encodes them as TGA, PVR, JPEG or PNG. DrawFolder
 * finds the descriptions, DrawFile turns each into a Picture, and WriteFor picks the encoder from
 * the output name. Draw paints the background and then the shapes in list order, through Fill or
 * DrawText, which both end in Blend; DrawFile may instead draw a larger description and shrink it
 * with Reduce. Pixels stay straight-alpha RGBA bytes, top row first, until an encoder reorders
 * them. A failure adds a reason to the caller's list and leaves the output picture unassigned.
 */
#include "UiImageTool.h"

#include "FontTool.h"
#include "TavJSON.h"

#include <png.h>
#include <cstdio>
#include <jpeglib.h>
#include <cstdlib>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

namespace uiimage {

namespace {

// Channels are fractions from 0 to 1, not premultiplied by alpha. The default is fully transparent
// black.
struct Colour {
    float r = 0, g = 0, b = 0, a = 0;
};

// Reads #RRGGBB or #AARRGGBB, with alpha first in the long form. Null is refused like any bad
// text, so the result of Text can be passed straight in. Nothing is written to out on failure.
// "#80FF0000" gives alpha 128/255, red 1 and no green or blue.
bool ParseColour(const char* text, Colour* out)
{
    if (!text || text[0] != '#')
        return false;
    const size_t n = std::strlen(text + 1);
    if (n != 6 && n != 8)
        return false;
    uint32_t v = 0;
    for (size_t i = 1; i <= n; ++i) {
        const char c = text[i];
        uint32_t d;
        if (c >= '0' && c <= '9')
            d = static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            d = static_cast<uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            d = static_cast<uint32_t>(c - 'A' + 10);
        else
            return false;
        // At most eight digits get here, which exactly fill the 32 bits.
        v = v * 16 + d;
    }
    // Six digits leave the top byte zero, which would read as transparent, so it is set to opaque.
    if (n == 6)
        v |= 0xFF000000u;
    out->a = static_cast<float>((v >> 24) & 0xFF) / 255.0f;
    out->r = static_cast<float>((v >> 16) & 0xFF) / 255.0f;
    out->g = static_cast<float>((v >> 8) & 0xFF) / 255.0f;
    out->b = static_cast<float>(v & 0xFF) / 255.0f;
    return true;
}

// Source-over onto straight-alpha pixels.
void Blend(Picture& p, int32_t x, int32_t y, Colour c, float coverage)
{
    // Coverage scales only the alpha. An opaque colour covering half a pixel acts like the same
    // colour at alpha 0.5.
    const float sa = c.a * coverage;
    if (sa <= 0.0f)
        return;
    // There is no bounds check here: x and y must lie within the picture, which Fill and DrawText
    // ensure by clipping first.
    uint8_t* d = &p.rgba[(static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)) * 4];
    const float da = d[3] / 255.0f;
    const float oa = sa + da * (1.0f - sa);
    const float src[3] = {c.r, c.g, c.b};
    for (int i = 0; i < 3; ++i) {
        const float dc = d[i] / 255.0f;
        // Dividing by the resulting alpha turns the weighted sum back into a straight colour.
        // Opaque red at half coverage over opaque blue gives 128, 0, 128 at alpha 255; over a
        // transparent pixel it stays pure red at alpha 128.
        const float oc = oa > 0.0f ? (src[i] * sa + dc * da * (1.0f - sa)) / oa : 0.0f;
        d[i] = static_cast<uint8_t>(std::lround(std::clamp(oc, 0.0f, 1.0f) * 255.0f));
    }
    d[3] = static_cast<uint8_t>(std::lround(std::clamp(oa, 0.0f, 1.0f) * 255.0f));
}

// Fills where inside(x, y) holds, with 4x4 samples a pixel.
void Fill(Picture& p, double x0, double y0, double x1, double y1, const std::function<bool(double, double)>& inside,
          const std::function<Colour(double, double)>& colourAt)
{
    // Clamped before the conversion: a shape far off the picture (or NaN,
    // which clamps to nothing) fills no pixel rather than overflowing.
    const auto clampTo = [](double v, int32_t limit) {
        return v >= 0.0 ? static_cast<int32_t>(std::min(v, static_cast<double>(limit))) : 0;
    };
    // Rounding outwards keeps pixels that the shape only partly covers. Right and bottom are
    // exclusive, so the limit of width or height never yields an index past the picture.
    const int32_t left = clampTo(std::floor(x0), p.width);
    const int32_t top = clampTo(std::floor(y0), p.height);
    const int32_t right = clampTo(std::ceil(x1), p.width);
    const int32_t bottom = clampTo(std::ceil(y1), p.height);
    for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = left; x < right; ++x) {
            // Samples sit at 1/8, 3/8, 5/8 and 7/8 of the pixel on each axis. A rectangle whose
            // left edge is at x = 0.5 catches the two right-hand columns of pixel 0, so 8 hits and
            // a coverage of 0.5.
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                    hits += inside(x + (sx + 0.5) / 4.0, y + (sy + 0.5) / 4.0) ? 1 : 0;
            if (hits)
                Blend(p, x, y, colourAt(x + 0.5, y + 0.5), static_cast<float>(hits) / 16.0f);
        }
}

// Finds a member that is both of this name and a number; one of another type counts as missing.
// When no such member exists out keeps its value, which lets a caller preset a default.
bool Number(const TavJSONValue* shape, const char* name, double* out)
{
    for (size_t i = 0; i < shape->count; ++i)
        if (std::strcmp(shape->keys[i], name) == 0 && shape->values[i]->type == kTavJSONNumber) {
            *out = shape->values[i]->floating;
            // The parser flags whether the floating value is usable; without the flag the number
            // is taken from the integer field.
            if (!(shape->values[i]->numberFlags & TavJSONValue::kDoubleValid))
                *out = static_cast<double>(shape->values[i]->integer);
            return std::isfinite(*out);
        }
    return false;
}

// Null when the member is missing or not a string. The pointer leads into the parsed document
// rather than to a copy, so it must not be kept beyond it.
const char* Text(const TavJSONValue* shape, const char* name)
{
    for (size_t i = 0; i < shape->count; ++i)
        if (std::strcmp(shape->keys[i], name) == 0 && shape->values[i]->type == kTavJSONString)
            return shape->values[i]->string;
    return nullptr;
}

// Twice the signed area of the triangle a, b, p. The sign tells on which side of the line a-b the
// point p lies, and zero means on the line. For (0,0), (4,0), (0,3) it is 4 * 3 - 0 * 0 = 12.
double Edge(double ax, double ay, double bx, double by, double px, double py)
{
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

// Code points of UTF-8 text; false on a malformed, overlong or surrogate
// sequence.
bool DecodeUtf8(const char* text, std::vector<uint32_t>* out)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    // Stops at the terminating zero. Codes are appended as they are decoded, so out may hold the
    // first part of a text that is then refused.
    while (*s) {
        const unsigned char lead = *s++;
        uint32_t code;
        int more;
        if (lead < 0x80) {
            code = lead;
            more = 0;
        } else if ((lead & 0xE0) == 0xC0) {
            // The lead byte gives its low bits and each following byte adds six: C3 A9 becomes 3
            // << 6 | 0x29 = 0xE9.
            code = lead & 0x1Fu;
            more = 1;
        } else if ((lead & 0xF0) == 0xE0) {
            code = lead & 0x0Fu;
            more = 2;
        } else if ((lead & 0xF8) == 0xF0) {
            code = lead & 0x07u;
            more = 3;
        } else {
            return false;
        }
        for (int k = 0; k < more; ++k, ++s) {
            // Also catches a text cut short in the middle of a sequence: the terminating zero is
            // not a continuation byte, so reading stops there.
            if ((*s & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (*s & 0x3Fu);
        }
        // The smallest code point that needs each length, indexed by the number of following
        // bytes. C0 80 decodes to 0, below 0x80, and is refused.
        static constexpr uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
        if (code < kSmallest[more] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        out->push_back(code);
    }
    return true;
}

// The font's glyph for a code point; the font's default '?' for one it lacks.
const fonttool::Glyph* FindGlyph(const fonttool::BitmapFont& font, uint32_t code)
{
    // A binary search, so the font's glyphs must be sorted by code point.
    auto at = [&](uint32_t c) -> const fonttool::Glyph* {
        auto it = std::lower_bound(font.glyphs.begin(), font.glyphs.end(), c,
                                   [](const fonttool::Glyph& g, uint32_t v) { return g.codePoint < v; });
        return it != font.glyphs.end() && it->codePoint == c ? &*it : nullptr;
    };
    const fonttool::Glyph* g = at(code);
    // Precondition: the font holds a '?' glyph, which DrawText counts on when a code point is
    // missing.
    return g ? g : at('?');
}

// The pair is ordered, so "AV" and "VA" are separate entries. A pair that is not listed needs no
// adjustment.
int32_t Kern(const fonttool::BitmapFont& font, uint32_t first, uint32_t second)
{
    for (const fonttool::Kerning& k : font.kerning)
        if (k.first == first && k.second == second)
            return k.amount;
    return 0;
}

// One line of text, its cell's top at y; x is its left edge, centre or right
// edge by the alignment (-1, 0, 1). The glyph coverage tints the colour.
void DrawText(Picture& p, const fonttool::BitmapFont& font, const std::vector<uint32_t>& codes, double x, double y,
              int align, Colour c)
{
    // Wide enough for any text and position the JSON can hold.
    int64_t width = 0;
    // Measures the line before drawing, because centring and right alignment need its full width.
    // The sum must add the same offsets, advances and kerning as the drawing loop below, or the
    // aligned text would be misplaced.
    for (size_t i = 0; i < codes.size(); ++i) {
        const fonttool::Glyph* g = FindGlyph(font, codes[i]);
        width += g->xOffset + g->advance;
        if (i + 1 < codes.size())
            width += Kern(font, codes[i], codes[i + 1]);
    }
    // Positions are limited to four times the largest picture side, which is still well outside
    // any picture but keeps the rounding to integers in range.
    const double far = 4.0 * kMaxSide;
    x = std::clamp(x, -far, far);
    y = std::clamp(y, -far, far);
    const double span = static_cast<double>(width);
    // With x = 100 and a width of 40, the line starts at 100, 80 or 60 for left, centre and right.
    const double left = align < 0 ? x : align == 0 ? x - span / 2.0 : x - span;
    int64_t pen = std::llround(left);
    const int64_t top = std::llround(y);
    for (size_t i = 0; i < codes.size(); ++i) {
        const fonttool::Glyph* g = FindGlyph(font, codes[i]);
        // The advance is counted from this offset position, not from the pen, which is why the
        // offset is part of the width above.
        const int64_t gx = pen + g->xOffset;
        // Once a glyph begins beyond the right edge, the rest of the line is skipped. A glyph off
        // the left edge must not stop the loop, as later ones may still be visible.
        if (gx >= p.width)
            break;
        for (int32_t row = 0; row < g->height; ++row) {
            const int64_t py = top + row;
            if (py < 0 || py >= p.height)
                continue;
            for (int32_t column = 0; column < g->width; ++column) {
                const int64_t px = gx + column;
                if (px < 0 || px >= p.width)
                    continue;
                // Index of the alpha byte of this glyph pixel in the font's RGBA page. Alpha is
                // the only channel read; the colour comes from the shape.
                const size_t source = (static_cast<size_t>(g->y + row) * static_cast<size_t>(font.pageWidth) +
                                       static_cast<size_t>(g->x + column)) * 4 + 3;
                if (const uint8_t coverage = font.pageRGBA[source])
                    Blend(p, static_cast<int32_t>(px), static_cast<int32_t>(py), c, coverage / 255.0f);
            }
        }
        pen = gx + g->advance;
        if (i + 1 < codes.size())
            pen += Kern(font, codes[i], codes[i + 1]);
    }
}

} // namespace

// Stops at the first problem, so a description that fails yields one reason. All painting goes to
// a local picture that is moved out at the very end.
bool Draw(std::string_view json, Picture* outPicture, std::vector<std::string>* outProblems)
{
    std::vector<std::string> problems;
    auto fail = [&](const std::string& why) {
        problems.push_back(why);
        if (outProblems)
            outProblems->insert(outProblems->end(), problems.begin(), problems.end());
        return false;
    };
    TavJSON doc;
    if (doc.Parse(json.data(), json.size()) != 1 || !doc.GetRoot() || doc.GetRoot()->type != kTavJSONObject)
        return fail("the image description is not a JSON object");
    const TavJSONValue* root = doc.GetRoot();
    double w = 0, h = 0;
    // Number already rejects values that are not finite. Whole sizes are required because they
    // become the integer dimensions below.
    if (!Number(root, "width", &w) || !Number(root, "height", &h) || w < 1 || h < 1 || w > kMaxSide || h > kMaxSide ||
        w != std::floor(w) || h != std::floor(h))
        return fail("width and height must be whole numbers from 1 to 4096");
    Picture p;
    p.width = static_cast<int32_t>(w);
    p.height = static_cast<int32_t>(h);
    // Every byte is zero, so anything not painted stays fully transparent.
    p.rgba.assign(static_cast<size_t>(p.width) * static_cast<size_t>(p.height) * 4, 0);
    // Affects only how WritePvr packs the pixels; drawing itself does not depend on it. If the
    // member is absent, the picture's default stands.
    if (const char* pixels = Text(root, "pvrPixels")) {
        if (std::strcmp(pixels, "rgb565") == 0)
            p.pvrPixels = PvrPixels::kRGB565;
        else if (std::strcmp(pixels, "rgba8888") != 0)
            return fail("pvrPixels must be \"rgba8888\" or \"rgb565\"");
    }
    if (const char* bg = Text(root, "background")) {
        Colour c;
        if (!ParseColour(bg, &c))
            return fail("background: bad colour");
        // Blended like any shape, so a background with alpha below 1 leaves the picture
        // translucent.
        Fill(p, 0, 0, w, h, [](double, double) { return true; }, [&](double, double) { return c; });
    }
    // One rasterised font a text size, shared by the texts of this image.
    std::map<int32_t, fonttool::BitmapFont> fonts;
    const TavJSONValue* shapes = nullptr;
    // Shapes are optional: without the array the result is just the background or an empty
    // picture.
    if (TavJSON::GetArrayByName(root, &shapes, "shapes") != 1)
        shapes = nullptr;
    for (size_t i = 0; shapes && i < shapes->count; ++i) {
        const TavJSONValue* s = shapes->values[i];
        const std::string where = "shape " + std::to_string(i);
        // A shape that is not an object is handled as one without a type, so both end in the same
        // message.
        const char* type = s->type == kTavJSONObject ? Text(s, "type") : nullptr;
        if (!type)
            return fail(where + ": needs a \"type\"");
        Colour c;
        // Parsed once for all types but judged by each, since a gradient takes its colours from
        // other members and does not need this one.
        const bool hasColour = ParseColour(Text(s, "colour"), &c);
        if (std::strcmp(type, "rect") == 0 || std::strcmp(type, "gradient") == 0) {
            double x, y, rw, rh, radius = 0;
            if (!Number(s, "x", &x) || !Number(s, "y", &y) || !Number(s, "w", &rw) || !Number(s, "h", &rh))
                return fail(where + ": needs x, y, w and h");
            // The result is ignored on purpose: radius is optional and stays 0, meaning square
            // corners.
            Number(s, "radius", &radius);
            // A corner cannot be larger than half the shorter side. A 100 by 40 rectangle with
            // radius 50 gets 20, which makes both ends half circles.
            radius = std::clamp(radius, 0.0, std::min(rw, rh) / 2);
            auto inside = [=](double px, double py) {
                if (px < x || py < y || px > x + rw || py > y + rh)
                    return false;
                // Takes the nearest point of the rectangle inset by the radius and asks whether it
                // is within the radius. Away from the corners the distance never exceeds the
                // radius. With a rectangle at 0,0 and radius 10, the point (2,2) is nearest to
                // (10,10); 64 + 64 = 128 is more than 100, so the corner is cut.
                const double cx = std::clamp(px, x + radius, x + rw - radius);
                const double cy = std::clamp(py, y + radius, y + rh - radius);
                return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= radius * radius;
            };
            if (std::strcmp(type, "rect") == 0) {
                if (!hasColour)
                    return fail(where + ": bad colour");
                Fill(p, x, y, x + rw, y + rh, inside, [&](double, double) { return c; });
            } else {
                Colour from, to;
                const char* dir = Text(s, "direction");
                // Leaving the direction out means vertical; any other word than the two known ones
                // is refused below.
                const bool vertical = !dir || std::strcmp(dir, "vertical") == 0;
                if (!ParseColour(Text(s, "from"), &from) || !ParseColour(Text(s, "to"), &to))
                    return fail(where + ": a gradient needs colours \"from\" and \"to\"");
                if (dir && !vertical && std::strcmp(dir, "horizontal") != 0)
                    return fail(where + ": direction must be vertical or horizontal");
                Fill(p, x, y, x + rw, y + rh, inside, [&](double px, double py) {
                    // Runs from 0 at the top or left to 1 at the far side. In a shape 4 pixels
                    // high starting at y = 0 the rows get 0.125, 0.375, 0.625 and 0.875. The clamp
                    // matters for edge pixels whose centre lies just outside the shape though some
                    // of their samples are inside.
                    const double t = std::clamp(vertical ? (py - y) / rh : (px - x) / rw, 0.0, 1.0);
                    Colour m;
                    m.r = static_cast<float>(from.r + (to.r - from.r) * t);
                    m.g = static_cast<float>(from.g + (to.g - from.g) * t);
                    m.b = static_cast<float>(from.b + (to.b - from.b) * t);
                    m.a = static_cast<float>(from.a + (to.a - from.a) * t);
                    return m;
                });
            }
        } else if (std::strcmp(type, "circle") == 0) {
            double cx, cy, r;
            if (!Number(s, "cx", &cx) || !Number(s, "cy", &cy) || !Number(s, "r", &r) || !hasColour)
                return fail(where + ": a circle needs cx, cy, r and a colour");
            // The bounding square limits the work, and the squared distances avoid a square root
            // for each sample.
            Fill(p, cx - r, cy - r, cx + r, cy + r,
                 [=](double px, double py) { return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= r * r; },
                 [&](double, double) { return c; });
        } else if (std::strcmp(type, "triangle") == 0) {
            // The points are one flat list x0, y0, x1, y1, x2, y2, not nested pairs, and must hold
            // exactly six entries.
            const TavJSONValue* pts = nullptr;
            double v[6];
            bool ok = TavJSON::GetArrayByName(s, &pts, "points") == 1 && pts->count == 6 && hasColour;
            // The loop ends at the first entry that is not a number. The values are then not used,
            // because the check below returns first.
            for (size_t k = 0; ok && k < 6; ++k) {
                ok = pts->values[k]->type == kTavJSONNumber;
                v[k] = ok ? pts->values[k]->floating : 0;
                if (ok && !(pts->values[k]->numberFlags & TavJSONValue::kDoubleValid))
                    v[k] = static_cast<double>(pts->values[k]->integer);
            }
            if (!ok)
                return fail(where + ": a triangle needs six point numbers and a colour");
            // The sign shows in which direction the corners are listed. Multiplying each edge
            // value by it lets either direction work: for (0,0), (4,0), (0,3) the area is 12 and
            // the point (1,1) gives 4 on the first edge, while in reverse order the area and the
            // edge values are all negative and the products positive again.
            const double area = Edge(v[0], v[1], v[2], v[3], v[4], v[5]);
            Fill(p, std::min({v[0], v[2], v[4]}), std::min({v[1], v[3], v[5]}), std::max({v[0], v[2], v[4]}),
                 std::max({v[1], v[3], v[5]}),
                 [=](double px, double py) {
                     const double e0 = Edge(v[0], v[1], v[2], v[3], px, py) * area;
                     const double e1 = Edge(v[2], v[3], v[4], v[5], px, py) * area;
                     const double e2 = Edge(v[4], v[5], v[0], v[1], px, py) * area;
                     return e0 >= 0 && e1 >= 0 && e2 >= 0;
                 },
                 [&](double, double) { return c; });
        } else if (std::strcmp(type, "text") == 0) {
            const std::string text = where + " (text)";
            const char* words = Text(s, "text");
            std::vector<uint32_t> codes;
            if (!words)
                return fail(text + ": \"text\" must be a string");
            if (!DecodeUtf8(words, &codes))
                return fail(text + ": \"text\" is not valid UTF-8");
            double x, y, size;
            if (!Number(s, "x", &x))
                return fail(text + ": \"x\" must be a number");
            if (!Number(s, "y", &y))
                return fail(text + ": \"y\" must be a number");
            // The size must be whole because it is both the pixel size given to the rasteriser and
            // the key of the font cache.
            if (!Number(s, "size", &size) || size != std::floor(size) || size < kMinTextSize || size > kMaxTextSize)
                return fail(text + ": \"size\" must be a whole number of pixels from 4 to 256");
            if (!hasColour)
                return fail(text + ": \"colour\" must be \"#AARRGGBB\" or \"#RRGGBB\"");
            const char* alignment = Text(s, "align");
            // Left is the default, so an absent member and the word "left" give the same result.
            int align = -1;
            if (alignment && std::strcmp(alignment, "centre") == 0)
                align = 0;
            else if (alignment && std::strcmp(alignment, "right") == 0)
                align = 1;
            else if (alignment && std::strcmp(alignment, "left") != 0)
                return fail(text + ": \"align\" must be left, centre or right");
            const int32_t pixels = static_cast<int32_t>(size);
            // Rasterising happens once for each size in a picture; later texts of that size reuse
            // the stored font.
            auto font = fonts.find(pixels);
            if (font == fonts.end()) {
                fonttool::Settings settings;
                // The font path is a macro that must be supplied by the build; a description
                // cannot choose its font.
                settings.fontPath = UIIMAGE_FONT_PATH;
                settings.pixelSize = pixels;
                fonttool::BitmapFont rasterised;
                std::string reason;
                // The rasteriser's reason is passed on with the number of the shape, and the font
                // is stored only after success.
                if (!fonttool::Rasterise(settings, rasterised, reason))
                    return fail(text + ": " + reason);
                font = fonts.emplace(pixels, std::move(rasterised)).first;
            }
            DrawText(p, font->second, codes, x, y, align, c);
        } else {
            return fail(where + ": unknown type \"" + type + "\"");
        }
    }
    *outPicture = std::move(p);
    return true;
}

// Shrinks by averaging the area that each output pixel covers. Both target sizes must be at least
// 1, as they are divisors; DrawFile also keeps them no larger than the source.
Picture Reduce(const Picture& source, int32_t width, int32_t height)
{
    // Each output pixel's span of source pixels along one axis: the source
    // pixels it covers with the fraction of each that it covers.
    struct Tap {
        int32_t index;
        double weight;
    };
    // Worked out once per axis and reused for every row and column. From 5 pixels to 2 the step is
    // 2.5: output 0 takes pixels 0, 1 and 2 with weights 0.4, 0.4 and 0.2, and output 1 takes 2, 3
    // and 4 with 0.2, 0.4 and 0.4.
    auto spans = [](int32_t from, int32_t to) {
        std::vector<std::vector<Tap>> out(static_cast<size_t>(to));
        const double step = static_cast<double>(from) / to;
        for (int32_t i = 0; i < to; ++i) {
            const double begin = i * step, end = (i + 1) * step;
            for (int32_t k = static_cast<int32_t>(std::floor(begin)); k < from && k < end; ++k) {
                // The overlap of source pixel k with the output span. Dividing it by the step
                // makes the weights of one output pixel add up to 1, apart from rounding.
                const double covered = std::min(end, k + 1.0) - std::max(begin, static_cast<double>(k));
                if (covered > 0.0)
                    out[static_cast<size_t>(i)].push_back({k, covered / step});
            }
        }
        return out;
    };
    const auto columns = spans(source.width, width);
    const auto rows = spans(source.height, height);
    Picture out;
    out.width = width;
    out.height = height;
    out.pvrPixels = source.pvrPixels;
    out.rgba.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // Colours are averaged weighted by their alpha, so that a
            // transparent pixel's colour does not tint its neighbours.
            double sum[4] = {0, 0, 0, 0};
            for (const Tap& row : rows[static_cast<size_t>(y)]) {
                for (const Tap& column : columns[static_cast<size_t>(x)]) {
                    const uint8_t* p = &source.rgba[(static_cast<size_t>(row.index) * static_cast<size_t>(source.width) +
                                                     static_cast<size_t>(column.index)) * 4];
                    // The covered area is a rectangle, so its weight is simply the product of the
                    // two axis weights.
                    const double w = row.weight * column.weight;
                    // Averaging opaque red with a fully transparent green pixel in equal parts
                    // gives red 255 at alpha 128, with no trace of green.
                    const double a = p[3] * w;
                    sum[0] += p[0] * a;
                    sum[1] += p[1] * a;
                    sum[2] += p[2] * a;
                    sum[3] += a;
                }
            }
            uint8_t* q = &out.rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
            // When every covered pixel is transparent there is no colour to average, and the test
            // avoids dividing by zero.
            for (int c = 0; c < 3; ++c)
                q[c] = sum[3] > 0.0 ? static_cast<uint8_t>(std::clamp(std::lround(sum[c] / sum[3]), 0L, 255L)) : 0;
            q[3] = static_cast<uint8_t>(std::clamp(std::lround(sum[3]), 0L, 255L));
        }
    }
    return out;
}

namespace {

// An empty file is a success with empty text. Only a failed open or a read error gives false;
// reaching the end of the file does not.
bool ReadText(const std::filesystem::path& path, std::string* out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

} // namespace

// A description either lists its own shapes or names a larger one in "drawnFrom", which is drawn
// at full size and then reduced to this one's width and height.
bool DrawFile(const std::string& path, Picture* outPicture, std::vector<std::string>* outProblems)
{
    auto fail = [&](const std::string& why) {
        if (outProblems)
            outProblems->push_back(why);
        return false;
    };
    std::string text;
    if (!ReadText(path, &text))
        return fail(path + ": cannot be read");
    TavJSON doc;
    const TavJSONValue* root = nullptr;
    // A text that does not parse leaves root null and goes on to Draw, which then reports the
    // problem, so it is not reported here as well.
    if (doc.Parse(text.data(), text.size()) == 1 && doc.GetRoot() && doc.GetRoot()->type == kTavJSONObject)
        root = doc.GetRoot();
    const char* from = root ? Text(root, "drawnFrom") : nullptr;
    if (!from)
        return Draw(text, outPicture, outProblems);
    // The name is taken relative to the folder of this description, not to the working directory.
    const std::filesystem::path larger = std::filesystem::path(path).parent_path() / from;
    std::string largerText;
    if (!ReadText(larger, &largerText))
        return fail(path + ": drawnFrom " + from + " cannot be read");
    TavJSON largerDoc;
    // Only one step is allowed, which also rules out descriptions that refer to each other in a
    // circle. A larger text that does not parse passes this test and is refused by Draw below.
    if (largerDoc.Parse(largerText.data(), largerText.size()) == 1 && largerDoc.GetRoot() &&
        largerDoc.GetRoot()->type == kTavJSONObject && Text(largerDoc.GetRoot(), "drawnFrom"))
        return fail(path + ": drawnFrom " + from + " draws from another description itself");
    Picture picture;
    // Draw adds its own reason first; the line added here tells which description asked for it.
    if (!Draw(largerText, &picture, outProblems))
        return fail(path + ": drawnFrom " + from + " does not draw");
    double w = 0, h = 0;
    // The limits are the drawn picture's sides, so a description can keep the size or shrink it
    // but not enlarge it. With a 512 by 256 picture, 512 by 256 passes and 513 by 256 does not.
    if (!Number(root, "width", &w) || !Number(root, "height", &h) || w < 1 || h < 1 || w > picture.width ||
        h > picture.height || w != std::floor(w) || h != std::floor(h))
        return fail(path + ": width and height must be whole numbers from 1 to the drawn picture's");
    Picture reduced = Reduce(picture, static_cast<int32_t>(w), static_cast<int32_t>(h));
    // The small description's own setting wins. Without one, the setting of the larger picture
    // stays, as Reduce copied it.
    if (const char* pixels = Text(root, "pvrPixels")) {
        if (std::strcmp(pixels, "rgb565") == 0)
            reduced.pvrPixels = PvrPixels::kRGB565;
        else if (std::strcmp(pixels, "rgba8888") == 0)
            reduced.pvrPixels = PvrPixels::kRGBA8888;
        else
            return fail(path + ": pvrPixels must be \"rgba8888\" or \"rgb565\"");
    }
    *outPicture = std::move(reduced);
    return true;
}

// An uncompressed 32-bit TGA: an 18-byte header followed directly by the pixels. Header bytes not
// set here stay zero, which means no identifier, no colour map and an origin of 0,0.
std::string WriteTga(const Picture& picture)
{
    std::string out(18, '\0');
    out[2] = 2;
    // Sizes are two bytes each, low byte first: a width of 300 is stored as 2C 01.
    out[12] = static_cast<char>(picture.width & 0xFF);
    out[13] = static_cast<char>(picture.width >> 8);
    out[14] = static_cast<char>(picture.height & 0xFF);
    out[15] = static_cast<char>(picture.height >> 8);
    out[16] = 32;
    out[17] = 0x28;  // 8 alpha bits, rows top to bottom
    for (size_t i = 0; i + 3 < picture.rgba.size(); i += 4) {
        // TGA stores blue first, so red and blue swap places while green and alpha stay.
        out.push_back(static_cast<char>(picture.rgba[i + 2]));
        out.push_back(static_cast<char>(picture.rgba[i + 1]));
        out.push_back(static_cast<char>(picture.rgba[i]));
        out.push_back(static_cast<char>(picture.rgba[i + 3]));
    }
    return out;
}

// A PVR version 3 file with one surface and no smaller levels: thirteen 32-bit fields, 52 bytes,
// then the pixels.
std::string WritePvr(const Picture& picture)
{
    std::string out;
    auto put32 = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>((v >> (8 * i)) & 0xFFu));
    };
    const bool rgb565 = picture.pvrPixels == PvrPixels::kRGB565;
    put32(0x03525650u);            // version
    put32(0);                      // flags
    if (rgb565) {
        put32(0x00626772u);        // pixel format: channel order "rgb"...
        put32(0x00050605u);        // ...five, six and five bits
    } else {
        put32(0x61626772u);        // pixel format: channel order "rgba"...
        put32(0x08080808u);        // ...eight bits each
    }
    put32(0);                      // colour space: linear
    put32(rgb565 ? 4u : 0u);       // channel type: unsigned shorts or bytes, normalised
    // Height comes before width in this header; swapping them would go unnoticed with square
    // pictures only.
    put32(static_cast<uint32_t>(picture.height));
    put32(static_cast<uint32_t>(picture.width));
    put32(1);                      // depth
    put32(1);                      // surfaces
    put32(1);                      // faces
    put32(1);                      // levels
    put32(0);                      // metadata bytes
    // The rows are already in the byte order the format names, so they are copied unchanged.
    if (!rgb565) {
        out.append(reinterpret_cast<const char*>(picture.rgba.data()), picture.rgba.size());
        return out;
    }
    // Each channel to its nearest level: v x max / 255, rounded.
    auto level = [](uint8_t v, uint32_t max) { return (static_cast<uint32_t>(v) * max + 127u) / 255u; };
    out.reserve(out.size() + picture.rgba.size() / 2);
    for (size_t i = 0; i + 3 < picture.rgba.size(); i += 4) {
        // Red takes the top five bits, green the middle six and blue the low five; alpha is
        // dropped. The colour 255, 128, 0 gives levels 31, 32 and 0, so the word 0xFC00, written
        // as 00 FC.
        const uint32_t word = level(picture.rgba[i], 31) << 11 | level(picture.rgba[i + 1], 63) << 5 |
                              level(picture.rgba[i + 2], 31);
        out.push_back(static_cast<char>(word & 0xFFu));
        out.push_back(static_cast<char>(word >> 8));
    }
    return out;
}

std::string WriteJpeg(const Picture& picture, int32_t quality)
{
    // Refuses a picture whose byte count does not match its size, since the loop below reads whole
    // rows from it. The empty result is what DrawFolder takes as a failure.
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgba.size() != static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 4u)
        return {};
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    // libjpeg's default error exit ends the process; the pictures the tool
    // hands it are always well formed, so only the output can fail here.
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Starting from a null buffer lets libjpeg allocate and grow the memory; it then belongs to
    // this function, which frees it at the end.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(picture.width);
    info.image_height = static_cast<JDIMENSION>(picture.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // Must follow jpeg_set_defaults, which would otherwise overwrite the quality tables.
    jpeg_set_quality(&info, std::clamp(quality, 1, 100), TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(picture.width) * 3u);
    // jpeg_write_scanlines advances next_scanline, so the loop needs no counter of its own.
    while (info.next_scanline < info.image_height) {
        const uint8_t* src = picture.rgba.data() + static_cast<size_t>(info.next_scanline) * picture.width * 4u;
        // JPEG has no alpha. The fourth byte is skipped without blending against a background, so
        // a translucent pixel keeps its full colour.
        for (int32_t x = 0; x < picture.width; ++x)
            for (int c = 0; c < 3; ++c)
                row[static_cast<size_t>(x) * 3u + c] = src[static_cast<size_t>(x) * 4u + c];
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    // The buffer and its size are final only after jpeg_finish_compress, so the copy is made here,
    // before the memory is freed.
    std::string out(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&info);
    // jpeg_destroy_compress releases libjpeg's own storage but not the output buffer.
    std::free(buffer);
    return out;
}

// The ending is compared exactly, so ".TGA" in capitals does not match. Any name without one of
// the listed endings gets PNG data.
std::string WriteFor(const std::string& path, const Picture& picture)
{
    auto endsWith = [&path](const char* ext) {
        const size_t n = std::strlen(ext);
        return path.size() >= n && path.compare(path.size() - n, n, ext) == 0;
    };
    if (endsWith(".tga"))
        return WriteTga(picture);
    if (endsWith(".pvr"))
        return WritePvr(picture);
    if (endsWith(".jpg") || endsWith(".jpeg"))
        return WriteJpeg(picture, 90);
    return WritePng(picture);
}

// Walks the folder and its subfolders. A description that fails does not stop the others, so one
// run reports every failure, and the pictures that worked are still in outFiles when the result is
// false.
bool DrawFolder(const std::string& folder, const std::string& keyPrefix, std::map<std::string, std::string>* outFiles,
                std::vector<std::string>* outProblems)
{
    static constexpr std::string_view kSuffix = ".image.json";
    std::error_code error;
    bool ok = true;
    // The error-code forms are used so that a folder that cannot be read ends the loop instead of
    // throwing; the code is examined after the loop.
    for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string path = it->path().generic_string();
        if (!it->is_regular_file() || !path.ends_with(kSuffix))
            continue;
        const std::string name = std::filesystem::relative(it->path(), folder).generic_string();
        // Only the suffix is removed, leaving the picture's own extension to choose the format:
        // "ui/logo.png.image.json" becomes "ui/logo.png" and is written as PNG.
        const std::string output = name.substr(0, name.size() - kSuffix.size());
        Picture picture;
        std::string bytes;
        if (DrawFile(it->path().string(), &picture, outProblems))
            bytes = WriteFor(output, picture);
        // Covers both a description that did not draw and an encoder that returned nothing.
        if (bytes.empty()) {
            if (outProblems)
                outProblems->push_back(path + ": not drawn");
            ok = false;
            continue;
        }
        (*outFiles)[keyPrefix + output] = std::move(bytes);
    }
    if (error) {
        if (outProblems)
            outProblems->push_back(folder + ": " + error.message());
        return false;
    }
    return ok;
}

// Returns an empty string when libpng reports a failure.
std::string WritePng(const Picture& picture)
{
    png_image image;
    // libpng's simplified interface expects the structure to be zeroed, with only version, size
    // and format filled in.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With no buffer this call only works out the space needed. The row stride of 0 means the rows
    // follow each other without gaps.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, picture.rgba.data(), 0, nullptr))
        return {};
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, picture.rgba.data(), 0, nullptr))
        return {};
    // The second call sets size to the bytes really written, so the string is cut to that length.
    out.resize(size);
    return out;
}

} // namespace uiimage
