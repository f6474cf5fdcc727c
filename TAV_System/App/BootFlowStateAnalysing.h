#pragma once

// Boot state 2: the device performance benchmark runs to its end; then the
// screen's graphics are rebuilt when its anti-aliasing must change, the
// configuration is applied and state 3 is requested.

#include <cstdint>

struct TavAppStartUp;

class BootFlowStateAnalysing {
public:
    // Restarts the benchmark unless it has a result already.
    static void Enter();
    // System, benchmark and graphics frame; once the benchmark has finished,
    // Finish.
    static void Update();

    // With the benchmark's result known: rebuild when the screen's
    // multisample count differs from the configuration's level and the
    // configuration's class mask is 0 or shares a bit with the benchmark's;
    // apply the configuration; request state 3. Returns whether it rebuilt.
    static bool Finish();
    // The rebuild decision alone.
    static bool NeedsRebuild(int32_t screenMultisampleCount, const TavAppStartUp& config, uint32_t benchmarkClassMask);
};
