#pragma once

// UI images from readable JSON: solid fills, gradients, rounded panels,
// icons from simple shapes and lines of text, drawn in order with alpha blending (anti-aliased
// edges by 4x4 coverage) into RGBA pixels, written as PNG or TGA.
//
//   {"width": 64, "height": 64, "background": "#00000000",
//    "shapes": [
//      {"type": "rect", "x": 4, "y": 4, "w": 56, "h": 56, "radius": 10, "colour": "#FF3A7BD5"},
//      {"type": "gradient", "x": 0, "y": 0, "w": 64, "h": 32, "from": "#FFFFFFFF", "to": "#00FFFFFF",
//       "direction": "vertical"},
//      {"type": "circle", "cx": 32, "cy": 32, "r": 12, "colour": "#FFF0B030"},
//      {"type": "triangle", "points": [20, 44, 44, 44, 32, 20], "colour": "#FFFFFFFF"},
//      {"type": "text", "text": "Play", "x": 32, "y": 24, "size": 16, "colour": "#FFFFFFFF",
//       "align": "centre"}]}
//
// "pvrPixels" (optional) picks the pixels a ".pvr" output stores: "rgba8888"
// (the default) or "rgb565", half the bytes for an opaque picture that the
// GPU then samples and uploads at half the cost (alpha dropped, each channel
// rounded to its nearest 5- or 6-bit level).
//
// Colours are "#AARRGGBB" or "#RRGGBB" (opaque). Text is one line of UTF-8 in
// the bundled font (DejaVu Sans, rasterised by the font tool) at "size"
// pixels an em; "y" is the top of its line and "x" its left edge, centre or
// right edge as "align" (left, centre or right; left when absent) says.
// Characters the font lacks are drawn as its '?'.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace uiimage {

enum class PvrPixels { kRGBA8888, kRGB565 };

struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgba;  // rows top to bottom, 4 bytes a pixel
    PvrPixels pvrPixels = PvrPixels::kRGBA8888;  // what WritePvr stores
};

inline constexpr int32_t kMaxSide = 4096;
// Text sizes in pixels an em.
inline constexpr int32_t kMinTextSize = 4;
inline constexpr int32_t kMaxTextSize = 256;

// False (with reasons, outPicture untouched) for text that is not JSON, a
// size outside 1 to kMaxSide, an unknown shape type, a missing or non-number
// field, a bad colour, a "pvrPixels" other than "rgba8888" or "rgb565", a
// gradient direction other than "vertical" or
// "horizontal", or text that is not UTF-8, a text size outside kMinTextSize
// to kMaxTextSize or an alignment other than left, centre or right.
bool Draw(std::string_view json, Picture* outPicture, std::vector<std::string>* outProblems);
// The picture a description file makes. A description may instead draw
// another one of its folder at a smaller size:
//   {"drawnFrom": "Loading_screen_HD.pvr.image.json", "width": 341, "height": 512}
// draws the named description at its own size, then averages it down (each
// pixel the mean of the part of the larger picture it covers), so that the
// smaller picture is the larger one as it would be seen at that size. Its
// pvrPixels are the named one's unless it names its own. False, with
// reasons, when a file does not read or draw, the named one itself draws
// from another, or the size is not from 1 to the named picture's.
bool DrawFile(const std::string& path, Picture* outPicture, std::vector<std::string>* outProblems);
// `source` averaged down to width x height (each at most the source's).
Picture Reduce(const Picture& source, int32_t width, int32_t height);
// Uncompressed 32-bit TGA, rows top to bottom.
std::string WriteTga(const Picture& picture);
// 8-bit RGBA PNG; empty when libpng fails.
std::string WritePng(const Picture& picture);
// Uncompressed version-3 PVR, one level, rows top to bottom: RGBA 8888, or
// RGB 565 (16-bit little-endian words, red in the top bits) as the picture's
// pvrPixels says.
std::string WritePvr(const Picture& picture);
// Baseline JPEG of the colour (alpha dropped) at the quality (1 to 100);
// empty when libjpeg fails.
std::string WriteJpeg(const Picture& picture, int32_t quality);
// The writer the output name's extension picks (".tga", ".pvr", ".jpg" or
// ".jpeg", else PNG); empty when it fails.
std::string WriteFor(const std::string& path, const Picture& picture);

// Every description in `folder` and below ("name.ext.image.json") drawn and
// written as its output name asks, keyed by `keyPrefix` and its path under
// `folder` less ".image.json" ("shop/pack_gems.tga"): the pictures the bundle
// ships there. False, with reasons, when one does not read, draw or write.
bool DrawFolder(const std::string& folder, const std::string& keyPrefix, std::map<std::string, std::string>* outFiles,
                std::vector<std::string>* outProblems);

} // namespace uiimage
