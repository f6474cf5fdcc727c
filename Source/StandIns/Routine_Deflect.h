#pragma once

// Stand-in for Routine_Deflect until the system is built: the Tumbo's deflect
// routine (kind 15) as the deflect minigame sees it. Tests make the one
// routine and set what it answers; it is the current routine while the
// director's current kind is 15. The change that builds the system deletes
// this file.

#include <cstdint>

class Routine_Deflect {
public:
    static constexpr int32_t kKind = 15;
    // The skill stays within these bounds; the routine starts at the top.
    static constexpr float kMinSkill = -1.5f;
    static constexpr float kMaxSkill = 0.5f;

    // The routine while it is the Tumbo's current one; null otherwise.
    static Routine_Deflect* GetCurrent();
    // The routine whether or not it is current (null before MakeStandIn).
    static Routine_Deflect* Get();
    // The Tumbo's standing offset for the selected ball (recorded).
    static void SetStandingOffset(float offset);
    static float GetStandingOffset();
    // Tests: makes (or returns) the one routine; Reset removes it.
    static Routine_Deflect& MakeStandIn();
    static void ResetStandIn();

    float GetSkill() const { return skill; }
    // Lowers the skill by amount, never below kMinSkill.
    void ReduceSkill(float amount);
    int32_t GetState() const { return state; }
    void GetPosition(float out[4]) const;
    // The flag that keeps the routine from showing the special of an unlock
    // about to be made again (cleared by the launch).
    void ClearUnlockSpecialFlag() { unlockSpecialFlag = false; }

    float skill = kMaxSkill;
    int32_t state = 1;
    float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    bool unlockSpecialFlag = true;
};
