#pragma once

// UI images from readable JSON: solid fills, gradients, rounded panels and
// icons from simple shapes, drawn in order with alpha blending (anti-aliased
// edges by 4x4 coverage) into RGBA pixels, written as PNG or TGA.
//
//   {"width": 64, "height": 64, "background": "#00000000",
//    "shapes": [
//      {"type": "rect", "x": 4, "y": 4, "w": 56, "h": 56, "radius": 10, "colour": "#FF3A7BD5"},
//      {"type": "gradient", "x": 0, "y": 0, "w": 64, "h": 32, "from": "#FFFFFFFF", "to": "#00FFFFFF",
//       "direction": "vertical"},
//      {"type": "circle", "cx": 32, "cy": 32, "r": 12, "colour": "#FFF0B030"},
//      {"type": "triangle", "points": [20, 44, 44, 44, 32, 20], "colour": "#FFFFFFFF"}]}
//
// Colours are "#AARRGGBB" or "#RRGGBB" (opaque).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace uiimage {

struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgba;  // rows top to bottom, 4 bytes a pixel
};

inline constexpr int32_t kMaxSide = 4096;

// False (with reasons, outPicture untouched) for text that is not JSON, a
// size outside 1 to kMaxSide, an unknown shape type, a missing or non-number
// field, a bad colour, or a gradient direction other than "vertical" or
// "horizontal".
bool Draw(std::string_view json, Picture* outPicture, std::vector<std::string>* outProblems);
// Uncompressed 32-bit TGA, rows top to bottom.
std::string WriteTga(const Picture& picture);
// 8-bit RGBA PNG; empty when libpng fails.
std::string WritePng(const Picture& picture);

} // namespace uiimage
