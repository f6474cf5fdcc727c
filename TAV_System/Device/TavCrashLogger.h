#pragma once

// The crash logger: keeps the previous run's crash report and uploads it.
// Minimal so far: the launch's start and the per-frame step exist and do
// nothing; the report, its settings file and the upload come with the crash
// logger itself.

#include <cstdint>

class TavCrashLogger {
public:
    // The first thing the launch does.
    static void Initialise();
    // Once per frame from the engine system update; its result is the
    // update's (0: nothing to report).
    static int32_t Update();
};
