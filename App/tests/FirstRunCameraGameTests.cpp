// A new player's first run in the whole program, headless, from an empty
// data folder: what the screen shows around the Tumbo. When the mentor asks
// for a stroke on the Tumbo's head, the head shows beside the mentor's
// pop-up, not under it; and once the walk-through is played through
// (scripts/first_run.txt), a tap that sends the Tumbo to the dummy or the
// trampoline brings the camera round to frame it there without pulling back
// so far that the bottom of the screen shows the floor's front edge, the
// slab's side or the sky under it.

#include "CanvasGame.h"
#include "HeadlessDriver.h"
#include "HeadlessGame.h"
#include "ObjectOnScreen.h"

#include "AIDirector.h"
#include "Camera/Camera.h"
#include "CameraManager.h"
#include "CameraUtilities.h"
#include "Character/Tumbo/Tumbo.h"
#include "DynamicObject/DynamicObject.h"
#include "GameWorld.h"
#include "GameWorldSpec.h"
#include "Tutorial/Tutorial.h"
#include "Tutorial/TutorialManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <functional>
#include <sstream>
#include <string>

namespace first_run_camera_game_tests {

// Refreshes of the 60 Hz display: the game's seconds.
constexpr int kSecond = 60;
const char* const kStrokeWords = "Tumbo loves a kind hand too: stroke his head with your finger.";

Tumbo* Player()
{
    return dynamic_cast<Tumbo*>(GameWorld::GetPlayerCharacter());
}

std::string Step()
{
    const Tutorial* tutorial = TutorialManager::GetCurrentTutorial();
    return tutorial ? tutorial->GetCurrentState() : "";
}

bool StepUntil(tavtest::CanvasGame& game, const std::function<bool()>& condition, int refreshes)
{
    for (int i = 0; i < refreshes && !condition(); ++i)
        game.Driver().Step(1);
    return condition();
}

// The mentor's words while the pop-up shows them ("" otherwise).
std::string PopupWords(tavtest::CanvasGame& game)
{
    if (!game.Has("_root.quests.intro") || !game.Visible("_root.quests") || !game.Visible("_root.quests.intro"))
        return "";
    return game.Text("_root.quests.intro.body.text");
}

// The canvas shows its 1024 x 768 stage whole in the middle of the screen,
// as large as it fits.
struct StageOnScreen {
    float scale, left, top;
    explicit StageOnScreen(int width, int height)
        : scale(std::min(width / 1024.0f, height / 768.0f)), left((width - 1024.0f * scale) / 2.0f),
          top((height - 768.0f * scale) / 2.0f)
    {
    }
};

// Waits for each of the mentor's first `count` pop-ups and taps its OK,
// where the stage puts it on the screen, until the words change.
void CloseMentorPopups(tavtest::CanvasGame& game, const StageOnScreen& stage, int count)
{
    for (int popup = 0; popup < count; ++popup) {
        ASSERT_TRUE(StepUntil(game, [&] { return !PopupWords(game).empty(); }, 20 * kSecond)) << popup;
        const float x = static_cast<float>(game.Get("_root.quests.intro._x").GetNumber()) + 520.0f;
        const float y = static_cast<float>(game.Get("_root.quests.intro._y").GetNumber()) + 148.0f;
        const std::string words = PopupWords(game);
        game.Tap(stage.left + x * stage.scale, stage.top + y * stage.scale);
        ASSERT_TRUE(StepUntil(game, [&] { return PopupWords(game) != words; }, 2 * kSecond)) << popup;
    }
}

struct ScreenCase {
    const char* name;
    int width, height;
};

class MentorPopupGameTest : public ::testing::TestWithParam<ScreenCase> {};

// On the program's own wide screen and on a 4:3 one: a new player follows
// the mentor's first two pop-ups with their OKs; while the third asks for a
// stroke on the Tumbo's head, the Tumbo stands in view and its head, from
// the crown to the neck, shows outside the pop-up's box.
TEST_P(MentorPopupGameTest, TheHeadTheMentorAsksToStrokeShowsBesideThePopup)
{
    const ScreenCase& screen = GetParam();
    tavtest::CanvasGame game({.pixelWidth = screen.width, .pixelHeight = screen.height, .firstRun = true});
    game.Start();
    ASSERT_NE(Player(), nullptr);
    const StageOnScreen stage(screen.width, screen.height);
    CloseMentorPopups(game, stage, 2);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(StepUntil(game, [&] { return PopupWords(game) == kStrokeWords; }, 4 * kSecond)) << PopupWords(game);
    EXPECT_EQ(Step(), "MentorSpeech2");
    // The pop-up's box on the screen.
    const float left = stage.left + static_cast<float>(game.Get("_root.quests.intro._x").GetNumber()) * stage.scale;
    const float top = stage.top + static_cast<float>(game.Get("_root.quests.intro._y").GetNumber()) * stage.scale;
    const float right = left + static_cast<float>(game.Get("_root.quests.intro.back._width").GetNumber()) * stage.scale;
    const float bottom = top + static_cast<float>(game.Get("_root.quests.intro.back._height").GetNumber()) * stage.scale;
    ASSERT_GT(right - left, 100.0f);
    ASSERT_GT(bottom - top, 30.0f);
    // Over the second it is read.
    for (int i = 0; i < kSecond; i += 10) {
        const Tumbo* tumbo = Player();
        const QMP::Vector3 crown = tumbo->GetJointTracker(Tumbo::kTrackerHeadTop).GetPosition();
        const QMP::Vector3 neck = tumbo->GetJointTracker(Tumbo::kTrackerCowl).GetPosition();
        for (const QMP::Vector3& p : {crown, neck, QMP::Vector3((crown.x + neck.x) / 2, (crown.y + neck.y) / 2,
                                                                 (crown.z + neck.z) / 2)}) {
            platform::shell::Point at;
            ASSERT_TRUE(tavtest::ScreenPixel(p, screen.width, screen.height, &at));
            EXPECT_TRUE(at.x > 0.0f && at.x < screen.width && at.y > 0.0f && at.y < screen.height)
                << "refresh " << i << ": the head at " << at.x << ", " << at.y << " is off the screen";
            EXPECT_FALSE(at.x >= left && at.x <= right && at.y >= top && at.y <= bottom)
                << "refresh " << i << ": the head at " << at.x << ", " << at.y << " is under the pop-up (" << left
                << ", " << top << ")-(" << right << ", " << bottom << ")";
        }
        game.Driver().Step(10);
    }
    EXPECT_EQ(PopupWords(game), kStrokeWords);
}

INSTANTIATE_TEST_SUITE_P(FirstRunCameraGameTest, MentorPopupGameTest,
                         ::testing::Values(ScreenCase{"ProgramsOwnScreen", 1136, 640},
                                           ScreenCase{"FourByThree", 1024, 768}),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

// The Tumbo's body's box on the screen: whether every corner falls on a
// pixel with `spare` pixels to the edges, and the box's lowest pixel row.
bool WhollyOnScreen(int width, int height, float spare, float* bottom)
{
    Aabb box;
    if (!CameraUtilities::GetPlayerBounds(&box))
        return false;
    *bottom = -std::numeric_limits<float>::max();
    bool whole = true;
    for (int corner = 0; corner < 8; ++corner) {
        const Vector4 p((corner & 1) ? box.max.x : box.min.x, (corner & 2) ? box.max.y : box.min.y,
                        (corner & 4) ? box.max.z : box.min.z, 1.0f);
        Vector4 pixel;
        if (!CameraUtilities::WorldToScreenPixels(CameraManager::GetRegistry().mainCamera, p, width, height, &pixel))
            return false;
        *bottom = std::max(*bottom, pixel.y);
        whole = whole && pixel.x > spare && pixel.x < width - spare && pixel.y > spare && pixel.y < height - spare;
    }
    return whole;
}

class WalkedUpGameTest : public ::testing::TestWithParam<ScreenCase> {};

// On the narrowest and the widest screen the game is made for: a new player
// follows the mentor's three pop-ups with their OKs and touches nothing more;
// the Tumbo walks up to wait in front of the camera, and once the quests have
// begun and it stands waiting there, for ten seconds it shows whole, from
// its head to its feet, with a fiftieth of the screen to spare.
TEST_P(WalkedUpGameTest, TheTumboWaitingBeforeTheCameraShowsFromHeadToFeet)
{
    const ScreenCase& screen = GetParam();
    tavtest::CanvasGame game({.pixelWidth = screen.width, .pixelHeight = screen.height, .firstRun = true});
    game.Start();
    ASSERT_NE(Player(), nullptr);
    const StageOnScreen stage(screen.width, screen.height);
    CloseMentorPopups(game, stage, 3);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(StepUntil(game, [] { return Step() == "TumboStartExecutingQuests"; }, 60 * kSecond)) << Step();
    // Walked up, no farther before the camera than the walk-through's depth
    // and the walk's stopping reach, and standing still there: its root
    // moving under a centimetre in half a second.
    const AIDirector* director = AIDirector::Of(Player());
    ASSERT_NE(director, nullptr);
    const float waitingDepth = director->GetPlacement().distance[TumboPositioning::kOnBoardingZ] + 0.4f;
    const auto depth = [] {
        return CameraManager::GetRegistry().mainCamera->position.z - Player()->GetRootPosition().z;
    };
    const auto stillFor = [&](int refreshes) {
        const QMP::Vector3 before = Player()->GetRootPosition();
        game.Driver().Step(refreshes);
        const QMP::Vector3 now = Player()->GetRootPosition();
        return std::hypot(now.x - before.x, now.z - before.z) < 0.01f;
    };
    bool waiting = false;
    for (int i = 0; i < 120 && !waiting; ++i)
        waiting = stillFor(kSecond / 2) && depth() <= waitingDepth;
    ASSERT_TRUE(waiting) << "the Tumbo never stood waiting; it is " << depth() << " m before the camera";
    const float spare = screen.height / 50.0f;
    for (int i = 0; i < 10 * kSecond; i += 10) {
        float bottom = 0.0f;
        EXPECT_TRUE(WhollyOnScreen(screen.width, screen.height, spare, &bottom))
            << "refresh " << i << ": the Tumbo's lowest pixel row " << bottom << " of " << screen.height;
        game.Driver().Step(10);
    }
}

INSTANTIATE_TEST_SUITE_P(FirstRunCameraGameTest, WalkedUpGameTest,
                         ::testing::Values(ScreenCase{"Narrowest", 960, 640}, ScreenCase{"Widest", 1136, 640}),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

// How near the camera, along z, the bottom corners of its view meet the
// ground (y = 0), as the projection draws them; the largest float when a
// corner's ray does not come down to the ground.
float NearestGroundUnderTheView(const Camera& camera)
{
    const float across = std::tan(camera.projection.fieldOfView * 0.5f);
    const float down = across / camera.projection.aspect;
    float nearest = -std::numeric_limits<float>::max();
    for (const float side : {-1.0f, 1.0f}) {
        const Vector4 ray = RotateVectorByQuaternion(camera.orientation, Vector4(side * across, -down, 1.0f, 0.0f));
        if (!(ray.y < 0.0f) || !(camera.position.y > 0.0f))
            return std::numeric_limits<float>::max();
        nearest = std::max(nearest, camera.position.z + ray.z * (camera.position.y / -ray.y));
    }
    return nearest;
}

std::string Script()
{
    std::ifstream in(std::filesystem::path(TUMBO_TEST_SCRIPTS) / "first_run.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class FramedWhereItPlaysGameTest : public ::testing::TestWithParam<const char*> {};

// The walk-through played through by the first run's script from an empty
// data folder; then a tap on the courtyard's training item sends the Tumbo
// to it, and for the half minute after, whatever the camera frames, the
// bottom edge of the screen shows the floor: where its corners meet the
// ground lies on the floor, behind its front edge (the level's fourth wall).
TEST_P(FramedWhereItPlaysGameTest, TheBottomOfTheScreenShowsTheFloorNotItsEdge)
{
    constexpr int kWidth = 320, kHeight = 240;
    const std::string script = Script();
    ASSERT_FALSE(script.empty());
    tavtest::CanvasGame game(
        {.pixelWidth = kWidth, .pixelHeight = kHeight, .touchScript = script.c_str(), .firstRun = true, .seed = 1});
    game.Start();
    ASSERT_TRUE(StepUntil(game, [] { return !TutorialManager::IsRunning(); }, 16000)) << Step();
    game.Driver().Step(2 * kSecond);
    const float floorEdge = GameWorldSpec::GetFourthWallDepth();
    ASSERT_LT(floorEdge, 100.0f) << "the courtyard has no fourth wall";
    const Camera& camera = *CameraManager::GetRegistry().mainCamera;
    EXPECT_LE(NearestGroundUnderTheView(camera), floorEdge + 1e-3f);

    DynamicObject* item = DynamicObject::FindBySpecName(GetParam());
    ASSERT_NE(item, nullptr);
    platform::shell::Point at;
    ASSERT_TRUE(tavtest::DragObjectIntoView(game.Driver(), *item, kWidth, kHeight, &at));
    game.Tap(at.x, at.y);
    float worst = -std::numeric_limits<float>::max();
    int worstRefresh = -1, over = 0;
    Vector4 worstAt;
    for (int i = 0; i < 30 * kSecond; ++i) {
        game.Driver().Step(1);
        const float nearest = NearestGroundUnderTheView(camera);
        over += nearest > floorEdge + 1e-3f ? 1 : 0;
        if (nearest > worst) {
            worst = nearest;
            worstRefresh = i;
            worstAt = camera.position;
        }
    }
    EXPECT_EQ(over, 0) << "the view's bottom corners met the ground up to " << worst << " (the floor ends at "
                       << floorEdge << ") at refresh " << worstRefresh << ", the camera at (" << worstAt.x << ", "
                       << worstAt.y << ", " << worstAt.z << ")";
    // The camera came round to the item, not left where it was.
    Vector4 shown;
    const QMP::Vector3 p = item->GetPosition();
    EXPECT_TRUE(CameraUtilities::WorldToScreenPixels(&camera, Vector4(p.x, p.y, p.z, 1.0f), kWidth, kHeight, &shown) &&
                shown.x > 0.0f && shown.x < kWidth && shown.y > 0.0f && shown.y < kHeight)
        << "the " << GetParam() << " is off the screen";
}

INSTANTIATE_TEST_SUITE_P(FirstRunCameraGameTest, FramedWhereItPlaysGameTest, ::testing::Values("Dummy", "Trampoline"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace first_run_camera_game_tests
