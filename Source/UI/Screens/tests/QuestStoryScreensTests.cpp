// The cut-scene, story picture, quest pause and quest-complete popup on the
// shipped canvas with recording movies: their data, their buttons, when
// their flow events count as finished, and that the world is held exactly
// while they are up.

#include "ScreenTestKit.h"

#include "GameEvents.h"
#include "GameFlags.h"
#include "QuietRecordGame.h"
#include "IconForFlash.h"
#include "QuestProgress.h"
#include "ScreenCutscene.h"
#include "ScreenPicture.h"
#include "ScreenPopup.h"
#include "ScreenQuestPause.h"
#include "ScreenQuestPopup.h"
#include "UserProfile.h"

#include "TavDictionary.h"

#include <string>
#include <vector>

// Named: the test files are built as one unit.
namespace storytest {

using namespace screentest;

// Plays each story screen through its own class and checks what its movie is sent and what its
// buttons do. Showing and unloading take effect on Advance, so many checks come in pairs, one
// before the frame and one after it. The level, pause time, gems and price are globals that the
// game doubles read when asked, which lets a test change them while a screen is up. They outlive a
// test, so SetUp puts them back, and TearDown clears the listeners and flags that the tests share.
std::vector<std::string> g_events;

// Writes an event as its id with the values in brackets, strings as they are and booleans as 1 or
// 0, for example 92(term2,1). A value of another type adds its comma but no text, so the positions
// of the others can still be read.
void HearEvent(int32_t id, GameEventValue* const* values, int32_t count)
{
    std::string text = std::to_string(id) + "(";
    for (int32_t i = 0; i < count; ++i) {
        if (i)
            text += ",";
        if (auto* s = dynamic_cast<GameEventString*>(values[i]))
            text += s->value.CStr();
        else if (auto* b = dynamic_cast<GameEventBool*>(values[i]))
            text += b->value ? "1" : "0";
    }
    g_events.push_back(text + ")");
}

const GameEvents::Listener kListeners[] = {{HearEvent, nullptr, false}};

// Read each time the level is asked for, so a change takes effect with the next question.
const char* g_level = "Dojo";

// The quest line and balances the pause screen reads.
float g_pause = 0.0f;
int32_t g_gems = 0;
int32_t g_costPerSecond = 0;

// The second term's pause over the globals above.
class PauseLine final : public ScreenQuestPause::QuestLine {
public:
    float PauseTime() const override { return g_pause; }
    void SetPauseTime(float seconds) override { g_pause = seconds; }
    const char* TermName() const override { return "term2"; }
    const char* PauseCharacter() const override { return ""; }
    const char* PauseMessage() const override { return "TXT_WAIT"; }
    // A plain product, so 125 seconds at 2 gems a second cost 250. The price per second is 0 until
    // a test sets it.
    int32_t GemCostForWait(int32_t seconds) const override { return seconds * g_costPerSecond; }
    int32_t Gems() const override { return g_gems; }
    void SpendGems(int32_t amount) override { g_gems -= amount; }
};

// The profile's game whose current level is the test's.
class LevelGame final : public QuietRecordGame {
public:
    const char* CurrentLevelName() override { return g_level; }
};

class StoryScreensTest : public ScreensTest {
protected:
    void SetUp() override
    {
        ScreensTest::SetUp();
        for (const char* file : {"common/cutscene.gfx", "common/story_image.gfx", "screens/scr_questpopup.gfx"})
            Movie(file, {});
        // The pause movie is given the two functions whose calls the tests read back through
        // Calls.
        Movie("quest/quests_pause.gfx", {"UpdateTime", "HideMe"});
        g_events.clear();
        GameEvents::SetListeners(kListeners);
        // The profile made again with the game whose level is the test's.
        ProfileManager::Deinitialise();
        // The records have to be handed over after the old profile is gone, or the level would
        // still come from the game that was set before.
        ProfileManager::Initialise({&m_records});
        g_level = "Dojo";
        // Three icons and none for picturesuit, which lets the picture test reach the fallback to
        // the door.
        TavDictionary& icons = IconForFlash::GetDictionary();
        icons.AddStringUtf8(icons.GetRoot(), "storyintro", "images/storyintro.tga");
        icons.AddStringUtf8(icons.GetRoot(), "picturedoor", "images/picturedoor.tga");
        icons.AddStringUtf8(icons.GetRoot(), "picturecave", "images/picturecave.tga");
        g_pause = 0.0f;
        g_gems = 0;
        g_costPerSecond = 0;
        ScreenServices().questPause = &m_pauseLine;
        ScreenServices().popupStock = &m_stock;
        standins::SetRecording(true);
    }
    void TearDown() override
    {
        IconForFlash::Deinitialise();
        GameEvents::SetListeners({});
        // A test may end with the world still held; without the reset the next one would start
        // paused.
        GameFlags::Reset();
        ScreensTest::TearDown();
    }
    static QuestProgress& Progress() { return *ProfileManager::GetProfile()->questProgress; }
    // Runs one frame after the call, so that work left for the next frame is done on return. Tests
    // that look at the state before that frame use Call directly.
    void Press(const char* clip, const char* name = "ButtonClicked")
    {
        Call(clip, name);
        Advance();
    }
    // True only while both flags are set, so false says no more than that at least one is off. The
    // cut-scene tests check each flag where both have to be off.
    bool WorldHeld() const { return GameFlags::IsWorldPaused() && GameFlags::IsTouchBlocked(); }
    PauseLine m_pauseLine;
    RecordingStock m_stock;
    LevelGame m_records;
};

// ---- Cut-scene ----

TEST_F(StoryScreensTest, AFirstStoryDelaysItsButtonAndItsOkSavesTheSeenFlagOnce)
{
    Start();
    // The button delay and the save depend on this flag, so the test is pointless if the story
    // already counts as seen.
    ASSERT_FALSE(Progress().seenStoryPopup);
    Find<ScreenCutscene>().StartCutscene(TavStringT("storyintro"));
    // The cut-scene holds the world from the request on, before its screen has loaded.
    EXPECT_TRUE(WorldHeld());
    Advance();
    g_level = "Beach";  // the level current when the movie asks
    EXPECT_EQ(Data("scr_cutscene"), "{pShowCloseButton:false,pLocation:\"Beach\",pImage:\"images/storyintro.tga\","
                                    "pButton1Text:\"TXT_OK\",pButtonsDelay:10}");
    // OK frees the world and saves while the screen is still loaded. Unloading it is a separate
    // step, which the test takes itself.
    Press("scr_cutscene");
    EXPECT_FALSE(GameFlags::IsWorldPaused());
    EXPECT_FALSE(GameFlags::IsTouchBlocked());
    EXPECT_TRUE(Progress().seenStoryPopup);
    EXPECT_EQ(standins::Count("ProfileSync::RequestSave"), 1u);

    // The next story has no delay, and its OK saves nothing more.
    UICanvas::UnloadScreen("scr_cutscene");
    Advance();
    Find<ScreenCutscene>().StartCutscene(TavStringT("storyintro"));
    Advance();
    EXPECT_EQ(Data("scr_cutscene"), "{pShowCloseButton:false,pLocation:\"Beach\",pImage:\"images/storyintro.tga\","
                                    "pButton1Text:\"TXT_OK\"}");
    Press("scr_cutscene");
    // The count covers both stories, so 1 means that the second OK added no save.
    EXPECT_EQ(standins::Count("ProfileSync::RequestSave"), 1u);
}

TEST_F(StoryScreensTest, TheCutsceneEventWaitsForItsScreenToShowAndClose)
{
    Start();
    Find<ScreenCutscene>().StartCutscene(TavStringT("storyintro"));
    // A screen that has not loaded yet must not be taken for one that has closed, or the event
    // would end before the story was seen.
    EXPECT_FALSE(Find<ScreenCutscene>().IsCutsceneFinished()); // not even loaded yet
    Advance();
    EXPECT_FALSE(Find<ScreenCutscene>().IsCutsceneFinished());
    Press("scr_cutscene");
    EXPECT_FALSE(Find<ScreenCutscene>().IsCutsceneFinished()); // OK pressed, still up
    UICanvas::UnloadScreen("scr_cutscene");
    Advance();
    EXPECT_TRUE(Find<ScreenCutscene>().IsCutsceneFinished());
}

TEST_F(StoryScreensTest, ACutsceneTheCanvasCannotLoadFinishesAndHoldsNothing)
{
    // Without a screen there is no OK to press, so a held world would stay held and an unfinished
    // event would block its flow.
    ScreenCutscene cutscene; // no canvas
    cutscene.StartCutscene(TavStringT("storyintro"));
    EXPECT_TRUE(cutscene.IsCutsceneFinished());
    EXPECT_FALSE(GameFlags::IsWorldPaused());
    EXPECT_FALSE(GameFlags::IsTouchBlocked());
}

// ---- Story picture ----

TEST_F(StoryScreensTest, ThePictureDataFollowsItsName)
{
    Start();
    struct Case {
        const char* picture;
        const char* expected;
    };
    // The text key is the picture's name in capitals after TXT_STORY_. The banner goes with
    // picturecave alone.
    const Case cases[] = {
        {"picturecave",
         "{storyBanner:\"TXT_COMING_SOON\",imagePath:\"images/picturecave.tga\",storyText:\"TXT_STORY_PICTURECAVE\"}"},
        {"storyintro", "{imagePath:\"images/storyintro.tga\",storyText:\"TXT_STORY_STORYINTRO\"}"},
        // No icon of its own: the door.
        {"picturesuit", "{imagePath:\"images/picturedoor.tga\",storyText:\"TXT_STORY_PICTURESUIT\"}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        Find<ScreenPicture>().StartPicture(TavStringT(c.picture));
        Advance();
        EXPECT_EQ(Data("scr_story"), c.expected);
        // The button closes the picture before the next row starts, since a picture is refused
        // while another is open.
        Press("scr_story");
        EXPECT_FALSE(Find<ScreenPicture>().IsOpen());
        EXPECT_TRUE(Find<ScreenPicture>().IsPictureFinished());
    }
}

TEST_F(StoryScreensTest, ThePictureHoldsTheWorldOnlyWhileItIsShown)
{
    Start();
    EXPECT_EQ(Data("scr_story"), "undefined");  // no picture: no screen
    Find<ScreenPicture>().StartPicture(TavStringT("picturecave"));
    // Unlike the cut-scene, a picture holds the world from the time it is loaded, not from the
    // request.
    EXPECT_FALSE(WorldHeld());                     // asked for, not loaded yet
    EXPECT_FALSE(Find<ScreenPicture>().IsPictureFinished());
    Advance();
    EXPECT_TRUE(WorldHeld());

    // A second picture while one is open: refused, and nothing more held.
    EXPECT_EQ(Find<ScreenPicture>().ShowPicture(TavStringT("picturesuit"), TavStringT("TXT_STORY_PICTURESUIT")), 0);
    standins::Clear();
    Find<ScreenPicture>().StartPicture(TavStringT("picturesuit"));
    Advance();

    // This one press has to free the world, even after two refused requests.
    Press("scr_story");
    EXPECT_FALSE(WorldHeld());
    EXPECT_TRUE(Find<ScreenPicture>().IsPictureFinished());
}

TEST_F(StoryScreensTest, APictureClosedWithoutItsButtonOrNeverLoadedLeavesTheNextFree)
{
    {
        ScreenPicture picture;
        // No canvas: refused, not open, the world untouched, the event done.
        picture.StartPicture(TavStringT("picturecave"));
        EXPECT_FALSE(picture.IsOpen());
        EXPECT_TRUE(picture.IsPictureFinished());
        EXPECT_FALSE(WorldHeld());
    }

    Start();
    Find<ScreenPicture>().StartPicture(TavStringT("picturecave"));
    Advance();
    ASSERT_TRUE(Find<ScreenPicture>().IsOpen());
    UICanvas::UnloadScreen("scr_story");  // closed from outside
    // No button was pressed here, so the screen has to notice its own unloading, let the world go
    // and drop its open state. The 1 below shows that the next picture is accepted.
    Advance();
    EXPECT_FALSE(Find<ScreenPicture>().IsOpen());
    EXPECT_FALSE(WorldHeld());
    EXPECT_EQ(Find<ScreenPicture>().ShowPicture(TavStringT("picturesuit"), TavStringT("TXT_STORY_PICTURESUIT")), 1);
}

// ---- Quest-complete popup ----

TEST_F(StoryScreensTest, TheQuestPopupSendsItsKindThenTextsOneToFour)
{
    Start();
    UICanvas::LoadScreen("scr_questpopup");
    Advance();
    // The list has its five entries even before a text is set, so a text's place never shifts.
    EXPECT_EQ(Data("scr_questpopup"), "[\"questComplete\",\"\",\"\",\"\",\"\"]");
    Press("scr_questpopup");
    const char* texts[] = {"TXT_1", "TXT_2", "TXT_3", "TXT_4"};
    for (int32_t i = 0; i < 4; ++i)
        Find<ScreenQuestPopup>().SetText(i, TavStringT(texts[i]));
    // Valid indices run from 0 to 3. Index 4 is ignored, and TXT_5 appears nowhere in the data.
    Find<ScreenQuestPopup>().SetText(4, TavStringT("TXT_5"));
    EXPECT_EQ(Data("scr_questpopup"), "[\"questComplete\",\"TXT_1\",\"TXT_2\",\"TXT_3\",\"TXT_4\"]");
    // The button asks nothing of the game: the popup still answers with
    // what it holds.
    Press("scr_questpopup");
    EXPECT_EQ(Data("scr_questpopup"), "[\"questComplete\",\"TXT_1\",\"TXT_2\",\"TXT_3\",\"TXT_4\"]");
}

// ---- Quest pause ----

TEST_F(StoryScreensTest, ThePauseShowsWholeSecondsAndHidesAtZero)
{
    Start();
    // The fraction is cut off before the price is worked out: 125.7 becomes 125, and 125 * 2 =
    // 250.
    g_pause = 125.7f;
    g_costPerSecond = 2;
    Find<ScreenQuestPause>().RequestShow();
    Advance();
    EXPECT_EQ(Data("scr_questPause"), "{pTitle:\"TXT_QUESTBLOCKPOPUP_TITLE\",pGiver:\"mentor\",pDesc:\"TXT_WAIT\","
                                      "pBuyDesc:\"TXT_QUESTPAUSE_SKIP\",pTime:125(int),pSkippable:true,"
                                      "pSkipCost:250(int),pSkipCurrency:\"gems\"}");
    ClearCalls();
    ScreenQuestPause::UpdateTime(&Find<ScreenQuestPause>());
    // Less than a second left counts as 0 whole seconds, so the movie is told to hide and is not
    // sent a time of 0.
    g_pause = 0.9f;
    ScreenQuestPause::UpdateTime(&Find<ScreenQuestPause>());
    ScreenQuestPause::UpdateTime(&Find<ScreenQuestPause>()); // left already: nothing more
    EXPECT_EQ(Calls(), "scr_questPause.UpdateTime(125);scr_questPause.HideMe();");
    EXPECT_FALSE(Find<ScreenQuestPause>().IsActive());
    EXPECT_EQ(Data("scr_questPause"), "undefined");
}

TEST_F(StoryScreensTest, SkippingThePause)
{
    // The price is 100 whole seconds * 2 = 200 gems. With 200 the skip goes through and leaves 0;
    // with 199 the gems and the pause stay as they were and one popup is queued. The screen hides
    // either way.
    struct Case {
        const char* name;
        int32_t gems;
        int32_t gemsAfter;
        float pauseAfter;
        std::vector<std::string> events;
        size_t popups;
    };
    const Case cases[] = {
        {"exactly the price", 200, 0, ScreenQuestPause::kSkippedPauseTime, {"92(term2,1)"}, 0},
        {"one gem short", 199, 199, 100.5f, {}, 1},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_pause = 100.5f;
        g_costPerSecond = 2;
        g_gems = c.gems;
        g_events.clear();
        m_stock.queued.clear();
        Find<ScreenQuestPause>().RequestShow();
        Advance();
        ASSERT_TRUE(Find<ScreenQuestPause>().IsActive());
        ClearCalls();
        // Called without a frame, so the checks below see what the button does at once.
        Call("scr_questPause", "SkipPurchase");
        EXPECT_EQ(g_gems, c.gemsAfter);
        // An exact comparison works because 100.5 has an exact float value and the pause is stored
        // without arithmetic.
        EXPECT_EQ(g_pause, c.pauseAfter);
        EXPECT_EQ(g_events, c.events);
        EXPECT_EQ(m_stock.queued.size(), c.popups);
        EXPECT_EQ(Calls(), "scr_questPause.HideMe();");
        EXPECT_FALSE(Find<ScreenQuestPause>().IsActive());
        // The screen has to be gone before the next row, as a request does nothing while it is
        // shown.
        UICanvas::UnloadScreen("scr_questPause");
        Advance();
    }
}

TEST_F(StoryScreensTest, AfterOkThePauseScreenSendsNothingAndItsEventWaitsForTheClose)
{
    Start();
    g_pause = 50.0f;
    Find<ScreenQuestPause>().RequestShow();
    EXPECT_FALSE(Find<ScreenQuestPause>().IsFinished()); // asked for, not shown yet
    Advance();
    EXPECT_FALSE(Find<ScreenQuestPause>().IsFinished());
    Find<ScreenQuestPause>().RequestShow(); // shown: a second request does nothing
    Call("scr_questPause", "QuestPauseOK");
    ClearCalls();
    // There are 50 seconds left, so the silence comes from the OK and not from the pause running
    // out.
    ScreenQuestPause::UpdateTime(&Find<ScreenQuestPause>());
    EXPECT_EQ(Calls(), "");
    EXPECT_FALSE(Find<ScreenQuestPause>().IsFinished()); // still shown
    UICanvas::UnloadScreen("scr_questPause");
    Advance();
    EXPECT_TRUE(Find<ScreenQuestPause>().IsFinished());
    // OK closes the screen but does not shorten the pause; only a skip changes it.
    EXPECT_EQ(g_pause, 50.0f);
}

TEST_F(StoryScreensTest, APauseScreenTheCanvasCannotLoadFinishesAtOnce)
{
    // Made outside the canvas, with its quest line passed in directly. The request cannot load a
    // screen, so it has to count as finished or its event would wait for a close that never comes.
    ScreenQuestPause pause(&m_pauseLine);
    g_pause = 50.0f;
    pause.RequestShow();
    EXPECT_FALSE(pause.IsActive());
    EXPECT_TRUE(pause.IsFinished());
}

} // namespace storytest
