#pragma once

// A finger on the screen. The object lives from the finger's first contact to
// its end or cancellation and keeps its address all that time, so the address
// identifies the finger to the engine.

#include "Geometry.h"

#include <vector>

namespace platform::shell {

enum class TouchPhase : int
{
    Began = 0,
    Moved = 1,
    Stationary = 2,
    Ended = 3,
    Cancelled = 4,
};

class Touch
{
public:
    TouchPhase Phase() const { return m_phase; }
    // Position in the root view, in points.
    Point Location() const { return m_location; }
    // Position at the previous event of this touch.
    Point PreviousLocation() const { return m_previous; }
    // Seconds since boot (the shell clock's uptime) of the last change.
    double Timestamp() const { return m_timestamp; }

private:
    friend class TouchTracker;
    TouchPhase m_phase = TouchPhase::Began;
    Point m_location;
    Point m_previous;
    double m_timestamp = 0.0;
};

// The touches that changed, or all touches of an event.
using TouchSet = std::vector<Touch*>;

// One touch event: every touch on the screen, changed or not.
struct TouchEvent
{
    TouchSet allTouches;
    double timestamp = 0.0;
};

enum class MotionSubtype : int
{
    None = 0,
    Shake = 1,
};

} // namespace platform::shell
