#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::gl {

// Pixels read back from GL: 8-bit RGBA, the top row first.
struct PixelImage
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    // Red in the lowest byte, alpha in the highest; 0 outside the image.
    uint32_t PixelAt(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return 0;
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
        return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
    }
};

} // namespace platform::gl
