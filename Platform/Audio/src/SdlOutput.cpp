// The desktop output: SDL2 pulls blocks of float stereo on its audio thread,
// rendered under the kit's lock.
#include "internal/Kit.h"

#include <SDL.h>

#include <cstdio>

namespace platform::audio {

namespace {
void pull(void* user, Uint8* stream, int length)
{
    auto* kit = static_cast<EventSystem::Impl*>(user);
    std::lock_guard<std::recursive_mutex> lock(kit->mutex);
    RenderFrames(*kit, reinterpret_cast<float*>(stream), length / static_cast<int>(2 * sizeof(float)));
}
}  // namespace

bool StartSdlOutput(EventSystem::Impl& kit)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "audio: SDL audio unavailable: %s\n", SDL_GetError());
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
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        std::fprintf(stderr, "audio: no audio device: %s\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    kit.sdlDevice = device;
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void StopSdlOutput(EventSystem::Impl& kit)
{
    if (kit.sdlDevice) {
        SDL_CloseAudioDevice(kit.sdlDevice);
        kit.sdlDevice = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

}  // namespace platform::audio
