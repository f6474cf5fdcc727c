#pragma once

// What the shop and reward screens ask of the game (ShopScreens::Services):
// the shop catalogue document, balances, the flow queue, progression,
// unlocks, belts, levels and the sleep streak, installed once by the boot
// with the screens; and the level-up chain's link to the level-up screen.
// The store, marketing, social and inventory services are not built yet:
// their entries stay unset, so the screens offer nothing of them.

namespace ShopScreenSources {

void Install();

} // namespace ShopScreenSources
