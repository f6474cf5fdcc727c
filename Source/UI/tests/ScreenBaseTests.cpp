// The screen and sub-screen bases, driven through the flash manager's bridge
// as the canvas's script drives them.

#include "ScreenInterface.h"
#include "SubScreen.h"

#include "UiTestKit.h"

#include <span>
#include <string>
#include <vector>

namespace {

using namespace uitest;

// The recording classes log their OnShow and OnHide calls, and the fixture loads a small canvas
// whose script side is called as the game's canvas would call it. Screens are matched by id
// through ScreenLoaded and ScreenClosed, sub-screens by movie file name through LoadConfirmation
// and SWFDeactivated. In both, a repeated notification must not repeat the call, so the tests
// compare the whole log and not just the last state. The tutorial cases at the end call the answer
// functions directly and use the canvas only to build the returned objects.
class RecordingScreen final : public ScreenInterface {
public:
    explicit RecordingScreen(const char* id) : ScreenInterface(id) {}
    void OnShow() override { calls.push_back("OnShow"); }
    void OnHide() override { calls.push_back("OnHide"); }
    std::vector<std::string> calls;
};

// Takes hold of its clip when the movie is loaded and lets go in OnHide. The release therefore
// depends on OnHide being called, which the last step of the sub-screen test relies on.
class RecordingSubScreen final : public SubScreen {
public:
    RecordingSubScreen() : SubScreen("Media/UI/Canvas/common/camera.swf") {}
    void OnMovieLoaded(TavFlashManagerEvent& event) override { movieObject.Set(TakeClip(event)); }
    void OnShow() override { calls.push_back("OnShow"); }
    void OnHide() override
    {
        calls.push_back("OnHide");
        movieObject.Release();
    }
    std::vector<std::string> calls;
    SubScreenMovieObject movieObject;
};

// The canvas is loaded anew for each test, and the movies must be added before LoadMovie asks for
// them. The script's listener passes a finished clip to LoadConfirmation, so a test only has to
// call LoadCamera and advance frames.
class ScreenBaseTest : public UiKitTest {
protected:
    void SetUp() override
    {
        UiKitTest::SetUp();
        // The canvas loads the camera as the game's canvas loads a
        // sub-screen, and reports it once its first frame ran.
        AddMovie("Media/UI/Canvas/canvas.swf",
                 MovieJson(R"({"type":"clip","name":"scr_home","members":{"codeobj":{}}})",
                           "local l = Object()\n"
                           "l.onLoadInit = function(clip) _root.flashMan.LoadConfirmation(clip) end\n"
                           "_root.LoadCamera = function()\n"
                           "  _root.flashMan.clipLoader.addListener(l)\n"
                           "  _root.flashMan.LoadMovie('common/camera.gfx', _root.createEmptyMovieClip('camera'))\n"
                           "end\n"));
        // Registered as .gfx because the script asks for that name, while the sub-screen above is
        // built with .swf. ShowMe counts its calls in the root, where a test can still read them
        // after the object was released.
        AddMovie("Media/UI/Canvas/common/camera.gfx",
                 MovieJson("", "self.ShowMe = function() _root.shownTimes = (_root.shownTimes or 0) + 1 end"));
        m_canvas = TavFlashManager::LoadMovie(TavStringT("Media/UI/Canvas/canvas.swf"), 1);
        // A fatal failure in SetUp keeps the test body from running, so the helpers below can use
        // the pointer unchecked.
        ASSERT_NE(m_canvas, nullptr);
    }
    platform::flashui::Movie& Kit() { return *m_canvas->GetInstance()->GetKitMovie(); }
    void Bridge(const char* function, const Value& argument)
    {
        // The span covers the caller's single value without copying it, which is enough for a call
        // that ends before the argument does.
        EXPECT_TRUE(m_invokes.Invoke(Kit(), std::string("_root.flashMan.") + function,
                                     std::span<const Value>(&argument, 1)));
    }
    Value Clip(const char* name)
    {
        Value clip;
        EXPECT_TRUE(Kit().GetVariable(name, &clip));
        return clip;
    }

    TavFlashManagerMovie* m_canvas = nullptr;
    platform::flashui::testing::InvokeRecorder m_invokes;
};

// Five notifications leave two calls. The close before any load and the second close find the
// screen hidden, and the second load finds it shown.
TEST_F(ScreenBaseTest, ShownFollowsTheFirstLoadAndTheFirstCloseOnly)
{
    RecordingScreen home("scr_home");
    TavFlashManager::AddListener(&home);
    Bridge("ScreenClosed", Value("scr_home"));  // never loaded: no OnHide
    Bridge("ScreenLoaded", Value("scr_home"));
    Bridge("ScreenLoaded", Value("scr_home"));  // already shown
    EXPECT_TRUE(home.IsShown());
    Bridge("ScreenClosed", Value("scr_home"));
    Bridge("ScreenClosed", Value("scr_home"));
    EXPECT_FALSE(home.IsShown());
    EXPECT_EQ(home.calls, (std::vector<std::string>{"OnShow", "OnHide"}));
}

TEST_F(ScreenBaseTest, ScreenIdsCompareWholeAndWithCase)
{
    RecordingScreen home("scr_home");
    RecordingScreen other("scr_credits");
    TavFlashManager::AddListener(&home);
    TavFlashManager::AddListener(&other);
    // One name differs in case, one is a letter short, one a character long and one is unrelated,
    // so a prefix or caseless comparison would show up as a call.
    for (const char* name : {"Scr_home", "scr_hom", "scr_home2", "scr_nobody"})
        Bridge("ScreenLoaded", Value(name));
    EXPECT_TRUE(home.calls.empty());
    EXPECT_TRUE(other.calls.empty());
    // A screen is addressed by its id only; even a movie with exactly that name is not its
    // concern.
    EXPECT_EQ(home.IsMovieOfInterest(TavStringT("scr_home")), 0);
}

TEST_F(ScreenBaseTest, AScreenDestroyedIsNoListenerAnyMore)
{
    const int32_t before = TavFlashManager::GetListenerCount();
    {
        RecordingScreen home("scr_home");
        TavFlashManager::AddListener(&home);
        EXPECT_EQ(TavFlashManager::GetListenerCount(), before + 1);
    }
    // Nothing here removes the listener, so the count falls back only because the destructor does
    // it.
    EXPECT_EQ(TavFlashManager::GetListenerCount(), before);
    Bridge("ScreenLoaded", Value("scr_home"));  // reaches nobody, and nothing breaks
}

// Needs no canvas, as the sub-screen answers from the name it was built with. Only the extension
// may differ; a capital in the file name or a small letter in a folder name already makes it
// another movie.
TEST(SubScreenNames, TheExtensionIsFoundWithoutCaseTheRestWithCase)
{
    RecordingSubScreen camera;
    struct Case {
        const char* name;
        int32_t expected;
    };
    const Case cases[] = {
        {"Media/UI/Canvas/common/camera.swf", 1},
        {"Media/UI/Canvas/common/camera.gfx", 1},
        {"Media/UI/Canvas/common/camera.GFX", 1},
        {"Media/UI/Canvas/common/Camera.gfx", 0},
        {"Media/UI/canvas/common/camera.swf", 0},
        {"Media/UI/Canvas/common/camera2.swf", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(camera.IsMovieOfInterest(TavStringT(c.name)), c.expected) << c.name;
    EXPECT_EQ(camera.IsScreenOfInterest(TavStringT("camera")), 0);
}

TEST_F(ScreenBaseTest, SubScreenFollowsItsMovieAndLetsGoOfItWhenDeactivated)
{
    RecordingSubScreen camera;
    TavFlashManager::AddListener(&camera);
    // Screen notifications never reach a sub-screen.
    for (const char* step : {"PreloadScreen", "ScreenLoaded", "ScreenClosed"})
        Bridge(step, Value("camera"));
    EXPECT_TRUE(camera.calls.empty());

    // The canvas loads and reports the camera clip.
    EXPECT_TRUE(m_invokes.Invoke(Kit(), "_root.LoadCamera"));
    // Loading is not finished within the call. These frames let the clip run its first frame and
    // the script report it to the game.
    for (int i = 0; i < 4; ++i)
        Kit().Advance(1.0f / 30.0f);
    Value clip = Clip("camera");
    EXPECT_EQ(camera.calls, (std::vector<std::string>{"OnShow"}));
    ASSERT_TRUE(camera.movieObject.IsSet());
    EXPECT_TRUE(camera.movieObject.Invoke("ShowMe"));
    Bridge("LoadConfirmation", clip);  // activated again while shown: one OnShow
    EXPECT_EQ(camera.calls, (std::vector<std::string>{"OnShow"}));

    // Deactivated: the object goes; invokes do nothing until the next load,
    // even when the movie is activated again in between.
    Bridge("SWFDeactivated", clip);
    EXPECT_FALSE(camera.movieObject.IsSet());
    EXPECT_FALSE(camera.movieObject.Invoke("ShowMe"));
    // The count of 1 proves that the second ShowMe never reached the script; the false result
    // alone would not show that.
    Value shown;
    ASSERT_TRUE(Kit().GetVariable("shownTimes", &shown));
    EXPECT_EQ(shown.GetInt(), 1);

    // A deactivation while hidden calls nothing and keeps a newly set object.
    camera.movieObject.Set(clip);
    Bridge("SWFDeactivated", clip);
    EXPECT_TRUE(camera.movieObject.IsSet());
    EXPECT_EQ(camera.calls, (std::vector<std::string>{"OnShow", "OnHide"}));
}

// GetTutorialData: (tutorial running, "questintro" events, flag) -> answer.
struct TutorialCase {
    // While no tutorial runs, zero or one "questintro" event gives no answer, even with the flag
    // set, and two give true. While one runs there is an answer each time: false with neither flag
    // nor events, true with the flag or with three events.
    bool running;
    int32_t questIntros;
    bool flag;
    const char* expected; // "undefined", "true" or "false"
};

// A tutorial state the cases set.
class CaseTutorial final : public SubScreen::TutorialState {
public:
    bool TutorialRunning() const override { return running; }
    int32_t CountFlowEvents(const char* name) const override
    {
        // Other event names count as zero, so asking for a wrong name would fail the cases that
        // depend on the events.
        return std::string(name) == "questintro" ? questIntros : 0;
    }
    bool running = false;
    int32_t questIntros = 0;
};

TEST_F(ScreenBaseTest, TutorialDataFullShape)
{
    CaseTutorial state;
    const TutorialCase cases[] = {
        {false, 0, false, "undefined"}, {false, 1, true, "undefined"}, {false, 2, false, "true"},
        {true, 0, false, "false"},      {true, 0, true, "true"},       {true, 3, false, "true"},
    };
    for (const TutorialCase& c : cases) {
        state.running = c.running;
        state.questIntros = c.questIntros;
        // Made new for each case, because an untouched value is how "no answer" is recognised; one
        // carried over would keep the previous object.
        Value result;
        SubScreen::AnswerTutorialDataFull(&state, m_canvas->GetInstance(), &result, c.flag);
        std::string got = "undefined";
        Value neverShow;
        if (!result.IsUndefined()) {
            ASSERT_TRUE(result.GetMember("neverShow", &neverShow));
            ASSERT_TRUE(neverShow.IsBool());
            got = neverShow.GetBool() ? "true" : "false";
        }
        EXPECT_EQ(got, c.expected) << c.running << " " << c.questIntros << " " << c.flag;
    }
    // No state answers as no tutorial and no events.
    Value none;
    // The flag is true here, which shows that it gives no answer by itself, as in the second case
    // above.
    SubScreen::AnswerTutorialDataFull(nullptr, m_canvas->GetInstance(), &none, true);
    EXPECT_TRUE(none.IsUndefined());
    // The simple shape always answers the flag.
    Value simple;
    SubScreen::AnswerTutorialDataSimple(m_canvas->GetInstance(), &simple, true);
    Value neverShow;
    ASSERT_TRUE(simple.GetMember("neverShow", &neverShow));
    EXPECT_TRUE(neverShow.GetBool());
}

} // namespace
