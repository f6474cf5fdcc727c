#pragma once

#include "CompositionPart.h"
#include "ScreenCustomisation.h"

// What the inventory and the customisation screen ask of the game
// (SubScreenInventory::Game, ScreenCustomisation::Game): the shop
// catalogue document, the player's inventory record, balances, unlocks,
// breadcrumbs, timers, the flow queue, the world's objects, the character's
// uniform and name. Object placement is the placement stand-in's (the object
// is made when the player confirms). Installed once by the boot with the
// screens; the customisation screen is made with the game Install answers.

namespace InventoryScreenSources {

ScreenCustomisation::Game& Install(CompositionPartPtr& slot);

// Every object of the factory type (environment props aside) destroys
// itself at a random moment within the next second.
void SetRandomDelayForFactoryType(const char* factoryType);

} // namespace InventoryScreenSources
