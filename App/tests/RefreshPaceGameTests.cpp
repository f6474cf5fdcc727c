// The pace of the program's refreshes across the loading: a loading holds
// each refresh longer than its period, so by the main game's first frame the
// refreshes run far behind the display's pace; the main game starts the pace
// again, or its first seconds would be hurried through, many refreshes at
// once, the courtyard played fast before the player's eyes. The headless
// driver keeps the pace as the window does (on a clock of the test's here,
// whose time moves only by the waits the driver asks and by what the test
// spends of it), so the game's own request is seen without a window.

#include "HeadlessGame.h"

#include "DisplayLink.h"
#include "GameStates.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace tavtest;

// The machine's time as the driver's pace reads it: waits asked of it pass
// at once, and the test spends the rest.
class PacingClock final : public platform::shell::Clock
{
public:
    uint64_t WallMicroseconds() override { return m_now; }
    double UptimeSeconds() override { return static_cast<double>(m_now) * 1e-6; }
    void Sleep(uint64_t microseconds) override { m_now += microseconds; }
    void Spend(uint64_t microseconds) { m_now += microseconds; }
    uint64_t Now() const { return m_now; }

private:
    uint64_t m_now = 7'000'000;
};

struct PaceCase
{
    const char* name;
    // What each refresh of the loading takes of the machine.
    uint64_t loadingRefreshMicroseconds;
};

TEST(RefreshPaceGameTest, TheMainGamesFirstRefreshesComeAPeriodApartAfterALongLoading)
{
    const PaceCase cases[] = {
        // A refresh's period: the pace never falls behind.
        {"a quick loading", 16'000},
        // 30 ms a refresh: about 1.3 s behind when play begins, under the two
        // seconds after which the pace would start again by itself.
        {"a slow loading", 30'000},
    };
    for (const PaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        PacingClock clock;
        HeadlessGameSettings settings;
        settings.firstRun = true;
        settings.seed = 1;
        settings.pace = &clock;
        settings.runFrames = 400;
        HeadlessGame game(settings);
        game.Launch();
        // When each refresh began (the driver calls the links in order), and
        // whether the main game ran it.
        std::vector<uint64_t> began;
        std::vector<bool> playing;
        platform::shell::DisplayLink link([&](platform::shell::DisplayLink&) {
            began.push_back(clock.Now());
            const bool inMainGame = GameStates::GetCurrentState() == GameStates::kMainGame;
            playing.push_back(inMainGame);
            if (!inMainGame)
                clock.Spend(c.loadingRefreshMicroseconds);
        });
        link.AddToRunLoop();
        game.Driver().Run(game.App());
        link.Invalidate();

        size_t first = 0;
        while (first < playing.size() && !playing[first])
            ++first;
        ASSERT_LT(first + 120, playing.size()) << "the main game never began";
        // The loading fell as far behind as the case says: its refreshes
        // began later than their places in the pace.
        const uint64_t period = 16'667;
        const uint64_t behind = began[first] - began[0] - first * 1'000'000 / 60;
        if (c.loadingRefreshMicroseconds > period) {
            EXPECT_GT(behind, 1'000'000u) << first << " loading refreshes";
        }
        // From the main game's first refresh on, each comes a period after
        // the one before, but for the one the pace starts again with, at
        // once: the loading's lost time is not hurried through.
        int atOnce = 0;
        for (size_t i = first + 1; i < first + 120; ++i) {
            const uint64_t gap = began[i] - began[i - 1];
            if (gap < period / 2)
                ++atOnce;
            else
                ASSERT_NEAR(static_cast<double>(gap), static_cast<double>(period), 1.0) << "main-game refresh " << i - first;
        }
        EXPECT_LE(atOnce, 1);
    }
}

} // namespace
