#pragma once

// "repair": follows the workbench: broken items queued for repair, repairs
// started, finished and sped up, and the purchase of further repair slots.
// Every flag is met only by its own event: an item that is not queued, or
// an empty queue, does not count as a finished or sped-up repair. Saves
// nothing.

#include "Quests/Component/QuestComponent.h"

struct QuestComponentRepairData : QuestComponentData {
    TavStringT itemId{""};       // the shop item whose repair counts
    TavStringT itemType{""};     // or any item whose object spec has this FactoryType
    int32_t requiredRepairs = -1; // only shapes the progress display
    bool requireStart = false;
    bool requireFinish = false;
    bool requireSpeedUp = false;
    bool requireBuySlot = false;
};

class QuestComponentRepair : public QuestComponent {
public:
    static constexpr int32_t kEventItemBought = 35;
    static constexpr int32_t kEventRepairStarted = 58;
    static constexpr int32_t kEventRepairFinished = 59;
    static constexpr int32_t kEventRepairSpedUp = 60;

    explicit QuestComponentRepair(const TavDictionaryEntry* json);

    const QuestComponentData* GetData() const override { return &m_data; }
    bool LoadState(const TavDictionaryEntry*) override { return true; }
    bool SaveState(TavDictionaryEntry*) override { return true; }
    const char* GetRequirementType() const override { return "repair"; }
    bool HasProgressDisplay() const override { return m_data.requiredRepairs > 1; }
    TavStringT GetRequiredItemId() const override;
    void OnGameEvent(int32_t id, GameEventValue* const* args, int32_t count) override;
    bool IsComplete() const override;
    void Activate(bool active) override;
    float GetTargetValue() const override;
    float GetCurrentValue() const override;

private:
    // A repair event's item: by id, else by its object spec's FactoryType.
    bool EventItemMatches(const TavStringT& item) const;
    // A repair-queue entry: by id when one is given, else by type.
    bool QueueEntryMatches(const TavStringT& entry) const;

    QuestComponentRepairData m_data;
    bool m_started = false;
    bool m_finished = false;
    bool m_spedUp = false;
    bool m_slotBought = false;
    int32_t m_count = 0;
};
