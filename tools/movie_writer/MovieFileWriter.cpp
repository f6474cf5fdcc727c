/*
 * Turns a movie spec into a byte image, a 32-byte header followed by the raw frames, and puts it
 * on disk. The byte builder does all the validation and hands over its result only at the end, so
 * the file writer calls it first and creates nothing for a bad spec. The pattern maker supplies
 * specs with predictable pixels and checks nothing itself.
 */
#include "MovieFileWriter.h"

#include "MovieFile.h"

#include <cstdio>
#include <cstring>

namespace moviewriter {

namespace {
// Appends the low byte first whatever the host's byte order: 25000 (0x61A8) becomes A8 61 00 00.
void Put32(std::vector<uint8_t>& v, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        v.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
}  // namespace

bool WriteMovieBytes(const MovieSpec& spec, std::vector<uint8_t>* outBytes, std::string* outError)
{
    // Returns false so a check can report and leave in one statement; a null outError just drops
    // the reason.
    auto fail = [&](const std::string& why) {
        if (outError)
            *outError = why;
        return false;
    };
    using namespace platform::movie;
    if (spec.width < 1 || spec.height < 1 || spec.width > kMaxMovieSide || spec.height > kMaxMovieSide)
        return fail("frame size out of range");
    if (spec.frameRateMilli < 1 || spec.frameRateMilli > kMaxFrameRate)
        return fail("frame rate out of range");
    if (spec.videoTracks > 1 || spec.frames.size() > kMaxMovieFrames || (spec.videoTracks == 0 && !spec.frames.empty()))
        return fail("track or frame count out of range");
    // Starting from size_t keeps the product from being worked out in 32 bits. A 3 x 2 frame gives
    // 24 bytes.
    const size_t frameBytes = size_t{spec.width} * spec.height * 4;
    for (size_t i = 0; i < spec.frames.size(); ++i)
        if (spec.frames[i].size() != frameBytes)
            return fail("frame " + std::to_string(i) + " has " + std::to_string(spec.frames[i].size()) +
                        " bytes, not " + std::to_string(frameBytes));
    std::vector<uint8_t> out;
    out.reserve(kMovieHeaderBytes + frameBytes * spec.frames.size());
    // The magic and seven 32-bit fields make 4 + 28 = 32 bytes. Order fixes the offsets: width at
    // 8, height at 12, rate at 16, frame count at 20, tracks at 24.
    out.insert(out.end(), kMovieMagic, kMovieMagic + 4);
    Put32(out, kMovieVersion);
    Put32(out, spec.width);
    Put32(out, spec.height);
    Put32(out, spec.frameRateMilli);
    Put32(out, static_cast<uint32_t>(spec.frames.size()));
    Put32(out, spec.videoTracks);
    Put32(out, 0);
    for (const auto& frame : spec.frames)
        out.insert(out.end(), frame.begin(), frame.end());
    *outBytes = std::move(out);
    return true;
}

bool WriteMovieFile(const std::string& path, const MovieSpec& spec, std::string* outError)
{
    std::vector<uint8_t> bytes;
    if (!WriteMovieBytes(spec, &bytes, outError))
        return false;
    const std::string temporary = path + ".writing";
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands left of && so the file is closed even after a short write, and a failed final
    // flush also counts as failure.
    if (f)
        ok = std::fclose(f) == 0 && ok;
    if (ok)
        ok = std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        // Reached after a failed open, write, close or rename; the target has not been replaced in
        // any of these cases.
        std::remove(temporary.c_str());
        if (outError)
            *outError = path + ": cannot write the movie file";
    }
    return ok;
}

// Colours keep only the low 8 bits, so x = 256 gives green 0 again. Zero frames still leaves the
// track count at its default of 1.
MovieSpec PatternMovie(uint32_t width, uint32_t height, uint32_t frames, uint32_t frameRateMilli)
{
    MovieSpec spec;
    spec.width = width;
    spec.height = height;
    spec.frameRateMilli = frameRateMilli;
    for (uint32_t i = 0; i < frames; ++i) {
        std::vector<uint8_t> frame(size_t{width} * height * 4);
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x) {
                uint8_t* p = frame.data() + (size_t{y} * width + x) * 4;
                p[0] = static_cast<uint8_t>(i);
                p[1] = static_cast<uint8_t>(x);
                p[2] = static_cast<uint8_t>(y);
                p[3] = 255;
            }
        spec.frames.push_back(std::move(frame));
    }
    return spec;
}

}  // namespace moviewriter
