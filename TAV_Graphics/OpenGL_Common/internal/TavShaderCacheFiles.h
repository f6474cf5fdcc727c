#pragma once

// Private to TavGraphicsGL: its own sources, tests and testing target only.
#ifndef TAV_INTERNALS_TavGraphicsGL
#error "an internal header of TavGraphicsGL: include its public headers instead"
#endif

// The shader caches' files under "CACHE:/ShaderCache", read strictly: a
// file that is not exactly the shape these writers produce is refused as a
// whole (the caller then starts that cache empty and rebuilds it).
//
//   version                        20 bytes, little-endian: int32 format 1,
//                                  float64 build version, float64 OS version
//   ShaderPreprocessedCache.dict   {"<32 hex key>": "<32 hex digest>", ...}
//   ShaderAttributesCache.dict     {"<32 hex key>": {"<attribute>": 1, ...}, ...}
//   <32 hex key>.program           a linked program as the GL gave it: uint32
//                                  binary format, uint32 byte count n (at least
//                                  1), then the n bytes and nothing after
//
// Hex is lower case; attribute names are GLSL identifiers of at most 255
// characters.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tavshadercache {

constexpr size_t kVersionFileBytes = 20;
// Larger cache files are refused unread.
constexpr size_t kMaxCacheFileBytes = 16u << 20;

struct Version {
    int32_t format = 1;
    double build = 0.0;
    double os = 0.0;
    bool operator==(const Version& other) const
    {
        return format == other.format && build == other.build && os == other.os;
    }
};

using DigestMap = std::map<std::string, std::string>;
using AttributeMap = std::map<std::string, std::vector<std::string>>;

std::vector<uint8_t> WriteVersion(const Version& version);
// False when shorter than 20 bytes.
bool ReadVersion(const uint8_t* data, size_t size, Version& outVersion);

std::string WriteDigests(const DigestMap& digests);
std::string WriteAttributes(const AttributeMap& attributes);
// False (out cleared, reason set) for anything but the exact shapes above.
bool ReadDigests(const char* text, size_t size, DigestMap& outDigests, const char** outReason);
bool ReadAttributes(const char* text, size_t size, AttributeMap& outAttributes, const char** outReason);

// A program's binary (GL_OES_get_program_binary) in its cache file.
struct ProgramBinary {
    uint32_t format = 0;
    std::vector<uint8_t> bytes;
};
std::vector<uint8_t> WriteProgramBinary(const ProgramBinary& binary);
// False (out emptied) for anything but the exact shape above.
bool ReadProgramBinary(const uint8_t* data, size_t size, ProgramBinary& outBinary);
std::string ProgramBinaryFileName(const std::string& key);

bool IsHexKey(const std::string& text);
bool IsAttributeName(const std::string& text);
std::string ToHex(const uint8_t* bytes, size_t count);
// 16 bytes from 32 lower-case hex digits.
bool FromHex(const std::string& text, uint8_t out[16]);

} // namespace tavshadercache
