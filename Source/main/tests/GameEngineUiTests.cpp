// The program's engine table on the real UI kit and flash manager: the smoke
// transition loads its effect movie, starts it, hears SmokeCleared from the
// movie's script and unloads it.

#include "GameEngine.h"
#include "GameInteractionWiring.h"
#include "GameStateFunctions.h"
#include "GameSystemOrder.h"
#include "Interactions/BalloonInteraction.h"
#include "Interactions/InteractionGame.h"
#include "ProfileManager.h"
#include "VFX/RenderSonar.h"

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

// Follows the transition through load, script callback, queued unload and final release, with a
// movie held in memory in place of the shipped one.
TEST(GameEngineUi, TheSmokeTransitionRunsOnTheRealManager)
{
    platform::flashui::testing::MemoryFileOpener files;
    // The key must equal the path the transition asks for, or the movie is not found.
    files.files["Media/UI/Canvas/!effects/full_smoke.swf"] = kSmoke;
    platform::flashui::LoaderStates states;
    states.fileOpener = &files;
    states.scriptLimits.processorSeconds = 30;
    platform::flashui::Loader loader(states);
    TavScaleform::SetLoader(&loader);
    // Selects the program's own engine, so the calls reach the real flash manager even if a
    // recording engine was composed earlier.
    GameSystemOrder::ComposeEngine(nullptr);

    GameStates::StartSmokeTransition();
    ASSERT_TRUE(GameStates::IsSmokeMovieLoaded());
    ASSERT_EQ(TavFlashManager::GetActiveMovies().GetCount(), 1u);
    TavFlashManagerMovie* smoke = TavFlashManager::GetActiveMovies().GetHead()->item;
    platform::flashui::Value shown;
    // The clip starts out invisible, so true here means the script's SmokeStart has run.
    smoke->GetInstance()->GetKitMovie()->GetVariable("_root.smoke._visible", &shown);
    EXPECT_TRUE(shown.GetBool());

    // SmokeStart sets left to 3, and each frame takes one away: 2, 1, then 0, when the script
    // calls SmokeCleared. The third Advance should therefore end the loop; the limit of 5 stops a
    // movie that never reports. The loaded check comes first, so the movie isn't advanced again
    // after it has reported.
    for (int frame = 0; frame < 5 && GameStates::IsSmokeMovieLoaded(); ++frame)
        smoke->GetInstance()->GetKitMovie()->Advance(1.0f / 30.0f);
    EXPECT_FALSE(GameStates::IsSmokeMovieLoaded());
    // SmokeCleared arrives while the movie is still inside Advance, so the unload is only queued;
    // the manager's next Update carries it out.
    EXPECT_EQ(TavFlashManager::GetUnloadQueue().GetCount(), 1u);
    TavFlashManager::Update(0.0f);
    EXPECT_EQ(TavFlashManager::GetUnloadQueue().GetCount(), 0u);
    EXPECT_EQ(TavScaleform::GetList().GetCount(), 0u);

    GameSystemOrder::Engine().UiShutdown();
    // The loader is a local, so the kit must let go of it before the test returns.
    TavScaleform::SetLoader(nullptr);
}

// A tap's ripple reaches the sonar movie: the tap handler's point goes to
// its "CreateSonar" as the numbers x, y and 0.
const char* kSonar = R"({"uiMovie":1,"stage":{"width":100,"height":100,"frameRate":30},
  "root":{"type":"clip","members":{"codeobj":{}}},
  "script":"_root.calls = 0\n_root.CreateSonar = function(x, y, kind) _root.calls = _root.calls + 1; _root.x = x; _root.y = y; _root.kind = kind end"})";

// Taps through the interaction's game interface and reads back what the movie's script stored, so
// the whole path between them is covered.
TEST(GameEngineUi, ATapRippleInvokesTheSonarWithItsPoint)
{
    platform::flashui::testing::MemoryFileOpener files;
    files.files["Media/UI/Canvas/common/sonar.swf"] = kSonar;
    platform::flashui::LoaderStates states;
    states.fileOpener = &files;
    states.scriptLimits.processorSeconds = 30;
    platform::flashui::Loader loader(states);
    TavScaleform::SetLoader(&loader);
    CompositionPartPtr interaction;
    // The wiring needs a balloon world and a camera; plain base objects are enough, and as locals
    // they outlive the Uninstall below.
    InteractionBalloons::World noBalloons;
    InteractionCamera::View noCamera;
    GameInteractionWiring::Install(interaction, ProfileManager::Source(), noBalloons, noCamera);
    RenderSonar::Initialise();
    RenderSonar::Show();
    // The movie must exist before the tap, as the ripple is delivered to it and its variables are
    // read afterwards.
    ASSERT_NE(RenderSonar::GetMovie(), nullptr);

    GameInteractionWiring::Game(interaction).ShowRipple(100.0f, 200.0f);
    platform::flashui::Movie* movie = RenderSonar::GetMovie()->GetKitMovie();
    struct Heard {
        const char* path;
        double value;
    };
    // The script counts its calls, so 1 shows that the tap arrived exactly once; 100, 200 and 0
    // show the order of the arguments.
    for (const Heard& heard :
         {Heard{"_root.calls", 1.0}, Heard{"_root.x", 100.0}, Heard{"_root.y", 200.0}, Heard{"_root.kind", 0.0}}) {
        platform::flashui::Value value;
        ASSERT_TRUE(movie->GetVariable(heard.path, &value)) << heard.path;
        EXPECT_EQ(value.GetNumber(), heard.value) << heard.path;
    }

    // The wiring goes first, while the sonar it reaches still exists; then the movie goes, and the
    // loader that made it last.
    GameInteractionWiring::Uninstall(interaction);
    RenderSonar::Hide();
    RenderSonar::Deinitialise();
    TavScaleform::SetLoader(nullptr);
}

} // namespace
