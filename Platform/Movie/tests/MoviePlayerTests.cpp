// The movie player's notifications on the shell's clock.

#include "MoviePlayer.h"

#include "MovieFileWriter.h"
#include "ShellClock.h"
#include "TempDir.h"

#include <gtest/gtest.h>

namespace {

using namespace platform::movie;

// Records the name of each notification in the order it is posted, and the tests compare that
// list. Time passes only when a test advances m_clock, so no test has to wait for the movie.
class MoviePlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        // 6 frames at 30 per second: 0.2 s.
        ASSERT_TRUE(moviewriter::WriteMovieFile(m_path, moviewriter::PatternMovie(2, 2, 6), &error)) << error;
        // A null sender means posts from any sender are taken, so the observers can be added
        // before a player exists.
        for (const char* name : {kLoadStateDidChangeNotification, kPreloadDidFinishNotification,
                                 kPlaybackDidFinishNotification})
            m_center.AddObserver(this, name, nullptr, [this](const std::string& n, const void*) { m_posted.push_back(n); });
    }

    tavtest::TempDir m_dir;
    // Built from m_dir, which therefore has to stay declared above it: members are initialised in
    // the order of their declaration.
    std::string m_path = m_dir.Str() + "/intro.tmov";
    platform::shell::FixedClock m_clock;
    NotificationCenter m_center;
    std::vector<std::string> m_posted;
};

TEST_F(MoviePlayerTest, LoadsThenFinishesWhenItsDurationHasPassed)
{
    MoviePlayerController player("file://" + m_path, m_clock, m_center);
    ASSERT_TRUE(player.HasMovie());
    EXPECT_NEAR(player.DurationSeconds(), 0.2, 1e-9);
    player.Update();
    EXPECT_TRUE(m_posted.empty()) << "nothing until asked to prepare";
    player.PrepareToPlay();
    player.Update();
    ASSERT_EQ(m_posted, (std::vector<std::string>{kLoadStateDidChangeNotification}));
    EXPECT_EQ(player.LoadState(), kLoadStatePlayable | kLoadStatePlaythroughOK);
    player.Play();
    // The clock counts microseconds. After 150'000 the movie is at 0.15 s of 0.2 s and nothing new
    // is posted; 50'000 more reach the duration, which is enough to finish. The Update after that
    // must not post the end again.
    m_clock.Advance(150'000);
    player.Update();
    EXPECT_EQ(m_posted.size(), 1u);
    m_clock.Advance(50'000);
    player.Update();
    player.Update();
    EXPECT_EQ(m_posted, (std::vector<std::string>{kLoadStateDidChangeNotification, kPlaybackDidFinishNotification}));
    EXPECT_FALSE(player.IsPlaying());
}

// Without a load state, the first Update posts the preload notification although PrepareToPlay was
// not called. The second Stop has nothing left to end and must stay silent.
TEST_F(MoviePlayerTest, OlderPlayersPostPreloadAndStopFinishesEarly)
{
    MoviePlayerController player(m_path, m_clock, m_center);
    player.SetHasLoadState(false);
    player.Update();
    EXPECT_EQ(m_posted, (std::vector<std::string>{kPreloadDidFinishNotification}));
    EXPECT_EQ(player.LoadState(), kLoadStateUnknown);
    player.Play();
    player.Stop();
    player.Stop();
    EXPECT_EQ(m_posted, (std::vector<std::string>{kPreloadDidFinishNotification, kPlaybackDidFinishNotification}));
}

TEST_F(MoviePlayerTest, AMissingMovieFinishesAtOnce)
{
    MoviePlayerController player("file://" + m_dir.Str() + "/none.tmov", m_clock, m_center);
    EXPECT_FALSE(player.HasMovie());
    player.Play();
    player.Update();
    // Only the last entry is compared, so the test leaves open what else is posted before the end.
    EXPECT_EQ(m_posted.back(), kPlaybackDidFinishNotification);
}

TEST(NotificationCenter, ObserversMayRemoveThemselvesWhileCalled)
{
    // The first callback erases its own entry and the one after it while Post is still going
    // through them. Post must neither call an entry that has gone nor lose the function it is
    // running.
    NotificationCenter center;
    int a = 0, b = 0, owner1 = 0, owner2 = 0, sender = 0, other = 0;
    center.AddObserver(&owner1, "n", nullptr, [&](const std::string&, const void*) {
        ++a;
        center.RemoveObserver(&owner1, "n");
        center.RemoveObserver(&owner2, "n");
    });
    center.AddObserver(&owner2, "n", &sender, [&](const std::string&, const void*) { ++b; });
    center.Post("n", &other);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0) << "removed before its turn";
    // Both entries are gone by now, so even a post from the sender that the second one asked for
    // reaches nobody.
    center.Post("n", &sender);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(center.ObserverCount(), 0u);
}

}  // namespace
