/*
 * Decodes the fixed movie header and accepts it only if every field is in range and the file size
 * is exactly what the fields imply. Later frame reads rely on these limits for their offsets and
 * divisions.
 */
#include "MovieFile.h"

#include <cstring>

namespace platform::movie {

namespace {
uint32_t Word(const uint8_t* p)
{
    // Built byte by byte, so neither alignment nor the machine's byte order matters: 80 02 00 00
    // gives 0x280, which is 640.
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
}  // namespace

// For example, 2 x 2 pixels and 3 frames need a file of 32 + 16 * 3 = 80 bytes; 79 or 81 is
// refused.
bool ParseMovieHeader(std::span<const uint8_t> header, uint64_t fileSize, MovieFileInfo* outInfo,
                      std::string* outError)
{
    auto fail = [&](const char* why) {
        if (outError)
            *outError = why;
        return false;
    };
    // Must come first: the reads below reach byte 31.
    if (header.size() < kMovieHeaderBytes || fileSize < kMovieHeaderBytes)
        return fail("shorter than the movie header");
    const uint8_t* h = header.data();
    if (std::memcmp(h, kMovieMagic, 4) != 0)
        return fail("not a movie file");
    if (Word(h + 4) != kMovieVersion)
        return fail("unknown movie file version");
    // Filled locally and copied out at the end, so a refusal leaves the caller's struct as it was.
    MovieFileInfo info;
    info.width = Word(h + 8);
    info.height = Word(h + 12);
    info.frameRateMilli = Word(h + 16);
    info.frameCount = Word(h + 20);
    info.videoTracks = Word(h + 24);
    if (info.width < 1 || info.height < 1 || info.width > kMaxMovieSide || info.height > kMaxMovieSide)
        return fail("frame size out of range");
    if (info.frameRateMilli < 1 || info.frameRateMilli > kMaxFrameRate)
        return fail("frame rate out of range");
    if (info.videoTracks > 1 || info.frameCount > kMaxMovieFrames || (info.videoTracks == 0 && info.frameCount != 0))
        return fail("track or frame count out of range");
    if (Word(h + 28) != 0)
        return fail("reserved field not 0");
    // At most 2^20 frames of 2^26 bytes: the product fits in 64 bits.
    if (fileSize != kMovieHeaderBytes + info.FrameBytes() * info.frameCount)
        return fail("file size does not match the frames");
    *outInfo = info;
    return true;
}

}  // namespace platform::movie
