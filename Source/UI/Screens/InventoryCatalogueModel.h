#pragma once

// What the inventory lists and in what order: the shop group's categories or,
// while customising, the group "Customisation"; which items of a category
// the player may see; their price entries, locks and discounts; what the
// player owns and can still use, as read from the game; and the item whose
// details are shown. It draws nothing: the screen turns its answers into the
// movie's objects, and the controllers read the player's records through it.
//
// Without a game every question answers "nothing, none, 0, false". Main
// thread only, but the catalogue may be read first on any thread.

#include "InventoryCatalogue.h"
#include "InventoryRecords.h"
#include "TavString.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class InventoryCatalogueModel {
public:
    // The player's records and the world as the listing reads them.
    class Game {
    public:
        virtual ~Game() = default;
        virtual int32_t PlayerLevel() const = 0;
        virtual int32_t ItemCount(const char* id) const = 0;
        virtual bool HasEntry(const char* id) const = 0;
        virtual bool IsBroken(const char* id) const = 0;
        virtual bool IsMastered(const char* id) const = 0;
        virtual int32_t RepairSeconds(const char* id) const = 0; // -1: none
        virtual inventory::RepairTimer FindRepairTimer(const char* id) const = 0;
        // The unlock levels of the descriptions naming an item, with whether
        // each is unlocked.
        virtual std::vector<std::pair<int32_t, bool>> UnlocksForItem(const char* id) const = 0;
        virtual bool GemCrumb(const char* categoryId, const char* itemId) const = 0;
        virtual int64_t CurrentTime() const = 0; // game clock, seconds
        virtual int64_t TimerTime() const = 0;   // event-timer clock, seconds
        virtual const char* CurrentLevelName() const = 0;
        virtual bool IsCartUpgrade(const char* id) const = 0;
        virtual int32_t CartUpgradeType(const char* id) const = 0;
        virtual int32_t CartUpgradeRating(const char* id) const = 0;
        virtual int32_t CartLevel(int32_t type) const = 0;
        virtual bool HasAnyCartUpgrade() const = 0;
        virtual bool ObjectSpec(const char* itemId, inventory::ObjectSpecFacts* out) const = 0;
        virtual int32_t CountBySpecName(const char* specName) const = 0;
        virtual int32_t CountByFactoryType(const char* type) const = 0;
        virtual std::string StorePriceText(const char* productId) const = 0; // empty: unknown
        // The how-to popups: which instructions the player has seen, and the
        // flow queue they go to.
        virtual bool HasSeenInstructions(const char* id) const = 0;
        virtual void AddSeenInstructions(const char* id) = 0;
        virtual void QueuePopup(const inventory::Popup& popup) = 0;
    };

    // The game asked (not owned; null: none).
    void SetGame(Game* game) { m_game = game; }

    // The catalogue listed (copied; the pointers handed out stay valid until
    // the next call), or one read by the first reader of it.
    void SetCatalogue(InventoryCatalogue::Catalogue catalogue);
    // (`source` not owned; it outlives its reading.)
    void SetCatalogueSource(InventoryCatalogue::Source* source);
    const InventoryCatalogue::Catalogue& GetCatalogue();

    // The group listed: the customisation group while customising.
    void SetCustomising(bool on) { m_customising = on; }
    bool IsCustomising() const { return m_customising; }

    // The categories of the listed group, by position; null past the end.
    int32_t CategoryCount();
    const InventoryCatalogue::Category* CategoryAt(int32_t index);
    // The shop group's category at that position, whatever is listed.
    const InventoryCatalogue::Category* ShopCategoryAt(int32_t index);
    // The position-th item of the category the player may see (the shop
    // group's with forceShop); null past the end.
    const InventoryCatalogue::Item* VisibleItem(int32_t category, int32_t position, bool forceShop = false);
    bool IsVisible(const InventoryCatalogue::Item& item);
    // Still buyable, or an item of it owned.
    bool IsCategoryAvailable(const InventoryCatalogue::Category& category);
    // The smallest unlock level over the visible items' entries; -1 when none.
    int32_t SmallestUnlockLevel(const InventoryCatalogue::Category& category);
    bool IsCategoryUnlocked(int32_t category);
    bool OwnsItemInShopCategory(int32_t category);
    // A category sold as a whole that the player owns nothing of.
    bool CategoryRestricted(int32_t category);

    // The player's records.
    int32_t Level() const;
    int64_t Now() const;
    bool Owns(const InventoryCatalogue::Item& item) const;
    bool HasEntry(const char* itemId) const;
    bool IsMastered(const char* itemId) const;
    bool IsBroken(const InventoryCatalogue::Item& item) const;
    // The copies the player can still put out: those owned less those
    // standing in the world, for items the world counts.
    int32_t AvailableCount(const InventoryCatalogue::Item& item) const;
    inventory::RepairTimer FindRepairTimer(const InventoryCatalogue::Item& item) const;
    // The running timer's seconds, else the record's, else the cadence.
    int32_t RepairSecondsOf(const InventoryCatalogue::Item& item, const inventory::RepairTimer& timer) const;
    bool ObjectSpec(const char* itemId, inventory::ObjectSpecFacts* out) const;
    int32_t CountBySpecName(const char* specName) const;
    int32_t CountByFactoryType(const char* type) const;
    bool IsCartUpgrade(const char* itemId) const;
    int32_t CartUpgradeType(const char* itemId) const;
    int32_t CountUnlocksForItem(const char* itemId, bool all) const;
    // 100 once no unlock level of the item lies above the level.
    int32_t UnlockProgressPercent(const char* itemId, int32_t level) const;

    // Prices.
    bool IsEntryShown(const InventoryCatalogue::Item& item, const InventoryCatalogue::Price& price) const;
    bool IsSaleActive(const InventoryCatalogue::Item& item) const;
    bool IsDiscounted(const InventoryCatalogue::Item& item, const InventoryCatalogue::Category* category) const;
    // The position in item.prices of a details slot's entry: slot 1 is the
    // index-1 entry, slot 2 the last shown entry after it; -1 when none.
    int32_t FindPriceEntryForSlot(const InventoryCatalogue::Item& item, int32_t slot) const;
    std::string StorePriceText(const char* productId) const;
    // Whole percent off; 100 for a free full price.
    static int32_t DiscountPercent(int32_t full, int32_t reduced);

    // The item whose details are shown; empty when none.
    void SetShownItemId(const char* itemId) { m_shownItemId = TavStringT(itemId); }
    const TavStringT& ShownItemId() const { return m_shownItemId; }

    // The how-to popup of an item: queued once per instruction unless
    // forced; closed hears its answer. False when nothing was queued.
    bool ShowHowTo(const char* itemId, bool force, inventory::PopupAnswer* closed);
    static const char* InstructionTitle(const char* instructionId);
    static const char* InstructionBody(const char* instructionId);

    // Forgets the group and the shown item (the game and catalogue stay).
    void Reset();

private:
    const std::vector<const InventoryCatalogue::Category*>& Group(bool customisation);
    const InventoryCatalogue::Category* CategoryOf(int32_t index, bool customisation);

    Game* m_game = nullptr;
    InventoryCatalogue::Catalogue m_catalogue;
    // Set by SetCatalogueSource and taken by the first reader; the mutex
    // orders the read against readers on other threads.
    std::atomic<InventoryCatalogue::Source*> m_loader{nullptr};
    std::mutex m_catalogueMutex;
    bool m_customising = false;
    TavStringT m_shownItemId;
};
