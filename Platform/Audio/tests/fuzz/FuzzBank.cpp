// Banks from outside: checked, then every sample played a little (the Ogg
// decoder meets the hostile bytes too).
#include "platform/audio/Audio.h"
#include "platform/audio/Formats.h"

#include <cstdint>
#include <vector>

using namespace platform::audio;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // 2 MiB held as 64-bit words, which aligns the pool to 8 bytes. Static, so runs share one
    // allocation; poolSize below is in bytes again.
    static std::vector<uint64_t> pool((2u << 20) / 8);
    SystemSettings settings;
    settings.pool = pool.data();
    settings.poolSize = pool.size() * 8;
    settings.eventChannels = 4;
    settings.output = OutputKind::Capture;
    EventSystem* kit = nullptr;
    if (EventSystem::Create(settings, &kit) != Result::Ok)
        return 0;
    SoundHandle sound;
    BusHandle bus;
    kit->CreateBus("fuzz", &bus);
    if (data && kit->CreateSound(data, size, &sound) == Result::Ok) {
        uint32_t count = 0;
        // CreateSound has accepted these bytes, so just the count is wanted here and no error
        // buffer is given.
        ReadBankHeader(data, size, &count, nullptr, 0);
        float out[2 * 512];
        // At most 8 samples, to bound the time one input can take.
        for (uint32_t i = 0; i < count && i < 8; ++i) {
            BankEntry entry;
            // The entry must be read first: its name is what PlayOnBus looks up.
            if (ReadBankEntry(data, size, size, i, &entry, nullptr, 0) == Result::Ok &&
                kit->PlayOnBus(bus, sound, entry.name, 1.0f) == Result::Ok)
                kit->Render(out, 512);
        }
        kit->ReleaseSound(sound);
    }
    EventSystem::Release(kit);
    return 0;
}
