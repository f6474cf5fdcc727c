// The home, credits and legal screens on the shipped canvas.

#include "ScreenTestKit.h"

#include "ScreenCredits.h"
#include "ScreenHome.h"
#include "ScreenLegal.h"

#include <filesystem>
#include <fstream>

namespace {

using namespace screentest;

// Runs the credits, home and legal screens on the canvas and checks what their movies are given
// and what they ask of the game. Each test calls Start, brings a screen up, then reads it through
// Data or Call, while fakes hung on ScreenServices take the calls that leave the screen. The two
// counters join a test to IceRinkPanels: the test sets how many rinks there are, and the fake
// counts the bars asked for. They are globals and outlive a test, so the test that uses them sets
// both before Start.
int g_damageBars = 0;
int32_t g_iceRinks = 0;

// g_iceRinks ice rinks and nothing else to restore; each damage bar counted.
class IceRinkPanels final : public ScreenHome::Panels {
public:
    bool PlacementActive() const override { return false; }
    void OpenPlaceMode() override {}
    int32_t InteractionMode() const override { return 0; }
    void InteractiveOpen() override {}
    int32_t CountByFactoryType(const char* type) const override
    {
        // Wrapping type in a std::string compares the text and not the pointers. A question about
        // another type gets 0.
        return std::string(type) == "IceRink" ? g_iceRinks : 0;
    }
    void ShowDamage(const char* name, float start, float value, bool close, bool progress) override
    {
        EXPECT_STREQ(name, "winter_icerink");
        EXPECT_EQ(start, 0.0f);
        EXPECT_EQ(value, 0.0f);
        EXPECT_TRUE(close);
        EXPECT_FALSE(progress);
        ++g_damageBars;
    }
};

class CreditsTest : public ScreensTest {
protected:
    void WriteCredits(const std::string& text)
    {
        std::filesystem::create_directories(m_dir.Path() / "Media/UI");
        // Binary mode keeps the "\r\n" and "\n" of the cases byte for byte. The stream is a
        // temporary, so the file is written out and closed by the end of this statement, before a
        // screen reads it.
        std::ofstream(m_dir.Path() / "Media/UI/credits.txt", std::ios::binary) << text;
    }
    void Open(const char* id)
    {
        // A failed ASSERT returns from this helper only, and the calling test goes on.
        ASSERT_TRUE(UICanvas::LoadScreen(id));
        Advance();
    }

    // Outlives the screens that are given it: they go in TearDown.
    IceRinkPanels m_iceRinkPanels;
};

TEST_F(CreditsTest, EachLineBecomesATitleSubtitleOrName)
{
    Start();
    struct Case {
        const char* text;
        const char* expected;
    };
    // A mark counts only as the first character, so the line that starts with a tab stays a name,
    // marks and tab included. After a leading "*", the space and "^" before "Art" are dropped too.
    // A "\r" before the newline goes, blank lines make no entry, and a last line without a newline
    // is left out: "A\nB" gives A alone.
    const Case cases[] = {
        {"^Team\n", "[{cr_title:\"Team\"}]"},
        {"* ^Art\n", "[{cr_subtitle:\"Art\"}]"},
        {"\t^ *Both\r\n", "[{cr_name:\"\t^ *Both\"}]"},
        {"A\r\n\r\nB\n", "[{cr_name:\"A\"},{cr_name:\"B\"}]"},
        {"A\nB", "[{cr_name:\"A\"}]"},
        {"^T\n*S\nN\n", "[{cr_title:\"T\"},{cr_subtitle:\"S\"},{cr_name:\"N\"}]"},
        {"", "undefined"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WriteCredits(c.text);
        Open("scr_credits");
        EXPECT_EQ(Data("scr_credits"), c.expected);
        EXPECT_EQ(Data("scr_credits"), c.expected) << "a second call gives the same";
        // Each case needs a fresh load to show the text it has just written.
        ASSERT_TRUE(UICanvas::UnloadScreen("scr_credits"));
        Advance();
    }
}

TEST_F(CreditsTest, WithoutTheFileOrAfterTheCloseThereAreNoCredits)
{
    Start();
    Open("scr_credits");
    EXPECT_EQ(Data("scr_credits"), "undefined");
    WriteCredits("A\n");
    ASSERT_TRUE(UICanvas::UnloadScreen("scr_credits"));
    Advance();
    Open("scr_credits");
    const Value data = Call("scr_credits", "GetData");
    EXPECT_EQ(platform::flashui::testing::Describe(data), "[{cr_name:\"A\"}]");
    // The movie is still loaded here. Hiding the screen alone drops the credits, so GetData goes
    // back to undefined.
    Find<ScreenCredits>().OnHide();
    EXPECT_EQ(Data("scr_credits"), "undefined");
}

TEST_F(CreditsTest, HomeShowsTheIceRinkBarOnceWhateverTheNumberOfRinks)
{
    // Set before Start, because Start itself brings the home screen up and the bar is asked for
    // then.
    ScreenServices().homePanels = &m_iceRinkPanels;
    for (int32_t rinks : {0, 2}) {
        SCOPED_TRACE(rinks);
        g_iceRinks = rinks;
        g_damageBars = 0;
        Start();
        EXPECT_TRUE(Find<ScreenHome>().IsShown());
        // No rinks give no bar, and two rinks still give one.
        EXPECT_EQ(g_damageBars, rinks ? 1 : 0);
        // The loop calls Start twice in one test, so the canvas and the screens are taken down
        // before the next round.
        UICanvas::Shutdown();
        UICanvas::DestroyScreens();
    }
}

// The pages the legal screen opens, in order.
class RecordingPages final : public ScreenLegal::WebPages {
public:
    void Open(const char* address) override { opened.emplace_back(address); }
    std::vector<std::string> opened;
};

TEST_F(CreditsTest, LegalButtonsOpenTheirPages)
{
    RecordingPages pages;
    ScreenServices().webPages = &pages;
    Start();
    Open("scr_legal");
    Call("scr_legal", "GotoURL_PrivacyPolicy");
    Call("scr_legal", "GotoURL_TermsAndConditions");
    EXPECT_EQ(pages.opened, (std::vector<std::string>{ScreenLegal::kPrivacyPolicyLink, ScreenLegal::kTermsLink}));
}

} // namespace
