#pragma once

// Conversion of RGBA 8888 pixels to the smaller texture formats: 2 (RGB
// 888), 10 (luminance), 11 (alpha), 12 (luminance and alpha), 14 (RGB 565),
// 15 (RGBA 5551) and 18 (RGBA 4444). 16-bit results are native-endian
// words, as GL reads them.

#include <cstddef>
#include <cstdint>

// Bytes per pixel of a conversion result; 0 for a format outside the table.
int32_t TavConvertedBytesPerPixel(int32_t format);

// Converts width x height pixels (source rows of sourcePitch bytes) into
// tightly packed rows at output (width x bytes per pixel each). False, with
// nothing written, for a format outside the table.
bool TavConvertImageFormat(int32_t format, const uint8_t* rgba, int32_t width, int32_t height,
                           int32_t sourcePitch, uint8_t* output);
