// The desktop output: SDL2 pulls blocks of float stereo on its audio thread,
// rendered under the kit's lock.
#include "internal/Kit.h"

#include "SdlLibrary.h"

#include <cstdio>

namespace platform::audio {

namespace {
// SDL calls this whenever the device needs more audio; user is the kit pointer that StartSdlOutput
// stored in want.userdata.
void pull(void* user, Uint8* stream, int length)
{
    auto* kit = static_cast<EventSystem::Impl*>(user);
    std::lock_guard<std::recursive_mutex> lock(kit->mutex);
    // The length is in bytes and a stereo float frame takes 8, so 4096 bytes ask for 512 frames.
    RenderFrames(*kit, reinterpret_cast<float*>(stream), length / static_cast<int>(2 * sizeof(float)));
}
}  // namespace

bool StartSdlOutput(EventSystem::Impl& kit)
{
    // Open reports why when SDL2 cannot be loaded.
    if (!sdl::Open())
        return false;
    if (sdl::Get().InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "audio: SDL audio unavailable: %s\n", sdl::Get().GetError());
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = kBlockFrames;
    want.callback = pull;
    want.userdata = &kit;
    SDL_AudioSpec have{};
    // A null name picks the default device. Allowing no changes makes SDL convert, so pull gets
    // exactly the format in want.
    const SDL_AudioDeviceID device = sdl::Get().OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        std::fprintf(stderr, "audio: no audio device: %s\n", sdl::Get().GetError());
        sdl::Get().QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    kit.sdlDevice = device;
    // SDL opens devices paused, so pull first runs after this.
    sdl::Get().PauseAudioDevice(device, 0);
    return true;
}

void StopSdlOutput(EventSystem::Impl& kit)
{
    if (kit.sdlDevice) {
        // Closing waits for a running pull, which needs kit.mutex, so the caller must not hold it.
        sdl::Get().CloseAudioDevice(kit.sdlDevice);
        kit.sdlDevice = 0;
        sdl::Get().QuitSubSystem(SDL_INIT_AUDIO);
    }
}

}  // namespace platform::audio
