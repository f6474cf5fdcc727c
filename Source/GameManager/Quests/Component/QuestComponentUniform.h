#pragma once

// "uniform": open the customisation menu, change or buy uniform colours, and
// wear given belt, suit and headband colours (read live from the profile,
// so taking a colour off again undoes it). Complete as a whole; saves
// nothing.

#include "Quests/Component/QuestComponent.h"

struct QuestComponentUniformData : QuestComponentData {
    bool openMenu = false;
    bool changeBelt = false;
    bool changeSuit = false;
    bool changeHeadband = false;
    bool buySuit = false;
    bool buyHeadband = false;
    TavStringT wearBelt{""};
    TavStringT wearSuit{""};
    TavStringT wearHeadband{""};
};

class QuestComponentUniform : public QuestComponent {
public:
    static constexpr int32_t kEventColourChanged = 97;
    static constexpr int32_t kEventColourBought = 98;
    static constexpr int32_t kEventMenuOpened = 99;

    explicit QuestComponentUniform(const TavDictionaryEntry* json);

    const QuestComponentData* GetData() const override { return &m_data; }
    bool LoadState(const TavDictionaryEntry*) override { return true; }
    bool SaveState(TavDictionaryEntry*) override { return true; }
    const char* GetRequirementType() const override { return "uniform"; }
    bool HasProgressDisplay() const override { return false; }
    TavStringT GetRequiredItemId() const override;
    void OnGameEvent(int32_t id, GameEventValue* const* args, int32_t count) override;
    bool IsComplete() const override;
    void Activate(bool active) override;
    float GetTargetValue() const override { return 1.0f; }
    float GetCurrentValue() const override { return IsComplete() ? 1.0f : 0.0f; }

private:
    QuestComponentUniformData m_data;
    bool m_menuOpened = false;
    bool m_beltChanged = false;
    bool m_suitChanged = false;
    bool m_headbandChanged = false;
    bool m_suitBought = false;
    bool m_headbandBought = false;
};
