// The full-screen movie player: rotation, the layout once loaded, skipping
// by touch, and the tidy-up when playback finishes.

#include "Movie/CustomMoviePlayerViewController.h"

#include "MovieFileWriter.h"
#include "ShellClock.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {

using namespace platform::movie;

// The mix and hook lambdas below capture nothing, so they can reach only globals; SetUp empties
// both for each test.
std::vector<bool> g_mixCalls;
int g_hookCalls = 0;

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_mixCalls.clear();
        g_hookCalls = 0;
        std::string error;
        // 3 frames at 30 per second: 0.1 s.
        ASSERT_TRUE(moviewriter::WriteMovieFile(m_path, moviewriter::PatternMovie(2, 2, 3), &error)) << error;
        m_env.clock = &m_clock;
        m_env.center = &m_center;
        m_env.screen = {320.0f, 480.0f};
        m_env.statusBar = &m_statusBar;
        // Captures the fixture, which outlives the controllers because they are locals of the test
        // bodies.
        m_env.dismiss = [this](CustomMoviePlayerViewController&) { ++m_dismissed; };
        m_env.setMixWithOtherAudio = [](bool mix) { g_mixCalls.push_back(mix); };
    }
    void TearDown() override
    {
        // A controller made in a test body is already destroyed when this runs, so the static must
        // not carry its address into the next test. The hook and the skip setting are static too
        // and would carry over in the same way.
        CustomMoviePlayerViewController::SetCurrentController(nullptr);
        CustomMoviePlayerViewController::SetPlaybackFinishedHook(nullptr);
        CustomMoviePlayerViewController::SetSkipAllowed(true);
    }

    tavtest::TempDir m_dir;
    // Built from m_dir, so it has to stay declared after it: members are initialised in
    // declaration order.
    std::string m_path = m_dir.Str() + "/intro.tmov";
    platform::shell::FixedClock m_clock;
    NotificationCenter m_center;
    MovieStatusBar m_statusBar;
    MoviePlayerEnvironment m_env;
    int m_dismissed = 0;
};

TEST_F(PlayerTest, AutorotatesWithinItsOrientation)
{
    CustomMoviePlayerViewController c(m_path, m_env);
    EXPECT_EQ(c.MovieURL(), "file://" + m_path);
    ASSERT_NE(c.MovieView(), nullptr);
    EXPECT_TRUE(c.MovieView()->autoresizesSubviews);
    struct Case {
        int32_t setting;
        bool answers[4];  // orientations 1 to 4
    };
    // Settings 1 and 7 both allow orientations 1 and 2 only, while 0 allows 3 and 4 only.
    // Orientation o is looked up at answers[o - 1], so setting 0 with orientation 3 reads
    // answers[2], which is true.
    const Case cases[] = {{1, {true, true, false, false}}, {7, {true, true, false, false}}, {0, {false, false, true, true}}};
    for (const Case& k : cases) {
        c.SetOrientation(k.setting);
        for (int o = 1; o <= 4; ++o)
            EXPECT_EQ(c.ShouldAutorotate(o), k.answers[o - 1]) << k.setting << " " << o;
    }
}

TEST_F(PlayerTest, LaysOutOnceLoadedAndPlays)
{
    for (int32_t orientation : {0, 1}) {
        SCOPED_TRACE(orientation);
        // Clears what the previous pass left, so the hidden flag and orientation checked below
        // come from this controller.
        m_statusBar = {};
        CustomMoviePlayerViewController c(m_path, m_env);
        c.SetOrientation(orientation);
        c.SetStyle(2);
        c.ReadyPlayer();
        MoviePlayerController* mp = c.Player();
        ASSERT_NE(mp, nullptr);
        EXPECT_TRUE(m_statusBar.hidden);
        EXPECT_EQ(mp->ControlStyle(), 2);
        EXPECT_FALSE(mp->UseApplicationAudioSession());
        EXPECT_TRUE(mp->IsFullscreen());
        EXPECT_FALSE(mp->IsPlaying());
        // ReadyPlayer only prepares the player; this first Update reports the load, and playback,
        // scaling and layout follow from that. The checks above it therefore see a player that is
        // not yet playing.
        mp->Update();  // loaded
        ASSERT_TRUE(mp->IsPlaying());
        EXPECT_EQ(mp->ScalingMode(), 1);
        EXPECT_EQ(mp->viewAutoresizingMask, 36u);
        const CustomMoviePlayerView& v = *c.MovieView();
        EXPECT_EQ(v.autoresizingMask, 36u);
        EXPECT_TRUE(v.hasPlayerView);
        // The centre is half of the 320 x 480 screen for both settings; only the bounds and the
        // rotation differ.
        EXPECT_EQ(v.centre.x, 160.0f);
        EXPECT_EQ(v.centre.y, 240.0f);
        if (orientation) {
            EXPECT_EQ(m_statusBar.orientation, 1);
            EXPECT_EQ(v.bounds.size.width, 320.0f);
            EXPECT_EQ(v.bounds.size.height, 480.0f);
            EXPECT_EQ(v.rotation, 0.0f);
        } else {
            EXPECT_EQ(m_statusBar.orientation, 3);
            EXPECT_EQ(v.bounds.size.width, 480.0f);
            EXPECT_EQ(v.bounds.size.height, 320.0f);
            // The bounds are swapped to 480 x 320 and then turned a quarter about the centre, so
            // the view still covers the 320 x 480 screen.
            EXPECT_FLOAT_EQ(v.rotation, std::numbers::pi_v<float> / 2);
        }
        EXPECT_EQ(mp->viewFrame.size.width, v.bounds.size.width);
        EXPECT_EQ(mp->viewFrame.size.height, v.bounds.size.height);
        // The load-state observer went after the first change.
        EXPECT_EQ(m_center.ObserverCount(), 1u);
    }
}

TEST_F(PlayerTest, PlaybackEndTidiesUpAndCallsTheHook)
{
    CustomMoviePlayerViewController::SetPlaybackFinishedHook([] { ++g_hookCalls; });
    CustomMoviePlayerViewController c(m_path, m_env);
    c.ReadyPlayer();
    c.Player()->Update();
    // ReadyPlayer has already hidden the bar, so it is shown again here to prove that the end of
    // playback hides it itself.
    m_statusBar.hidden = false;
    // Exactly the length of the clip, 3 frames / 30 = 0.1 s, so the next Update finds playback at
    // its end.
    m_clock.Advance(100'000);
    c.Player()->Update();
    EXPECT_TRUE(m_statusBar.hidden);
    EXPECT_EQ(m_dismissed, 1);
    EXPECT_EQ(g_mixCalls, std::vector<bool>{false});
    EXPECT_EQ(g_hookCalls, 1);
    // The one observer that remains after loading is dropped here, so a finished player leaves
    // nothing registered with the centre.
    EXPECT_EQ(m_center.ObserverCount(), 0u);
}

TEST_F(PlayerTest, OlderPlayersStartOnPreload)
{
    // Has to be set before the controller is built from the environment.
    m_env.playerHasLoadState = false;
    CustomMoviePlayerViewController c(m_path, m_env);
    c.ReadyPlayer();
    // Without a load state the player is not put in full screen, yet the first Update still starts
    // it.
    EXPECT_FALSE(c.Player()->IsFullscreen());
    c.Player()->Update();
    EXPECT_TRUE(c.Player()->IsPlaying());
    EXPECT_EQ(m_center.ObserverCount(), 1u);
}

TEST_F(PlayerTest, ATouchSkipsTheCurrentMovieWhileSkippingIsAllowed)
{
    CustomMoviePlayerViewController c(m_path, m_env);
    c.ReadyPlayer();
    c.Player()->Update();
    platform::shell::TouchSet touches;
    platform::shell::TouchEvent event;
    c.MovieView()->TouchesBegan(touches, event);  // no current controller yet
    EXPECT_TRUE(c.Player()->IsPlaying());
    CustomMoviePlayerViewController::SetCurrentController(&c);
    CustomMoviePlayerViewController::SetSkipAllowed(false);
    c.MovieView()->TouchesBegan(touches, event);
    EXPECT_TRUE(c.Player()->IsPlaying());
    CustomMoviePlayerViewController::SetSkipAllowed(true);
    // Both conditions now hold, a current controller and skipping allowed. Each of the two touches
    // above lacked one of them and left the movie playing.
    c.MovieView()->TouchesBegan(touches, event);
    EXPECT_FALSE(c.Player()->IsPlaying());
    EXPECT_EQ(m_dismissed, 1);
    // Skipping takes the same way out as a natural end: one dismissal and one call that turns
    // mixing off.
    EXPECT_EQ(g_mixCalls, std::vector<bool>{false});
}

}  // namespace
