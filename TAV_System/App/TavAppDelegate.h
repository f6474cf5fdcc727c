#pragma once

// The engine's application delegate: the launch (crash logger, device layer,
// the start-up record filled by the game, window, view controller, GL view,
// GL context, engine services), the first activation that starts the game,
// and every later life-cycle event forwarded to the view controller, the
// device layer and the application-event callbacks.
//
// Launch, in order:
//   1 crash logger; 2 clear the assert-launch and initialised flags;
//   3 device layer; 4 default record (depth format 66, name "TavAppStartUp",
//   the main screen's scale); 5 clear the hook slots; 6 the game's hook
//   FillApplicationDescription fills the record and the flags word;
//   7 apply it; 8 with start-up flag 8, the boot flow's callbacks in the
//   record (TavBootFlow), applied again; 9 set the
//   first-activation flag; 10 the window; 11 the colour format (14 RGB565,
//   3 RGBA8, anything else fatal); 12 a remote notification that launched
//   the application; 13 a local notification that launched it (a
//   "LaunchedFromAssert" one ends the launch here: no view controller, no
//   engine); 14 view controller and GL view; 15 show the window; 16 the GL
//   context; 17 the engine services of the flags word; 18 done.
//
// Main thread only.

#include "ApplicationDelegate.h"

#include <atomic>
#include <cstdint>
#include <memory>

struct TavAppStartUp;
class EAGLView;
class TavViewController;

namespace platform::shell {
class Window;
}

// The game's start-up hook: fills the record and sets the start-up flags
// word, whose address it returns. Defined by the game.
uint32_t* FillApplicationDescription(TavAppStartUp* record);

// Runs the application with the engine's delegate until it ends; returns the
// exit status.
int32_t TavApplicationMain(int argc, const char* const* argv);

// Installs the device layer's, notifications', crash logger's, input's and
// graphics' entry points as the foundation's system services, and the
// shell's clock as the engine timer's clock, uptime source and sleep.
void TavInstallSystemServices();

// The performance benchmark's start at launch: the test scene installed, the
// running OS and application versions and the device family given, the
// results file "CACHE:PerfResults.sav" enabled (when the start-up flags
// start the file system), then TavPerf::Initialise
// (which reads a stored result). A result set before (TavPerf::SetResult)
// stands unless a valid stored one replaces it, so a test can skip the
// measurement.
void TavPerfStartUp();

// A version text as a number: its leading decimal number ("6.1.3" -> 6.1,
// "10" -> 10); 0 when it does not start with a digit.
double TavVersionNumber(const char* text);

class TavAppDelegate : public platform::shell::ApplicationDelegate {
public:
    // The user-defaults key of the time the application last entered the
    // background (milliseconds since 1970, a double).
    static constexpr const char* kTimerKey = "APP_TIMER_KEY";

    TavAppDelegate();
    ~TavAppDelegate() override;

    bool DidFinishLaunching(platform::shell::Application& app, const platform::shell::LaunchOptions& options) override;
    void WillResignActive(platform::shell::Application& app) override;
    void DidEnterBackground(platform::shell::Application& app) override;
    void WillEnterForeground(platform::shell::Application& app) override;
    void DidBecomeActive(platform::shell::Application& app) override;
    void DidReceiveMemoryWarning(platform::shell::Application& app) override;
    void WillTerminate(platform::shell::Application& app) override;
    bool OpenURL(platform::shell::Application& app, const std::string& url, const char* sourceApplication) override;
    bool HandleOpenURL(platform::shell::Application& app, const std::string& url) override;
    void DidReceiveLocalNotification(platform::shell::Application& app,
                                     const platform::shell::LocalNotification& notification) override;
    void DidReceiveRemoteNotification(platform::shell::Application& app, const std::string& userInfoJson) override;
    void DidRegisterForRemoteNotifications(platform::shell::Application& app, std::span<const uint8_t> token) override;
    unsigned SupportedInterfaceOrientations(platform::shell::Application& app, platform::shell::Window* window) override;

    TavViewController* GetViewController() const { return m_viewController.get(); }
    EAGLView* GetGLView() const { return m_glView.get(); }
    platform::shell::Window* GetWindow() const { return m_window.get(); }
    bool IsLaunchedFromAssertNotification() const { return m_launchedFromAssertNotification.load(); }

    // Set during launch, cleared by the first activation; no frame is drawn
    // while it is set.
    static bool IsFirstActivationPending();
    static void SetFirstActivationPending(bool pending);

    // The supported-orientation mask from the device layer's supported
    // orientations (see OrientationMaskFor).
    static uint32_t OrientationMask();
    // First match: all four 30; portrait and both landscapes 26; both
    // landscapes 24; portrait 2; upside down 4; landscape left 16; landscape
    // right 8; none 30.
    static uint32_t OrientationMaskFor(bool portrait, bool upsideDown, bool landscapeLeft, bool landscapeRight);

    // Now in milliseconds since 1970 (the shell's wall clock), as a double.
    static double NowMilliseconds();

private:
    std::unique_ptr<platform::shell::Window> m_window;
    std::unique_ptr<EAGLView> m_glView;
    std::unique_ptr<TavViewController> m_viewController;
    std::atomic<bool> m_launchedFromAssertNotification{false};
    std::atomic<bool> m_appInitialised{false};
    bool m_holdingGraphicsSection = false;
};
