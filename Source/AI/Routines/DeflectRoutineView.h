#pragma once

// DeflectRoutineView: the Deflect routine as the deflect minigame sees it:
// the skill the minigame reads and lowers with each ball it fires, the
// routine's state and spot, and the standing offset of the selected ball.
// The minigame finds the routine through the DeflectRoutineSource it is
// handed.

#include <cstdint>

class DeflectRoutineView {
public:
    static constexpr int32_t kKind = 15;
    // The skill stays within these bounds; the routine starts at the top.
    static constexpr float kMinSkill = -1.5f;
    static constexpr float kMaxSkill = 0.5f;

    virtual ~DeflectRoutineView() = default;

    virtual float GetSkill() const = 0;
    // Lowers the skill by amount, never below kMinSkill.
    virtual void ReduceSkill(float amount) = 0;
    virtual int32_t GetState() const = 0;
    // The deflect spot (w 1).
    virtual void GetPosition(float out[4]) const = 0;
    // The flag that keeps the routine from showing the special of an unlock
    // about to be made again (cleared by the launch).
    virtual void ClearUnlockSpecialFlag() = 0;
    // The character's standing offset for the selected ball.
    virtual void SetStandingOffset(float offset) = 0;
    virtual float GetStandingOffset() const = 0;
};

// Where the deflect minigame finds the routine: in the program the player's
// director's Deflect routine; a test's own otherwise.
class DeflectRoutineSource {
public:
    virtual ~DeflectRoutineSource() = default;

    // The routine whether or not it is active; null without one.
    virtual DeflectRoutineView* Find() = 0;
    // The routine while it is active; null otherwise.
    virtual DeflectRoutineView* FindActive() = 0;
};
