/*
 * Exercises the keychain, the device facts, reachability and the crash reporter against real
 * files, sockets and processes. The keychain, identifier and crash tests work in a temporary
 * folder and set the shared folder back to the default afterwards, because these settings hold for
 * the whole process. The reachability change test swaps in its own probe and counts callbacks. The
 * crash tests fork, let the child end through a signal, then check its status and the report on
 * disk in the parent.
 */
#include "CrashReporter.h"
#include "DeviceFacts.h"
#include "Keychain.h"
#include "Reachability.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pd = platform::device;

namespace {

// Each test gets its own empty keychain folder. TearDown clears the group list as well, since a
// list left behind would deny the groups of later tests.
class KeychainTest : public ::testing::Test {
protected:
    void SetUp() override { pd::SetKeychainFolder(m_temp.Path() / "kc"); }
    void TearDown() override
    {
        pd::SetKeychainAccessGroups({});
        pd::SetKeychainFolder({});
    }
    tavtest::TempDir m_temp;
};

TEST_F(KeychainTest, AddFindUpdateDelete)
{
    pd::KeychainItem item;
    item.accessGroup = "TEAM.app";
    item.service = item.generic = item.account = "qmdeviceid";
    // Holds a newline, an equals sign and a null, which a plain key=value line could not carry;
    // the hex coding has to bring them back. The explicit length of 6 keeps the text from ending
    // at the null.
    item.valueData = std::string("id\n=\0x", 6);
    EXPECT_EQ(pd::KeychainCopyMatching("TEAM.app", "qmdeviceid", nullptr), pd::KeychainStatus::kNotFound);
    ASSERT_EQ(pd::KeychainAdd(item), pd::KeychainStatus::kSuccess);
    // Add refuses an existing key even when the item is identical.
    EXPECT_EQ(pd::KeychainAdd(item), pd::KeychainStatus::kDuplicate);
    pd::KeychainItem found;
    ASSERT_EQ(pd::KeychainCopyMatching("TEAM.app", "qmdeviceid", &found), pd::KeychainStatus::kSuccess);
    EXPECT_EQ(found.valueData, item.valueData);
    EXPECT_EQ(found.account, "qmdeviceid");
    // Another group is another item.
    EXPECT_EQ(pd::KeychainCopyMatching("TEAM.other", "qmdeviceid", nullptr), pd::KeychainStatus::kNotFound);

    // Group and service are unchanged, so this is the same item with a new value, and the list
    // below still holds one.
    item.valueData = "second";
    ASSERT_EQ(pd::KeychainUpdate(item), pd::KeychainStatus::kSuccess);
    ASSERT_EQ(pd::KeychainCopyMatching("TEAM.app", "qmdeviceid", &found), pd::KeychainStatus::kSuccess);
    EXPECT_EQ(found.valueData, "second");
    EXPECT_EQ(pd::KeychainList("TEAM.app").size(), 1u);
    ASSERT_EQ(pd::KeychainDelete("TEAM.app", "qmdeviceid"), pd::KeychainStatus::kSuccess);
    EXPECT_EQ(pd::KeychainDelete("TEAM.app", "qmdeviceid"), pd::KeychainStatus::kNotFound);
    // Update does not create: after the delete there is nothing to replace.
    EXPECT_EQ(pd::KeychainUpdate(item), pd::KeychainStatus::kNotFound);
}

TEST_F(KeychainTest, FilesAreTheUsersOnly)
{
    pd::KeychainItem item;
    item.accessGroup = "g";
    item.service = "secret";
    item.valueData = "v";
    ASSERT_EQ(pd::KeychainAdd(item), pd::KeychainStatus::kSuccess);
    // One item must leave exactly one file; a second would be a temporary that was neither renamed
    // nor removed.
    int files = 0;
    // The walk yields what lies below the keychain folder, here the group folder and the item
    // file, but not the folder itself.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_temp.Path() / "kc")) {
        struct stat info {};
        ASSERT_EQ(::stat(entry.path().c_str(), &info), 0);
        if (entry.is_directory()) {
            EXPECT_EQ(info.st_mode & 0777, 0700u) << entry.path();
        } else {
            EXPECT_EQ(info.st_mode & 0777, 0600u) << entry.path();
            ++files;
        }
    }
    EXPECT_EQ(files, 1);
}

TEST_F(KeychainTest, GroupsOutsideTheListAreDenied)
{
    pd::SetKeychainAccessGroups({"TEAM.app"});
    pd::KeychainItem item;
    item.accessGroup = "TEAM.shared";
    item.service = "x";
    EXPECT_EQ(pd::KeychainAdd(item), pd::KeychainStatus::kDenied);
    // Denied instead of kNotFound, though the item does not exist: the group check comes before
    // any look at the files.
    EXPECT_EQ(pd::KeychainCopyMatching("TEAM.shared", "x", nullptr), pd::KeychainStatus::kDenied);
    item.accessGroup = "TEAM.app";
    EXPECT_EQ(pd::KeychainAdd(item), pd::KeychainStatus::kSuccess);
}

TEST_F(KeychainTest, DamagedItemIsAFailureNotACrash)
{
    pd::KeychainItem item;
    item.accessGroup = "g";
    item.service = "s";
    ASSERT_EQ(pd::KeychainAdd(item), pd::KeychainStatus::kSuccess);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_temp.Path() / "kc")) {
        if (entry.is_regular_file()) {
            std::ofstream out(entry.path(), std::ios::trunc);
            // "zz" has an even length but no hex digits, so Unhex refuses it and ReadItem fails.
            out << "data=zz\n";
        }
    }
    // The file still exists, which makes this kFailed instead of kNotFound.
    EXPECT_EQ(pd::KeychainCopyMatching("g", "s", nullptr), pd::KeychainStatus::kFailed);
}

TEST(DeviceFactsTest, LocaleTexts)
{
    // The rows cover a charset suffix, a suffix with a modifier, a language without a country, and
    // the three texts that fall back to "en".
    const struct {
        const char* locale;
        const char* language;
        const char* country;
    } cases[] = {
        {"en_GB.UTF-8", "en-GB", "GB"}, {"pt_BR.UTF-8@euro", "pt-BR", "BR"}, {"de", "de", ""},
        {"C", "en", ""},                 {"POSIX", "en", ""},                 {"", "en", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pd::LocaleLanguage(c.locale), c.language) << c.locale;
        EXPECT_EQ(pd::LocaleCountry(c.locale), c.country) << c.locale;
    }
}

TEST(DeviceFactsTest, UUIDTextAndKeptIdentifiers)
{
    const std::string a = pd::CreateUUIDText();
    ASSERT_EQ(a.size(), 36u);
    EXPECT_EQ(a[8], '-');
    // Index 14 opens the third group, 8 + 1 + 4 + 1, and holds the UUID version.
    EXPECT_EQ(a[14], '4');
    EXPECT_NE(a, pd::CreateUUIDText());
    for (char c : a)
        EXPECT_TRUE(c == '-' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << a;

    tavtest::TempDir temp;
    pd::SetIdentifierFolder(temp.Path());
    const std::string vendor = pd::VendorIdentifier();
    // The first call made the file; the second has to read the same text back.
    EXPECT_EQ(pd::VendorIdentifier(), vendor);
    EXPECT_NE(pd::AdvertisingIdentifier(), vendor);
    pd::SetIdentifierFolder({});
}

TEST(DeviceFactsTest, MachineFacts)
{
    const pd::DeviceFacts facts = pd::ReadDeviceFacts();
    EXPECT_FALSE(facts.model.empty());
    EXPECT_EQ(facts.systemName, "Linux");
    EXPECT_GE(facts.availableProcessors, 1);
    EXPECT_GT(pd::BootTime(), 0);
}

TEST(ReachabilityTest, LoopbackIsReachableAndLocal)
{
    uint32_t flags = 0;
    // The port has to be cut off before the lookup, or the host would not resolve and the flags
    // would be 0.
    ASSERT_TRUE(pd::ResolverProbe("127.0.0.1:8080", &flags));
    EXPECT_EQ(flags, pd::kReachabilityReachable | pd::kReachabilityIsLocalAddress | pd::kReachabilityIsDirect);
    ASSERT_TRUE(pd::ResolverProbe("localhost", &flags));
    // Only the reachable bit is tested, as what this name resolves to is up to the machine's
    // settings.
    EXPECT_TRUE(flags & pd::kReachabilityReachable);
}

TEST(ReachabilityTest, NamesNoResolverAccepts)
{
    EXPECT_EQ(pd::ReachabilityMonitor::CreateWithName(""), nullptr);
    EXPECT_EQ(pd::ReachabilityMonitor::CreateWithName("bad host"), nullptr);
    // 300 characters exceed the limit of 253; the letters alone would pass.
    EXPECT_EQ(pd::ReachabilityMonitor::CreateWithName(std::string(300, 'a')), nullptr);
    EXPECT_EQ(pd::ReachabilityMonitor::CreateWithAddress("not-an-address"), nullptr);
    EXPECT_NE(pd::ReachabilityMonitor::CreateWithName("127.0.0.1"), nullptr);
}

// The answer TestProbe gives; the test changes it to play a network that comes and goes.
uint32_t g_probeFlags = 0;
bool TestProbe(const std::string&, uint32_t* out)
{
    *out = g_probeFlags;
    return true;
}
int g_calls = 0;
uint32_t g_lastFlags = 0;
void Changed(pd::ReachabilityMonitor*, uint32_t flags, void*)
{
    ++g_calls;
    g_lastFlags = flags;
}

TEST(ReachabilityTest, ScheduledMonitorsHearChangesOnly)
{
    pd::SetReachabilityProbe(&TestProbe);
    auto monitor = pd::ReachabilityMonitor::CreateWithName("a.example");
    ASSERT_NE(monitor, nullptr);
    ASSERT_TRUE(monitor->Schedule(&Changed, nullptr));
    // A second Schedule is refused and leaves the first callback in place.
    EXPECT_FALSE(monitor->Schedule(&Changed, nullptr));
    g_probeFlags = pd::kReachabilityReachable;
    // The first run reports because no flags are known yet; the second finds the same flags and
    // stays silent, so the count is 1.
    pd::RunReachabilityCallbacks();
    pd::RunReachabilityCallbacks();
    EXPECT_EQ(g_calls, 1);
    // Losing the host is a change too: the flags go from 1 to 0 and the count to 2.
    g_probeFlags = 0;
    pd::RunReachabilityCallbacks();
    EXPECT_EQ(g_calls, 2);
    EXPECT_EQ(g_lastFlags, 0u);
    monitor.reset(); // unschedules
    g_probeFlags = pd::kReachabilityReachable;
    // The flags differ from the last ones seen, yet nothing is called, because the destroyed
    // monitor has left the list.
    pd::RunReachabilityCallbacks();
    EXPECT_EQ(g_calls, 2);
    // The probe is shared by the whole process, so it is put back for later tests.
    pd::SetReachabilityProbe(nullptr);
}

// Installs the default action for a signal and gives the one it replaced
// back when it goes (the sanitisers of the test build keep their own
// handlers, which the reporter hands a crash on to).
class DefaultAction {
public:
    // Has to be made before Enable, so that the default action is what the reporter finds and
    // hands the signal on to; the process then dies of it.
    explicit DefaultAction(int signal)
        : m_signal(signal)
    {
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, &m_saved);
    }
    ~DefaultAction() { ::sigaction(m_signal, &m_saved, nullptr); }
    DefaultAction(const DefaultAction&) = delete;
    DefaultAction& operator=(const DefaultAction&) = delete;

private:
    int m_signal;
    struct sigaction m_saved {};
};

TEST(CrashReporterTest, ACrashingChildLeavesAReport)
{
    tavtest::TempDir temp;
    pd::CrashReporter::SetReportFolder(temp.Path());
    const DefaultAction segv(SIGSEGV);
    // Enabled before the fork, so the child inherits the handlers.
    ASSERT_TRUE(pd::CrashReporter::Enable());
    EXPECT_FALSE(pd::CrashReporter::HasPendingReport());
    const std::filesystem::path log = temp.Path() / "stderr.log";
    const pid_t child = ::fork();
    if (child == 0) {
        // Sends the child's standard error to a file that the parent reads afterwards.
        const int err = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err >= 0)
            ::dup2(err, 2);
        ::raise(SIGSEGV);
        ::_exit(3);
    }
    // Handlers are separate for each process after the fork, so this changes the parent's alone
    // and the child still reports.
    pd::CrashReporter::Disable();
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Death by the signal shows that the reporter passed it on after its work. An exit with code 3
    // would mean that raise had returned.
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    // The log says why it ended and where the record is.
    std::ifstream logFile(log);
    const std::string logText((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
    EXPECT_NE(logText.find("ends on signal 11 SIGSEGV (invalid memory access); crash record "), std::string::npos)
        << logText;
    EXPECT_NE(logText.find("pending.crash"), std::string::npos) << logText;

    ASSERT_TRUE(pd::CrashReporter::HasPendingReport());
    std::string data;
    ASSERT_TRUE(pd::CrashReporter::LoadPendingReport(&data));
    pd::CrashReport report;
    ASSERT_TRUE(pd::CrashReporter::ParseReport(data, &report));
    EXPECT_EQ(report.signal, SIGSEGV);
    EXPECT_EQ(report.pid, child);
    EXPECT_FALSE(report.frames.empty());
    const std::string text = pd::CrashReporter::FormatReport(report);
    EXPECT_NE(text.find("Exception Type:  SIGSEGV (11)"), std::string::npos);
    EXPECT_TRUE(pd::CrashReporter::PurgePendingReport());
    EXPECT_FALSE(pd::CrashReporter::HasPendingReport());

    EXPECT_FALSE(pd::CrashReporter::ParseReport("not a report", &report));
    // A valid start that is cut off before the frames is refused as well.
    EXPECT_FALSE(pd::CrashReporter::ParseReport("TavCrashReport 1\nsignal 11\n", &report));
    pd::CrashReporter::SetReportFolder({});
}

TEST(CrashReporterTest, AFailedFatalCheckNamesItsMessageInTheReport)
{
    tavtest::TempDir temp;
    pd::CrashReporter::SetReportFolder(temp.Path());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const DefaultAction abortAction(SIGABRT);
        // Enabled in the child alone, so the parent has no handlers to put back. On failure _exit
        // ends the child without running the rest of the test program.
        if (!pd::CrashReporter::Enable())
            ::_exit(3);
        // The newline must come back as a space, since the report keeps the reason on one line.
        pd::CrashReporter::NoteFatalMessage("the bone count 9 is beyond 8\nof the rig");
        std::abort();
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    std::string data;
    ASSERT_TRUE(pd::CrashReporter::LoadPendingReport(&data));
    pd::CrashReport report;
    ASSERT_TRUE(pd::CrashReporter::ParseReport(data, &report));
    EXPECT_EQ(report.signal, SIGABRT);
    EXPECT_EQ(report.reason, "the bone count 9 is beyond 8 of the rig");
    EXPECT_NE(pd::CrashReporter::FormatReport(report).find("Reason:          the bone count 9 is beyond 8 of the rig"),
              std::string::npos);
    EXPECT_TRUE(pd::CrashReporter::PurgePendingReport());
    pd::CrashReporter::SetReportFolder({});
}

// Deep enough to use up any stack; the volatile buffer keeps every frame.
int Overflow(int depth)
{
    // The first call passes 0 and depth only grows, so the stack runs out before this applies: 1
    // MiB holds fewer than 1024 frames of over 1024 bytes.
    if (depth < 0)
        return 0;
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    // Adding frame[0] after the call keeps the buffer in use until it returns, so the recursion
    // cannot be turned into a loop.
    return Overflow(depth + 1) + frame[0];
}

// The handler has to write its report although the ordinary stack has no room left.
TEST(CrashReporterTest, AStackOverflowLeavesAReport)
{
    tavtest::TempDir temp;
    pd::CrashReporter::SetReportFolder(temp.Path());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const DefaultAction segv(SIGSEGV);
        if (!pd::CrashReporter::Enable())
            ::_exit(3);
        rlimit limit{};
        // A soft limit of 1 MiB, set in the child only, makes the overflow come after about a
        // thousand calls.
        limit.rlim_cur = 1 << 20;
        limit.rlim_max = RLIM_INFINITY;
        ::setrlimit(RLIMIT_STACK, &limit);
        ::_exit(Overflow(0) == 0 ? 4 : 5);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit status tells the failures apart: 3 when Enable failed, 4 or 5 when the recursion
    // came back.
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    ASSERT_TRUE(pd::CrashReporter::HasPendingReport());
    std::string data;
    ASSERT_TRUE(pd::CrashReporter::LoadPendingReport(&data));
    pd::CrashReport report;
    ASSERT_TRUE(pd::CrashReporter::ParseReport(data, &report));
    EXPECT_EQ(report.signal, SIGSEGV);
    EXPECT_EQ(report.pid, child);
    EXPECT_TRUE(pd::CrashReporter::PurgePendingReport());
    pd::CrashReporter::SetReportFolder({});
}

// A handler that was there before the reporter still runs after the report,
// with the fault's details: a sanitiser's handler would print its report.
void ExitSeven(int signal, siginfo_t* info, void*)
{
    ::_exit(signal == SIGSEGV && info && info->si_signo == SIGSEGV ? 7 : 8);
}

TEST(CrashReporterTest, AHandlerInstalledBeforeTheReporterRunsAfterTheReport)
{
    tavtest::TempDir temp;
    pd::CrashReporter::SetReportFolder(temp.Path());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        struct sigaction action {};
        action.sa_sigaction = &ExitSeven;
        sigemptyset(&action.sa_mask);
        // Selects the three-argument handler form; without it ExitSeven would not be given the
        // siginfo_t it checks.
        action.sa_flags = SA_SIGINFO;
        ::sigaction(SIGSEGV, &action, nullptr);
        // Comes after ExitSeven is in place, so the reporter finds it as the previous handler.
        if (!pd::CrashReporter::Enable())
            ::_exit(3);
        ::raise(SIGSEGV);
        ::_exit(4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Here the child exits, since ExitSeven ends it: 7 for the right signal and details, 8 for
    // wrong ones. Codes 3 and 4 mean that Enable failed or raise returned.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
    // ExitSeven ends the process at once, so a report on disk must have been written before it
    // ran.
    ASSERT_TRUE(pd::CrashReporter::HasPendingReport());
    EXPECT_TRUE(pd::CrashReporter::PurgePendingReport());
    pd::CrashReporter::SetReportFolder({});
}

} // namespace
