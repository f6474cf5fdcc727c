#pragma once

// Buying from the inventory: paying an item's price entry with coins or
// gems (or through the store for a store product), granting it or stepping
// the cart up, and the analytics of a purchase tried above the player's
// level. A bought item is used at once, as the player expects.

#include "InventoryCatalogue.h"
#include "InventoryRecords.h"

#include <cstdint>

class InventoryCatalogueModel;
class InventoryView;

class InventoryBuying {
public:
    // What buying asks of the game. Main thread only.
    class Game {
    public:
        virtual ~Game() = default;
        virtual int32_t Coins() const = 0;
        virtual int32_t Gems() const = 0;
        virtual void SpendCoins(int32_t coins) = 0;
        virtual void SpendGems(int32_t gems) = 0;
        virtual void AddItem(const char* id, int32_t count) = 0; // with a save request
        virtual void IncrementCartLevel(int32_t type) = 0;
        virtual void StorePurchase(const char* productId) = 0;
        virtual int32_t XpInLevel() const = 0;
        virtual int32_t XpThreshold(int32_t level) const = 0; // the experience a level needs
        virtual void ForceXpRefresh() = 0;
        virtual void LogEvent(const char* name, const char* item, const char* category,
                              const inventory::MetricsParameters& parameters) = 0;
        virtual void FocusOnItem(const char* itemId) = 0; // the object whose id is the item id's hash
        virtual const char* CurrentFlowEventName() const = 0;
        virtual void PushGoToCoinShop() = 0;
        virtual void LoadScreen(const char* id) = 0;
        virtual void PlayAudio(const char* name) = 0;
    };

    InventoryBuying(InventoryCatalogueModel& model, InventoryView& view) : m_model(model), m_view(view) {}
    void SetGame(Game* game) { m_game = game; }

    // Pays the slot's entry and grants the item; a short balance opens the
    // matching "not enough" popup and changes nothing.
    void Purchase(const InventoryCatalogue::Item& item, int32_t slot);
    // The player tapped a slot still locked by level: its shortfalls go to
    // the analytics.
    void PurchaseAttempt(int32_t category, int32_t item, int32_t slot);
    // The "get more" popup's answer: 1 goes to the coin shop.
    void OnGetMoreCurrency(int32_t button);
    // The cart upgrade's how-to was closed: the camera goes to it.
    void OnCartUpgradeHowToClosed(const char* itemId);

private:
    InventoryCatalogueModel& m_model;
    InventoryView& m_view;
    Game* m_game = nullptr;
};
