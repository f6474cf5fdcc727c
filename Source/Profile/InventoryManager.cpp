/*
 * Holds the player's items, currencies, repair queue, seen instructions and granted store
 * transactions, and moves them to and from the saved document. A broken item enters the queue
 * through InventoryItem::SetBroken, gets a timer under its own name, and leaves through
 * CompleteRepair, which refills it and starts queued entries that have no timer. Queue entries are
 * names, not pointers, so each step looks the item up again and copes with one that is gone.
 * LoadInventoryData must restore the items before the queue, since queued names are checked
 * against them.
 */
#include "InventoryManager.h"

#include "GameRecordHooks.h"

#include "InventoryItem.h"
#include "ProfileClock.h"

#include "Audio/NamedSounds.h"
#include "GameEvents.h"
#include "ProfileSync.h"
#include "ShoppingInventory.h"
#include "HudLink.h"

#include "TavAssert.h"
#include "TavDebug.h"
#include "TavDictionaryUtils.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int32_t kRepairTimerKind = 1;
constexpr int32_t kEventRepairStarted = 58;
constexpr int32_t kEventRepairCompleted = 59;

uint32_t XpCapOf(const ShoppingItem* item)
{
    return item ? item->xpcap : 0;
}

} // namespace

InventoryManager::InventoryManager(GameRecordHooks::Game* game)
    : m_record(nullptr, kTavDictionaryObject), m_game(game)
{
}

InventoryManager::~InventoryManager() = default;

// ---- Items.

InventoryItem* InventoryManager::GetItem(const TavStringT& name) const
{
    // A linear search; the first match wins. The items are held by unique_ptr, so the returned
    // pointer survives later additions but not ClearItems.
    for (const auto& item : m_items) {
        if (item->name == name)
            return item.get();
    }
    return nullptr;
}

// Goes from object spec name to shop item id to owned item. An unknown spec trips the assertion
// and, where execution goes on, answers null like an item that is not owned.
InventoryItem* InventoryManager::GetItemForEntity(const char* specName) const
{
    const char* itemId = GameRecordHooks::ItemIdForName(m_game, specName);
    TAV_ASSERT(itemId, "no object spec named %s", specName);
    return itemId ? GetItem(TavStringT(itemId)) : nullptr;
}

InventoryItem* InventoryManager::FindItemOfType(const char* factoryType) const
{
    for (const auto& item : m_items) {
        const char* type = GameRecordHooks::FactoryTypeForItemId(m_game, item->name.CStr());
        if (type && std::strcmp(type, factoryType) == 0)
            return item.get();
    }
    return nullptr;
}

int32_t InventoryManager::GetItemCount(const TavStringT& name, bool fullCount) const
{
    const InventoryItem* item = GetItem(name);
    if (!item)
        return 0;
    // With the crafting hold set, a quantity of 3 counts as 2, or as 3 when the full count is
    // asked.
    return fullCount || !item->craftingHold ? item->quantity : item->quantity - 1;
}

int32_t InventoryManager::CountItemsOfType(const char* factoryType, bool fullCount) const
{
    int32_t total = 0;
    for (const auto& item : m_items) {
        const char* type = GameRecordHooks::FactoryTypeForItemId(m_game, item->name.CStr());
        if (type && std::strcmp(type, factoryType) == 0)
            total += fullCount || !item->craftingHold ? item->quantity : item->quantity - 1;
    }
    return total;
}

void InventoryManager::AddItemToInventory(const TavStringT& name, int32_t count, int32_t saveFlag)
{
    // An entry already present, even at quantity 0, keeps its wear and mastery and only gains
    // quantity. This path requests a save whatever saveFlag says.
    if (InventoryItem* owned = GetItem(name)) {
        owned->quantity += count;
        ProfileSync::RequestSave();
        return;
    }
    const ShoppingItem* shopItem = nullptr;
    const ShoppingCategory* category = nullptr;
    ShoppingInventory::FindItem(name.CStr(), &shopItem, &category);
    if (shopItem && category)
        GameRecordHooks::RemoveGemCrumb(m_game, category->identifier.CStr(), name.CStr());
    const ObjectLives* lives = GameRecordHooks::LivesForItemId(m_game, name.CStr());
    const float usageMax = static_cast<float>(lives ? lives->numLives : ObjectUsage::kDefaultUses);
    auto item = std::make_unique<InventoryItem>(this, name);
    item->quantity = count;
    item->usage = ObjectUsage(usageMax, usageMax, static_cast<int32_t>(XpCapOf(shopItem)), lives);
    m_items.push_back(std::move(item));
    if (saveFlag == 1)
        ProfileSync::RequestSave();
}

// The item must be owned in at least the requested quantity; the code after each check relies on
// TAV_FATAL not returning. An entry that reaches 0 stays in the list, so GetItem still finds it
// and its wear is kept.
void InventoryManager::RemoveItemFromInventory(const TavStringT& name, int32_t count)
{
    InventoryItem* item = GetItem(name);
    if (!item)
        TAV_FATAL("RemoveItemFromInventory: \"%s\" is not in the inventory", name.CStr());
    if (count > item->quantity)
        TAV_FATAL("RemoveItemFromInventory: %d of \"%s\" asked, %d owned", count, name.CStr(), item->quantity);
    item->quantity -= count;
    ProfileSync::RequestSave();
}

void InventoryManager::ClearItems()
{
    m_items.clear();
    GameRecordHooks::DetachInventoryUsage(m_game);
}

void InventoryManager::AddSeenInstructions(const TavStringT& id)
{
    seenInstructions.push_back(id);
}

bool InventoryManager::HasSeenInstructions(const TavStringT& id) const
{
    return std::find(seenInstructions.begin(), seenInstructions.end(), id) != seenInstructions.end();
}

// ---- Repairs.

void InventoryManager::AddToRepairQueue(const TavStringT& name, int32_t startFlag)
{
    // A startFlag of 1 starts the timer at once; loading passes 0, so restored entries are queued
    // without one and without a started event.
    repairQueue.push_back(name);
    if (startFlag == 1) {
        StartRepairTimer(name, 0);
        HudLink::InventoryRefreshCategory();
    }
    lastBroken = name;
}

void InventoryManager::StartRepairTimer(const TavStringT& name, int32_t extraSeconds)
{
    InventoryItem* item = GetItem(name);
    const ShoppingItem* shopItem = ShoppingInventory::GetItem(name.CStr());
    // Needs both the owned item and its shop entry; without either, no timer starts and no event
    // goes out.
    if (!item || !shopItem)
        return;
    // A stored duration wins over the shop's cadence: 40 stored and 10 extra give a timer of 50,
    // while -1 with a cadence of 300 and the same extra gives 310. The sum is made in 64 bits.
    const int64_t duration = item->repairSeconds != -1 ? item->repairSeconds : static_cast<int64_t>(shopItem->cadence);
    ProfileTime::StartTimer(m_clock, kRepairTimerKind, name.CStr(), extraSeconds + duration, 0);
    item->repairSeconds = -1;
    GameEventString value(name);
    GameEvents::Broadcast1(kEventRepairStarted, &value);
}

void InventoryManager::RemoveFromRepairQueue(const TavStringT& name, int32_t extraSeconds)
{
    const auto found = std::find(repairQueue.begin(), repairQueue.end(), name);
    if (found == repairQueue.end())
        return;
    repairQueue.erase(found);
    StartWaitingRepairs(1, extraSeconds);
}

void InventoryManager::StartWaitingRepairs(int32_t refreshFlag, int32_t extraSeconds)
{
    // Copied: starting a timer never changes the queue, but a listener of
    // the started event might.
    const std::vector<TavStringT> queue = repairQueue;
    for (const TavStringT& name : queue) {
        // Skipping names that already have a timer keeps a running repair from being restarted,
        // and keeps extraSeconds from being added to it.
        if (!ProfileTime::HasTimer(m_clock, kRepairTimerKind, name.CStr()))
            StartRepairTimer(name, extraSeconds);
    }
    if (refreshFlag == 1)
        HudLink::InventoryRefreshCategory();
}

void InventoryManager::CompleteRepair(const TavStringT& name, int32_t extraSeconds, int32_t instantFlag)
{
    InventoryItem* item = GetItem(name);
    if (!item) {
        // A queue entry whose item is gone would otherwise wait forever.
        TavDebug::Printf("InventoryManager: repair of \"%s\", which is not in the inventory; dropped from the queue",
                         name.CStr());
        // Leaves through the same path as a finished repair, so the entries still waiting get
        // their timers.
        RemoveFromRepairQueue(name, extraSeconds);
        return;
    }
    // The caller's reference may be to a queue entry or the item's own name, and SetBroken erases
    // from the queue; the copy stays valid for the HUD and the event.
    const TavStringT itemName = name;
    item->SetBroken(false, extraSeconds);
    NamedSounds::Play("WORKBENCHFINISHREPAIR");
    HudLink::InventoryCloseDetails(itemName.CStr());
    GameEventString nameValue(itemName);
    // FtueMetrics reads this second argument of event 59 as the success value of "FTUE_Repair".
    GameEventBool instantValue(instantFlag != 0);
    GameEvents::Broadcast2(kEventRepairCompleted, &nameValue, &instantValue);
}

void InventoryManager::ClearRepairQueue()
{
    repairQueue.clear();
}

void InventoryManager::UpdateRepairQueueSummary()
{
    // Recomputed from the whole queue. Entries for which the shop returns no item still count, but
    // cannot be the most valuable. On equal xpcap the earlier entry stays, and an empty queue
    // gives null and 0.
    mostValuableQueuedItem = nullptr;
    queuedEntryCount = 0;
    for (size_t i = 0; i < repairQueue.size(); ++i) {
        queuedEntryCount = static_cast<int32_t>(i + 1);
        const ShoppingItem* shopItem = ShoppingInventory::GetItem(repairQueue[i].CStr());
        if (shopItem && (!mostValuableQueuedItem || shopItem->xpcap > mostValuableQueuedItem->xpcap))
            mostValuableQueuedItem = shopItem;
    }
}

// Estimates the seconds until the queue is empty by simulating slots: each running timer is a
// slot, and a slot that reaches 0 takes the next waiting entry. Example: running 10 and 4, waiting
// 5. Step 4 leaves 6 and 0, and the 5 fills the free slot; step 5 leaves 1 and 0; step 1 ends it,
// total 10.
int32_t InventoryManager::GetTimeUntilRepairsDone() const
{
    int64_t running[kEstimateCapacity];
    int64_t waiting[kEstimateCapacity];
    int32_t runningCount = 0;
    int32_t waitingCount = 0;
    for (const TavStringT& name : repairQueue) {
        int64_t remaining = 0;
        if (ProfileTime::GetTimerRemaining(m_clock, kRepairTimerKind, name.CStr(), &remaining)) {
            if (runningCount < kEstimateCapacity)
                running[runningCount++] = std::max<int64_t>(remaining, 0);
            continue;
        }
        const InventoryItem* item = GetItem(name);
        // Same choice of duration as StartRepairTimer, except that an entry unknown to the shop
        // counts as 0 instead of being skipped.
        int64_t duration = item ? item->repairSeconds : -1;
        if (duration == -1) {
            const ShoppingItem* shopItem = ShoppingInventory::GetItem(name.CStr());
            duration = shopItem ? static_cast<int64_t>(shopItem->cadence) : 0;
        }
        if (waitingCount < kEstimateCapacity)
            waiting[waitingCount++] = std::max<int64_t>(duration, 0);
    }
    int32_t nextWaiting = 0;
    // With no repair running the waiting ones would never start on their
    // own: count them one after another in a single slot.
    if (runningCount == 0 && waitingCount > 0)
        running[runningCount++] = waiting[nextWaiting++];
    int64_t total = 0;
    // Each pass either frees a slot or hands out a waiting entry, so the
    // passes are bounded by the two lists.
    for (int32_t pass = 0; pass <= 2 * kEstimateCapacity + 1; ++pass) {
        int64_t step = 0;
        for (int32_t i = 0; i < runningCount; ++i) {
            // The step is the shortest time still above 0, so no slot is carried past its end; 0
            // means every slot is already free.
            if (running[i] > 0 && (step == 0 || running[i] < step))
                step = running[i];
        }
        for (int32_t i = 0; i < runningCount; ++i)
            running[i] = std::max<int64_t>(running[i] - step, 0);
        total += step;
        for (int32_t i = 0; i < runningCount && nextWaiting < waitingCount; ++i) {
            if (running[i] == 0)
                running[i] = waiting[nextWaiting++];
        }
        if (nextWaiting >= waitingCount && step == 0)
            break;
    }
    return static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
}

// True when at least one training category has an owned item and, in each such category, the owned
// item with the highest xpcap is queued for repair. One category whose best item is not queued
// makes the answer false.
bool InventoryManager::AreBestTrainingItemsInRepair() const
{
    bool result = false;
    for (const char* categoryName : kTrainingCategories) {
        const ShoppingCategory* category = ShoppingInventory::GetCategory(categoryName);
        if (!category)
            continue;
        const ShoppingItem* best = nullptr;
        uint32_t bestXp = 0;
        for (const auto& shopItem : category->items) {
            // bestXp starts at 0, so an item with an xpcap of 0 is never the best. The reduced
            // count also leaves out a single item still under its crafting hold.
            if (GetItemCount(shopItem->identifier, false) != 0 && shopItem->xpcap > bestXp) {
                best = shopItem.get();
                bestXp = shopItem->xpcap;
            }
        }
        if (!best)
            continue;
        const TavStringT& bestName = best->identifier;
        if (std::find(repairQueue.begin(), repairQueue.end(), bestName) == repairQueue.end())
            return false;
        result = true;
    }
    return result;
}

// ---- Store purchases granted.

bool InventoryManager::IsTransactionGranted(const char* transactionId) const
{
    // A null or empty id never matches, and MarkTransactionGranted never stores one.
    if (!transactionId || !*transactionId)
        return false;
    for (const TavStringT& id : grantedTransactions)
        if (std::strcmp(id.CStr(), transactionId) == 0)
            return true;
    return false;
}

void InventoryManager::MarkTransactionGranted(const char* transactionId)
{
    if (!transactionId || !*transactionId || IsTransactionGranted(transactionId))
        return;
    grantedTransactions.emplace_back(transactionId);
    // One entry is added per call, so removing the oldest one restores the capacity. An id dropped
    // here is no longer recognised by IsTransactionGranted.
    if (grantedTransactions.size() > kGrantedTransactionCapacity)
        grantedTransactions.erase(grantedTransactions.begin());
}

// ---- The document.

void InventoryManager::Save(TavDictionaryEntry* root)
{
    // Rebuilt from nothing on each save, so no value from the previous one lingers; the root then
    // receives copies and m_record keeps its own tree.
    m_record.Clear();
    TavDictionaryEntry* record = m_record.GetRoot();
    m_record.AddInt(record, "coins", coins);
    m_record.AddInt(record, "pool_coins", poolCoins);
    m_record.AddInt(record, "coins_pooled_today", coinsPooledToday);
    m_record.AddInt(record, "gems", gems);
    m_record.AddBool(record, "madeIAP", madePurchase);
    m_record.AddBool(record, "seenObjectCapPopup", seenObjectCapPopup);
    TavDictionaryEntry* inventory = m_record.AddArray(record, "inventory");
    for (const auto& item : m_items) {
        TavDictionaryEntry* entry = m_record.AddObject(inventory, nullptr);
        m_record.AddString(entry, "id", item->name);
        // Fields at their default are left out, and LoadInventoryData starts from the same
        // defaults: a missing quantity reads as 1, a missing repairseconds as -1.
        if (item->timesBroken != 0)
            m_record.AddInt(entry, "t_broken", item->timesBroken);
        if (item->quantity != 1)
            m_record.AddInt(entry, "quantity", item->quantity);
        if (item->broken)
            m_record.AddBool(entry, "broken", true);
        if (item->repairSeconds != -1)
            m_record.AddInt(entry, "repairseconds", item->repairSeconds);
        // Truncated to whole uses, so a usage of 2.7 is saved as 2.
        const int32_t usageValue = static_cast<int32_t>(item->usage.GetUsageValue());
        const int32_t usageMax = static_cast<int32_t>(item->usage.GetUsageMax());
        if (usageValue != usageMax)
            m_record.AddInt(entry, "usage_val", usageValue);
        if (usageMax != ObjectUsage::kDefaultUses)
            m_record.AddInt(entry, "usage_max", usageMax);
        if (item->mastered)
            m_record.AddBool(entry, "mastered", true);
    }
    m_record.AddString(record, "last_broken", lastBroken);
    TavDictionaryEntry* queue = m_record.AddArray(record, "repairqueue");
    for (const TavStringT& name : repairQueue)
        m_record.AddString(m_record.AddObject(queue, nullptr), "id", name);
    TavDictionaryEntry* seen = m_record.AddArray(record, "seeninstructions");
    for (const TavStringT& id : seenInstructions)
        m_record.AddString(seen, nullptr, id);
    if (!grantedTransactions.empty()) {
        TavDictionaryEntry* granted = m_record.AddArray(record, "iapTransactions");
        for (const TavStringT& id : grantedTransactions)
            m_record.AddString(granted, nullptr, id);
    }
    TavDictionaryEntry::AddCopiesOfChildren(root, &m_record);
}

void InventoryManager::LoadInventoryData(const TavDictionaryEntry* root)
{
    TavDictionaryUtils::GetInt(root, "coins", &coins);
    TavDictionaryUtils::GetInt(root, "pool_coins", &poolCoins);
    TavDictionaryUtils::GetInt(root, "coins_pooled_today", &coinsPooledToday);
    TavDictionaryUtils::GetInt(root, "gems", &gems);
    TavDictionaryUtils::GetBool(root, "madeIAP", &madePurchase);
    TavDictionaryUtils::GetBool(root, "seenObjectCapPopup", &seenObjectCapPopup);
    HudLink::CurrencyChanged(coins, gems);

    const TavDictionaryEntry* inventory = TavDictionaryEntry::GetEntry(root, "inventory", 1);
    // A document without "inventory" keeps the items already held, while the repair queue below is
    // replaced in any case.
    if (inventory) {
        ClearItems();
        for (const TavDictionaryEntry* element = TavDictionaryEntry::GetEntryByIndex(inventory, 0); element;
             element = TavDictionaryEntry::GetNext(element)) {
            TavStringT id;
            if (!TavDictionaryUtils::GetString(element, "id", &id) || id.IsEmpty())
                continue;
            auto item = std::make_unique<InventoryItem>(this, id);
            TavDictionaryUtils::GetInt(element, "t_broken", &item->timesBroken);
            TavDictionaryUtils::GetInt(element, "quantity", &item->quantity);
            bool broken = false;
            if (TavDictionaryUtils::GetBoolUnchecked(element, "broken", &broken))
                item->broken = broken;
            TavDictionaryUtils::GetInt(element, "repairseconds", &item->repairSeconds);
            float usageMax = static_cast<float>(ObjectUsage::kDefaultUses);
            TavDictionaryUtils::GetFloat(element, "usage_max", &usageMax);
            // Set from the maximum after usage_max is read, so an entry without usage_val loads as
            // full.
            float usageValue = usageMax;
            TavDictionaryUtils::GetFloat(element, "usage_val", &usageValue);
            TavDictionaryUtils::GetBool(element, "mastered", &item->mastered);
            const ShoppingItem* shopItem = ShoppingInventory::GetItem(id.CStr());
            item->usage = ObjectUsage(usageMax, usageValue, static_cast<int32_t>(XpCapOf(shopItem)),
                                      GameRecordHooks::LivesForItemId(m_game, id.CStr()));
            m_items.push_back(std::move(item));
        }
    }

    ClearRepairQueue();
    TavDictionaryUtils::GetString(root, "last_broken", &lastBroken);
    const TavDictionaryEntry* queue = TavDictionaryEntry::GetEntry(root, "repairqueue", 1);
    for (const TavDictionaryEntry* element = queue ? TavDictionaryEntry::GetEntryByIndex(queue, 0) : nullptr;
         element; element = TavDictionaryEntry::GetNext(element)) {
        TavStringT id;
        if (!TavDictionaryUtils::GetString(element, "id", &id))
            continue; // an entry without a name could never be repaired
        // The items must be loaded by now: this test would drop saved repairs if the queue were
        // read first.
        if (!GetItem(id)) {
            TavDebug::Printf("InventoryManager: the saved repair of \"%s\" names no owned item; dropped",
                             id.CStr());
            continue;
        }
        AddToRepairQueue(id, 0);
    }
    UpdateRepairQueueSummary();

    seenInstructions.clear();
    const TavDictionaryEntry* seen = TavDictionaryEntry::GetEntry(root, "seeninstructions", 1);
    for (const TavDictionaryEntry* element = seen ? TavDictionaryEntry::GetEntryByIndex(seen, 0) : nullptr; element;
         element = TavDictionaryEntry::GetNext(element)) {
        TavStringT id;
        if (TavDictionaryEntry::GetString(element, &id))
            seenInstructions.push_back(id);
    }
    // The saved document is outside input: only plain, short identifiers,
    // and no more than the capacity (the newest kept).
    grantedTransactions.clear();
    const TavDictionaryEntry* granted = TavDictionaryEntry::GetEntry(root, "iapTransactions", 1);
    for (const TavDictionaryEntry* element = granted ? TavDictionaryEntry::GetEntryByIndex(granted, 0) : nullptr;
         element; element = TavDictionaryEntry::GetNext(element)) {
        TavStringT id;
        if (element->type == kTavDictionaryString && TavDictionaryEntry::GetString(element, &id) && !id.IsEmpty() &&
            id.GetLength() <= 128)
            MarkTransactionGranted(id.CStr());
    }
    const TavStringT mentorScene("mentor_scene_nobeltup");
    // The test keeps the list from gaining another copy on each load, since Save writes the name
    // out.
    if (!HasSeenInstructions(mentorScene))
        AddSeenInstructions(mentorScene);
    const TavStringT firstSuit("suittype1");
    // The full count is used so that a crafting hold cannot make an owned suit look missing. A
    // saveFlag of 0 keeps adding a new entry during loading from requesting a save.
    if (GetItemCount(firstSuit, true) == 0)
        AddItemToInventory(firstSuit, 1, 0);
    // Last, so that objects find the rebuilt items, the added suit included.
    GameRecordHooks::ReattachInventoryUsage(m_game);
}
