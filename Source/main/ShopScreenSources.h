#pragma once

// What the shop and reward screens ask of the game (ShopScreens::Services):
// one implementation over the shop catalogue document, balances, the flow
// queue, progression, unlocks, belts, levels, the sleep streak, the store
// (GamePurchasesWiring's purchase), social sharing, the inventory and the
// customisation, made once by the boot and handed to the screens; and the
// level-up chain's link to the level-up screen.

#include "CompositionPart.h"

#include <cstdint>

namespace ShopScreens {
class Services;
}

namespace ShopScreenSources {

// Makes the services in slot (kept there; made once) and installs the
// level-up link; the screens are handed what it returns.
ShopScreens::Services& Install(CompositionPartPtr& slot);

// The cart upgrades as the screens count them: an item's type is the index
// of its resource among the carts' nine (-1: not a cart upgrade); the
// player's level of a type (0 without a profile); raising it (saved).
int32_t CartUpgradeType(const char* itemId);
int32_t CartLevel(int32_t type);
void IncrementCartLevel(int32_t type);
bool HasAnyCartUpgrade();
// The camera to the first object labelled with the item's id.
void FocusOnItemObject(const char* itemId);

} // namespace ShopScreenSources
