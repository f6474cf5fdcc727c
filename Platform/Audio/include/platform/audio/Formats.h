#pragma once

// The kit's file formats, read from outside data and checked before use.
//
// Bank ("SBNK", little-endian), the container of a wave bank file:
//   0  char[4] "SBNK"      4  u32 version (1)
//   8  u32 entry count     12 u32 reserved (0)
//   16 entries, 64 bytes each:
//      0 char[32] name (NUL-terminated, not empty, unique in the bank)
//      32 u32 offset   36 u32 size    (the sample's bytes in the file)
//      40 u16 codec (0 WAV file, 1 Ogg Vorbis stream)   42 u16 channels (1-2)
//      44 u32 rate (8000-192000)   48 u32 frames (>= 1)
//      52 u32 loop start   56 u32 loop end (start < end <= frames)   60 u32 reserved
//   then the sample bytes. Every entry's bytes lie after the table and
//   inside the file. A WAV entry is a whole RIFF WAV file whose format must
//   agree with the entry.
//
// WAV: RIFF/WAVE with "fmt " (PCM 8/16/24-bit or 32-bit float, format tag 1,
// 3 or 0xFFFE extensible with one of those) and "data"; every chunk inside
// the RIFF size and the file.

#include "platform/audio/Audio.h"

#include <cstddef>
#include <cstdint>

namespace platform::audio {

inline constexpr char kBankMagic[4] = {'S', 'B', 'N', 'K'};
inline constexpr uint32_t kBankVersion = 1;
inline constexpr uint32_t kBankHeaderSize = 16;
inline constexpr uint32_t kBankEntrySize = 64;
inline constexpr uint32_t kMaxBankEntries = 4096;
inline constexpr uint32_t kBankNameCapacity = 32;

enum class Codec : uint16_t { Wav = 0, OggVorbis = 1 };

struct BankEntry {
    char name[kBankNameCapacity] = {};
    uint32_t offset = 0;
    uint32_t size = 0;
    Codec codec = Codec::Wav;
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint32_t frames = 0;
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;
};

// Checks the header and that the entry table fits in `available` bytes;
// fileSize is the whole file's size (entries are checked against it).
Result ReadBankHeader(const uint8_t* data, size_t available, uint32_t* outCount, char* error,
                      size_t errorCapacity);
// Reads and checks entry `index` (the header must have been read from the
// same bytes) against the file size.
Result ReadBankEntry(const uint8_t* data, size_t available, size_t fileSize, uint32_t index, BankEntry* out,
                     char* error, size_t errorCapacity);

struct WavInfo {
    uint16_t format = 0;  // 1 integer PCM, 3 float
    uint16_t channels = 0;
    uint16_t bits = 0;
    uint16_t bytesPerFrame = 0;
    uint32_t rate = 0;
    uint32_t frames = 0;
    uint32_t dataOffset = 0;  // from the start of the WAV bytes
    uint32_t dataSize = 0;
};

// Reads a WAV file's header from its first `available` bytes; the data chunk
// must lie inside totalSize (the whole file's size, >= available).
Result ReadWav(const uint8_t* data, size_t available, size_t totalSize, WavInfo* out, char* error,
               size_t errorCapacity);

// Converts frames of a WAV's sample data to float (-1..1), channel-interleaved.
void ConvertWavFrames(const WavInfo& info, const uint8_t* frames, uint32_t count, float* out);

}  // namespace platform::audio
