#pragma once

// The device performance benchmark: it times a fixed 2D test scene over
// eight runs of fifteen frames (one step a frame, driven by the boot flow)
// and turns the result into a performance class, a bit set of 16 (phone
// class) or 32 ("iPad" family) with 7, 3 or 1 (fast, medium, slow). The
// result is kept in "CACHE:PerfResults.sav" so that a later start on the
// same OS and application version skips the measurement.
//
// The measurement draws through a scene hook (SetScene); the application's
// start-up installs the test scene (TavPerfScene). Without a scene the
// state machine still runs its 120 frames but times no drawing. Tests that
// must not measure give a result at once with SetResult, as a cached result
// would.

#include <cstddef>
#include <cstdint>

class TavPerf {
public:
    enum State : int32_t {
        kIdle = 0,
        kStarting = 1,
        kStartingRun = 2,
        kTiming = 3,
        kRunFinished = 4,
        kEvaluating = 5,
        kFinished = 6,
        kInterrupted = 7,
    };
    static constexpr int32_t kRunCount = 8;
    static constexpr int32_t kFramesPerRun = 15;
    static constexpr const char* kResultsPath = "CACHE:PerfResults.sav";
    // Marker (f64), OS version (f64), application version (f64), class
    // (s32), score (f64), native byte order.
    static constexpr size_t kResultsFileSize = 36;

    // Draws one frame of the test scene with a run's setting bits; readBack
    // asks for a pixel read-back so the GPU work ends inside the timing.
    using SceneFunction = void (*)(int32_t setting, uint8_t readBack);
    // Microseconds from a monotonic clock.
    using ClockFunction = uint64_t (*)();

    // Creates the benchmark and reads its cached result when there is one
    // (and reading the cache is enabled).
    static void Initialise();
    static uint8_t IsInitialised();
    // One frame of a running benchmark; nothing when it is not running.
    static void Update();
    // 1 once a result exists (read from the cache or measured).
    static uint8_t IsFinished();
    // Idle or finished: a measurement starts from its first run (the result
    // so far stays readable until the new one is known).
    static void Restart();
    // 1 while a run is in progress.
    static uint8_t IsRunning();
    // The application went to the background or the device rotated: a
    // running measurement starts again from its first run.
    static void Interrupt();

    // 0 until a result exists.
    static uint32_t GetDeviceClassMask();
    static double GetScore();
    static int32_t GetState();
    // Sets the mask as a result would (tests, and the cached result once read).
    static void SetDeviceClassMask(uint32_t mask);
    // A finished result with this class mask, as a cached result gives.
    static void SetResult(uint32_t mask);
    // Restarts since Initialise (tests).
    static uint32_t GetRestartCount();

    // ---- measurement set-up
    static void SetScene(SceneFunction scene);
    // Called when a measurement ends, to free what the scene made.
    static void SetSceneRelease(void (*release)());
    // Null restores the steady clock.
    // optional: a test seam; empty, the steady clock
    static void SetClock(ClockFunction clock);
    static uint64_t NowMicroseconds();
    // The running OS and application versions the cache must match, and
    // whether the device family is "iPad".
    static void SetSystem(double osVersion, double appVersion, uint8_t isPad);
    // Whether Initialise reads and evaluation writes the results file.
    static void SetCacheFileEnabled(uint8_t enabled);

    // ---- pure parts
    // The class of a score: base 32 ("iPad") or 16, plus 7 up to the fast
    // threshold, 3 up to the medium one, else 1.
    static int32_t ClassFromScore(double score, uint8_t isPad);
    // Writes the results file's bytes (kResultsFileSize) to out.
    static void FormatResults(uint8_t* out, double osVersion, double appVersion, int32_t perfClass,
                              double score);
    // 1 when the bytes are a results file for these versions with a class
    // the benchmark can give and a finite score; then the class and score
    // are written. Anything else is 0 (measure again).
    static int32_t ParseResults(const void* data, size_t size, double osVersion, double appVersion,
                                int32_t* perfClass, double* score);

    static void Reset();
};
