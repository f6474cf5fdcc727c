#include "UiImageTool.h"

#include "TavJSON.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace uiimage {

namespace {

struct Colour {
    float r = 0, g = 0, b = 0, a = 0;
};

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
        v = v * 16 + d;
    }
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
    const float sa = c.a * coverage;
    if (sa <= 0.0f)
        return;
    uint8_t* d = &p.rgba[(static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)) * 4];
    const float da = d[3] / 255.0f;
    const float oa = sa + da * (1.0f - sa);
    const float src[3] = {c.r, c.g, c.b};
    for (int i = 0; i < 3; ++i) {
        const float dc = d[i] / 255.0f;
        const float oc = oa > 0.0f ? (src[i] * sa + dc * da * (1.0f - sa)) / oa : 0.0f;
        d[i] = static_cast<uint8_t>(std::lround(std::clamp(oc, 0.0f, 1.0f) * 255.0f));
    }
    d[3] = static_cast<uint8_t>(std::lround(std::clamp(oa, 0.0f, 1.0f) * 255.0f));
}

// Fills where inside(x, y) holds, with 4x4 samples a pixel.
void Fill(Picture& p, double x0, double y0, double x1, double y1, const std::function<bool(double, double)>& inside,
          const std::function<Colour(double, double)>& colourAt)
{
    const int32_t left = std::max(0, static_cast<int32_t>(std::floor(x0)));
    const int32_t top = std::max(0, static_cast<int32_t>(std::floor(y0)));
    const int32_t right = std::min(p.width, static_cast<int32_t>(std::ceil(x1)));
    const int32_t bottom = std::min(p.height, static_cast<int32_t>(std::ceil(y1)));
    for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = left; x < right; ++x) {
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                    hits += inside(x + (sx + 0.5) / 4.0, y + (sy + 0.5) / 4.0) ? 1 : 0;
            if (hits)
                Blend(p, x, y, colourAt(x + 0.5, y + 0.5), static_cast<float>(hits) / 16.0f);
        }
}

bool Number(const TavJSONValue* shape, const char* name, double* out)
{
    for (size_t i = 0; i < shape->count; ++i)
        if (std::strcmp(shape->keys[i], name) == 0 && shape->values[i]->type == kTavJSONNumber) {
            *out = shape->values[i]->floating;
            if (!(shape->values[i]->numberFlags & TavJSONValue::kDoubleValid))
                *out = static_cast<double>(shape->values[i]->integer);
            return std::isfinite(*out);
        }
    return false;
}

const char* Text(const TavJSONValue* shape, const char* name)
{
    for (size_t i = 0; i < shape->count; ++i)
        if (std::strcmp(shape->keys[i], name) == 0 && shape->values[i]->type == kTavJSONString)
            return shape->values[i]->string;
    return nullptr;
}

double Edge(double ax, double ay, double bx, double by, double px, double py)
{
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

} // namespace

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
    if (!Number(root, "width", &w) || !Number(root, "height", &h) || w < 1 || h < 1 || w > kMaxSide || h > kMaxSide ||
        w != std::floor(w) || h != std::floor(h))
        return fail("width and height must be whole numbers from 1 to 4096");
    Picture p;
    p.width = static_cast<int32_t>(w);
    p.height = static_cast<int32_t>(h);
    p.rgba.assign(static_cast<size_t>(p.width) * static_cast<size_t>(p.height) * 4, 0);
    if (const char* bg = Text(root, "background")) {
        Colour c;
        if (!ParseColour(bg, &c))
            return fail("background: bad colour");
        Fill(p, 0, 0, w, h, [](double, double) { return true; }, [&](double, double) { return c; });
    }
    const TavJSONValue* shapes = nullptr;
    if (TavJSON::GetArrayByName(root, &shapes, "shapes") != 1)
        shapes = nullptr;
    for (size_t i = 0; shapes && i < shapes->count; ++i) {
        const TavJSONValue* s = shapes->values[i];
        const std::string where = "shape " + std::to_string(i);
        const char* type = s->type == kTavJSONObject ? Text(s, "type") : nullptr;
        if (!type)
            return fail(where + ": needs a \"type\"");
        Colour c;
        const bool hasColour = ParseColour(Text(s, "colour"), &c);
        if (std::strcmp(type, "rect") == 0 || std::strcmp(type, "gradient") == 0) {
            double x, y, rw, rh, radius = 0;
            if (!Number(s, "x", &x) || !Number(s, "y", &y) || !Number(s, "w", &rw) || !Number(s, "h", &rh))
                return fail(where + ": needs x, y, w and h");
            Number(s, "radius", &radius);
            radius = std::clamp(radius, 0.0, std::min(rw, rh) / 2);
            auto inside = [=](double px, double py) {
                if (px < x || py < y || px > x + rw || py > y + rh)
                    return false;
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
                const bool vertical = !dir || std::strcmp(dir, "vertical") == 0;
                if (!ParseColour(Text(s, "from"), &from) || !ParseColour(Text(s, "to"), &to))
                    return fail(where + ": a gradient needs colours \"from\" and \"to\"");
                if (dir && !vertical && std::strcmp(dir, "horizontal") != 0)
                    return fail(where + ": direction must be vertical or horizontal");
                Fill(p, x, y, x + rw, y + rh, inside, [&](double px, double py) {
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
            Fill(p, cx - r, cy - r, cx + r, cy + r,
                 [=](double px, double py) { return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= r * r; },
                 [&](double, double) { return c; });
        } else if (std::strcmp(type, "triangle") == 0) {
            const TavJSONValue* pts = nullptr;
            double v[6];
            bool ok = TavJSON::GetArrayByName(s, &pts, "points") == 1 && pts->count == 6 && hasColour;
            for (size_t k = 0; ok && k < 6; ++k) {
                ok = pts->values[k]->type == kTavJSONNumber;
                v[k] = ok ? pts->values[k]->floating : 0;
                if (ok && !(pts->values[k]->numberFlags & TavJSONValue::kDoubleValid))
                    v[k] = static_cast<double>(pts->values[k]->integer);
            }
            if (!ok)
                return fail(where + ": a triangle needs six point numbers and a colour");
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
        } else {
            return fail(where + ": unknown type \"" + type + "\"");
        }
    }
    *outPicture = std::move(p);
    return true;
}

std::string WriteTga(const Picture& picture)
{
    std::string out(18, '\0');
    out[2] = 2;
    out[12] = static_cast<char>(picture.width & 0xFF);
    out[13] = static_cast<char>(picture.width >> 8);
    out[14] = static_cast<char>(picture.height & 0xFF);
    out[15] = static_cast<char>(picture.height >> 8);
    out[16] = 32;
    out[17] = 0x28;  // 8 alpha bits, rows top to bottom
    for (size_t i = 0; i + 3 < picture.rgba.size(); i += 4) {
        out.push_back(static_cast<char>(picture.rgba[i + 2]));
        out.push_back(static_cast<char>(picture.rgba[i + 1]));
        out.push_back(static_cast<char>(picture.rgba[i]));
        out.push_back(static_cast<char>(picture.rgba[i + 3]));
    }
    return out;
}

std::string WritePng(const Picture& picture)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, picture.rgba.data(), 0, nullptr))
        return {};
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, picture.rgba.data(), 0, nullptr))
        return {};
    out.resize(size);
    return out;
}

} // namespace uiimage
