// The canvas: its screen table, the seven callbacks its movie calls on the
// game, the input block and the device scale; with a canvas movie written in
// the test and loaded through the flash manager as the game loads it.

#include "UICanvas.h"

#include "BackdropManager.h"
#include "MovieTextureManager.h"
#include "ScreenInterface.h"
#include "SubScreen.h"

#include "GameFlags.h"
#include "UiTestKit.h"

#include <array>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace uitest;

std::vector<std::string> g_log;

// One recording object per class of the table, under the class's name.
class TableScreen final : public ScreenInterface {
public:
    // The class name serves as the screen id too. Only the pointer is kept, so the name must
    // outlive the object, as the entries of the creation order do.
    explicit TableScreen(const char* className) : ScreenInterface(className), m_name(className) {}
    ~TableScreen() override { g_log.push_back(std::string("~") + m_name); }
    // Logs the question before answering it, which makes the flash manager's listener order
    // visible.
    int32_t IsScreenOfInterest(const TavStringT& screenName) override
    {
        g_log.push_back(m_name);
        return ScreenInterface::IsScreenOfInterest(screenName);
    }

private:
    const char* m_name;
};

// Outside the class template so that every row has its own slot, found by its index.
std::array<TavFlashManagerListener*, 26> g_instances{};

// Screen class I of the creation order, its object kept in g_instances.
template <size_t I>
class TableClass final : public UICanvas::ScreenClass {
public:
    void Create() override
    {
        g_instances[I] = new TableScreen(UICanvas::GetCreationOrder()[I]);
        TavFlashManager::AddListener(g_instances[I]);
    }
    // Accepts an empty slot, as the interface asks, since deleting null does nothing. The slot is
    // cleared so that Instance reports none afterwards.
    void Destroy() override
    {
        delete g_instances[I];
        g_instances[I] = nullptr;
    }
    TavFlashManagerListener* Instance() override { return g_instances[I]; }
};

template <size_t I>
void RegisterRow()
{
    // Registration does not take ownership and lasts until ClearScreenClasses, so the row is
    // static. There is one for each index, and the next test can register it again.
    static TableClass<I> row;
    UICanvas::RegisterScreenClass(UICanvas::GetCreationOrder()[I], &row);
}

template <size_t... I>
void RegisterAll(std::index_sequence<I...>)
{
    (RegisterRow<I>(), ...);
}

class UICanvasTest : public UiKitTest {
protected:
    void SetUp() override
    {
        UiKitTest::SetUp();
        GameFlags::Reset();
        // The movie holds just what Initialise and the tests touch: the mc_debug clip and a
        // LoadScreen that remembers its id. It has no UnloadScreen on purpose for the last test.
        AddMovie("Media/UI/Canvas/canvas.swf",
                 MovieJson(R"({"type":"clip","name":"mc_debug","children":[]})",
                           "_root.LoadScreen = function(id) _root.lastLoad = id end\n"));
    }
    void TearDown() override
    {
        // The order is fixed: screens may be destroyed only while no canvas is loaded, and
        // destroying them goes through the registered classes, so these are forgotten last.
        UICanvas::Shutdown();
        UICanvas::DestroyScreens();
        UICanvas::ClearScreenClasses();
        GameFlags::Reset();
        UiKitTest::TearDown();
    }
    // Valid only between Initialise and Shutdown, because the canvas pointer is not checked.
    platform::flashui::Movie& Kit() { return *UICanvas::GetCanvasMovie()->GetInstance()->GetKitMovie(); }
    Value Call(const char* function, std::vector<Value> args = {})
    {
        Value result;
        EXPECT_TRUE(m_invokes.Invoke(Kit(), std::string("_root.") + function, args, &result)) << function;
        return result;
    }
    bool InputOn() { return UICanvas::GetCanvasMovie()->GetInstance()->m_acceptsInput != 0; }

    platform::flashui::testing::InvokeRecorder m_invokes;
};

TEST_F(UICanvasTest, ScreensBecomeListenersInTableOrderAfterTheTextureManagerAndGoInTheirOwnOrder)
{
    RegisterAll(std::make_index_sequence<26>{});
    UICanvas::CreateScreens();
    EXPECT_TRUE(MovieTextureManager::IsInitialised());
    // The 26 screens and the movie texture manager, which was added before them.
    EXPECT_EQ(TavFlashManager::GetListenerCount(), 27);
    UICanvas::Initialise();
    // The backdrop manager listens after the screens.
    EXPECT_EQ(TavFlashManager::GetListenerCount(), 28);
    g_log.clear();
    // No screen has this id, so each of them is asked, logs its name and stays hidden.
    const Value nobody("scr_nobody");
    EXPECT_TRUE(m_invokes.Invoke(Kit(), "_root.flashMan.ScreenLoaded", std::span<const Value>(&nobody, 1)));
    const auto creation = UICanvas::GetCreationOrder();
    EXPECT_EQ(g_log, std::vector<std::string>(creation.begin(), creation.end()));

    UICanvas::Shutdown();
    // Drops what was logged up to here, so that only the destructors' entries are compared with
    // the destruction order.
    g_log.clear();
    UICanvas::DestroyScreens();
    std::vector<std::string> destroyed;
    for (const char* name : UICanvas::GetDestructionOrder()) {
        destroyed.push_back(std::string("~") + name);
        EXPECT_EQ(UICanvas::GetScreenInstance(name), nullptr) << name;
    }
    EXPECT_EQ(g_log, destroyed);
    EXPECT_EQ(TavFlashManager::GetListenerCount(), 0);
    EXPECT_FALSE(MovieTextureManager::IsInitialised());
}

TEST(UICanvasScale, ScreenWidthsPickTheDeviceScale)
{
    // The limits belong to the lower step: 848 still gives 1.0 and 1280 still gives 1.5, while 512
    // is the first width that leaves 0.5.
    const std::pair<float, float> cases[] = {{511, 0.5f},  {512, 1.0f},  {848, 1.0f},
                                             {849, 1.5f},  {1280, 1.5f}, {1281, 2.0f}};
    for (const auto& [width, scale] : cases)
        EXPECT_EQ(UICanvas::GetDeviceScaleForWidth(width), scale) << width;
}

TEST_F(UICanvasTest, TheInputBlockIsCappedCountedInWholeMillisecondsAndEndsAtZero)
{
    UICanvas::DisableInputFor(100);  // no canvas yet: nothing
    EXPECT_EQ(UICanvas::GetInputDisableTime(), 0);
    UICanvas::Initialise();
    UICanvas::DisableInputFor(7000);
    EXPECT_EQ(UICanvas::GetInputDisableTime(), 5000);
    EXPECT_FALSE(InputOn());
    // A request of zero or less must not end or shorten a running block, so the full 5000 has to
    // remain each time.
    for (int32_t ms : {0, -1, -7000}) {
        UICanvas::DisableInputFor(ms);
        EXPECT_EQ(UICanvas::GetInputDisableTime(), 5000) << ms;
    }
    int updates = 0;
    while (UICanvas::GetInputDisableTime() > 0) {
        UICanvas::Update(1.0f / 60.0f);
        ++updates;
        if (updates == 1)
        {
            // A sixtieth of a second is 16.67 ms and only the whole 16 are taken off. The lost
            // fractions are why the block lasts 313 updates and not 300.
            EXPECT_EQ(UICanvas::GetInputDisableTime(), 5000 - 16);
        }
        // Ends the test if the time stops falling, which would otherwise loop forever.
        ASSERT_LT(updates, 1000);
    }
    EXPECT_EQ(updates, 313);  // 312 x 16 = 4992 leaves 8
    EXPECT_TRUE(InputOn());
}

TEST_F(UICanvasTest, DisableInputTakesExactlyOneNumber)
{
    UICanvas::Initialise();
    // No argument, two arguments, a string, a number that truncates to 0 and a negative one. Each
    // must leave the input as it was.
    const std::vector<std::vector<Value>> ignored = {
        {}, {Value(500), Value(500)}, {Value("500")}, {Value(0.9)}, {Value(-20)}};
    for (const auto& args : ignored) {
        Call("DisableInput", args);
        EXPECT_EQ(UICanvas::GetInputDisableTime(), 0) << args.size();
        EXPECT_TRUE(InputOn());
    }
    // The fraction is cut off and not rounded, so 1500.9 blocks for 1500 ms.
    Call("DisableInput", {Value(1500.9)});
    EXPECT_EQ(UICanvas::GetInputDisableTime(), 1500);
    EXPECT_FALSE(InputOn());
    Call("EnableInput");
    // EnableInput gives the input back at once, without an Update to run the block down.
    EXPECT_TRUE(InputOn());
}

TEST_F(UICanvasTest, EnterAndExitUIChangeTheGameOnlyOnAChange)
{
    UICanvas::Initialise();
    Call("ExitUI");  // not entered: nothing
    EXPECT_EQ(standins::Count("SubScreenHint::HideMe"), 0u);

    Call("EnterUI");
    Call("EnterUI");
    // The second EnterUI finds the full-screen UI already active, so the collect screen is closed
    // once and not twice.
    EXPECT_EQ(standins::Count("ScreenGeneratorCollect::Close"), 1u);
    EXPECT_TRUE(UICanvas::IsFullScreenUIActive());
    EXPECT_TRUE(GameFlags::IsWorldPaused());
    EXPECT_TRUE(GameFlags::IsTouchBlocked());
    EXPECT_TRUE(BackdropManager::IsVisible());

    Call("ExitUI");
    EXPECT_EQ(standins::Count("SubScreenHint::HideMe"), 1u);
    EXPECT_FALSE(UICanvas::IsFullScreenUIActive());
    EXPECT_FALSE(GameFlags::IsWorldPaused());
    EXPECT_FALSE(GameFlags::IsTouchBlocked());
    EXPECT_FALSE(BackdropManager::IsVisible());

    // ActivateFullScreenUI sets both flags to its argument, and needs one.
    Call("ActivateFullScreenUI", {Value(true)});
    EXPECT_TRUE(GameFlags::IsWorldPaused());
    // Without an argument the call is ignored, so the flags keep the true of the call before it.
    Call("ActivateFullScreenUI");
    EXPECT_TRUE(GameFlags::IsTouchBlocked());
    Call("ActivateFullScreenUI", {Value(false)});
    EXPECT_FALSE(GameFlags::IsWorldPaused());
}

TEST_F(UICanvasTest, ShowBackdropFalseHidesItDuringAFullScreenUIAndExitKeepsItHidden)
{
    UICanvas::Initialise();
    Call("EnterUI");
    EXPECT_TRUE(BackdropManager::IsVisible());
    Call("ShowBackdrop");  // no argument: nothing
    EXPECT_TRUE(BackdropManager::IsVisible());
    Call("ShowBackdrop", {Value(false)});
    // Only the backdrop changes; the full-screen flag stays set, so the ExitUI that follows is
    // still a real change.
    EXPECT_FALSE(BackdropManager::IsVisible());
    EXPECT_TRUE(UICanvas::IsFullScreenUIActive());
    Call("ExitUI");
    EXPECT_FALSE(BackdropManager::IsVisible());
}

TEST_F(UICanvasTest, TranslateTextAnswersTheTextOrTheKeyItself)
{
    WriteTranslations({{"TXT_HELLO", "Hello"}});
    UICanvas::Initialise();
    EXPECT_EQ(Call("TranslateText", {Value("TXT_HELLO")}).GetString(), "Hello");
    // A key without a translation comes back unchanged, so the script gets a string to show either
    // way.
    EXPECT_EQ(Call("TranslateText", {Value("TXT_NOBODY")}).GetString(), "TXT_NOBODY");
}

TEST_F(UICanvasTest, DeviceSettingsCarryScaleLowPerformanceAndSocial)
{
    // A low-end device without a social network.
    class LowEndGame final : public UICanvas::Game {
    public:
        bool IsLowEndDevice() override { return true; }
        bool IsSocialAvailable() override { return false; }
        void ResetMinigameProgress() override {}
        int32_t GetCoins() override { return 0; }
        int32_t GetGems() override { return 0; }
    };
    LowEndGame game;
    UICanvas::SetGame(&game);
    UICanvas::Initialise();
    const Value settings = Call("GetDeviceSettings");
    ASSERT_TRUE(settings.IsObject());
    Value scale, low, social;
    ASSERT_TRUE(settings.GetMember("dScale", &scale));
    ASSERT_TRUE(settings.GetMember("dLowPerformance", &low));
    ASSERT_TRUE(settings.GetMember("disableSocialFeatures", &social));
    // Compared with the function and not with a number, because the scale depends on the screen
    // width of the test run.
    EXPECT_EQ(scale.GetNumber(), UICanvas::GetDeviceScale());
    EXPECT_TRUE(low.GetBool());
    // The setting is the reverse of IsSocialAvailable: false from the game becomes true for the
    // movie.
    EXPECT_TRUE(social.GetBool());  // neither network available
    UICanvas::SetGame(nullptr);
}

TEST_F(UICanvasTest, ASecondInitialiseKeepsTheCanvasButClearsTheFlagsAndRefreshesTheCurrency)
{
    UICanvas::Initialise();
    TavFlashManagerMovie* canvas = UICanvas::GetCanvasMovie();
    ASSERT_NE(canvas, nullptr);
    Value debug;
    ASSERT_TRUE(Kit().GetVariable("mc_debug._visible", &debug));
    // Initialise hides the mc_debug clip, which the movie itself does not do.
    EXPECT_FALSE(debug.GetBool());
    // Sets the flags and shows the backdrop first, so that the checks after the second Initialise
    // can tell clearing from never having been set.
    Call("EnterUI");
    const size_t currency = standins::CallsStartingWith("SubScreenCurrency::SetCurrency").size();
    UICanvas::Initialise();
    EXPECT_EQ(UICanvas::GetCanvasMovie(), canvas);
    // An equal pointer alone would not rule out a second movie loaded beside the first, so the
    // list is counted too.
    EXPECT_EQ(TavScaleform::GetList().GetCount(), 1u);
    EXPECT_FALSE(UICanvas::IsFullScreenUIActive());
    EXPECT_FALSE(GameFlags::IsWorldPaused());
    EXPECT_FALSE(GameFlags::IsTouchBlocked());
    EXPECT_FALSE(BackdropManager::IsVisible());
    // The count is taken as a difference because the first Initialise may already have refreshed
    // the display.
    EXPECT_EQ(standins::CallsStartingWith("SubScreenCurrency::SetCurrency").size(), currency + 1);
}

TEST_F(UICanvasTest, LoadAndUnloadScreenNeedTheCanvasAndItsFunctions)
{
    EXPECT_FALSE(UICanvas::LoadScreen("scr_home"));  // no canvas
    UICanvas::Initialise();
    EXPECT_TRUE(UICanvas::LoadScreen("scr_home"));
    Value last;
    // Reads the id back from the script, which shows that the argument arrived and not just that
    // the function was found.
    ASSERT_TRUE(Kit().GetVariable("lastLoad", &last));
    EXPECT_EQ(last.GetString(), "scr_home");
    EXPECT_FALSE(UICanvas::UnloadScreen("scr_home"));  // this canvas has no UnloadScreen
}

} // namespace
