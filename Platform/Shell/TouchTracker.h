#pragma once

// Turns finger contacts reported by a driver (mouse, touch screen or a test
// script) into touch events for the application: one Touch object per finger
// for the finger's whole life, and with each change an event that holds every
// touch on the screen, the unchanged ones in the stationary phase.

#include "Geometry.h"
#include "Touch.h"

#include <cstdint>
#include <map>
#include <memory>

namespace platform::shell {

class Application;

class TouchTracker
{
public:
    explicit TouchTracker(Application& app);
    ~TouchTracker();

    // finger: the driver's id of the contact; position in root-view points.
    // A finger that is already down (Began) or not down (the others) is
    // ignored.
    void Began(uint64_t finger, Point position);
    void Moved(uint64_t finger, Point position);
    void Ended(uint64_t finger);
    void Cancelled(uint64_t finger);
    // Cancels every finger still down, in one event.
    void CancelAll();

    size_t ActiveCount() const { return m_touches.size(); }

private:
    void Deliver(TouchPhase phase, Touch* changed, double now);

    Application& m_app;
    std::map<uint64_t, std::unique_ptr<Touch>> m_touches;
};

} // namespace platform::shell
