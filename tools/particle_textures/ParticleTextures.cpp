#include "ParticleTextures.h"

#include "TavTGA.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace particletextures {

namespace {

// A white disc at (cx, cy) of the radius, its alpha falling off as
// (1 - r)^power and scaled by peak; added (clamped) into the image's alpha.
void AddPuff(Image& image, int32_t left, int32_t top, int32_t side, float radius, float power, float peak)
{
    const float centre = static_cast<float>(side) / 2.0f;
    for (int32_t y = 0; y < side; ++y) {
        for (int32_t x = 0; x < side; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - centre;
            const float dy = static_cast<float>(y) + 0.5f - centre;
            const float r = std::sqrt(dx * dx + dy * dy) / radius;
            const float a = r >= 1.0f ? 0.0f : peak * std::pow(1.0f - r, power);
            uint8_t* pixel = &image.rgba[(static_cast<size_t>(top + y) * image.width + (left + x)) * 4];
            pixel[0] = pixel[1] = pixel[2] = 255;
            pixel[3] = static_cast<uint8_t>(std::clamp(std::lround(a * 255.0f), 0L, 255L));
        }
    }
}

// The textures drawn with additive blending (one, one) add their colour
// whatever their alpha, so their shape must be in the colour too: each
// channel scaled by the pixel's alpha (black where it is clear). Alpha is
// kept for draws that read it.
Image Premultiplied(Image image)
{
    for (size_t i = 0; i + 3 < image.rgba.size(); i += 4)
        for (size_t k = 0; k < 3; ++k)
            image.rgba[i + k] = static_cast<uint8_t>((image.rgba[i + k] * image.rgba[i + 3] + 127) / 255);
    return image;
}

Image Blank(int32_t width, int32_t height)
{
    Image image;
    image.width = width;
    image.height = height;
    image.rgba.assign(static_cast<size_t>(width) * height * 4, 0);
    return image;
}

} // namespace

Image Spark()
{
    Image image = Blank(32, 32);
    AddPuff(image, 0, 0, 32, 16.0f, 2.0f, 1.0f);
    return Premultiplied(std::move(image));
}

Image Smoke()
{
    Image image = Blank(64, 64);
    for (int32_t frame = 0; frame < 4; ++frame) {
        const int32_t left = (frame % 2) * 32;
        const int32_t top = (frame / 2) * 32;
        // Grows from 10 to 16 texels and thins from 0.9 to 0.45.
        AddPuff(image, left, top, 32, 10.0f + 2.0f * static_cast<float>(frame), 1.5f,
                0.9f - 0.15f * static_cast<float>(frame));
    }
    return image;
}

// A leaf: an ellipse pointed at both ends along the diagonal, autumn
// orange with a darker vein down its middle, opaque inside.
Image Leaf()
{
    Image image = Blank(32, 32);
    for (int32_t y = 0; y < 32; ++y) {
        for (int32_t x = 0; x < 32; ++x) {
            // Along (u) and across (v) the diagonal, both in -1..1.
            const float px = (static_cast<float>(x) + 0.5f) / 16.0f - 1.0f;
            const float py = (static_cast<float>(y) + 0.5f) / 16.0f - 1.0f;
            const float u = (px + py) * 0.7071f;
            const float v = (px - py) * 0.7071f;
            const float halfWidth = 0.45f * (1.0f - u * u);
            uint8_t* pixel = &image.rgba[(static_cast<size_t>(y) * 32 + x) * 4];
            if (std::fabs(u) >= 0.95f || std::fabs(v) >= halfWidth)
                continue;
            const bool vein = std::fabs(v) < 0.05f;
            pixel[0] = vein ? 150 : 232;
            pixel[1] = vein ? 60 : 112;
            pixel[2] = vein ? 20 : 28;
            pixel[3] = 255;
        }
    }
    return image;
}

// A snowflake: a soft white disc.
Image Snowflake()
{
    Image image = Blank(32, 32);
    AddPuff(image, 0, 0, 32, 16.0f, 0.5f, 1.0f);
    return image;
}

// A blossom petal: a pink disc with a soft edge.
Image Blossom()
{
    Image image = Blank(32, 32);
    AddPuff(image, 0, 0, 32, 16.0f, 0.35f, 1.0f);
    for (size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
        image.rgba[i + 1] = 170;
        image.rgba[i + 2] = 200;
    }
    return image;
}


namespace {

uint8_t Byte(float v)
{
    return static_cast<uint8_t>(std::clamp(std::lround(v * 255.0f), 0L, 255L));
}

void Put(Image& image, int32_t x, int32_t y, float r, float g, float b, float a)
{
    uint8_t* pixel = &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
    pixel[0] = Byte(r);
    pixel[1] = Byte(g);
    pixel[2] = Byte(b);
    pixel[3] = Byte(a);
}

// Across a strip: 0 at the middle row, 1 at either edge.
float Across(int32_t y, int32_t height)
{
    const float half = static_cast<float>(height) / 2.0f;
    return std::fabs(static_cast<float>(y) + 0.5f - half) / half;
}

Image Trail(const float colour[3])
{
    Image image = Blank(64, 16);
    for (int32_t y = 0; y < image.height; ++y) {
        const float d = Across(y, image.height);
        const float alpha = std::pow(1.0f - d, 1.5f);
        // Whitened towards the middle, the colour at the edges.
        const float white = std::pow(1.0f - d, 4.0f);
        for (int32_t x = 0; x < image.width; ++x)
            Put(image, x, y, colour[0] + (1.0f - colour[0]) * white, colour[1] + (1.0f - colour[1]) * white,
                colour[2] + (1.0f - colour[2]) * white, alpha);
    }
    return image;
}

Image Flare(const float colour[3])
{
    Image image = Blank(32, 32);
    for (int32_t y = 0; y < 32; ++y) {
        for (int32_t x = 0; x < 32; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f - 16.0f) / 16.0f;
            const float dy = (static_cast<float>(y) + 0.5f - 16.0f) / 16.0f;
            const float r = std::sqrt(dx * dx + dy * dy);
            const float glow = r >= 1.0f ? 0.0f : std::pow(1.0f - r, 2.0f);
            // Rays along both axes, thin and fading outwards.
            const float ray = r >= 1.0f ? 0.0f
                                        : (1.0f - r) * std::max(std::exp(-dx * dx * 400.0f), std::exp(-dy * dy * 400.0f));
            const float alpha = std::min(1.0f, glow + 0.6f * ray);
            const float white = r >= 0.3f ? 0.0f : 1.0f - (r / 0.3f) * (r / 0.3f);
            Put(image, x, y, colour[0] + (1.0f - colour[0]) * white, colour[1] + (1.0f - colour[1]) * white,
                colour[2] + (1.0f - colour[2]) * white, alpha);
        }
    }
    return image;
}

constexpr float kGold[3] = {1.0f, 0.78f, 0.25f};
constexpr float kBlue[3] = {0.3f, 0.62f, 1.0f};

} // namespace

Image TrailGold()
{
    return Premultiplied(Trail(kGold));
}

Image TrailBlue()
{
    return Premultiplied(Trail(kBlue));
}

Image FlareGold()
{
    return Premultiplied(Flare(kGold));
}

Image FlareBlue()
{
    return Premultiplied(Flare(kBlue));
}

Image BalloonString()
{
    Image image = Blank(32, 8);
    for (int32_t y = 0; y < image.height; ++y) {
        const float d = Across(y, image.height);
        const float alpha = d >= 1.0f ? 0.0f : std::sqrt(1.0f - d * d);
        for (int32_t x = 0; x < image.width; ++x) {
            // The twist: a light diagonal band once a repeat.
            const float phase = static_cast<float>((x + 4 * y) % 32) / 32.0f;
            const float shade = 0.85f + 0.15f * std::cos(phase * 6.2831853f);
            Put(image, x, y, shade, shade, shade * 0.97f, alpha);
        }
    }
    return image;
}

Image Chain()
{
    Image image = Blank(64, 16);
    for (int32_t y = 0; y < image.height; ++y) {
        for (int32_t x = 0; x < image.width; ++x) {
            const int32_t link = x / 32;
            // In link units: u along the chain (-1..1 over the link's 32
            // texels), v across it (-1..1 over the height).
            const float u = (static_cast<float>(x % 32) + 0.5f - 16.0f) / 16.0f;
            const float v = (static_cast<float>(y) + 0.5f - 8.0f) / 8.0f;
            float metal = 0.0f;
            if (link == 0) {
                // Face on: an oval ring, its wire a quarter of its half height.
                const float r = std::sqrt(u * u / (0.95f * 0.95f) + v * v / (0.8f * 0.8f));
                metal = std::fabs(r - 0.75f) < 0.2f ? 1.0f : 0.0f;
            } else {
                // Edge on: a bar through the middle, overlapping both rings.
                metal = std::fabs(v) < 0.25f && std::fabs(u) < 1.0f ? 1.0f : 0.0f;
            }
            // Lit from above: lighter at the top of the wire.
            const float shade = 0.55f + 0.25f * (1.0f - (v + 1.0f) / 2.0f);
            Put(image, x, y, shade, shade, shade * 1.04f, metal);
        }
    }
    return image;
}

Image GroundGlow()
{
    Image image = Blank(64, 64);
    AddPuff(image, 0, 0, 64, 32.0f, 2.0f, 1.0f);
    for (size_t i = 0; i + 3 < image.rgba.size(); i += 4)
        image.rgba[i + 2] = 220;
    return Premultiplied(std::move(image));
}

const std::vector<Named>& Effects()
{
    static const std::vector<Named> effects = {
        {"Media/Effects/StrikeTrails/Gold/Trail.tga", TrailGold},
        {"Media/Effects/StrikeTrails/Gold/Flare.tga", FlareGold},
        {"Media/Effects/StrikeTrails/Blue/Trail.tga", TrailBlue},
        {"Media/Effects/StrikeTrails/Blue/Flare.tga", FlareBlue},
        {"Media/Objects/Balloon/BalloonString.pvr", BalloonString},
        {"Media/Objects/Training/PunchBag/Chain.pvr", Chain},
        {"Media/Effects/Collectables/GroundGlow.tga", GroundGlow}};
    return effects;
}

const std::vector<Named>& Weather()
{
    static const std::vector<Named> weather = {{"TD_Particle_Leaf.tga", Leaf},
                                               {"TD_Particle_Snowflake.tga", Snowflake},
                                               {"TD_BlossomAlphad.tga", Blossom}};
    return weather;
}

const std::vector<Named>& All()
{
    static const std::vector<Named> all = {{"spark.tga", Spark}, {"smoke.tga", Smoke}};
    return all;
}

std::vector<uint8_t> EncodeTga(const Image& image)
{
    std::vector<uint8_t> bgra(image.rgba.size());
    for (size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
        bgra[i] = image.rgba[i + 2];
        bgra[i + 1] = image.rgba[i + 1];
        bgra[i + 2] = image.rgba[i];
        bgra[i + 3] = image.rgba[i + 3];
    }
    std::vector<uint8_t> file;
    TavTGA::EncodeTGAImage(file, image.width, image.height, image.width * 4, bgra.data(), false, true);
    return file;
}

std::vector<uint8_t> EncodePvr(const Image& image)
{
    std::vector<uint8_t> file;
    file.reserve(52 + image.rgba.size());
    auto put32 = [&file](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFFu));
    };
    put32(0x03525650u); // version 3
    put32(0);           // flags
    put32(0x61626772u); // channel order "rgba"...
    put32(0x08080808u); // ...eight bits each
    put32(0);           // colour space: linear
    put32(0);           // channel type: unsigned bytes, normalised
    put32(static_cast<uint32_t>(image.height));
    put32(static_cast<uint32_t>(image.width));
    put32(1); // depth
    put32(1); // surfaces
    put32(1); // faces
    put32(1); // levels
    put32(0); // metadata bytes
    file.insert(file.end(), image.rgba.begin(), image.rgba.end());
    return file;
}

int Run(const std::string& folder, std::string& outReason)
{
    return Run(folder, All(), outReason);
}

int Run(const std::string& folder, const std::vector<Named>& textures, std::string& outReason)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    for (const Named& named : textures) {
        const std::filesystem::path path = std::filesystem::path(folder) / named.fileName;
        const std::vector<uint8_t> bytes =
            path.extension() == ".pvr" ? EncodePvr(named.make()) : EncodeTga(named.make());
        std::filesystem::create_directories(path.parent_path(), error);
        // Written beside and renamed, so a failed write leaves no half file.
        const std::filesystem::path temporary = path.string() + ".part";
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            if (!out) {
                std::filesystem::remove(temporary, error);
                outReason = "cannot write " + path.string();
                return 1;
            }
        }
        std::filesystem::rename(temporary, path, error);
        if (error) {
            std::filesystem::remove(temporary, error);
            outReason = "cannot write " + path.string();
            return 1;
        }
    }
    return 0;
}

} // namespace particletextures
