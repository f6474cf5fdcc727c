/*
 * Keeps one heap-allocated Touch per finger in a map and reports changes to the application.
 * Began, Moved, Ended and Cancelled update the touch first, then pass it to Deliver, which builds
 * the event around it. The application receives raw pointers into the map, so a finished touch is
 * erased after delivery.
 */
#include "TouchTracker.h"

#include "Application.h"
#include "ShellClock.h"

namespace platform::shell {

TouchTracker::TouchTracker(Application& app)
    : m_app(app)
{
}

TouchTracker::~TouchTracker() = default;

// The caller must already have set the phase of `changed`; the other touches are reset to
// stationary here. They are listed in ascending finger id, the map's order.
void TouchTracker::Deliver(TouchPhase phase, Touch* changed, double now)
{
    TouchEvent event;
    event.timestamp = now;
    for (auto& [finger, touch] : m_touches) {
        if (touch.get() != changed)
            touch->m_phase = TouchPhase::Stationary;
        event.allTouches.push_back(touch.get());
    }
    TouchSet set;
    if (changed)
        set.push_back(changed);
    m_app.DeliverTouches(phase, set, event);
}

void TouchTracker::Began(uint64_t finger, Point position)
{
    if (m_touches.count(finger))
        return;
    auto touch = std::make_unique<Touch>();
    Touch* raw = touch.get();
    double now = CurrentClock().UptimeSeconds();
    raw->m_phase = TouchPhase::Began;
    raw->m_location = position;
    // Equal positions make a new touch start with no movement.
    raw->m_previous = position;
    raw->m_timestamp = now;
    m_touches.emplace(finger, std::move(touch));
    Deliver(TouchPhase::Began, raw, now);
}

void TouchTracker::Moved(uint64_t finger, Point position)
{
    auto it = m_touches.find(finger);
    if (it == m_touches.end())
        return;
    Touch* touch = it->second.get();
    double now = CurrentClock().UptimeSeconds();
    touch->m_phase = TouchPhase::Moved;
    // Saved before the overwrite: a move from x 10 to x 15 reports previous 10, location 15.
    touch->m_previous = touch->m_location;
    touch->m_location = position;
    touch->m_timestamp = now;
    Deliver(TouchPhase::Moved, touch, now);
}

void TouchTracker::Ended(uint64_t finger)
{
    auto it = m_touches.find(finger);
    if (it == m_touches.end())
        return;
    Touch* touch = it->second.get();
    double now = CurrentClock().UptimeSeconds();
    touch->m_phase = TouchPhase::Ended;
    // A lift carries no position, so the last one stands and the movement becomes zero.
    touch->m_previous = touch->m_location;
    touch->m_timestamp = now;
    Deliver(TouchPhase::Ended, touch, now);
    // Erasing by id does nothing if the entry went away during delivery; an iterator would have to
    // be still valid.
    m_touches.erase(finger);
}

void TouchTracker::Cancelled(uint64_t finger)
{
    auto it = m_touches.find(finger);
    if (it == m_touches.end())
        return;
    Touch* touch = it->second.get();
    double now = CurrentClock().UptimeSeconds();
    touch->m_phase = TouchPhase::Cancelled;
    touch->m_timestamp = now;
    Deliver(TouchPhase::Cancelled, touch, now);
    m_touches.erase(finger);
}

// Does not use Deliver, which would turn all but one touch stationary.
void TouchTracker::CancelAll()
{
    if (m_touches.empty())
        return;
    double now = CurrentClock().UptimeSeconds();
    TouchEvent event;
    event.timestamp = now;
    TouchSet set;
    for (auto& [finger, touch] : m_touches) {
        touch->m_phase = TouchPhase::Cancelled;
        touch->m_timestamp = now;
        event.allTouches.push_back(touch.get());
        set.push_back(touch.get());
    }
    m_app.DeliverTouches(TouchPhase::Cancelled, set, event);
    m_touches.clear();
}

} // namespace platform::shell
