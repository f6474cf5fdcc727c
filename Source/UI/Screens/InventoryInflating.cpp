/*
 * Opens the interactive bar for a balloon item and passes the finger's press and release on to the
 * game. The game holds the chosen balloon type. The name table turns an item id into that type in
 * Use and back into an item in ChosenBalloon, so its order must match the game's types.
 */
#include "InventoryInflating.h"

#include "InventoryCatalogueModel.h"
#include "InventoryView.h"

#include "internal/InventoryAsk.h"

#include <iterator>

using InventoryCatalogue::Item;
using inventory::Ask;
using inventory::Tell;

namespace {

// The balloon items by balloon type.
const char* const kBalloonNames[] = {"balloon_red", "balloon_blue", "balloon_pink", "balloon_green",
                                     "balloon_multi"};

} // namespace

void InventoryInflating::Use(const Item& item)
{
    if (m_model.AvailableCount(item) < 1)
        return;
    Tell(m_game, &Game::SetInteractiveMode, 1);
    // "balloon_pink" sets type 2; an id that is not in the table leaves the type as it was.
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(kBalloonNames)); ++i)
        if (item.id == kBalloonNames[i])
            Tell(m_game, &Game::SetBalloonType, i);
    m_view.InteractiveOpen();
    m_view.ShowHowTo(item.id.c_str(), false);
}

const Item* InventoryInflating::ChosenBalloon()
{
    const int32_t type = Ask(m_game, &Game::BalloonType, 0);
    // A type outside 0 to 4, such as -1 or 5, falls back to the red balloon.
    const char* name = type >= 0 && type < static_cast<int32_t>(std::size(kBalloonNames)) ? kBalloonNames[type]
                                                                                          : kBalloonNames[0];
    return m_model.GetCatalogue().FindItem(name);
}

void InventoryInflating::Start(float x, float y)
{
    m_spawned = Ask(m_game, &Game::SpawnBalloon, static_cast<void*>(nullptr), x, y);
}

void InventoryInflating::Stop()
{
    if (m_spawned)
        Tell(m_game, &Game::ClearSpawnedBalloons);
}

void InventoryInflating::EndInteractiveMode()
{
    Tell(m_game, &Game::SetInteractiveMode, 0);
}
