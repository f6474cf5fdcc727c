// Ogg Vorbis streams from outside, as a bank's sample: the decoder reads the
// hostile bytes through the kit's callbacks and the voice mixes what comes
// out. The first four bytes are the bank entry's own claims about the sample
// (channels, rate, length, loop), which a bank may state wrongly: the kit
// must hold to what the stream really holds. The rest is the stream.
#include "platform/audio/Audio.h"
#include "platform/audio/Formats.h"

#include "AudioBankWriter.h"

#include <cstdint>
#include <vector>

using namespace platform::audio;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!data || size < 4)
        return 0;
    audiowriter::BankSample sample;
    sample.name = "ogg";
    sample.codec = 1;
    sample.channels = static_cast<uint16_t>(data[0] & 3);
    static const uint32_t kRates[4] = {8000, 22050, 48000, 96000};
    sample.rate = kRates[(data[0] >> 2) & 3];
    sample.frames = static_cast<uint32_t>(data[1]) << (data[2] & 15);
    sample.loopStart = (data[3] & 1) ? sample.frames / (1u + (data[3] >> 1)) : 0;
    sample.loopEnd = (data[3] & 1) ? sample.frames : 0;
    sample.bytes.assign(data + 4, data + size);
    const std::vector<uint8_t> bank = audiowriter::WriteBank({sample});

    static std::vector<uint64_t> pool((2u << 20) / 8);
    SystemSettings settings;
    settings.pool = pool.data();
    settings.poolSize = pool.size() * 8;
    settings.eventChannels = 4;
    settings.output = OutputKind::Capture;
    EventSystem* kit = nullptr;
    if (EventSystem::Create(settings, &kit) != Result::Ok)
        return 0;
    BusHandle bus;
    SoundHandle sound;
    kit->CreateBus("fuzz", &bus);
    if (kit->CreateSound(bank.data(), bank.size(), &sound) == Result::Ok) {
        float out[2 * 512];
        // Twice: a looping sample goes round through the decoder's seek.
        for (int play = 0; play < 2; ++play)
            if (kit->PlayOnBus(bus, sound, "ogg", 1.0f) == Result::Ok)
                for (int block = 0; block < 4; ++block)
                    kit->Render(out, 512);
        kit->ReleaseSound(sound);
    }
    EventSystem::Release(kit);
    return 0;
}
