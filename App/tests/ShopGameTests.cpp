// The shop and reward screens in the whole program, headless, with touches
// injected: the screen is 1024 x 768 pixels, so the canvas's stage and the
// screen share their coordinates.

#include "GLContext.h"
#include "HeadlessDriver.h"
#include "CanvasGame.h"
#include "HeadlessGame.h"

#include "Currency/CurrencyManager.h"
#include "FlowEvents.h"
#include "FlowManager.h"
#include "GameFlags.h"
#include "GameStates.h"
#include "ScreenBeltProgress.h"
#include "ScreenLevelUp.h"
#include "ScreenPopupPhoto.h"
#include "TavFlashManager.h"
#include "TavScaleform.h"
#include "UICanvas.h"

#include "platform/flashui/Movie.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using platform::flashui::Value;

class ShopGame : public tavtest::CanvasGame {
public:
    ShopGame() { Start(); }

    // Steps until the canvas takes touches again (at most `frames`).
    void StepUntilInputOpen(int frames = 300)
    {
        for (int i = 0; i < frames && UICanvas::GetInputDisableTime() > 0; ++i)
            Driver().Step(1);
    }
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
    ASSERT_TRUE(ScreenPopupPhoto::GetInstance()->IsShown());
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

struct FlowScreenCase {
    const char* name;
    FlowEvent* (*make)();
    const char* clip;
    float closeX, closeY;
};

TEST(ShopGameTest, TheRewardScreensOfTheFlowDrawAndTheirCloseLetsTheFlowGoOn)
{
    const FlowScreenCase cases[] = {
        {"specialoffer",
         [] {
             return FlowEvents::CreateSpecialOfferEvent(TavStringT("potion_speed"), TavStringT("TXT_OFFER"),
                                                        TavStringT(""), TavStringT(""), TavStringT("TXT_GET"),
                                                        TavStringT(""), false, TavStringT(""));
         },
         "_root.scr_popup_special", 232 + 500 + 22, 164 + 12 + 22},
        {"levelup", [] { return FlowEvents::CreateLevelUpEvent(2, TavStringT("gems"), 3); }, "_root.scr_levelup",
         192 + 440 + 88, 104 + 466 + 32},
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
        game.StepUntilInputOpen();
        game.Tap(c.closeX, c.closeY);
        game.Driver().Step(6);
        EXPECT_FALSE(game.Has(c.clip));
        game.StepUntilFlowIdle(300);
        EXPECT_STRNE(FlowManager::GetCurrentEventName() ? FlowManager::GetCurrentEventName() : "", c.name);
    }
    // The map, loaded by its id: it lists the three places, and its close
    // button takes it down.
    ASSERT_TRUE(UICanvas::LoadScreen("scr_map"));
    game.Driver().Step(8);
    ASSERT_TRUE(game.StepUntilHas("_root.scr_map.places.p2"));
    EXPECT_EQ(game.Pixel(60, 500), 0x3A6E4Au);
    game.Tap(950 + 27, 20 + 27);
    game.Driver().Step(4);
    EXPECT_FALSE(game.Has("_root.scr_map"));
}

} // namespace
