// The program's engine table on the real UI kit and flash manager: the smoke
// transition loads its effect movie, starts it, hears SmokeCleared from the
// movie's script and unloads it.

#include "GameEngine.h"
#include "GameStateFunctions.h"

#include "TavFlashManager.h"
#include "TavScaleform.h"

#include "platform/flashui/Movie.h"
#include "platform/flashui/Testing.h"

#include <gtest/gtest.h>

namespace {

// The sample effect's behaviour: SmokeStart shows the smoke, which fades over
// three frames and then reports on _root.codeobj.
const char* kSmoke = R"({"uiMovie":1,"stage":{"width":100,"height":100,"frameRate":30},
  "root":{"type":"clip","members":{"codeobj":{}},"children":[
    {"type":"rect","name":"smoke","w":100,"h":100,"visible":false}]},
  "script":"local left = 0\n_root.flashManager = Object()\n_root.flashManager.Deinitialise = function() end\n_root.SmokeStart = function() _root.smoke._visible = true; left = 3 end\n_root.onEnterFrame = function() if left > 0 then left = left - 1; if left == 0 then _root.codeobj.SmokeCleared() end end end"})";

TEST(GameEngineUi, TheSmokeTransitionRunsOnTheRealManager)
{
    platform::flashui::testing::MemoryFileOpener files;
    files.files["Media/UI/Canvas/!effects/full_smoke.swf"] = kSmoke;
    platform::flashui::LoaderStates states;
    states.fileOpener = &files;
    states.scriptLimits.wallClockSeconds = 30;
    platform::flashui::Loader loader(states);
    TavScaleform::SetLoader(&loader);
    GameEngine::Install(nullptr);

    GameStates::StartSmokeTransition();
    ASSERT_TRUE(GameStates::IsSmokeMovieLoaded());
    ASSERT_EQ(TavFlashManager::GetActiveMovies().GetCount(), 1u);
    TavFlashManagerMovie* smoke = TavFlashManager::GetActiveMovies().GetHead()->item;
    platform::flashui::Value shown;
    smoke->GetInstance()->GetKitMovie()->GetVariable("_root.smoke._visible", &shown);
    EXPECT_TRUE(shown.GetBool());

    for (int frame = 0; frame < 5 && GameStates::IsSmokeMovieLoaded(); ++frame)
        smoke->GetInstance()->GetKitMovie()->Advance(1.0f / 30.0f);
    EXPECT_FALSE(GameStates::IsSmokeMovieLoaded());
    EXPECT_EQ(TavFlashManager::GetUnloadQueue().GetCount(), 1u);
    TavFlashManager::Update(0.0f);
    EXPECT_EQ(TavFlashManager::GetUnloadQueue().GetCount(), 0u);
    EXPECT_EQ(TavScaleform::GetList().GetCount(), 0u);

    GameEngine::ProgramCalls().uiShutdown();
    TavScaleform::SetLoader(nullptr);
}

} // namespace
