// The map in the whole program, headless, from the walked-through player's
// saved game: the places it lists, locked until the player's level opens
// them, and a trip to one of them by the signpost, the place and the
// confirmation's Yes, after which the Tumbo walks into the new place's view.

#include "CanvasGame.h"
#include "HeadlessDriver.h"
#include "HeadlessGame.h"
#include "TumboStanding.h"

#include "CameraManager.h"
#include "CameraUtilities.h"
#include "Character/Tumbo/Tumbo.h"
#include "DynamicObject/DynamicObject.h"
#include "FlowManager.h"
#include "GameStates.h"
#include "GameWorld.h"
#include "GameWorldSpec.h"
#include "Progression.h"
#include "Quests/ResourceSources.h"
#include "UICanvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace mapgame {

// The canvas's stage, which the screens are drawn on, fitted to the screen
// and centred.
constexpr float kStageWidth = 1024.0f;
constexpr float kStageHeight = 768.0f;

Tumbo* Player()
{
    return dynamic_cast<Tumbo*>(GameWorld::GetPlayerCharacter());
}

struct Screen {
    int width;
    int height;
};

class MapGame : public tavtest::CanvasGame {
public:
    explicit MapGame(Screen screen)
        : CanvasGame({.pixelWidth = screen.width, .pixelHeight = screen.height, .chanceSecond = 1}), m_screen(screen)
    {
    }
    bool OnScreen(const platform::shell::Point& at) const
    {
        return at.x > 0.0f && at.x < m_screen.width && at.y > 0.0f && at.y < m_screen.height;
    }
    bool Shows(const QMP::Vector3& p, platform::shell::Point* out) const
    {
        return tavtest::ScreenPixel(p, m_screen.width, m_screen.height, out);
    }
    // A tap at a point of the canvas's stage.
    void TapStage(float x, float y)
    {
        const float scale = std::min(m_screen.width / kStageWidth, m_screen.height / kStageHeight);
        Tap(0.5f * (m_screen.width - kStageWidth * scale) + x * scale,
            0.5f * (m_screen.height - kStageHeight * scale) + y * scale);
    }
    template <typename Done>
    bool StepUntil(int refreshes, Done done)
    {
        for (int i = 0; i < refreshes && !done(); ++i)
            Driver().Step(1);
        return done();
    }
    void StepUntilInputOpen() { StepUntil(300, [] { return UICanvas::GetInputDisableTime() <= 0; }); }

    // A tap a little above the middle of the signpost, clear of the Tumbo's
    // head; true when the map came up.
    bool OpenMap()
    {
        const DynamicObject* sign = DynamicObject::FindBySpecName("SignPost");
        if (!sign)
            return false;
        float min[3];
        float max[3];
        sign->GetWorldBounds(min, max);
        platform::shell::Point at;
        if (!Shows(QMP::Vector3((min[0] + max[0]) * 0.5f, (min[1] + max[1]) * 0.5f, (min[2] + max[2]) * 0.5f),
                   &at) ||
            !OnScreen(at))
            return false;
        Tap(at.x, at.y - 20.0f);
        return StepUntilHas("_root.scr_map.places.p2");
    }
    void CloseMap()
    {
        TapStage(950 + 27, 20 + 27);
        Driver().Step(4);
    }
    // The place cards sit 310 pixels apart from (52, 160), 280 x 380 each.
    void TapPlace(int index) { TapStage(52.0f + 310.0f * index + 140.0f, 160.0f + 190.0f); }

    // Takes each level-up screen with its OK until the flow has shown all
    // it queued; each screen's title and name, in order.
    std::vector<std::string> TakeTheLevelUpScreens()
    {
        std::vector<std::string> shownScreens;
        const auto flowIdle = [] {
            return !(FlowManager::GetCurrentEventName() && *FlowManager::GetCurrentEventName());
        };
        for (int shown = 0; shown < 6; ++shown) {
            // The screens' movies load on the file system's thread: waited
            // for by time, as StepUntilHas does.
            // A flow idle for two seconds has nothing more to show.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            int idle = 0;
            while (!Has("_root.scr_levelup.panel.btn_ok") && idle < 120 &&
                   std::chrono::steady_clock::now() < deadline) {
                Driver().Step(1);
                idle = flowIdle() ? idle + 1 : 0;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (!Has("_root.scr_levelup.panel.btn_ok"))
                break;
            Driver().Step(10);
            shownScreens.push_back(Text("_root.scr_levelup.panel.title.text") + " " +
                                   Text("_root.scr_levelup.panel.move.text"));
            StepUntilInputOpen();
            TapStage(632 + 88, 570 + 32);
            StepUntil(120, [this] { return !Has("_root.scr_levelup"); });
        }
        return shownScreens;
    }

private:
    Screen m_screen;
};

struct PlaceCard {
    const char* name;
    const char* opensAt;
};

void ExpectPlaces(MapGame& game, const std::vector<PlaceCard>& cards)
{
    for (size_t i = 0; i < cards.size(); ++i) {
        const std::string card = "_root.scr_map.places.p" + std::to_string(i);
        SCOPED_TRACE(card);
        EXPECT_EQ(game.Text(card + ".name.text"), cards[i].name);
        if (cards[i].opensAt) {
            EXPECT_TRUE(game.Visible(card + ".lockLabel"));
            EXPECT_EQ(game.Text(card + ".lockLabel.text"), "Opens at level");
            EXPECT_EQ(game.Text(card + ".locked.text"), cards[i].opensAt);
        } else {
            EXPECT_FALSE(game.Visible(card + ".lockLabel"));
        }
    }
}

// The tablet's screen and the tall phone's, whose entry offsets differ.
class MapGameTest : public ::testing::TestWithParam<Screen> {};

TEST_P(MapGameTest, APlaceOpensAtItsLevelAndATripThereBringsTheTumboIntoItsView)
{
    MapGame game(GetParam());
    game.Start();
    ASSERT_NE(Player(), nullptr);
    game.Driver().Step(120);

    // At level 1 every place is locked, with the level it opens at, and a
    // tap on one asks for no trip.
    ASSERT_EQ(Progression::GetLevel(), 1);
    ASSERT_TRUE(game.OpenMap());
    ExpectPlaces(game, {{"Hills", "2"}, {"Town", "3"}, {"Temple", "5"}});
    game.TapPlace(0);
    game.Driver().Step(20);
    EXPECT_FALSE(game.Has("_root.scr_popup"));
    game.CloseMap();
    ASSERT_FALSE(game.Has("_root.scr_map"));

    // What level 2 still needs, paid as the game pays a feat (the feats a
    // player scores are not scripted here), then the level's screens.
    const float at[3] = {0.0f, 0.0f, 0.0f};
    ResourceSources::AwardXp(Progression::LevelTable()[1] - Progression::GetXp(), 0, at,
                             ResourceSources::kAwardFlyUp, 0);
    const std::vector<std::string> screens = game.TakeTheLevelUpScreens();
    ASSERT_EQ(Progression::GetLevel(), 2);
    // Among them the new place's announcement.
    EXPECT_NE(std::find(screens.begin(), screens.end(), "A new place! Hills"), screens.end())
        << ::testing::PrintToString(screens);
    game.Driver().Step(60);

    // The hills are open now; the town and the temple still locked.
    ASSERT_TRUE(game.OpenMap());
    ExpectPlaces(game, {{"Hills", nullptr}, {"Town", "3"}, {"Temple", "5"}});
    game.TapPlace(0);
    ASSERT_TRUE(game.StepUntilHas("_root.scr_popup"));
    EXPECT_EQ(game.Text("_root.scr_popup.body.text"), "Take Tumbo's dojo to the hills?");
    EXPECT_EQ(game.Text("_root.scr_popup.btn1.label.text"), "Yes");
    game.StepUntilInputOpen();
    game.TapStage(382, 495);

    // The game goes down and comes up again in the hills.
    ASSERT_TRUE(game.StepUntil(600, [] { return GameStates::GetCurrentState() != GameStates::kMainGame; }));
    ASSERT_TRUE(tavtest::StepUntilPlayable(game.Driver(), 3000));
    ASSERT_STREQ(GameWorldSpec::GetCurrentLevelName(), "Hills");
    Tumbo* tumbo = Player();
    ASSERT_NE(tumbo, nullptr);

    // The Tumbo comes in and stands in the view, on the floor, the camera
    // showing it from its head to its ankles, for as long as the player
    // watches (it walks up towards the camera on the way).
    for (int second = 0; second < 12; ++second) {
        SCOPED_TRACE(second);
        const QMP::Vector3 hips = tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition();
        EXPECT_LT(std::abs(hips.x), 7.5f);
        EXPECT_LT(std::abs(hips.z), 5.5f);
        for (int32_t tracker : {Tumbo::kTrackerHeadTop, Tumbo::kTrackerLeftAnkle, Tumbo::kTrackerRightAnkle}) {
            platform::shell::Point at;
            ASSERT_TRUE(game.Shows(tumbo->GetJointTracker(tracker).GetPosition(), &at));
            EXPECT_TRUE(game.OnScreen(at)) << "tracker " << tracker << " at " << at.x << "," << at.y;
        }
        game.Driver().Step(60);
    }
    EXPECT_TRUE(tavtest::StandsUpright(*tumbo)) << tavtest::HipHeight(*tumbo) << " m, "
                                                << tavtest::TiltDegrees(*tumbo) << " degrees";

    // The experience bar shows the player's progress, as before the trip.
    const std::string progress =
        std::to_string(Progression::GetXp()) + " / " + std::to_string(Progression::LevelTable()[2]);
    EXPECT_EQ(game.Text("_root.xp_menu.bar.amount.text"), progress);
    EXPECT_EQ(game.Text("_root.xp_menu.bar.level.text"), "2");

    // The map marks the hills as where the Tumbo is.
    ASSERT_TRUE(game.OpenMap());
    EXPECT_TRUE(game.Visible("_root.scr_map.places.p0.selected"));
    EXPECT_FALSE(game.Visible("_root.scr_map.places.p1.selected"));
}

INSTANTIATE_TEST_SUITE_P(Screens, MapGameTest, ::testing::Values(Screen{1024, 768}, Screen{1136, 640}),
                         [](const ::testing::TestParamInfo<Screen>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

} // namespace mapgame
