// The shop and reward screens in the whole program, headless, with touches
// injected: the screen is 1024 x 768 pixels, so the canvas's stage and the
// screen share their coordinates.

#include "GLContext.h"
#include "HeadlessDriver.h"
#include "CanvasGame.h"
#include "HeadlessGame.h"
#include "ShopScreen.h"

#include "Currency/CurrencyManager.h"
#include "FlowEvents.h"
#include "FlowManager.h"
#include "GameFlags.h"
#include "GameStates.h"
#include "MailComposer.h"
#include "PhotoAlbum.h"
#include "ScreenBeltProgress.h"
#include "ScreenLevelUp.h"
#include "ScreenPopupPhoto.h"
#include "TavFlashManager.h"
#include "TavScaleform.h"
#include "UICanvas.h"

#include "platform/flashui/Movie.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

using platform::flashui::Value;

class ShopGame : public tavtest::CanvasGame {
public:
    ShopGame() { Start(); }

    // Steps until the flow has no current event (at most `frames`).
    void StepUntilFlowIdle(int frames = 120)
    {
        for (int i = 0; i < frames && FlowManager::GetCurrentEventName() && *FlowManager::GetCurrentEventName(); ++i)
            Driver().Step(1);
    }
};

TEST(ShopGameTest, ThePlusOpensTheCoinShopWhoseCoinPackConvertsGemsAfterYes)
{
    ShopGame game;
    ASSERT_EQ(GameStates::GetCurrentState(), GameStates::kMainGame);
    CurrencyManager::AddGems(50, CurrencyManager::kSourceUncounted);
    const int32_t coins = CurrencyManager::GetCoins();
    const int32_t gems = CurrencyManager::GetGems();
    // The bar and the shop's movie load on the file-system thread, which a
    // busy machine slows against the fixed-step frames.
    ASSERT_TRUE(game.StepUntilHas("_root.currency"));
    game.StepUntilInputOpen();
    const uint32_t view = game.Pixel(512, 400);
    game.Tap(370, 102);  // the currency bar's "+"
    ASSERT_TRUE(game.StepUntilHas("_root.scr_coinshop"));
    game.Driver().Step(4);
    EXPECT_NE(game.Pixel(512, 400), view);
    const uint32_t panel = game.Pixel(200, 80);  // the shop's dark blue panel
    EXPECT_LT(panel >> 16, 0x30u) << std::hex << panel;
    EXPECT_GT(panel & 0xFF, panel >> 16) << std::hex << panel;
    // The listed packs: the store's gem pack, the coin pack, then the
    // store's coin pack (the offer wall is not offered here).
    EXPECT_EQ(game.Text("_root.scr_coinshop.panel.list.pack0.title.text"), "A pouch of gems");
    EXPECT_EQ(game.Text("_root.scr_coinshop.panel.list.pack1.price.text"), "20 gems");
    EXPECT_EQ(game.Text("_root.scr_coinshop.panel.list.pack2.title.text"), "A chest of coins");
    EXPECT_FALSE(game.Has("_root.scr_coinshop.panel.list.pack3"));
    game.Tap(512, 279);  // the coin pack's row
    game.Driver().Step(30);
    ASSERT_TRUE(game.StepUntilHas("_root.scr_popup"));
    EXPECT_EQ(game.Text("_root.scr_popup.btn1.label.text"), "Yes");
    EXPECT_EQ(game.Text("_root.scr_popup.body.text"), "Spend 20 gems on 2000 coins?");
    EXPECT_EQ(CurrencyManager::GetGems(), gems);
    game.Tap(382, 495);  // "TXT_YES"
    game.Driver().Step(4);
    EXPECT_FALSE(game.Has("_root.scr_popup"));
    EXPECT_EQ(CurrencyManager::GetGems(), gems - 20);
    EXPECT_EQ(CurrencyManager::GetCoins(), coins + 2000);
    EXPECT_EQ(game.Text("_root.currency.bar.coins.text"), std::to_string(coins + 2000));
    game.StepUntilInputOpen();
    game.Tap(162 + 640 + 25, 64 + 10 + 25);  // the shop's close button
    game.Driver().Step(4);
    EXPECT_FALSE(game.Has("_root.scr_coinshop"));
    EXPECT_FALSE(UICanvas::IsFullScreenUIActive());
}

TEST(ShopGameTest, TheCameraOpensTheSharePopupWhoseCloseLetsTheWorldGoOn)
{
    ShopGame game;
    // Points of the view away from the buttons and bars, each inside a
    // patch of one colour.
    struct Seen {
        int x, y;
        uint32_t colour;
    };
    std::vector<Seen> seen;
    for (const auto& [x, y] : {std::pair{512, 300}, std::pair{300, 500}, std::pair{700, 600}, std::pair{150, 200}})
        seen.push_back({x, y, game.Pixel(x, y)});
    game.Tap(966, 710);  // the camera button
    game.Driver().Step(30);
    ASSERT_TRUE(game.StepUntilHas("_root.scr_popupphoto"));
    ASSERT_NE(UICanvas::FindScreen<ScreenPopupPhoto>(), nullptr);
    ASSERT_TRUE(UICanvas::FindScreen<ScreenPopupPhoto>()->IsShown());
    EXPECT_EQ(game.Text("_root.scr_popupphoto.panel.title.text"), "Share your photo");
    EXPECT_TRUE(GameFlags::IsWorldPaused());
    // The picture (512 x 384 at (256, 144)) is the screen as it was, at half
    // size: a pixel of the view shows at half its coordinates there.
    for (const auto& [x, y, before] : seen) {
        SCOPED_TRACE(::testing::Message() << x << "," << y);
        const uint32_t after = game.Pixel(256 + x / 2, 144 + y / 2);
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(static_cast<int>((after >> shift) & 0xFF), static_cast<int>((before >> shift) & 0xFF), 24)
                << std::hex << before << " " << after;
    }
    game.StepUntilInputOpen();
    game.Tap(192 + 580 + 25, 84 + 8 + 25);  // its close button
    game.Driver().Step(4);
    EXPECT_FALSE(game.Has("_root.scr_popupphoto"));
    game.StepUntilFlowIdle();
    EXPECT_FALSE(GameFlags::IsWorldPaused());
    EXPECT_FALSE(GameFlags::IsTouchBlocked());
}

// The centre of a button of a movie clip, in screen pixels: the clip's
// stage position plus half its size.
std::pair<float, float> Centre(ShopGame& game, const std::string& parent, float parentX, float parentY,
                               const std::string& button)
{
    const std::string path = parent + "." + button;
    return {parentX + static_cast<float>(game.Get(path + "._x").GetNumber() + game.Get(path + "._width").GetNumber() / 2),
            parentY + static_cast<float>(game.Get(path + "._y").GetNumber() + game.Get(path + "._height").GetNumber() / 2)};
}

TEST(ShopGameTest, TheSharePopupsSaveKeepsThePhotoInThePicturesAndSaysSoOverThePopup)
{
    ShopGame game;
    const std::filesystem::path pictures = platform::shell::PhotoAlbum::Folder();
    game.Tap(966, 710);  // the camera button
    game.Driver().Step(30);
    ASSERT_TRUE(game.StepUntilHas("_root.scr_popupphoto.panel.buttons.btn_save"));
    game.StepUntilInputOpen();
    EXPECT_EQ(game.Text("_root.scr_popupphoto.panel.buttons.btn_save.label.text"), "Save");
    // The buttons' row sits at (20, 500) in the panel at (192, 84).
    const auto [x, y] = Centre(game, "_root.scr_popupphoto.panel.buttons", 212.0f, 584.0f, "btn_save");
    game.Tap(x, y);
    game.Driver().Step(10);
    // Saved, not sent: the share popup says nothing of sending (it said
    // "Sending..." under the photo, and went on saying so after the saved
    // message was put away).
    EXPECT_EQ(game.Words("_root.scr_popupphoto.panel.status.text"), "");
    // The photo, as the album keeps it: a JPEG picture of the view.
    std::vector<std::filesystem::path> saved;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(pictures, error))
        saved.push_back(entry.path());
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].extension(), ".jpg");
    {
        std::ifstream in(saved[0], std::ios::binary);
        unsigned char head[2] = {};
        in.read(reinterpret_cast<char*>(head), 2);
        EXPECT_EQ(head[0], 0xFF);
        EXPECT_EQ(head[1], 0xD8);
    }
    EXPECT_GT(std::filesystem::file_size(saved[0]), 1000u);
    // The saved message comes over the share popup (its flow event goes
    // ahead of the photo's); its OK gives the share popup back, whose close
    // takes it down.
    ASSERT_TRUE(game.StepUntilHas("_root.scr_popup.body"));
    EXPECT_EQ(game.Text("_root.scr_popup.body.text"), "Your photo is saved in your pictures.");
    EXPECT_TRUE(game.Has("_root.scr_popupphoto"));
    ASSERT_TRUE(game.PutAwayThePopup());
    EXPECT_FALSE(game.Has("_root.scr_popup"));
    EXPECT_EQ(game.Words("_root.scr_popupphoto.panel.status.text"), "");
    game.StepUntilInputOpen();
    game.Tap(192 + 580 + 25, 84 + 8 + 25);
    game.Driver().Step(4);
    EXPECT_FALSE(game.Has("_root.scr_popupphoto"));
}

// The messages the device's mail composer has sent so far.
size_t SentMails()
{
    return platform::shell::Composers::Written().size();
}

TEST(ShopGameTest, TheSharePopupsEmailSendsThePhotoAndSaysItWasShared)
{
    ShopGame game;
    game.Tap(966, 710);  // the camera button
    game.Driver().Step(30);
    ASSERT_TRUE(game.StepUntilHas("_root.scr_popupphoto.panel.buttons.btn_email"));
    game.StepUntilInputOpen();
    const size_t sent = SentMails();
    const auto [x, y] = Centre(game, "_root.scr_popupphoto.panel.buttons", 212.0f, 584.0f, "btn_email");
    game.Tap(x, y);
    game.Driver().Step(10);
    ASSERT_EQ(SentMails(), sent + 1);
    // The message carries the photo.
    std::ifstream in(platform::shell::Composers::Written().back(), std::ios::binary);
    const std::string mail((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(mail.find("screenshot.jpg"), std::string::npos);
    EXPECT_EQ(game.Text("_root.scr_popupphoto.panel.status.text"), "Shared!");
}

// This build reaches no social network: the popup's Facebook and Twitter
// say at once that the photo was not shared, and the popup still closes.
TEST(ShopGameTest, TheSharePopupOffersNoSocialNetworkThisBuildLacks)
{
    ShopGame game;
    game.Tap(966, 710);  // the camera button
    game.Driver().Step(30);
    ASSERT_TRUE(game.StepUntilHas("_root.scr_popupphoto.panel.buttons.btn_email"));
    game.StepUntilInputOpen();
    // No network to post to: Facebook and Twitter are not offered, e-mail
    // and Save are.
    EXPECT_FALSE(game.Visible("_root.scr_popupphoto.panel.buttons.btn_facebook"));
    EXPECT_FALSE(game.Visible("_root.scr_popupphoto.panel.buttons.btn_twitter"));
    EXPECT_TRUE(game.Visible("_root.scr_popupphoto.panel.buttons.btn_email"));
}

TEST(ShopGameTest, TheLevelUpScreenOffersNoSocialNetworkThisBuildLacksAndItsEmailIsSent)
{
    ShopGame game;
    ASSERT_EQ(FlowManager::PushEvent(FlowEvents::CreateLevelUpEvent(2, TavStringT("gems"), 3)), 1);
    game.Driver().Step(30);
    ASSERT_TRUE(game.StepUntilHas("_root.scr_levelup.panel.btn_email"));
    game.StepUntilInputOpen();
    // Social sharing is off in this build: e-mail is the one way to tell.
    EXPECT_FALSE(game.Visible("_root.scr_levelup.panel.btn_facebook"));
    EXPECT_FALSE(game.Visible("_root.scr_levelup.panel.btn_twitter"));
    EXPECT_TRUE(game.Visible("_root.scr_levelup.panel.btn_email"));
    const size_t sent = SentMails();
    game.Tap(496 + 55, 574 + 28);
    game.Driver().Step(10);
    EXPECT_EQ(SentMails(), sent + 1);
    // Its OK takes the reward and the screen down; level 2 opens the hills,
    // whose announcement follows on the same screen and goes with its OK.
    game.StepUntilInputOpen();
    game.Tap(632 + 88, 570 + 32);
    game.Driver().Step(6);
    ASSERT_TRUE(game.StepUntilHas("_root.scr_levelup.panel.btn_ok"));
    EXPECT_EQ(game.Text("_root.scr_levelup.panel.title.text"), "A new place!");
    EXPECT_EQ(game.Text("_root.scr_levelup.panel.move.text"), "Hills");
    game.StepUntilInputOpen();
    game.Tap(632 + 88, 570 + 32);
    game.Driver().Step(6);
    EXPECT_FALSE(game.Has("_root.scr_levelup"));
    game.StepUntilFlowIdle(300);
}

TEST(ShopGameTest, TheBeltScreenOffersNoInvitationThisBuildCannotSend)
{
    ShopGame game;
    ASSERT_EQ(FlowManager::PushEvent(FlowEvents::CreateBeltScreenEvent()), 1);
    game.Driver().Step(30);
    ASSERT_TRUE(game.StepUntilHas("_root.scr_belt_progress.panel.btn_invite_fb"));
    game.Driver().Step(4);
    EXPECT_FALSE(game.Visible("_root.scr_belt_progress.panel.btn_like"));
    EXPECT_FALSE(game.Visible("_root.scr_belt_progress.panel.btn_invite_fb"));
    EXPECT_FALSE(game.Visible("_root.scr_belt_progress.panel.btn_invite_tw"));
}

struct FlowScreenCase {
    const char* name;
    FlowEvent* (*make)();
    const char* clip;
    float closeX, closeY;
    // Screens the same clip shows next, each taken down by the same close
    // button (level 2 opens the hills, announced after the level's screen).
    int followers = 0;
};

TEST(ShopGameTest, TheRewardScreensOfTheFlowDrawAndTheirCloseLetsTheFlowGoOn)
{
    const FlowScreenCase cases[] = {
        {"specialoffer",
         [] {
             return FlowEvents::CreateSpecialOfferEvent(TavStringT("crate_small"), TavStringT("TXT_OFFER"),
                                                        TavStringT(""), TavStringT(""), TavStringT("TXT_GET"),
                                                        TavStringT(""), false, TavStringT(""));
         },
         "_root.scr_popup_special", 232 + 500 + 22, 164 + 12 + 22},
        {"levelup", [] { return FlowEvents::CreateLevelUpEvent(2, TavStringT("gems"), 3); }, "_root.scr_levelup",
         192 + 440 + 88, 104 + 466 + 32, 1},
        {"beltscreen", [] { return FlowEvents::CreateBeltScreenEvent(); }, "_root.scr_belt_progress",
         112 + 620 + 80, 34 + 620 + 30},
        {"sleeppopup", [] { return FlowEvents::CreateSleepPopupEvent(); }, "_root.scr_sleep", 52 + 856 + 26,
         164 + 12 + 26},
    };
    ShopGame game;
    for (const FlowScreenCase& c : cases) {
        SCOPED_TRACE(c.name);
        game.StepUntilFlowIdle();
        const uint32_t view = game.Pixel(512, 300);
        ASSERT_EQ(FlowManager::PushEvent(c.make()), 1);
        game.Driver().Step(30);
        ASSERT_TRUE(game.StepUntilHas(c.clip))
            << "the flow's current event: "
            << (FlowManager::GetCurrentEventName() ? FlowManager::GetCurrentEventName() : "(none)");
        EXPECT_STREQ(FlowManager::GetCurrentEventName(), c.name);
        EXPECT_NE(game.Pixel(512, 300), view);
        // What a session with the offered crates yields, as the shop's
        // details word it.
        if (std::string(c.name) == "specialoffer") {
            EXPECT_EQ(game.Text("_root.scr_popup_special.panel.yield.text"), "2 XP  1 coin");
        }
        game.StepUntilInputOpen();
        game.Tap(c.closeX, c.closeY);
        game.Driver().Step(6);
        for (int follower = 0; follower < c.followers; ++follower) {
            ASSERT_TRUE(game.StepUntilHas(c.clip));
            game.Driver().Step(4);
            game.StepUntilInputOpen();
            game.Tap(c.closeX, c.closeY);
            game.Driver().Step(6);
        }
        EXPECT_FALSE(game.Has(c.clip));
        game.StepUntilFlowIdle(300);
        EXPECT_STRNE(FlowManager::GetCurrentEventName() ? FlowManager::GetCurrentEventName() : "", c.name);
    }
    // The map, loaded by its id: it lists the three places, and its close
    // button takes it down. At level 1 the hills' card is locked: its face
    // (0x3A6E4A) drawn at half strength over the map's ground (0x1C3A5A).
    ASSERT_TRUE(UICanvas::LoadScreen("scr_map"));
    game.Driver().Step(8);
    ASSERT_TRUE(game.StepUntilHas("_root.scr_map.places.p2"));
    EXPECT_EQ(game.Pixel(60, 500), 0x2B5452u);
    game.Tap(950 + 27, 20 + 27);
    game.Driver().Step(4);
    EXPECT_FALSE(game.Has("_root.scr_map"));
}

// A tap somewhere around a how-to popup: what the player aimed at, and what
// must still show after it.
struct AroundThePopup {
    const char* aim;
    float x, y;
};

// Taps each point around the open how-to, then checks that the popup still
// shows and that what lies under it kept as it was (`unchanged` says what).
void TapAroundThePopup(ShopGame& game, std::span<const AroundThePopup> taps, bool (*unchanged)(ShopGame&))
{
    for (const AroundThePopup& tap : taps) {
        SCOPED_TRACE(tap.aim);
        game.StepUntilInputOpen();
        game.Tap(tap.x, tap.y);
        game.Driver().Step(10);
        EXPECT_TRUE(game.Has("_root.scr_popup")) << "the how-to went";
        EXPECT_TRUE(unchanged(game));
        // The quests' panel and the settings never come up over a popup.
        EXPECT_FALSE(game.Visible("_root.quests.panel"));
        EXPECT_FALSE(game.Has("_root.settings"));
    }
}

// The shop opened by the main menu's shop button, once the game takes
// input; false when the button never showed.
bool OpenTheShop(ShopGame& game)
{
    if (!game.StepUntilHas("_root.inventory") || !game.StepUntilHas("_root.main_menu.btn_shop"))
        return false;
    game.StepUntilInputOpen();
    game.Tap(966, 222);  // the main menu's shop button
    game.Driver().Step(4);
    game.StepUntilInputOpen();
    return true;
}

// The popup's OK (its one button sits in the middle), then the popup is gone.
void PutTheHowToAway(ShopGame& game)
{
    game.StepUntilInputOpen();
    game.Tap(512, 495);
    for (int i = 0; i < 60 && game.Has("_root.scr_popup"); ++i)
        game.Driver().Step(1);
    EXPECT_FALSE(game.Has("_root.scr_popup"));
}

// The Potions tab's how-to comes over the shop the first time the tab opens:
// while it shows, the shop's other tabs and its close button around it take
// no tap (before, the Cart tab opened its card under the how-to, the two
// panels drawn over each other, and the close put the shop away under it).
TEST(ShopGameTest, TheShopUnderAHowToTakesNoTapUntilItsOk)
{
    ShopGame game;
    ASSERT_TRUE(OpenTheShop(game));
    game.Tap(tavtest::ShopTabX(tavtest::kShopPotionsTab), tavtest::kShopTabY);
    ASSERT_TRUE(game.StepUntilHas("_root.scr_popup.title"));
    EXPECT_EQ(game.Words("_root.scr_popup.title.text"), "Potions");
    const AroundThePopup taps[] = {
        {"the Fun tab", tavtest::ShopTabX(3), tavtest::kShopTabY},
        {"the Cart tab", tavtest::ShopTabX(6), tavtest::kShopTabY},
        {"the shop's close button", 900 + 30, 70 + 30},
        {"the Potions tab's first card", tavtest::ShopCellX(0), tavtest::ShopCellY(0)},
    };
    TapAroundThePopup(game, taps, [](ShopGame& g) {
        return g.Visible("_root.inventory.panel") && !g.Visible("_root.inventory.details") &&
               g.Text("_root.inventory.panel.grid.item0.title.text") == "Freeze potion";
    });
    // Its OK gives the shop back: the Fun tab opens on a tap.
    PutTheHowToAway(game);
    game.StepUntilInputOpen();
    game.Tap(tavtest::ShopTabX(3), tavtest::kShopTabY);
    game.Driver().Step(4);
    EXPECT_EQ(game.Text("_root.inventory.panel.grid.item0.title.text"), "Crates");
}

// A bought ball comes to the place panel with its how-to over it: while the
// how-to shows, the HUD's Quests and Menu buttons and the place panel's
// buttons take no tap (before, Quests opened its panel between the how-to
// and the place panel, and Cancel put the ball away under the how-to).
TEST(ShopGameTest, ThePlacePanelAndTheHudUnderAHowToTakeNoTapUntilItsOk)
{
    ShopGame game;
    ASSERT_TRUE(OpenTheShop(game));
    game.Tap(tavtest::ShopTabX(3), tavtest::kShopTabY);  // "Fun"
    game.Driver().Step(4);
    ASSERT_EQ(game.Text("_root.inventory.panel.grid.item6.title.text"), "Striped ball");
    const int32_t coins = CurrencyManager::GetCoins();
    game.Tap(tavtest::ShopCellX(6), tavtest::ShopCellY(6));  // its details
    game.Driver().Step(4);
    ASSERT_TRUE(game.Visible("_root.inventory.details"));
    game.Tap(262 + 115, 400 + 40);  // buy for coins
    ASSERT_TRUE(game.StepUntilHas("_root.scr_popup.title"));
    EXPECT_EQ(game.Words("_root.scr_popup.title.text"), "Hoops");
    ASSERT_TRUE(game.Visible("_root.inventory.place"));
    EXPECT_EQ(CurrencyManager::GetCoins(), coins - 40);
    const AroundThePopup taps[] = {
        {"the HUD's Quests button", 920 + 46, 136 + 26},
        {"the HUD's Menu button", 920 + 46, 76 + 26},
        {"the place panel's Cancel", 602 + 70, 674 + 28},
        {"the place panel's Place", 282 + 70, 674 + 28},
    };
    TapAroundThePopup(game, taps, [](ShopGame& g) { return g.Visible("_root.inventory.place"); });
    EXPECT_EQ(CurrencyManager::GetCoins(), coins - 40);
    // Its OK gives the place panel back: Cancel puts the ball away.
    PutTheHowToAway(game);
    game.StepUntilInputOpen();
    game.Tap(602 + 70, 674 + 28);
    game.Driver().Step(10);
    EXPECT_FALSE(game.Visible("_root.inventory.place"));
}

} // namespace
