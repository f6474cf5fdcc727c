// The program's saved game as a player meets it across starts: the real
// program (the build's own, sanitized in the test build) run headless on a
// data folder of the test's own, killed outright at random moments of play,
// and started again on what it left. What a start shows is read from the
// profile file it writes (the session count and the play time the next start
// loads and adds to). Also the start on an online settings file that would
// never end.

#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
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
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return ready();
}

// The program headless on a data folder, its output in files beside it;
// killed (SIGKILL, no shutdown of any kind) when asked or when dropped.
class Program
{
public:
    Program(const std::filesystem::path& dataDir, const std::filesystem::path& logPath,
            const char* frames = "100000000", const char* online = nullptr)
    {
        m_pid = fork();
        if (m_pid == 0) {
            const int out = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (out >= 0) {
                dup2(out, 1);
                dup2(out, 2);
            }
            const std::string dir = dataDir.string();
            if (online)
                execl(TUMBO_EXECUTABLE, TUMBO_EXECUTABLE, "--headless", "--frames", frames, "--data-dir", dir.c_str(),
                      "--online", online, static_cast<char*>(nullptr));
            else
                execl(TUMBO_EXECUTABLE, TUMBO_EXECUTABLE, "--headless", "--frames", frames, "--data-dir", dir.c_str(),
                      static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Program() { Kill(); }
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
    // The exit status once it ended by itself, else -1.
    int Status() const { return m_status; }
    void Kill()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    int m_status = -1;
};

std::optional<std::filesystem::path> FindProfile(const std::filesystem::path& dataDir)
{
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(dataDir, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (it->path().filename() == "Tumbo.profile")
            return it->path();
    }
    return std::nullopt;
}

std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The play statistics a saved profile holds; nothing when there is no
// readable profile.
struct PlayStats
{
    int64_t sessions = 0;
    int64_t playSeconds = 0;
};

std::optional<PlayStats> ReadPlayStats(const std::filesystem::path& dataDir)
{
    const std::optional<std::filesystem::path> profile = FindProfile(dataDir);
    if (!profile)
        return std::nullopt;
    const std::string text = ReadText(*profile);
    std::smatch sessions;
    std::smatch played;
    static const std::regex kSessions("\"total_play_sessions\":(-?[0-9]+)");
    static const std::regex kPlayed("\"total_play_time\":(-?[0-9]+)");
    if (!std::regex_search(text, sessions, kSessions) || !std::regex_search(text, played, kPlayed))
        return std::nullopt;
    return PlayStats{std::stoll(sessions[1].str()), std::stoll(played[1].str())};
}

bool SessionsAre(const std::filesystem::path& dataDir, int64_t sessions)
{
    const std::optional<PlayStats> stats = ReadPlayStats(dataDir);
    return stats && stats->sessions == sessions;
}

// Starts the program on the folder and waits until it has begun its play
// session number `session` (that start saves it at once).
bool StartSession(std::optional<Program>& program, const std::filesystem::path& dataDir,
                  const std::filesystem::path& log, int64_t session)
{
    program.emplace(dataDir, log);
    return WaitFor([&] { return SessionsAre(dataDir, session) || !program->Running(); }) && program->Running();
}

} // namespace

// Killed at random moments of play, each start shows every session before
// it, and the play time a start had saved is never lost; a session played
// for well over the save interval has its time kept (at most the last
// interval is lost).
TEST(SaveGameTests, AKillAtAnyMomentKeepsTheSessionsAndTheirPlayTime)
{
    tavtest::TempDir folder;
    const std::filesystem::path data = folder.Path() / "data";
    const std::filesystem::path log = folder.Path() / "program.log";
    std::filesystem::create_directories(data);
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed) + ", log " + log.string());

    int64_t playSeconds = 0;
    for (int64_t session = 1; session <= 4; ++session) {
        SCOPED_TRACE("session " + std::to_string(session));
        std::optional<Program> program;
        ASSERT_TRUE(StartSession(program, data, log, session));
        // The first kills come anywhere in the first seconds of play; the
        // last one long after several timed saves.
        const int lastMs = session < 4 ? 8000 : 45000;
        const int firstMs = session < 4 ? 0 : 35000;
        const int killMs = std::uniform_int_distribution<int>(firstMs, lastMs)(random);
        std::this_thread::sleep_for(std::chrono::milliseconds(killMs));
        const std::optional<PlayStats> before = ReadPlayStats(data);
        ASSERT_TRUE(program->Running());
        program->Kill();

        const std::optional<PlayStats> kept = ReadPlayStats(data);
        ASSERT_TRUE(kept) << "the profile reads after a kill " << killMs << " ms into play";
        EXPECT_EQ(kept->sessions, session);
        EXPECT_GE(kept->playSeconds, playSeconds);
        ASSERT_TRUE(before);
        EXPECT_GE(kept->playSeconds, before->playSeconds);
        if (session == 4) {
            // Thirty-five seconds and more of play: the timed saves kept most
            // of it (each save adds the time since the one before).
            EXPECT_GE(kept->playSeconds - playSeconds, 10) << "after " << killMs << " ms of play";
        }
        playSeconds = kept->playSeconds;
    }
}

// A damaged profile file falls back to the last good copy: every kind of
// damage leaves the next start with the progress that was saved (its session
// count goes on from it) and the damaged file kept aside.
TEST(SaveGameTests, ADamagedProfileFallsBackToTheLastGoodCopy)
{
    struct Damage
    {
        const char* name;
        std::function<void(std::string&)> apply;
    };
    const std::vector<Damage> damages = {
        {"truncated", [](std::string& text) { text.resize(text.size() / 2); }},
        {"emptied", [](std::string& text) { text.clear(); }},
        {"a byte of the digest flipped",
         [](std::string& text) {
             const size_t sec = text.find("\"sec\":\"");
             if (sec != std::string::npos)
                 text[sec + 7] = text[sec + 7] == '0' ? '1' : '0';
         }},
        {"a byte of the game data flipped",
         [](std::string& text) {
             const size_t sessions = text.find("\"total_play_sessions\":");
             if (sessions != std::string::npos)
                 text[sessions + 22] ^= 0x01;
         }},
        {"not JSON", [](std::string& text) { text = std::string(1, text.empty() ? '\n' : text[0]) + "{{{{"; }},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        tavtest::TempDir folder;
        const std::filesystem::path data = folder.Path() / "data";
        const std::filesystem::path log = folder.Path() / "program.log";
        std::filesystem::create_directories(data);
        {
            std::optional<Program> program;
            ASSERT_TRUE(StartSession(program, data, log, 1));
        }
        const std::optional<std::filesystem::path> profile = FindProfile(data);
        ASSERT_TRUE(profile);
        std::string text = ReadText(*profile);
        const std::string before = text;
        damage.apply(text);
        ASSERT_NE(text, before);
        std::ofstream(*profile, std::ios::binary | std::ios::trunc) << text;

        // The second start goes on from the first session: it is number 2.
        std::optional<Program> program;
        EXPECT_TRUE(StartSession(program, data, log, 2)) << ReadText(log);
        program->Kill();
        bool keptAside = false;
        for (const auto& entry : std::filesystem::directory_iterator(profile->parent_path()))
            keptAside = keptAside || (entry.path().filename().string().rfind("Tumbo.profile.damaged-", 0) == 0 &&
                                      ReadText(entry.path()) == text);
        EXPECT_TRUE(keptAside) << "the damaged file is kept aside as it was";
        EXPECT_NE(ReadText(log).find("the last good copy"), std::string::npos);
    }
}

// An online settings file that never ends (a device) is refused without
// reading it: the program starts offline, says so in one line, and plays.
TEST(SaveGameTests, AnOnlineSettingsFileWithoutEndStartsOfflineWithOneLine)
{
    tavtest::TempDir folder;
    const std::filesystem::path data = folder.Path() / "data";
    const std::filesystem::path log = folder.Path() / "program.log";
    std::filesystem::create_directories(data);
    std::optional<Program> program;
    program.emplace(data, log, "100000000", "/dev/zero");
    ASSERT_TRUE(WaitFor([&] { return SessionsAre(data, 1) || !program->Running(); }));
    EXPECT_TRUE(program->Running()) << "exit status " << program->Status() << "\n" << ReadText(log);
    program->Kill();
    const std::string text = ReadText(log);
    size_t lines = 0;
    for (size_t at = text.find("/dev/zero"); at != std::string::npos; at = text.find("/dev/zero", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << text;
    EXPECT_NE(text.find("online services: offline (/dev/zero: the file cannot be read)"), std::string::npos) << text;
}
