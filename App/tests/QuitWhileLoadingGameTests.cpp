// A quit while the loading screen shows, as a player (or the session) asks
// for one: the program, started on an empty data folder, is sent SIGTERM
// while it loads. It ends as a quit does, with nothing left behind by the
// sanitizers, and the data folder it leaves is one the next start plays from.

#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Generous: the sanitized program on a shared machine loads slowly. These
// are limits on waiting, not expectations.
constexpr int kWaitSeconds = 300;

bool WaitFor(const std::function<bool()>& ready, int seconds = kWaitSeconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (ready())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return ready();
}

// The program headless on a data folder, its output appended to a log;
// killed outright if still running when dropped.
class Program
{
public:
    Program(const std::filesystem::path& dataDir, const std::filesystem::path& logPath)
    {
        std::vector<std::string> words = {TUMBO_EXECUTABLE, "--headless", "--frames", "100000000", "--data-dir",
                                          dataDir.string()};
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        m_pid = fork();
        if (m_pid == 0) {
            const int out = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (out >= 0) {
                dup2(out, 1);
                dup2(out, 2);
            }
            execv(TUMBO_EXECUTABLE, argv.data());
            _exit(127);
        }
    }
    ~Program()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool Running()
    {
        if (m_pid <= 0)
            return false;
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return false;
        }
        return true;
    }
    int Status() const { return m_status; }
    void Signal(int signal)
    {
        if (m_pid > 0)
            kill(m_pid, signal);
    }

private:
    pid_t m_pid = -1;
    int m_status = -1;
};

std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every file under the folder whose name contains `part`.
std::vector<std::filesystem::path> FilesNamed(const std::filesystem::path& folder, const std::string& part)
{
    std::vector<std::filesystem::path> found;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (it->path().filename().string().find(part) != std::string::npos)
            found.push_back(it->path());
    return found;
}

std::optional<std::filesystem::path> Profile(const std::filesystem::path& data)
{
    for (const std::filesystem::path& path : FilesNamed(data, "Tumbo.profile"))
        if (path.filename() == "Tumbo.profile")
            return path;
    return std::nullopt;
}

// The play sessions a saved profile counts; nothing when it does not read.
std::optional<long long> Sessions(const std::filesystem::path& data)
{
    const std::optional<std::filesystem::path> profile = Profile(data);
    if (!profile)
        return std::nullopt;
    const std::string text = ReadText(*profile);
    static const std::regex kSessions("\"total_play_sessions\":(-?[0-9]+)");
    std::smatch match;
    if (!std::regex_search(text, match, kSessions))
        return std::nullopt;
    return std::stoll(match[1].str());
}

bool FirstRunMarked(const std::filesystem::path& data)
{
    for (const std::filesystem::path& path : FilesNamed(data, "first.run"))
        if (path.filename() == "first.run")
            return true;
    return false;
}

} // namespace

// The first run writes the new player's profile part-way through its loading
// and marks the first run done only at its end: a SIGTERM between the two
// (and a little later, so that different steps are under way) ends the
// program with 128 + 15 and no sanitizer report (which would change the
// status). What it leaves is whole: the profile reads, nothing was kept
// aside as damaged, and the next start loads it and begins the next session.
TEST(QuitWhileLoadingGameTests, AQuitDuringTheLoadingEndsCleanlyAndTheNextStartPlaysOn)
{
    const int delaysAfterProfileMs[] = {0, 60, 250, 600, 1200, 2000};
    int stopped = 0;
    for (const int delay : delaysAfterProfileMs) {
        SCOPED_TRACE("quit " + std::to_string(delay) + " ms after the profile appeared");
        tavtest::TempDir folder;
        const std::filesystem::path data = folder.Path() / "data";
        const std::filesystem::path log = folder.Path() / "program.log";
        std::filesystem::create_directories(data);
        {
            Program program(data, log);
            ASSERT_TRUE(WaitFor([&] { return Profile(data) || !program.Running(); })) << ReadText(log);
            ASSERT_TRUE(program.Running()) << ReadText(log);
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            program.Signal(SIGTERM);
            ASSERT_TRUE(WaitFor([&] { return !program.Running(); })) << ReadText(log);
            EXPECT_EQ(program.Status(), 128 + SIGTERM) << ReadText(log);
        }
        const std::string text = ReadText(log);
        EXPECT_NE(text.find("Life cycle: asked to end (SIGTERM)"), std::string::npos) << text;
        // Either the loading stopped (and the first run is still to be
        // finished) or it had just ended before the quit was seen.
        const bool wasStopped = text.find("Loading: stopped for a quit") != std::string::npos;
        EXPECT_NE(wasStopped, FirstRunMarked(data)) << text;
        stopped += wasStopped ? 1 : 0;

        const std::optional<long long> before = Sessions(data);
        ASSERT_TRUE(before) << "the profile reads after the quit\n" << text;
        EXPECT_TRUE(FilesNamed(data, "damaged").empty()) << text;

        // The next start goes on from what the quit left.
        const std::filesystem::path nextLog = folder.Path() / "next.log";
        Program next(data, nextLog);
        EXPECT_TRUE(WaitFor([&] { return Sessions(data) == *before + 1 || !next.Running(); })) << ReadText(nextLog);
        EXPECT_TRUE(next.Running()) << ReadText(nextLog);
        EXPECT_EQ(Sessions(data), *before + 1) << ReadText(nextLog);
        EXPECT_TRUE(FilesNamed(data, "damaged").empty()) << ReadText(nextLog);
        EXPECT_EQ(ReadText(nextLog).find("PROFILE_DAMAGED"), std::string::npos);
    }
    // The profile is written well before the loading's end: at least the
    // first quits land in it.
    EXPECT_GE(stopped, 1);
}
