#include "ShopScreenSources.h"

#include "CartUpgrades.h"
#include "CraftingManager.h"
#include "ProfileManager.h"

#include <gtest/gtest.h>

namespace {

// An upgrade's type is the index of its resource among the carts' nine, as
// the screens count levels by it; anything else is no cart's.
TEST(ShopScreenSources, ACartUpgradesTypeIsItsResourcesIndexAndOtherItemsHaveNone)
{
    CraftingManager::ClearCartUpgrades();
    CraftingManager::AddCartUpgrade({TavStringT("cartupgrade_egg_1"), TavStringT("egg"), 1});
    CraftingManager::AddCartUpgrade({TavStringT("cartupgrade_nut_2"), TavStringT("acorn"), 2});
    CraftingManager::AddCartUpgrade({TavStringT("cartupgrade_coin_1"), TavStringT("coin"), 1});
    CraftingManager::AddCartUpgrade({TavStringT("cartupgrade_gold_1"), TavStringT("gold"), 1});
    const auto indexOf = [](const char* resource) {
        for (int32_t i = 0; i < CartUpgrades::kResourceCount; ++i)
            if (TavStringT(CartUpgrades::GetResourceName(i)) == TavStringT(resource))
                return i;
        return -2;
    };
    struct Case {
        const char* item;
        int32_t type;
    } const cases[] = {
        {"cartupgrade_egg_1", indexOf("egg")},   {"cartupgrade_nut_2", indexOf("acorn")},
        {"cartupgrade_coin_1", indexOf("coin")}, {"cartupgrade_gold_1", -1},
        {"crate_small", -1},                     {"", -1},
        {nullptr, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShopScreenSources::CartUpgradeType(c.item), c.type) << (c.item ? c.item : "(null)");
    EXPECT_GE(indexOf("egg"), 0);
    CraftingManager::ClearCartUpgrades();
}

// Without a profile there is no cart to count or raise.
TEST(ShopScreenSources, WithoutAProfileEveryCartIsAtLevelZeroAndRaisingOneChangesNothing)
{
    ASSERT_EQ(ProfileManager::GetProfile(), nullptr);
    for (int32_t type : {-1, 0, 4, CartUpgrades::kResourceCount})
        EXPECT_EQ(ShopScreenSources::CartLevel(type), 0) << type;
    ShopScreenSources::IncrementCartLevel(0);
    EXPECT_FALSE(ShopScreenSources::HasAnyCartUpgrade());
}

} // namespace
