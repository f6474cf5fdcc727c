#pragma once

// What the player owns: the two currency balances and two coin-pool counters,
// the owned items in the order they were added, the instruction screens
// already seen, two one-off flags, and the repair queue of broken items.
//
// Document members (top-level, in this order): "coins", "pool_coins",
// "coins_pooled_today", "gems", "madeIAP", "seenObjectCapPopup",
// "inventory" (item objects), "last_broken", "repairqueue" ([{"id": name}]),
// "seeninstructions" (strings), and, once a store purchase was granted,
// "iapTransactions" (the store transactions granted, newest last, at most
// kGrantedTransactionCapacity). Item objects hold "id" and only the members
// that differ from their defaults: "t_broken" (0), "quantity" (1), "broken"
// (false), "repairseconds" (-1), "usage_val" (the maximum), "usage_max" (10),
// "mastered" (false).
//
// Repairs: a broken item's name joins the queue and a repair timer (event
// timer kind 1, named after the item) starts; when it runs out, or the player
// pays, the item is repaired, leaves the queue and the waiting entries start.
//
// Main thread only.

#include "TavDictionary.h"
#include "TavString.h"

#include <cstdint>
#include <memory>
#include <vector>

class InventoryItem;
class ProfileClock;
struct ShoppingItem;
namespace GameRecordHooks {
class Game;
} // namespace GameRecordHooks

class InventoryManager {
public:
    // The training categories of the shop catalogue, in ranking order.
    static constexpr const char* kTrainingCategories[4] = {"PunchingBags", "Trampolines", "PunchDummies",
                                                           "DeflectionBalls"};
    // Entries the repair estimate considers, per list.
    static constexpr int32_t kEstimateCapacity = 64;

    // game: the profile's game, which knows the object specs and the world's
    // objects (not owned; null: none, so no spec is known).
    explicit InventoryManager(GameRecordHooks::Game* game = nullptr);
    ~InventoryManager();
    InventoryManager(const InventoryManager&) = delete;
    InventoryManager& operator=(const InventoryManager&) = delete;

    // ---- Items.
    InventoryItem* GetItem(const TavStringT& name) const;
    // The item of the shop item id of the object spec of that name.
    InventoryItem* GetItemForEntity(const char* specName) const;
    // The first item whose object spec has that "FactoryType".
    InventoryItem* FindItemOfType(const char* factoryType) const;
    // The quantity, 0 when absent; without the full count one less while the
    // crafting hold is set.
    int32_t GetItemCount(const TavStringT& name, bool fullCount) const;
    int32_t CountItemsOfType(const char* factoryType, bool fullCount) const;
    // Adds to an owned item (and requests a save whatever saveFlag says) or
    // appends a new one (requesting a save only when saveFlag is 1).
    void AddItemToInventory(const TavStringT& name, int32_t count, int32_t saveFlag);
    // The item must be owned with at least `count`: anything else is a
    // programming error and stops the program. Requests a save; an item at 0
    // stays in the list.
    void RemoveItemFromInventory(const TavStringT& name, int32_t count);
    void ClearItems();
    size_t GetItemListCount() const { return m_items.size(); }
    InventoryItem* GetItemAt(size_t index) const { return m_items[index].get(); }

    void AddSeenInstructions(const TavStringT& id);
    bool HasSeenInstructions(const TavStringT& id) const;

    // ---- Repairs.
    void AddToRepairQueue(const TavStringT& name, int32_t startFlag);
    void StartRepairTimer(const TavStringT& name, int32_t extraSeconds);
    void RemoveFromRepairQueue(const TavStringT& name, int32_t extraSeconds);
    void StartWaitingRepairs(int32_t refreshFlag, int32_t extraSeconds);
    // Repairs the named item; a name without an item is logged and leaves the
    // queue.
    void CompleteRepair(const TavStringT& name, int32_t extraSeconds, int32_t instantFlag);
    void ClearRepairQueue();
    void UpdateRepairQueueSummary();
    // Seconds until the last queued repair is done: running repairs are
    // parallel workbench slots that waiting ones take over as they free up;
    // with none running, the waiting ones run one after another.
    int32_t GetTimeUntilRepairsDone() const;
    bool AreBestTrainingItemsInRepair() const;

    // ---- Store purchases granted: each store transaction is granted once,
    // and its identifier is saved with what it granted.
    static constexpr size_t kGrantedTransactionCapacity = 256;
    bool IsTransactionGranted(const char* transactionId) const;
    // The oldest is forgotten beyond the capacity.
    void MarkTransactionGranted(const char* transactionId);

    // ---- The document.
    void Save(TavDictionaryEntry* root);
    void LoadInventoryData(const TavDictionaryEntry* root);

    int32_t coins = 0;
    int32_t poolCoins = 0;
    int32_t coinsPooledToday = 0;
    int32_t gems = 0;
    bool madePurchase = false;
    bool seenObjectCapPopup = false;
    std::vector<TavStringT> repairQueue;
    std::vector<TavStringT> seenInstructions;
    std::vector<TavStringT> grantedTransactions;
    TavStringT lastBroken;
    const ShoppingItem* mostValuableQueuedItem = nullptr;
    int32_t queuedEntryCount = 0;

    // The clock the repair timers run on, handed by the profile (null: no
    // timers).
    void SetClock(ProfileClock* clock) { m_clock = clock; }

private:
    std::vector<std::unique_ptr<InventoryItem>> m_items;
    ProfileClock* m_clock = nullptr;
    TavDictionary m_record;
    GameRecordHooks::Game* m_game = nullptr;
};
