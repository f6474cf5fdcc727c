#pragma once

#include <functional>

namespace platform::shell {

// A timer tied to the display's refresh: once added to the run loop it calls
// its target every `FrameInterval` refreshes of the main screen, on the main
// thread, until it is invalidated or destroyed.
class DisplayLink
{
public:
    using Target = std::function<void(DisplayLink&)>;

    explicit DisplayLink(Target target);
    ~DisplayLink();
    DisplayLink(const DisplayLink&) = delete;
    DisplayLink& operator=(const DisplayLink&) = delete;

    // Refreshes per call; values below 1 are taken as 1. Takes effect from
    // the next refresh and restarts the count.
    void SetFrameInterval(int interval);
    int FrameInterval() const { return m_interval; }

    // Starts the calls (the running application's run loop).
    void AddToRunLoop();
    // Stops the calls for good.
    void Invalidate();
    bool IsRunning() const { return m_running; }

    // Uptime, in seconds, of the refresh that made the current call.
    double Timestamp() const { return m_timestamp; }

    // Called by the run loop on each display refresh.
    void OnRefresh(double timestamp);

private:
    // optional: given by the link's owner at construction; none: a refresh calls nothing
    Target m_target;
    int m_interval = 1;
    int m_count = 0;
    bool m_running = false;
    double m_timestamp = 0.0;
};

} // namespace platform::shell
