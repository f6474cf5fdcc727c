#include "TavAppDelegate.h"

#include "Application.h"
#include "ApplicationMain.h"
#include "EAGLView.h"
#include "Notifications.h"
#include "Screen.h"
#include "ShellClock.h"
#include "TavAppCallback.h"
#include "TavAppStartUp.h"
#include "TavAssert.h"
#include "TavBootFlow.h"
#include "TavCrashLogger.h"
#include "TavDevice.h"
#include "TavGraphics.h"
#include "TavGraphicsDevice.h"
#include "TavHTTP.h"
#include "TavReachability.h"
#include "TavTrustedTime.h"
#include "TavInput.h"
#include "TavKeyboard.h"
#include "TavMemory.h"
#include "TavNotifications.h"
#include "TavPerf.h"
#include "TavPerfScene.h"
#include "TavPopup.h"
#include "TavSystem.h"
#include "TavTimer.h"
#include "TavTouch.h"
#include "TavViewController.h"
#include "UserDefaults.h"
#include "Window.h"

#include <GLES2/gl2.h>

#include <charconv>
#include <cmath>
#include <optional>
#include <cstdio>
#include <cstdlib>

namespace {

TavMemoryId s_memId("AppDelegate");
bool g_firstActivationPending = false;

// "End the process with exit status 0": what is buffered is written first.
[[noreturn]] void EndProcess()
{
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(0);
}

void CallEvent(int32_t event, float time = 0.0f, const char* text = nullptr, int64_t timeMilliseconds = 0)
{
    TavAppCallbackData data;
    data.time = time;
    data.text = text;
    data.timeMilliseconds = timeMilliseconds;
    TavAppCallback::Call(event, &data);
}

// The engine's frame clock and touch clock are the shell's clock, so a
// headless run or a test with a fixed clock gets the same frames every time.
uint64_t ShellUptimeMicroseconds()
{
    return static_cast<uint64_t>(std::llround(platform::shell::CurrentClock().UptimeSeconds() * 1e6));
}

double ShellUptimeSeconds()
{
    return platform::shell::CurrentClock().UptimeSeconds();
}

// Waits on the same clock: a headless run's fixed clock does not sleep.
void ShellSleep(uint64_t microseconds)
{
    platform::shell::CurrentClock().Sleep(microseconds);
}

// The HTTP client's user agent and download pacing come from the device.
void HttpInitialise()
{
    const TavDeviceInfo& info = TavDevice::GetInfo();
    TavHTTPSettings settings;
    settings.bundleName = info.bundleName.c_str();
    settings.bundleVersion = info.bundleVersion.c_str();
    settings.systemName = info.systemName.c_str();
    settings.systemVersion = info.systemVersion.c_str();
    settings.workerDelay = info.workerDelay;
    TavHTTP::Initialise(settings);
}

// The trusted clock watches its server through reachability and compares
// against the device's clock.
void TrustedTimeInitialise()
{
    TavTrustedTimeSettings settings;
    settings.addHost = TavReachability::AddHost;
    settings.removeHost = TavReachability::RemoveHost;
    settings.getStatus = TavReachability::GetStatus;
    settings.currentTime = TavDevice::GetCurrentTime;
    TavTrustedTime::Initialise(settings);
}

} // namespace

double TavVersionNumber(const char* text)
{
    if (!text || *text < '0' || *text > '9')
        return 0.0;
    // Digits, one point and digits: "6.1.3" is 6.1. from_chars ignores the
    // locale, so a comma locale does not cut "6.1" to 6.
    const char* end = text;
    while (*end >= '0' && *end <= '9')
        ++end;
    if (*end == '.' && end[1] >= '0' && end[1] <= '9') {
        ++end;
        while (*end >= '0' && *end <= '9')
            ++end;
    }
    double value = 0.0;
    const std::from_chars_result result = std::from_chars(text, end, value, std::chars_format::fixed);
    return result.ec == std::errc() ? value : 0.0;
}

void TavPerfStartUp()
{
    const TavDeviceInfo& info = TavDevice::GetInfo();
    TavPerfScene::Install();
    TavPerf::SetSystem(TavVersionNumber(info.systemVersion.c_str()), TavVersionNumber(info.bundleVersion.c_str()),
                       info.family == "iPad" ? 1 : 0);
    // The results file needs the file system, which only the system bit of
    // the start-up flags starts; without it the result stays in memory.
    TavPerf::SetCacheFileEnabled((*TavGetStartUpFlags() & kTavStartUpSystem) ? 1 : 0);
    TavPerf::Initialise();
}

void TavInstallSystemServices()
{
    TavTimer::SetClock(ShellUptimeMicroseconds);
    TavTimer::SetUptimeSource(ShellUptimeSeconds);
    TavTimer::SetSleep(ShellSleep);

    TavSystemServices services;
    services.deviceInitialiseSystem = TavDevice::InitialiseSystem;
    services.deviceInitialiseSessionTracker = TavDevice::InitialiseSessionTracker;
    services.deviceUpdateScreenSize = TavDevice::UpdateScreenSize;
    services.popupInitialise = TavPopup::Initialise;
    services.keyboardInitialise = TavKeyboard::Initialise;
    services.notificationsInitialise = TavNotifications::Initialise;
    services.setLocalNotificationCallback = TavNotifications::SetLocalNotificationCallback;
    services.setRemoteNotificationCallback = TavNotifications::SetRemoteNotificationCallback;
    services.httpInitialise = HttpInitialise;
    services.trustedTimeInitialise = TrustedTimeInitialise;
    services.crashLoggerUpdate = TavCrashLogger::Update;
    services.inputInitialise = TavInput::Initialise;
    services.perfInitialise = TavPerfStartUp;
    services.perfDeviceClassMask = TavPerf::GetDeviceClassMask;
    services.graphicsInitialise = TavGraphics::Initialise;
    TavSetSystemServices(services);
}

int32_t TavApplicationMain(int argc, const char* const* argv)
{
    TavAutoreleasePool::Create();
    int32_t result = platform::shell::ApplicationMain(argc, argv, [] { return std::make_unique<TavAppDelegate>(); });
    TavAutoreleasePool::Release();
    return result;
}

TavAppDelegate::TavAppDelegate() = default;

TavAppDelegate::~TavAppDelegate()
{
    if (m_window)
        m_window->SetRootViewController(nullptr);
    // The controller takes the context off the view before the context goes.
    m_viewController.reset();
    m_glView.reset();
    m_window.reset();
}

bool TavAppDelegate::IsFirstActivationPending()
{
    return g_firstActivationPending;
}

void TavAppDelegate::SetFirstActivationPending(bool pending)
{
    g_firstActivationPending = pending;
}

double TavAppDelegate::NowMilliseconds()
{
    uint64_t microseconds = platform::shell::CurrentClock().WallMicroseconds();
    return static_cast<double>(microseconds) * 1000.0 / 1000000.0;
}

bool TavAppDelegate::DidFinishLaunching(platform::shell::Application& app, const platform::shell::LaunchOptions& options)
{
    TavInstallSystemServices();

    // A notification that came due while the application was not running
    // launches it, as if the user had opened it. Others that came due while
    // it was closed did not arrive while it was active: they are handed over
    // once the launch is known to start the game (mode 1), and kept for the
    // next launch when this one only shows the assertion screen. Delivery
    // while running starts after that.
    platform::shell::LocalNotificationCenter& notifications = platform::shell::LocalNotificationCenter::Shared();
    std::optional<platform::shell::LocalNotification> dueAtLaunch;
    if (!options.localNotification)
        dueAtLaunch = notifications.TakeLaunchNotification();
    const std::optional<platform::shell::LocalNotification>& launchNotification =
        options.localNotification ? options.localNotification : dueAtLaunch;
    const std::vector<platform::shell::ScheduledNotification> dueWhileClosed =
        notifications.TakeDue(platform::shell::CurrentClock().WallMicroseconds());

    // 1-3.
    TavCrashLogger::Initialise();
    m_launchedFromAssertNotification = false;
    m_appInitialised = false;
    TavDevice::Initialise();

    // 4. The default record.
    platform::shell::Screen* screen = platform::shell::Screen::Main();
    TavAppStartUp record;
    record.graphics.depthFormat = kTavTextureFormatDepth24Stencil8;
    record.graphics.multisampleLevel = 0;
    record.multisampleClassMask = 0;
    record.reserved2 = 0;
    record.SetApplicationName("TavAppStartUp");
    record.screenScale = screen ? screen->Scale() : 1.0f;

    // 5-7.
    TavAppCallback::ResetHooks();
    FillApplicationDescription(&record);
    TavApplyStartUpConfig(&record);
    const uint32_t flags = *TavGetStartUpFlags();

    // 8. The boot flow runs first and asks the game for its record later.
    if (flags & kTavStartUpBootFlow) {
        TavBootFlow::InstallCallbacks(&record);
        TavApplyStartUpConfig(&record);
    }

    // 9-10.
    g_firstActivationPending = true;
    platform::shell::Rect bounds = screen ? screen->Bounds() : platform::shell::Rect{};
    m_window = std::make_unique<platform::shell::Window>(bounds);
    m_window->SetAutoresizesSubviews(true);

    // 11. A build setting of the game, not an input.
    const TavAppStartUp& config = TavGetAppConfig();
    platform::shell::DrawableColourFormat colourFormat;
    if (config.colourFormat == kTavTextureFormatRGB565)
        colourFormat = platform::shell::DrawableColourFormat::RGB565;
    else if (config.colourFormat == kTavTextureFormatRGBA8)
        colourFormat = platform::shell::DrawableColourFormat::RGBA8;
    else
        TAV_FATAL("colour format %d is not supported (14 RGB565 or 3 RGBA8)", config.colourFormat);

    // 12.
    if (options.remoteNotification)
        TavNotifications::HandleRemoteNotification(options.remoteNotification->c_str(), 2);

    // 13.
    if (launchNotification) {
        if (config.reportAddress)
            TavNotifications::SetAssertEmailAddress(config.reportAddress);
        if (config.reportSubject)
            TavNotifications::SetAssertEmailSubject(config.reportSubject);
        TavNotifications::HandleLocalNotification(nullptr, &*launchNotification, 2);
        auto id = launchNotification->userInfo.find("NotificationID");
        if (id != launchNotification->userInfo.end() && id->second == "LaunchedFromAssert") {
            m_launchedFromAssertNotification = true;
            app.SetBadgeNumber(0);
            for (const platform::shell::ScheduledNotification& n : dueWhileClosed)
                notifications.Schedule(n);
            return true;
        }
    }
    for (const platform::shell::ScheduledNotification& n : dueWhileClosed) {
        const platform::shell::LocalNotification delivered = platform::shell::LocalNotificationCenter::ToDelivered(n);
        TavNotifications::HandleLocalNotification(nullptr, &delivered, 1);
    }
    notifications.StartDelivery();

    // 14-15.
    m_viewController = std::make_unique<TavViewController>();
    m_glView = std::make_unique<EAGLView>(m_window->Bounds(), colourFormat);
    m_viewController->SetAnimationFrameInterval(1);
    m_viewController->SetView(m_glView.get());
    m_viewController->SetGLView(m_glView.get());
    m_window->SetRootViewController(m_viewController.get());
    m_window->MakeKeyAndVisible();

    // 16-18. The context's renderer can change the device class (a software
    // rasteriser is the lowest class whatever the model), and the game's
    // record was filled before it was known: the screen's multisample level
    // follows the class, so the game is asked again for it before the
    // graphics device starts: a multisampled screen would have the processor
    // that draws every pixel also resolve the screen every frame.
    const int32_t classBeforeRenderer = TavDevice::GetInfo().deviceClass;
    m_viewController->CreateGLContext();
    if (TavDevice::GetInfo().deviceClass != classBeforeRenderer) {
        TavAppStartUp refilled = record;
        FillApplicationDescription(&refilled);
        TavAppStartUp current = TavGetAppConfig();
        current.graphics.multisampleLevel = refilled.graphics.multisampleLevel;
        current.multisampleClassMask = refilled.multisampleClassMask;
        TavApplyStartUpConfig(&current);
    }
    TavStartEngineSubsystems();
    return true;
}

void TavAppDelegate::WillResignActive(platform::shell::Application&)
{
    if (m_viewController)
        m_viewController->PauseExecution();
    TavTouch::CancelAllTouches(0.0);
    CallEvent(kTavAppEventResignActive);
}

void TavAppDelegate::DidEnterBackground(platform::shell::Application&)
{
    TavDevice::NotifyApplicationState(TavDevice::kStateBackground);
    double now = NowMilliseconds();
    platform::shell::UserDefaults::Standard().SetDouble(kTimerKey, now);
    // The 32-bit float word has a resolution of minutes at today's times;
    // listeners that need the exact time read the 64-bit milliseconds.
    const int64_t nowExact = static_cast<int64_t>(platform::shell::CurrentClock().WallMicroseconds() / 1000u);
    CallEvent(kTavAppEventEnteredBackground, static_cast<float>(now), nullptr, nowExact);

    if (m_launchedFromAssertNotification)
        EndProcess();

    if (TavGraphics::IsStarted()) {
        const TavAppStartUp& config = TavGetAppConfig();
        if (config.backgroundDrawCallback && m_glView) {
            m_glView->SetFramebuffer();
            config.backgroundDrawCallback();
            m_glView->PresentFramebuffer();
        }
        // Held until the return to the foreground: nothing renders while the
        // application is not allowed to.
        TavGraphicsDevice::EnterCriticalSection();
        TavGraphicsDevice::OnEnterBackground();
        glFinish();
        m_holdingGraphicsSection = true;
    }
}

void TavAppDelegate::WillEnterForeground(platform::shell::Application&)
{
    TavDevice::NotifyApplicationState(TavDevice::kStateForeground);
    if (m_holdingGraphicsSection) {
        TavGraphicsDevice::LeaveCriticalSection();
        TavGraphicsDevice::OnEnterForeground();
        m_holdingGraphicsSection = false;
    }
    // A missing value reads as 0: the first away time after a fresh install
    // is the whole current time.
    double away = NowMilliseconds() - platform::shell::UserDefaults::Standard().DoubleForKey(kTimerKey);
    CallEvent(kTavAppEventEnteringForeground, static_cast<float>(away), nullptr, std::llround(away));
}

void TavAppDelegate::DidBecomeActive(platform::shell::Application&)
{
    if (m_viewController)
        m_viewController->ResumeExecution();
    TavDevice::NotifyApplicationState(TavDevice::kStateResumed);

    if (g_firstActivationPending) {
        g_firstActivationPending = false;
        if (!TavNotifications::IsAssertScreenShown()) {
            const TavAppStartUp& config = TavGetAppConfig();
            if (*TavGetStartUpFlags() & kTavStartUpGraphics)
                TavGraphics::CreateResources();
            if (!config.initCallback)
                TAV_FATAL("the start-up record has no init callback");
            if (config.initCallback() == 0) {
                // A start that cannot go on says so and fails: ending with
                // status 0 and no word looked like a clean end.
                std::fprintf(stderr, "The game's start-up failed (its log above says where); the program ends\n");
                std::fflush(stdout);
                std::fflush(stderr);
                std::exit(1);
            }
            m_appInitialised = true;
            if (m_viewController)
                m_viewController->SetAnimationFrameInterval(TavFirstActivationFrameInterval(config.maximumUpdateRate));
        }
        // The first frame is drawn: the launch's count is written now.
        TavDevice::SaveSessionTracker();
    }
    CallEvent(kTavAppEventBecameActive);
}

void TavAppDelegate::DidReceiveMemoryWarning(platform::shell::Application&)
{
    CallEvent(kTavAppEventMemoryWarning);
}

void TavAppDelegate::WillTerminate(platform::shell::Application&)
{
    // A launch that ends before its first activation is counted too.
    TavDevice::SaveSessionTracker();
    TavDevice::NotifyApplicationState(TavDevice::kStateTerminating);
    CallEvent(kTavAppEventTerminating);
}

bool TavAppDelegate::OpenURL(platform::shell::Application&, const std::string& url, const char* sourceApplication)
{
    CallEvent(kTavAppEventOpenUrl, 0.0f, url.c_str());
    for (auto* node = TavGetOpenURLCallbacks().GetHead(); node; node = node->next)
        node->item->callback(url.c_str(), sourceApplication);
    return true;
}

bool TavAppDelegate::HandleOpenURL(platform::shell::Application&, const std::string& url)
{
    for (auto* node = TavGetOpenURLCallbacks().GetHead(); node; node = node->next)
        node->item->callback(url.c_str(), nullptr);
    return true;
}

void TavAppDelegate::DidReceiveLocalNotification(platform::shell::Application& app,
                                                 const platform::shell::LocalNotification& notification)
{
    int32_t mode = app.State() == platform::shell::ApplicationState::Active ? 0 : 1;
    TavNotifications::HandleLocalNotification(m_viewController.get(), &notification, mode);
}

void TavAppDelegate::DidReceiveRemoteNotification(platform::shell::Application& app, const std::string& userInfoJson)
{
    int32_t mode = app.State() == platform::shell::ApplicationState::Active ? 0 : 1;
    TavNotifications::HandleRemoteNotification(userInfoJson.c_str(), mode);
}

void TavAppDelegate::DidRegisterForRemoteNotifications(platform::shell::Application&, std::span<const uint8_t> token)
{
    TavNotifications::SetDeviceToken(token);
}

unsigned TavAppDelegate::SupportedInterfaceOrientations(platform::shell::Application&, platform::shell::Window*)
{
    return OrientationMask();
}

uint32_t TavAppDelegate::OrientationMaskFor(bool portrait, bool upsideDown, bool landscapeLeft, bool landscapeRight)
{
    if (portrait && upsideDown && landscapeLeft && landscapeRight)
        return 30;
    if (portrait && landscapeLeft && landscapeRight)
        return 26;
    if (landscapeLeft && landscapeRight)
        return 24;
    if (portrait)
        return 2;
    if (upsideDown)
        return 4;
    if (landscapeLeft)
        return 16;
    if (landscapeRight)
        return 8;
    return 30;
}

uint32_t TavAppDelegate::OrientationMask()
{
    int32_t current = TavDevice::GetCurrentOrientation();
    bool portrait = TavDevice::IsOrientationSupported(TavDevice::ToEngineOrientation(1, current));
    bool upsideDown = TavDevice::IsOrientationSupported(TavDevice::ToEngineOrientation(2, current));
    bool landscapeLeft = TavDevice::IsOrientationSupported(TavDevice::ToEngineOrientation(4, current));
    bool landscapeRight = TavDevice::IsOrientationSupported(TavDevice::ToEngineOrientation(3, current));
    return OrientationMaskFor(portrait, upsideDown, landscapeLeft, landscapeRight);
}
