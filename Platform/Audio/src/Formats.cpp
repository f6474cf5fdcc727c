/*
 * Decodes two little-endian containers from raw bytes, SBNK banks and RIFF WAVE files, without
 * keeping state between calls. For a bank, ReadBankHeader checks the header and yields the entry
 * count, and ReadBankEntry then turns one table index into a checked BankEntry. For a WAV, ReadWav
 * walks the chunks to find the format and the sample bytes, and ConvertWavFrames later uses that
 * WavInfo to turn frames into floats. The readers write their output after the last check has
 * passed, so refused input leaves the caller's record untouched.
 */
#include "platform/audio/Formats.h"

#include "internal/Util.h"

#include <cstring>

namespace platform::audio {

namespace {

// Built byte by byte, so neither the host's byte order nor the alignment of p matters: bytes 44 AC
// (hex) give 0xAC44, which is 44100.
uint16_t readU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

// Needs the header and the whole entry table within the available bytes; the sample data may still
// be absent.
Result ReadBankHeader(const uint8_t* data, size_t available, uint32_t* outCount, char* error,
                      size_t errorCapacity)
{
    if (!data || available < kBankHeaderSize)
        return Fail(error, errorCapacity, "bank: shorter than its 16-byte header");
    if (std::memcmp(data, kBankMagic, 4) != 0)
        return Fail(error, errorCapacity, "bank: not an SBNK bank");
    if (ReadU32(data + 4) != kBankVersion)
        return Fail(error, errorCapacity, "bank: unknown version %u", ReadU32(data + 4));
    const uint32_t count = ReadU32(data + 8);
    if (count > kMaxBankEntries)
        return Fail(error, errorCapacity, "bank: %u entries (at most %u)", count, kMaxBankEntries);
    if (ReadU32(data + 12) != 0)
        return Fail(error, errorCapacity, "bank: reserved header field is not 0");
    // The product is formed in 64 bits so that a large count cannot wrap and slip under the limit.
    if (kBankHeaderSize + static_cast<uint64_t>(count) * kBankEntrySize > available)
        return Fail(error, errorCapacity, "bank: entry table of %u entries runs past the end", count);
    *outCount = count;
    return Result::Ok;
}

// Call this after ReadBankHeader has accepted the same bytes: the entry count is read again from
// the header here, without a check on data or the magic. available bounds the table bytes in
// memory, while fileSize bounds the sample bytes, which need not be loaded.
Result ReadBankEntry(const uint8_t* data, size_t available, size_t fileSize, uint32_t index, BankEntry* out,
                     char* error, size_t errorCapacity)
{
    const uint64_t at = kBankHeaderSize + static_cast<uint64_t>(index) * kBankEntrySize;
    if (at + kBankEntrySize > available)
        return Fail(error, errorCapacity, "bank: entry %u runs past the end", index);
    const uint8_t* e = data + at;
    BankEntry entry;
    // This check comes first because the later messages print the name with %s, which needs a
    // terminator inside the field.
    if (!std::memchr(e, 0, kBankNameCapacity) || e[0] == 0)
        return Fail(error, errorCapacity, "bank: entry %u has an empty or unterminated name", index);
    std::memcpy(entry.name, e, kBankNameCapacity);
    entry.offset = ReadU32(e + 32);
    entry.size = ReadU32(e + 36);
    const uint16_t codec = readU16(e + 40);
    entry.channels = readU16(e + 42);
    entry.rate = ReadU32(e + 44);
    entry.frames = ReadU32(e + 48);
    entry.loopStart = ReadU32(e + 52);
    entry.loopEnd = ReadU32(e + 56);
    const uint32_t count = ReadU32(data + 8);
    // End of the whole table, not of this entry, so that sample bytes cannot overlap any entry.
    const uint64_t tableEnd = kBankHeaderSize + static_cast<uint64_t>(count) * kBankEntrySize;
    if (codec > 1)
        return Fail(error, errorCapacity, "bank: entry '%s' has unknown codec %u", entry.name, codec);
    entry.codec = static_cast<Codec>(codec);
    if (entry.channels < 1 || entry.channels > 2)
        return Fail(error, errorCapacity, "bank: entry '%s' has %u channels (1 or 2)", entry.name, entry.channels);
    if (entry.rate < 8000 || entry.rate > 192000)
        return Fail(error, errorCapacity, "bank: entry '%s' has rate %u", entry.name, entry.rate);
    if (entry.frames == 0)
        return Fail(error, errorCapacity, "bank: entry '%s' has no frames", entry.name);
    // The loop end may equal the frame count: with 1000 frames, 0..1000 passes, while 500..500 is
    // refused as empty.
    if (!(entry.loopStart < entry.loopEnd && entry.loopEnd <= entry.frames))
        return Fail(error, errorCapacity, "bank: entry '%s' has loop %u..%u outside 0..%u", entry.name,
                    entry.loopStart, entry.loopEnd, entry.frames);
    // Offset and size are added in 64 bits; in 32 bits, 0xFFFFFFF0 + 0x20 would wrap to 0x10 and
    // pass.
    if (entry.size == 0 || entry.offset < tableEnd ||
        static_cast<uint64_t>(entry.offset) + entry.size > fileSize)
        return Fail(error, errorCapacity, "bank: entry '%s' bytes %u+%u lie outside the bank's %zu bytes",
                    entry.name, entry.offset, entry.size, fileSize);
    *out = entry;
    return Result::Ok;
}

// Parses from a prefix: data holds the first available bytes of a file of totalSize bytes. Chunk
// headers and the fmt body must lie in that prefix, but the sample bytes need only lie inside the
// RIFF size.
Result ReadWav(const uint8_t* data, size_t available, size_t totalSize, WavInfo* out, char* error,
               size_t errorCapacity)
{
    if (!data || available < 12 || totalSize < available)
        return Fail(error, errorCapacity, "wav: shorter than a RIFF header");
    if (std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return Fail(error, errorCapacity, "wav: not a RIFF WAVE file");
    // The size field does not count the first 8 bytes: a field of 1036 ends at 1044. Bytes after
    // that end are ignored.
    const uint64_t riffEnd = 8 + static_cast<uint64_t>(ReadU32(data + 4));
    if (riffEnd > totalSize)
        return Fail(error, errorCapacity, "wav: RIFF size %llu runs past the file's %zu bytes",
                    static_cast<unsigned long long>(riffEnd), totalSize);
    WavInfo info;
    bool haveFormat = false;
    uint64_t at = 12;
    while (true) {
        // Running off the RIFF end means that a chunk is missing, whereas the next check means
        // that the prefix is too short to go on.
        if (at + 8 > riffEnd)
            return Fail(error, errorCapacity, haveFormat ? "wav: no data chunk" : "wav: no fmt chunk");
        if (at + 8 > available)
            return Fail(error, errorCapacity, "wav: chunk header at %llu is not available",
                        static_cast<unsigned long long>(at));
        const uint8_t* chunk = data + at;
        const uint32_t size = ReadU32(chunk + 4);
        const uint64_t body = at + 8;
        if (body + size > riffEnd)
            return Fail(error, errorCapacity, "wav: chunk '%.4s' runs past the RIFF end", reinterpret_cast<const char*>(chunk));
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16 || body + size > available)
                return Fail(error, errorCapacity, "wav: fmt chunk of %u bytes is too short or not available", size);
            const uint8_t* f = data + body;
            uint16_t tag = readU16(f);
            info.channels = readU16(f + 2);
            info.rate = ReadU32(f + 4);
            info.bytesPerFrame = readU16(f + 12);
            info.bits = readU16(f + 14);
            // In an extensible fmt chunk the real tag is the first two bytes of the sub-format at
            // offset 24, so it replaces the marker before the format is judged.
            if (tag == 0xFFFE) {
                if (size < 40)
                    return Fail(error, errorCapacity, "wav: extensible fmt chunk is too short");
                tag = readU16(f + 24);
            }
            const bool pcm = tag == 1 && (info.bits == 8 || info.bits == 16 || info.bits == 24);
            const bool flt = tag == 3 && info.bits == 32;
            if (!pcm && !flt)
                return Fail(error, errorCapacity, "wav: unsupported format %u with %u bits", tag, info.bits);
            info.format = tag;
            if (info.channels < 1 || info.channels > 2)
                return Fail(error, errorCapacity, "wav: %u channels (1 or 2)", info.channels);
            if (info.rate < 8000 || info.rate > 192000)
                return Fail(error, errorCapacity, "wav: rate %u", info.rate);
            // Stereo at 24 bits must give 2 * (24 / 8) = 6. Passing this also proves bytesPerFrame
            // is not zero, which the division in the data branch relies on.
            if (info.bytesPerFrame != info.channels * (info.bits / 8))
                return Fail(error, errorCapacity, "wav: block align %u disagrees with the format", info.bytesPerFrame);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat)
                return Fail(error, errorCapacity, "wav: data chunk before the fmt chunk");
            if (size % info.bytesPerFrame != 0 || size == 0)
                return Fail(error, errorCapacity, "wav: data size %u is not a whole number of frames", size);
            info.dataOffset = static_cast<uint32_t>(body);
            info.dataSize = size;
            info.frames = size / info.bytesPerFrame;
            *out = info;
            return Result::Ok;
        }
        // Chunks are padded to an even length: a 5-byte body at 44 puts the next header at 44 + 5
        // + 1 = 50.
        at = body + size + (size & 1);
    }
}

// Expects an info accepted by ReadWav; out must hold count * channels floats, and channels stay
// interleaved.
void ConvertWavFrames(const WavInfo& info, const uint8_t* frames, uint32_t count, float* out)
{
    const uint32_t n = count * info.channels;
    switch (info.bits) {
    case 8:
        // 8-bit samples are unsigned with silence at 128: 0 becomes -1, 128 becomes 0 and 255
        // becomes 0.9921875.
        for (uint32_t i = 0; i < n; ++i)
            out[i] = (static_cast<float>(frames[i]) - 128.0f) * (1.0f / 128.0f);
        break;
    case 16:
        for (uint32_t i = 0; i < n; ++i)
            out[i] = static_cast<float>(static_cast<int16_t>(readU16(frames + 2 * i))) * (1.0f / 32768.0f);
        break;
    case 24:
        for (uint32_t i = 0; i < n; ++i) {
            const uint8_t* p = frames + 3 * i;
            // The three bytes fill the top of the word, so the shift back down extends the sign:
            // FF FF FF gives 0xFFFFFF00, then -1.
            int32_t v = static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
                                             static_cast<uint32_t>(p[2]) << 24) >> 8;
            out[i] = static_cast<float>(v) * (1.0f / 8388608.0f);
        }
        break;
    default:
        for (uint32_t i = 0; i < n; ++i) {
            float v;
            std::memcpy(&v, frames + 4 * i, 4);
            // ReadWav admits 32 bits just for floats. NaN is the one value unequal to itself and
            // becomes silence; the rest is clamped to -1..1, infinities included.
            out[i] = (v == v) ? (v > 1.0f ? 1.0f : (v < -1.0f ? -1.0f : v)) : 0.0f;
        }
        break;
    }
}

}  // namespace platform::audio
