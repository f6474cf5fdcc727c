#pragma once

// Scripted touches for the input tests: frames at explicit times on an
// injected uptime clock, each queueing raw events and running one update.

#include <cstdint>
#include <string>
#include <vector>

#include "TavTouch.h"

namespace touchscript {

struct Event {
    char kind = 'b'; // b began, m moved, e ended, c cancelled
    int32_t finger = 0;
    float x = 0.0f;
    float y = 0.0f;
};

struct Frame {
    double time = 0.0;
    std::vector<Event> events;
};

// The platform identity of a scripted finger.
inline void* Finger(int32_t finger)
{
    return reinterpret_cast<void*>(uintptr_t{0x1000} + static_cast<uintptr_t>(finger) * 16);
}

// The injected uptime (seconds).
double& Clock();
double ReadClock();

// Queues a frame's events stamped with its time, sets the clock and updates.
void RunFrame(const Frame& frame);
void Run(const std::vector<Frame>& frames);

// Registers gesture callbacks that append one line per report to Log().
void RecordGestures();
std::vector<std::string>& Log();

} // namespace touchscript
