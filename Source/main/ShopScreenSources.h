#pragma once

// What the shop and reward screens ask of the game (ShopScreens::Services):
// the shop catalogue document, balances, the flow queue, progression,
// unlocks, belts, levels and the sleep streak, installed once by the boot
// with the screens; and the level-up chain's link to the level-up screen.
// The store, marketing, social and inventory entries stay unset: the
// screens offer nothing of those until the game provides them.

namespace ShopScreenSources {

void Install();

} // namespace ShopScreenSources
