#include "TavPerf.h"

namespace {

struct PerfState {
    uint8_t initialised = 0;
    uint8_t finished = 0;
    uint8_t running = 0;
    uint32_t classMask = 0;
    uint32_t framesLeft = 0;
    uint32_t standInFrames = TavPerf::kDefaultStandInFrames;
    uint32_t standInClassMask = TavPerf::kDefaultStandInClassMask;
    uint32_t restarts = 0;
};

PerfState g_perf;

} // namespace

void TavPerf::Initialise()
{
    // The cached result is read here once the benchmark's scenes exist; the
    // stand-in has none, so a run is needed before a result exists.
    g_perf.initialised = 1;
}

uint8_t TavPerf::IsInitialised()
{
    return g_perf.initialised;
}

void TavPerf::Update()
{
    if (!g_perf.running)
        return;
    if (g_perf.framesLeft > 0)
        --g_perf.framesLeft;
    if (g_perf.framesLeft == 0) {
        g_perf.running = 0;
        g_perf.finished = 1;
        g_perf.classMask = g_perf.standInClassMask;
    }
}

uint8_t TavPerf::IsFinished()
{
    return g_perf.finished;
}

void TavPerf::Restart()
{
    ++g_perf.restarts;
    g_perf.finished = 0;
    g_perf.classMask = 0;
    g_perf.running = 1;
    g_perf.framesLeft = g_perf.standInFrames;
}

uint8_t TavPerf::IsRunning()
{
    return g_perf.running;
}

uint32_t TavPerf::GetDeviceClassMask()
{
    return g_perf.classMask;
}

void TavPerf::SetDeviceClassMask(uint32_t mask)
{
    g_perf.classMask = mask;
}

void TavPerf::SetResult(uint32_t mask)
{
    g_perf.running = 0;
    g_perf.finished = 1;
    g_perf.classMask = mask;
}

void TavPerf::SetStandInRun(uint32_t frames, uint32_t classMask)
{
    g_perf.standInFrames = frames < 1 ? 1 : frames;
    g_perf.standInClassMask = classMask;
}

uint32_t TavPerf::GetRestartCount()
{
    return g_perf.restarts;
}

void TavPerf::Reset()
{
    g_perf = PerfState{};
}
