// The quests panel, the experience bar and the story screens in the whole
// program, headless, with touches injected (the screen is 1024 x 768
// pixels, so the canvas's stage and the screen share their coordinates).

#include "GLContext.h"
#include "HeadlessDriver.h"
#include "CanvasGame.h"
#include "HeadlessGame.h"

#include "Camera/Camera.h"
#include "CameraManager.h"
#include "CameraUtilities.h"
#include "DynamicObject/DynamicObject.h"
#include "FlowEvents.h"
#include "FlowManager.h"
#include "GameFlags.h"
#include "GameStates.h"
#include "Currency/CurrencyManager.h"
#include "Progression.h"
#include "Quests/Quest.h"
#include "Quests/QuestTerm.h"
#include "Timer/GameTime.h"
#include "Quests/QuestManager.h"
#include "TavFlashManager.h"
#include "TavScaleform.h"
#include "UICanvas.h"

#include "platform/flashui/Movie.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>

namespace questgame {

using platform::flashui::Value;

class QuestGame : public tavtest::CanvasGame {
public:
    QuestGame() { Start(); }
};

TEST(QuestScreensGameTest, TheExperienceBarFollowsTheProfileAndTheQuestsButtonOpensTheTerm)
{
    QuestGame game;
    ASSERT_TRUE(game.StepUntilHas("_root.xp_menu"));
    game.Driver().Step(4);
    // A returning player's bar: the experience gained towards the next
    // level, as a share of the bar's track (x 12 + 60 to 12 + 380, y 136 + 14
    // to 136 + 38 on the stage).
    const int32_t level = Progression::GetLevel();
    ASSERT_LT(static_cast<size_t>(level), Progression::LevelTable().size());
    const int32_t threshold = Progression::LevelTable()[static_cast<size_t>(level)];
    const int32_t xp = Progression::GetXp();
    ASSERT_GT(xp, 0);
    ASSERT_GT(threshold - xp, 1) << "the saved player is about to level up";
    const double before = game.Get("_root.xp_menu.bar.fill._xscale").GetNumber();
    EXPECT_NEAR(before, 100.0 * xp / threshold, 0.01);
    EXPECT_EQ(game.Pixel(76, 160), 0x60D040u);  // the bar's start: filled
    // Half the way to the next level: the fill grows over the track between
    // the two shares.
    const int32_t gained = (threshold - xp) / 2;
    const int between = 72 + static_cast<int>(320.0 * (xp + gained / 2.0) / threshold);
    EXPECT_EQ(game.Pixel(between, 160), 0x303840u);  // the empty track
    Progression::AddXp(gained, 0, 0);
    game.Driver().Step(4);
    EXPECT_EQ(Progression::GetLevel(), level);
    const double after = game.Get("_root.xp_menu.bar.fill._xscale").GetNumber();
    EXPECT_NEAR(after, 100.0 * (xp + gained) / threshold, 0.01);
    EXPECT_EQ(game.Pixel(between, 160), 0x60D040u);  // now filled
    EXPECT_EQ(game.Text("_root.xp_menu.bar.amount.text").rfind(std::to_string(Progression::GetXp()) + " / ", 0), 0u)
        << game.Text("_root.xp_menu.bar.amount.text");

    ASSERT_TRUE(game.StepUntilHas("_root.quests"));
    EXPECT_FALSE(game.Visible("_root.quests.panel"));
    game.Driver().Step(2);
    EXPECT_TRUE(game.Visible("_root.quests"));
    game.Tap(966, 162);  // the main menu's quests button
    ASSERT_TRUE(game.Visible("_root.quests.panel"));
    // The term the saved player had reached at the walk-through's end.
    EXPECT_EQ(game.Text("_root.quests.panel.title.text"), "Growing up");
    EXPECT_TRUE(game.Visible("_root.quests.panel.task0"));
    EXPECT_EQ(game.Pixel(166, 300), 0xB09060u);  // the panel's frame
    // The menu opened: the quest line runs on.
    EXPECT_FALSE(QuestManager::GetHold());
    game.Tap(162 + 652, 60 + 42);  // its close button
    EXPECT_FALSE(game.Visible("_root.quests.panel"));
}

// The quests panel names who gave the term beside its title: the name's
// words stand clear of the panel's close button (x 162 + 630 on), with a
// gap of ten pixels at least, where they ran into it.
TEST(QuestScreensGameTest, TheTermsGiverStandsClearOfTheQuestsCloseButton)
{
    QuestGame game;
    ASSERT_TRUE(game.StepUntilHas("_root.quests"));
    game.Driver().Step(2);
    game.StepUntilInputOpen();
    game.Tap(966, 162);  // the main menu's quests button
    game.Driver().Step(4);
    ASSERT_TRUE(game.Visible("_root.quests.panel"));
    EXPECT_EQ(game.Words("_root.quests.panel.giver.text"), "The mentor");
    // The name's light gold on the panel's dark blue, on the rows of its
    // line (y 60 + 28 to 60 + 58), left of the button.
    const int button = 162 + 630;
    int first = -1;
    int last = -1;
    platform::gl::PixelImage picture;
    ASSERT_TRUE(tavtest::ReadPicture(picture));
    for (int x = 162 + 400; x < button; ++x) {
        for (int y = 60 + 28; y < 60 + 58; ++y) {
            const uint32_t abgr = picture.PixelAt(x, y);
            const int r = static_cast<int>(abgr & 0xFF), g = static_cast<int>((abgr >> 8) & 0xFF),
                      b = static_cast<int>((abgr >> 16) & 0xFF);
            if (r > 150 && g > 120 && r > b + 40) {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
        }
    }
    ASSERT_GE(first, 0) << "the giver's name does not show";
    EXPECT_LE(last, button - 10) << "the name runs from x " << first << " to " << last;
}

// A stage point's place on the screen: the clips' own places added up (the
// screen and the stage share their coordinates here).
double StageAt(tavtest::CanvasGame& game, const std::string& path, const char* axis)
{
    double at = 0.0;
    std::string clip;
    for (size_t from = 0;;) {
        const size_t dot = path.find('.', from);
        clip = path.substr(0, dot);
        if (clip != "_root")
            at += game.Get(clip + axis).GetNumber();
        if (dot == std::string::npos)
            return at;
        from = dot + 1;
    }
}

TEST(QuestScreensGameTest, TheMentorsHelpShowsTheGemItCosts)
{
    // A new player, from an empty data folder, follows the mentor's words
    // (each one's OK) until the first term's task offers the mentor's help
    // for gems: the price is the amount beside the gem the balance shows.
    tavtest::CanvasGame game({.pixelWidth = 1024, .pixelHeight = 768, .firstRun = true});
    game.Start();
    auto helpShown = [&] {
        if (!game.Has("_root.quests") || !game.Visible("_root.quests") || !game.Visible("_root.quests.panel"))
            return std::string();
        for (int n = 0; n < 4; ++n) {
            const std::string row = "_root.quests.panel.task" + std::to_string(n);
            if (game.Visible(row) && game.Visible(row + ".btn_help") && game.Visible(row + ".btn_help.gem"))
                return row + ".btn_help";
        }
        return std::string();
    };
    std::string help;
    for (int i = 0; i < 120 * 60 && (help = helpShown()).empty(); ++i) {
        game.Driver().Step(1);
        if (game.Has("_root.quests") && game.Visible("_root.quests.intro") && UICanvas::GetInputDisableTime() <= 0)
            game.Tap(742 + 60, 324 + 20);  // the words' OK
    }
    EXPECT_EQ(game.Text("_root.quests.panel.title.text"), "Getting to know Tumbo");
    ASSERT_FALSE(help.empty()) << "no task offers the mentor's help for gems";
    EXPECT_EQ(game.Text(help + ".label.text"), "2");
    game.Driver().Step(2);

    const int left = static_cast<int>(StageAt(game, help + ".gem", "._x"));
    const int top = static_cast<int>(StageAt(game, help + ".gem", "._y"));
    const int size = static_cast<int>(game.Get(help + ".gem._width").GetNumber());
    ASSERT_GE(size, 10) << "the gem is too small to read";
    platform::gl::PixelImage picture;
    ASSERT_TRUE(tavtest::ReadPicture(picture));
    auto rgb = [&](int x, int y) {
        const uint32_t abgr = picture.PixelAt(x, y);
        return std::array<int, 3>{static_cast<int>(abgr & 0xFF), static_cast<int>((abgr >> 8) & 0xFF),
                                  static_cast<int>((abgr >> 16) & 0xFF)};
    };
    // A cut stone, not a square: the button's blue face shows at the box's
    // top corners beside the crown, and the stone has its light facet and
    // its shaded one besides its own cyan.
    for (const auto& [x, y] : {std::pair{left + 1, top + 1}, std::pair{left + size - 2, top + 1}}) {
        const auto c = rgb(x, y);
        EXPECT_LT(std::abs(c[0] - 0x3A) + std::abs(c[1] - 0x7B) + std::abs(c[2] - 0xD5), 40)
            << "the corner " << x << "," << y << " shows " << c[0] << "," << c[1] << "," << c[2];
    }
    int light = 0, shade = 0, cyan = 0;
    for (int y = top; y < top + size; ++y)
        for (int x = left; x < left + size; ++x) {
            const auto c = rgb(x, y);
            if (c[0] > 0x90 && c[1] > 0xE0 && c[2] > 0xF0)
                ++light;
            else if (c[0] < 0x38 && c[1] > 0x90 && c[1] < 0xB8 && c[2] > 0xB8)
                ++shade;
            else if (std::abs(c[0] - 0x40) < 16 && std::abs(c[1] - 0xD0) < 16 && std::abs(c[2] - 0xF0) < 16)
                ++cyan;
        }
    EXPECT_GT(light, 2);
    EXPECT_GT(shade, 2);
    EXPECT_GT(cyan, size * size / 5);
    EXPECT_LT(cyan, size * size * 3 / 4);
}

TEST(QuestScreensGameTest, ACutsceneHoldsTheWorldUntilItsDelayedOkIsTapped)
{
    QuestGame game;
    // The story's introduction as a player opens it: a tap on the polaroid
    // on the back wall, on its picture.
    const DynamicObject* polaroid = DynamicObject::FindBySpecName("ST_Polaroid");
    ASSERT_NE(polaroid, nullptr);
    float root[4];
    polaroid->GetRootPosition(root);
    platform::shell::Point at;
    ASSERT_TRUE(tavtest::ScreenPixel(QMP::Vector3(root[0], root[1] + 1.5f, root[2] + 0.05f), 1024, 768, &at));
    ASSERT_TRUE(at.x > 0.0f && at.x < 1024.0f && at.y > 0.0f && at.y < 768.0f) << at.x << "," << at.y;
    game.StepUntilInputOpen();
    game.Tap(at.x, at.y);
    ASSERT_TRUE(game.StepUntilHas("_root.scr_cutscene"));
    EXPECT_TRUE(GameFlags::IsWorldPaused());
    EXPECT_TRUE(GameFlags::IsTouchBlocked());
    EXPECT_EQ(game.Pixel(165, 300), 0x3A2C1Cu);  // its frame, over the backdrop
    EXPECT_FALSE(game.Visible("_root.scr_cutscene.btn_ok"));  // a first story: the button waits
    int steps = 0;
    while (!game.Visible("_root.scr_cutscene.btn_ok") && steps < 3000) {
        game.Driver().Step(1);
        ++steps;
    }
    ASSERT_TRUE(game.Visible("_root.scr_cutscene.btn_ok"));
    EXPECT_GT(steps, 100);
    game.Tap(512, 670);
    game.Driver().Step(4);
    EXPECT_FALSE(game.Has("_root.scr_cutscene"));
    EXPECT_FALSE(GameFlags::IsWorldPaused());
    EXPECT_FALSE(GameFlags::IsTouchBlocked());
}

// The cave's picture after the last term: its banner over its frame, the
// world held while it shows; its OK closes it. (The first term's rest, which
// a player reaches in the first run, is that run's test.)
TEST(QuestScreensGameTest, ThePictureShowsAndItsOkClosesIt)
{
    QuestGame game;
    FlowManager::PushEvent(FlowEvents::CreatePictureEvent(TavStringT("picturecave")));
    game.Driver().Step(8);
    ASSERT_TRUE(game.StepUntilHas("_root.scr_story"));
    EXPECT_EQ(game.Text("_root.scr_story.banner.label.text"), "Coming soon");
    EXPECT_TRUE(GameFlags::IsWorldPaused());
    EXPECT_EQ(game.Pixel(216, 300), 0x6A4A28u);  // its frame
    game.Tap(512, 670);
    game.Driver().Step(4);
    EXPECT_FALSE(game.Has("_root.scr_story"));
    EXPECT_FALSE(GameFlags::IsWorldPaused());
}


int64_t g_questClock = 0;

bool IsComplete(const char* id)
{
    const std::vector<Quest*>& done = QuestManager::CompleteList();
    const std::vector<Quest*>& resolved = QuestManager::ResolvedList();
    const auto named = [id](const Quest* q) { return q->HasId(id); };
    return std::any_of(done.begin(), done.end(), named) || std::any_of(resolved.begin(), resolved.end(), named);
}

// The third term asks for a minute of play, a tap on the belt poster,
// level 2 and 100 coins gained: all four are met in the running game.
TEST(QuestScreensGameTest, TheThirdTermsWaitLevelAndCoinsAreMetInTheRunningGame)
{
    QuestGame game;
    // The game's clock from here on (the game's launch puts back the
    // device's).
    g_questClock = static_cast<int64_t>(std::time(nullptr));
    GameTime::SetClock([] { return g_questClock; });
    // The walked-through player is in the third term already.
    ASSERT_NE(QuestManager::GetCurrentTerm(), nullptr);
    ASSERT_STREQ(QuestManager::GetCurrentTerm()->GetName().CStr(), "Term3");
    // The term's quests come one at a time: each is met in the game, then
    // collected, and the next one starts.
    struct Step {
        const char* quest;
        std::function<void()> meet;
        // Whether the quests before it have met it already (their rewards'
        // experience can reach level 2).
        bool (*metBefore)() = nullptr;
    };
    const Step steps[] = {
        {"QuestPatience", [] { g_questClock += 61; }},
        // A tap on the belt poster on the back wall, where the camera shows
        // it (the Quests screen's task turns the view to it).
        {"QuestTapPoster",
         [&game] {
             const DynamicObject* poster = DynamicObject::FindBySpecName("ST_MentorPoster");
             ASSERT_NE(poster, nullptr);
             float min[3];
             float max[3];
             poster->GetWorldBounds(min, max);
             Vector4 pixels;
             ASSERT_TRUE(CameraUtilities::WorldToScreenPixels(
                 CameraManager::GetRegistry().mainCamera,
                 Vector4((min[0] + max[0]) * 0.5f, (min[1] + max[1]) * 0.5f, max[2], 1.0f), 1024.0f, 768.0f, &pixels));
             ASSERT_TRUE(pixels.x > 0.0f && pixels.x < 1024.0f && pixels.y > 0.0f && pixels.y < 768.0f)
                 << pixels.x << "," << pixels.y;
             game.Tap(pixels.x, pixels.y);
             // The belts it shows, closed with their OK.
             ASSERT_TRUE(game.StepUntilHas("_root.scr_belt_progress.panel.title.text"));
             ASSERT_TRUE(game.CloseTheBelts());
         }},
        {"QuestLevelTwo",
         [] {
             while (Progression::GetLevel() < 2)
                 Progression::AddXp(50, 0, 0);
         },
         [] { return Progression::GetLevel() >= 2; }},
        {"QuestEarnCoins", [] { CurrencyManager::AddCoins(100, CurrencyManager::kSourceReward); }},
    };
    int64_t lastCompletion = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.quest);
        Quest* quest = QuestManager::FindQuest(step.quest);
        ASSERT_NE(quest, nullptr);
        const auto isActive = [quest] {
            const std::vector<Quest*>& active = QuestManager::ActiveList();
            return std::find(active.begin(), active.end(), quest) != active.end();
        };
        for (int i = 0; i < 600 && !isActive(); ++i)
            game.Driver().Step(1);
        ASSERT_TRUE(isActive());
        game.Driver().Step(10);
        EXPECT_EQ(IsComplete(step.quest), step.metBefore && step.metBefore()) << "not met before the game meets it";
        step.meet();
        for (int i = 0; i < 300 && !IsComplete(step.quest); ++i)
            game.Driver().Step(1);
        ASSERT_TRUE(IsComplete(step.quest));
        lastCompletion = g_questClock;
        QuestManager::ResolveQuest(quest);
    }
    // The profile the program saves as it ends carries when the last quest
    // was completed.
    g_questClock += 30;
    game.Driver().Step(2);
    game.Stop();
    GameTime::SetClock(nullptr);
    std::ifstream in(game.Folder() / "data/Documents/TavSvcsData/1/Game/Profile/Tumbo.profile", std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::smatch match;
    ASSERT_TRUE(std::regex_search(saved, match, std::regex("\"quest_last_complete_time\":([0-9]+)")));
    EXPECT_EQ(std::stoll(match[1].str()), lastCompletion);
}

} // namespace questgame
