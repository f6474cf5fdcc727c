// The movie file reader over hostile bytes: header checks, then every frame
// through a reader and its track output.

#include "AssetReader.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace platform::movie;
    std::shared_ptr<Asset> asset = Asset::FromBytes(std::string(reinterpret_cast<const char*>(data), size));
    if (!asset)
        return 0;
    std::unique_ptr<TrackOutput> output = TrackOutput::ForFirstVideoTrack(asset, kPixelFormat32BGRA);
    if (!output)
        return 0;
    AssetReader reader(asset);
    reader.AddOutput(*output);
    reader.StartReading();
    while (auto sample = output->CopyNextSampleBuffer()) {
        PixelBuffer& pixels = sample->ImageBuffer();
        pixels.LockBaseAddress();
        volatile uint8_t sink = pixels.BaseAddress()[pixels.BytesPerRow() * pixels.Height() - 1];
        (void)sink;
        pixels.UnlockBaseAddress();
    }
    return 0;
}
