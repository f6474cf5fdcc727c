// Sound projects from outside: read, listed, then unloaded.
#include "platform/audio/Audio.h"

#include <cstdint>
#include <vector>

using namespace platform::audio;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // 4 MiB as 64-bit words, for 8-byte alignment, kept between runs.
    static std::vector<uint64_t> pool((4u << 20) / 8);
    SystemSettings settings;
    settings.pool = pool.data();
    settings.poolSize = pool.size() * 8;
    settings.eventChannels = 4;
    settings.output = OutputKind::Capture;
    EventSystem* kit = nullptr;
    if (EventSystem::Create(settings, &kit) != Result::Ok)
        return 0;
    ProjectHandle project;
    char error[256];
    if (kit->LoadProject(data, size, &project, error, sizeof error) == Result::Ok) {
        WaveBankInfo banks[8];
        ProjectInfo info;
        // The info struct carries the caller's array and its capacity, so both must be set before
        // the call.
        info.maxWaveBanks = 8;
        info.waveBanks = banks;
        kit->GetProjectInfo(project, &info);
        EventHandle h;
        // A system id has the project index in the upper 16 bits and the event index in the lower:
        // project 1, event 3 gives 0x10003.
        for (int32_t i = 0; i < info.numEvents && i < 8; ++i)
            kit->GetEventBySystemId(static_cast<uint32_t>(project.index) << 16 | static_cast<uint32_t>(i),
                                    EventMode::Normal, &h);
        kit->UnloadProject(project);
    }
    EventSystem::Release(kit);
    return 0;
}
