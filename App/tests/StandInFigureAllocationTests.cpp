// The walking figure's frame, once warm, allocates nothing: the program runs
// headless through Mesa, and the figure's own drawing step is counted
// between the game's frames (the program's other systems are not).

#include "CountingNew.h"
#include "AppFolders.h"
#include "Application.h"
#include "GameBoot.h"
#include "GameStates.h"
#include "HeadlessDriver.h"
#include "StandInFigure.h"
#include "StandInGame.h"
#include "TavAppDelegate.h"
#include "TavAppStartUp.h"
#include "TavDevice.h"
#include "TavGraphics.h"
#include "TavInput.h"
#include "TavPerf.h"
#include "TempDir.h"
#include "UserDefaults.h"

#include <gtest/gtest.h>


namespace {

void ResetGlobals()
{
    TavGraphics::Reset();
    TavPerf::Reset();
    TavDevice::Reset();
    TavInput::Deinitialise();
    TavGetAppConfig() = TavAppStartUp{};
    *TavGetStartUpFlags() = 0;
    // The overlay's figure goes before the boot takes the 3D system down.
    standin::Reset();
    GameBoot::Reset();
}

} // namespace

TEST(StandInFigureAllocationTest, AWarmFigureFrameAllocatesNothing)
{
    ResetGlobals();
    standin::InstallOverlay();
    tavtest::TempDir folder;
    platform::shell::UserDefaults::Standard().SetFolder(folder.Path());
    platform::shell::SetAppFolderRoot(folder.Path());
    {
        platform::shell::HeadlessConfig config;
        config.pixelWidth = 96;
        config.pixelHeight = 64;
        config.scale = 1.0f;
        platform::shell::HeadlessDriver driver(config);
        TavAppDelegate delegate;
        platform::shell::Application app(driver, delegate);
        app.Launch();
        for (int i = 0; i < 2000 && GameStates::GetCurrentState() != GameStates::kMainGame; ++i)
            driver.Step(1);
        ASSERT_EQ(GameStates::GetCurrentState(), GameStates::kMainGame);
        // Warm: the figure has drawn (and cast its shadow) on every frame
        // since the 3D system came up.
        driver.Step(8);
        ASSERT_TRUE(standin::FigureShown());
        const uint64_t newCallsBefore = TavTest::newCalls();
        for (int i = 0; i < 4; ++i)
            standin::DrawFigure(1.0f / 30.0f, 96, 64);
        EXPECT_EQ(TavTest::newCalls() - newCallsBefore, 0u);
        app.Terminate();
        EXPECT_FALSE(standin::FigureShown());
    }
    platform::shell::UserDefaults::Standard().SetFolder({});
    platform::shell::SetAppFolderRoot({});
    ResetGlobals();
}
