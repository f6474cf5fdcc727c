#pragma once

// Local notifications of the application, as the platform keeps them.
//
// Scheduled notifications belong to the platform and outlive the process:
// they are kept in "LocalNotifications.txt" in the application's data folder
// (or a folder a test sets) and written through on every change. A
// notification whose fire time has come is delivered to the running
// application on the next display refresh once delivery is started; one
// that came due while the application was not running is handed to the next
// launch, which takes the most recent one as the notification the user opened
// (TakeLaunchNotification) and receives the others while running.

#include "ApplicationDelegate.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform::shell {

class Application;
class DisplayLink;

struct ScheduledNotification
{
    // Wall-clock microseconds since 1970 at which it fires.
    uint64_t fireMicroseconds = 0;
    std::string timeZone;
    std::string alertBody;
    std::string alertAction;
    bool hasAction = false;
    // The platform's default sound, or the named sound file.
    bool defaultSound = false;
    std::string soundName;
    int badgeNumber = 0;
    std::map<std::string, std::string> userInfo;
};

class LocalNotificationCenter
{
public:
    // The application's center, in AppDataFolder() until SetFolder is called.
    static LocalNotificationCenter& Shared();

    explicit LocalNotificationCenter(std::filesystem::path folder = {});
    ~LocalNotificationCenter();

    // Moves the store to another folder and reads what is scheduled there.
    void SetFolder(const std::filesystem::path& folder);
    std::filesystem::path FilePath();

    // False when the store cannot be written (the notification is kept for
    // this run).
    bool Schedule(const ScheduledNotification& notification);
    // In the order scheduled.
    std::vector<ScheduledNotification> Scheduled();
    // Removes the entry at an index of Scheduled(); false outside.
    bool Cancel(size_t index);
    void CancelAll();

    // Removes and returns the notifications due at `nowMicroseconds`, the
    // earliest first.
    std::vector<ScheduledNotification> TakeDue(uint64_t nowMicroseconds);
    // The latest of the notifications due now (the shell's clock), removed;
    // the others stay for delivery.
    std::optional<LocalNotification> TakeLaunchNotification();

    // Delivers due notifications to the running application once per display
    // refresh until stopped (or the application ends).
    void StartDelivery();
    void StopDelivery();
    // One delivery step now; returns how many were delivered.
    int DeliverDue(Application& app);

    // As the application receives it.
    static LocalNotification ToDelivered(const ScheduledNotification& notification);

private:
    void LoadLocked();
    bool SaveLocked();

    std::mutex m_mutex;
    std::filesystem::path m_folder;
    bool m_loaded = false;
    std::vector<ScheduledNotification> m_scheduled;
    std::unique_ptr<DisplayLink> m_link;
};

// Remote notifications: the stand-in has no push service. A registration
// is answered at once with this installation's device token (32 random bytes
// made on the first registration and kept in "PushToken.bin" of `folder`, the
// data folder when empty), through the delegate's
// DidRegisterForRemoteNotifications; the requested types are remembered.
// False (and the delegate's failure call) when no token can be kept.
bool RegisterForRemoteNotifications(Application& app, unsigned types, const std::filesystem::path& folder = {});
unsigned RequestedRemoteNotificationTypes();

} // namespace platform::shell
