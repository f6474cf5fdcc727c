#pragma once

// The application object: one per process while it exists. It keeps the
// application's state (active, inactive, background), the key window, the
// display links of the run loop and the touches on the screen, and turns what
// its driver reports into the delegate calls, in the order a handheld
// platform makes them: going to the background is always preceded by
// resigning active, and becoming active after the background by entering the
// foreground.

#include "ApplicationDelegate.h"
#include "Touch.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::shell {

class DisplayLink;
class Driver;
class Screen;
class TouchTracker;
class Window;

class Application;

// Told at the start of every display refresh, before the display links run:
// where input that comes by frame (a touch script) goes in, as a driver's
// events do before the refresh.
class RefreshListener
{
public:
    virtual ~RefreshListener() = default;
    virtual void WillRefresh(Application& app) = 0;
};

enum class ApplicationState
{
    NotLaunched,
    Active,
    Inactive,
    Background,
    Terminated,
};

class Application
{
public:
    // Becomes the process's application until destroyed.
    Application(Driver& driver, ApplicationDelegate& delegate);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    static Application* Shared();

    Driver& GetDriver() { return m_driver; }
    ApplicationDelegate& Delegate() { return m_delegate; }
    ApplicationState State() const { return m_state; }
    int InterfaceOrientation() const { return m_orientation; }
    Window* KeyWindow() const { return m_keyWindow; }
    void SetKeyWindow(Window* window) { m_keyWindow = window; }
    int BadgeNumber() const { return m_badge; }
    void SetBadgeNumber(int badge) { m_badge = badge; }
    uint64_t RefreshCount() const { return m_refreshes; }

    // --- What drivers and tests report ---

    // The launch, then the first activation. Returns the delegate's answer.
    bool Launch(const LaunchOptions& options = {});
    void ResignActive();
    void EnterBackground();
    void EnterForeground();
    void BecomeActive();
    void ReceiveMemoryWarning();
    // Resigns active when active, then tells the delegate the application
    // ends. Only the first call does anything.
    void Terminate();
    bool OpenURL(const std::string& url, const char* sourceApplication);
    bool HandleOpenURL(const std::string& url);
    void ReceiveLocalNotification(const LocalNotification& notification);
    void ReceiveRemoteNotification(const std::string& userInfoJson);
    void RegisterDeviceToken(std::span<const uint8_t> token);

    // One refresh of the display: the refresh listener is told, then every
    // running display link counts it. `shown` false: nobody sees this
    // refresh's picture (a display-less driver whose picture is not read),
    // so what a link's target draws only for the eye may be left undrawn.
    void DisplayRefresh(bool shown = true);
    // Whether the refresh being made is seen (true outside a refresh).
    bool RefreshShown() const { return m_refreshShown; }
    // One listener at most for the process, whichever application runs (a
    // program sets it before the shell makes its application); null removes
    // it. The caller keeps it alive while it is set.
    static void SetRefreshListener(RefreshListener* listener);
    // Fingers on the screen.
    TouchTracker& Touches() { return *m_touches; }
    // Called by the touch tracker: hands the touches to the key window's root view.
    void DeliverTouches(TouchPhase phase, const TouchSet& changed, const TouchEvent& event);
    // A motion (shake) starts, ends or is cancelled: told to the key window's
    // root controller when it can become first responder.
    enum class MotionPhase { Began, Ended, Cancelled };
    void SendMotion(MotionPhase phase, MotionSubtype subtype);
    // Turns the interface when the root controller allows it; returns whether it turned.
    bool RotateInterface(int orientation, double duration);

    // Ends the run loop after the current step with this status.
    void RequestQuit(int status = 0);
    // Safe in a signal handler: the run loop ends after the current step as
    // if asked, and the application terminates as usual (its state saved);
    // the exit status is then 128 + the signal's number. Process-wide.
    static void RequestQuitFromSignal(int signal);
    // The signal that asked the run to end; 0 when none did.
    static int QuitSignal();
    // A descriptor that becomes readable when a signal asks the run to end,
    // and stays so: a wait that watches it (the headless run's pace) ends at
    // once. Made by the first call, which must not be in a signal handler;
    // before it, a signal wakes nothing. -1 when no pipe could be made.
    static int QuitSignalDescriptor();
    bool QuitRequested() const { return m_quit || QuitSignal() != 0; }
    int ExitStatus() const { return m_quit || QuitSignal() == 0 ? m_exitStatus : 128 + QuitSignal(); }

    // Called by DisplayLink.
    void AddDisplayLink(DisplayLink* link);
    void RemoveDisplayLink(DisplayLink* link);

    // Functions called once when a run ends, before the application
    // terminates (the GL view still exists), for example to save a screenshot.
    static void AddRunEndObserver(std::function<void()> observer);
    static void CallRunEndObservers();

private:
    Driver& m_driver;
    ApplicationDelegate& m_delegate;
    ApplicationState m_state = ApplicationState::NotLaunched;
    int m_orientation;
    Window* m_keyWindow = nullptr;
    int m_badge = 0;
    uint64_t m_refreshes = 0;
    bool m_refreshShown = true;
    bool m_quit = false;
    int m_exitStatus = 0;
    std::vector<DisplayLink*> m_links;
    // DisplayRefresh's copies of m_links, kept so a refresh does not allocate.
    std::vector<DisplayLink*> m_refreshing;
    std::unique_ptr<TouchTracker> m_touches;
};

} // namespace platform::shell
