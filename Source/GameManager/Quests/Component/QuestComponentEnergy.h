#pragma once

// "energy": asks for an energy level. The game keeps no energy meter, so the
// character's energy counts as full (100): the requirement is met at its
// first update when the level asked for is at most 100, never otherwise. Its
// value stays 0, so the base reports no progress for it. Saves nothing.

#include "Quests/Component/QuestComponent.h"

struct QuestComponentEnergyData : QuestComponentData {
    // "required_energy", read beside the common keys (not from "parameters");
    // 0 (with a log) when missing.
    int32_t requiredEnergy = 0;
};

class QuestComponentEnergy : public QuestComponent {
public:
    // The energy every requirement compares with.
    static constexpr int32_t kFullEnergy = 100;

    explicit QuestComponentEnergy(const TavDictionaryEntry* json);

    const QuestComponentData* GetData() const override { return &m_data; }
    bool LoadState(const TavDictionaryEntry*) override { return true; }
    bool SaveState(TavDictionaryEntry*) override { return true; }
    const char* GetRequirementType() const override { return "energy"; }
    bool HasProgressDisplay() const override { return m_data.requiredEnergy > 0; }
    bool IsComplete() const override { return m_met; }
    void Activate(bool) override { m_met = false; }
    float GetTargetValue() const override { return 1.0f; }
    float GetCurrentValue() const override { return 0.0f; }
    void UpdateRequirement(float dt) override;

private:
    QuestComponentEnergyData m_data;
    bool m_met = false;
};
