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

// The strike trails' textures, one pair per colour (gold, blue): the strip
// along a trail (64 x 16: u along the trail, v across it; a bright core line
// of the colour, whitened at its middle, fading to nothing at both edges)
// and the flare at its head (32 x 32: a white-hot centre, a glow of the
// colour and four soft rays).
Image TrailGold();
Image TrailBlue();
Image FlareGold();
Image FlareBlue();
// The strips the object renderers draw, their u repeating along the strip:
// a balloon string (32 x 8: a pale thread, soft at both edges, with a faint
// twist) and the punch-bag chain (64 x 16: two links a repeat, one seen
// face on as an open ring, one edge on as a bar; grey metal, clear between).
Image BalloonString();
Image Chain();
// The collectables' glow on the ground (64 x 64: a warm white disc, opaque
// at the centre and fading as (1 - r)^2 to nothing at the edge).
Image GroundGlow();

// The textures by file name ("spark.tga", "smoke.tga").
struct Named {
    const char* fileName;
    Image (*make)();
};
const std::vector<Named>& All();
// The weather textures by the file names the effects load
// ("TD_Particle_Leaf.tga", "TD_Particle_Snowflake.tga", "TD_BlossomAlphad.tga").
const std::vector<Named>& Weather();

// The object effects' textures by their paths under the bundle's root
// ("Media/Effects/StrikeTrails/Gold/Trail.tga", ...,
// "Media/Objects/Balloon/BalloonString.pvr"); a ".pvr" name is written as PVR.
const std::vector<Named>& Effects();

// The TGA file of an image.
std::vector<uint8_t> EncodeTga(const Image& image);
// The PVR file of an image: version 3, one level, RGBA 8888, top row first.
std::vector<uint8_t> EncodePvr(const Image& image);

// Writes every texture into the folder (made when missing). 0, or 1 with a
// reason.
int Run(const std::string& folder, std::string& outReason);
// The same for a given list; a name may hold folders below the folder (made
// when missing), and its extension picks the file type (".pvr", else TGA).
int Run(const std::string& folder, const std::vector<Named>& textures, std::string& outReason);

} // namespace particletextures
