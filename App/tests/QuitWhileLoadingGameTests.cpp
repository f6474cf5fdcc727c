// A quit while the loading screen shows, as a player (or the session) asks
// for one: the program, started on an empty data folder, is sent SIGTERM
// while it loads. It ends as a quit does, with nothing left behind by the
// sanitizers, and the data folder it leaves is one the next start plays from.

#include "ProgramProcess.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <signal.h>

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

using tavtest::Program;
using tavtest::ReadText;

// The loading is watched closely: a quit lands part-way through it.
bool WaitFor(const std::function<bool()>& ready)
{
    return tavtest::WaitFor(ready, tavtest::kProgramWaitSeconds, std::chrono::milliseconds(5));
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

// The play sessions a saved profile counts; nothing when it does not read.
std::optional<long long> Sessions(const std::filesystem::path& data)
{
    const std::optional<std::filesystem::path> profile = tavtest::FindProfile(data);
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
            ASSERT_TRUE(WaitFor([&] { return tavtest::FindProfile(data) || !program.Running(); })) << ReadText(log);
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
