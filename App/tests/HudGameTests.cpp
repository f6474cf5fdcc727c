// The heads-up display and the menus in the whole program, headless, with
// touches injected: the screen is 1024 x 768 pixels, so the canvas's stage
// and the screen share their coordinates.

#include "Alerts.h"
#include "GLContext.h"
#include "HeadlessDriver.h"
#include "CanvasGame.h"
#include "HeadlessGame.h"

#include "Character/Tumbo/Tumbo.h"
#include "Currency/CurrencyManager.h"
#include "DynamicObject/DynamicObject.h"
#include "GameStates.h"
#include "GameTumboWiring.h"
#include "ProfileManager.h"
#include "ProfileOptions.h"
#include "HudLink.h"
#include "ObjectOnScreen.h"
#include "Quests/ResourceSources.h"
#include "ScreenLegal.h"
#include "SubScreenHint.h"
#include "TempDir.h"
#include "TumboStanding.h"
#include "TavFlashManager.h"
#include "TavHTMLViewer.h"
#include "TavScaleform.h"
#include "UICanvas.h"
#include "UserProfile.h"

#include "platform/flashui/Movie.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

using platform::flashui::Value;

// The hint the game's hint screen shows now (empty without the screen).
TavStringT CurrentHint()
{
    const SubScreenHint* hint = UICanvas::FindScreen<SubScreenHint>();
    return hint ? hint->GetCurrentHintId() : TavStringT("");
}

class HudGame : public tavtest::CanvasGame {
public:
    // The Tumbo standing where its walk-on ended, as CanvasGame() starts it.
    explicit HudGame(const std::string& damagedProfile = "", int chanceSecond = tavtest::kQuickStart, int width = 1024, int height = 768)
        : CanvasGame({.pixelWidth = width, .pixelHeight = height, .chanceSecond = chanceSecond})
    {
        if (!damagedProfile.empty()) {
            const std::filesystem::path folder = Folder() / "data/Documents/TavSvcsData/1/Game/Profile";
            std::filesystem::create_directories(folder);
            std::ofstream(folder / "Tumbo.profile", std::ios::binary) << damagedProfile;
        }
        Start();
    }
};

// The main menu's button taps open the settings.
void OpenTheSettings(HudGame& game)
{
    game.Tap(966, 102);  // the menu button
    game.Driver().Step(4);
    ASSERT_TRUE(game.StepUntilHas("_root.settings"));
}

// Taps the settings entry of that name where the menu laid it out: the menu
// fills two columns, 330 pixels apart, with the entries on offer, 56 pixels a
// row, the first entry's middle at (282, 199) on the screen.
void TapSettingsEntry(HudGame& game, const char* name)
{
    const std::string entry = std::string("_root.settings.panel.menu.") + name;
    ASSERT_TRUE(game.Visible(entry)) << name;
    game.Tap(282.0f + static_cast<float>(game.Get(entry + "._x").GetNumber()),
             199.0f + static_cast<float>(game.Get(entry + "._y").GetNumber()));
}

TEST(HudGameTest, TheSettingsOfferOnlyWhatThisBuildHasTheirLinksOpenTheWebViewAndNoConnectionIsSaved)
{
    tavtest::TempDir kept;
    {
        HudGame game;
        ASSERT_TRUE(game.StepUntilHas("_root.main_menu"));
        ASSERT_NO_FATAL_FAILURE(OpenTheSettings(game));
        // Social is off in this build and no rating link is configured:
        // those entries are not offered; the others fill the menu in order.
        for (const char* off : {"facebook_sign", "facebook_like", "twitter_follow", "invite_facebook",
                                "invite_twitter", "rate"})
            EXPECT_FALSE(game.Visible(std::string("_root.settings.panel.menu.") + off)) << off;
        for (const char* on : {"sfx", "music", "opt-out", "credits", "gamecentre", "invite_email", "pushn_permission",
                               "suggestion", "bug", "legal"})
            EXPECT_TRUE(game.Visible(std::string("_root.settings.panel.menu.") + on)) << on;
        EXPECT_EQ(game.Get("_root.settings.panel.menu.gamecentre._y").GetNumber(), 112.0);
        // The player's identity line: no profile id while offline.
        EXPECT_EQ(game.Text("_root.settings.panel.user.text"), "No player id yet");
        // The web links open the in-app web view; its close button ends it.
        for (const char* link : {"suggestion", "bug", "legal"}) {
            TapSettingsEntry(game, link);
            game.Driver().Step(2);
            ASSERT_TRUE(TavHTMLViewer::IsOpen()) << link;
            const std::string address = TavHTMLViewer::GetCurrentAddress().CStr();
            EXPECT_EQ(address.rfind("https://", 0), 0u) << link;
            // The page shows over the game: its address, which is all this
            // build has of a web page.
            ASSERT_NE(platform::shell::PresentedTextScreen(), nullptr) << link;
            EXPECT_EQ(platform::shell::PresentedTextScreen()->text, address) << link;
            ASSERT_NE(TavHTMLViewer::GetCloseButton(), nullptr);
            EXPECT_TRUE(TavHTMLViewer::GetCloseButton()->Press());
            game.Driver().Step(2);
            EXPECT_FALSE(TavHTMLViewer::IsOpen()) << link;
            EXPECT_EQ(platform::shell::PresentedTextScreen(), nullptr) << link;
        }
        game.Tap(827, 119);  // the settings' close button
        game.Driver().Step(2);
        game.Stop();
        std::filesystem::copy(game.Folder() / "data", kept.Path() / "data",
                              std::filesystem::copy_options::recursive);
    }
    // What the run saved says no Facebook connection was made.
    std::string saved;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kept.Path() / "data"))
        if (entry.path().filename() == "Tumbo.profile") {
            std::ifstream in(entry.path(), std::ios::binary);
            saved.assign(std::istreambuf_iterator<char>(in), {});
        }
    ASSERT_FALSE(saved.empty());
    EXPECT_NE(saved.find("\"fb_connected\":false"), std::string::npos);
}

TEST(HudGameTest, TheSettingsGameCenterButtonAnswersInWords)
{
    HudGame game;
    ASSERT_TRUE(game.StepUntilHas("_root.main_menu"));
    ASSERT_NO_FATAL_FAILURE(OpenTheSettings(game));
    EXPECT_EQ(game.Text("_root.settings.panel.menu.gamecentre.label.text"), "Game Center");
    TapSettingsEntry(game, "gamecentre");
    ASSERT_TRUE(game.StepUntilHas("_root.scr_popup"));
    EXPECT_EQ(game.Text("_root.scr_popup.title.text"), "Game Center");
    const std::string body = game.Text("_root.scr_popup.body.text");
    EXPECT_TRUE(body == "Game Center is not available on this device." ||
                body == "Sign in to Game Center in your device's settings to compare achievements with your friends.")
        << body;
}

TEST(HudGameTest, TheSettingsEmailInviteWritesItsSubjectAndBodyInWords)
{
    HudGame game;
    ASSERT_TRUE(game.StepUntilHas("_root.main_menu"));
    ASSERT_NO_FATAL_FAILURE(OpenTheSettings(game));
    EXPECT_EQ(game.Text("_root.settings.panel.menu.invite_email.label.text"), "Invite: e-mail");
    TapSettingsEntry(game, "invite_email");
    game.Driver().Step(10);
    // The composed mail lands in the data folder's outbox.
    std::string mail;
    const std::filesystem::path outbox = game.Folder() / "data" / "Outbox";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(outbox, error))
        if (entry.path().extension() == ".eml") {
            std::ifstream in(entry.path(), std::ios::binary);
            mail.assign(std::istreambuf_iterator<char>(in), {});
        }
    EXPECT_NE(mail.find("Subject: Come and play Tumbo's Dojo\r\n"), std::string::npos) << mail;
    EXPECT_NE(mail.find("I'm training a little hero called Tumbo. Come and train yours too!"), std::string::npos)
        << mail;
    EXPECT_EQ(mail.find("TXT_"), std::string::npos) << mail;
}

TEST(HudGameTest, TheMainMenuOpensTheSettingsWhoseButtonsFlipMusicAndShowTheCredits)
{
    HudGame game;
    ASSERT_TRUE(game.StepUntilHas("_root.main_menu"));
    EXPECT_FALSE(game.Has("_root.settings"));
    const uint32_t view = game.Pixel(500, 600);
    ASSERT_NO_FATAL_FAILURE(OpenTheSettings(game));
    // The settings panel (dark blue-grey) covers the middle of the view.
    const uint32_t panel = game.Pixel(500, 600);
    EXPECT_NE(panel, view);
    EXPECT_LT((panel >> 16) & 0xFF, 0x40u) << std::hex << panel;

    ProfileOptions& options = *ProfileManager::GetProfile()->options;
    const bool music = options.music;
    game.Tap(612, 199);  // "music"
    EXPECT_EQ(options.music, !music);
    // The kit shows the translation of the label's key.
    EXPECT_EQ(game.Text("_root.settings.panel.menu.music.label.text"), options.music ? "Music: on" : "Music: off");
    // Every product of this store is consumed: there is nothing to restore
    // and the menu offers no restore.
    ASSERT_TRUE(game.Has("_root.settings.panel.menu.restore"));
    EXPECT_FALSE(game.Visible("_root.settings.panel.menu.restore"));

    game.Tap(612, 255);  // "credits"
    game.Driver().Step(4);
    ASSERT_TRUE(game.StepUntilHas("_root.scr_credits"));
    EXPECT_TRUE(UICanvas::IsFullScreenUIActive());
    EXPECT_EQ(game.Text("_root.scr_credits.roll.l0.t.text"), "Tumbo's Dojo");
    game.Tap(974, 50);  // the credits' close button
    EXPECT_FALSE(game.Has("_root.scr_credits"));
    EXPECT_FALSE(UICanvas::IsFullScreenUIActive());

    game.Tap(827, 119);  // the settings' close button
    game.Driver().Step(2);
    EXPECT_FALSE(game.Has("_root.settings"));
    EXPECT_EQ(options.music, !music) << "kept for the next save";
}

// The credits as a player opens them from the settings: the title, the
// headings and the names each read in a style of their own.
TEST(HudGameTest, TheCreditsHeadingsStandApartFromTheNames)
{
    HudGame game;
    ASSERT_TRUE(game.StepUntilHas("_root.main_menu"));
    ASSERT_NO_FATAL_FAILURE(OpenTheSettings(game));
    TapSettingsEntry(game, "credits");
    game.Driver().Step(4);
    ASSERT_TRUE(game.StepUntilHas("_root.scr_credits.roll.l2"));
    game.Driver().Step(2);
    ASSERT_EQ(game.Text("_root.scr_credits.roll.l0.t.text"), "Tumbo's Dojo");
    ASSERT_EQ(game.Text("_root.scr_credits.roll.l1.t.text"), "Design");
    ASSERT_EQ(game.Text("_root.scr_credits.roll.l2.t.text"), "Anna Berg");
    ASSERT_EQ(game.Text("_root.scr_credits.roll.l4.t.text"), "Programming");

    platform::gl::PixelImage picture;
    ASSERT_TRUE(tavtest::ReadPicture(picture));
    // A line's letters on the dark page: their mean colour and how many
    // pixel rows they take.
    struct Ink {
        int count = 0;
        double r = 0, g = 0, b = 0;
        int rows = 0;
    };
    auto inkOf = [&](int line) {
        const std::string row = "_root.scr_credits.roll.l" + std::to_string(line);
        const int left = static_cast<int>(game.Get("_root.scr_credits.roll._x").GetNumber() +
                                          game.Get(row + "._x").GetNumber() + game.Get(row + ".t._x").GetNumber());
        const int top = static_cast<int>(game.Get("_root.scr_credits.roll._y").GetNumber() +
                                         game.Get(row + "._y").GetNumber());
        Ink ink;
        for (int y = top - 4; y < top + 32; ++y) {
            bool any = false;
            for (int x = left; x < left + 700; ++x) {
                const uint32_t abgr = picture.PixelAt(x, y);
                const int r = static_cast<int>(abgr & 0xFF), g = static_cast<int>((abgr >> 8) & 0xFF),
                          b = static_cast<int>((abgr >> 16) & 0xFF);
                if (r + g + b < 3 * 0x70)
                    continue;
                any = true;
                ++ink.count;
                ink.r += r;
                ink.g += g;
                ink.b += b;
            }
            ink.rows += any ? 1 : 0;
        }
        if (ink.count > 0) {
            ink.r /= ink.count;
            ink.g /= ink.count;
            ink.b /= ink.count;
        }
        return ink;
    };
    const Ink title = inkOf(0), heading = inkOf(1), name = inkOf(2), nextHeading = inkOf(4), nextName = inkOf(5);
    for (const Ink* ink : {&title, &heading, &name, &nextHeading, &nextName})
        ASSERT_GT(ink->count, 20) << "a line shows no letters";
    // The names are white, the headings blue, the title gold.
    for (const Ink* ink : {&name, &nextName})
        EXPECT_TRUE(ink->r > 200 && ink->g > 200 && ink->b > 200) << ink->r << "," << ink->g << "," << ink->b;
    for (const Ink* ink : {&heading, &nextHeading})
        EXPECT_TRUE(ink->b > ink->r + 50) << ink->r << "," << ink->g << "," << ink->b;
    EXPECT_TRUE(title.r > title.b + 80 && title.g > title.b + 40) << title.r << "," << title.g << "," << title.b;
    // The title's letters stand taller than a name's, a heading's lower.
    EXPECT_GT(title.rows, name.rows + 4);
    EXPECT_LT(heading.rows, name.rows);
}

// The balances, then the panels the game shows by their operations.
TEST(HudGameTest, TheBalancesShowAndThePanelsShownByTheirOperationsDrawAndTheirButtonsReachTheGame)
{
    HudGame game("", tavtest::kDizzyStart);
    ASSERT_EQ(GameStates::GetCurrentState(), GameStates::kMainGame);
    ASSERT_TRUE(game.StepUntilHas("_root.currency"));
    EXPECT_EQ(game.Text("_root.currency.bar.coins.text"), std::to_string(CurrencyManager::GetCoins()));
    EXPECT_EQ(game.Text("_root.currency.bar.gems.text"), std::to_string(CurrencyManager::GetGems()));
    // The coin and gem icons of the bar (x 12, y 76 on the stage): a round
    // coin, whose square's corner shows the bar behind it.
    EXPECT_EQ(game.Pixel(38, 102), 0xF0C020u);
    EXPECT_NE(game.Pixel(23, 87), 0xF0C020u);
    EXPECT_EQ(game.Pixel(198, 102), 0x40D0F0u);
    const int32_t coins = CurrencyManager::GetCoins();
    CurrencyManager::AddCoins(37, 0);
    game.Driver().Step(2);
    EXPECT_EQ(game.Text("_root.currency.bar.coins.text"), std::to_string(coins + 37));

    // The hint bubble: the game points at the punch bag, which this new
    // player has not trained on yet, for as long as it is in view.
    game.Driver().Step(8);
    if (CurrentHint() != TavStringT("mc_hold_pulse")) {
        // Where the dizzy start's roll leaves the Tumbo is the physics' own:
        // with the bag out of the view, the player drags it in.
        const DynamicObject* bag = DynamicObject::FindBySpecName("PunchBag");
        ASSERT_NE(bag, nullptr);
        platform::shell::Point onBag{};
        ASSERT_TRUE(tavtest::DragObjectIntoView(game.Driver(), *bag, 1024, 768, &onBag, 0, nullptr, 8, 2, 160.0f));
    }
    EXPECT_EQ(CurrentHint(), TavStringT("mc_hold_pulse"));
    EXPECT_EQ(game.Text("_root.ftue_hint.bubble.text.text"), "Hold the punch bag in the ring to train!");
    Value visible;
    ASSERT_TRUE(game.Canvas()->GetVariable("_root.ftue_hint.bubble._visible", &visible));
    EXPECT_TRUE(visible.GetBool());
    // Its picture, the icon map's hint image: the exclamation mark's stroke
    // on the orange disc beside the words.
    {
        const int x = static_cast<int>(game.Get("_root.ftue_hint.bubble._x").GetNumber());
        const int y = static_cast<int>(game.Get("_root.ftue_hint.bubble._y").GetNumber());
        EXPECT_EQ(game.Pixel(x + 45, y + 41), 0xFFF0D0u);
        EXPECT_EQ(game.Pixel(x + 31, y + 45), 0xF08030u);
    }
    game.Tap(362 + 272, 355 + 73);  // its OK button
    game.Driver().Step(2);
    EXPECT_EQ(CurrentHint(), TavStringT("mc_hold_pulse"));

    // The star progress.
    HudLink::CreateStar(20, 60);
    game.Driver().Step(35);
    EXPECT_EQ(game.Text("_root.star_progress.panel.label.text"), "60%");
    EXPECT_EQ(game.Pixel(400, 200), 0xFFD040u);
    game.Tap(362 + 290, 150 + 10);  // its close button
    ASSERT_TRUE(game.Canvas()->GetVariable("_root.star_progress.panel._visible", &visible));
    EXPECT_FALSE(visible.GetBool());

    // The collect panel needs a cart of the player's; the fly-up needs none.
    // Each fly-up is a clip numbered on from the ones the game showed before
    // (the Tumbo landing on its feet from the dizzy start's roll earns a
    // feat's experience, which has risen and faded by now): the one shown
    // here is the only one the panel holds.
    const auto gain = [](int n) { return "_root.generator_collect.gains.g" + std::to_string(n); };
    HudLink::ShowGain(300.0f, 500.0f, 12, "coins");
    game.Driver().Step(2);
    int first = 1;
    while (first < 100 && game.Text(gain(first) + ".amount.text") == "(none)")
        ++first;
    EXPECT_EQ(game.Text(gain(first) + ".amount.text"), "+12");
    EXPECT_TRUE(game.Visible(gain(first) + ".icon"));
    EXPECT_EQ(game.Text(gain(first + 1) + ".amount.text"), "(none)") << "more than one fly-up";
    // Experience says so, with no coin beside it; gems rise beside the gem.
    HudLink::ShowGain(300.0f, 500.0f, 4, "xp");
    HudLink::ShowGain(300.0f, 500.0f, 2, "gems");
    game.Driver().Step(2);
    EXPECT_EQ(game.Text(gain(first + 1) + ".amount.text"), "+4 XP");
    EXPECT_FALSE(game.Visible(gain(first + 1) + ".icon"));
    EXPECT_FALSE(game.Visible(gain(first + 1) + ".gem"));
    EXPECT_FALSE(game.Visible(gain(first + 2) + ".icon"));
    EXPECT_TRUE(game.Visible(gain(first + 2) + ".gem"));

    // The legal screen, loaded by its id: its buttons open their pages in the
    // in-app web view, whose close button ends each.
    ASSERT_TRUE(UICanvas::LoadScreen("scr_legal"));
    game.Driver().Step(8);
    ASSERT_TRUE(game.StepUntilHas("_root.scr_legal"));
    EXPECT_EQ(game.Pixel(320, 265), 0x3A7BD5u);  // the privacy button, beside its label
    const std::pair<int, const char*> buttons[] = {{295, ScreenLegal::kPrivacyPolicyLink},
                                                   {405, ScreenLegal::kTermsLink}};
    for (const auto& [y, page] : buttons) {
        game.Tap(512, y);
        game.Driver().Step(2);
        ASSERT_TRUE(TavHTMLViewer::IsOpen()) << page;
        EXPECT_STREQ(TavHTMLViewer::GetCurrentAddress().CStr(), page);
        ASSERT_NE(TavHTMLViewer::GetCloseButton(), nullptr);
        EXPECT_TRUE(TavHTMLViewer::GetCloseButton()->Press());
        game.Driver().Step(2);
        EXPECT_FALSE(TavHTMLViewer::IsOpen()) << page;
    }
    game.Tap(974, 50);
    EXPECT_FALSE(game.Has("_root.scr_legal"));

    // The camera button (920, 664): a photo event starts and the canvas's
    // input is held for a second.
    game.Tap(966, 710);
    EXPECT_GT(UICanvas::GetInputDisableTime(), 0);
}

// The view dragged sideways by a finger on bare ground in the lower middle
// of the screen, clear of the objects a finger would take hold of: `dx`
// pixels, up to eight a move every two refreshes, the finger held still a
// moment before it is lifted. False when no bare ground was there to drag.
bool DragTheViewAcross(HudGame& game, float dx, int width, int height)
{
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    bool bare = false;
    platform::shell::Point at{};
    for (int ring = 0; ring <= 6 && !bare; ++ring)
        for (int k = 0; k < 8 && !bare; ++k) {
            const float angle = 0.785398f * static_cast<float>(k);
            at = {0.5f * w - 0.5f * dx + 24.0f * static_cast<float>(ring) * std::cos(angle),
                  0.75f * h + 24.0f * static_cast<float>(ring) * std::sin(angle)};
            InteractionCamera::ObjectPick pick;
            InteractionCamera::TouchedLimb limb;
            bare = at.x > 0.0f && at.y > 0.0f && at.x < w && at.y < h &&
                   !tavtest::GameCamera().PickObject(at.x, at.y, 0, &pick) &&
                   !tavtest::GameCamera().PickObject(at.x, at.y, 1, &pick) &&
                   !tavtest::GameCamera().GetTouchedLimb(at.x, at.y, &limb);
        }
    if (!bare)
        return false;
    game.Driver().TouchBegan(2, at);
    game.Driver().Step(2);
    const int moves = std::max(1, static_cast<int>(std::ceil(std::fabs(dx) / 8.0f)));
    for (int i = 0; i < moves; ++i) {
        at.x += dx / static_cast<float>(moves);
        game.Driver().TouchMoved(2, at);
        game.Driver().Step(2);
    }
    game.Driver().Step(4);
    game.Driver().TouchEnded(2);
    game.Driver().Step(30);
    return true;
}

// How many of the points (every sixth pixel of a 1024 x 768 screen) where a
// finger would pick `object` the hint's bubble (300 x 90 at x, y on the
// stage, which is the screen here) covers; `shown` gets how many there are.
int PointsUnderTheBubble(const Entity& object, double x, double y, int* shown)
{
    int covered = 0;
    *shown = 0;
    for (int py = 0; py < 768; py += 6)
        for (int px = 0; px < 1024; px += 6) {
            InteractionCamera::ObjectPick pick;
            if (tavtest::GameCamera().PickObject(static_cast<float>(px), static_cast<float>(py), 1, &pick) != &object)
                continue;
            ++*shown;
            if (px >= x && px < x + 300 && py >= y && py < y + 90)
                ++covered;
        }
    return covered;
}

// The view dragged, as a player who wants the punch bag's hint drags it,
// until the bag shows within `within` of the screen's width of its middle
// and nearer the middle than the courtyard's dummy: each drag aims the bag
// a twentieth of the width left of the middle (the view moves further than
// the finger), at most four. The dummy stands in line with the bag
// seen from the front, nearer the camera: with the bag a little right of
// the middle the dummy shows nearer the middle, and the dummy's own hint is
// the one shown (the hinted object nearest the middle shows its hint);
// left of the middle the dummy shows further out. False when the bag or the
// dummy is not on the screen to compare, or the drags never brought it so.
bool DragTheBagTowardsTheMiddle(HudGame& game, const DynamicObject& bag, int width, int height, float within)
{
    const DynamicObject* dummy = DynamicObject::FindBySpecName("Dummy");
    if (!dummy)
        return false;
    const float w = static_cast<float>(width), middle = 0.5f * w;
    for (int drag = 0;; ++drag) {
        platform::shell::Point onBag{}, onDummy{};
        if (!tavtest::ObjectPixel(bag, width, height, &onBag) || !tavtest::ObjectPixel(*dummy, width, height, &onDummy))
            return false;
        const float off = std::fabs(onBag.x - middle);
        if (off < within * w && off < std::fabs(onDummy.x - middle))
            return true;
        if (drag == 4 || !DragTheViewAcross(game, middle - 0.05f * w - onBag.x, width, height))
            return false;
    }
}

// On a phone-sized screen the HUD's stage is shown scaled down: the hint
// bubble's words are drawn at the bubble's scale, so they stay inside it.
TEST(HudGameTest, OnASmallScreenTheHintBubblesWordsStayInsideIt)
{
    HudGame game("", tavtest::kDizzyStart, 568, 320);
    ASSERT_EQ(GameStates::GetCurrentState(), GameStates::kMainGame);
    // The words' ink is told from the courtyard's by what goes with the
    // bubble: the Tumbo behind it, still turning to its spot, would change
    // the pixels too. The player reads the bubble over a Tumbo standing
    // still: up from the dizzy start's roll and walked to where it idles,
    // the view framing it there. (Looked for while it still lay, the hint
    // could show with the bag at the edge of a view that then followed the
    // Tumbo away from it.)
    const Tumbo* tumbo = GameTumboWiring::GetTumbo();
    ASSERT_NE(tumbo, nullptr);
    ASSERT_TRUE(tavtest::StepUntilStandingStill(game.Driver(), *tumbo, 3000)) << "the Tumbo never stood still";
    Value visible;
    const auto WaitForTheBagsHint = [&game, &visible] {
        for (int i = 0; i < 600 && !(game.Canvas()->GetVariable("_root.ftue_hint.bubble._visible", &visible) &&
                                     visible.GetBool() && CurrentHint() == TavStringT("mc_hold_pulse"));
             ++i)
            game.Driver().Step(1);
    };
    WaitForTheBagsHint();
    if (CurrentHint() != TavStringT("mc_hold_pulse")) {
        // Where the dizzy start's roll leaves the Tumbo is the physics' own:
        // with the bag out of the view, the player drags it in, and the view
        // comes to rest (the words' ink below the bubble is told from the
        // courtyard's by a still picture).
        const DynamicObject* bag = DynamicObject::FindBySpecName("PunchBag");
        ASSERT_NE(bag, nullptr);
        platform::shell::Point onBag{};
        ASSERT_TRUE(tavtest::DragObjectIntoView(game.Driver(), *bag, 568, 320, &onBag, 0, nullptr, 8, 2, 120.0f));
        ASSERT_TRUE(DragTheBagTowardsTheMiddle(game, *bag, 568, 320, 0.12f));
        bool resting = false;
        for (int i = 0; i < 900 && !resting; i += 30) {
            platform::shell::Point before{}, after{};
            ASSERT_TRUE(tavtest::ObjectPixel(*bag, 568, 320, &before));
            game.Driver().Step(30);
            ASSERT_TRUE(tavtest::ObjectPixel(*bag, 568, 320, &after));
            resting = std::hypot(after.x - before.x, after.y - before.y) < 0.05f;
        }
        ASSERT_TRUE(resting) << "the view never came to rest after the drag";
        WaitForTheBagsHint();
    }
    ASSERT_EQ(CurrentHint(), TavStringT("mc_hold_pulse"));
    EXPECT_EQ(game.Text("_root.ftue_hint.bubble.text.text"), "Hold the punch bag in the ring to train!");
    ASSERT_TRUE(tavtest::StepUntilStandingStill(game.Driver(), *tumbo)) << "the Tumbo never stood still";
    ASSERT_TRUE(game.Canvas()->GetVariable("_root.ftue_hint.bubble._visible", &visible) && visible.GetBool());
    // The screen's corners on the stage, and the bubble (300 by 90) there.
    double left = 0, top = 0, right = 0, bottom = 0;
    game.Canvas()->ViewportToStage(0, 0, &left, &top);
    game.Canvas()->ViewportToStage(568, 320, &right, &bottom);
    const double x = game.Get("_root.ftue_hint.bubble._x").GetNumber();
    const double y = game.Get("_root.ftue_hint.bubble._y").GetNumber();
    ASSERT_GE(x, left - 0.5);
    ASSERT_GE(y, top - 0.5);
    ASSERT_LE(x + 300, right + 0.5);
    ASSERT_LE(y + 90, bottom + 0.5);
    // On the screen: the bubble's cream back shows at its middle, and the
    // band of screen pixels just below it holds none of its words' dark ink.
    const double scale = 568.0 / (right - left);
    const int middleX = static_cast<int>((x + 150 - left) * scale), middleY = static_cast<int>((y + 45 - top) * scale);
    const uint32_t back = game.Pixel(middleX, middleY);
    EXPECT_GT((back >> 16) & 0xFF, 0xD0u) << std::hex << back;
    EXPECT_GT((back >> 8) & 0xFF, 0xD0u) << std::hex << back;
    const int textLeft = static_cast<int>((x + 90 - left) * scale), textRight = static_cast<int>((x + 290 - left) * scale);
    // The courtyard has dark pixels of its own there: the words' are those
    // that go when the bubble's OK hides it.
    const int below = static_cast<int>((y + 90 - top) * scale) + 1;
    const auto dark = [&game](int px, int py) {
        const uint32_t c = game.Pixel(px, py);
        return ((c >> 16) & 0xFF) < 0x50 && ((c >> 8) & 0xFF) < 0x50 && (c & 0xFF) < 0x50;
    };
    std::vector<std::pair<int, int>> darkWithTheBubble;
    for (int py = below; py < std::min(below + 20, 320); ++py)
        for (int px = textLeft; px < textRight; ++px)
            if (dark(px, py))
                darkWithTheBubble.emplace_back(px, py);
    game.Tap(static_cast<float>((x + 272 - left) * scale), static_cast<float>((y + 73 - top) * scale));
    game.Driver().Step(1);
    ASSERT_TRUE(game.Canvas()->GetVariable("_root.ftue_hint.bubble._visible", &visible));
    ASSERT_FALSE(visible.GetBool());
    int ink = 0;
    for (const auto& [px, py] : darkWithTheBubble)
        ink += !dark(px, py);
    EXPECT_LE(ink, 2) << "the words' ink below the bubble, rows " << below << " on";
}

// The bag's hint asks the player to hold the bag: the bubble leaves the bag
// to be seen and held, wherever the view shows it (the view dragged across
// the courtyard, the bag near the screen's edge and in its middle).
TEST(HudGameTest, ThePunchBagsHintBubbleLeavesTheBagInView)
{
    HudGame game("", tavtest::kDizzyStart);
    ASSERT_EQ(GameStates::GetCurrentState(), GameStates::kMainGame);
    const DynamicObject* bag = DynamicObject::FindBySpecName("PunchBag");
    ASSERT_NE(bag, nullptr);
    Value visible;
    const auto bubbleUp = [&] {
        return game.Canvas()->GetVariable("_root.ftue_hint.bubble._visible", &visible) && visible.GetBool() &&
               CurrentHint() == TavStringT("mc_hold_pulse");
    };
    for (int i = 0; i < 600 && !bubbleUp(); ++i)
        game.Driver().Step(1);
    if (!bubbleUp()) {
        platform::shell::Point onBag{};
        ASSERT_TRUE(tavtest::DragObjectIntoView(game.Driver(), *bag, 1024, 768, &onBag, 0, nullptr, 8, 2, 160.0f));
        for (int i = 0; i < 120 && !bubbleUp(); ++i)
            game.Driver().Step(1);
    }
    // The bag in the view's middle too, as a player who drags the view
    // towards it sees it (and on, while the dummy in line with it shows
    // nearer the middle).
    for (int view = 0; view < 2; ++view) {
        if (view == 1) {
            platform::shell::Point shown{};
            ASSERT_TRUE(tavtest::ObjectPixel(*bag, 1024, 768, &shown));
            tavtest::DragTowardsTheMiddle(game.Driver(), shown, 1024, 768);
            ASSERT_TRUE(DragTheBagTowardsTheMiddle(game, *bag, 1024, 768, 0.12f));
            game.Driver().Step(30);
        }
        ASSERT_TRUE(bubbleUp()) << "view " << view;
        // The stage is the screen here: the bubble's 300 x 90 box.
        const double x = game.Get("_root.ftue_hint.bubble._x").GetNumber();
        const double y = game.Get("_root.ftue_hint.bubble._y").GetNumber();
        int bagShown = 0;
        const int bagCovered = PointsUnderTheBubble(*bag, x, y, &bagShown);
        EXPECT_GT(bagShown, 20) << "view " << view << ": the bag is not in view";
        EXPECT_EQ(bagCovered, 0) << "view " << view << ": the bubble at " << x << "," << y << " covers "
                                 << bagCovered << " of the bag's " << bagShown << " points";
    }
}

// The dummy's hint ("Tap it to train!") stands clear of the whole dummy:
// the dummy rises far over its hint's anchor (the middle of its bounds), and
// the bubble, placed above the anchor, covered its top half. The view is
// turned until the dummy stands in the middle of the screen's width, beside
// the punch bag, so that its hint is the one shown; no point of the view
// where a finger would touch the dummy lies under the bubble, nor does the
// camera button. (The courtyard's trampoline stands where the view cannot
// turn it to the middle; the movie's own test places its bubble over a
// trampoline at the view's bottom edge.)
TEST(HudGameTest, TheDummysTapPromptStandsClearOfTheDummy)
{
    HudGame game("", tavtest::kDizzyStart);
    ASSERT_EQ(GameStates::GetCurrentState(), GameStates::kMainGame);
    Value visible;
    {
        const DynamicObject* object = DynamicObject::FindBySpecName("Dummy");
        ASSERT_NE(object, nullptr);
        // The view turned, a short drag at a time (a long one swings on),
        // until the dummy stands in the middle of the screen's width.
        platform::shell::Point shown{};
        float before = -1000.0f;
        bool sent = false;
        for (int drag = 0; drag < 24; ++drag) {
            if (!tavtest::ObjectPixel(*object, 1024, 768, &shown))
                shown = {-400.0f, 384.0f};
            if (std::fabs(shown.x - 512.0f) < 32.0f)
                break;
            // The view's turn ends where the Tumbo's framing lets it: the
            // player then sends the Tumbo past the dummy (a tap on the
            // floor beyond it), and the view, following it, turns on.
            if (!sent && std::fabs(shown.x - before) < 4.0f) {
                sent = true;
                float min[3], max[3];
                object->GetWorldBounds(min, max);
                platform::shell::Point floor{};
                const QMP::Vector3 beyond(min[0] - 1.2f, min[1], max[2] + 0.5f);
                ASSERT_TRUE(tavtest::ScreenPixel(beyond, 1024, 768, &floor));
                game.Tap(floor.x, floor.y);
                game.Driver().Step(300);
                continue;
            }
            before = shown.x;
            // On the floor near the screen's bottom: the punch bag beside
            // the dummy swings, and a finger put down beside it and dragged
            // would take it.
            const float step = std::clamp(512.0f - shown.x, -160.0f, 160.0f) * 0.5f;
            tavtest::DragTowards(game.Driver(), shown, {shown.x + step, shown.y}, 1024, 768, 2, 690.0f);
        }
        ASSERT_TRUE(tavtest::ObjectPixel(*object, 1024, 768, &shown));
        ASSERT_NEAR(shown.x, 512.0f, 32.0f);
        for (int i = 0; i < 120 && !(game.Canvas()->GetVariable("_root.ftue_hint.bubble._visible", &visible) &&
                                     visible.GetBool() && CurrentHint() == TavStringT("mc_tap"));
             ++i)
            game.Driver().Step(1);
        ASSERT_TRUE(visible.GetBool());
        ASSERT_STREQ(CurrentHint().CStr(), "mc_tap");
        // The stage is the screen here: the bubble's 300 x 90 box.
        const double x = game.Get("_root.ftue_hint.bubble._x").GetNumber();
        const double y = game.Get("_root.ftue_hint.bubble._y").GetNumber();
        int objectShown = 0;
        const int objectCovered = PointsUnderTheBubble(*object, x, y, &objectShown);
        EXPECT_GT(objectShown, 20) << "the dummy is not in view";
        EXPECT_EQ(objectCovered, 0) << "the bubble at " << x << "," << y << " covers " << objectCovered << " of its "
                                    << objectShown << " points";
        // The camera button's box, (920, 664) to (1012, 756).
        EXPECT_TRUE(x + 300 <= 920 || y + 90 <= 664) << "the bubble at " << x << "," << y << " covers the camera";
    }
}

// Coins and gems the game pays at the Tumbo rise from it beside the coin
// and the gem the balance shows: a round coin and a cut stone, not squares.
TEST(HudGameTest, CoinsAndGemsRiseBesideTheirOwnPictures)
{
    HudGame game;
    ASSERT_EQ(GameStates::GetCurrentState(), GameStates::kMainGame);
    ASSERT_TRUE(game.StepUntilHas("_root.generator_collect"));
    const Tumbo* tumbo = GameTumboWiring::GetTumbo();
    ASSERT_NE(tumbo, nullptr);
    const QMP::Vector3& hip = tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition();
    const float at[3] = {hip.x, hip.y, hip.z};
    struct Case {
        const char* kind;
        const char* mark;
    };
    for (const Case& c : {Case{"coins", ".icon"}, Case{"gems", ".gem"}}) {
        SCOPED_TRACE(c.kind);
        const bool coins = std::string(c.kind) == "coins";
        ASSERT_EQ(coins ? ResourceSources::ShowCoinsFlyUp(at, 7) : ResourceSources::ShowGemsFlyUp(at, 3), 1);
        game.Driver().Step(3);
        std::string gain;
        for (int n = 1; n <= 20; ++n) {
            const std::string path = "_root.generator_collect.gains.g" + std::to_string(n);
            if (game.Has(path.c_str()) && game.Text(path + ".amount.text") == (coins ? "+7" : "+3"))
                gain = path;
        }
        ASSERT_FALSE(gain.empty()) << "nothing rises";
        // The one mark of its kind: a gem never rises beside the coin.
        EXPECT_TRUE(game.Visible(gain + c.mark));
        EXPECT_FALSE(game.Visible(gain + (coins ? ".gem" : ".icon")));
        platform::gl::PixelImage picture;
        ASSERT_TRUE(tavtest::ReadPicture(picture));
        const int x = static_cast<int>(game.Get(gain + "._x").GetNumber() + game.Get(gain + c.mark + "._x").GetNumber());
        const int y = static_cast<int>(game.Get(gain + "._y").GetNumber() + game.Get(gain + c.mark + "._y").GetNumber());
        const int size = static_cast<int>(game.Get(gain + c.mark + "._width").GetNumber());
        ASSERT_GE(size, 16);
        auto rgb = [&](int px, int py) {
            const uint32_t abgr = picture.PixelAt(px, py);
            return std::array<int, 3>{static_cast<int>(abgr & 0xFF), static_cast<int>((abgr >> 8) & 0xFF),
                                      static_cast<int>((abgr >> 16) & 0xFF)};
        };
        const auto near = [](const std::array<int, 3>& c, int r, int g, int b) {
            return std::abs(c[0] - r) + std::abs(c[1] - g) + std::abs(c[2] - b) < 40;
        };
        const std::array<int, 3> face = coins ? std::array<int, 3>{0xF0, 0xC0, 0x20} : std::array<int, 3>{0x40, 0xD0, 0xF0};
        // The mark's own colour in its middle, the world behind its box's
        // top corners.
        const auto middle = rgb(x + size / 2, y + size / 2 + (coins ? 0 : -4));
        EXPECT_TRUE(near(middle, face[0], face[1], face[2])) << middle[0] << "," << middle[1] << "," << middle[2];
        for (const auto& [px, py] : {std::pair{x + 1, y + 1}, std::pair{x + size - 2, y + 1}}) {
            const auto corner = rgb(px, py);
            EXPECT_FALSE(near(corner, face[0], face[1], face[2]))
                << "the corner " << px << "," << py << " shows " << corner[0] << "," << corner[1] << "," << corner[2];
        }
        // The coin's gold rim; the stone's light facet.
        int detail = 0;
        for (int py = y; py < y + size; ++py)
            for (int px = x; px < x + size; ++px)
                detail += coins ? near(rgb(px, py), 0xB0, 0x78, 0x10) : near(rgb(px, py), 0xB0, 0xF4, 0xFF);
        EXPECT_GT(detail, 3);
    }
}

TEST(HudGameTest, ADamagedProfileShowsItsNoticeWhoseButtonClearsIt)
{
    HudGame game("{ this is not a profile");
    game.Driver().Step(8);
    ASSERT_TRUE(game.StepUntilHas("_root.scr_popup"));
    EXPECT_EQ(game.Text("_root.scr_popup.title.text"), "Your progress could not be read");
    EXPECT_EQ(game.Text("_root.scr_popup.btn1.label.text"), "OK");
    EXPECT_EQ(game.Pixel(512, 495), 0x3A7BD5u);  // its one button, in the middle
    game.Tap(512, 495);
    game.Driver().Step(4);
    EXPECT_FALSE(game.Has("_root.scr_popup"));
}

} // namespace

// The returning player lifts the Tumbo by its hand before the courtyard's
// gate and flicks it up through the gate's ring: the gate counts the use,
// and the bar of its wear shows on the heads-up display under the
// experience bar. It has no close, and no training session takes it down:
// it goes by itself a few seconds on, and does not come back while the
// Tumbo lies where it landed behind the gate.
TEST(HudGameTest, AThrowThroughTheGateShowsTheGatesWearForAMomentOnly)
{
    tavtest::CanvasGame game;
    game.Start();
    Tumbo* tumbo = GameTumboWiring::GetTumbo();
    ASSERT_NE(tumbo, nullptr);
    const DynamicObject* gate = DynamicObject::FindBySpecName("Gate");
    ASSERT_NE(gate, nullptr);
    const QMP::Vector3 ring = gate->GetPosition();
    ASSERT_TRUE(game.StepUntilHas("_root.xp_menu"));
    game.StepUntilInputOpen();
    ASSERT_FALSE(game.Visible("_root.xp_menu.damage"));
    platform::shell::Point at;
    ASSERT_TRUE(tavtest::ScreenPixel(tumbo->GetJointTracker(Tumbo::kTrackerRightHandAttachment).GetPosition(), 1024,
                                     768, &at));
    // A metre before the gate, a little under its ring's middle.
    platform::shell::Point before;
    ASSERT_TRUE(tavtest::ScreenPixel(QMP::Vector3(ring.x, 0.9f, ring.z + 1.0f), 1024, 768, &before));
    game.Driver().TouchBegan(9, at);
    game.Driver().Step(28);  // held long enough to lift
    for (int i = 1; i <= 20; ++i) {
        game.Driver().TouchMoved(9, {at.x + (before.x - at.x) * static_cast<float>(i) / 20.0f,
                                     at.y + (before.y - at.y) * static_cast<float>(i) / 20.0f});
        game.Driver().Step(3);
    }
    game.Driver().Step(30);
    at = before;
    for (int i = 0; i < 4; ++i) {  // the flick up
        at = {at.x, at.y - 40.0f};
        game.Driver().TouchMoved(9, at);
        game.Driver().Step(2);
    }
    game.Driver().TouchEnded(9);
    int shownAt = -1;
    for (int i = 0; i < 4 * 60 && shownAt < 0; ++i) {
        game.Driver().Step(1);
        if (game.Visible("_root.xp_menu.damage"))
            shownAt = i;
    }
    ASSERT_GE(shownAt, 0) << "no wear shown";
    // Shown long enough to read: still there a second and a half on, with
    // the Tumbo come down behind the gate.
    game.Driver().Step(90);
    EXPECT_TRUE(game.Visible("_root.xp_menu.damage"));
    const QMP::Vector3 hips = tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition();
    EXPECT_LT(hips.z, ring.z - 0.5f) << "the Tumbo did not pass the gate";
    EXPECT_FALSE(game.Visible("_root.xp_menu.damage.btn_close"));
    int goneAt = -1;
    for (int i = 0; i < 10 * 60 && goneAt < 0; ++i) {
        game.Driver().Step(1);
        if (!game.Visible("_root.xp_menu.damage"))
            goneAt = 90 + i;
    }
    ASSERT_GE(goneAt, 0) << "the gate's wear stays on the screen";
    EXPECT_LE(goneAt, 5 * 60);
    game.Driver().Step(5 * 60);
    EXPECT_FALSE(game.Visible("_root.xp_menu.damage"));
}
