/*
 * Serves a movie's frames in order from a file or from memory. An Asset checks the header and
 * fetches a frame by index; a TrackOutput counts through the frames and fills sample buffers; an
 * AssetReader holds the status that lets its outputs read. An output must be added before
 * StartReading, and reading a frame can itself move the reader to Completed or Failed. Reader and
 * output point at each other, and each destructor clears the other's pointer.
 */
#include "AssetReader.h"

#include <cstdio>
#include <cstring>

namespace platform::movie {

std::shared_ptr<Asset> Asset::Open(const std::string& path, std::string* outError)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        if (outError)
            *outError = path + ": cannot open the movie file";
        return nullptr;
    }
    // Frames are read whole and once: a buffer would only hold stale bytes.
    std::setvbuf(f, nullptr, _IONBF, 0);
    uint8_t header[kMovieHeaderBytes] = {};
    // A short file gives fewer than 32 bytes; the span below is cut to that count, so the parser
    // refuses it.
    const size_t got = std::fread(header, 1, sizeof header, f);
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0)
        size = std::ftell(f);
    std::shared_ptr<Asset> asset(new Asset());
    std::string why;
    // The size is tested first, so the -1 of a failed seek is not cast to a huge unsigned number.
    // In that case the parser has not run and why is empty, hence the general message below.
    if (size < 0 || !ParseMovieHeader(std::span<const uint8_t>(header, got), static_cast<uint64_t>(size),
                                      &asset->m_info, &why)) {
        std::fclose(f);
        if (outError)
            *outError = path + ": " + (why.empty() ? std::string("cannot read the movie file") : why);
        return nullptr;
    }
    // Handed over only after the header passed: until then the failure path closes the file
    // itself, and the destructor must not close it again.
    asset->m_file = f;
    return asset;
}

std::shared_ptr<Asset> Asset::FromBytes(std::string bytes, std::string* outError)
{
    std::shared_ptr<Asset> asset(new Asset());
    const std::span<const uint8_t> all(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    // Parsed before the move below, since the span points into bytes.
    if (!ParseMovieHeader(all, bytes.size(), &asset->m_info, outError))
        return nullptr;
    asset->m_bytes = std::move(bytes);
    return asset;
}

Asset::~Asset()
{
    if (m_file)
        std::fclose(m_file);
}

bool Asset::ReadFrame(uint32_t index, uint8_t* out) const
{
    if (index >= m_info.frameCount)
        return false;
    const uint64_t bytes = m_info.FrameBytes();
    // Frames follow the header without gaps: with 2 x 2 pixels a frame is 16 bytes, so frame 3
    // starts at 32 + 16 * 3 = 80.
    const uint64_t at = kMovieHeaderBytes + bytes * index;
    if (!m_file) {
        if (at + bytes > m_bytes.size())
            return false;
        std::memcpy(out, m_bytes.data() + at, static_cast<size_t>(bytes));
        return true;
    }
    // The seek moves a file position that all users of this Asset share, so calls from several
    // threads need a lock outside.
    return std::fseek(m_file, static_cast<long>(at), SEEK_SET) == 0 &&
           std::fread(out, 1, static_cast<size_t>(bytes), m_file) == bytes;
}

std::unique_ptr<TrackOutput> TrackOutput::ForFirstVideoTrack(std::shared_ptr<Asset> asset, uint32_t pixelFormat)
{
    if (!asset || !asset->HasVideoTrack() || pixelFormat != kPixelFormat32BGRA)
        return nullptr;
    std::unique_ptr<TrackOutput> output(new TrackOutput());
    output->m_asset = std::move(asset);
    return output;
}

TrackOutput::~TrackOutput()
{
    if (m_reader)
        std::erase(m_reader->m_outputs, this);
}

std::unique_ptr<SampleBuffer> TrackOutput::CopyNextSampleBuffer()
{
    if (!m_reader || m_reader->m_status != ReaderStatus::Reading)
        return nullptr;
    const MovieFileInfo& info = m_asset->Info();
    if (m_next >= info.frameCount) {
        m_reader->m_status = ReaderStatus::Completed;
        return nullptr;
    }
    // Moving the spare out leaves m_spare null, so the caller is the sole owner of the sample
    // until it hands it back.
    std::unique_ptr<SampleBuffer> sample = m_spare ? std::move(m_spare) : std::make_unique<SampleBuffer>();
    PixelBuffer& image = sample->m_image;
    // A reused sample may have been returned while still locked.
    image.m_locks = 0;
    image.m_width = static_cast<int32_t>(info.width);
    image.m_height = static_cast<int32_t>(info.height);
    // A spare already has this size, so nothing is allocated or cleared; ReadFrame then overwrites
    // every byte.
    image.m_pixels.resize(static_cast<size_t>(info.FrameBytes()));
    if (!m_asset->ReadFrame(m_next, image.m_pixels.data())) {
        m_reader->m_status = ReaderStatus::Failed;
        return nullptr;
    }
    // Frame 45 at 30000 thousandths is shown at 45 / 30 = 1.5 seconds. The header check refuses a
    // rate of 0, so the division is sound.
    sample->m_time = m_next / info.FramesPerSecond();
    ++m_next;
    return sample;
}

void TrackOutput::ReleaseSampleBuffer(std::unique_ptr<SampleBuffer> sample)
{
    // One spare is kept: a second sample returned before the next copy replaces the first, which
    // is freed.
    if (sample)
        m_spare = std::move(sample);
}

AssetReader::~AssetReader()
{
    for (TrackOutput* output : m_outputs)
        output->m_reader = nullptr;
}

bool AssetReader::AddOutput(TrackOutput& output)
{
    // Assets are compared by pointer, so two Assets opened from the same path do not match. An
    // output belongs to one reader at a time.
    if (m_status != ReaderStatus::Unknown || output.m_asset != m_asset || output.m_reader)
        return false;
    output.m_reader = this;
    m_outputs.push_back(&output);
    return true;
}

bool AssetReader::StartReading()
{
    if (m_status != ReaderStatus::Unknown)
        return false;
    if (m_outputs.empty()) {
        // Failed is final: adding an output afterwards and starting again are both refused.
        m_status = ReaderStatus::Failed;
        return false;
    }
    m_status = ReaderStatus::Reading;
    return true;
}

void AssetReader::CancelReading()
{
    // A reader that has completed or failed keeps that status.
    if (m_status == ReaderStatus::Unknown || m_status == ReaderStatus::Reading)
        m_status = ReaderStatus::Cancelled;
}

}  // namespace platform::movie
