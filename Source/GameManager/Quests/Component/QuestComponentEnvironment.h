#pragma once

// "environment": enter a level and/or be in it. The current level's name
// comes from a query the game installs (the world's level table); without
// one, or while it answers null or "", no level is current.

#include "Quests/Component/QuestComponent.h"

struct QuestComponentEnvironmentData : QuestComponentData {
    TavStringT environmentName{""}; // "" = any level
    bool requireEnter = false;
    bool requireIn = false;
};

class QuestComponentEnvironment : public QuestComponent {
public:
    // The current level is the game's answer (QuestComponentGame).

    // The level-changed event; argument 1: the new level's name.
    static constexpr int32_t kLevelChanged = 112;

    explicit QuestComponentEnvironment(const TavDictionaryEntry* json);

    const QuestComponentData* GetData() const override { return &m_data; }
    bool LoadState(const TavDictionaryEntry*) override { return true; }
    bool SaveState(TavDictionaryEntry*) override { return true; }
    const char* GetRequirementType() const override { return "environment"; }
    bool HasProgressDisplay() const override { return false; }
    void OnGameEvent(int32_t id, GameEventValue* const* args, int32_t count) override;
    bool IsComplete() const override;
    void SetEnabled(bool enabled) override;
    void Activate(bool active) override
    {
        if (!active)
            m_entered = false;
    }
    float GetTargetValue() const override { return 1.0f; }
    float GetCurrentValue() const override { return IsComplete() ? 1.0f : 0.0f; }

private:
    QuestComponentEnvironmentData m_data;
    bool m_entered = false;
};
