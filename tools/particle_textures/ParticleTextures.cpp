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
    return image;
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

int Run(const std::string& folder, std::string& outReason)
{
    return Run(folder, All(), outReason);
}

int Run(const std::string& folder, const std::vector<Named>& textures, std::string& outReason)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    for (const Named& named : textures) {
        const std::vector<uint8_t> bytes = EncodeTga(named.make());
        const std::filesystem::path path = std::filesystem::path(folder) / named.fileName;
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
