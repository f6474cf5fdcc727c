#pragma once

// The Kumbara session (type 5): no item of its own; it frames a fixed stretch
// of play and then ends itself through the manager.

#include "Minigames/Minigame.h"

struct TavDictionaryEntry;

class Minigame_Kumbara : public Minigame {
public:
    static constexpr const char* kItemName = "KumbaraSessionID";
    // Reads "SessionDuration" from "Media/Minigames/KumbaraMinigame.json";
    // without it, or with 0 or less (a session that never ends), 30 s.
    static void LoadData();
    // The same from the file's root (null: the default).
    static void LoadFrom(const TavDictionaryEntry* root);
    static float GetSessionDuration();

    MinigameType GetType() const override { return kMinigameKumbara; }
    int32_t GetTrainingType() const override { return 4; }
    const char* GetItemName() const override { return kItemName; }
    float GetSessionTime() const { return m_sessionTime; }

protected:
    void OnBegin() override { m_sessionTime = 0.0f; }
    void OnEnd() override {}
    void OnUpdate(float dt) override;

private:
    float m_sessionTime = 0.0f;
};
