#pragma once

// The engine's debug output: one line at a time on standard error, so that
// lines from the main thread and the worker threads never interleave.

#include <cstdint>

class TavDebug {
public:
    // Creates the output mutex under the memory id "TAV Debug" and marks it
    // ready; the system start calls it once. Later calls change nothing.
    static void InitialiseMutex();
    static bool IsMutexReady();

    // Writes one formatted line (a newline is added when the text has none).
    // Before InitialiseMutex the line is written without the lock.
    static void Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
};
