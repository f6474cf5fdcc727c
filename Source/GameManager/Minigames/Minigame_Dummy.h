#pragma once

// The dummy training (type 2): its item is the dummy the Tumbo's dummy
// routine targets. The shared ring sits beside that dummy, white while a
// dummy stands inside it and red otherwise; strikes count as successful
// moves and make the ring pulse. While the ring is empty and the dummy's
// hint is pending, the prompt shows dragging the nearest dummy into it.

#include "Minigames/Minigame.h"

#include <vector>

struct TavDictionaryEntry;

// The dummy's ring settings ("Media/GlobalData/Minigames.json", entry
// "Dummy" / "PunchingDummy").
namespace MinigameData {
struct Dummy {
    float zoneRadius = 0.0f;
    float zoneRelocateTime = 0.0f;
    int32_t numConsecutiveStrikesForXpOrb = 0;
    float xpOrbValue = 0.0f;
};
// Resets all but the orb value to 0, then reads what the file has.
void LoadDummyData();
// The same from the file's root (null: the zeroes).
void LoadDummyDataFrom(const TavDictionaryEntry* root);
const Dummy& GetDummy();
} // namespace MinigameData

class Minigame_Dummy : public Minigame {
public:
    // Reads the dummy's ring settings.
    Minigame_Dummy();

    MinigameType GetType() const override { return kMinigameDummy; }
    int32_t GetTrainingType() const override { return 2; }
    DynamicObject* GetItem() const override;
    void FillPrompt(IdleHints::HintRecord* prompt) override;
    bool GetUnlockGroupName(TavStringT* out) const override;

    void OnStrike(DynamicObject* dummy, const float position[4], const float direction[4], bool qualityMove);
    // The routine's events, posted only while the dummy routine runs.
    void PostRoutineEvent(int32_t id, const DynamicObject* object) const;
    void PostRoutineEventName(int32_t id, const char* name) const;
    static void FindDummies(std::vector<DynamicObject*>* out);
    // Blends the ring's colour towards white (a dummy inside) or red.
    void ShowTargetZone(float dt);
    bool IsDummyInZone() const { return m_dummyInZone; }
    // The training is over: the dummy's record is used up, or, without a
    // record, the session has struck as often as a training takes.
    bool IsTrainingDone();

protected:
    void OnBegin() override;
    void OnEnd() override;
    void OnUpdate(float dt) override;

private:
    void UpdateDummyInZone();

    bool m_dummyInZone = false;
};
