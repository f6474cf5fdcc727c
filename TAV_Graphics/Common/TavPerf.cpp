/*
 * Rates the device by timing a scene over a series of runs and turning the summed times into a
 * class mask. Restart arms a state machine and each Update advances it by one step, so the
 * measurement spreads over many frames. Moving to or from the background while it runs throws the
 * sums away and begins again at the first run. A result can also come from a cache file read in
 * Initialise, or be set directly, and then no measurement is needed. All of this shares one
 * unlocked state record.
 */
#include "TavPerf.h"

#include "TavAppCallback.h"
#include "TavFile.h"

#include <chrono>
#include <cmath>
#include <cstring>

namespace {

constexpr int32_t kSettings[TavPerf::kRunCount] = {3, 67, 7, 71, 11, 75, 59, 123};
constexpr double kFormatMarker = 1.0;

uint64_t SteadyMicroseconds()
{
    // A 64-bit monotonic count: wall-clock microseconds kept in 32 bits wrap
    // after about 71 minutes and turn a run's timings negative or huge.
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

struct PerfState {
    uint8_t initialised = 0;
    int32_t state = TavPerf::kIdle;
    int32_t runIndex = 0;
    int32_t frameCounter = 0;
    // Milliseconds, one sum per run.
    double runSums[TavPerf::kRunCount] = {};
    uint64_t timingStart = 0;
    // Microseconds over all timed frames; it carries on from one run to the next and is cleared by
    // Initialise or an interruption.
    uint64_t accumulated = 0;
    // Set while a single frame is being timed, whereas running covers the whole measurement.
    uint8_t timing = 0;
    int32_t timedFrames = 0;
    uint8_t running = 0;
    uint32_t classMask = 0;
    double score = 0;
    uint32_t restarts = 0;
    TavPerf::SceneFunction scene = nullptr;
    void (*sceneRelease)() = nullptr;
    TavPerf::ClockFunction clock = nullptr;
    double osVersion = 0;
    double appVersion = 0;
    uint8_t isPad = 0;
    uint8_t cacheFile = 0;
};

PerfState g_perf;

uint64_t Now()
{
    return g_perf.clock ? g_perf.clock() : SteadyMicroseconds();
}

// Does nothing unless a timing is open, so it may be called at any point. The difference is
// unsigned, so an installed clock must never go backwards.
void CloseTiming()
{
    if (!g_perf.timing)
        return;
    ++g_perf.timedFrames;
    g_perf.accumulated += Now() - g_perf.timingStart;
    g_perf.timing = 0;
}

void ReadCache()
{
    if (!g_perf.cacheFile)
        return;
    TavFile file;
    if (!file.Load(TavPerf::kResultsPath))
        return;
    int32_t perfClass = 0;
    double score = 0;
    if (TavPerf::ParseResults(file.GetData(), static_cast<size_t>(file.GetSize()), g_perf.osVersion,
                              g_perf.appVersion, &perfClass, &score)) {
        // A valid file counts as a finished measurement. On a mismatch the mask, score and state
        // keep their earlier values.
        g_perf.classMask = static_cast<uint32_t>(perfClass);
        g_perf.score = score;
        g_perf.state = TavPerf::kFinished;
    }
    file.FreeData();
}

void WriteCache()
{
    if (!g_perf.cacheFile)
        return;
    uint8_t bytes[TavPerf::kResultsFileSize];
    TavPerf::FormatResults(bytes, g_perf.osVersion, g_perf.appVersion, static_cast<int32_t>(g_perf.classMask),
                           g_perf.score);
    // A failed write leaves the result in memory only.
    TavFile::Save(TavPerf::kResultsPath, bytes, static_cast<int32_t>(sizeof bytes));
}

void OnAppEvent(int32_t, const TavAppCallbackData*)
{
    TavPerf::Interrupt();
}

void RegisterInterruptions(bool on)
{
    for (int32_t event : {kTavAppEventEnteredBackground, kTavAppEventEnteringForeground}) {
        // Removed first even when adding, so that a measurement started again doesn't register the
        // same callback twice.
        TavAppCallback::Remove(event, OnAppEvent);
        if (on)
            TavAppCallback::Add(event, OnAppEvent, 3);
    }
}

// Performs one state's work per call. With N frames per run, a run takes N + 2 calls: one to start
// it, N timed frames and one to close it.
void StepMeasurement()
{
    PerfState& p = g_perf;
    switch (p.state) {
    case TavPerf::kStarting:
        RegisterInterruptions(true);
        p.running = 1;
        p.runIndex = 0;
        p.frameCounter = 0;
        std::memset(p.runSums, 0, sizeof p.runSums);
        p.state = TavPerf::kStartingRun;
        break;
    case TavPerf::kStartingRun:
        p.frameCounter = 0;
        p.state = TavPerf::kTiming;
        break;
    case TavPerf::kTiming:
        if (p.frameCounter == 0)
            p.runSums[p.runIndex] = 0;
        p.timing = 1;
        p.timingStart = Now();
        // The second argument turns to 1 from the fifteenth frame of a run on, when the counter
        // reaches 14.
        if (p.scene)
            p.scene(kSettings[p.runIndex], p.frameCounter > 13 ? 1 : 0);
        CloseTiming();
        // Every frame adds the whole time accumulated so far: the class
        // thresholds were set against this sum, so it stays as it is.
        p.runSums[p.runIndex] += static_cast<double>(p.accumulated) * 1000.0 / 1000000.0;
        if (++p.frameCounter > TavPerf::kFramesPerRun - 1)
            p.state = TavPerf::kRunFinished;
        break;
    case TavPerf::kRunFinished:
        if (++p.runIndex < TavPerf::kRunCount) {
            p.state = TavPerf::kStartingRun;
        } else {
            // Back to 0 so that the index never stays past the end of runSums and kSettings.
            p.runIndex = 0;
            p.state = TavPerf::kEvaluating;
        }
        break;
    case TavPerf::kEvaluating: {
        if (p.sceneRelease)
            p.sceneRelease();
        RegisterInterruptions(false);
        p.running = 0;
        double sum = 0;
        for (double s : p.runSums)
            sum += s;
        // The factor 0.125 divides by eight, the number of settings listed above. A sum of 22000
        // gives 2750, then about 2500 after the division by 1.1.
        p.score = sum * 0.125 / 1.1;
        p.classMask = static_cast<uint32_t>(TavPerf::ClassFromScore(p.score, p.isPad));
        // Must follow the two assignments above, as it writes the score and mask from the shared
        // state.
        WriteCache();
        p.state = TavPerf::kFinished;
        break;
    }
    case TavPerf::kInterrupted:
        p.runIndex = 0;
        p.frameCounter = 0;
        std::memset(p.runSums, 0, sizeof p.runSums);
        // Resumes at the run start, not at kStarting, because the callbacks are still registered
        // and running is still set.
        p.state = TavPerf::kStartingRun;
        // Closed before the counters are cleared, so whatever an open timing adds is discarded
        // with the rest.
        CloseTiming();
        p.timedFrames = 0;
        p.accumulated = 0;
        break;
    default:
        break;
    }
}

} // namespace

// The versions and the cache switch have to be set before this call, since the cache is read here
// and compared with them.
void TavPerf::Initialise()
{
    // A result given before the start (tests, SetResult) is kept; a valid
    // cached result replaces it.
    g_perf.initialised = 1;
    g_perf.accumulated = 0;
    ReadCache();
}

uint8_t TavPerf::IsInitialised()
{
    return g_perf.initialised;
}

void TavPerf::Update()
{
    StepMeasurement();
}

uint8_t TavPerf::IsFinished()
{
    return g_perf.state == kFinished ? 1 : 0;
}

// Each call is counted, but one made during a measurement doesn't disturb it.
void TavPerf::Restart()
{
    ++g_perf.restarts;
    if (g_perf.state == kIdle || g_perf.state == kFinished)
        g_perf.state = kStarting;
}

uint8_t TavPerf::IsRunning()
{
    return g_perf.running;
}

void TavPerf::Interrupt()
{
    // Without this check, a background switch after the end would discard a finished result.
    if (g_perf.running)
        g_perf.state = kInterrupted;
}

uint32_t TavPerf::GetDeviceClassMask()
{
    return g_perf.classMask;
}

double TavPerf::GetScore()
{
    return g_perf.score;
}

int32_t TavPerf::GetState()
{
    return g_perf.state;
}

void TavPerf::SetDeviceClassMask(uint32_t mask)
{
    g_perf.classMask = mask;
}

// Ends any measurement without touching the score. Clearing running also makes callbacks that are
// still registered do nothing.
void TavPerf::SetResult(uint32_t mask)
{
    g_perf.running = 0;
    g_perf.state = kFinished;
    g_perf.classMask = mask;
}

uint32_t TavPerf::GetRestartCount()
{
    return g_perf.restarts;
}

void TavPerf::SetScene(SceneFunction scene)
{
    g_perf.scene = scene;
}

void TavPerf::SetSceneRelease(void (*release)())
{
    g_perf.sceneRelease = release;
}

void TavPerf::SetClock(ClockFunction clock)
{
    g_perf.clock = clock;
}

uint64_t TavPerf::NowMicroseconds()
{
    return Now();
}

void TavPerf::SetSystem(double osVersion, double appVersion, uint8_t isPad)
{
    g_perf.osVersion = osVersion;
    g_perf.appVersion = appVersion;
    g_perf.isPad = isPad ? 1 : 0;
}

void TavPerf::SetCacheFileEnabled(uint8_t enabled)
{
    g_perf.cacheFile = enabled ? 1 : 0;
}

// Lower scores are faster, and a score equal to a threshold gets the better class. A score of 2500
// gives 16 + 3 = 19 off the iPad, but 32 + 1 = 33 on it.
int32_t TavPerf::ClassFromScore(double score, uint8_t isPad)
{
    // The thresholds belong to the accumulated sum the runs add up.
    const int32_t base = isPad ? 32 : 16;
    const double fast = isPad ? 1220.0 : 2000.0;
    const double medium = isPad ? 1510.0 : 4000.0;
    if (score <= fast)
        return base + 7;
    if (score <= medium)
        return base + 3;
    return base + 1;
}

// Writes 36 bytes, which the buffer must hold. The score starts at offset 28, not a multiple of 8,
// so fields are copied bytewise instead of through a double pointer.
void TavPerf::FormatResults(uint8_t* out, double osVersion, double appVersion, int32_t perfClass, double score)
{
    // Every version field is a double on both sides, so the file the writer
    // makes is the file the reader accepts.
    std::memcpy(out, &kFormatMarker, 8);
    std::memcpy(out + 8, &osVersion, 8);
    std::memcpy(out + 16, &appVersion, 8);
    std::memcpy(out + 24, &perfClass, 4);
    std::memcpy(out + 28, &score, 8);
}

// Answers 1 only if every check passes; otherwise the outputs stay untouched. Either output
// pointer may be null.
int32_t TavPerf::ParseResults(const void* data, size_t size, double osVersion, double appVersion,
                              int32_t* perfClass, double* score)
{
    if (!data || size != kResultsFileSize)
        return 0;
    const auto* bytes = static_cast<const uint8_t*>(data);
    double marker, os, app, s;
    int32_t c;
    std::memcpy(&marker, bytes, 8);
    std::memcpy(&os, bytes + 8, 8);
    std::memcpy(&app, bytes + 16, 8);
    std::memcpy(&c, bytes + 24, 4);
    std::memcpy(&s, bytes + 28, 8);
    // Exact comparison works because the doubles were stored bit for bit; a change of system or
    // application version rejects the file.
    if (marker != kFormatMarker || os != osVersion || app != appVersion)
        return 0;
    // Splits the class into base and speed bits: 19 gives 16 and 3 and passes, while 20 gives 16
    // and 4 and is refused.
    const int32_t base = c & ~7;
    const int32_t speed = c & 7;
    if ((base != 16 && base != 32) || (speed != 7 && speed != 3 && speed != 1))
        return 0;
    if (!std::isfinite(s) || s < 0)
        return 0;
    if (perfClass)
        *perfClass = c;
    if (score)
        *score = s;
    return 1;
}

void TavPerf::Reset()
{
    // Has to come before the state is replaced, which clears the running flag tested here.
    if (g_perf.running)
        RegisterInterruptions(false);
    // Also drops the scene, the clock, the versions and the cache switch, so they must be set
    // again before the next use.
    g_perf = PerfState{};
}
