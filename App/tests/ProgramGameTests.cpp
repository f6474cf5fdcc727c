// The program end to end, headless: the shell, the engine's delegate and the
// game (with the debug overlay drawing where a test asks for it) make real
// frames through Mesa; the tests read them back.

#include "Application.h"
#include "ApplicationMain.h"
#include "GLContext.h"
#include "HeadlessDriver.h"
#include "HeadlessGame.h"
#include "PngWriter.h"
#include "DebugBones.h"
#include "GameRender.h"
#include "GameRenderEnvironment.h"
#include "GameRenderWiring.h"
#include "Renderable/GameRenderable.h"
#include "Renderable/RenderObject/GameRenderObject.h"
#include "DebugOverlay.h"
#include "TouchManager.h"
#include "Interactions/CameraInteraction.h"
#include "Interactions/InteractionList.h"
#include "Tav3d.h"
#include "TavAppDelegate.h"
#include "TavAppStartUp.h"
#include "TavDevice.h"
#include "TavFile.h"
#include "TavFlashManager.h"
#include "TavScaleform.h"
#include "UICanvas.h"
#include "TavGraphics.h"
#include "TavInput.h"
#include "TavPerf.h"
#include "TempDir.h"
#include "AppFolders.h"
#include "AnimRegistry.h"
#include "GameBoot.h"
#include "GameManager.h"
#include "AnimNetworkInstance.h"
#include "DynamicObject/DynamicObject.h"
#include "GameWorld.h"
#include "LevelCollision.h"
#include "GameFlags.h"
#include "PhysXUtils.h"
#include "Character.h"
#include "GameTumboWiring.h"
#include "Character/Tumbo/Tumbo.h"
#include "KR/Network.h"
#include "PhysicsLayer/PhysicsLayer.h"
#include "PhysicsLayer/PhysicsRig.h"
#include "QMP/DataBuffer.h"
#include "QMP/Memory.h"
#include "TavKinetra.h"
#include "GameParticles.h"
#include "TavParticleEffect.h"
#include "TavParticleRender.h"
#include "GameStates.h"
#include "UserDefaults.h"
#include "Audio/AudioCategories.h"
#include "Audio/AudioEvent.h"
#include "Audio/ObjectAudio.h"
#include "Audio/ScaleformAudio.h"
#include "TavSoundEvent.h"
#include "platform/audio/Testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <thread>
#include <cmath>
#include <iterator>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

// The frame-time text is pure white; nothing in the courtyard is that bright.
bool IsInk(uint32_t pixel)
{
    for (int i = 0; i < 3; ++i)
        if (((pixel >> (8 * i)) & 0xFF) < 240)
            return false;
    return true;
}

// The courtyard's sky: blue over green over red (its faces lit or in
// shade).
bool IsSky(uint32_t pixel)
{
    const int r = pixel & 0xFF, g = (pixel >> 8) & 0xFF, b = (pixel >> 16) & 0xFF;
    return b > 100 && b > r + 30 && b >= g && g > r;
}

// Its paving: a light beige, red over green over blue, green at least three
// quarters of red and blue at least half (lit, red, green and blue some 255
// 255 215 to 246 222 183). The courtyard's falling leaves, an orange of
// about 232 112 28, are no paving wherever their chance paths cross the sky.
bool IsPaving(uint32_t pixel)
{
    const int r = pixel & 0xFF, g = (pixel >> 8) & 0xFF, b = (pixel >> 16) & 0xFF;
    return r > 110 && r >= g && g > b && r - b > 20 && 4 * g >= 3 * r && 2 * b >= r;
}

// Its walls' bricks: red well over green and blue.
bool IsBrick(uint32_t pixel)
{
    const int r = pixel & 0xFF, g = (pixel >> 8) & 0xFF, b = (pixel >> 16) & 0xFF;
    return r > g + 30 && r > b + 30;
}

// The bones' yellow.
bool IsBone(uint32_t pixel)
{
    const int r = pixel & 0xFF, g = (pixel >> 8) & 0xFF, b = (pixel >> 16) & 0xFF;
    return r > 230 && g > 190 && b < 60;
}

} // namespace

// The courtyard's files removed from a copy of the bundle: the game still
// reaches the main game and runs on with each reader's default, saying what
// it missed. Without the environment model no level is drawn.
TEST(ProgramTest, TheGameRunsOnWhenTheCourtyardsFilesAreMissing)
{
    struct Case {
        std::vector<const char*> removed;
        bool levelShown;
        std::vector<const char*> messages;
    } cases[] = {
        {{"Media/Environment/Courtyard/Courtyard.bof", "Media/Environment/Courtyard/Collision.json",
          "Media/Environment/Courtyard/Courtyard.dop", "Media/Environment/Courtyard/SFXTriggers.json",
          "Media/Environment/Courtyard/NavConfig.xml", "Media/Environment/Courtyard/CourtyardRenderer.json",
          "Media/Objects/EntityManifest.json", "Media/Objects/Sets/Sets.json"},
         false,
         {"Level Courtyard: Media/Environment/Courtyard/Courtyard.bof did not load",
          "The entity manifest Media/Objects/EntityManifest.json is missing"}},
        {{"Media/Environment/Courtyard/Decorations.bof", "Media/Objects/DefaultObjectAudio.json"},
         true,
         {"Level Courtyard: Media/Environment/Courtyard/Decorations.bof did not load (drawn without decorations)",
          "Object default audio missing"}},
    };
    const std::filesystem::path shipped = platform::shell::BundleFolder();
    for (const Case& c : cases) {
        tavtest::TempDir folder;
        const std::filesystem::path bundle = folder.Path() / "bundle";
        // Linked, not copied: the bundle is large and never written to. A
        // temporary folder on another file system or mount cannot link to
        // it (EXDEV) and gets a copy.
        std::error_code linked;
        std::filesystem::copy(shipped, bundle,
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::create_hard_links,
                              linked);
        if (linked) {
            std::filesystem::remove_all(bundle);
            std::filesystem::copy(shipped, bundle, std::filesystem::copy_options::recursive);
        }
        for (const char* file : c.removed)
            ASSERT_TRUE(std::filesystem::remove(bundle / file)) << file;
        // A start keeps a resource folder set before it (an earlier start
        // in this process set the shipped bundle's).
        platform::shell::SetBundleFolder(bundle);
        TavFile::SetResourceDirectory(bundle.string().c_str());
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        {
            tavtest::HeadlessGame game;
            game.Launch();
            const bool reached = tavtest::StepUntilMainGame(game.Driver(), 2000);
            game.Driver().Step(4);
            EXPECT_TRUE(reached) << c.removed[0];
            EXPECT_EQ(GameRenderEnvironment::HasEnvironment(), c.levelShown) << c.removed[0];
            game.App().Terminate();
        }
        const std::string said = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        platform::shell::SetBundleFolder({});
        TavFile::SetResourceDirectory(shipped.string().c_str());
        for (const char* message : c.messages)
            EXPECT_NE(said.find(message), std::string::npos) << message << "\n" << said;
    }
}

TEST(ProgramTest, TheProgramStartsTheGame)
{
    TavAppStartUp record;
    uint32_t* flags = FillApplicationDescription(&record);
    EXPECT_EQ(flags, TavGetStartUpFlags());
    EXPECT_EQ(*flags, 7u);
    EXPECT_EQ(record.colourFormat, 3);
    EXPECT_EQ(record.initCallback, &GameBoot::InitCallback);
    EXPECT_EQ(record.frameCallback, &GameBoot::FrameCallback);
    EXPECT_STREQ(record.applicationName, "BumbloTumbo");
    *flags = 0;
}

TEST(ProgramTest, AHeadlessRunReachesTheMainGameAndTheOverlayMarksFingers)
{
    // The press-ups start that leaves the Tumbo standing just left of the
    // middle (kPressUpsLeftStart).
    tavtest::HeadlessGame game({.overlay = true, .chanceSecond = tavtest::kPressUpsLeftStart});
    {
        game.Launch();
        platform::shell::HeadlessDriver& driver = game.Driver();
        platform::shell::Application& app = game.App();
        // The game loads on its worker while the frames go on, then enters
        // the main game, whose start scene plays.
        tavtest::StepUntilPlayable(driver, 2000);
        ASSERT_EQ(GameStates::GetCurrentState(), GameStates::kMainGame);
        // The boot started the particles on the live device.
        ASSERT_NE(GameSystemOrder::GetBootedGame().particles, nullptr);
        EXPECT_TRUE(GameSystemOrder::GetBootedGame().particles->IsStarted());
        EXPECT_EQ(TavParticleRender::GetBudget(), GameParticles::kBudget);
        EXPECT_TRUE(TavParticleRender::HasTechnique());
        // The bundle's sample effect finds the textures the build drew.
        TavParticleEffect* sample = TavParticleEffect::Create("particles/sample_sparks.json");
        ASSERT_NE(sample, nullptr);
        ASSERT_EQ(sample->def.kinds.size(), 2u);
        for (const TavParticleKindDef& kind : sample->def.kinds)
            EXPECT_NE(kind.texture, nullptr) << kind.textureFilePath;
        TavParticleEffect::Destroy(sample);
        // The HUD fades in over its first second and a half.
        driver.Step(90);
        // The game runs at 30 frames per second: one frame every two refreshes.
        const uint64_t frames = debugoverlay::FrameCount();
        const uint64_t sleeps = driver.Clock().SleepCount();
        driver.Step(4);
        EXPECT_EQ(debugoverlay::FrameCount(), frames + 2);
        // Each game frame's floor waited on the fixed clock, which returns
        // at once, not on the machine's.
        EXPECT_EQ(driver.Clock().SleepCount(), sleeps + 2);

        platform::gl::PixelImage image;
        ASSERT_TRUE(tavtest::ReadPicture(image));
        ASSERT_EQ(image.width, 96);
        ASSERT_EQ(image.height, 64);
        // The courtyard drawn by the render manager from the level's default
        // view: the sky above the back wall, the wall's bricks, the paving in
        // the lower part of the screen.
        EXPECT_TRUE(GameRenderEnvironment::HasEnvironment());
        // (The HUD covers most of the top rows at this size; the sky shows at
        // the left edge below its bar, left of the sun's ray, which falls
        // from the top left corner unlit.)
        EXPECT_TRUE(IsSky(image.PixelAt(0, 13))) << std::hex << image.PixelAt(0, 13);
        EXPECT_TRUE(IsSky(image.PixelAt(95, 0))) << std::hex << image.PixelAt(95, 0);
        EXPECT_TRUE(IsBrick(image.PixelAt(30, 26))) << std::hex << image.PixelAt(30, 26);
        EXPECT_TRUE(IsBrick(image.PixelAt(66, 26))) << std::hex << image.PixelAt(66, 26);
        EXPECT_TRUE(IsPaving(image.PixelAt(95, 63))) << std::hex << image.PixelAt(95, 63);
        EXPECT_TRUE(IsPaving(image.PixelAt(5, 58))) << std::hex << image.PixelAt(5, 58);
        // Sky only above the wall, paving only below it (the HUD's bar along
        // the top edge and its buttons down the right one left out).
        for (int x = 0; x < 70; x += 5) {
            EXPECT_FALSE(IsSky(image.PixelAt(x, 60))) << x;
            EXPECT_FALSE(IsPaving(image.PixelAt(x, 14))) << x;
        }
        // The player character's bones are drawn over the Tumbo, where the
        // camera shows its body's parts (a few pixels round them for the
        // bones' ends beyond the parts' middles and the lines' width), and
        // nowhere else (the HUD's coin, as yellow, is in its top rows). The
        // Tumbo stands in the middle of the courtyard, in front of the back
        // wall.
        Character* player = GameWorld::GetPlayerCharacter();
        ASSERT_NE(player, nullptr);
        ASSERT_NE(player->GetNetworkInstance(), nullptr);
        const KR::PhysicsRig* rig = KR::getPhysicsRig(player->GetNetworkInstance()->GetNetwork());
        ASSERT_NE(rig, nullptr);
        float left = 96.0f, right = 0.0f, top = 64.0f, bottom = 0.0f;
        for (uint32_t i = 0; i < rig->getNumParts(); ++i) {
            platform::shell::Point at;
            ASSERT_TRUE(tavtest::ScreenPixel(rig->getPart(static_cast<int32_t>(i))->getPosition(), 96, 64, &at));
            left = std::min(left, at.x);
            right = std::max(right, at.x);
            top = std::min(top, at.y);
            bottom = std::max(bottom, at.y);
        }
        constexpr float kAround = 4.0f;
        EXPECT_GT(left, 24.0f);
        EXPECT_LT(right, 72.0f);
        int bones = 0, strayBones = 0;
        for (int y = 12; y < 64; ++y)
            for (int x = 0; x < 96; ++x)
                if (IsBone(image.PixelAt(x, y))) {
                    const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
                    const bool over = px >= left - kAround && px <= right + kAround && py >= top - kAround &&
                                      py <= bottom + kAround;
                    ++(over ? bones : strayBones);
                }
        EXPECT_GT(bones, 10);
        EXPECT_EQ(strayBones, 0) << "bones drawn off the Tumbo, which shows in columns " << left << " to " << right
                                 << " and rows " << top << " to " << bottom;

        // A finger at the middle of the screen: a white square there.
        driver.TouchBegan(1, {48.0f, 32.0f});
        driver.Step(2);
        ASSERT_TRUE(tavtest::ReadPicture(image));
        EXPECT_EQ(image.PixelAt(48, 32), 0xFFFFFFFFu);
        EXPECT_TRUE(IsSky(image.PixelAt(0, 12))) << std::hex << image.PixelAt(0, 12);

        // Lifting the finger at once is a tap: a red band along the top edge
        // (the image's row 0), nothing at the bottom.
        EXPECT_EQ(debugoverlay::LastGesture(), debugoverlay::GestureKind::None);
        driver.TouchEnded(1);
        driver.Step(2);
        EXPECT_EQ(debugoverlay::LastGesture(), debugoverlay::GestureKind::Tap);
        ASSERT_TRUE(tavtest::ReadPicture(image));
        EXPECT_EQ(image.PixelAt(48, 0), 0xFF0000FFu) << std::hex << image.PixelAt(48, 0);
        EXPECT_TRUE(IsPaving(image.PixelAt(48, 63))) << std::hex << image.PixelAt(48, 63);

        // The band goes once the gesture is old.
        driver.Step(60);
        ASSERT_TRUE(tavtest::ReadPicture(image));
        EXPECT_NE(image.PixelAt(48, 0), 0xFF0000FFu);

        // The frame time ("33.3 ms" at 30 frames per second) is white text in
        // the bottom left corner, over the ground: ink in the text's rows
        // from the margin on, none below the margin and to the right of the
        // text.
        int ink = 0;
        for (int y = 64 - 24; y < 64 - 4; ++y)
            for (int x = 4; x < 70; ++x)
                ink += IsInk(image.PixelAt(x, y)) ? 1 : 0;
        EXPECT_GT(ink, 20);
        // The screen stays opaque under the text.
        int holes = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 96; ++x)
                holes += (image.PixelAt(x, y) >> 24) != 0xFFu ? 1 : 0;
        EXPECT_EQ(holes, 0);
        for (int x = 0; x < 96; ++x) {
            EXPECT_FALSE(IsInk(image.PixelAt(x, 63))) << x;
            EXPECT_FALSE(IsInk(image.PixelAt(x, 61))) << x;
        }
        for (int y = 40; y < 64; ++y) {
            EXPECT_FALSE(IsInk(image.PixelAt(0, y))) << y;
            EXPECT_FALSE(IsInk(image.PixelAt(90, y))) << y;
        }
        app.Terminate();
        // The game's shutdown took them down with the graphics still there.
        EXPECT_FALSE(GameRenderEnvironment::HasEnvironment());
        EXPECT_EQ(GameRenderable::GetAllList().count, 0);
        EXPECT_EQ(Tav3d::GetShaderBackend(), nullptr);
        // The root let its particles go with the shutdown.
        EXPECT_EQ(GameSystemOrder::GetBootedGame().particles, nullptr);
        EXPECT_FALSE(TavParticleRender::IsInitialised());
    }
}

// The backdrop's tiles are blues (0x2B4C7E to 0x5C8AC8, darkened towards the
// edges), seen bare or under a screen's dark shade (0xA0 black: 16, 28, 47 at
// the darkest); the view where it is looked at (the wall, the floor) has no
// blue above its red.
bool IsBackdropBlue(uint32_t pixel)
{
    const int r = static_cast<int>(pixel & 0xFF), g = static_cast<int>((pixel >> 8) & 0xFF),
              b = static_cast<int>((pixel >> 16) & 0xFF);
    return b > r + 15 && b > g;
}

// The canvas movie's root, once the game loaded it.
platform::flashui::Movie* CanvasKitMovie()
{
    for (auto* n = TavFlashManager::GetActiveMovies().GetHead(); n; n = n->next)
        if (std::string(n->item->GetFileName().CStr()) == "Media/UI/Canvas/canvas.swf" && n->item->GetInstance())
            return n->item->GetInstance()->GetKitMovie();
    return nullptr;
}

TEST(ProgramTest, AFingerDraggedOverTheGameBecomesACameraInteractionAndTheOverlayShowsWhatTheGameMadeOfIt)
{
    tavtest::HeadlessGame game({.overlay = true});
    {
        game.Launch();
        platform::shell::HeadlessDriver& driver = game.Driver();
        ASSERT_TRUE(tavtest::StepUntilMainGame(driver, 5000));
        driver.Step(2);
        platform::gl::PixelImage image;
        const auto pixel = [&](int x, int y) {
            EXPECT_TRUE(tavtest::ReadPicture(image));
            return image.PixelAt(x, y);
        };
        constexpr uint32_t kWhite = 0xFFFFFFFFu, kYellow = 0xFF00FFFFu, kCyan = 0xFFFFFF00u;

        // A finger just down: undecided, white.
        driver.TouchBegan(1, {20.0f, 40.0f});
        driver.Step(2);
        ASSERT_EQ(TouchManager::GetCount(), 1u);
        EXPECT_EQ(pixel(20, 40), kWhite);
        // Moved 5 pixels: a hold, but too short for a pan; yellow, no
        // interaction.
        driver.TouchMoved(1, {25.0f, 40.0f});
        driver.Step(2);
        EXPECT_EQ(TouchManager::GetFirst()->gestureState, ExtendedTouchEvent::kGestureHold);
        EXPECT_EQ(InteractionList::GetActiveList().GetCount(), 0u);
        EXPECT_EQ(pixel(25, 40), kYellow) << std::hex << image.PixelAt(25, 40);
        // Dragged 40 pixels from where it went down: the dispatch hands it to
        // the camera, whose interaction takes the finger's record; cyan.
        driver.TouchMoved(1, {60.0f, 40.0f});
        driver.Step(2);
        ASSERT_EQ(TouchManager::GetCount(), 1u);
        EXPECT_NE(dynamic_cast<CameraInteraction*>(TouchManager::GetFirst()), nullptr);
        EXPECT_EQ(CameraInteraction::GetList().GetCount(), 1u);
        EXPECT_EQ(pixel(60, 40), kCyan) << std::hex << image.PixelAt(60, 40);
        EXPECT_NE(pixel(25, 40), kYellow);
        // Lifted: the interaction goes with the finger.
        driver.TouchEnded(1);
        driver.Step(2);
        EXPECT_TRUE(TouchManager::IsEmpty());
        EXPECT_TRUE(CameraInteraction::GetList().IsEmpty());
        EXPECT_EQ(InteractionList::GetActiveList().GetCount(), 0u);
        EXPECT_NE(pixel(60, 40), kCyan);

        // A finger held across leaving the game is ended and dropped (over
        // the view, clear of the heads-up display's corners).
        driver.TouchBegan(2, {20.0f, 40.0f});
        driver.TouchMoved(2, {60.0f, 40.0f});
        driver.Step(2);
        EXPECT_EQ(CameraInteraction::GetList().GetCount(), 1u);
        game.App().Terminate();
        EXPECT_TRUE(TouchManager::IsEmpty());
        EXPECT_TRUE(CameraInteraction::GetList().IsEmpty());
    }
}

TEST(ProgramTest, TheHudsButtonsTakeTheTapAwayFromTheGameAndTheFullScreenCoinShopCoversTheView)
{
    tavtest::HeadlessGame game({.pixelWidth = 400, .pixelHeight = 300, .chanceSecond = tavtest::kQuickStart});
    {
        // The canvas's 1024 x 768 stage shown whole: 400 x 300 pixels, a
        // stage point at 0.390625 times its coordinates.
        constexpr float kScale = 400.0f / 1024.0f;
        game.Launch();
        platform::shell::HeadlessDriver& driver = game.Driver();
        platform::shell::Application& app = game.App();
        tavtest::StepUntilMainGame(driver, 2000);
        ASSERT_EQ(GameStates::GetCurrentState(), GameStates::kMainGame);
        // The level's ambience fades in with the main game, beside the
        // music cue that began when Initialise Game ended.
        EXPECT_LT(AudioCategories::GetVolume("ambience"), 1.0f);
        // The player watches the start scene play out before touching: the
        // view behind the shop's backdrop is then the courtyard with the
        // Tumbo standing in it, not the Tumbo walking on past the pixels the
        // backdrop is read at.
        ASSERT_TRUE(tavtest::StepUntilStartSceneOver(driver));
        platform::flashui::Movie* canvas = CanvasKitMovie();
        ASSERT_NE(canvas, nullptr);
        platform::audio::EventSystem* kit = TavSoundEvent::GetKit();
        ASSERT_NE(kit, nullptr);
        EXPECT_GE(platform::audio::testing::LastPlayingVoices(*kit), 2) << "the ambience loop and the cue";
        ObjectAudio* ui = AudioManager::GetScaleformAudio();
        ASSERT_NE(ui, nullptr);
        const AudioEvent* buttonSound = ObjectAudio::FindEvent(ui, TavHashId("DRAWSOPEN"));
        const AudioEvent* tapSound = ObjectAudio::FindEvent(ui, TavHashId("SCREENTAP"));
        ASSERT_NE(buttonSound, nullptr);
        ASSERT_NE(tapSound, nullptr);
        const auto playing = [kit](const AudioEvent* event) {
            platform::audio::testing::InstanceView view;
            return event->GetInstance() &&
                   platform::audio::testing::ViewInstance(*kit, event->GetInstance()->instance, &view) && view.playing;
        };
        // A screen's movie is read within the refresh that asks for it: it
        // comes (or goes) the same refreshes later on every run, within ten
        // seconds of them.
        const auto stepUntil = [&](const char* path, bool present) {
            platform::flashui::Value v;
            for (int i = 0; i < 10 * 60 && canvas->GetVariable(path, &v) != present; ++i)
                driver.Step(1);
            return canvas->GetVariable(path, &v) == present;
        };
        const auto tap = [&](int32_t finger, float stageX, float stageY) {
            driver.TouchBegan(finger, {stageX * kScale, stageY * kScale});
            driver.Step(2);
            driver.TouchEnded(finger);
        };
        ASSERT_TRUE(stepUntil("_root.main_menu.btn_menu", true));
        ASSERT_TRUE(stepUntil("_root.currency.bar.btn_plus", true));
        const auto inputOpen = [&] {
            for (int i = 0; i < 300 && UICanvas::GetInputDisableTime() > 0; ++i)
                driver.Step(1);
        };
        inputOpen();

        // A tap on the menu button: its sound, played by the canvas through
        // _root.audio (the release reaches the movie within a few frames),
        // the settings open, and the game sees no gesture.
        tap(1, 966.0f, 102.0f);
        int32_t steps = 0;
        for (; steps < 4 && !buttonSound->GetInstance(); ++steps)
            driver.Step(1);
        EXPECT_TRUE(playing(buttonSound));
        EXPECT_FALSE(playing(tapSound));
        driver.Step(8 - steps);
        EXPECT_EQ(debugoverlay::LastGesture(), debugoverlay::GestureKind::None);
        ASSERT_TRUE(stepUntil("_root.settings", true));
        tap(2, 827.0f, 119.0f);  // the settings' close button
        driver.Step(4);
        EXPECT_TRUE(stepUntil("_root.settings", false));
        EXPECT_EQ(debugoverlay::LastGesture(), debugoverlay::GestureKind::None);

        // A tap on the view goes to the game, and sounds through the UI's
        // component (the settings' own tap sound stopped first).
        const platform::flashui::Value tapName[] = {"SCREENTAP"};
        EXPECT_TRUE(canvas->Invoke("_root.audio.StopEvent", tapName));
        EXPECT_FALSE(playing(tapSound));
        tap(3, 50.0f / kScale, 260.0f / kScale);
        for (steps = 0; steps < 2 && !playing(tapSound); ++steps)
            driver.Step(1);
        EXPECT_TRUE(playing(tapSound)) << "a tap on the world sounds through the UI's component";
        driver.Step(2 - steps);
        EXPECT_EQ(debugoverlay::LastGesture(), debugoverlay::GestureKind::Tap);

        // The "+" opens the coin shop, a full-screen UI: the backdrop's blue
        // tiles cover the view beside its panel, under its shade.
        platform::gl::PixelImage image;
        inputOpen();
        tap(4, 370.0f, 102.0f);
        driver.Step(4);
        ASSERT_TRUE(stepUntil("_root.scr_coinshop", true));
        driver.Step(4);
        ASSERT_TRUE(tavtest::ReadPicture(image));
        EXPECT_TRUE(IsBackdropBlue(image.PixelAt(30, 150))) << std::hex << image.PixelAt(30, 150);
        EXPECT_TRUE(IsBackdropBlue(image.PixelAt(370, 250))) << std::hex << image.PixelAt(370, 250);

        // A movie asking for a sound the UI's list lacks plays nothing; one it
        // lists plays, and stops when asked.
        const int32_t living = platform::audio::testing::LivingInstances(*kit);
        const platform::flashui::Value unknown[] = {"NOPE"}, known[] = {"QMPURCHASE"};
        EXPECT_TRUE(canvas->Invoke("_root.audio.PlayEvent", unknown));
        EXPECT_EQ(platform::audio::testing::LivingInstances(*kit), living);
        EXPECT_TRUE(canvas->Invoke("_root.audio.PlayEvent", known));
        const AudioEvent* purchase = ObjectAudio::FindEvent(ui, TavHashId("QMPURCHASE"));
        ASSERT_NE(purchase, nullptr);
        EXPECT_TRUE(playing(purchase));
        EXPECT_TRUE(canvas->Invoke("_root.audio.StopEvent", known));
        EXPECT_FALSE(purchase->GetInstance() && purchase->GetInstance()->playing);

        // The shop's close button closes it, and the backdrop goes with it.
        inputOpen();
        tap(6, 162.0f + 640.0f + 25.0f, 64.0f + 10.0f + 25.0f);
        driver.Step(4);
        EXPECT_TRUE(stepUntil("_root.scr_coinshop", false));
        ASSERT_TRUE(tavtest::ReadPicture(image));
        EXPECT_FALSE(IsBackdropBlue(image.PixelAt(30, 150))) << std::hex << image.PixelAt(30, 150);
        EXPECT_FALSE(IsBackdropBlue(image.PixelAt(370, 250))) << std::hex << image.PixelAt(370, 250);
        // The ambience faded out under the full-screen shop and comes back
        // over 0.5 s once it is closed.
        driver.Step(40);
        EXPECT_GE(AudioCategories::GetVolume("ambience"), 1.0f) << "faded in over 0.5 s";
        app.Terminate();
    }
}

TEST(ProgramTest, InitialiseGameShowsTheSplashATipThePrivacyLinkAndABarThatGrowsToItsEnd)
{
    tavtest::HeadlessGame game({.pixelWidth = 400, .pixelHeight = 300});
    {
        game.Launch();
        platform::shell::HeadlessDriver& driver = game.Driver();
        platform::shell::Application& app = game.App();
        // The bar: 250 x 10 pixels centred on (200, 288); its fill is green.
        auto barFill = [](const platform::gl::PixelImage& image) {
            int green = 0;
            for (int x = 60; x < 340; ++x) {
                const uint32_t p = image.PixelAt(x, 288);
                green += ((p >> 8) & 0xFF) > 0x70 && (p & 0xFF) < 0x60 ? 1 : 0;
            }
            return green;
        };
        // Once the fonts and texts are loaded: the tip in orange letters (fading
        // in) on the white between the splash and the bar, the privacy line in faint
        // grey along the top.
        auto tipLetters = [](const platform::gl::PixelImage& image) {
            int letters = 0;
            for (int y = 262; y < 280; ++y)
                for (int x = 20; x < 380; ++x) {
                    const uint32_t p = image.PixelAt(x, y);
                    const int r = p & 0xFF, g = (p >> 8) & 0xFF, b = (p >> 16) & 0xFF;  // 0xAABBGGRR
                    letters += r > b + 12 && g > b + 4 ? 1 : 0;
                }
            return letters;
        };
        auto linkLetters = [](const platform::gl::PixelImage& image) {
            int letters = 0;
            for (int y = 2; y < 20; ++y)
                for (int x = 100; x < 300; ++x)
                    letters += (image.PixelAt(x, y) & 0xFFFFFFu) != 0xFFFFFFu ? 1 : 0;
            return letters;
        };
        int mostTip = 0, mostLink = 0;
        std::vector<int> fills;
        platform::gl::PixelImage image;
        // The loading takes as long as the machine needs: up to ten minutes of
        // refreshes a millisecond apart.
        for (int i = 0; i < 600000 && GameStates::GetCurrentState() != GameStates::kMainGame; ++i) {
            driver.Step(1);
            if (GameStates::GetCurrentState() != GameStates::kInitialiseGame)
                continue;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // While the loading worker uploads to the GPU (the object specs'
            // preloaded models) it holds the context: no frame to read.
            platform::gl::Context* context = platform::gl::Context::Current();
            if (!context)
                continue;
            ASSERT_TRUE(context->ReadDrawablePixels(image));
            if (fills.empty()) {
                // White beside the splash, the splash's warm band above its middle.
                EXPECT_EQ(image.PixelAt(10, 150) & 0xFFFFFFu, 0xFFFFFFu) << std::hex << image.PixelAt(10, 150);
                const uint32_t band = image.PixelAt(200, 40);
                EXPECT_GT(band & 0xFF, (band >> 16) & 0xFF) << std::hex << band;  // more red than blue
            }
            fills.push_back(barFill(image));
            mostTip = std::max(mostTip, tipLetters(image));
            mostLink = std::max(mostLink, linkLetters(image));
        }
        ASSERT_EQ(GameStates::GetCurrentState(), GameStates::kMainGame);
        EXPECT_GT(mostTip, 40);
        EXPECT_GT(mostLink, 40);
        ASSERT_GE(fills.size(), 2u);
        for (size_t i = 1; i < fills.size(); ++i)
            EXPECT_GE(fills[i], fills[i - 1]) << i;
        EXPECT_LT(fills.front(), 50);
        EXPECT_GT(fills.back(), 230);  // the whole bar before the game starts
        app.Terminate();
    }
}

TEST(ProgramTest, TheGameLoadsThePlayersNetworkAndARestartFindsItsClipsAgain)
{
    tavtest::HeadlessGame game({.overlay = false});
    const int64_t middlewareBefore = QMP::Memory::allocatedBytes();
    {
        game.Launch();
        platform::shell::HeadlessDriver& driver = game.Driver();
        platform::shell::Application& app = game.App();
        // The state workers run on their own threads: give them time.
        ASSERT_TRUE(tavtest::StepUntilMainGame(driver, 5000));
        // Initialise Game made the scene and loaded the player's network.
        EXPECT_NE(PhysXUtils::GetScene(), nullptr);
        ASSERT_NE(TavKinetra::GetNetworkDefinition(0), nullptr);
        const AnimRegistry::Entry* idle = TavKinetra::GetAnimRegistry().Find("idle.asa");
        ASSERT_NE(idle, nullptr);
        const void* const clip = idle->data;
        const int32_t uses = idle->refCount; // one per clip node playing it, and the registry's
        EXPECT_GT(uses, 1);
        driver.Step(60);

        // A level change restarts the game: Deinitialise and Initialise Game
        // again, the clip found in the registry.
        GameManager::ChangeLevel("Snowfield");
        bool left = false;
        for (int i = 0; i < 600000 && !(left && GameStates::GetCurrentState() == GameStates::kMainGame); ++i) {
            driver.Step(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            left = left || GameStates::GetCurrentState() != GameStates::kMainGame;
        }
        ASSERT_TRUE(left);
        ASSERT_EQ(GameStates::GetCurrentState(), GameStates::kMainGame);
        ASSERT_NE(TavKinetra::GetNetworkDefinition(0), nullptr);
        idle = TavKinetra::GetAnimRegistry().Find("idle.asa");
        ASSERT_NE(idle, nullptr);
        EXPECT_EQ(idle->data, clip);
        EXPECT_EQ(idle->refCount, uses);
        driver.Step(60);

        app.Terminate();
        // Deinitialise Game unloaded the networks and the scene; shutdown
        // stopped the runtimes and gave back every middleware byte.
        EXPECT_TRUE(TavKinetra::GetNetworkDefinitions().empty());
        EXPECT_EQ(PhysXUtils::GetScene(), nullptr);
        EXPECT_EQ(PhysXUtils::GetPhysics(), nullptr);
        EXPECT_EQ(QMP::Memory::allocatedBytes(), middlewareBefore);
    }
}

// The world steps the player character's network and borrowed body in the
// scene twice per game frame; the sample biped stands on the ground and the
// overlay draws its bones.
TEST(ProgramTest, TheWorldStepsThePlayersBipedStandingOnTheGround)
{
    tavtest::HeadlessGame game({.overlay = true});
    {
        game.Launch();
        platform::shell::HeadlessDriver& driver = game.Driver();
        platform::shell::Application& app = game.App();
        ASSERT_TRUE(tavtest::StepUntilPlayable(driver, 5000));
        Character* player = GameWorld::GetPlayerCharacter();
        ASSERT_NE(player, nullptr);
        // Where the start scene left it.
        const QMP::Vector3 placed = player->GetRootPosition();
        // The world's player is the Tumbo.
        Tumbo* tumbo = GameTumboWiring::GetTumbo();
        ASSERT_EQ(tumbo, player);
        ASSERT_NE(GameWorld::GetGroundActor(), nullptr);
        // The courtyard has its collision: the level's floor carries the
        // player, not the temporary ground, and its scene file placed the
        // crates.
        ASSERT_NE(GameWorld::GetLevelCollision(), nullptr);
        EXPECT_EQ(GameWorld::GetGroundActor(), GameWorld::GetLevelCollision()->GetActor());
        EXPECT_EQ(DynamicObject::CountBySpecName("Crate"), 3);
        ASSERT_NE(player->GetSomatraCharacter(), nullptr);
        // A pausing popup (one left by the runs before) would hold the world.
        driver.Step(2);
        ASSERT_FALSE(GameFlags::IsWorldPaused());
        const uint64_t frames = debugoverlay::FrameCount();
        const uint64_t steps = GameWorld::GetStepCount();
        // 300 game frames: one every two refreshes.
        driver.Step(600);
        EXPECT_EQ(debugoverlay::FrameCount(), frames + 300);
        EXPECT_EQ(GameWorld::GetStepCount(), steps + 600);
        // The Tumbo's own step ran: its hip tracker follows the standing hip.
        EXPECT_GT(tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition().y, 0.21f);
        KR::PhysicsRig* rig = KR::getPhysicsRig(player->GetNetworkInstance()->GetNetwork());
        ASSERT_NE(rig, nullptr);
        EXPECT_GT(rig->getRefCount(), 0);
        EXPECT_GT(rig->getPart(0)->getPosition().y, -10.0f); // in the scene, not parked
        const QMP::DataBuffer* world = player->GetNetworkInstance()->GetWorldOutput();
        for (uint32_t b = 0; b < world->getLength(); ++b)
            ASSERT_TRUE(world->getPosQuatChannelPos(b)->isValid()) << b;
        // Bone 1, the hip, stands 0.42 m up.
        EXPECT_GT(world->getPosQuatChannelPos(1)->y, 0.21f);
        // After 600 game frames in all the Tumbo still stands where the start
        // scene left it, in the full-body drive mode.
        driver.Step(600);
        const QMP::Vector3& root = tumbo->GetRootPosition();
        EXPECT_NEAR(root.x, placed.x, 0.5f);
        EXPECT_NEAR(root.z, placed.z, 0.5f);
        // The hip stands 0.42 m up.
        EXPECT_GT(tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition().y, 0.3f);
        EXPECT_GT(tumbo->GetTorsoUprightness(), 0.8f);
        EXPECT_TRUE(tumbo->HasFlag(AnimNetworkInstance::kAllFlags, 35)); // the full-body mode
        EXPECT_EQ(tumbo->GetDriveStateMachine().GetCurrentState(), DriveStateMachine::kDriveHK);
        EXPECT_GT(debugoverlay::LastBoneLineCount(), 20u);
        app.Terminate();
        EXPECT_EQ(GameWorld::GetPlayerCharacter(), nullptr);
    }
}

TEST(ProgramTest, TheFrameTimeTextIsInMillisecondsWithOneDecimal)
{
    const struct {
        float seconds;
        size_t size;
        const char* text;
    } cases[] = {
        {1.0f / 30.0f, 32, "33.3 ms"},
        {1.0f / 60.0f, 32, "16.7 ms"},
        {0.0f, 32, "0.0 ms"},
        {1.25f, 32, "1250.0 ms"},
        {1.0f / 30.0f, 4, "33."}, // cut to the buffer, NUL kept
    };
    for (const auto& c : cases) {
        char text[32];
        std::fill(std::begin(text), std::end(text), 'x');
        debugoverlay::FormatFrameTime(c.seconds, text, c.size);
        EXPECT_STREQ(text, c.text);
    }
}

TEST(ProgramTest, TheProgressLineShowsLevelExperienceCoinsAndTheSoonestTimer)
{
    const int64_t soon = 3723;
    const int64_t overdue = -5;
    char text[96];
    debugoverlay::FormatProgress(3, 40, 25, &soon, text, sizeof text);
    EXPECT_STREQ(text, "Level 3  XP 40  Coins 25  Next 1:02:03");
    debugoverlay::FormatProgress(1, 0, 0, nullptr, text, sizeof text);
    EXPECT_STREQ(text, "Level 1  XP 0  Coins 0  Next -");
    debugoverlay::FormatProgress(1, 0, 0, &overdue, text, sizeof text);
    EXPECT_STREQ(text, "Level 1  XP 0  Coins 0  Next 0:00:00");
    debugoverlay::FormatProgress(1, 0, 0, nullptr, text, 6);
    EXPECT_STREQ(text, "Level");
}

TEST(ProgramTest, TheTrainingLineNamesTheMinigameItsItemAndProgress)
{
    char text[96];
    debugoverlay::FormatTraining(0, "", nullptr, text, sizeof text);
    EXPECT_STREQ(text, "Training: none");
    const float percent = 42.7f;
    debugoverlay::FormatTraining(1, "ST_PunchBag", &percent, text, sizeof text);
    EXPECT_STREQ(text, "Training: punch bag  ST_PunchBag  42%");
    debugoverlay::FormatTraining(5, "KumbaraSessionID", nullptr, text, sizeof text);
    EXPECT_STREQ(text, "Training: Kumbara session  KumbaraSessionID");
    debugoverlay::FormatTraining(9, "x", nullptr, text, sizeof text);
    EXPECT_STREQ(text, "Training: none");
}

TEST(ProgramTest, TheProgramWritesItsLastFrameAsPNG)
{
    tavtest::TempDir folder;
    const std::string png = (folder.Path() / "frame.png").string();
    const std::string command = std::string(TUMBO_EXECUTABLE) + " --headless --frames 3 --size 80x48 --scale 1 --data-dir '" +
                                folder.Str() + "' --screenshot '" + png + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    platform::gl::PixelImage image;
    std::string error;
    ASSERT_TRUE(ReadPng(png, image, error)) << error;
    EXPECT_EQ(image.width, 80);
    EXPECT_EQ(image.height, 48);
    // Three refreshes into the run the game is still initialising: the
    // loading screen's white beside the splash, its bar along the bottom.
    EXPECT_EQ(image.PixelAt(10, 10) & 0xFFFFFFu, 0xFFFFFFu) << std::hex << image.PixelAt(10, 10);
    EXPECT_NE(image.PixelAt(40, 46) & 0xFFFFFFu, 0xFFFFFFu) << std::hex << image.PixelAt(40, 46);
}

// The player's profile survives the program: the first run writes it, the
// second loads it (a file it could not use would be kept aside and replaced)
// and writes the same bytes back at its end, but for the play statistics that
// the run itself adds to (a session, the play time) and the checksum.
TEST(ProgramTest, TheProgramKeepsItsProfileAcrossRuns)
{
    tavtest::TempDir folder;
    const std::string command = std::string(TUMBO_EXECUTABLE) + " --headless --frames 3 --size 80x48 --scale 1 --data-dir '" +
                                folder.Str() + "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::filesystem::path profiles = folder.Path() / "data/Documents/TavSvcsData/1/Game/Profile";
    const std::filesystem::path file = profiles / "Tumbo.profile";
    auto read = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string first = read(file);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first[0], '\n');
    EXPECT_NE(first.find("\"gamedataVersion\":2,\"gamedata\":{\"world\":\"Courtyard\""), std::string::npos);
    EXPECT_NE(first.find("{\"id\":\"balloon_red\",\"quantity\":2}"), std::string::npos); // the default profile's
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string second = read(file);
    // A run counts its session once the game's initialisation has begun,
    // which three refreshes reach only when the machine is not busy: the
    // second run keeps the first run's count and may add its own.
    const auto sessions = [](const std::string& text) {
        std::smatch match;
        static const std::regex kSessions("\"total_play_sessions\":([0-9]+),");
        return std::regex_search(text, match, kSessions) ? std::stoi(match[1].str()) : -1;
    };
    EXPECT_EQ(sessions(first), 1);
    EXPECT_GE(sessions(second), 1);
    EXPECT_LE(sessions(second), 2);
    // The values a run adds to, blanked.
    auto withoutRunValues = [](std::string text) {
        static const std::regex kRunValues("\"(total_play_time|total_play_sessions|sec|total_time_in_game|"
                                           "time_when_last_session_closed)\":(\"[0-9a-f]*\"|[0-9.]+)");
        return std::regex_replace(text, kRunValues, "\"$1\":_");
    };
    EXPECT_EQ(withoutRunValues(second), withoutRunValues(first));
    // The profile and its good copy, nothing else.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(profiles), {}), 2);
}

// The play statistics grow while the game runs and carry over: the second
// run adds its own main-game frames to the first run's stored time (neither
// restarting from zero nor counting the first run twice), and the stored file
// was taken back each time (none kept aside). Each run counts its frames from
// the main game on: loading takes as long as the machine needs, however many
// refreshes go by meanwhile.
TEST(ProgramTest, TheTimeInGameAddsUpAcrossRuns)
{
    tavtest::TempDir kept;
    const std::filesystem::path profiles = kept.Path() / "data/Documents/TavSvcsData/1/Game/Profile";
    const auto storedFrames = [&] {
        std::ifstream in(profiles / "Tumbo.profile", std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        static const std::regex kTime("\"stats\":\\{[^}]*\"total_time_in_game\":([0-9.]+)");
        std::smatch match;
        // Each main-game frame adds the fixed step of the headless clock.
        return std::regex_search(text, match, kTime) ? std::stof(match[1].str()) * 30.0f : -1.0f;
    };
    // One run: the game started on the kept data folder (at first the one a
    // returning player's game starts from), stepped into the main game and
    // `frames` refreshes on, and shut down as the program ends; its data
    // folder is kept for the next run.
    const std::filesystem::path data = kept.Path() / "data";
    std::filesystem::copy(tavtest::WalkedThroughProfile(), data, std::filesystem::copy_options::recursive);
    const float before = storedFrames();
    ASSERT_GE(before, 0.0f);
    const auto run = [&](int frames) {
        tavtest::HeadlessGame game;
        std::filesystem::copy(data, game.Folder() / "data", std::filesystem::copy_options::recursive);
        game.Launch();
        if (!tavtest::StepUntilMainGame(game.Driver(), 2000))
            return false;
        game.Driver().Step(frames);
        game.App().Terminate();
        std::filesystem::remove_all(data);
        std::filesystem::copy(game.Folder() / "data", data, std::filesystem::copy_options::recursive);
        return true;
    };
    ASSERT_TRUE(run(90));
    const float first = storedFrames() - before;
    ASSERT_TRUE(run(30));
    const float added = storedFrames() - before - first;
    // The game runs a frame every second refresh (30 a second at the
    // headless 60 Hz), and the main game's time starts with the frame that
    // entered it: 1 + 90 / 2 frames more than the profile held, then
    // 1 + 30 / 2 (summed in single precision, a fraction of a frame's drift).
    EXPECT_NEAR(first, 46.0f, 0.25f);
    EXPECT_NEAR(added, 16.0f, 0.25f);
    // The profile and its good copy, nothing else.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(profiles), {}), 2);
}

// The start-up timing line: once, for the first frame only, with a monotonic
// time between the program's start and its end and the main thread's
// processor time no longer than that.
TEST(ProgramTest, PrintFirstFramePrintsOneLineForTheFirstFrame)
{
    tavtest::TempDir folder;
    const std::string out = (folder.Path() / "out.txt").string();
    const std::string command = std::string(TUMBO_EXECUTABLE) + " --headless --frames 3 --size 80x48 --scale 1 --data-dir '" +
                                folder.Str() + "' --print-first-frame > '" + out + "'";
    timespec before{}, after{};
    clock_gettime(CLOCK_MONOTONIC, &before);
    ASSERT_EQ(std::system(command.c_str()), 0);
    clock_gettime(CLOCK_MONOTONIC, &after);
    const long long start = before.tv_sec * 1000000000LL + before.tv_nsec;
    const long long end = after.tv_sec * 1000000000LL + after.tv_nsec;

    std::ifstream file(out);
    std::string line;
    int lines = 0;
    long long at = 0, cpu = -1;
    while (std::getline(file, line)) {
        if (line.rfind("First frame: ", 0) != 0)
            continue;
        ++lines;
        ASSERT_EQ(std::sscanf(line.c_str(), "First frame: %lld %lld", &at, &cpu), 2) << line;
    }
    EXPECT_EQ(lines, 1);
    EXPECT_GT(at, start);
    EXPECT_LT(at, end);
    EXPECT_GT(cpu, 0);
    EXPECT_LE(cpu, at - start);
}

TEST(ProgramTest, BadOptionsEndTheProgramWithStatusTwo)
{
    const std::string command = std::string(TUMBO_EXECUTABLE) + " --headless --frames many 2> /dev/null";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
}
