// The currency, camera, hint, star-progress and main-menu sub-screens on the
// shipped canvas with recording movies.

#include "ScreenTestKit.h"

#include "IconForFlash.h"

#include "SubScreenCamera.h"
#include "SubScreenCurrency.h"
#include "SubScreenHint.h"
#include "SubScreenMainMenu.h"
#include "SubScreenStarProgress.h"

#include <filesystem>
#include <fstream>

namespace {

using namespace screentest;

int32_t g_coins = 0;
int32_t g_gems = 0;

// The balances over the globals above; no tutorial, nothing hidden.
class FakeBalances final : public SubScreenCurrency::Game {
public:
    int32_t Coins() const override { return g_coins; }
    int32_t Gems() const override { return g_gems; }
    bool Hidden() const override { return false; }
    bool TutorialRunning() const override { return false; }
    int32_t CountFlowEvents(const char*) const override { return 0; }
};

class HudTest : public ScreensTest {
protected:
    // The balances are globals that tests change, so each test starts again from 150 coins and 20
    // gems, with the service pointing at its own fixture's member.
    void SetUp() override
    {
        ScreensTest::SetUp();
        g_coins = 150;
        g_gems = 20;
        ScreenServices().currency = &m_balances;
    }
    FakeBalances m_balances;
};

// MarkDirty only sets the flag; the first SetCurrency that reaches the movie sends it and clears
// it.
TEST_F(HudTest, ARewardRefreshCarriesTheFlagOnceAndTheNextDoesNot)
{
    Start();
    Find<SubScreenCurrency>().MarkDirty();
    Find<SubScreenCurrency>().SetCurrency();
    Find<SubScreenCurrency>().SetCurrency();
    EXPECT_EQ(Calls(), "currency.SetCurrency(150,20,true);currency.SetCurrency(150,20,false);");
}

// The flag's fate depends on the order: set before the deactivation it is dropped, set after it,
// it stays until a SetCurrency has a movie to send it to.
TEST_F(HudTest, ADeactivationClearsTheRewardFlagButAFlagSetAfterItWaitsForTheLoad)
{
    Start();
    Find<SubScreenCurrency>().MarkDirty();
    Deactivate("currency", "common/currency.gfx");
    Reload("currency", "common/currency.gfx");
    Find<SubScreenCurrency>().SetCurrency();
    EXPECT_EQ(Calls(), "currency.SetCurrency(150,20,false);");

    Deactivate("currency", "common/currency.gfx");
    Find<SubScreenCurrency>().MarkDirty();
    Find<SubScreenCurrency>().SetCurrency(); // no movie: nothing, the flag stays
    EXPECT_TRUE(Find<SubScreenCurrency>().IsRewardFlagSet());
    Reload("currency", "common/currency.gfx");
    Find<SubScreenCurrency>().SetCurrency();
    // Only the newest call is listed, because the earlier record does not survive the deactivation
    // and reload.
    EXPECT_EQ(Calls(), "currency.SetCurrency(150,20,true);");
}

TEST_F(HudTest, BeforeTheLoadARefreshChangesNothing)
{
    // Start has to keep the screens made here: the flag set on this one is expected in the first
    // call after the load.
    UICanvas::CreateScreens(); // the screens made, no canvas loaded yet
    Find<SubScreenCurrency>().MarkDirty();
    Find<SubScreenCurrency>().SetCurrency();
    EXPECT_TRUE(Find<SubScreenCurrency>().IsRewardFlagSet());
    // The canvas's own refresh at its start comes before the movie's load.
    Start();
    Find<SubScreenCurrency>().SetCurrency();
    Find<SubScreenCurrency>().SetCurrency();
    EXPECT_EQ(Calls(), "currency.SetCurrency(150,20,true);currency.SetCurrency(150,20,false);");
}

// Integers are marked "(int)" in the output, so sending the balances as another number type would
// fail here.
TEST_F(HudTest, TheDataCallGivesIntegersTheDemoFlagFalse)
{
    Start();
    EXPECT_EQ(Data("currency"), "{coins:150(int),gems:20(int)}");
    EXPECT_EQ(Data("currency", "GetDemoFlag"), "false");
}

// CurrencyReward sends nothing by itself. It marks the next change, so 151/20 goes out with false
// and 151/25 with true. The globals are kept equal to the balances passed in.
TEST_F(HudTest, TheHudShowsEachBalanceChangeThroughTheDisplayLink)
{
    Start();
    g_coins = 151;
    HudLink::CurrencyChanged(151, 20);
    HudLink::CurrencyReward();
    g_gems = 25;
    HudLink::CurrencyChanged(151, 25);
    EXPECT_EQ(Calls(), "currency.SetCurrency(151,20,false);currency.SetCurrency(151,25,true);");
}

std::vector<int32_t> g_blocks;

// A flow whose current event the test names; its photos counted.
class RecordingCameraFlow final : public SubScreenCamera::Flow {
public:
    const char* CurrentEventName() const override { return event; }
    void PushPhotoEvent() override { ++photos; }
    bool CameraHidden() const override { return false; }
    bool TutorialRunning() const override { return false; }
    int32_t CountFlowEvents(const char*) const override { return 0; }
    const char* event = nullptr;
    int photos = 0;
};

TEST_F(HudTest, GrabPhotoIsRefusedDuringFourFlowEventsAndOtherwiseBlocksInputAndPushesAPhoto)
{
    RecordingCameraFlow flow;
    ScreenServices().camera = &flow;
    Start();
    // The lambda captures nothing and writes to a global, so it holds no reference to this test's
    // locals.
    UICanvas::SetDisableInputObserver([](int32_t ms) { g_blocks.push_back(ms); });
    struct Case {
        const char* event;
        bool starts;
    };
    // The refusal compares whole names and respects case: "smoke" refuses the photo while "Smoke"
    // lets it start. A null or empty event name refuses nothing.
    const Case cases[] = {{"mentor", false}, {"smoke", false},  {"beltscreen", false}, {"specialoffer", false},
                          {"photo", true},   {nullptr, true},   {"", true},            {"Smoke", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event ? c.event : "(none)");
        flow.event = c.event;
        flow.photos = 0;
        g_blocks.clear();
        Call("camera", "GrabPhoto");
        EXPECT_EQ(flow.photos, c.starts ? 1 : 0);
        // A photo that starts blocks input once, for 1000 ms; a refused one must not block it at
        // all.
        EXPECT_EQ(g_blocks, c.starts ? std::vector<int32_t>{1000} : std::vector<int32_t>{});
    }
}

TEST_F(HudTest, TheCameraInvokesReachItsMovie)
{
    Start();
    Find<SubScreenCamera>().HighlightCamera(true);
    Find<SubScreenCamera>().HideMe();
    Find<SubScreenCamera>().ShowMe();
    EXPECT_EQ(Calls(), "camera.HighlightCamera(true);camera.HideMe();camera.ShowMe();");
}

// A second ShowHint with the current id is ignored. The text key is the id in capitals behind
// TXT_HINT_, so "bag" gives TXT_HINT_BAG, and the picture path stays empty until the icon map has
// a "hints" entry.
TEST_F(HudTest, AHintShowsOnceAndItsDataIsBuiltFromItsId)
{
    Start();
    Find<SubScreenHint>().ShowHint(TavStringT("bag"));
    Find<SubScreenHint>().ShowHint(TavStringT("bag"));
    EXPECT_EQ(Calls(), "ftue_hint.ShowMe();");
    EXPECT_EQ(Data("ftue_hint"), "{imagePath:\"\",hintText:\"TXT_HINT_BAG\",clipName:\"bag\"}");
    // With the icon map's "hints" picture.
    std::filesystem::create_directories(m_dir.Path() / "Media/UI");
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // on disk before Initialise reads it.
    std::ofstream(m_dir.Path() / "Media/UI/IconForFlash.json") << R"({"hints": "images/hint.tga"})";
    IconForFlash::Initialise();
    EXPECT_EQ(Data("ftue_hint"), "{imagePath:\"images/hint.tga\",hintText:\"TXT_HINT_BAG\",clipName:\"bag\"}");
    IconForFlash::Deinitialise();
    // Another id counts as a new hint. The record has not been cleared since the first one, hence
    // two ShowMe calls.
    Find<SubScreenHint>().ShowHint(TavStringT("tumbo"));
    EXPECT_EQ(Calls(), "ftue_hint.ShowMe();ftue_hint.ShowMe();");
}

// HideMe has to forget the id even without a movie to tell. Otherwise the same hint after the
// reload would count as a repeat and never show.
TEST_F(HudTest, HideMeWithoutAHintInvokesNothingAndWhileDeactivatedStillForgetsTheHint)
{
    Start();
    Find<SubScreenHint>().HideMe();
    Find<SubScreenHint>().ShowHint(TavStringT("")); // the empty id is the current one
    EXPECT_EQ(Calls(), "");
    Find<SubScreenHint>().ShowHint(TavStringT("bag"));
    Deactivate("ftue_hint", "common/ftue_hint.gfx");
    ClearCalls();
    Find<SubScreenHint>().HideMe();
    EXPECT_EQ(Calls(), "");
    EXPECT_TRUE(Find<SubScreenHint>().GetCurrentHintId().IsEmpty());
    Reload("ftue_hint", "common/ftue_hint.gfx");
    Find<SubScreenHint>().ShowHint(TavStringT("bag"));
    EXPECT_EQ(Calls(), "ftue_hint.ShowMe();");
}

TEST_F(HudTest, BeforeTheLoadAHintIsNotStored)
{
    {
        // This hint never gets a movie, so ShowHint must leave its id empty; a stored id would
        // make a later request for the same hint look like a repeat.
        SubScreenHint hint;
        hint.ShowHint(TavStringT("bag"));
        EXPECT_TRUE(hint.GetCurrentHintId().IsEmpty());
    }
    Start();
    Find<SubScreenHint>().ShowHint(TavStringT("bag"));
    EXPECT_EQ(Calls(), "ftue_hint.ShowMe();");
}

TEST_F(HudTest, TheNoTargetVectorSendsOnlyThePosition)
{
    Start();
    const float position[2] = {400.0f, 250.5f};
    // Only this whole vector means "no target" and gives nil. The fourth component alone does not
    // decide it: the real target below also has 1 there, and all zeros is sent as the point 0,0.
    const float none[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const float origin[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const float target[4] = {12.0f, 34.0f, 0.0f, 1.0f};
    Find<SubScreenHint>().UpdateHint(position, none);
    Find<SubScreenHint>().UpdateHint(position, origin);
    Find<SubScreenHint>().UpdateHint(position, target);
    EXPECT_EQ(Calls(), "ftue_hint.UpdateHint(400,250.5,nil,nil);ftue_hint.UpdateHint(400,250.5,0,0);"
                       "ftue_hint.UpdateHint(400,250.5,12,34);");
}

TEST_F(HudTest, TheStarPairStartsAtMinusOneReachesTheMovieAndSurvivesADeactivation)
{
    Start();
    EXPECT_EQ(Data("star_progress"), "{previousProgress:-1,currentProgress:-1}");
    Find<SubScreenStarProgress>().CreateStar(3, 5);
    EXPECT_EQ(Calls(), "star_progress.CreateStar();");
    EXPECT_EQ(Data("star_progress"), "{previousProgress:3,currentProgress:5}");
    Deactivate("star_progress", "common/star_progress.gfx");
    // Without a movie the call is dropped entirely: 7 and 9 are not stored, so the reloaded movie
    // still reads 3 and 5.
    Find<SubScreenStarProgress>().CreateStar(7, 9);
    Reload("star_progress", "common/star_progress.gfx");
    EXPECT_EQ(Calls(), "");
    EXPECT_EQ(Data("star_progress"), "{previousProgress:3,currentProgress:5}");
}

TEST_F(HudTest, TheMainMenuFollowsItsMoviesActivation)
{
    Start();
    // The reference stays usable after the deactivation, since the screen object outlives its
    // movie.
    const SubScreenMainMenu& menu = Find<SubScreenMainMenu>();
    EXPECT_TRUE(menu.IsShown());
    EXPECT_TRUE(menu.HasMovie());
    Deactivate("main_menu", "common/main_menu.gfx");
    EXPECT_FALSE(menu.IsShown());
    EXPECT_FALSE(menu.HasMovie());
}

} // namespace
