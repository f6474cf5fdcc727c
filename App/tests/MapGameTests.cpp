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
#include "GLContext.h"
#include "Progression.h"
#include "Quests/ResourceSources.h"
#include "Routines/Routine_Exercise.h"
#include "UICanvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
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
    explicit MapGame(Screen screen, int chanceSecond = tavtest::kQuickStart)
        : CanvasGame({.pixelWidth = screen.width, .pixelHeight = screen.height, .chanceSecond = chanceSecond}), m_screen(screen)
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

    // Takes each level-up screen with its OK, and the belts screen a level
    // may bring with its OK, until the flow has shown all it queued; each
    // level-up screen's title and name, in order.
    std::vector<std::string> TakeTheLevelUpScreens()
    {
        std::vector<std::string> shownScreens;
        const auto flowIdle = [] {
            return !(FlowManager::GetCurrentEventName() && *FlowManager::GetCurrentEventName());
        };
        for (int shown = 0; shown < 6; ++shown) {
            // Waited for by refreshes, as StepUntilHas does (a minute of
            // them at most); a flow idle for two seconds has nothing more to
            // show.
            int idle = 0;
            for (int i = 0; i < 60 * 60 && !Has("_root.scr_levelup.panel.btn_ok") && idle < 120; ++i) {
                Driver().Step(1);
                idle = flowIdle() ? idle + 1 : 0;
                if (Has("_root.scr_belt_progress") && !CloseTheBelts())
                    break;
            }
            if (!Has("_root.scr_levelup.panel.btn_ok"))
                break;
            Driver().Step(10);
            // A level's own screen names the level reached and its reward,
            // the amount and what it is in words, the others what they open.
            const std::string move = Text("_root.scr_levelup.panel.move.text");
            const std::string level = Text("_root.scr_levelup.panel.levelNumber.text");
            const std::string word = Words("_root.scr_levelup.panel.rewardWord.text");
            shownScreens.push_back(Text("_root.scr_levelup.panel.title.text") + " " +
                                   (level.empty() || level == "(none)"
                                        ? std::string()
                                        : Words("_root.scr_levelup.panel.level.text") + " " + level + " ") +
                                   (move.empty() || move == "(none)"
                                        ? Text("_root.scr_levelup.panel.reward.text") +
                                              (word.empty() || word == "(none)" ? std::string() : " " + word)
                                        : move));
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

// What the screen shows of a place: the mean colour of a patch of its sky
// (just over the back wall, whose top is 4 m up: the view there passes over
// the wall to the sky dome) and of its back wall, where the main camera
// shows them. The tall phone's view tips down and shows less above the
// wall: its sky is under the top bar and the wall's patch stands low enough
// to keep clear of the experience bar.
struct Colour {
    int r = 0, g = 0, b = 0;
};

struct PlaceLook {
    Colour sky;
    Colour wall;
};

int Apart(const Colour& a, const Colour& b)
{
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

std::string Describe(const Colour& c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// False when either point is out of the view.
bool LookAt(MapGame& game, PlaceLook* look)
{
    platform::gl::PixelImage image;
    if (!tavtest::ReadPicture(image))
        return false;
    const auto patch = [&](const QMP::Vector3& p, Colour* out) {
        platform::shell::Point at;
        if (!game.Shows(p, &at) || !game.OnScreen(at))
            return false;
        int n = 0;
        Colour sum;
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx) {
                const uint32_t pixel = image.PixelAt(static_cast<int>(at.x) + dx, static_cast<int>(at.y) + dy);
                sum.r += pixel & 0xFF;
                sum.g += (pixel >> 8) & 0xFF;
                sum.b += (pixel >> 16) & 0xFF;
                ++n;
            }
        *out = {sum.r / n, sum.g / n, sum.b / n};
        return true;
    };
    return patch(QMP::Vector3(0.0f, 4.4f, -6.3f), &look->sky) &&
           patch(QMP::Vector3(-4.5f, 2.6f, -5.98f), &look->wall);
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
    PlaceLook courtyard;
    ASSERT_TRUE(LookAt(game, &courtyard));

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

    // The hills look like a place of their own: their hedge stands where the
    // courtyard's brick wall stood. (Their sky is under the top bar on the
    // tall phone's screen.)
    PlaceLook hills;
    ASSERT_TRUE(LookAt(game, &hills));
    EXPECT_GT(Apart(courtyard.wall, hills.wall), 20)
        << "the wall: courtyard " << Describe(courtyard.wall) << ", hills " << Describe(hills.wall);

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

// The Tumbo seated on the floor as it meditates: its hips low, its torso
// upright over them, its knees apart and up about as high as the hips, its
// ankles on the floor (standing, the hips are some 0.4 m up and the knees
// 0.2 m under them).
struct Seat {
    float hips;       // m over the floor
    float tilt;       // degrees from the vertical, hips to head top
    float kneesApart; // m, knee to knee
    float kneesUp;    // m, the lower knee over the hips
    float ankles;     // m, the higher ankle over the floor
};

Seat SeatOf(const Tumbo& tumbo)
{
    const auto at = [&](int32_t tracker) { return tumbo.GetJointTracker(tracker).GetPosition(); };
    const QMP::Vector3 left = at(Tumbo::kTrackerLeftKnee);
    const QMP::Vector3 right = at(Tumbo::kTrackerRightKnee);
    return {tavtest::HipHeight(tumbo), tavtest::TiltDegrees(tumbo), std::hypot(left.x - right.x, left.z - right.z),
            std::min(left.y, right.y) - tavtest::HipHeight(tumbo),
            std::max(at(Tumbo::kTrackerLeftAnkle).y, at(Tumbo::kTrackerRightAnkle).y)};
}

// The feet by the floor: under the 0.1 m a foot stays below on the floor as
// the Tumbo sits down and stands up, lifted by as much as the float lifts
// the seat (the high seat is at most 3 cm over the low one). Floating, the
// hard-driven seat holds the ankles some 8 cm up, 2 cm over the low seat's;
// on its back in the meditation's fall the feet kick up past 0.25 m.
constexpr float kFeetByTheFloor = 0.1f + 0.03f;

bool Seated(const Seat& seat)
{
    return seat.hips < 0.25f && seat.tilt < 25.0f && seat.kneesApart > 0.15f && seat.kneesUp > -0.12f &&
           seat.ankles < kFeetByTheFloor;
}

std::string Describe(const Seat& seat)
{
    char text[160];
    std::snprintf(text, sizeof text, "hips %.2f m, tilt %.0f deg, knees %.2f m apart and %.2f m over the hips, ankles %.2f m",
                  double(seat.hips), double(seat.tilt), double(seat.kneesApart), double(seat.kneesUp),
                  double(seat.ankles));
    return text;
}

// A player at level 5 (the walked-through player's game, each level's
// experience paid as the game pays a feat and its screens put away) takes
// the Tumbo to the temple, the last place the map opens, by the signpost,
// the temple's card and the confirmation's Yes, and is in the main game
// there; `courtyard` is how the courtyard looked before the trip.
void TravelToTheTemple(MapGame& game, PlaceLook* courtyard)
{
    game.Start();
    ASSERT_NE(Player(), nullptr);
    game.Driver().Step(120);

    // What each level up to the fifth still needs, paid as the game pays a
    // feat, then that level's screens.
    const float at[3] = {0.0f, 0.0f, 0.0f};
    std::vector<std::string> screens;
    for (int level = Progression::GetLevel(); level < 5; level = Progression::GetLevel()) {
        ResourceSources::AwardXp(Progression::LevelTable()[level] - Progression::GetXp(), 0, at,
                                 ResourceSources::kAwardFlyUp, 0);
        const std::vector<std::string> shown = game.TakeTheLevelUpScreens();
        screens.insert(screens.end(), shown.begin(), shown.end());
        ASSERT_FALSE(game.Has("_root.scr_belt_progress"));
        ASSERT_GT(Progression::GetLevel(), level) << ::testing::PrintToString(screens);
    }
    ASSERT_EQ(Progression::GetLevel(), 5);
    // Each level's screen shows the level reached and the amount of its
    // reward (acorns, gems, eggs, coins), and the temple's announcement
    // follows the fifth.
    for (const char* shown : {"Level up! Level 2 +10 acorns", "Level up! Level 3 +5 gems", "Level up! Level 4 +2 eggs",
                              "Level up! Level 5 +100 coins", "A new place! Temple"})
        EXPECT_NE(std::find(screens.begin(), screens.end(), shown), screens.end())
            << shown << " in " << ::testing::PrintToString(screens);
    game.Driver().Step(60);
    ASSERT_TRUE(LookAt(game, courtyard));

    ASSERT_TRUE(game.OpenMap());
    ExpectPlaces(game, {{"Hills", nullptr}, {"Town", nullptr}, {"Temple", nullptr}});
    game.TapPlace(2);
    ASSERT_TRUE(game.StepUntilHas("_root.scr_popup"));
    EXPECT_EQ(game.Text("_root.scr_popup.body.text"), "Take Tumbo's dojo to the temple?");
    game.StepUntilInputOpen();
    game.TapStage(382, 495);
    ASSERT_TRUE(game.StepUntil(600, [] { return GameStates::GetCurrentState() != GameStates::kMainGame; }));
    ASSERT_TRUE(tavtest::StepUntilMainGame(game.Driver(), 3000));
    ASSERT_STREQ(GameWorldSpec::GetCurrentLevelName(), "Temple");
    ASSERT_NE(Player(), nullptr);
}

// Sits down within ten seconds; false (with the failure) when it does not.
bool SitsDown(MapGame& game, Tumbo& tumbo)
{
    int frame = 0;
    for (; frame < 10 * 60 && !Seated(SeatOf(tumbo)); ++frame)
        game.Driver().Step(1);
    EXPECT_TRUE(Seated(SeatOf(tumbo))) << "it never sat down: " << Describe(SeatOf(tumbo));
    std::printf("seated %.1f s after the arrival: %s\n", double(frame) / 60.0, Describe(SeatOf(tumbo)).c_str());
    return Seated(SeatOf(tumbo));
}

// The trip to the temple finds the Tumbo meditating: it sits down on the
// floor within seconds of the arrival, in the temple's own look (its evening
// sky over its red walls, where the courtyard has a blue sky over brick).
TEST(TempleGameTest, ATripToTheTempleFindsTheTumboSittingDownToMeditateInTheTemplesOwnLook)
{
    MapGame game(Screen{1024, 768});
    PlaceLook courtyard;
    ASSERT_NO_FATAL_FAILURE(TravelToTheTemple(game, &courtyard));
    ASSERT_TRUE(SitsDown(game, *Player()));
    PlaceLook temple;
    ASSERT_TRUE(LookAt(game, &temple));
    std::printf("courtyard: sky %s, wall %s; temple: sky %s, wall %s\n", Describe(courtyard.sky).c_str(),
                Describe(courtyard.wall).c_str(), Describe(temple.sky).c_str(), Describe(temple.wall).c_str());
    EXPECT_GT(Apart(courtyard.sky, temple.sky), 20)
        << "the sky: courtyard " << Describe(courtyard.sky) << ", temple " << Describe(temple.sky);
    EXPECT_GT(Apart(courtyard.wall, temple.wall), 20)
        << "the wall: courtyard " << Describe(courtyard.wall) << ", temple " << Describe(temple.wall);
}

// Seated, the Tumbo meditates for the meditation's fifteen seconds, its hips
// low and still and in the camera's view, and then stands up again; nothing
// of it is ever thrown up off the floor. One meditation in four ends in its
// own fall at a random moment: its eyes open, it topples over backwards and
// gets up. Otherwise it rises off the seat steadily, its hips never more than
// a few centimetres higher from one refresh to the next. A seat that ends early must be that fall as a player sees it, the
// Tumbo over on its back behind where it sat, its hips down on the floor, and
// then on its feet again.
TEST(TempleGameTest, TheTumboMeditatesInTheTempleSeatedAndStillForItsFifteenSeconds)
{
    // From the Tumbo risen from its press-ups (kPressUpsStart): after the
    // quickest walk-on's start it sits down at another spot of the temple,
    // (3.1, -0.7), and its seat ends within a tenth of a second.
    MapGame game(Screen{1024, 768}, tavtest::kPressUpsStart);
    PlaceLook courtyard;
    ASSERT_NO_FATAL_FAILURE(TravelToTheTemple(game, &courtyard));
    Tumbo* tumbo = Player();
    ASSERT_TRUE(SitsDown(game, *tumbo));
    const auto at = [&](int32_t tracker) { return tumbo->GetJointTracker(tracker).GetPosition(); };
    // Where it faces on its seat: from the hips towards its knees.
    const QMP::Vector3 hips0 = at(Tumbo::kTrackerHip);
    const QMP::Vector3 knees = (at(Tumbo::kTrackerLeftKnee) + at(Tumbo::kTrackerRightKnee)) * 0.5f;
    const float facingLength = std::hypot(knees.x - hips0.x, knees.z - hips0.z);
    ASSERT_GT(facingLength, 0.02f);
    const float facing[2] = {(knees.x - hips0.x) / facingLength, (knees.z - hips0.z) / facingLength};

    // Seated for as long as the meditation lasts, and once settled (two
    // seconds on) the hips still. The seat ends where the Tumbo leaves its
    // seated pose or its hips lift off the seat to stand up.
    // As it floats off its seat its palms come together before its chest,
    // from its hands resting by its sides as it sat down.
    QMP::Vector3 settled;
    float drift = 0.0f;
    float highest = 0.0f;
    const auto handsApart = [&] {
        const QMP::Vector3 left = at(Tumbo::kTrackerLeftHandAttachment), right = at(Tumbo::kTrackerRightHandAttachment);
        return std::hypot(left.x - right.x, left.y - right.y, left.z - right.z);
    };
    const float handsSeated = handsApart();
    float handsNearest = handsSeated;
    int seated = 0;
    for (; seated < 20 * 60 && Seated(SeatOf(*tumbo)); ++seated) {
        const QMP::Vector3 hip = at(Tumbo::kTrackerHip);
        handsNearest = std::min(handsNearest, handsApart());
        if (seated > 2 * 60 && hip.y > settled.y + 0.03f)
            break;
        highest = std::max(highest, hip.y);
        if (seated == 2 * 60)
            settled = hip;
        if (seated > 2 * 60)
            drift = std::max(drift, std::hypot(hip.x - settled.x, hip.y - settled.y, hip.z - settled.z));
        if (seated % 60 == 0)
            std::printf("  %2d s: hips at (%.2f, %.2f, %.2f), %s\n", seated / 60, double(hip.x), double(hip.y),
                        double(hip.z), Describe(SeatOf(*tumbo)).c_str());
        platform::shell::Point shown;
        ASSERT_TRUE(game.Shows(hip, &shown));
        EXPECT_TRUE(game.OnScreen(shown)) << "the hips out of view at " << shown.x << "," << shown.y;
        game.Driver().Step(1);
    }
    std::printf("seated for %.1f s, the hips moving %.3f m at most; then %s\n", double(seated) / 60.0,
                double(drift), Describe(SeatOf(*tumbo)).c_str());
    std::printf("the hands %.2f m apart as it sat down, %.2f m at the nearest\n", double(handsSeated),
                double(handsNearest));
    EXPECT_LT(seated, 20 * 60) << "it never got up";
    EXPECT_GT(handsSeated, 0.25f) << "the hands did not rest by the sides";
    EXPECT_LT(drift, 0.05f) << "the hips did not keep still";

    // Then on its feet again within ten seconds, by the way of the fall when
    // it fell: over on its back (tilted far over, the head behind the hips
    // where it faced, the hips down on the floor) before it gets up.
    float over = 0.0f, behind = 0.0f, lowest = 1.0f, rise = 0.0f;
    float previous = at(Tumbo::kTrackerHip).y;
    int up = 0;
    for (int i = 0; i < 10 * 60 && up < 30; ++i) {
        game.Driver().Step(1);
        const QMP::Vector3 hip = at(Tumbo::kTrackerHip);
        const QMP::Vector3 head = at(Tumbo::kTrackerHeadTop);
        highest = std::max(highest, hip.y);
        rise = std::max(rise, hip.y - previous);
        previous = hip.y;
        if (up == 0)
            lowest = std::min(lowest, hip.y);
        const float tilt = tavtest::TiltDegrees(*tumbo);
        if (tilt > over) {
            over = tilt;
            behind = -((head.x - hip.x) * facing[0] + (head.z - hip.z) * facing[1]);
        }
        up = tavtest::StandsUpright(*tumbo) ? up + 1 : 0;
    }
    std::printf("after the seat: tilted %.0f deg at most, the head %.2f m behind the hips then; the hips %.2f-%.2f m "
                "up, rising %.3f m at most in a refresh\n",
                double(over), double(behind), double(lowest), double(highest), double(rise));
    EXPECT_GE(up, 30) << "it did not stand up after: " << Describe(SeatOf(*tumbo));
    EXPECT_LT(highest, 0.55f) << "the Tumbo was thrown up off the floor";
    if (seated <= 4 * 60) {
        SCOPED_TRACE("the meditation ended almost at once: only its own fall ends it early");
        EXPECT_GT(over, 60.0f);
        EXPECT_GT(behind, 0.15f);
        EXPECT_LT(lowest, 0.2f);
    }
    if (over < 45.0f) {
        SCOPED_TRACE("the meditation ended in its stand-up");
        EXPECT_GT(seated, 14 * 60) << "the seat ended early without the meditation's fall";
        EXPECT_LT(rise, 0.03f) << "the hips jumped up off the seat";
    }
    // The palms meet over the float's first rise and sway: up over the
    // meditation's first 15 % of its time, then half way down and up again
    // over the first quarter of the next 70 % (its height curve). The seat
    // counts from before the float starts, so a seat that lasts that long
    // saw it. The meditation's own fall may come sooner, as soon as the
    // float is up (some 2.1 s in), before the hands have come together (at
    // the float's first top they are still 0.2 m or more apart).
    const int floatSwayed = static_cast<int>((0.15f + 0.25f * 0.7f) * Routine_Meditate::kTime * 60.0f);
    if (seated > floatSwayed) {
        EXPECT_LT(handsNearest, 0.1f) << "the palms never came together";
    }
}

} // namespace mapgame
