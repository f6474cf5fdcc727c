/*
 * Carries a purchase from the chosen price slot through payment, delivery and the purchase event
 * to the inventory view's next step, and logs attempts at prices the player's level has not
 * unlocked. The model decides which price, discount and category apply, the game holds the
 * balances, and the view shows the result.
 */
#include "InventoryBuying.h"

#include "GameEvents.h"
#include "InventoryCatalogueModel.h"
#include "InventoryView.h"
#include "ScreenCustomisation.h"
#include "ScreenPopup.h"

#include "internal/InventoryAsk.h"

#include <cstring>
#include <string>

using InventoryCatalogue::Category;
using InventoryCatalogue::Item;
using InventoryCatalogue::Price;
using inventory::Ask;
using inventory::Tell;

void InventoryBuying::Purchase(const Item& item, int32_t slot)
{
    // An item with a store id is handed to the store and ends here: no currency is spent, nothing
    // is added and no event is sent.
    if (!item.iapId.empty()) {
        Tell(m_game, &Game::StorePurchase, item.iapId.c_str());
        return;
    }
    const int32_t entry = m_model.FindPriceEntryForSlot(item, slot);
    if (entry < 0)
        return;
    const Price& price = item.prices[static_cast<size_t>(entry)];
    int32_t currency = 0;
    int32_t paid = 0;
    // An entry with both prices is charged in coins alone. A balance equal to the price is enough:
    // 100 coins buy at 100, 99 bring the popup.
    if (price.HasSoft()) {
        if (Ask(m_game, &Game::Coins, 0) < price.soft) {
            ScreenPopup::ShowNoCoinsPopup();
            return;
        }
        if (price.soft > 0) {
            Tell(m_game, &Game::SpendCoins, price.soft);
            Tell(m_game, &Game::PlayAudio, "QMPURCHASE");
        }
        currency = 2;
        paid = price.soft;
    } else if (price.HasHard()) {
        const Category* category = m_model.GetCatalogue().FindCategoryOfItem(item);
        // The discount applies to gem prices only. With 50 reduced to 40, a player holding 45
        // passes the check, is charged 40, and the event reports 40.
        paid = m_model.IsDiscounted(item, category) ? price.ReducedHard() : price.hard;
        if (Ask(m_game, &Game::Gems, 0) < paid) {
            ScreenPopup::ShowNoGemsPopup(true);
            return;
        }
        Tell(m_game, &Game::SpendGems, paid);
        Tell(m_game, &Game::PlayAudio, "QMPURCHASE");
        currency = 1;
    } else {
        return;
    }
    const bool cart = m_model.IsCartUpgrade(item.id.c_str());
    if (cart) {
        Tell(m_game, &Game::IncrementCartLevel, m_model.CartUpgradeType(item.id.c_str()));
    } else {
        Tell(m_game, &Game::AddItem, item.id.c_str(), price.quantity);
        ScreenCustomisation::StoreUniform();
    }
    GameEventString id(item.id.c_str());
    GameEventInt one(1);
    GameEventInt kind(currency);
    GameEventInt amount(paid);
    // Sent after payment and delivery: the item id, a fixed 1, the currency (2 coins, 1 gems) and
    // the amount paid.
    GameEvents::Broadcast4(inventory::kEventPurchased, &id, &one, &kind, &amount);
    const InventoryCatalogue::Catalogue& catalogue = m_model.GetCatalogue();
    m_view.CreateItems(catalogue.GetIndexInGroup(catalogue.FindCategoryOfItem(item), m_model.IsCustomising()));
    if (cart) {
        // Closing comes first so that it cannot close the how-to. If one is shown,
        // OnCartUpgradeHowToClosed moves the focus later; otherwise it moves at once.
        m_view.CloseAll();
        if (!m_view.ShowCartUpgradeHowTo(item.id.c_str()))
            Tell(m_game, &Game::FocusOnItem, item.id.c_str());
    } else {
        m_view.Use(item, false);
    }
}

// Spends and gives nothing. It reports a try at a locked price and returns early for an item that
// is missing or owned, or a price already unlocked.
void InventoryBuying::PurchaseAttempt(int32_t k, int32_t n, int32_t slot)
{
    const Item* item = m_model.VisibleItem(k, n);
    if (!item || m_model.Owns(*item))
        return;
    // The slot's own entry: slot 1 is the index-1 entry, slot 2 the last
    // shown entry after it.
    const int32_t entry = m_model.FindPriceEntryForSlot(*item, slot);
    if (entry < 0)
        return;
    const int32_t unlockLevel = item->prices[static_cast<size_t>(entry)].unlockLevel;
    const int32_t level = m_model.Level();
    if (level >= unlockLevel)
        return;
    Tell(m_game, &Game::ForceXpRefresh);
    const Price* soft = nullptr;
    const Price* hard = nullptr;
    // The first coin price and first gem price among all entries, which need not be the tapped
    // slot's.
    for (const Price& price : item->prices) {
        if (!soft && price.HasSoft())
            soft = &price;
        if (!hard && price.HasHard())
            hard = &price;
    }
    const int32_t coins = Ask(m_game, &Game::Coins, 0);
    const int32_t gems = Ask(m_game, &Game::Gems, 0);
    const int32_t xpRequired = Ask(m_game, &Game::XpThreshold, 0, level);
    int32_t xpShort = xpRequired - Ask(m_game, &Game::XpInLevel, 0);
    // Adds the whole levels between. At level 3 with unlock level 6, thresholds 100, 200 and 300
    // and 40 XP earned, the shortfall is 60 + 200 + 300 = 560.
    for (int32_t l = level + 1; l <= unlockLevel - 1; ++l)
        xpShort += Ask(m_game, &Game::XpThreshold, 0, l);
    inventory::MetricsParameters parameters;
    parameters.emplace_back("type", soft && coins >= soft->soft ? "coins" : "xp");
    parameters.emplace_back("xpShort", std::to_string(xpShort));
    // A shortfall below 1 is logged as -1: price 120 with 100 coins gives 20, price 100 gives -1.
    if (soft)
        parameters.emplace_back("sftShort", std::to_string(soft->soft - coins >= 1 ? soft->soft - coins : -1));
    if (hard)
        parameters.emplace_back("hrdShort", std::to_string(hard->hard - gems >= 1 ? hard->hard - gems : -1));
    parameters.emplace_back("xpReq", std::to_string(xpRequired));
    if (soft)
        parameters.emplace_back("sftReq", std::to_string(soft->soft));
    if (hard)
        parameters.emplace_back("hrdReq", std::to_string(hard->hard));
    const Category* category = m_model.GetCatalogue().FindCategoryOfItem(*item);
    Tell(m_game, &Game::LogEvent, "attemptPurchaseAtGate", item->id.c_str(),
         category ? category->id.c_str() : "undefinedMetricsCategory", parameters);
}

void InventoryBuying::OnGetMoreCurrency(int32_t button)
{
    if (button != 1)
        return;
    // During that flow event the flow itself is sent on to the coin shop; otherwise, or with no
    // current event, the screen is loaded directly.
    const char* current = Ask(m_game, &Game::CurrentFlowEventName, static_cast<const char*>(nullptr));
    if (current && std::strcmp(current, "popup_getmoregems") == 0)
        Tell(m_game, &Game::PushGoToCoinShop);
    else
        Tell(m_game, &Game::LoadScreen, "scr_coinshop");
}

void InventoryBuying::OnCartUpgradeHowToClosed(const char* itemId)
{
    // Finishes the cart branch of Purchase; other item ids are ignored.
    if (m_model.IsCartUpgrade(itemId))
        Tell(m_game, &Game::FocusOnItem, itemId);
}
