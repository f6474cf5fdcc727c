#pragma once

// The trampoline training (type 3): runs while the Tumbo bounces on a
// trampoline. The trampoline routine reports each bounce, jump peak and
// quality jump as routine events; every bounce that reached its peak is one
// successful move. Two rings show: a fixed one around the trampoline and a
// target ring under the Tumbo on the bed that widens on each bounce. The
// Tumbo is sent back to the trampoline until the item's training is used up.
// The same unit answers the routine's questions: the lateral bounce noise
// and strength for the player's practice, the get-on for the mastery, and
// the next move to pick.

#include "Minigames/Minigame.h"
#include "Minigames/MinigameZone.h"

#include "Trampoline/Trampoline.h"

class TrampolineRoutineSource;

class Minigame_Trampoline : public Minigame {
public:
    // The reference kind a start request names a world object by.
    static constexpr int32_t kObjectHandle = 2;
    static constexpr float kZoneRadius = 1.75f;
    static constexpr float kTargetRadius = 0.4f;

    // The hashed names of the routine events the minigame handles.
    static uint32_t BounceEvent();
    static uint32_t DeactivatedEvent();
    static uint32_t JumpPeakEvent();
    static uint32_t QualityJumpEvent();

    // The routine the Tumbo bounces in is found through routines, which
    // outlive the minigame.
    explicit Minigame_Trampoline(TrampolineRoutineSource& routines);
    ~Minigame_Trampoline() override;

    MinigameType GetType() const override { return kMinigameTrampoline; }
    int32_t GetTrainingType() const override { return 1; }
    void OnObjectRemoved(DynamicObject* object) override;
    // Takes a world-object reference whose instance name contains
    // "Trampoline"; anything else leaves the item as it was.
    void SetItem(const MinigameItem* item) override;
    DynamicObject* GetItem() const override { return m_trampoline; }
    void FillPrompt(IdleHints::HintRecord* prompt) override;
    // data: the routine event's arguments (GameEventValue* const*), the
    // first the posting routine's kind; events of other routines are ignored.
    void OnCharacterMessage(int32_t message, void* data, float value) override;
    bool GetUnlockGroupName(TavStringT* out) const override;

    // The routine's operations on its trampoline; the session fraction is
    // that of the trampoline's shop item.
    static float GetLateralBounceNoise(const DynamicObject* trampoline);
    static float GetLateralBounceStrength(const DynamicObject* trampoline);
    // Null when the get-on table is empty.
    static const Trampoline::GetOnEntry* GetGetOnForMastery(const DynamicObject* trampoline);
    // Null when there is no candidate.
    static const Trampoline::MoveEntry* PickGeneralMove(const DynamicObject* trampoline);
    // TumboJuice on player's Tumbo lets it pick any move.
    static const Trampoline::MoveEntry* PickItemMove(const DynamicObject* trampoline, const PlayerSource& player);
    // The move the trampoline's training is about to unlock, shown on the
    // last bounce of the training that unlocks it: null when the next
    // completed training unlocks no move of the table.
    static const Trampoline::MoveEntry* FindMasteryMove(const DynamicObject* trampoline);

    // The fixed ring around the trampoline; lives as long as the program.
    static MinigameZone& GetTrampolineZone();
    const MinigameZone& GetTargetZone() const { return m_targetZone; }
    float GetBouncePulse() const { return m_bouncePulse; }
    bool IsPeakReached() const { return m_peakReached; }
    bool IsQualityJump() const { return m_qualityJump; }
    int32_t GetPromptState() const { return m_promptState; }

protected:
    void OnBegin() override;
    void OnEnd() override;
    void OnUpdate(float dt) override;

private:
    void ActivateZone(const DynamicObject* trampoline);
    void ActivateTargetZone();
    void UpdateZone(float dt);
    void UpdatePromptState();
    void OnBounce();
    // The target ring's centre: the Tumbo's hip on top of the bed; false
    // without a trampoline or a Tumbo.
    bool TargetCentre(float out[4]) const;
    void ChooseTargetColour();
    bool TrainingUsedUp();

    TrampolineRoutineSource& m_routines;
    DynamicObject* m_trampoline = nullptr;
    MinigameZone m_targetZone;
    float m_bouncePulse = 0.0f;
    bool m_peakReached = false;
    bool m_qualityJump = false;
    int32_t m_promptState = 0;
};
