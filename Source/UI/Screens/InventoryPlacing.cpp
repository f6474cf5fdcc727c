/*
 * Takes an item from the inventory into the world and settles the player's copies along the way.
 * Use takes a copy as the object is handed to the game, not when it is confirmed, so Finish has to
 * give it back on a cancel. Repairable and infinite items are left out of this count on both
 * sides. The held object stays with the game and is asked for afresh by each method that needs its
 * details.
 */
#include "InventoryPlacing.h"

#include "GameEvents.h"
#include "InventoryCatalogueModel.h"
#include "InventoryView.h"

#include "internal/InventoryAsk.h"

using InventoryCatalogue::Item;
using inventory::Ask;
using inventory::Tell;

namespace {

// A quarter turn clockwise seen from above.
constexpr float kRotateStep = -0.7853982f;

} // namespace

void InventoryPlacing::Use(const Item& item)
{
    inventory::ObjectSpecFacts spec;
    const bool hasSpec = m_model.ObjectSpec(item.id.c_str(), &spec);
    if (m_model.AvailableCount(item) < 1) {
        if (hasSpec && spec.repairable) {
            // The camera stays where it is when the item belongs to the minigame being played.
            const char* minigameItem = Ask(m_game, &Game::ActiveMinigameItem, static_cast<const char*>(nullptr));
            if (!minigameItem || item.id != minigameItem)
                Ask(m_game, &Game::FocusOnFirstOf, false, spec.name.c_str());
        }
        return;
    }
    bool placed = false;
    if (Ask(m_game, &Game::HasEntitySet, false, item.id.c_str())) {
        const int64_t now = m_model.Now();
        // With the last set placed at 100, a tap at 102 is refused, as 2 is not more than 2, and
        // one at 103 is accepted. A refused tap still shows the how-to.
        if (now - m_lastEntitySetTime > kEntitySetSpacing) {
            m_lastEntitySetTime = now;
            Tell(m_game, &Game::LoadEntitySet, item.id.c_str());
        }
        m_view.ShowHowTo(item.id.c_str(), false);
        return;
    }
    if (hasSpec) {
        // An object that cannot move skips the placement. If one stands already, only the how-to
        // is shown; if anything destructible stands, the player is asked to clear first; otherwise
        // it is created and the inventory closes.
        if (!spec.canMove) {
            if (m_model.CountBySpecName(spec.name.c_str()) > 0) {
                m_view.ShowHowTo(item.id.c_str(), false);
                return;
            }
            if (Ask(m_game, &Game::CountDestructible, 0) > 0) {
                m_view.CloseAll();
                m_view.OpenCleanupConfirmation(item.id.c_str(), false);
                m_view.ShowHowTo(item.id.c_str(), false);
                return;
            }
            Tell(m_game, &Game::CreateInWorld, spec.name.c_str());
            m_view.CloseAll();
        } else {
            Tell(m_game, &Game::PlaceNewObject, spec.name.c_str());
        }
        placed = true;
    }
    // Placed is set only when a spec was found, so the flags read here are real ones. Entity sets
    // have returned earlier and post no event from here.
    if (placed) {
        GameEventString value(item.id.c_str());
        GameEvents::Broadcast1(inventory::kEventItemPlaced, &value);
        if (!spec.repairable && !spec.infinite)
            Tell(m_game, &Game::RemoveItem, item.id.c_str(), 1);
    }
    m_view.ShowHowTo(item.id.c_str(), false);
}

bool InventoryPlacing::Selected(inventory::SelectedObject* out)
{
    return Ask(m_game, &Game::SelectedObject, false, out);
}

bool InventoryPlacing::CanPlace() const
{
    return Ask(m_game, &Game::CanPlaceSelected, false);
}

bool InventoryPlacing::CanRotate() const
{
    return Ask(m_game, &Game::CanRotateSelected, false);
}

void InventoryPlacing::Rotate()
{
    inventory::SelectedObject selected;
    // Each call adds the same step of -0.785 radians, so eight calls bring the object back to
    // where it began.
    if (Selected(&selected))
        Tell(m_game, &Game::RotateSelected, kRotateStep);
}

void InventoryPlacing::StartPlacement(void* object)
{
    if (object)
        Tell(m_game, &Game::StartPlacement, object);
}

void InventoryPlacing::Finish(bool confirm)
{
    // The details are read before the placement is finished or cancelled, as the steps after it
    // still need them.
    inventory::SelectedObject selected;
    if (!Selected(&selected))
        return;
    const Item* item = m_model.GetCatalogue().FindItem(selected.specItemId.c_str());
    inventory::ObjectSpecFacts spec;
    const bool hasSpec = m_model.ObjectSpec(selected.specItemId.c_str(), &spec);
    if (confirm) {
        Tell(m_game, &Game::FinishPlacement);
        CreateHoopBallFor(selected);
        // Confirming a new copy uses the item again, so that several can be set down in a row. A
        // cap check other than 0, an object picked up from the world, or a repairable or infinite
        // item ends the row.
        if (Ask(m_game, &Game::CheckObjectCap, 0) == 0 && !selected.fromWorld && item && hasSpec && !spec.repairable &&
            !spec.infinite)
            m_view.Use(*item, false);
        m_view.ShowHowTo(selected.specItemId.c_str(), false);
        return;
    }
    // Undoes the copy taken in Use: 3 copies become 2 on placing and 3 again here. Any damage
    // above zero forfeits it.
    if (item && hasSpec && !spec.repairable && selected.damage == 0.0f && !spec.infinite)
        Tell(m_game, &Game::AddItem, item->id.c_str(), 1);
    Tell(m_game, &Game::CancelPlacement);
}

bool InventoryPlacing::CreateHoopBall()
{
    inventory::SelectedObject selected;
    return Selected(&selected) && CreateHoopBallFor(selected);
}

bool InventoryPlacing::CreateHoopBallFor(const inventory::SelectedObject& placed)
{
    // One basketball at a time: while one is counted in the world, a further hoop gets none.
    if (!placed.hoopBall || m_model.CountBySpecName("ST_Basketball") > 0)
        return false;
    Tell(m_game, &Game::CreateHoopBasketball);
    return true;
}

bool InventoryPlacing::ShowObjectCapPopup()
{
    if (Ask(m_game, &Game::SeenObjectCapPopup, false))
        return false;
    inventory::Popup popup;
    popup.name = "popup_object_capping_full";
    popup.priority = 1;
    popup.title = "TXT_WORLD_ITEM_CAP_TITLE";
    popup.body = "TXT_WORLD_ITEM_CAP";
    popup.button = "TXT_OK";
    Tell(m_game, &Game::QueuePopup, popup);
    // The flag is set as soon as the popup is queued, without waiting for an answer, so a second
    // call queues nothing.
    Tell(m_game, &Game::SetSeenObjectCapPopup);
    return true;
}
