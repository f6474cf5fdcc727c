#pragma once

// "inventory": everything a quest asks about items and objects: own (or
// never have owned) an item or a kind, buy, trade, collect or earn a number
// of them, use a consumable or be under its effect, place objects in the
// world or remove them, be hit by them, reach an exact number of breakable
// objects, and give items away when the quest completes. Its counters are
// saved with the quest.

#include "Quests/Component/QuestComponent.h"

struct QuestComponentInventoryData : QuestComponentData {
    TavStringT requiredItem{""}; // shop item id, cart upgrade name or "Coins"
    TavStringT entityType{""};   // an object FactoryType
    int32_t amountRelative = -1;
    int32_t amountAbsolute = -1;
    int32_t amountToRemove = -1;
    int32_t requiredPlacements = 0;
    int32_t requiredRemovals = 0;
    int32_t requiredCollisions = 0;
    int32_t requiredHittableObjects = -1;
    bool requireTrade = false;
    bool requireOwn = false;
    bool requireNotOwn = false;
    bool requireEverOwned = false;
    bool requireBuy = false;
    bool requireConsumableUse = false;
    TavStringT requiredActiveEffect{""};
};

class QuestComponentInventory : public QuestComponent {
public:
    static constexpr int32_t kEventCoinsAdded = 28;
    static constexpr int32_t kEventResourceCollected = 29;
    static constexpr int32_t kEventTraded = 31;
    static constexpr int32_t kEventBought = 35;
    static constexpr int32_t kEventConsumableUsed = 61;
    static constexpr int32_t kEventPlaced = 64;
    static constexpr int32_t kEventHitTumbo = 65;
    static constexpr int32_t kEventDestroyed = 66;
    static constexpr int32_t kEventRemoved = 67;
    static constexpr int32_t kEventUsedInRoutine = 80;

    // Null, with a log, for an amount below -1: a negative amount to give
    // away would add items instead.
    static QuestComponent* Create(const TavDictionaryEntry* json);
    explicit QuestComponentInventory(const TavDictionaryEntry* json);

    const QuestComponentData* GetData() const override { return &m_data; }
    bool LoadState(const TavDictionaryEntry* saved) override;
    bool SaveState(TavDictionaryEntry* entry) override;
    const char* GetRequirementType() const override { return "inventory"; }
    bool HasProgressDisplay() const override
    {
        return m_data.amountRelative > 1 || m_data.amountAbsolute > 1 || m_data.amountToRemove > 1 ||
               m_data.requiredPlacements > 1 || m_data.requiredRemovals > 0;
    }
    TavStringT GetRequiredItemId() const override;
    void OnGameEvent(int32_t id, GameEventValue* const* args, int32_t count) override;
    void OnQuestCompleted() override;
    bool IsComplete() const override;
    void SetEnabled(bool enabled) override;
    void Activate(bool active) override;
    float GetTargetValue() const override;
    float GetCurrentValue() const override;
    void UpdateRequirement(float dt) override;

    // Whether the effect asked for runs on the Tumbo ("Any": any of them).
    bool IsConsumableActive() const;
    int32_t GetItemAmount() const { return m_itemAmount; }
    int32_t GetPlacedCount() const { return m_placedCount; }
    int32_t GetRemovedCount() const { return m_removedCount; }

private:
    // Unbroken items of the item or, without one, of the kind, held now.
    int32_t HeldNow() const;

    QuestComponentInventoryData m_data;
    bool m_tradeComplete = false;
    bool m_buyComplete = false;
    bool m_usedConsumable = false;
    int32_t m_itemAmount = 0;
    int32_t m_itemTotal = 0; // the most held at once; never falls
    int32_t m_placedCount = 0;
    int32_t m_removedCount = 0;
    int32_t m_collisionCount = 0;
    int32_t m_hittableCount = -1;
    float m_highestUsage = 0.0f;
};
