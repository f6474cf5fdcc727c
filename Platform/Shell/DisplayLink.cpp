/*
 * Counts display refreshes and calls the target when the interval is reached. The application is
 * handed a raw pointer to the link, so destruction has to withdraw it first.
 */
#include "DisplayLink.h"

#include "Application.h"

#include <utility>

namespace platform::shell {

DisplayLink::DisplayLink(Target target)
    : m_target(std::move(target))
{
}

DisplayLink::~DisplayLink()
{
    Invalidate();
}

void DisplayLink::SetFrameInterval(int interval)
{
    m_interval = interval < 1 ? 1 : interval;
    m_count = 0;
}

void DisplayLink::AddToRunLoop()
{
    if (m_running)
        return;
    if (Application* app = Application::Shared()) {
        app->AddDisplayLink(this);
        m_running = true;
        m_count = 0;
    }
}

void DisplayLink::Invalidate()
{
    if (!m_running)
        return;
    m_running = false;
    if (Application* app = Application::Shared())
        app->RemoveDisplayLink(this);
}

void DisplayLink::OnRefresh(double timestamp)
{
    if (!m_running)
        return;
    // With an interval of 3, two refreshes stop here and the third calls the target.
    if (++m_count < m_interval)
        return;
    m_count = 0;
    m_timestamp = timestamp;
    if (m_target)
        m_target(*this);
}

} // namespace platform::shell
