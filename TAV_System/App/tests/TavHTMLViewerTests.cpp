/*
 * Drives TavHTMLViewer on a launched headless engine: opening web and local pages, sizing in
 * points, following links, handing addresses to the outside and closing. The fixture writes two
 * linked pages into a temporary documents folder and launches at screen scale 2, so pixel
 * arguments come out halved. Load progress is read from the variable given to Open, and addresses
 * handed out from the shell's list. The viewer is static and one can be open at a time, so it has
 * to be closed between tests.
 */
#include "DeviceTestSupport.h"

#include "Alerts.h"
#include "ExternalURL.h"
#include "TavFile.h"
#include "TavHTMLViewer.h"
#include "TempDir.h"
#include "WebView.h"

#include <gtest/gtest.h>

#include <fstream>

using devicetest::FillGame;

namespace {

class TavHTMLViewerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        devicetest::g_fill = [](TavAppStartUp* r, uint32_t* flags) {
            FillGame(r, flags, 0);
            // The game's record and the headless screen below get the same scale; the halved sizes
            // checked later rest on it.
            r->screenScale = 2.0f;
        };
        platform::shell::HeadlessConfig config = devicetest::Engine::SmallScreen();
        config.scale = 2.0f;
        m_engine = std::make_unique<devicetest::Engine>(config);
        m_engine->App().Launch();
        // The list is shared by the whole process, so addresses left by an earlier test would
        // spoil the counts.
        platform::shell::ClearOpenedExternalURLs();
        // The DOCUMENTS: prefix used by the tests resolves to this folder.
        TavFile::SetDocumentsDirectory((m_dir.Path() / "docs").c_str());
        std::filesystem::create_directories(m_dir.Path() / "docs" / "Legal");
        std::ofstream(m_dir.Path() / "docs" / "Legal" / "terms.html")
            << "<html><body><p>Terms</p><a href=\"more.html\">more</a>"
               "<a href=\"tumbo://go?to=http://example.org/offer\">offer</a></body></html>";
        std::ofstream(m_dir.Path() / "docs" / "Legal" / "more.html") << "<p>More terms</p>";
    }
    void TearDown() override
    {
        // Needed for tests that end with the viewer open: the next Open would be refused.
        TavHTMLViewer::Close();
        // Members are destroyed in reverse order, m_dir before m_engine, so the engine is ended
        // here while its folder still exists.
        m_engine.reset();
        devicetest::g_fill = nullptr;
    }
    std::unique_ptr<devicetest::Engine> m_engine;
    tavtest::TempDir m_dir;
};

TEST_F(TavHTMLViewerTest, ACloseButtonViewerHasABarAndItsSizeInPoints)
{
    int32_t state = 0;
    ASSERT_TRUE(TavHTMLViewer::Open(TavStringT("https://example.org/privacy"), 20, 40, 320, 480,
                                    TavHTMLViewer::kFlagCloseButton | TavHTMLViewer::kFlagBackButton, &state, 0.1f,
                                    0.2f, 0.3f));
    // Open has already written 2 when it returns; no frame has to run first.
    EXPECT_EQ(state, 2);
    const platform::shell::Rect* container = TavHTMLViewer::GetContainerFrame();
    ASSERT_NE(container, nullptr);
    // Pixels to points at scale 2: x 20 / 2 = 10 and width 320 / 2 = 160.
    EXPECT_EQ(container->origin.x, 10.0f);
    EXPECT_EQ(container->size.width, 160.0f);
    // The bar takes the top 30 points, so of the container's 480 / 2 = 240 points the page keeps
    // 210.
    EXPECT_EQ(TavHTMLViewer::GetWebView()->frame.origin.y, 30.0f);
    EXPECT_EQ(TavHTMLViewer::GetWebView()->frame.size.height, 210.0f);
    // The button starts 30 points in from the right edge: 160 - 30 = 130.
    EXPECT_EQ(TavHTMLViewer::GetCloseButton()->frame.origin.x, 130.0f);
    EXPECT_EQ(TavHTMLViewer::GetCloseButton()->title, "X");
    // kFlagBackButton creates the button, but it stays hidden until it is asked for.
    EXPECT_TRUE(TavHTMLViewer::GetBackButton()->hidden);
    EXPECT_EQ(std::string(TavHTMLViewer::GetCurrentAddress().CStr()), "https://example.org/privacy");

    // Open while open: refused.
    EXPECT_FALSE(TavHTMLViewer::Open(TavStringT("https://x.org"), 0, 0, 10, 10, 0, nullptr, 0, 0, 0));

    TavHTMLViewer::SetBackButtonVisible(true);
    EXPECT_FALSE(TavHTMLViewer::GetBackButton()->hidden);
    // The repeated call shows that the setter takes a state and does not toggle.
    TavHTMLViewer::SetBackButtonVisible(true);
    EXPECT_FALSE(TavHTMLViewer::GetBackButton()->hidden);

    // The close button closes; the variable is forgotten with the viewer.
    EXPECT_TRUE(TavHTMLViewer::GetCloseButton()->Press());
    EXPECT_FALSE(TavHTMLViewer::IsOpen());
    EXPECT_EQ(TavHTMLViewer::GetWebView(), nullptr);
    // If the viewer had kept the pointer, this would turn state from 2 into 1, and later write to
    // a variable that may be gone.
    TavHTMLViewer::SetLoadState(1);
    EXPECT_EQ(state, 2);
}

TEST_F(TavHTMLViewerTest, ALocalPageLoadsWithItsFolderAsTheBaseOfLinks)
{
    int32_t state = 0;
    ASSERT_TRUE(TavHTMLViewer::Open(TavStringT("DOCUMENTS:Legal/terms.html"), 0, 0, 200, 200,
                                    TavHTMLViewer::kFlagExternalLinks, &state, 1, 1, 1));
    platform::shell::WebView* view = TavHTMLViewer::GetWebView();
    EXPECT_EQ(state, 2);
    EXPECT_TRUE(view->detectsLinks);
    EXPECT_NE(view->PageText().find("Terms"), std::string::npos);
    view->ClickLink("more.html");
    EXPECT_EQ(view->PageText(), "More terms");
    const std::string address = TavHTMLViewer::GetCurrentAddress().CStr();
    EXPECT_EQ(address, "file://" + (m_dir.Path() / "docs" / "Legal" / "more.html").string());
    EXPECT_TRUE(TavHTMLViewer::CanGoBack());
    TavHTMLViewer::GoBack();
    EXPECT_NE(view->PageText().find("Terms"), std::string::npos);
    // Following a relative link and going back happen inside the view, so nothing is handed out
    // although kFlagExternalLinks is set.
    EXPECT_TRUE(platform::shell::OpenedExternalURLs().empty());
}

// What the player sees of the viewer: the shell's screen over the game with
// the page's address and words, following the pages, gone when it closes
// (before, nothing was shown and the viewer stayed open for good, so every
// later page was refused).
TEST_F(TavHTMLViewerTest, TheOpenPageShowsOverTheGameUntilTheViewerCloses)
{
    ASSERT_TRUE(TavHTMLViewer::Open(TavStringT("https://example.org/privacy"), 0, 0, 200, 200,
                                    TavHTMLViewer::kFlagCloseButton, nullptr, 1, 1, 1));
    ASSERT_NE(platform::shell::PresentedTextScreen(), nullptr);
    EXPECT_EQ(platform::shell::PresentedTextScreen()->text, "https://example.org/privacy");
    ASSERT_TRUE(TavHTMLViewer::GetCloseButton()->Press());
    EXPECT_EQ(platform::shell::PresentedTextScreen(), nullptr);

    // This succeeds only because the button press really closed the first viewer.
    ASSERT_TRUE(TavHTMLViewer::Open(TavStringT("DOCUMENTS:Legal/terms.html"), 0, 0, 200, 200, 0, nullptr, 1, 1, 1));
    // The screen's text is the address, an empty line, then the page's words with the tags
    // dropped, so Terms, more and offer run together.
    const std::string folder = "file://" + (m_dir.Path() / "docs" / "Legal").string();
    ASSERT_NE(platform::shell::PresentedTextScreen(), nullptr);
    // A page read from a file shows under its folder's address.
    EXPECT_EQ(platform::shell::PresentedTextScreen()->text, folder + "/\n\nTermsmoreoffer");
    // After a followed link the file's own address is shown, no longer just the folder's.
    TavHTMLViewer::GetWebView()->ClickLink("more.html");
    EXPECT_EQ(platform::shell::PresentedTextScreen()->text, folder + "/more.html\n\nMore terms");
    TavHTMLViewer::Close();
    EXPECT_EQ(platform::shell::PresentedTextScreen(), nullptr);
}

TEST_F(TavHTMLViewerTest, OnlyATappedLinkIsHandedOutAndOnlyToAWebAddress)
{
    int32_t state = 0;
    ASSERT_TRUE(TavHTMLViewer::Open(TavStringT("DOCUMENTS:Legal/terms.html"), 0, 0, 200, 200,
                                    TavHTMLViewer::kFlagExternalLinks, &state, 1, 1, 1));
    platform::shell::WebView* view = TavHTMLViewer::GetWebView();
    // The tapped address has another scheme and carries a web address further on; just the part
    // from http onwards goes outside.
    view->ClickLink("tumbo://go?to=http://example.org/offer");
    ASSERT_EQ(platform::shell::OpenedExternalURLs().size(), 1u);
    EXPECT_EQ(platform::shell::OpenedExternalURLs()[0], "http://example.org/offer");
    // The page stays.
    EXPECT_NE(view->PageText().find("Terms"), std::string::npos);

    // The page itself asking for such an address opens nothing outside.
    view->LoadRequest("tumbo://go?to=http://example.org/offer");
    // Still the one entry from the tap: the same address asked for by a load request adds none.
    EXPECT_EQ(platform::shell::OpenedExternalURLs().size(), 1u);
    EXPECT_EQ(state, 3); // the view does not load other schemes
}

// ExternalLinkTarget works on the text alone, so no engine or viewer is needed. It returns the web
// address found inside a link, from its scheme to the end, or empty text when there is nothing to
// hand out.
TEST(TavHTMLViewerLinkTest, HandOffTargets)
{
    const struct {
        const char* url;
        const char* target;
    } cases[] = {
        {"http://example.org/a", ""},                          // at the start: loads in place
        {"https://example.org/a", ""},                         // likewise
        {"redirect:x?u=http://example.org/a", "http://example.org/a"},
        {"r:HTTPS://example.org/", "HTTPS://example.org/"},    // any case
        {"r:?a=http://x.org/?b=http://y.org", ""},             // twice: in place
        {"r:?a=httpfoo", ""},                                  // not a web address: never handed out
        {"tel:12345", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TavHTMLViewer::ExternalLinkTarget(c.url), c.target) << c.url;
}

} // namespace
