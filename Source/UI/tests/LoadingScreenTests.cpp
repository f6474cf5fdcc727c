// The loading screen's bar, tips, privacy link and image choice. Drawing is
// tested on Mesa in UiDrawTests.

#include "LoadingScreen.h"

#include "TavTouch.h"
#include "UiTestKit.h"

#include <string>
#include <vector>

namespace {

using namespace uitest;

// Each test drives the free functions of LoadingScreen and reads their state back through its
// getters. That state belongs to the module and outlives a test, so the fixture resets it both
// before and after each one. Progress tests call SetProgress and then step frames by hand, tip
// tests write a translation table first, and the link test installs a game object that records the
// opened addresses. The splash paths depend on their arguments alone, so they are checked without
// the fixture.
class LoadingScreenTest : public UiKitTest {
protected:
    void SetUp() override
    {
        UiKitTest::SetUp();
        LoadingScreen::Reset();
    }
    void TearDown() override
    {
        LoadingScreen::Reset();
        // The game pointer is taken back here because the link test installs one and leaves it in
        // place when its body ends.
        LoadingScreen::SetGame(nullptr);
        UiKitTest::TearDown();
    }
    // Frames until the bar reaches its target (bounded).
    static int FramesToFinish()
    {
        // The limit of 10000 turns a bar that never arrives into a wrong count instead of a hung
        // test.
        int frames = 0;
        while (!LoadingScreen::IsFinished() && frames < 10000) {
            LoadingScreen::StepProgress();
            ++frames;
        }
        return frames;
    }
};

TEST_F(LoadingScreenTest, TheBarFollowsTheTargetAtTheSpeedItsJumpsGive)
{
    LoadingScreen::SetProgress(0.0f);
    LoadingScreen::SetProgress(50.0f);
    EXPECT_FLOAT_EQ(LoadingScreen::GetSpeed(), 45.0f);
    EXPECT_FALSE(LoadingScreen::IsFinished());
    LoadingScreen::StepProgress();
    // One step moves the bar by a thirtieth of the speed: 45 / 30 = 1.5.
    EXPECT_NEAR(LoadingScreen::GetShownProgress(), 1.5f, 1e-4f);
    // 33 steps of 1.5 reach 49.5 and the 34th stops at the target of 50. One step was already made
    // above, so 33 remain.
    EXPECT_EQ(FramesToFinish(), 33);  // 34 frames in all
    EXPECT_FLOAT_EQ(LoadingScreen::GetShownProgress(), 50.0f);
}

TEST_F(LoadingScreenTest, ANewTargetAddsTheBacklogAndTheJumpToTheSpeed)
{
    LoadingScreen::SetProgress(40.0f);
    FramesToFinish();
    LoadingScreen::SetProgress(50.0f);  // shown 40, target 50
    LoadingScreen::SetProgress(80.0f);
    // The terms match a base of 10, half of the backlog of 10 and 0.7 of the jump of 30. The same
    // sum gives the first test's 45: 10 + 0 + 35.
    EXPECT_FLOAT_EQ(LoadingScreen::GetSpeed(), 10.0f + 5.0f + 21.0f);
    EXPECT_FLOAT_EQ(LoadingScreen::GetShownProgress(), 40.0f);
    EXPECT_FLOAT_EQ(LoadingScreen::GetTargetProgress(), 80.0f);
    // A value below the shown one moves the bar back at once.
    LoadingScreen::SetProgress(10.0f);
    EXPECT_FLOAT_EQ(LoadingScreen::GetShownProgress(), 10.0f);
    EXPECT_TRUE(LoadingScreen::IsFinished());
}

TEST_F(LoadingScreenTest, TipsAreCountedFromOneUntilANumberIsMissing)
{
    std::vector<std::pair<std::string, std::string>> rows;
    for (int i = 1; i <= 12; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "TXT_LOADING_TIP_%03d", i);
        rows.emplace_back(key, "tip");
    }
    // Number 13 is left out, so a count that went by the rows present, or by the highest number,
    // would give 13 or 14 instead of 12.
    rows.emplace_back("TXT_LOADING_TIP_014", "after a gap");
    WriteTranslations(rows);
    EXPECT_EQ(LoadingScreen::CountTips(), 12);
}

TEST_F(LoadingScreenTest, NoFirstTipNoTips)
{
    WriteTranslations({{"TXT_LOADING_TIP_002", "second"}});
    EXPECT_EQ(LoadingScreen::CountTips(), 0);
}

// At namespace scope because the local class in the test below cannot use the test's own local
// variables.
std::vector<std::string> g_opened;

TEST_F(LoadingScreenTest, OnlyATapInsideTheShownLinkOpensIt)
{
    struct Links final : LoadingScreen::Game {
        bool OpenURL(const char* url) override
        {
            g_opened.push_back(url);
            return true;
        }
    };
    // Static because the module keeps the pointer until TearDown clears it, which is after the
    // test's locals are gone.
    static Links links;
    LoadingScreen::SetGame(&links);
    struct Case {
        bool linkShown;
        int32_t state;
        float x, y;
        bool opens;
    };
    // The edges at x 0.1 and 0.9 and at y 0.06 still count as inside, while x 0.09 and y 0.07 are
    // outside. Gesture state 2 opens nothing even at a point inside the link.
    const Case cases[] = {
        {true, 1, 0.1f, 0.01f, true},  {true, 1, 0.9f, 0.06f, true}, {true, 1, 0.5f, 0.07f, false},
        {true, 1, 0.09f, 0.03f, false}, {true, 2, 0.5f, 0.03f, false}, {false, 1, 0.5f, 0.03f, false},
    };
    for (const Case& c : cases) {
        g_opened.clear();
        LoadingScreen::Begin(LoadingScreen::kDefault, true, c.linkShown);
        TavGestureTapData tap;
        tap.position.x = c.x;
        tap.position.y = c.y;
        // The tap is answered with 1 whether or not it opened the link.
        EXPECT_EQ(LoadingScreen::OnTap(c.state, &tap, nullptr), 1);
        EXPECT_EQ(g_opened.size(), c.opens ? 1u : 0u) << c.x << "," << c.y << " " << c.linkShown;
        if (c.opens)
        {
            EXPECT_EQ(g_opened[0], LoadingScreen::GetPrivacyPolicyURL());
        }
        LoadingScreen::End();
    }
}

TEST(LoadingScreenFiles, EachStyleAndScreenSizeHasItsSplash)
{
    EXPECT_STREQ(LoadingScreen::GetSplashPath(2, true), "Media/Loading/LevelChange/Loading_screen_HD.jpg");
    EXPECT_STREQ(LoadingScreen::GetSplashPath(2, false), "Media/Loading/LevelChange/Loading_screen_SD.tga");
    EXPECT_STREQ(LoadingScreen::GetSplashPath(1, true), "Media/Loading/Default/Loading_screen_HD.pvr");
    EXPECT_STREQ(LoadingScreen::GetSplashPath(1, false), "Media/Loading/Default/Loading_screen_SD.tga");
    // The large default splash at the size a screen shows it: the copy of a
    // third of its size holds 494.7 of the rows shown, enough up to a screen
    // 641 pixels high; a level change's and a small screen's have one size.
    struct Case {
        int32_t style;
        bool large;
        int32_t height;
        const char* path;
    };
    // The pairs around the limit matter most: 641 still takes the small copy and 642 the full one.
    // Height 0 gives the full-size file, as the calls without a height do.
    for (const Case& c : {Case{1, true, 640, "Media/Loading/Default/Loading_screen_HD_512.pvr"},
                          Case{1, true, 641, "Media/Loading/Default/Loading_screen_HD_512.pvr"},
                          Case{1, true, 480, "Media/Loading/Default/Loading_screen_HD_512.pvr"},
                          Case{1, true, 642, "Media/Loading/Default/Loading_screen_HD.pvr"},
                          Case{1, true, 1536, "Media/Loading/Default/Loading_screen_HD.pvr"},
                          Case{1, true, 0, "Media/Loading/Default/Loading_screen_HD.pvr"},
                          Case{1, false, 640, "Media/Loading/Default/Loading_screen_SD.tga"},
                          Case{2, true, 640, "Media/Loading/LevelChange/Loading_screen_HD.jpg"}})
        EXPECT_STREQ(LoadingScreen::GetSplashPath(c.style, c.large, c.height), c.path) << c.height;
    EXPECT_STREQ(LoadingScreen::GetBarPath(2), "Media/Loading/LevelChange/loading_bar.png");
    EXPECT_STREQ(LoadingScreen::GetBarBackgroundPath(1), "Media/Loading/Default/loading_bar_bg.png");
}

} // namespace
