/*
 * Pulls decoded video frames from an asset reader and puts them in the texture slot of the movie
 * record, one sample per call. The constructor opens the file and connects reader and output,
 * while reading itself starts with the first frame request. Graphics work goes through a table of
 * function pointers, by default the engine's.
 */
#include "Movie/MovieTextureStreamer.h"

#include "Movie/TavMovie.h"
#include "TavGraphicsDevice.h"
#include "TavMemory.h"
#include "TavTexture.h"

namespace {

TavMemoryId g_movieTextureId("TAV Movie texture");

bool EngineMakeCurrent()
{
    return TavGraphicsDevice::MakeContextCurrent();
}

TavTexture* EngineCreate(TavMemoryId* memoryId, int32_t width, int32_t height, int32_t levels, int32_t format,
                         int32_t)
{
    // The creation flags ask for a plain sampled texture: usage 0, no
    // multisampling.
    return TavTexture::Create(memoryId, "TAV Movie texture", width, height, levels, format, 0, 0);
}

void EngineUpload(TavTexture* texture, const void* pixels, int32_t level)
{
    texture->LockFromBuffer(pixels, level);
}

}  // namespace

const MovieTextureDevice& EngineMovieTextureDevice()
{
    static const MovieTextureDevice device{&EngineMakeCurrent, &EngineCreate, &EngineUpload, &TavTexture::Destroy};
    return device;
}

TavMemoryId& MovieTextureStreamer::GetMemoryId()
{
    return g_movieTextureId;
}

MovieTextureStreamer::MovieTextureStreamer(const char* path, const MovieTextureDevice& device) : m_device(device)
{
    using namespace platform::movie;
    std::shared_ptr<Asset> asset = Asset::Open(path ? path : "");
    if (!asset)
        return;
    m_avReader = std::make_unique<AssetReader>(asset);
    // The output is attached here because it has to be in place before StartReading.
    m_trackOut = TrackOutput::ForFirstVideoTrack(asset, kPixelFormat32BGRA);
    if (m_trackOut)
        m_avReader->AddOutput(*m_trackOut);
}

MovieTextureStreamer::~MovieTextureStreamer()
{
    // The output goes before the reader it was added to, the same order the member declarations
    // would give.
    m_trackOut.reset();
    m_avReader.reset();
}

void MovieTextureStreamer::TextureFromAssetReaderTrack()
{
    using platform::movie::ReaderStatus;
    if (!m_avReader || !m_trackOut || !m_TavMovieRef) {
        m_eStatus = kStatusFinished;
        return;
    }
    // Normal end of stream, seen one call late. With three frames, call 1 creates the texture,
    // calls 2 and 3 upload, call 4 finds no sample and destroys it, and call 5 reports finished if
    // the reader has completed.
    if (m_avReader->Status() == ReaderStatus::Completed) {
        m_eStatus = kStatusFinished;
        return;
    }
    if (m_avReader->Status() != ReaderStatus::Reading) {
        m_avReader->StartReading();
        m_eStatus = kStatusReading;
    }
    std::unique_ptr<platform::movie::SampleBuffer> sample = m_trackOut->CopyNextSampleBuffer();
    if (sample) {
        platform::movie::PixelBuffer& pixels = sample->ImageBuffer();
        pixels.LockBaseAddress();
        if (!m_TavMovieRef->texture) {
            m_device.makeContextCurrent();
            // The first sample fixes the size, and uploads pass no dimensions, so later frames
            // must match it. If creation returns null, the next sample tries again.
            m_TavMovieRef->texture = m_device.createTexture(&GetMemoryId(), pixels.Width(), pixels.Height(), 1,
                                                            kTextureFormat, kTextureFlags);
        } else {
            m_device.uploadLevel(m_TavMovieRef->texture, pixels.BaseAddress(), 0);
        }
        pixels.UnlockBaseAddress();
        m_trackOut->ReleaseSampleBuffer(std::move(sample));
        return;
    }
    if (m_TavMovieRef->texture) {
        m_device.destroyTexture(m_TavMovieRef->texture);
        m_TavMovieRef->texture = nullptr;
    }
    if (m_avReader->Status() == ReaderStatus::Failed || m_avReader->Status() == ReaderStatus::Cancelled)
        m_eStatus = kStatusFinished;
}

// Cancels the reader only; status and texture stay as they are until the next frame request.
void MovieTextureStreamer::StopAssetReader()
{
    if (m_avReader)
        m_avReader->CancelReading();
}
