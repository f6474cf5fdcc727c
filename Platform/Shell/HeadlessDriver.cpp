#include "HeadlessDriver.h"

#include "Application.h"
#include "TouchTracker.h"

#include <chrono>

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
            app->DisplayRefresh(m_config.refreshesShown);
    }
}

namespace {
// A time of a pacing clock as the pace counts it.
RefreshPace::Clock::time_point PaceTime(Clock& clock)
{
    return RefreshPace::Clock::time_point(std::chrono::duration_cast<RefreshPace::Clock::duration>(
        std::chrono::duration<double>(clock.UptimeSeconds())));
}
} // namespace

int HeadlessDriver::Run(Application& app)
{
    auto* const pace = m_config.pace;
    if (pace)
        m_pace.emplace(m_config.refreshRate, PaceTime(*pace));
    for (uint64_t n = 0; !app.QuitRequested() && (m_config.frames == 0 || n < m_config.frames); ++n) {
        if (pace) {
            const RefreshPace::Clock::time_point now = PaceTime(*pace);
            const RefreshPace::Clock::time_point due = m_pace->Next(now);
            if (now < due)
                pace->Sleep(static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(due - now).count()));
            // A quit asked for while it waited makes no further refresh.
            if (app.QuitRequested())
                break;
        }
        Step();
    }
    m_pace.reset();
    return app.ExitStatus();
}

void HeadlessDriver::RestartPace()
{
    if (m_pace)
        m_pace->Restart();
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
