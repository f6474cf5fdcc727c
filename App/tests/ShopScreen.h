#pragma once

// The shop as the program tests touch it on the 1024 x 768 screen (the
// canvas's stage and the screen share their coordinates there): where its
// tabs and item cards show, and a potion bought as a player buys one.

#include "CanvasGame.h"

#include <gtest/gtest.h>

#include <string>

namespace tavtest {

// Tab n of the category row.
constexpr float ShopTabX(int n)
{
    return 70.0f + static_cast<float>(n) * 124.0f + 56.0f;
}
inline constexpr float kShopTabY = 158.0f;
// Card n of the item grid: five cards a row, 166 pixels apart, the rows 190
// pixels apart.
constexpr float ShopCellX(int n)
{
    return 70.0f + static_cast<float>(n % 5) * 166.0f + 75.0f;
}
inline constexpr float kShopCellY = 236.0f + 90.0f;
constexpr float ShopCellY(int n)
{
    return kShopCellY + static_cast<float>(n / 5) * 190.0f;
}
// The shop's Potions tab.
inline constexpr int kShopPotionsTab = 5;

// Opens the shop's Potions tab, puts its how-to away and buys the potion on
// card n for gems; the purchase drinks it. False (with the reason recorded)
// when a step's screen is not there.
inline bool BuyPotion(CanvasGame& game, int card, const char* title)
{
    if (!game.StepUntilHas("_root.inventory") || !game.StepUntilHas("_root.main_menu.btn_shop"))
        return false;
    game.StepUntilInputOpen();
    game.Tap(966, 222);  // the main menu's shop button
    game.Driver().Step(4);
    game.Tap(ShopTabX(kShopPotionsTab), kShopTabY);
    game.Driver().Step(4);
    EXPECT_EQ(game.Text("_root.inventory.panel.tabs.cat5.title.text"), "Potions");
    // The potions' how-to comes with the tab the first time it opens.
    if (game.StepUntilHas("_root.scr_popup")) {
        game.StepUntilInputOpen();
        game.Tap(512, 495);  // its OK
        game.Driver().Step(6);
    }
    game.StepUntilInputOpen();
    const std::string item = "_root.inventory.panel.grid.item" + std::to_string(card);
    EXPECT_EQ(game.Text(item + ".title.text"), title);
    EXPECT_EQ(game.Text(item + ".status.text"), "3 gems");
    game.Tap(ShopCellX(card), ShopCellY(card));  // its details
    game.Driver().Step(4);
    if (!game.Visible("_root.inventory.details")) {
        ADD_FAILURE() << "no details for " << title;
        return false;
    }
    EXPECT_EQ(game.Text("_root.inventory.details.btn_slot1.label.text"), "3 gems");
    // A potion yields no experience or coins by itself: nothing is promised.
    EXPECT_EQ(game.Text("_root.inventory.details.yields.text"), "");
    game.Tap(262 + 115, 400 + 40);  // slot 1: buy for gems
    game.Driver().Step(6);
    return true;
}

// With the shop open, buys a box of crates from its "Fun" tab for coins and
// places its three crates one after another where the place panel puts
// them, then waits two seconds. False (with the reason recorded) when a
// step's screen is not there.
inline bool BuyAndPlaceCrates(CanvasGame& game)
{
    game.Tap(ShopTabX(3), kShopTabY);  // "Fun"
    game.Driver().Step(4);
    if (game.Text("_root.inventory.panel.grid.item0.title.text") != "Crates") {
        ADD_FAILURE() << "the Fun tab does not start with the crates";
        return false;
    }
    game.Tap(ShopCellX(0), kShopCellY);  // the crates: their details
    game.Driver().Step(4);
    game.Tap(262 + 115, 400 + 40);  // buy for coins
    game.Driver().Step(6);
    if (!game.Visible("_root.inventory.place")) {
        ADD_FAILURE() << "no place panel for the crates";
        return false;
    }
    // The crates come three to a box: each placed in turn, and the panel
    // closes with the last.
    for (int i = 0; i < 3; ++i) {
        game.PutAwayThePopup();  // the crates' how-to, the first time
        game.Tap(282 + 70, 674 + 28);  // Place
        game.Driver().Step(30);
    }
    game.Driver().Step(120);
    return true;
}

} // namespace tavtest
