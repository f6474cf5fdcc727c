/*
 * Launches an engine on a headless driver and resets the process-wide state before and after it. A
 * test sets g_fill, builds an Engine and launches it through App; the start-up hook at the end
 * passes the record and flags to g_fill, and the counting callbacks show what the engine called.
 * ResetEngineGlobals leaves g_fill alone, so the fixtures clear it themselves.
 */
#include "DeviceTestSupport.h"

#include "AppFolders.h"

#include "TavAppCallback.h"
#include "TavAppDelegate.h"
#include "TavBootFlow.h"
#include "TavKeyboard.h"
#include "TavPopup.h"
#include "TavDevice.h"
#include "TavGraphics.h"
#include "TavInput.h"
#include "TavNotifications.h"
#include "TavPerf.h"
#include "TavSystem.h"
#include "TavTimer.h"
#include "Notifications.h"
#include "UserDefaults.h"

namespace devicetest {

std::function<void(TavAppStartUp*, uint32_t*)> g_fill;
int g_initCalls = 0;
int g_frameCalls = 0;

int32_t CountingInit()
{
    ++g_initCalls;
    return 1;
}

int32_t FailingInit()
{
    ++g_initCalls;
    // Zero reports a failed start-up, on which the launch ends the process with status 1.
    return 0;
}

void CountingFrame()
{
    ++g_frameCalls;
}

void FillGame(TavAppStartUp* record, uint32_t* flags, uint32_t startUpFlags)
{
    record->initCallback = CountingInit;
    record->frameCallback = CountingFrame;
    record->maximumUpdateRate = 60;
    record->colourFormat = kTavTextureFormatRGBA8;
    *flags = startUpFlags;
}

void ResetEngineGlobals()
{
    TavGraphics::Reset();
    TavPerf::Reset();
    TavBootFlow::Reset();
    TavKeyboard::Deinitialise();
    TavPopup::Deinitialise();
    TavDevice::Reset();
    TavNotifications::Reset();
    TavInput::Deinitialise();
    TavGetAppConfig() = TavAppStartUp{};
    *TavGetStartUpFlags() = 0;
    // While this flag is set the controller's DrawFrame returns without drawing.
    TavAppDelegate::SetFirstActivationPending(false);
    TavSetSystemServices(TavSystemServices{});
    TavAppCallback::ResetHooks();
    TavTimer::SetClock(nullptr);
    TavTimer::SetUptimeSource(nullptr);
    TavTimer::SetSleep(nullptr);
    g_initCalls = 0;
    g_frameCalls = 0;
}

platform::shell::HeadlessConfig Engine::SmallScreen()
{
    platform::shell::HeadlessConfig config;
    config.pixelWidth = 64;
    config.pixelHeight = 48;
    config.scale = 1.0f;
    return config;
}

Engine::Engine(const platform::shell::HeadlessConfig& config)
{
    ResetEngineGlobals();
    // The stores are pointed at this engine's temporary folder before the application exists, so a
    // launch does not pick up settings left by another test.
    platform::shell::UserDefaults::Standard().SetFolder(m_folder.Path());
    platform::shell::SetAppFolderRoot(m_folder.Path());
    platform::shell::LocalNotificationCenter::Shared().SetFolder(m_folder.Path());
    m_driver = std::make_unique<platform::shell::HeadlessDriver>(config);
    m_delegate = std::make_unique<TavAppDelegate>();
    m_app = std::make_unique<platform::shell::Application>(*m_driver, *m_delegate);
}

Engine::~Engine()
{
    m_delegate.reset();
    m_app.reset();
    m_driver.reset();
    // m_folder is a member and outlives this body, so the stores let go of the folder while it
    // still exists.
    ResetEngineGlobals();
    platform::shell::UserDefaults::Standard().SetFolder({});
    platform::shell::SetAppFolderRoot({});
    platform::shell::LocalNotificationCenter::Shared().StopDelivery();
    platform::shell::LocalNotificationCenter::Shared().SetFolder({});
}

} // namespace devicetest

// The game's start-up hook of these tests.
uint32_t* FillApplicationDescription(TavAppStartUp* record)
{
    // A launch can call this twice, the second time when the renderer changed the device class, so
    // g_fill has to cope with being run again. Without g_fill the record and flags stay as they
    // came.
    uint32_t* flags = TavGetStartUpFlags();
    if (devicetest::g_fill)
        devicetest::g_fill(record, flags);
    return flags;
}
