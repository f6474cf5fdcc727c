// The quests panel, the experience bar and the story screens in the whole
// program, headless, with touches injected (the screen is 1024 x 768
// pixels, so the canvas's stage and the screen share their coordinates).

#include "GLContext.h"
#include "HeadlessDriver.h"
#include "HeadlessGame.h"
#include "StandInGame.h"

#include "FlowEvents.h"
#include "FlowManager.h"
#include "GameFlags.h"
#include "GameStates.h"
#include "Progression.h"
#include "Quests/QuestManager.h"
#include "Tutorial/TutorialManager.h"
#include "TavFlashManager.h"
#include "TavScaleform.h"
#include "UICanvas.h"

#include "platform/flashui/Movie.h"

#include <gtest/gtest.h>

#include <string>

namespace questgame {

using platform::flashui::Value;

class QuestGame {
public:
    QuestGame() : m_game({.pixelWidth = 1024, .pixelHeight = 768})
    {
        standin::ShowUI(true);
        m_game.Launch();
        for (int i = 0; i < 3000 && GameStates::GetCurrentState() != GameStates::kMainGame; ++i)
            Driver().Step(1);
        Driver().Step(8);
    }
    ~QuestGame() { m_game.App().Terminate(); }

    platform::shell::HeadlessDriver& Driver() { return m_game.Driver(); }
    platform::flashui::Movie* Canvas()
    {
        TavFlashManagerMovie* canvas = UICanvas::GetCanvasMovie();
        return canvas && canvas->GetInstance() ? canvas->GetInstance()->GetKitMovie() : nullptr;
    }
    bool Has(const char* path) { return Canvas() && Canvas()->GetVariable(path, nullptr); }
    Value Get(const std::string& path)
    {
        Value v;
        if (Canvas())
            Canvas()->GetVariable(path, &v);
        return v;
    }
    std::string Text(const std::string& path)
    {
        Value v = Get(path);
        return v.IsString() ? v.GetString() : std::string("(none)");
    }
    bool Visible(const std::string& path) { return Get(path + "._visible").GetBool(); }
    void Tap(float x, float y)
    {
        Driver().TouchBegan(m_finger, {x, y});
        Driver().Step(2);
        Driver().TouchEnded(m_finger++);
        Driver().Step(6);
    }
    uint32_t Pixel(int x, int y)
    {
        platform::gl::PixelImage image;
        EXPECT_TRUE(platform::gl::Context::Current()->ReadDrawablePixels(image));
        const uint32_t abgr = image.PixelAt(x, y);
        return ((abgr & 0xFF) << 16) | (abgr & 0xFF00) | ((abgr >> 16) & 0xFF);
    }

private:
    tavtest::HeadlessGame m_game;
    uint64_t m_finger = 1;
};

TEST(QuestScreensGameTest, TheExperienceBarFollowsTheProfileAndTheQuestsButtonOpensTheTerm)
{
    QuestGame game;
    ASSERT_TRUE(game.Has("_root.xp_menu"));
    TutorialManager::SetXPBarHidden(false, true);
    game.Driver().Step(4);
    const double before = game.Get("_root.xp_menu.bar.fill._xscale").GetNumber();
    // The bar's start (x 12 + 60, y 136 + 14 on the stage): the empty track.
    EXPECT_EQ(game.Pixel(76, 160), 0x303840u);
    Progression::AddXp(40, 0, 0);
    game.Driver().Step(4);
    const double after = game.Get("_root.xp_menu.bar.fill._xscale").GetNumber();
    EXPECT_GT(after, before);
    EXPECT_EQ(game.Pixel(76, 160), 0x60D040u);  // now filled
    EXPECT_EQ(game.Text("_root.xp_menu.bar.amount.text").rfind(std::to_string(Progression::GetXp()) + " / ", 0), 0u)
        << game.Text("_root.xp_menu.bar.amount.text");

    ASSERT_TRUE(game.Has("_root.quests"));
    EXPECT_FALSE(game.Visible("_root.quests.panel"));
    // The first-run tutorial keeps the quests hidden until it lets them show.
    TutorialManager::SetQuestButtonHidden(false);
    game.Driver().Step(2);
    EXPECT_TRUE(game.Visible("_root.quests"));
    game.Tap(966, 162);  // the main menu's quests button
    ASSERT_TRUE(game.Visible("_root.quests.panel"));
    EXPECT_EQ(game.Text("_root.quests.panel.title.text"), "Getting to know Tumbo");
    EXPECT_TRUE(game.Visible("_root.quests.panel.task0"));
    EXPECT_EQ(game.Pixel(166, 300), 0xB09060u);  // the panel's frame
    // The menu opened: the quest line runs on.
    EXPECT_FALSE(QuestManager::GetHold());
    game.Tap(162 + 652, 60 + 42);  // its close button
    EXPECT_FALSE(game.Visible("_root.quests.panel"));
}

TEST(QuestScreensGameTest, ACutsceneHoldsTheWorldUntilItsDelayedOkIsTapped)
{
    QuestGame game;
    FlowManager::PushEvent(FlowEvents::CreateCutsceneEvent(TavStringT("storyintro")));
    game.Driver().Step(8);
    ASSERT_TRUE(game.Has("_root.scr_cutscene"));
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

TEST(QuestScreensGameTest, ThePauseAndThePictureShowAndTheirOkClosesThem)
{
    QuestGame game;
    QuestManager::SetRemainingPauseTime(125.7f);
    FlowManager::PushEvent(FlowEvents::CreateQuestPauseEvent());
    game.Driver().Step(8);
    ASSERT_TRUE(game.Has("_root.scr_questPause"));
    EXPECT_EQ(game.Text("_root.scr_questPause.time.text").substr(0, 3), "2:0");
    EXPECT_EQ(game.Pixel(236, 300), 0xB09060u);  // its frame
    game.Tap(642, 510);  // OK
    game.Driver().Step(4);
    EXPECT_FALSE(game.Has("_root.scr_questPause"));
    EXPECT_GT(QuestManager::GetRemainingPauseTime(), 100.0f);  // OK only closes
    QuestManager::SetRemainingPauseTime(0.0f);

    FlowManager::PushEvent(FlowEvents::CreatePictureEvent(TavStringT("picturecave")));
    game.Driver().Step(8);
    ASSERT_TRUE(game.Has("_root.scr_story"));
    EXPECT_EQ(game.Text("_root.scr_story.banner.label.text"), "Coming soon");
    EXPECT_TRUE(GameFlags::IsWorldPaused());
    EXPECT_EQ(game.Pixel(216, 300), 0x6A4A28u);  // its frame
    game.Tap(512, 670);
    game.Driver().Step(4);
    EXPECT_FALSE(game.Has("_root.scr_story"));
    EXPECT_FALSE(GameFlags::IsWorldPaused());
}

} // namespace questgame
