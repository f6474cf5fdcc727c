// A store purchase in the whole program, headless: the program's command
// buys the sample gem pack, the sandbox store asks the buyer, the gems
// arrive once with the till's sound and the game says the purchase is
// complete. Restores give back only purchases that are kept, and the game
// sells none: its settings offer no restore.

#include "CanvasGame.h"
#include "HeadlessGame.h"

#include "Currency/CurrencyManager.h"
#include "FlowManager.h"
#include "GameStates.h"
#include "TavSoundEvent.h"
#include "platform/audio/Testing.h"
#include "StoreKit.h"
#include "StoreSandbox.h"
#include "TavAppCallback.h"
#include "TavIAP.h"
#include "TavStoreManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// The G key's address, as the application hands it on; steps until the
// store asks.
void AskToBuyGems(tavtest::CanvasGame& game)
{
    TavAppCallbackData url{};
    url.text = "tumbo://buy-gems";
    TavAppCallback::Call(kTavAppEventOpenUrl, &url);
    for (int i = 0; i < 120 && platform::store::SandboxAskedText().empty(); ++i)
        game.Driver().Step(1);
}

TEST(PurchaseGameTest, TheBuyCommandCreditsTheGemPackOnce)
{
    tavtest::CanvasGame game;
    game.Start();
    ASSERT_EQ(GameStates::GetCurrentState(), GameStates::kMainGame);
    const int32_t gems = CurrencyManager::GetGems();
    AskToBuyGems(game);
    EXPECT_EQ(platform::store::SandboxAskedText(), "Buy A pouch of gems for $0.99?");
    EXPECT_EQ(CurrencyManager::GetGems(), gems);
    // The mixer's voices while the store asks: the courtyard's own sounds.
    ASSERT_NE(TavSoundEvent::GetKit(), nullptr);
    const auto voices = [] { return platform::audio::testing::LastPlayingVoices(*TavSoundEvent::GetKit()); };
    int32_t asking = 0;
    for (int i = 0; i < 30; ++i) {
        game.Driver().Step(1);
        asking = std::max(asking, voices());
    }
    ASSERT_TRUE(platform::store::SandboxAnswerAsked(true));
    int32_t granted = 0;
    for (int i = 0; i < 60 && (CurrencyManager::GetGems() == gems || granted <= asking); ++i) {
        game.Driver().Step(1);
        granted = std::max(granted, voices());
    }
    EXPECT_EQ(CurrencyManager::GetGems(), gems + 50);
    // The till rings through the game's audio as the gems arrive.
    EXPECT_GT(granted, asking) << "no voice beside the courtyard's";
    // The purchase says so in words.
    ASSERT_TRUE(game.StepUntilHas("_root.scr_popup"));
    EXPECT_EQ(game.Text("_root.scr_popup.body.text"), "Thank you! Your purchase is complete.");
    EXPECT_EQ(game.Text("_root.scr_popup.title.text").find("TXT_"), std::string::npos)
        << game.Text("_root.scr_popup.title.text");
    // The store manager remembers the pack in its keychain, once.
    EXPECT_EQ(TavStoreManager::SharedManager().GetConsumableBalance("com.tav.tumbo.gems50"), 1);
    game.Driver().Step(60);
    EXPECT_EQ(CurrencyManager::GetGems(), gems + 50);
    // Granted, saved, and handed back: nothing is left with the store or in
    // the purchase state file.
    EXPECT_EQ(TavIAP::GetPurchaseCount(), 0u);

    EXPECT_EQ(platform::store::DefaultStore().PendingTransactionCount(), 0u);
}

// Restores give back only purchases that are kept (products the store
// does not use up); the game sells its gems and coins as packs that are used
// up. A returning player who has just bought gems opens the settings: the
// menu offers no restore, and the gems stay as bought, neither lost nor
// given twice.
TEST(PurchaseGameTest, TheSettingsOfferNoRestoreWhenTheStoreSellsOnlyPacksThatAreUsedUp)
{
    tavtest::CanvasGame game;
    game.Start();
    ASSERT_EQ(GameStates::GetCurrentState(), GameStates::kMainGame);
    const int32_t gems = CurrencyManager::GetGems();
    AskToBuyGems(game);
    ASSERT_TRUE(platform::store::SandboxAnswerAsked(true));
    for (int i = 0; i < 60 && CurrencyManager::GetGems() == gems; ++i)
        game.Driver().Step(1);
    ASSERT_EQ(CurrencyManager::GetGems(), gems + 50);
    ASSERT_TRUE(game.StepUntilHas("_root.scr_popup"));
    game.Tap(512, 495);  // its OK
    for (int i = 0; i < 60 && game.Has("_root.scr_popup"); ++i)
        game.Driver().Step(1);
    ASSERT_FALSE(game.Has("_root.scr_popup"));
    // The closed popup holds the screen's input for a moment.
    for (int i = 0; i < 300 && UICanvas::GetInputDisableTime() > 0; ++i)
        game.Driver().Step(1);

    ASSERT_TRUE(game.StepUntilHas("_root.main_menu"));
    game.Tap(966, 102);  // the menu button
    game.Driver().Step(4);
    ASSERT_TRUE(game.StepUntilHas("_root.settings"));
    ASSERT_TRUE(game.Visible("_root.settings.panel.menu.legal"));
    ASSERT_TRUE(game.Has("_root.settings.panel.menu.restore"));
    EXPECT_FALSE(game.Visible("_root.settings.panel.menu.restore"));
    game.Tap(827, 119);  // the settings' close button
    game.Driver().Step(60);
    EXPECT_EQ(CurrencyManager::GetGems(), gems + 50);
    EXPECT_EQ(TavStoreManager::SharedManager().GetConsumableBalance("com.tav.tumbo.gems50"), 1);
    EXPECT_EQ(platform::store::DefaultStore().PendingTransactionCount(), 0u);
}

} // namespace
