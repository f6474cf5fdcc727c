// The program's saved game as a player meets it across starts: the real
// program (the build's own, sanitized in the test build) run headless on a
// data folder of the test's own, killed outright at random moments of play,
// and started again on what it left. What a start shows is read from the
// profile file it writes (the session count and the play time the next start
// loads and adds to; the quests, balances and experience it goes on from).
// Play is a player's touches from a touch script, from the data folder a
// real run saved at the quests step (profiles/FirstRunQuestsStep). Also the
// start on an online settings file that would never end.

#include "ProgramProcess.h"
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

using tavtest::FindProfile;
using tavtest::Program;
using tavtest::ReadText;
using tavtest::WaitFor;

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
        const std::optional<std::filesystem::path> profile = [&] {
            std::optional<Program> program;
            EXPECT_TRUE(StartSession(program, data, log, 1));
            // A save writes the profile, then its good copy: the kill waits
            // for the copy of this session's save, or it could fall between
            // the two writes (a slow machine's window is wider) and leave the
            // copy one save behind, a session earlier than the one damaged.
            std::optional<std::filesystem::path> found = FindProfile(data);
            EXPECT_TRUE(found && WaitFor([&] {
                            std::filesystem::path good = *found;
                            good += ".good";
                            return std::filesystem::exists(good) && ReadText(good) == ReadText(*found);
                        }));
            return found;
        }();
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

namespace {

// From the quests step: a poke on the Tumbo (the first task, counted as the
// quests run again when the Quests panel opens), the Quests panel, the first
// task's reward collected, the second task bought
// with two gems and its reward collected. Each step is followed by a tap on
// the courtyard's wall, which the program names ("Gesture: tap") as it
// happens: the log tells when each step was done. Points of the default
// 568 x 320 point screen; frames from the main game's first (the run is
// repeatable with --seed).
constexpr const char* kQuestsPlay = R"(# poke the Tumbo
120 1 283 275 down
124 1 283 275 up
# the Quests button, then the wall
200 1 473 67 down
204 1 473 67 up
212 1 20 90 down
216 1 20 90 up
# collect the first task's reward, then the wall
260 1 392 97 down
264 1 392 97 up
272 1 20 90 down
276 1 20 90 up
# buy the second task (2 gems), then the wall
320 1 392 150 down
324 1 392 150 up
332 1 20 90 down
336 1 20 90 up
# collect the second task's reward, then the wall
380 1 392 136 down
384 1 392 136 up
392 1 20 90 down
396 1 20 90 up
)";

// The saved game a start left, as far as this play changes it.
struct Progress
{
    int64_t sessions = -1, coins = -1, gems = -1, xp = -1;
    bool pokeDone = false, pokeCollected = false; // the first task
    bool throwDone = false, throwCollected = false; // the second
};

int64_t Number(const std::string& text, const char* member)
{
    std::smatch match;
    if (!std::regex_search(text, match, std::regex(std::string("[{,]\"") + member + "\":(-?[0-9]+)")))
        return -1;
    return std::stoll(match[1].str());
}

std::optional<Progress> ReadProgress(const std::filesystem::path& dataDir)
{
    const std::optional<std::filesystem::path> profile = FindProfile(dataDir);
    if (!profile)
        return std::nullopt;
    const std::string text = ReadText(*profile);
    const size_t complete = text.find("\"complete_quest_list\":");
    const size_t resolved = text.find("\"resolved_quest_list\":");
    const size_t end = text.find("\"active_term\":");
    if (complete == std::string::npos || resolved == std::string::npos || end == std::string::npos ||
        !(complete < resolved && resolved < end))
        return std::nullopt;
    const std::string completeList = text.substr(complete, resolved - complete);
    const std::string resolvedList = text.substr(resolved, end - resolved);
    Progress p;
    p.sessions = Number(text, "total_play_sessions");
    p.coins = Number(text, "coins");
    p.gems = Number(text, "gems");
    p.xp = Number(text, "xp");
    p.pokeCollected = resolvedList.find("\"questprodtumbo\"") != std::string::npos;
    p.pokeDone = p.pokeCollected || completeList.find("\"questprodtumbo\"") != std::string::npos;
    p.throwCollected = resolvedList.find("\"questthrowtumbo\"") != std::string::npos;
    p.throwDone = p.throwCollected || completeList.find("\"questthrowtumbo\"") != std::string::npos;
    if (p.sessions < 0 || p.coins < 0 || p.gems < 0 || p.xp < 0)
        return std::nullopt;
    return p;
}

std::string Describe(const Progress& p)
{
    std::ostringstream out;
    out << "sessions " << p.sessions << ", coins " << p.coins << ", gems " << p.gems << ", xp " << p.xp
        << ", poke " << (p.pokeCollected ? "collected" : p.pokeDone ? "done" : "open") << ", throw "
        << (p.throwCollected ? "collected" : p.throwDone ? "done" : "open");
    return out.str();
}

size_t CountOf(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

} // namespace

// Killed at seeded moments of scripted play, the next start goes on from the
// saved game: it reads (its session is the one after), nothing the player
// did more than a few seconds before the kill is lost (each step is saved as
// it is made, not only by the ten-second timer), and nothing is had twice (a
// reward is never kept with its task still waiting to be collected, nor gems
// spent without the task they bought). Moments: a seeded draw over the play,
// and a few seconds after each step the log shows.
TEST(SaveGameTests, KilledAtSeededMomentsOfScriptedPlayTheNextStartKeepsEveryStep)
{
    // The profile as the real run saved it: the first task open, 100 coins,
    // 50 gems, no experience.
    constexpr int64_t kCoins = 100, kGems = 50;
    // What a step kept the save may lag behind the log by at most this (the
    // step comes a few frames before its wall tap).
    constexpr int kKeptAfterMs = 3000;
    struct Moment
    {
        const char* name;
        unsigned seed;   // nonzero: the kill comes a seeded draw of 0-30 s into play
        int afterTap;    // else: kKeptAfterMs + 500 ms after this tap of the log (1: the poke)
    };
    const Moment moments[] = {
        {"seeded 1", 1, 0}, {"seeded 2", 2, 0}, {"seeded 3", 3, 0},
        {"after the Quests panel", 0, 2}, {"after the reward", 0, 3}, {"after the purchase", 0, 4},
        {"after the last reward", 0, 5},
    };
    tavtest::TempDir folder;
    const std::filesystem::path script = folder.Path() / "play.txt";
    std::ofstream(script) << kQuestsPlay;
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.name);
        const std::filesystem::path data = folder.Path() / moment.name / "data";
        const std::filesystem::path log = folder.Path() / moment.name / "play.log";
        std::filesystem::create_directories(data);
        // The whole data folder: the profile's check digest goes with the
        // install's keychain.
        std::filesystem::copy(std::filesystem::path(TUMBO_TEST_PROFILES) / "FirstRunQuestsStep/data", data / "data",
                              std::filesystem::copy_options::recursive);
        const std::optional<Progress> saved = ReadProgress(data);
        ASSERT_TRUE(saved);
        const int64_t session = saved->sessions + 1;

        // Play until the moment; the times the log shows each tap.
        std::vector<std::chrono::steady_clock::time_point> taps;
        std::chrono::steady_clock::time_point killed;
        {
            Program program(data, log, {"--seed", "1", "--touch-script", script.string(), "--frames", "100000000"});
            ASSERT_TRUE(WaitFor([&] { return SessionsAre(data, session) || !program.Running(); }));
            ASSERT_TRUE(program.Running()) << ReadText(log);
            const auto start = std::chrono::steady_clock::now();
            std::mt19937 draw(moment.seed);
            const int killMs = std::uniform_int_distribution<int>(0, 30000)(draw);
            const auto due = [&] {
                const auto now = std::chrono::steady_clock::now();
                if (moment.seed)
                    return now - start >= std::chrono::milliseconds(killMs);
                return static_cast<int>(taps.size()) >= moment.afterTap &&
                       now - taps[static_cast<size_t>(moment.afterTap - 1)] >=
                           std::chrono::milliseconds(kKeptAfterMs + 500);
            };
            // Waiting is bounded: the play's last tap comes about 400 frames in.
            const bool reached = WaitFor([&] {
                const size_t seen = CountOf(ReadText(log), "Gesture: tap");
                while (taps.size() < seen)
                    taps.push_back(std::chrono::steady_clock::now());
                return due() || !program.Running();
            });
            ASSERT_TRUE(reached && program.Running()) << ReadText(log);
            killed = std::chrono::steady_clock::now();
            program.Kill();
        }

        // The next start, without touches, until it has begun its session.
        {
            std::optional<Program> next;
            EXPECT_TRUE(StartSession(next, data, log, session + 1)) << ReadText(log);
        }
        const std::optional<Progress> shown = ReadProgress(data);
        ASSERT_TRUE(shown) << "the next start's profile reads";
        SCOPED_TRACE(Describe(*shown) + ", taps before the kill " + std::to_string(taps.size()));
        EXPECT_EQ(shown->sessions, session + 1);

        // Nothing had twice: the balances are what the kept steps paid.
        EXPECT_EQ(shown->coins, kCoins + (shown->pokeCollected ? 5 : 0) + (shown->throwCollected ? 10 : 0));
        EXPECT_EQ(shown->xp, (shown->pokeCollected ? 10 : 0) + (shown->throwCollected ? 15 : 0));
        EXPECT_EQ(shown->gems, kGems - (shown->throwDone ? 2 : 0));

        // Nothing lost that was done well before the kill.
        const auto doneBefore = [&](int tap) {
            return static_cast<int>(taps.size()) >= tap &&
                   killed - taps[static_cast<size_t>(tap - 1)] >= std::chrono::milliseconds(kKeptAfterMs);
        };
        // A task's count is kept once the task is done; the quests count the
        // poke when they run again, as the Quests panel opens.
        if (doneBefore(2)) {
            EXPECT_TRUE(shown->pokeDone) << "the poke's task";
        }
        if (doneBefore(3)) {
            EXPECT_TRUE(shown->pokeCollected) << "the first reward";
        }
        if (doneBefore(4)) {
            EXPECT_TRUE(shown->throwDone) << "the bought task";
        }
        if (doneBefore(5)) {
            EXPECT_TRUE(shown->throwCollected) << "the second reward";
        }
    }
}

// Asked to end by a signal (a terminal's interrupt or hang-up, a session's or
// a supervisor's termination), the program ends as a quit does: it says why,
// terminates (saving the game: the next start goes on from it) and ends with
// 128 + the signal's number.
TEST(SaveGameTests, AskedToEndBySignalTheProgramSaysWhyAndEndsAsAQuitDoes)
{
    const std::pair<int, const char*> signals[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
    for (const auto& [signal, name] : signals) {
        SCOPED_TRACE(name);
        tavtest::TempDir folder;
        const std::filesystem::path data = folder.Path() / "data";
        const std::filesystem::path log = folder.Path() / "program.log";
        std::filesystem::create_directories(data);
        std::optional<Program> program;
        ASSERT_TRUE(StartSession(program, data, log, 1)) << ReadText(log);
        program->Signal(signal);
        ASSERT_TRUE(WaitFor([&] { return !program->Running(); })) << ReadText(log);
        EXPECT_EQ(program->Status(), 128 + signal) << ReadText(log);
        const std::string text = ReadText(log);
        const size_t asked = text.find(std::string("Life cycle: asked to end (") + name + ")");
        ASSERT_NE(asked, std::string::npos) << text;
        EXPECT_NE(text.find("Life cycle: terminating", asked), std::string::npos) << text;
        // The next start reads the game it saved.
        std::optional<Program> next;
        EXPECT_TRUE(StartSession(next, data, log, 2)) << ReadText(log);
    }
}
