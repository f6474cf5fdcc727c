#pragma once

// DeflectRoutineView: the Deflect routine as the deflect minigame sees it:
// the skill the minigame reads and lowers with each ball it fires, the
// routine's state and spot, and the standing offset of the selected ball.
// The routine is the view while it exists (current while it is active);
// tests may put their own in place.

#include <cstdint>

class DeflectRoutineView {
public:
    static constexpr int32_t kKind = 15;
    // The skill stays within these bounds; the routine starts at the top.
    static constexpr float kMinSkill = -1.5f;
    static constexpr float kMaxSkill = 0.5f;

    virtual ~DeflectRoutineView() = default;

    // The routine while it is active; null otherwise.
    static DeflectRoutineView* GetCurrent();
    // The routine whether or not it is active (null without one).
    static DeflectRoutineView* Get();
    // Tests: the view both answer with (null: none).
    static void Set(DeflectRoutineView* view, bool active);
    // The character's standing offset for the selected ball.
    static void SetStandingOffset(float offset);
    static float GetStandingOffset();

    virtual float GetSkill() const = 0;
    // Lowers the skill by amount, never below kMinSkill.
    virtual void ReduceSkill(float amount) = 0;
    virtual int32_t GetState() const = 0;
    // The deflect spot (w 1).
    virtual void GetPosition(float out[4]) const = 0;
    // The flag that keeps the routine from showing the special of an unlock
    // about to be made again (cleared by the launch).
    virtual void ClearUnlockSpecialFlag() = 0;
};
