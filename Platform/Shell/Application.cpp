#include "Application.h"

#include "DisplayLink.h"
#include "MainQueue.h"
#include "Driver.h"
#include "ShellClock.h"
#include "TouchTracker.h"
#include "View.h"
#include "ViewController.h"
#include "Window.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace platform::shell {

namespace {
Application* g_shared = nullptr;
RefreshListener* g_refreshListener = nullptr;

std::vector<std::function<void()>>& RunEndObservers()
{
    static std::vector<std::function<void()>> observers;
    return observers;
}
} // namespace

Application::Application(Driver& driver, ApplicationDelegate& delegate)
    : m_driver(driver), m_delegate(delegate), m_orientation(driver.InitialOrientation()),
      m_touches(std::make_unique<TouchTracker>(*this))
{
    if (g_shared) {
        std::fprintf(stderr, "FATAL: a second application object was created\n");
        std::abort();
    }
    g_shared = this;
}

Application::~Application()
{
    for (DisplayLink* link : std::vector<DisplayLink*>(m_links))
        link->Invalidate();
    g_shared = nullptr;
}

Application* Application::Shared()
{
    return g_shared;
}

bool Application::Launch(const LaunchOptions& options)
{
    if (m_state != ApplicationState::NotLaunched)
        return false;
    m_state = ApplicationState::Inactive;
    bool result = m_delegate.DidFinishLaunching(*this, options);
    BecomeActive();
    return result;
}

void Application::ResignActive()
{
    if (m_state != ApplicationState::Active)
        return;
    m_state = ApplicationState::Inactive;
    m_delegate.WillResignActive(*this);
}

void Application::EnterBackground()
{
    if (m_state == ApplicationState::Active)
        ResignActive();
    if (m_state != ApplicationState::Inactive)
        return;
    m_state = ApplicationState::Background;
    m_delegate.DidEnterBackground(*this);
}

void Application::EnterForeground()
{
    if (m_state != ApplicationState::Background)
        return;
    m_state = ApplicationState::Inactive;
    m_delegate.WillEnterForeground(*this);
}

void Application::BecomeActive()
{
    if (m_state == ApplicationState::Background)
        EnterForeground();
    if (m_state != ApplicationState::Inactive)
        return;
    m_state = ApplicationState::Active;
    m_delegate.DidBecomeActive(*this);
}

void Application::ReceiveMemoryWarning()
{
    if (m_state == ApplicationState::NotLaunched || m_state == ApplicationState::Terminated)
        return;
    m_delegate.DidReceiveMemoryWarning(*this);
}

void Application::Terminate()
{
    if (m_state == ApplicationState::NotLaunched || m_state == ApplicationState::Terminated)
        return;
    ResignActive();
    m_state = ApplicationState::Terminated;
    m_delegate.WillTerminate(*this);
}

bool Application::OpenURL(const std::string& url, const char* sourceApplication)
{
    return m_delegate.OpenURL(*this, url, sourceApplication);
}

bool Application::HandleOpenURL(const std::string& url)
{
    return m_delegate.HandleOpenURL(*this, url);
}

void Application::ReceiveLocalNotification(const LocalNotification& notification)
{
    m_delegate.DidReceiveLocalNotification(*this, notification);
}

void Application::ReceiveRemoteNotification(const std::string& userInfoJson)
{
    m_delegate.DidReceiveRemoteNotification(*this, userInfoJson);
}

void Application::RegisterDeviceToken(std::span<const uint8_t> token)
{
    m_delegate.DidRegisterForRemoteNotifications(*this, token);
}

void Application::DisplayRefresh(bool shown)
{
    ++m_refreshes;
    // A refresh made from a link's target is its own; the outer one's
    // comes back after it.
    const bool outerShown = m_refreshShown;
    m_refreshShown = shown;
    if (g_refreshListener)
        g_refreshListener->WillRefresh(*this);
    double now = CurrentClock().UptimeSeconds();
    // A link's target may start or stop links (its own included): call only
    // those that are still in the run loop when their turn comes. The copy
    // goes on a stack kept between refreshes (a refresh run from a link's
    // target pushes its own copy above it and pops it again).
    const size_t base = m_refreshing.size();
    m_refreshing.insert(m_refreshing.end(), m_links.begin(), m_links.end());
    const size_t end = m_refreshing.size();
    for (size_t i = base; i < end; ++i) {
        DisplayLink* link = m_refreshing[i];
        if (std::find(m_links.begin(), m_links.end(), link) != m_links.end())
            link->OnRefresh(now);
    }
    m_refreshing.resize(base);
    m_refreshShown = outerShown;
    // The closures queued for the main thread, after the frame.
    MainQueue::RunPending();
}

void Application::DeliverTouches(TouchPhase phase, const TouchSet& changed, const TouchEvent& event)
{
    if (!m_keyWindow || !m_keyWindow->RootViewController())
        return;
    View* view = m_keyWindow->RootViewController()->GetView();
    if (!view)
        return;
    switch (phase) {
    case TouchPhase::Began: view->TouchesBegan(changed, event); break;
    case TouchPhase::Moved: view->TouchesMoved(changed, event); break;
    case TouchPhase::Ended: view->TouchesEnded(changed, event); break;
    case TouchPhase::Cancelled: view->TouchesCancelled(changed, event); break;
    case TouchPhase::Stationary: break;
    }
}

void Application::SendMotion(MotionPhase phase, MotionSubtype subtype)
{
    if (!m_keyWindow || !m_keyWindow->RootViewController())
        return;
    ViewController* controller = m_keyWindow->RootViewController();
    if (!controller->CanBecomeFirstResponder())
        return;
    switch (phase) {
    case MotionPhase::Began: controller->MotionBegan(subtype); break;
    case MotionPhase::Ended: controller->MotionEnded(subtype); break;
    case MotionPhase::Cancelled: controller->MotionCancelled(subtype); break;
    }
}

bool Application::RotateInterface(int orientation, double duration)
{
    if (orientation < kOrientationPortrait || orientation > kOrientationLandscapeLeft || orientation == m_orientation)
        return false;
    if (!m_keyWindow || !m_keyWindow->RootViewController())
        return false;
    ViewController* controller = m_keyWindow->RootViewController();
    unsigned allowed = m_delegate.SupportedInterfaceOrientations(*this, m_keyWindow);
    if (!(allowed & (1u << orientation)) || !controller->ShouldAutorotate(orientation))
        return false;
    int from = m_orientation;
    controller->WillRotate(orientation, duration);
    m_orientation = orientation;
    m_keyWindow->LayoutForOrientation(orientation);
    controller->DidRotate(from);
    return true;
}

void Application::RequestQuit(int status)
{
    m_quit = true;
    m_exitStatus = status;
}

namespace {
std::atomic<int> g_quitSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the quit signal is stored from a signal handler");
// The quit signal's pipe, for the process's life: written once by the
// handler, never read, so that it stays readable.
std::atomic<int> g_quitSignalWrite{-1};
int g_quitSignalRead = -1;
} // namespace

void Application::RequestQuitFromSignal(int signal)
{
    int none = 0;
    if (!g_quitSignal.compare_exchange_strong(none, signal, std::memory_order_relaxed))
        return;
    if (const int descriptor = g_quitSignalWrite.load(std::memory_order_acquire); descriptor >= 0) {
        const int saved = errno;
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = write(descriptor, &byte, 1);
        errno = saved;
    }
}

int Application::QuitSignalDescriptor()
{
    static std::once_flag s_made;
    std::call_once(s_made, [] {
        int ends[2] = {-1, -1};
        if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        g_quitSignalRead = ends[0];
        g_quitSignalWrite.store(ends[1], std::memory_order_release);
        // A signal that came before the pipe was made.
        if (QuitSignal() != 0) {
            const char byte = 1;
            [[maybe_unused]] const ssize_t written = write(ends[1], &byte, 1);
        }
    });
    return g_quitSignalRead;
}

int Application::QuitSignal()
{
    return g_quitSignal.load(std::memory_order_relaxed);
}

void Application::AddDisplayLink(DisplayLink* link)
{
    if (std::find(m_links.begin(), m_links.end(), link) == m_links.end())
        m_links.push_back(link);
}

void Application::RemoveDisplayLink(DisplayLink* link)
{
    m_links.erase(std::remove(m_links.begin(), m_links.end(), link), m_links.end());
}

void Application::SetRefreshListener(RefreshListener* listener)
{
    g_refreshListener = listener;
}

void Application::AddRunEndObserver(std::function<void()> observer)
{
    RunEndObservers().push_back(std::move(observer));
}

void Application::CallRunEndObservers()
{
    std::vector<std::function<void()>> observers;
    observers.swap(RunEndObservers());
    for (auto& observer : observers)
        observer();
}

} // namespace platform::shell
