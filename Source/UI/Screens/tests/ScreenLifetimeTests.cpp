// The canvas, and each screen's movie in it, outlives the screen objects at
// the game's end (the screens go first, the canvas with the UI kit): a
// script calling a screen's function after its screen is gone reaches
// nothing, whether the screen is a canvas screen or a sub-screen.

#include "ShopScreensTestKit.h"

#include <string>
#include <vector>

namespace {

using namespace shoptest;

struct LateCall {
    const char* clip;
    const char* function;
    bool canvasScreen;  // loaded by its id; a sub-screen is up from the start
};

class ScreenLifetimeTest : public ShopScreensTest, public ::testing::WithParamInterface<LateCall> {};

TEST_P(ScreenLifetimeTest, AMovieCallingAfterItsScreenIsGoneReachesNothing)
{
    const LateCall& c = GetParam();
    Start();
    if (c.canvasScreen)
        Open(c.clip);
    ASSERT_FALSE(Call(c.clip, c.function).IsUndefined());
    UICanvas::DestroyScreens();
    Log().clear();
    EXPECT_TRUE(Call(c.clip, c.function).IsUndefined());
    EXPECT_EQ(Log(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenLifetimeTest,
                         ::testing::Values(LateCall{"scr_map", "GetData", true},
                                           LateCall{"scr_belt_progress", "GetData", true},
                                           LateCall{"scr_belt_progress", "GetSocialData", true},
                                           LateCall{"scr_coinshop", "GetData", true},
                                           LateCall{"currency", "GetData", false},
                                           LateCall{"star_progress", "GetData", false}));

} // namespace
