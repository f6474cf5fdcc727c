#pragma once

// The particle textures of the sample effects, drawn by code: no image files
// are kept in the repository. The bundle build writes them as TGA files
// (32-bit, white with the shape in alpha) into the bundle's "textures" folder,
// where the effects' "TextureFilePath" entries ("textures/spark.tga", ...)
// find them.
//
//   spark.tga  32 x 32: a round glow, opaque at the centre, fading to nothing
//              at the edge (alpha = (1 - r)^2, r the distance from the centre
//              over the radius).
//   smoke.tga  64 x 64: an atlas of four 32 x 32 frames in two rows (left to
//              right, top row first), a soft puff that grows and thins from
//              frame to frame.

#include <cstdint>
#include <string>
#include <vector>

namespace particletextures {

struct Image {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgba; // top row first
};

Image Spark();
Image Smoke();
// The falling weather's textures (32 x 32 each): a leaf (orange, opaque
// inside its outline), a snowflake (white soft disc), a blossom petal (pink
// soft disc).
Image Leaf();
Image Snowflake();
Image Blossom();

// The textures by file name ("spark.tga", "smoke.tga").
struct Named {
    const char* fileName;
    Image (*make)();
};
const std::vector<Named>& All();
// The weather textures by the file names the effects load
// ("TD_Particle_Leaf.tga", "TD_Particle_Snowflake.tga", "TD_BlossomAlphad.tga").
const std::vector<Named>& Weather();

// The TGA file of an image.
std::vector<uint8_t> EncodeTga(const Image& image);

// Writes every texture into the folder (made when missing). 0, or 1 with a
// reason.
int Run(const std::string& folder, std::string& outReason);
// The same for a given list.
int Run(const std::string& folder, const std::vector<Named>& textures, std::string& outReason);

} // namespace particletextures
