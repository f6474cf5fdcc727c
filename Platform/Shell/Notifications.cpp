/*
 * Keeps the scheduled notifications in a list that mirrors a text file, one record a line, and
 * hands those that have come due to the application. The first call that needs the list reads the
 * file; scheduling, cancelling and taking due entries write it whole again. Launch and per-refresh
 * delivery both draw on TakeDue. One plain mutex guards the folder, the flag and the list, so the
 * methods named Locked expect it held. Remote registration is separate and keeps a token file of
 * its own.
 */
#include "Notifications.h"

#include "internal/RecordFile.h"

#include "AppFolders.h"
#include "Application.h"
#include "DisplayLink.h"
#include "ShellClock.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <system_error>

namespace platform::shell {

namespace {

constexpr const char* kFileName = "LocalNotifications.txt";
constexpr const char* kHeader = "TavLocalNotifications 1";

bool ReadUnsigned(const std::string& text, uint64_t& out)
{
    // The digits-only test comes first because strtoull would accept a sign or leading blanks.
    // Twenty digits hold the largest value, 18446744073709551615; a greater twenty-digit number
    // sets errno and is refused.
    if (text.empty() || text.size() > 20 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    errno = 0;
    out = std::strtoull(text.c_str(), nullptr, 10);
    return errno == 0;
}

bool ReadInt(const std::string& text, int& out)
{
    // Eleven characters hold the longest value, -2147483648. Empty text is refused here because
    // strtol would answer 0 for it with `end` at the terminator.
    if (text.empty() || text.size() > 11)
        return false;
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(text.c_str(), &end, 10);
    if (*end || errno || value < INT32_MIN || value > INT32_MAX)
        return false;
    out = static_cast<int>(value);
    return true;
}

// fire TAB badge TAB action flag TAB default-sound flag TAB time zone TAB
// alert body TAB alert action TAB sound name {TAB key TAB value}
bool ParseLine(const std::string& line, ScheduledNotification& out)
{
    std::vector<std::string> f = internal::SplitFields(line);
    // Eight fixed fields, then whole pairs: 8 fields mean no user info, 10 mean one pair, and 9
    // are refused.
    if (f.size() < 8 || (f.size() - 8) % 2 != 0)
        return false;
    if (!ReadUnsigned(f[0], out.fireMicroseconds) || !ReadInt(f[1], out.badgeNumber))
        return false;
    if ((f[2] != "0" && f[2] != "1") || (f[3] != "0" && f[3] != "1"))
        return false;
    out.hasAction = f[2] == "1";
    out.defaultSound = f[3] == "1";
    if (!internal::UnescapeField(f[4], out.timeZone) || !internal::UnescapeField(f[5], out.alertBody) || !internal::UnescapeField(f[6], out.alertAction) ||
        !internal::UnescapeField(f[7], out.soundName))
        return false;
    for (size_t i = 8; i < f.size(); i += 2) {
        std::string key, value;
        if (!internal::UnescapeField(f[i], key) || !internal::UnescapeField(f[i + 1], value))
            return false;
        out.userInfo[key] = value;
    }
    return true;
}

// Writes the fields in the order ParseLine reads them, so a change to one needs the same change in
// the other.
std::string FormatLine(const ScheduledNotification& n)
{
    std::string line = std::to_string(n.fireMicroseconds) + '\t' + std::to_string(n.badgeNumber) + '\t' +
                       (n.hasAction ? "1" : "0") + '\t' + (n.defaultSound ? "1" : "0") + '\t' + internal::EscapeField(n.timeZone) +
                       '\t' + internal::EscapeField(n.alertBody) + '\t' + internal::EscapeField(n.alertAction) + '\t' + internal::EscapeField(n.soundName);
    for (const auto& [key, value] : n.userInfo)
        line += '\t' + internal::EscapeField(key) + '\t' + internal::EscapeField(value);
    return line;
}

} // namespace

LocalNotificationCenter& LocalNotificationCenter::Shared()
{
    static LocalNotificationCenter center;
    return center;
}

LocalNotificationCenter::LocalNotificationCenter(std::filesystem::path folder)
    : m_folder(std::move(folder))
{
}

// Defined here, where DisplayLink is a complete type: the header only declares it, and the
// unique_ptr needs the full type to delete it.
LocalNotificationCenter::~LocalNotificationCenter() = default;

void LocalNotificationCenter::SetFolder(const std::filesystem::path& folder)
{
    std::lock_guard lock(m_mutex);
    m_folder = folder;
    // Only the memory is dropped; the old folder's file stays, and the next call that needs the
    // list reads the new folder's file.
    m_scheduled.clear();
    m_loaded = false;
}

std::filesystem::path LocalNotificationCenter::FilePath()
{
    std::lock_guard lock(m_mutex);
    if (m_folder.empty())
        m_folder = AppDataFolder();
    return m_folder / kFileName;
}

void LocalNotificationCenter::LoadLocked()
{
    if (m_loaded)
        return;
    // Set before the read, so the file is read once per folder whatever the outcome.
    m_loaded = true;
    if (m_folder.empty())
        m_folder = AppDataFolder();
    internal::ReadRecords(m_folder, kFileName, kHeader, "LocalNotifications", [this](const std::string& line) {
        ScheduledNotification n;
        if (!ParseLine(line, n))
            return false;
        m_scheduled.push_back(std::move(n));
        return true;
    });
}

bool LocalNotificationCenter::SaveLocked()
{
    std::string content = std::string(kHeader) + '\n';
    for (const ScheduledNotification& n : m_scheduled)
        content += FormatLine(n) + '\n';
    return internal::ReplaceFile(m_folder, kFileName, content);
}

bool LocalNotificationCenter::Schedule(const ScheduledNotification& notification)
{
    std::lock_guard lock(m_mutex);
    LoadLocked();
    m_scheduled.push_back(notification);
    return SaveLocked();
}

std::vector<ScheduledNotification> LocalNotificationCenter::Scheduled()
{
    std::lock_guard lock(m_mutex);
    LoadLocked();
    return m_scheduled;
}

bool LocalNotificationCenter::Cancel(size_t index)
{
    std::lock_guard lock(m_mutex);
    LoadLocked();
    if (index >= m_scheduled.size())
        return false;
    // Later entries move down by one, so cancelling several by index from one Scheduled() list has
    // to go from the highest index down.
    m_scheduled.erase(m_scheduled.begin() + static_cast<std::ptrdiff_t>(index));
    SaveLocked();
    return true;
}

void LocalNotificationCenter::CancelAll()
{
    std::lock_guard lock(m_mutex);
    LoadLocked();
    m_scheduled.clear();
    SaveLocked();
}

std::vector<ScheduledNotification> LocalNotificationCenter::TakeDue(uint64_t nowMicroseconds)
{
    std::lock_guard lock(m_mutex);
    LoadLocked();
    std::vector<ScheduledNotification> due;
    // Due entries move to the front, and both groups keep their scheduling order. With times 30,
    // 10, 50 and now 40, `due` gets 30 and 10 while 50 stays; the sort below makes that 10, 30.
    auto firstKept = std::stable_partition(m_scheduled.begin(), m_scheduled.end(),
                                           [&](const ScheduledNotification& n) { return n.fireMicroseconds <= nowMicroseconds; });
    due.assign(std::make_move_iterator(m_scheduled.begin()), std::make_move_iterator(firstKept));
    if (due.empty())
        return due;
    m_scheduled.erase(m_scheduled.begin(), firstKept);
    SaveLocked();
    std::stable_sort(due.begin(), due.end(), [](const ScheduledNotification& a, const ScheduledNotification& b) {
        return a.fireMicroseconds < b.fireMicroseconds;
    });
    return due;
}

std::optional<LocalNotification> LocalNotificationCenter::TakeLaunchNotification()
{
    // TakeDue takes the mutex itself, so it has to run before the lock below; locking first would
    // deadlock. Its result is sorted: with 10, 20 and 30 due, 30 becomes the launch notification,
    // and 10 and 20 go back to the front of the list.
    std::vector<ScheduledNotification> due = TakeDue(CurrentClock().WallMicroseconds());
    if (due.empty())
        return std::nullopt;
    LocalNotification launch = ToDelivered(due.back());
    due.pop_back();
    // The others are delivered while running.
    std::lock_guard lock(m_mutex);
    m_scheduled.insert(m_scheduled.begin(), due.begin(), due.end());
    SaveLocked();
    return launch;
}

void LocalNotificationCenter::StartDelivery()
{
    // A second start reuses the link. Its callback uses `this`; the center owns the link and
    // destroys it with itself or in StopDelivery.
    if (!m_link)
        m_link = std::make_unique<DisplayLink>([this](DisplayLink&) {
            if (Application* app = Application::Shared())
                DeliverDue(*app);
        });
    m_link->AddToRunLoop();
}

void LocalNotificationCenter::StopDelivery()
{
    m_link.reset();
}

int LocalNotificationCenter::DeliverDue(Application& app)
{
    // The due entries have left the list and the mutex is free again before the application is
    // called, so a handler can schedule or cancel without a deadlock.
    std::vector<ScheduledNotification> due = TakeDue(CurrentClock().WallMicroseconds());
    for (const ScheduledNotification& n : due)
        app.ReceiveLocalNotification(ToDelivered(n));
    return static_cast<int>(due.size());
}

namespace {
unsigned g_remoteTypes = 0;
} // namespace

bool RegisterForRemoteNotifications(Application& app, unsigned types, const std::filesystem::path& folder)
{
    g_remoteTypes = types;
    const std::filesystem::path tokenFolder = folder.empty() ? AppDataFolder() : folder;
    const std::filesystem::path path = tokenFolder / "PushToken.bin";
    std::vector<uint8_t> token(32);
    bool ok = false;
    {
        std::ifstream in(path, std::ios::binary);
        // The file has to be exactly 32 bytes: a shorter one fails the read, a longer one fails
        // the peek, and either way a new token is made. The braces close the file before it is
        // replaced.
        ok = in && in.read(reinterpret_cast<char*>(token.data()), 32) && in.peek() == EOF;
    }
    if (!ok) {
        std::random_device random;
        for (uint8_t& byte : token)
            byte = static_cast<uint8_t>(random());
        // Only the user may read the token (the record writer makes 0600).
        ok = internal::ReplaceFile(tokenFolder, "PushToken.bin",
                                   std::string(reinterpret_cast<const char*>(token.data()), token.size()));
    }
    if (!ok) {
        app.Delegate().DidFailToRegisterForRemoteNotifications(app, "the device token cannot be kept");
        return false;
    }
    app.RegisterDeviceToken(token);
    return true;
}

unsigned RequestedRemoteNotificationTypes()
{
    return g_remoteTypes;
}

LocalNotification LocalNotificationCenter::ToDelivered(const ScheduledNotification& notification)
{
    LocalNotification delivered;
    delivered.userInfo = notification.userInfo;
    delivered.alertBody = notification.alertBody;
    return delivered;
}

} // namespace platform::shell
