/*
 * Tests scheduled local notifications, the text file that holds them, and the token file written
 * when registering for remote notifications. Each test works in its own temporary folder. Opening
 * a second center on the same folder is how the tests see what reached the disk, since the new
 * center has nothing in memory from the first.
 */
#include "Notifications.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

using platform::shell::LocalNotificationCenter;
using platform::shell::ScheduledNotification;

namespace {

// Builds the smallest notification the tests need. The ID goes into userInfo, where later checks
// read it back to tell one notification from another.
ScheduledNotification At(uint64_t fire, const char* id)
{
    ScheduledNotification n;
    n.fireMicroseconds = fire;
    n.userInfo["NotificationID"] = id;
    return n;
}

} // namespace

TEST(LocalNotificationCenterTest, ScheduledNotificationsSurviveIntoANewCenterOnTheSameFolder)
{
    tavtest::TempDir dir;
    // Fields are separated by tabs and records by line ends, so the tab here and the newline and
    // backslash in the body come back intact only if they are escaped on writing.
    ScheduledNotification n = At(1'400'000'060'000'000ull, "daily\treminder");
    n.alertBody = "Line one\nline two \\ end";
    n.alertAction = "Play";
    n.hasAction = true;
    n.soundName = "Default";
    n.badgeNumber = -3;
    n.timeZone = "default";
    // An empty value must still come back as a key that is present. The comparison of the whole
    // userInfo map below would notice if it were dropped.
    n.userInfo["Payload"] = "";
    {
        LocalNotificationCenter center(dir.Path());
        EXPECT_TRUE(center.Schedule(n));
    }
    LocalNotificationCenter again(dir.Path());
    auto scheduled = again.Scheduled();
    ASSERT_EQ(scheduled.size(), 1u);
    const ScheduledNotification& r = scheduled[0];
    EXPECT_EQ(r.fireMicroseconds, n.fireMicroseconds);
    EXPECT_EQ(r.alertBody, n.alertBody);
    EXPECT_EQ(r.alertAction, "Play");
    EXPECT_TRUE(r.hasAction);
    // The sound name "Default" is kept as a name and does not turn on the separate defaultSound
    // flag.
    EXPECT_FALSE(r.defaultSound);
    EXPECT_EQ(r.soundName, "Default");
    EXPECT_EQ(r.badgeNumber, -3);
    EXPECT_EQ(r.userInfo, n.userInfo);
}

TEST(LocalNotificationCenterTest, TakeDueRemovesOnlyWhatHasComeDueEarliestFirst)
{
    tavtest::TempDir dir;
    LocalNotificationCenter center(dir.Path());
    // Scheduled from latest to earliest, so the order checked below cannot come from the order of
    // insertion.
    center.Schedule(At(300, "late"));
    center.Schedule(At(200, "second"));
    center.Schedule(At(100, "first"));
    // The limit is inclusive: with 200, the notifications at 100 and 200 are taken and the one at
    // 300 stays.
    auto due = center.TakeDue(200);
    ASSERT_EQ(due.size(), 2u);
    EXPECT_EQ(due[0].userInfo["NotificationID"], "first");
    EXPECT_EQ(due[1].userInfo["NotificationID"], "second");
    // Read through a new center, so this shows that the taken ones are gone from the file too.
    auto left = LocalNotificationCenter(dir.Path()).Scheduled();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].userInfo["NotificationID"], "late");
}

TEST(LocalNotificationCenterTest, ALineThatCannotBeReadIsSkippedAndTheRestKept)
{
    tavtest::TempDir dir;
    {
        LocalNotificationCenter center(dir.Path());
        center.Schedule(At(100, "kept"));
    }
    {
        // Appending keeps the header and the good record written by the center above, so the three
        // bad lines are the only thing wrong with the file.
        std::ofstream out(dir.Path() / "LocalNotifications.txt", std::ios::app);
        out << "not a number\t0\t0\t0\t\t\t\t\n";
        out << "100\t0\t2\t0\t\t\t\t\n";     // flag not 0/1
        out << "100\t0\t0\t0\t\t\t\t\tkey\n"; // key without value
    }
    LocalNotificationCenter again(dir.Path());
    auto scheduled = again.Scheduled();
    ASSERT_EQ(scheduled.size(), 1u);
    EXPECT_EQ(scheduled[0].userInfo["NotificationID"], "kept");
}

TEST(LocalNotificationCenterTest, CancelByIndexAndCancelAll)
{
    tavtest::TempDir dir;
    LocalNotificationCenter center(dir.Path());
    center.Schedule(At(1, "a"));
    center.Schedule(At(2, "b"));
    // Two are scheduled, so the valid indexes are 0 and 1, and 2 is the first one refused.
    EXPECT_FALSE(center.Cancel(2));
    EXPECT_TRUE(center.Cancel(0));
    ASSERT_EQ(center.Scheduled().size(), 1u);
    // Indexes shift after a cancel: with "a" gone from index 0, "b" moves there from 1.
    EXPECT_EQ(center.Scheduled()[0].userInfo["NotificationID"], "b");
    center.CancelAll();
    EXPECT_TRUE(LocalNotificationCenter(dir.Path()).Scheduled().empty());
}

#include "Application.h"
#include "HeadlessDriver.h"

#include <sys/stat.h>

#include <iterator>

namespace {

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class QuietDelegate : public platform::shell::ApplicationDelegate {
public:
    bool DidFinishLaunching(platform::shell::Application&, const platform::shell::LaunchOptions&) override
    {
        return true;
    }
};

// Gives the nine read, write and execute bits for user, group and others. A file that cannot be
// examined gives 0, which never equals the 0600 the tests expect.
unsigned Permissions(const std::filesystem::path& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 0777u) : 0u;
}

} // namespace

TEST(LocalNotificationCenterTest, ADamagedFileIsKeptAsideNotOverwritten)
{
    // The first text holds a well-formed record under a header numbered 9, so it is the header
    // that gets the file refused.
    const char* damaged[] = {"TavLocalNotifications 9\n1\t0\t0\t0\t\t\t\t\n", "", "\x01\x02 binary"};
    for (const char* content : damaged) {
        tavtest::TempDir dir;
        {
            // The inner scope closes the stream, so the content is on disk before the center opens
            // the file.
            std::ofstream out(dir.Path() / "LocalNotifications.txt", std::ios::binary);
            out << content;
        }
        LocalNotificationCenter center(dir.Path());
        EXPECT_TRUE(center.Scheduled().empty());
        ASSERT_TRUE(center.Schedule(At(5, "new")));
        // The next save wrote a fresh file and left the damaged one aside.
        EXPECT_EQ(ReadFile(dir.Path() / "LocalNotifications.txt.bad"), content);
        EXPECT_EQ(LocalNotificationCenter(dir.Path()).Scheduled().size(), 1u);
        EXPECT_EQ(Permissions(dir.Path() / "LocalNotifications.txt"), 0600u);
    }
}

TEST(RemoteNotificationsTest, TheDeviceTokenIsTheUsersOnlyAndKept)
{
    tavtest::TempDir dir;
    platform::shell::HeadlessDriver driver;
    QuietDelegate delegate;
    platform::shell::Application app(driver, delegate);
    ASSERT_TRUE(platform::shell::RegisterForRemoteNotifications(app, 7, dir.Path()));
    const std::filesystem::path token = dir.Path() / "PushToken.bin";
    // Kept to compare byte for byte after the second registration, where a newly made token would
    // show up as a difference.
    const std::string first = ReadFile(token);
    EXPECT_EQ(first.size(), 32u);
    EXPECT_EQ(Permissions(token), 0600u);
    // A later launch reads the same token.
    ASSERT_TRUE(platform::shell::RegisterForRemoteNotifications(app, 7, dir.Path()));
    EXPECT_EQ(ReadFile(token), first);
}
