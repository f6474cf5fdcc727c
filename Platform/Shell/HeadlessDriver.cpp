#include "HeadlessDriver.h"

#include "Application.h"
#include "TouchTracker.h"

namespace platform::shell {

HeadlessDriver::HeadlessDriver(const HeadlessConfig& config)
    : m_config(config), m_screen(config.pixelWidth, config.pixelHeight, config.scale),
      m_orientation(config.pixelWidth > config.pixelHeight ? kOrientationLandscapeLeft : kOrientationPortrait),
      m_clock(config.wallStartMicroseconds)
{
    if (m_config.refreshRate <= 0)
        m_config.refreshRate = 60;
    SetCurrentClock(&m_clock);
}

HeadlessDriver::~HeadlessDriver()
{
    if (&CurrentClock() == &m_clock)
        SetCurrentClock(nullptr);
}

void HeadlessDriver::Step(int count)
{
    const uint64_t rate = static_cast<uint64_t>(m_config.refreshRate);
    for (int i = 0; i < count; ++i) {
        // Whole microseconds that add up exactly: refresh n ends at n/rate s.
        uint64_t before = m_stepIndex * 1'000'000ull / rate;
        ++m_stepIndex;
        uint64_t after = m_stepIndex * 1'000'000ull / rate;
        m_clock.Advance(after - before);
        if (Application* app = Application::Shared())
            app->DisplayRefresh();
    }
}

int HeadlessDriver::Run(Application& app)
{
    auto* const pace = m_config.pace;
    const double start = pace ? pace->UptimeSeconds() : 0.0;
    const double period = 1.0 / static_cast<double>(m_config.refreshRate);
    for (uint64_t n = 0; !app.QuitRequested() && (m_config.frames == 0 || n < m_config.frames); ++n) {
        if (pace) {
            // A refresh that comes late is not made up for: the next one is
            // still due at its own time.
            const double wait = start + static_cast<double>(n) * period - pace->UptimeSeconds();
            if (wait > 0.0)
                pace->Sleep(static_cast<uint64_t>(wait * 1e6));
        }
        Step();
    }
    return app.ExitStatus();
}

void HeadlessDriver::TouchBegan(uint64_t finger, Point position)
{
    if (Application* app = Application::Shared())
        app->Touches().Began(finger, position);
}

void HeadlessDriver::TouchMoved(uint64_t finger, Point position)
{
    if (Application* app = Application::Shared())
        app->Touches().Moved(finger, position);
}

void HeadlessDriver::TouchEnded(uint64_t finger)
{
    if (Application* app = Application::Shared())
        app->Touches().Ended(finger);
}

void HeadlessDriver::TouchCancelled(uint64_t finger)
{
    if (Application* app = Application::Shared())
        app->Touches().Cancelled(finger);
}

void HeadlessDriver::Shake()
{
    if (Application* app = Application::Shared()) {
        app->SendMotion(Application::MotionPhase::Began, MotionSubtype::Shake);
        app->SendMotion(Application::MotionPhase::Ended, MotionSubtype::Shake);
    }
}

} // namespace platform::shell
