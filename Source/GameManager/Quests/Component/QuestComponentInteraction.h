#pragma once

// "interaction": prod, drag, throw or stroke the player character or a kind
// of object, optionally with a given limb of the character. A prod counts
// for 2 s and a throw for 5 s unless the quest sees it met (or locks it)
// within that time; a drag counts while it lasts. Saves nothing.

#include "Quests/Component/QuestComponent.h"

struct QuestComponentInteractionData : QuestComponentData {
    int32_t requiredType = -1;     // 0 prod, 1 drag, 2 throw, 3 stroke; -1 never
    int32_t requiredLimbMask = -1; // bit i: limb i; -1: any limb or none
    TavStringT requiredEntity{""}; // "" or "Tumbo": the character
};

class QuestComponentInteraction : public QuestComponent {
public:
    enum Kind : int32_t { kProd = 0, kDrag = 1, kThrow = 2, kStroke = 3 };
    // Events read: 50 prod, 52 drag start, 53 character drag end, 54 let go,
    // 55 thrown, 56 stroke.
    static constexpr int32_t kEventProd = 50;
    static constexpr int32_t kEventDragStart = 52;
    static constexpr int32_t kEventDragEnd = 53;
    static constexpr int32_t kEventLetGo = 54;
    static constexpr int32_t kEventThrown = 55;
    static constexpr int32_t kEventStroke = 56;
    static constexpr float kProdSeconds = 2.0f;
    static constexpr float kThrowSeconds = 5.0f;


    explicit QuestComponentInteraction(const TavDictionaryEntry* json);

    const QuestComponentData* GetData() const override { return &m_data; }
    bool LoadState(const TavDictionaryEntry*) override { return true; }
    bool SaveState(TavDictionaryEntry*) override { return true; }
    const char* GetRequirementType() const override { return "interaction"; }
    bool HasProgressDisplay() const override { return false; }
    void OnGameEvent(int32_t id, GameEventValue* const* args, int32_t count) override;
    bool IsComplete() const override { return m_done; }
    void Activate(bool active) override
    {
        if (!active) {
            m_done = false;
            m_doneTime = 0.0f;
        }
    }
    float GetTargetValue() const override { return 1.0f; }
    float GetCurrentValue() const override { return m_done ? 1.0f : 0.0f; }
    void UpdateRequirement(float dt) override;

private:
    bool EntityIsCharacter() const;
    bool LimbPasses(int32_t limb) const;
    bool MatchesObject(GameEventValue* const* args, int32_t count, int32_t nameIndex, int32_t objectIndex) const;
    // The test of a drag start (and of a throw): limb from argument 3.
    bool MatchesDrag(GameEventValue* const* args, int32_t count) const;
    void SetDone();

    QuestComponentInteractionData m_data;
    bool m_done = false;
    float m_doneTime = 0.0f; // seconds since done was set
};
