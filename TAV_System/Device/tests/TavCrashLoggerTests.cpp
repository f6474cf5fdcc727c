/*
 * Plays launches of the crash logger in one process: a forked child crashes and leaves a report,
 * Initialise picks it up, and Frame moves a fake clock and pumps timer, HTTP and logger until the
 * loopback server has answered. The server's codes decide between delivery and another try; the
 * settings file shows what lasts until the next launch, which Reset and Initialise imitate. The
 * child must crash before Initialise, and the answers must be queued before the first Frame. Other
 * tests cover the settings file, the upload address rule and the offset text.
 */
#include "TavCrashLogger.h"

#include "CrashReporter.h"
#include "DeviceFacts.h"
#include "TavDevice.h"
#include "TavFile.h"
#include "TavHTTP.h"
#include "TavSHA1.h"
#include "TavString.h"
#include "TavTimer.h"

#include "TavLoopbackServer.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

namespace pd = platform::device;

namespace {

// Time in microseconds, moved by the tests alone, so a wait of 20 seconds costs no real time.
uint64_t g_microseconds = 0;
uint64_t FakeClock() { return g_microseconds; }

// Splits a form into its pairs and decodes the values. A vector rather than a map keeps the order
// and any repeated name, which the form test compares. For "a=1&b=2" the first round takes 0 to 3
// and the second starts at 4.
std::vector<std::pair<std::string, std::string>> SplitForm(const std::string& form)
{
    std::vector<std::pair<std::string, std::string>> fields;
    size_t start = 0;
    while (start <= form.size()) {
        size_t end = form.find('&', start);
        // The last pair has no "&" behind it: it ends with the form, and start then passes the
        // size and stops the loop.
        if (end == std::string::npos)
            end = form.size();
        const std::string pair = form.substr(start, end - start);
        const size_t equals = pair.find('=');
        // Without a "=", equals is npos and npos + 1 wraps to 0, so the whole pair becomes both
        // name and value instead of throwing.
        TavStringT encoded(pair.substr(equals + 1).c_str());
        TavStringT decoded;
        TavStringT::URLDecode(encoded, decoded);
        fields.emplace_back(pair.substr(0, equals), decoded.CStr());
        start = end + 1;
    }
    return fields;
}

class TavCrashLoggerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TavCrashLogger::Reset();
        std::filesystem::create_directories(m_temp.Path() / "docs");
        TavFile::SetDocumentsDirectory((m_temp.Path() / "docs").c_str());
        TavFile::SetResourceDirectory((m_temp.Path() / "res").c_str());
        pd::CrashReporter::SetReportFolder(m_temp.Path() / "crash");
        g_microseconds = 1000000;
        // The clock has to be in place before Initialise, so that the timer takes its first
        // reading from it.
        TavTimer::SetClock(&FakeClock);
        TavTimer::Initialise();
        m_server = std::make_unique<tavtest::LoopbackServer>([this](const tavtest::HttpRequest&) {
            tavtest::HttpReply reply;
            // The test may replace the list through Answers while the server is running, so both
            // sides take the mutex.
            std::lock_guard<std::mutex> lock(m_mutex);
            // With no answer queued the code is 1, which the logger counts as not delivered; 0
            // means delivered. A test that queues nothing therefore sees every try fail.
            const int code = m_answers.empty() ? 1 : m_answers.front();
            if (!m_answers.empty())
                m_answers.erase(m_answers.begin());
            reply.body = "{\"responseCode\":" + std::to_string(code) + ",\"responseMessage\":\"m\"}";
            return reply;
        });
        TavCrashLoggerSettings settings;
        settings.logKey = "K";
        // Held in a member because defaultURL is a bare pointer into this text, and SetUp's locals
        // are gone when the test runs.
        m_url = m_server->Url("/vok/log.php");
        settings.defaultURL = m_url.c_str();
        TavCrashLogger::SetSettings(settings);
    }

    void TearDown() override
    {
        TavCrashLogger::Reset();
        // The handler uses m_mutex and m_answers, which are declared after the server and so are
        // destroyed before it. It has to be stopped here, while they still exist.
        m_server->Stop();
        TavHTTP::Shutdown();
        // Null takes the fake clock away; the timer is then started again without it.
        TavTimer::SetClock(nullptr);
        TavTimer::Initialise();
        pd::CrashReporter::SetReportFolder({});
        TavCrashLogger::SetSettings(TavCrashLoggerSettings());
        TavCrashLogger::Reset();
    }

    // A child process that crashes with the reporter enabled. The reporter
    // hands a crash on to the handler it found (the test build's sanitiser
    // would report it and exit): the default action is put there first, so
    // the child dies of the signal as on a device.
    void CrashAChild()
    {
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        sigemptyset(&dfl.sa_mask);
        struct sigaction saved {};
        ::sigaction(SIGSEGV, &dfl, &saved);
        // Enabled before the fork, so the child inherits the handler and writes its report to the
        // folder that this process reads later.
        ASSERT_TRUE(pd::CrashReporter::Enable());
        const pid_t child = ::fork();
        if (child == 0) {
            ::raise(SIGSEGV);
            ::_exit(3);
        }
        // Only the child was meant to crash: the parent gives up the reporter and puts back the
        // handler it had before.
        pd::CrashReporter::Disable();
        ::sigaction(SIGSEGV, &saved, nullptr);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The child has to die of the signal. Reaching its _exit(3) would be a normal exit and
        // fail here.
        ASSERT_TRUE(WIFSIGNALED(status));
    }

    // Codes are used up from the front, one for each request; after the last one the server is
    // back to answering 1.
    void Answers(std::vector<int> codes)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answers = std::move(codes);
    }

    // One frame of one second; then the upload in flight (if any) is
    // answered before the next frame (bounded wait).
    static void Frame()
    {
        // One frame is one second of fake time, so a gap of 20 seconds shows as 20 frames.
        g_microseconds += 1000000;
        TavTimer::Update();
        TavHTTP::Update();
        TavCrashLogger::Update();
        // Frames of no time while the reply comes.
        for (int i = 0; i < 3000 && TavCrashLogger::IsUploadInFlight(); ++i) {
            ::usleep(1000);
            TavTimer::Update();
            TavHTTP::Update();
            TavCrashLogger::Update();
        }
    }

    // Read as binary, since the file ends with a zero byte that the tests check. A file that does
    // not exist gives an empty string.
    std::string SettingsFile() const
    {
        std::ifstream in(m_temp.Path() / "docs" / "TavCrashLogger.sav", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    tavtest::TempDir m_temp;
    std::unique_ptr<tavtest::LoopbackServer> m_server;
    std::mutex m_mutex;
    std::vector<int> m_answers;
    std::string m_url;
};

TEST_F(TavCrashLoggerTest, NothingToSendWithoutACrash)
{
    ASSERT_EQ(TavHTTP::Initialise(), 1);
    TavCrashLogger::Initialise();
    // 45 seconds is more than two of the 20-second gaps between tries, so a repeated upload would
    // have shown itself.
    for (int i = 0; i < 45; ++i)
        Frame();
    EXPECT_FALSE(TavCrashLogger::DidCrashLastRun());
    EXPECT_EQ(TavCrashLogger::GetAttempts(), 0);
    EXPECT_EQ(m_server->RequestCount(), 0u);
}

TEST_F(TavCrashLoggerTest, CrashOfThePreviousRunIsUploadedWithTheFormInOrder)
{
    CrashAChild();
    ASSERT_EQ(TavHTTP::Initialise(), 1);
    // Queued before the first Frame, because that frame already sends the report and waits for the
    // reply.
    Answers({0});
    TavCrashLogger::SetCoreId("core 7");
    TavCrashLogger::Initialise();
    EXPECT_TRUE(TavCrashLogger::DidCrashLastRun());
    EXPECT_FALSE(pd::CrashReporter::HasPendingReport()); // purged once kept
    // By now the report is in the settings file. It must be there once the reporter's own copy is
    // purged, or a crash before the upload would lose it.
    EXPECT_NE(SettingsFile().find("\"LastCrash\""), std::string::npos);
    Frame();

    const auto requests = m_server->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/vok/log.php");
    const auto fields = SplitForm(requests[0].body);
    const char* names[] = {"qmCoreId",     "productName",      "productVersion", "deviceType",   "deviceOS",
                           "deviceOSVersion", "deviceResolution", "qmClientId",  "securityHash", "clientUtc",
                           "utcOffset",    "errorSeverity",    "errorService",   "errorCode",    "errorMessage",
                           "buildRevision", "errorDebug"};
    // Stops the test on a wrong count, since the loop and the checks below index up to field 16.
    ASSERT_EQ(fields.size(), std::size(names));
    for (size_t i = 0; i < fields.size(); ++i)
        EXPECT_EQ(fields[i].first, names[i]);
    EXPECT_EQ(fields[0].second, "core 7");
    EXPECT_EQ(fields[3].second, pd::ReadDeviceFacts().model);
    EXPECT_EQ(fields[4].second, "Linux");
    // 40 hex digits and the terminator.
    char hash[41];
    // The hash covers core id, product name and the log key, joined without separators. The key is
    // the "K" from SetUp and is not a field of the form.
    const std::string signedText = "core 7" + fields[1].second + "K";
    TavSHA1::ComputeHex(hash, signedText.data(), signedText.size());
    EXPECT_EQ(fields[8].second, hash);
    EXPECT_EQ(fields[11].second, "FATAL");
    EXPECT_EQ(fields[12].second, "Core");
    EXPECT_EQ(fields[13].second, "0");
    EXPECT_EQ(fields[14].second, "Crashed");
    EXPECT_EQ(fields[15].second, "0"); // no revision file
    EXPECT_NE(fields[16].second.find("Exception Type:  SIGSEGV"), std::string::npos);
    // The report travels percent-encoded: spaces and line ends included.
    EXPECT_NE(requests[0].body.find("%20"), std::string::npos);
    EXPECT_NE(requests[0].body.find("%0A"), std::string::npos);

    // Delivered: gone from the file, nothing more is sent.
    EXPECT_FALSE(TavCrashLogger::IsReportHeld());
    const std::string file = SettingsFile();
    EXPECT_EQ(file.find("LastCrash"), std::string::npos);
    // back() on an empty string is undefined, so the file must be known to hold something first.
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(file.back(), '\0');
    for (int i = 0; i < 45; ++i)
        Frame();
    EXPECT_EQ(m_server->RequestCount(), 1u);
}

TEST_F(TavCrashLoggerTest, RevisionIsReadFromTheResourceFolderSetAfterStartUp)
{
    // At start-up the resource folder is not known yet.
    TavFile::SetResourceDirectory((m_temp.Path() / "elsewhere").c_str());
    TavCrashLogger::Initialise();
    std::filesystem::create_directories(m_temp.Path() / "res" / "Media");
    // The line end must not reach the form: the field is expected to be "4321" alone.
    std::ofstream(m_temp.Path() / "res" / "Media" / "revision") << "4321\n";
    TavFile::SetResourceDirectory((m_temp.Path() / "res").c_str());
    std::string form;
    // Only this call needs the revision, so the file is found although its folder was set after
    // Initialise.
    TavCrashLogger::GetLineProtocol(&form, "report");
    const auto fields = SplitForm(form);
    ASSERT_EQ(fields.size(), 17u);
    EXPECT_EQ(fields[15].first, "buildRevision");
    EXPECT_EQ(fields[15].second, "4321");
}

TEST_F(TavCrashLoggerTest, FiveTriesTwentySecondsApart)
{
    CrashAChild();
    ASSERT_EQ(TavHTTP::Initialise(), 1);
    TavCrashLogger::Initialise();
    std::vector<int> attemptFrames;
    int32_t seen = 0;
    // Tries fall on frames 0, 20, 40, 60 and 80. 130 frames run past 100, where a sixth would
    // come.
    for (int frame = 0; frame < 130; ++frame) {
        Frame();
        // The counter is read after each frame, so the frame in which it changes is the frame of
        // the try.
        if (TavCrashLogger::GetAttempts() != seen) {
            seen = TavCrashLogger::GetAttempts();
            attemptFrames.push_back(frame);
        }
    }
    EXPECT_EQ(m_server->RequestCount(), 5u);
    EXPECT_EQ(TavCrashLogger::GetAttempts(), 5);
    ASSERT_EQ(attemptFrames.size(), 5u);
    for (size_t i = 1; i < attemptFrames.size(); ++i)
        EXPECT_EQ(attemptFrames[i] - attemptFrames[i - 1], 20) << i;
    // Still held for the next launch.
    EXPECT_TRUE(TavCrashLogger::IsReportHeld());
    EXPECT_NE(SettingsFile().find("LastCrash"), std::string::npos);

    // The next launch restores it, sends it again, and it is not a new crash.
    TavCrashLogger::Reset();
    TavCrashLoggerSettings settings;
    settings.defaultURL = m_url.c_str();
    TavCrashLogger::SetSettings(settings);
    Answers({0});
    TavCrashLogger::Initialise();
    // The reporter has nothing pending this time. A report restored from the file is still sent,
    // but does not count as a crash of the last run.
    EXPECT_FALSE(TavCrashLogger::DidCrashLastRun());
    EXPECT_TRUE(TavCrashLogger::IsReportHeld());
    Frame();
    EXPECT_EQ(m_server->RequestCount(), 6u);
    EXPECT_FALSE(TavCrashLogger::IsReportHeld());
}

TEST_F(TavCrashLoggerTest, DeliveredOnTheThirdAttempt)
{
    CrashAChild();
    ASSERT_EQ(TavHTTP::Initialise(), 1);
    // Sent on frames 0, 20 and 40; the rest of the 130 frames shows that delivery ends the tries.
    Answers({1, 1, 0});
    TavCrashLogger::Initialise();
    for (int frame = 0; frame < 130; ++frame)
        Frame();
    EXPECT_EQ(m_server->RequestCount(), 3u);
    EXPECT_EQ(TavCrashLogger::GetAttempts(), 3);
    EXPECT_EQ(SettingsFile().find("LastCrash"), std::string::npos);
}

TEST_F(TavCrashLoggerTest, PlainHttpOffTheMachineIsRefused)
{
    CrashAChild();
    ASSERT_EQ(TavHTTP::Initialise(), 1);
    TavCrashLogger::Initialise();
    TavCrashLogger::SetURL("http://logs.example/vok/log.php");
    // Compared as a difference, so the check is about the frames after the address changed. The
    // report stays held for an address that is allowed.
    const int32_t before = TavCrashLogger::GetAttempts();
    for (int frame = 0; frame < 45; ++frame)
        Frame();
    EXPECT_EQ(TavCrashLogger::GetAttempts(), before);
    EXPECT_TRUE(TavCrashLogger::IsReportHeld());

    // HTTPS may go to any host, in upper or lower case; plain HTTP only to this machine, with or
    // without a port. The host is compared whole: a longer name that merely begins with the
    // loopback address is refused, as are other schemes and an empty string.
    const struct {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://logs.example/vok/log.php", true}, {"HTTPS://logs.example/", true},
        {"http://logs.example/vok/log.php", false}, {"http://127.0.0.1:8080/x", true},
        {"http://localhost/x", true},               {"http://127.0.0.1.evil.example/", false},
        {"ftp://logs.example/", false},             {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TavCrashLogger::IsUploadURLAllowed(c.url), c.allowed) << c.url;
}

TEST_F(TavCrashLoggerTest, SettingsRoundTrip)
{
    TavCrashLogger::SetURL("https://logs.example/vok/log.php");
    // The quote has to be escaped in the file, or reading it back would fail.
    TavCrashLogger::SetCoreId("c\"1");
    TavCrashLogger::SetClientId("ABC-1");
    const std::string file = SettingsFile();
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(file.back(), '\0');
    EXPECT_NE(file.find('\n'), std::string::npos); // indented, not compact
    EXPECT_LT(file.find("\"URL\""), file.find("\"CoreId\""));
    EXPECT_LT(file.find("\"CoreId\""), file.find("\"ClientId\""));
    TavCrashLogger::Reset();
    TavCrashLogger::LoadSettings();
    EXPECT_EQ(TavCrashLogger::GetURL(), "https://logs.example/vok/log.php");
    TavCrashLogger::SaveSettings();
    // Equal bytes show that the load restored core id and client id too, which are not read back
    // one by one here.
    EXPECT_EQ(SettingsFile(), file);
}

// The settings hold the install's client id: only the user may read them,
// and a save replaces the file whole (a new file renamed over the old one,
// never the old one rewritten), so a crash mid-save keeps the last settings.
TEST_F(TavCrashLoggerTest, SettingsAreTheUsersOnlyAndReplacedWhole)
{
    const std::filesystem::path path = m_temp.Path() / "docs" / "TavCrashLogger.sav";
    // An older file that others may read, so the save has both the content and the mode to put
    // right.
    std::ofstream(path) << "an earlier version's settings";
    std::filesystem::permissions(path, std::filesystem::perms(0644));
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    TavCrashLogger::SetClientId("ABC-1");
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 0777, 0600u);
    // Old and new file exist side by side until the rename, so the new one cannot have been given
    // the old inode number. A different number therefore proves a replacement.
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_NE(SettingsFile().find("ABC-1"), std::string::npos);
    // Nothing is left beside it.
    for (const auto& entry : std::filesystem::directory_iterator(m_temp.Path() / "docs"))
        EXPECT_EQ(entry.path().filename().string().find("TavCrashLogger.sav."), std::string::npos) << entry.path();
}

// A save of the settings the file already holds leaves the file alone (every
// start sets the same client id, and the start should not wait for the disk);
// a changed setting, or a file others may read, is replaced as always.
TEST_F(TavCrashLoggerTest, UnchangedSettingsAreNotWrittenAgain)
{
    const std::filesystem::path path = m_temp.Path() / "docs" / "TavCrashLogger.sav";
    TavCrashLogger::SetClientId("ABC-1");
    const std::string saved = SettingsFile();
    ASSERT_NE(saved.find("ABC-1"), std::string::npos);
    // What one save starts from and whether it must replace the file.
    struct Case {
        const char* name;
        const char* clientId;
        unsigned mode; // set on the file before the save
        bool replaced;
    };
    // The rows build on each other: the second leaves ABC-2 in the file, so the third saves the
    // same settings again and only the mode 0644 calls for a new file.
    const Case cases[] = {
        {"same settings", "ABC-1", 0600, false},
        {"another client id", "ABC-2", 0600, true},
        {"same settings, readable by others", "ABC-2", 0644, true},
    };
    for (const Case& c : cases) {
        std::filesystem::permissions(path, std::filesystem::perms(c.mode));
        struct stat before {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0) << c.name;
        TavCrashLogger::SetClientId(c.clientId);
        struct stat after {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0) << c.name;
        // The inode number tells a replaced file from an untouched one even when the content is
        // the same.
        EXPECT_EQ(after.st_ino != before.st_ino, c.replaced) << c.name;
        EXPECT_EQ(after.st_mode & 0777, 0600u) << c.name;
        EXPECT_NE(SettingsFile().find(c.clientId), std::string::npos) << c.name;
    }
    // What the file holds is what a fresh start reads back.
    TavCrashLogger::Reset();
    TavCrashLogger::LoadSettings();
    // Setting the URL to its own value asks for a save of everything that was loaded. A client id
    // lost in the load would vanish from the file here.
    TavCrashLogger::SetURL(TavCrashLogger::GetURL().c_str());
    EXPECT_NE(SettingsFile().find("ABC-2"), std::string::npos);
}

TEST(TavCrashLoggerOffset, QuarterHours)
{
    // Offsets are rounded to quarter hours of 900 seconds, halves upwards: 5 h 40 min is 20400 /
    // 900 = 22.67, so 23 quarters or 5.75. 450 is half a quarter and gives 0.25, while -450 rounds
    // up to 0 and is written with a plus sign.
    const struct {
        int32_t seconds;
        const char* text;
    } cases[] = {
        {5 * 3600 + 30 * 60, "+5.50"}, {-(3 * 3600 + 45 * 60), "-3.75"}, {0, "+0.00"},
        {5 * 3600 + 40 * 60, "+5.75"}, {450, "+0.25"},                   {-450, "+0.00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TavCrashLogger::FormatUtcOffset(c.seconds), c.text) << c.seconds;
}

} // namespace
