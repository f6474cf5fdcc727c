#pragma once

// Reading a movie's frames one by one: an asset over a movie file, an
// output for its first video track that hands out 32-bit BGRA pixel
// buffers, and the reader that drives it.

#include "MovieFile.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace platform::movie {

// The only pixel format outputs give: 32-bit blue, green, red, alpha.
inline constexpr uint32_t kPixelFormat32BGRA = 0x42475241;  // 'BGRA'

class Asset {
public:
    // A movie file on disk, its header checked; null with a reason when it
    // cannot be opened or is not a valid movie file.
    static std::shared_ptr<Asset> Open(const std::string& path, std::string* outError = nullptr);
    // The same over bytes in memory.
    static std::shared_ptr<Asset> FromBytes(std::string bytes, std::string* outError = nullptr);
    ~Asset();
    Asset(const Asset&) = delete;
    Asset& operator=(const Asset&) = delete;

    const MovieFileInfo& Info() const { return m_info; }
    bool HasVideoTrack() const { return m_info.videoTracks > 0; }
    // Frame `index` into out (FrameBytes() bytes); false when it cannot be
    // read (the file changed under us, or an I/O error).
    bool ReadFrame(uint32_t index, uint8_t* out) const;

private:
    Asset() = default;
    MovieFileInfo m_info;
    std::FILE* m_file = nullptr;
    std::string m_bytes;
};

// One frame's pixels. The base address is only there while locked.
class PixelBuffer {
public:
    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    int32_t BytesPerRow() const { return m_width * 4; }
    uint32_t PixelFormat() const { return kPixelFormat32BGRA; }
    void LockBaseAddress() { ++m_locks; }
    void UnlockBaseAddress() { m_locks -= m_locks > 0; }
    // Null while not locked.
    const uint8_t* BaseAddress() const { return m_locks ? m_pixels.data() : nullptr; }

private:
    friend class TrackOutput;
    int32_t m_width = 0, m_height = 0, m_locks = 0;
    std::vector<uint8_t> m_pixels;
};

class SampleBuffer {
public:
    PixelBuffer& ImageBuffer() { return m_image; }
    double PresentationTime() const { return m_time; }

private:
    friend class TrackOutput;
    PixelBuffer m_image;
    double m_time = 0;
};

class AssetReader;

class TrackOutput {
public:
    // An output for the asset's first video track in the pixel format; null
    // when the asset has no video track or the format is not 32-bit BGRA.
    static std::unique_ptr<TrackOutput> ForFirstVideoTrack(std::shared_ptr<Asset> asset, uint32_t pixelFormat);
    // The next frame while its reader is reading; null at the end (the reader
    // then completes), on a read error (the reader fails), or when the reader
    // is not reading.
    std::unique_ptr<SampleBuffer> CopyNextSampleBuffer();
    // Hands a sample back once its pixels are used: the next copy reuses
    // its memory, so a steady stream allocates nothing per frame.
    void ReleaseSampleBuffer(std::unique_ptr<SampleBuffer> sample);
    ~TrackOutput();
    TrackOutput(const TrackOutput&) = delete;
    TrackOutput& operator=(const TrackOutput&) = delete;

private:
    friend class AssetReader;
    TrackOutput() = default;
    std::shared_ptr<Asset> m_asset;
    AssetReader* m_reader = nullptr;
    uint32_t m_next = 0;
    std::unique_ptr<SampleBuffer> m_spare;
};

enum class ReaderStatus : int32_t { Unknown = 0, Reading = 1, Completed = 2, Failed = 3, Cancelled = 4 };

class AssetReader {
public:
    explicit AssetReader(std::shared_ptr<Asset> asset) : m_asset(std::move(asset)) {}
    ~AssetReader();
    // The output must be for this reader's asset and outlive the reader's
    // reading; false when it is not, or reading has started.
    bool AddOutput(TrackOutput& output);
    // Reading starts once; false when it already started or no output was
    // added (the reader then fails).
    bool StartReading();
    void CancelReading();
    ReaderStatus Status() const { return m_status; }

private:
    friend class TrackOutput;
    std::shared_ptr<Asset> m_asset;
    std::vector<TrackOutput*> m_outputs;
    ReaderStatus m_status = ReaderStatus::Unknown;
};

}  // namespace platform::movie
