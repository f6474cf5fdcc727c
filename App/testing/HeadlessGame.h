#pragma once

// The whole program run headless in a test: the globals a run leaves behind
// reset before and after, the shell's folders in a fresh temporary folder, a
// headless driver of the given size, the engine's delegate and the
// application.

#include "AI/MainCameraFsm.h"
#include "AIDirector.h"
#include "AIRoutine.h"
#include "AnimNetworkInstance.h"
#include "AppFolders.h"
#include "Camera/AI/CameraFsm.h"
#include "Camera/Camera.h"
#include "CameraManager.h"
#include "CameraUtilities.h"
#include "CharacterNavigator.h"
#include "Application.h"
#include "GameAnimalsWiring.h"
#include "GameAutosave.h"
#include "GameBoot.h"
#include "GameStateFunctions.h"
#include "GameSystemOrder.h"
#include "Timer/GameTime.h"
#include "GameStates.h"
#include "SocialData.h"
#include "GameTumboWiring.h"
#include "Character/Tumbo/Tumbo.h"
#include "HeadlessDriver.h"
#include "InventoryManager.h"
#include "MainGameTouchScript.h"
#include "ProfileManager.h"
#include "DebugOverlay.h"
#include "GLContext.h"
#include "TavAppDelegate.h"
#include "TavAppStartUp.h"
#include "TavDevice.h"
#include "TavGraphics.h"
#include "TavInput.h"
#include "TavPerf.h"
#include "TavRandom.h"
#include "TavViewController.h"
#include "TempDir.h"
#include "TouchScript.h"
#include "Tutorial/Onboarding.h"
#include "Tutorial/TutorialManager.h"
#include "Window.h"
#include "UserDefaults.h"
#include "UserProfile.h"
#include "Shadow/RenderShadow.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

namespace tavtest {

// The main camera as the fingers see it in the game that runs (the one its
// composition made): its rays, its ground, what lies under a pixel. Valid
// once the game's systems are made (after a HeadlessGame's Launch()).
inline InteractionCamera::View& GameCamera()
{
    return *GameSystemOrder::GetBootedGame().camera;
}

// The pixel where the main camera shows a world point on a screen of
// `width` x `height` pixels; false when the camera cannot show it.
inline bool ScreenPixel(const QMP::Vector3& p, int width, int height, platform::shell::Point* out)
{
    Vector4 pixels;
    if (!CameraUtilities::WorldToScreenPixels(CameraManager::GetRegistry().mainCamera, Vector4(p.x, p.y, p.z, 1.0f),
                                              static_cast<float>(width), static_cast<float>(height), &pixels))
        return false;
    *out = {pixels.x, pixels.y};
    return true;
}

// How far the Tumbo's hand stands above its shoulder (the upper arm's root),
// in metres, as the body shows it: left hand 0, right hand 1; -1 without a
// network to ask.
inline float HandAboveShoulder(const Tumbo& tumbo, int hand)
{
    const AnimNetworkInstance* network = tumbo.GetNetworkInstance();
    QMP::Vector3 shoulder;
    QMP::Quat turn;
    if (!network || !network->GetJointWorldPose(hand == 0 ? "lf_upArm" : "rt_upArm", &shoulder, &turn))
        return -1.0f;
    const Tumbo::TrackerIndex tracker =
        hand == 0 ? Tumbo::kTrackerLeftHandAttachment : Tumbo::kTrackerRightHandAttachment;
    return tumbo.GetJointTracker(tracker).GetPosition().y - shoulder.y;
}

// The screen's pixels as the running game shows them now. A test's
// refreshes leave the world's picture undrawn where nobody reads it
// (HeadlessGameSettings::drawEveryRefresh): the last frame is drawn first
// when it was. False when the drawable cannot be read.
inline bool ReadPicture(platform::gl::PixelImage& out)
{
    platform::shell::Application* app = platform::shell::Application::Shared();
    platform::shell::Window* window = app ? app->KeyWindow() : nullptr;
    auto* controller = window ? dynamic_cast<TavViewController*>(window->RootViewController()) : nullptr;
    if (controller)
        controller->DrawPicture();
    platform::gl::Context* context = platform::gl::Context::Current();
    return context && context->ReadDrawablePixels(out);
}

inline void ResetHeadlessGameGlobals()
{
    TavGraphics::Reset();
    TavPerf::Reset();
    TavDevice::Reset();
    TavGetAppConfig() = TavAppStartUp{};
    *TavGetStartUpFlags() = 0;
    // The overlay's figure goes before the boot takes the 3D system down.
    debugoverlay::Reset();
    // The boot lets go of its gesture registrations (a game torn down while
    // it loads still holds the loading screen's tap) before the input layer
    // frees them.
    GameBoot::Reset();
    TavInput::Deinitialise();
    RenderShadow::SetMapSideLimit(0);
    // The game's chance draws (the animals' and the toys' choices, the
    // networks' random nodes) seed from the clock's seconds: a test run
    // replays the same draws whenever it starts.
    TavRandom::FixClock(0);
    // What a seeded run (HeadlessGameSettings::seed) set goes back to the
    // machine's.
    InitialiseGameState::SetWaitForLoading(false);
    GameTime::SetClock(nullptr);
    Onboarding::SetClock(nullptr);
    GameAutosave::SetClock(nullptr);
    SocialData::SetTrustedClock({});
}

// The scale a test that reads no pixel may draw its screen at (see
// HeadlessGameSettings::scale): a sixteenth of the pixels.
inline constexpr float kUnreadScreenScale = 0.25f;

struct HeadlessGameSettings
{
    // The screen in points, which touches, the layout and the camera's view
    // go by; in pixels too at the default scale.
    int pixelWidth = 96;
    int pixelHeight = 64;
    // Pixels per point, as a device's screen has them: the screen is drawn at
    // pixelWidth * scale x pixelHeight * scale pixels. The software
    // rasteriser's time goes with the pixels. Only a test that reads no pixel
    // and whose touches are taps on the world plays the same at another
    // scale: the game's screens lay themselves out by the pixels (a tap on
    // one lands elsewhere), and a held finger that moves a little was read
    // as a pan instead of a long press at a quarter. A test is drawn at
    // another scale only once its run was seen to print the same at both.
    float scale = 1.0f;
    bool overlay = false; // the program's debug overlay shows over the game
    // The shadow maps' side at most (0: the program's own sizes, 512 on the
    // software rasteriser's device class). Tests draw the shadows of a
    // low-end device's maps unless they look at shadows, whatever the
    // renderer's class. A map
    // is also no wider than twice the screen's longer side: a small screen
    // shows no more of a map's detail than it has pixels (twice that for the
    // light's slant), and the default 96 x 64 screen's frame drew 512 x 512
    // maps at fifty times its own pixels.
    int shadowMapSide = 512;
    // A touch script's text (TouchScript.h) played as the program plays its
    // --touch-script, frames counted from the main game's first frame. Null:
    // none.
    const char* touchScript = nullptr;
    // True: the game starts from an empty data folder, as a new player's
    // first run does (the walk-through's own tests). False: from the data
    // folder a real run of the program saved when its player had played the
    // walk-through through (profiles/WalkedThrough, see
    // WalkedThroughProfile()), as a returning player's game starts. A test
    // that fills Folder() / "data" itself before Launch() starts from that.
    bool firstRun = false;
    // 0 to 59: the run is repeatable as the program's --seed makes it (the
    // chance clock reads the seed, the loading is stepped by refreshes, the
    // game's clocks follow the driver's), so a touch script lands on the
    // same frames as in `tumbo --headless --seed N`. -1: the tests' own
    // fixed chance clock and the machine's clocks.
    int seed = -1;
    // The second the tests' fixed chance clock reads when `seed` is -1. A
    // returning player's start scene is one of its draws (kWalkOnStart,
    // kDizzyStart, kPressUpsStart below). A test takes the start its
    // measures were taken from.
    int chanceSecond = 0;
    // A clock the driver's Run keeps the refreshes' pace on, as the program's
    // headless run keeps it on the machine's (HeadlessConfig::pace), and the
    // refreshes Run makes. Null: Run's refreshes follow one another at once.
    platform::shell::Clock* pace = nullptr;
    uint64_t runFrames = 60;
    // True: every refresh draws and presents its picture, as on a display (a
    // test or bench that measures the drawing's own work). False: the world's
    // picture of a refresh is drawn only where the game needs it or a test
    // reads it (ReadPicture draws the last frame first); everything else the
    // frame does, the render update and the UI's advance included, runs every
    // refresh either way. The software rasteriser spends most of a test's
    // time on pictures nobody reads.
    bool drawEveryRefresh = false;
};

// A returning player's courtyard start scenes by the second the tests'
// chance clock reads (HeadlessGameSettings::chanceSecond; the program's
// --seed draws the same ones). At kWalkOnStart the Tumbo walks on from the
// side of the view and is idle in the middle some 500 refreshes in. At
// kDizzyStart it is found dizzy, rolling on the ground, for the rest of the
// potion's half minute before it gets up: some 1,900 refreshes. At
// kPressUpsStart it does its press-ups just off the middle of the view, from
// (-0.2, 1.5), for their whole twenty seconds, the planted hands and feet
// creeping on with each, and rises from them into its idle at (0.3, 1.7)
// some 1,420 refreshes in; it does not stand still there, its feet drifting
// back (towards -z) some 3 cm a second. At kWalkOnToTheMiddleStart the
// walk-on ends at (0.6, 1.3), just right of the middle and facing the view,
// some 690 refreshes in, with nothing but the idle run: the start of the
// tests whose places and routine counts were measured on a Tumbo standing
// there from the first refresh. At kPressUpsLeftStart the press-ups run
// their whole time too and the Tumbo rises from them at (-0.45, 1.35), just
// left of the middle, some 1,450 refreshes in, drifting back as above. At
// kWalkOnToTheEntryStart the walk-on ends at
// (-0.65, 1.16), left of the middle at the depth of the courtyard's entry,
// some 630 refreshes in. At kQuickStart the walk-on ends right of the middle,
// facing the view: of the starts after which the Tumbo stands still (its
// root moving less than 2 cm in the five seconds after) it is the quickest
// on both the default 96 x 64 screen and a 1024 x 768 one. Its start scene
// is over (StepUntilStartSceneOver) some 440 refreshes in on the small
// screen, the Tumbo at (0.73, 1.55), and some 540 in on the large one, at
// (0.68, 2.29) (the walk-on's goal follows the framed view); some 30
// refreshes later it stands settled in its idle (upright, both ankles down,
// still for half a second). Of the other draws the walk-ons are over 440 to
// 1,010 refreshes in (most of them 500 to 700; the few quicker on the large
// screen leave the Tumbo sliding 2.3 to 12 cm in five seconds), the
// press-ups 1,280 to 3,340 (some never), the dizzy starts some 2,000, and
// the balloon drops mostly not within 4,000. The default of the tests that
// do not look at the start scene.
inline constexpr int kWalkOnStart = 0;
inline constexpr int kDizzyStart = 1;
inline constexpr int kPressUpsStart = 29;
inline constexpr int kWalkOnToTheMiddleStart = 55;
inline constexpr int kPressUpsLeftStart = 18;
inline constexpr int kWalkOnToTheEntryStart = 35;
inline constexpr int kQuickStart = 27;

// The data folder the program saved at the end of a scripted run through the
// walk-through (scripts/make_profile_fixtures.sh regenerates it).
inline std::filesystem::path WalkedThroughProfile()
{
    return std::filesystem::path(TUMBO_TEST_PROFILES) / "WalkedThrough" / "data";
}

// Construction resets the globals, installs the debug view and points the
// shell's folders at a fresh folder; Launch() then makes the driver, the
// delegate and the application and launches it (a test may note what it
// compares against in between). Destruction drops the application, puts the
// folders back and resets the globals again; a test calls App().Terminate()
// itself when it checks what the shutdown did.
// Steps the driver one refresh at a time until the game has entered the
// main game, at most `refreshes` times; true when it did. The refreshes
// while the "Initialise Game" worker loads are not counted (the loading
// takes as long as the machine needs, however few or many refreshes that
// is), up to ten minutes of them. `loaded`, when given, runs once the game
// has loaded (the profile is read) and asked for the main game, before the
// main game's first refresh steps the world.
inline bool StepUntilMainGame(platform::shell::HeadlessDriver& driver, int refreshes, void (*loaded)() = nullptr)
{
    constexpr int kLoadingRefreshes = 600000;
    int loading = 0;
    const auto mainGameAhead = [] {
        return GameStates::GetCurrentState() == GameStates::kMainGame ||
               GameStates::GetRequestedState() == GameStates::kMainGame;
    };
    for (int i = 0; i < refreshes && GameStates::GetCurrentState() != GameStates::kMainGame;) {
        if (loaded && mainGameAhead()) {
            loaded();
            loaded = nullptr;
        }
        driver.Step(1);
        // The loader's worker (or, on a trip, the unloader's) runs beside
        // the refreshes: its time is not the game's, so waiting on it takes
        // none of the budget, however slow a loaded machine makes it.
        const int32_t state = GameStates::GetCurrentState();
        if ((state == GameStates::kInitialiseGame || state == GameStates::kDeinitialiseGame) &&
            loading < kLoadingRefreshes) {
            ++loading;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } else {
            ++i;
        }
    }
    if (GameStates::GetCurrentState() == GameStates::kMainGame && loaded)
        loaded();
    return GameStates::GetCurrentState() == GameStates::kMainGame;
}

// A returning player's game opens on a start scene (the Tumbo walks on, the
// camera comes round to frame it; a player sees it play before touching).
// Steps the driver until the Tumbo is back in its idle and the main camera
// frames it at rest, at most `refreshes` times; true when that is so.
inline bool StepUntilStartSceneOver(platform::shell::HeadlessDriver& driver, int refreshes = 1800)
{
    const auto over = [] {
        const AIDirector* director = AIDirector::Of(GameTumboWiring::GetTumbo());
        const Camera* camera = CameraManager::GetRegistry().mainCamera;
        if (!director || !camera || !camera->fsm || director->GetCurrentRoutineKind() != RoutineKind::kIdle)
            return false;
        // A walk-on's last steps turn the Tumbo to its facing where it
        // stands: the walk is over once its navigator is idle again.
        const CharacterNavigator* navigator = GameTumboWiring::GetNavigator();
        if (navigator && navigator->GetState() != CharacterNavigator::kIdle)
            return false;
        const Vector4& v = camera->velocity;
        return camera->fsm->GetCurrentState() == camera->fsm->GetState(MainCameraFsm::State::kFrame) &&
               v.x * v.x + v.y * v.y + v.z * v.z < 1e-6f;
    };
    // Ten refreshes in a row with the Tumbo's root still too (its walk on
    // runs under the idle), so that passing through rest does not count.
    const auto root = [] {
        const Tumbo* tumbo = GameTumboWiring::GetTumbo();
        return tumbo ? tumbo->GetRootPosition() : QMP::Vector3();
    };
    QMP::Vector3 last = root();
    int still = 0;
    for (int i = 0; i < refreshes && still < 10; ++i) {
        driver.Step(1);
        const QMP::Vector3 now = root();
        const float dx = now.x - last.x, dz = now.z - last.z;
        last = now;
        still = over() && dx * dx + dz * dz < 1e-6f ? still + 1 : 0;
    }
    return still >= 10;
}

// StepUntilMainGame, then, in a returning player's game, on until its start
// scene is over (StepUntilStartSceneOver): where a test begins to play.
inline bool StepUntilPlayable(platform::shell::HeadlessDriver& driver, int refreshes, void (*loaded)() = nullptr)
{
    if (!StepUntilMainGame(driver, refreshes, loaded))
        return false;
    return TutorialManager::IsRunning() || StepUntilStartSceneOver(driver);
}

// The sample profile owns a chicken and a squirrel, which come into the
// courtyard with the main game's first world step. A test about something
// else, whose measure an animal's chance path would disturb, gives this to
// StepUntilMainGame: its profile then owns no animal.
inline void LeaveOutTheProfileAnimals()
{
    UserProfile* profile = ProfileManager::GetProfile();
    InventoryManager* inventory = profile ? profile->inventory : nullptr;
    if (!inventory)
        return;
    for (const char* item : {GameAnimalsWiring::kChickenItem, GameAnimalsWiring::kSquirrelItem}) {
        const TavStringT name(item);
        if (const int32_t owned = inventory->GetItemCount(name, true); owned > 0)
            inventory->RemoveItemFromInventory(name, owned);
    }
}

class HeadlessGame
{
public:
    explicit HeadlessGame(const HeadlessGameSettings& settings = {})
        : m_settings(settings)
    {
        ResetHeadlessGameGlobals();
        TavRandom::FixClock(m_settings.chanceSecond);
        if (m_settings.seed >= 0)
            GameBoot::MakeRunRepeatable(m_settings.seed);
        // The program's debug view, as the program installs it.
        debugoverlay::Install();
        debugoverlay::ShowOverlay(m_settings.overlay);
        const int screenSide = 2 * std::max(ScreenPixels(m_settings.pixelWidth), ScreenPixels(m_settings.pixelHeight));
        RenderShadow::SetMapSideLimit(m_settings.shadowMapSide > 0 ? std::min(m_settings.shadowMapSide, screenSide) : 0);
        platform::shell::UserDefaults::Standard().SetFolder(m_folder.Path());
        platform::shell::SetAppFolderRoot(m_folder.Path());
        if (m_settings.touchScript) {
            std::vector<platform::shell::TouchScriptEvent> events;
            std::string error;
            if (!platform::shell::ParseTouchScript(m_settings.touchScript, events, error)) {
                std::fprintf(stderr, "FATAL: the test's touch script: %s\n", error.c_str());
                std::abort();
            }
            m_script.emplace(std::move(events));
            platform::shell::Application::SetRefreshListener(&*m_script);
        }
    }

    ~HeadlessGame()
    {
        // A test that stopped while the "Initialise Game" or "Deinitialise
        // Game" worker still runs lets it finish first (for at most two
        // minutes): dropping the application under a running worker would
        // leave it building a world out of freed globals, in the next test's
        // time.
        if (m_driver) {
            const auto working = [] {
                const int32_t state = GameStates::GetCurrentState();
                return state == GameStates::kInitialiseGame || state == GameStates::kDeinitialiseGame;
            };
            for (int i = 0; i < 120000 && working(); ++i) {
                m_driver->Step(1);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        // A test that stopped early (a failed assertion) still shuts the
        // game down, so that nothing of it outlives the test.
        if (m_app)
            m_app->Terminate();
        m_app.reset();
        m_delegate.reset();
        m_driver.reset();
        if (m_script)
            platform::shell::Application::SetRefreshListener(nullptr);
        platform::shell::UserDefaults::Standard().SetFolder({});
        platform::shell::SetAppFolderRoot({});
        ResetHeadlessGameGlobals();
    }

    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;

    void Launch()
    {
        const std::filesystem::path data = m_folder.Path() / "data";
        if (!m_settings.firstRun && !std::filesystem::exists(data)) {
            std::error_code error;
            std::filesystem::copy(WalkedThroughProfile(), data, std::filesystem::copy_options::recursive, error);
            if (error) {
                std::fprintf(stderr, "FATAL: the walked-through profile %s: %s\n", WalkedThroughProfile().c_str(),
                             error.message().c_str());
                std::abort();
            }
        }
        platform::shell::HeadlessConfig config;
        config.pixelWidth = ScreenPixels(m_settings.pixelWidth);
        config.pixelHeight = ScreenPixels(m_settings.pixelHeight);
        config.scale = m_settings.scale;
        config.pace = m_settings.pace;
        config.frames = m_settings.runFrames;
        config.refreshesShown = m_settings.drawEveryRefresh;
        m_driver.emplace(config);
        m_delegate.emplace();
        m_app.emplace(*m_driver, *m_delegate);
        m_app->Launch();
    }

    // The folder the shell's data and cache folders lie in (fill it before
    // Launch() to start from saved files).
    const std::filesystem::path& Folder() const { return m_folder.Path(); }

    const HeadlessGameSettings& Settings() const { return m_settings; }

    // Valid after Launch().
    platform::shell::HeadlessDriver& Driver() { return *m_driver; }
    platform::shell::Application& App() { return *m_app; }
    // The touch script the run plays (null without one).
    const MainGameTouchScript* Script() const { return m_script ? &*m_script : nullptr; }
    // The renderers' part of the game it booted (GameRenderWiring's calls
    // take it); null before the launch.
    CompositionPart* RenderPart() const { return GameSystemOrder::GetBootedGame().render; }
    // The gesture dispatch the fingers reach in the game it runs; null
    // outside a game.
    GestureDispatch* Gestures() const { return GameSystemOrder::GetBootedGame().gestures; }

private:
    // A side of the screen in pixels, from its points.
    int ScreenPixels(int points) const
    {
        return std::max(1, static_cast<int>(static_cast<float>(points) * m_settings.scale + 0.5f));
    }

    HeadlessGameSettings m_settings;
    TempDir m_folder;
    std::optional<platform::shell::HeadlessDriver> m_driver;
    std::optional<TavAppDelegate> m_delegate;
    std::optional<platform::shell::Application> m_app;
    std::optional<MainGameTouchScript> m_script;
};

} // namespace tavtest
