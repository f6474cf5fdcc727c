/*
 * Builds a one-sample sound bank in memory, starts an audio kit over it and plays the sample once
 * per call. One shared state holds the kit with the memory it uses, and a non-null kit marks the
 * sound as ready.
 */
#include "TapSound.h"

#include "AudioBankWriter.h"
#include "Application.h"
#include "Driver.h"
#include "platform/audio/Audio.h"

#include <cstdint>
#include <vector>

namespace standin {

namespace pa = platform::audio;

namespace {

struct TapSound {
    std::vector<uint64_t> pool;
    std::vector<uint8_t> bank;  // played in place by the kit
    pa::EventSystem* kit = nullptr;
    pa::SoundHandle sound;
    pa::BusHandle bus;
};

TapSound& tapSound()
{
    static TapSound s;
    return s;
}

bool hasWindow()
{
    platform::shell::Application* app = platform::shell::Application::Shared();
    return app && app->GetDriver().NativeWindow() != nullptr;
}

} // namespace

void StartTapSound()
{
    TapSound& s = tapSound();
    // A running kit still reads the bank and pool, so a second start must not reassign them.
    if (s.kit || !hasWindow())
        return;
    // A 60 ms falling chirp, quiet enough to repeat quickly.
    s.bank = audiowriter::WriteBank({audiowriter::WavSample("tap", audiowriter::Chirp(1800.0f, 600.0f, 0.06f, 0.3f))});
    // 1 MiB as 131,072 eight-byte words, which keeps the pool aligned for uint64_t.
    s.pool.assign((1u << 20) / sizeof(uint64_t), 0);
    pa::SystemSettings settings;
    settings.pool = s.pool.data();
    settings.poolSize = s.pool.size() * sizeof(uint64_t);
    settings.eventChannels = 4;
    settings.output = pa::OutputKind::Sdl;
    // The first failure skips the remaining steps and clears the kit, so playing never meets a
    // half-made sound or bus.
    if (pa::EventSystem::Create(settings, &s.kit) != pa::Result::Ok ||
        s.kit->CreateSound(s.bank.data(), s.bank.size(), &s.sound) != pa::Result::Ok ||
        s.kit->CreateBus("taps", &s.bus) != pa::Result::Ok)
        StopTapSound();
}

void PlayTapSound()
{
    TapSound& s = tapSound();
    if (s.kit)
        s.kit->PlayOnBus(s.bus, s.sound, "tap", 1.0f);
}

void StopTapSound()
{
    TapSound& s = tapSound();
    pa::EventSystem::Release(s.kit);
    s.kit = nullptr;
}

} // namespace standin
