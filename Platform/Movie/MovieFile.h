#pragma once

// Our movie file: a 32-byte header, then the frames, raw.
//
//   0  "TMOV"
//   4  u32 version (1)
//   8  u32 width, 12 u32 height (1..kMaxMovieSide)
//  16  u32 frame rate in thousandths of a frame per second (1..kMaxFrameRate)
//  20  u32 frame count (0..kMaxMovieFrames)
//  24  u32 video track count (0 or 1; with 0 the frame count is 0)
//  28  u32 reserved (0)
//  32  frame count frames of width x height pixels, 4 bytes each in the
//      order blue, green, red, alpha, rows top first
//
// All numbers little-endian. The file holds exactly the header and its
// frames.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace platform::movie {

inline constexpr char kMovieMagic[4] = {'T', 'M', 'O', 'V'};
inline constexpr uint32_t kMovieVersion = 1;
inline constexpr size_t kMovieHeaderBytes = 32;
inline constexpr uint32_t kMaxMovieSide = 4096;
inline constexpr uint32_t kMaxFrameRate = 240'000;  // 240 frames per second
inline constexpr uint32_t kMaxMovieFrames = 1u << 20;

struct MovieFileInfo {
    uint32_t width = 0, height = 0;
    uint32_t frameRateMilli = 0;
    uint32_t frameCount = 0;
    uint32_t videoTracks = 0;

    uint64_t FrameBytes() const { return uint64_t{width} * height * 4; }
    double FramesPerSecond() const { return frameRateMilli / 1000.0; }
    double DurationSeconds() const { return frameRateMilli ? frameCount / FramesPerSecond() : 0.0; }
};

// Checks the header against the rules above and the file's size; false with
// a reason (and outInfo untouched) when anything is off.
bool ParseMovieHeader(std::span<const uint8_t> header, uint64_t fileSize, MovieFileInfo* outInfo,
                      std::string* outError);

}  // namespace platform::movie
