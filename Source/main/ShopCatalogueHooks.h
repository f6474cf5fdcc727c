#pragma once

// The shop catalogue's calls into the systems above it (ShoppingHooks): the
// game clock, the profile's level, inventory and training counts, the
// crafting manager's cart upgrades, and the world's placed objects with
// their wear and whether they are on screen. They are the part made in the
// slot.

#include "CompositionPart.h"

class ProfileSource;

void InstallShopCatalogueHooks(CompositionPartPtr& slot, const ProfileSource& profile);

namespace ShopCatalogueHooks {
// Whether a world position lies inside the main camera's view (in front of
// it and within the viewport's edges).
bool IsPositionOnScreen(const float position[3]);
} // namespace ShopCatalogueHooks
