#pragma once

// The real program (the build's own `tumbo`, sanitized in the test build) run
// headless in a process of its own on a data folder, for the tests that
// start, signal and kill it as a player's device would.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace tavtest {

// Generous: the sanitized program on a shared machine loads slowly. These
// are limits on waiting, not expectations.
constexpr int kProgramWaitSeconds = 300;

// Polls `ready` every `poll` until it holds or `seconds` have gone by; its
// last answer.
inline bool WaitFor(const std::function<bool()>& ready, int seconds = kProgramWaitSeconds,
                    std::chrono::milliseconds poll = std::chrono::milliseconds(100))
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (ready())
            return true;
        std::this_thread::sleep_for(poll);
    }
    return ready();
}

// The screen a run without touches goes on: the program's default one (1136
// x 640 pixels at scale 2, 568 x 320 points) at a quarter of its scale. The
// software rasteriser shades a sixteenth of the pixels (the program's
// processor time over 900 refreshes of a first run fell from about 15 s to
// 6 s) and nothing reads them. A run that plays touches keeps the default
// screen: the game's screens lay themselves out by the screen's pixels, and
// a touch script's taps land where they were written for.
inline const std::vector<std::string> kUntouchedScreen = {"--size", "284x160", "--scale", "0.5"};

// The program headless on a data folder, its output appended to a log;
// killed (SIGKILL, no shutdown of any kind) when asked or when dropped.
class Program
{
public:
    // Without touches, on kUntouchedScreen.
    Program(const std::filesystem::path& dataDir, const std::filesystem::path& logPath,
            const char* frames = "100000000", const char* online = nullptr)
        : Program(dataDir, logPath, UntouchedOptions(frames, online))
    {
    }
    // With options of its own after --headless and --data-dir.
    Program(const std::filesystem::path& dataDir, const std::filesystem::path& logPath,
            const std::vector<std::string>& options)
    {
        std::vector<std::string> words = {TUMBO_EXECUTABLE, "--headless", "--data-dir", dataDir.string()};
        words.insert(words.end(), options.begin(), options.end());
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
    // The exit status once it ended (128 + the signal's number when a signal
    // ended it), else -1.
    int Status() const { return m_status; }
    void Signal(int signal)
    {
        if (m_pid > 0)
            kill(m_pid, signal);
    }
    void Kill()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    static std::vector<std::string> UntouchedOptions(const char* frames, const char* online)
    {
        std::vector<std::string> options = kUntouchedScreen;
        options.insert(options.end(), {"--frames", frames});
        if (online)
            options.insert(options.end(), {"--online", online});
        return options;
    }

    pid_t m_pid = -1;
    int m_status = -1;
};

inline std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The saved profile under a data folder, if there is one.
inline std::optional<std::filesystem::path> FindProfile(const std::filesystem::path& dataDir)
{
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(dataDir, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (it->path().filename() == "Tumbo.profile")
            return it->path();
    }
    return std::nullopt;
}

} // namespace tavtest
