#pragma once

// Writes movie files: the header and raw 32-bit BGRA frames, every size
// checked before a byte is written.

#include <cstdint>
#include <string>
#include <vector>

namespace moviewriter {

struct MovieSpec {
    uint32_t width = 0, height = 0;
    uint32_t frameRateMilli = 30'000;  // thousandths of a frame per second
    uint32_t videoTracks = 1;          // 0: a movie without video (no frames)
    // Each frame width x height x 4 bytes: blue, green, red, alpha, rows top first.
    std::vector<std::vector<uint8_t>> frames;
};

// The file's bytes; false with a reason when a field is out of range or a
// frame has the wrong size.
bool WriteMovieBytes(const MovieSpec& spec, std::vector<uint8_t>* outBytes, std::string* outError);
// Writes the file whole (a temporary file renamed over the path); false with
// a reason, and the path untouched, on any failure.
bool WriteMovieFile(const std::string& path, const MovieSpec& spec, std::string* outError);

// width x height x frames of a test pattern: frame i has blue = i, green =
// x, red = y, alpha 255.
MovieSpec PatternMovie(uint32_t width, uint32_t height, uint32_t frames, uint32_t frameRateMilli = 30'000);

}  // namespace moviewriter
