// WAV files from outside: the header read and the frames converted.
#include "platform/audio/Formats.h"

#include <algorithm>
#include <cstdint>
#include <vector>

using namespace platform::audio;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WavInfo info;
    char error[160];
    if (ReadWav(data, size, size, &info, error, sizeof error) != Result::Ok)
        return 0;
    // Capped so that a file with many frames can't make one run slow or its output buffer large.
    const uint32_t frames = std::min<uint32_t>(info.frames, 4096);
    std::vector<float> out(static_cast<size_t>(frames) * info.channels);
    // dataOffset can be used because ReadWav returned Ok.
    ConvertWavFrames(info, data + info.dataOffset, frames, out.data());
    return 0;
}
