#pragma once

// Reads a movie's video frames one by one into an engine texture: the first
// frame makes the texture, each later frame is uploaded into it, and the
// texture goes when the stream ends.

#include "AssetReader.h"

#include <cstdint>
#include <memory>

class TavMemoryId;
class TavTexture;
struct TavMovie;

// How the streamer reaches the graphics device (the engine's by default; a
// test may record the calls instead).
struct MovieTextureDevice {
    bool (*makeContextCurrent)() = nullptr;
    // A texture of width x height with `levels` levels in the engine texture
    // format, with the creation flags, under the memory id.
    TavTexture* (*createTexture)(TavMemoryId* memoryId, int32_t width, int32_t height, int32_t levels,
                                 int32_t format, int32_t flags) = nullptr;
    void (*uploadLevel)(TavTexture* texture, const void* pixels, int32_t level) = nullptr;
    void (*destroyTexture)(TavTexture* texture) = nullptr;
};
// TavGraphicsDevice::MakeContextCurrent, TavTexture::Create (flags 0x50: a
// plain sampled texture, usage 0, no multisampling), LockFromBuffer, Destroy.
const MovieTextureDevice& EngineMovieTextureDevice();

class MovieTextureStreamer {
public:
    enum Status : int32_t { kStatusCreated = 0, kStatusReading = 1, kStatusFinished = 2 };
    // The frames' texture: engine format 6, one level, flags 0x50.
    static constexpr int32_t kTextureFormat = 6;
    static constexpr int32_t kTextureFlags = 0x50;

    // The memory id "TAV Movie texture" of the textures it makes.
    static TavMemoryId& GetMemoryId();

    // An asset for the movie file, a reader on it and an output for its
    // first video track in 32-bit BGRA. A file that cannot be opened, or a
    // movie without a video track, leaves no stream: every frame request
    // then finishes the streamer.
    explicit MovieTextureStreamer(const char* path, const MovieTextureDevice& device = EngineMovieTextureDevice());
    // Releases the output and the reader. The record's texture stays with
    // the record (a stream that ended has destroyed it already).
    ~MovieTextureStreamer();
    MovieTextureStreamer(const MovieTextureStreamer&) = delete;
    MovieTextureStreamer& operator=(const MovieTextureStreamer&) = delete;

    // One call per frame the caller wants: starts reading on the first call;
    // the first sample makes the record's texture (its pixels are not
    // uploaded), each later sample is uploaded into level 0; without a
    // sample the texture is destroyed and the slot cleared, and the status
    // becomes finished once the reader has completed, failed or was
    // cancelled. Needs the movie record (TavMovieRef).
    void TextureFromAssetReaderTrack();
    void StopAssetReader();

    int32_t GetStatus() const { return m_eStatus; }
    bool HasStream() const { return m_trackOut != nullptr; }
    double GetTime() const { return m_dTime; }
    void SetTavMovieRef(TavMovie* movie) { m_TavMovieRef = movie; }
    TavMovie* GetTavMovieRef() const { return m_TavMovieRef; }
    platform::movie::AssetReader* GetAvReader() const { return m_avReader.get(); }

private:
    MovieTextureDevice m_device;
    double m_dTime = 0;
    std::unique_ptr<platform::movie::AssetReader> m_avReader;
    std::unique_ptr<platform::movie::TrackOutput> m_trackOut;
    int32_t m_eStatus = kStatusCreated;
    TavMovie* m_TavMovieRef = nullptr;
};
