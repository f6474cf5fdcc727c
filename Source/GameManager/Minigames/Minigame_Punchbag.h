#pragma once

// The punch-bag training (type 1): its item is always the bag the Tumbo's
// punch-bag routine targets. The shared ring sits on the ground at the bag's
// depth and relocates across the view; the routine strikes only bags inside
// it, so the player drags the bag into the ring. Every strike is one
// successful move. The session ends when the routine has been gone for more
// than four seconds or the bag's training is used up.

#include "Minigames/Minigame.h"

class XpOrb;
struct TavDictionaryEntry;

class Minigame_Punchbag : public Minigame {
public:
    struct Settings {
        int32_t hitsPerOrb = 3;
        float minimumOrbHeight = 0.5f;
        float maximumOrbHeight = 2.5f;
        float initialOrbXp = 5.0f;
        float finalOrbXp = 1.0f;
        float orbDecayTime = 5.0f;
        float zoneRadius = 0.0f;
        float zoneRelocateTime = 0.0f;
    };
    // Reads "Media/Minigames/PunchbagMinigame.json"; a missing or unreadable
    // file or key keeps the default.
    static void LoadData();
    // The same from the file's root (null: the defaults).
    static void LoadFrom(const TavDictionaryEntry* root);
    static const Settings& GetSettings();

    MinigameType GetType() const override { return kMinigamePunchbag; }
    int32_t GetTrainingType() const override { return 0; }
    DynamicObject* GetItem() const override;
    void FillPrompt(IdleHints::HintRecord* prompt) override;
    void OnGameEvent(int32_t id, GameEventValue* const* values, int32_t count) override;
    bool GetUnlockGroupName(TavStringT* out) const override;

    void OnStrike(DynamicObject* bag, const float position[4], const float direction[4], bool qualityMove);
    // The routine's events, posted only while the punch-bag routine runs.
    void PostRoutineEvent(int32_t id, const DynamicObject* object) const;
    void PostRoutineEventName(int32_t id, const char* name) const;

    // An orb the minigame looks after (nothing in the game makes one yet).
    void SetOrb(XpOrb* orb, float hoverHeight);
    XpOrb* GetOrb() const { return m_orb; }
    bool IsOrbHit() const { return m_orbHit; }
    int32_t GetStrikeCount() const { return m_strikeCount; }
    float GetNoRoutineTime() const { return m_noRoutineTime; }
    const TavStringT& GetItemId() const { return m_itemId; }

protected:
    void OnBegin() override;
    void OnEnd() override;
    void OnUpdate(float dt) override;
    const char* GetRememberedItemId() const override { return m_itemId.CStr(); }

private:
    void UpdateOrb(float dt, const DynamicObject* bag);

    int32_t m_strikeCount = 0;
    XpOrb* m_orb = nullptr;
    bool m_orbHit = false;
    float m_orbAge = 0.0f;
    float m_orbHoverHeight = 0.0f;
    TavStringT m_itemId;
    float m_noRoutineTime = 0.0f;
};
