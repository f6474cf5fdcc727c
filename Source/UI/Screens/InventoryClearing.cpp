/*
 * Empties the world of placed objects, either at once or after the player agreed to it for an
 * item, which the view then uses.
 */
#include "InventoryClearing.h"

#include "InventoryCatalogueModel.h"
#include "InventoryView.h"

#include "internal/InventoryAsk.h"

using inventory::Ask;
using inventory::Tell;

bool InventoryClearing::HasSomethingToClear() const
{
    return Ask(m_game, &Game::CountDestructible, 0) > 0;
}

void InventoryClearing::Clear()
{
    Tell(m_game, &Game::LogCleanUp, 1);
    // When nothing was removed there is no sound and the inventory stays open; the clean-up is
    // logged either way.
    if (Ask(m_game, &Game::RemoveAllPlacedObjects, 0) > 0) {
        Tell(m_game, &Game::PlayAudio, "WORLDCLEAR");
        m_view.CloseAll();
    }
}

void InventoryClearing::Confirmed(const char* itemId)
{
    inventory::ObjectSpecFacts spec;
    const bool hasSpec = m_model.ObjectSpec(itemId, &spec);
    const InventoryCatalogue::Item* item = m_model.GetCatalogue().FindItem(itemId);
    if (hasSpec && spec.factoryType == "IceRink") {
        Tell(m_game, &Game::CollectAll);
        if (Ask(m_game, &Game::RemoveAllPlacedObjects, 0) > 0) {
            Tell(m_game, &Game::PlayAudio, "WORLDCLEAR");
            m_view.CloseAll();
        }
    }
    if (!item)
        return;
    // Whatever item was confirmed, rinks still counted here end the running minigame and are sent
    // off by the random delay before the item is used.
    if (m_model.CountByFactoryType("IceRink") > 0) {
        Tell(m_game, &Game::AbortActiveMinigame);
        Tell(m_game, &Game::SetRandomDelayForFactoryType, "IceRink");
    }
    m_view.Use(*item, true);
}
