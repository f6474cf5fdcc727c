#pragma once

// The application delegate: the object the shell tells about the
// application's life (launch, becoming active, going to the background and
// back, memory warnings, termination, URLs and notifications). The engine's
// delegate implements it; every method runs on the main thread.

#include "Geometry.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

namespace platform::shell {

class Application;
class Window;

// A local notification as it is delivered to the application.
struct LocalNotification
{
    std::map<std::string, std::string> userInfo;
    std::string alertBody;
};

// What the application was launched for.
struct LaunchOptions
{
    std::optional<LocalNotification> localNotification;
    // The remote notification's user information, as JSON text.
    std::optional<std::string> remoteNotification;
};

class ApplicationDelegate
{
public:
    virtual ~ApplicationDelegate() = default;

    virtual bool DidFinishLaunching(Application& app, const LaunchOptions& options) = 0;
    virtual void WillResignActive(Application&) {}
    virtual void DidEnterBackground(Application&) {}
    virtual void WillEnterForeground(Application&) {}
    virtual void DidBecomeActive(Application&) {}
    virtual void DidReceiveMemoryWarning(Application&) {}
    virtual void WillTerminate(Application&) {}
    // sourceApplication: null when the opener is unknown.
    virtual bool OpenURL(Application&, const std::string& /*url*/, const char* /*sourceApplication*/) { return false; }
    virtual bool HandleOpenURL(Application&, const std::string& /*url*/) { return false; }
    virtual void DidReceiveLocalNotification(Application&, const LocalNotification&) {}
    virtual void DidReceiveRemoteNotification(Application&, const std::string& /*userInfoJson*/) {}
    virtual void DidRegisterForRemoteNotifications(Application&, std::span<const uint8_t> /*deviceToken*/) {}
    // optional: without a device token the game simply gets no pushes
    virtual void DidFailToRegisterForRemoteNotifications(Application&, const std::string& /*error*/) {}
    virtual unsigned SupportedInterfaceOrientations(Application&, Window*) { return kOrientationMaskAll; }
};

} // namespace platform::shell
