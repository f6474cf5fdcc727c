#pragma once

// Stand-in for Routine_Trampoline until the system is built: the Tumbo's
// trampoline routine (kind 9) as the trampoline minigame sees it. Tests make
// the one routine and set what it answers; it is the current routine while
// the director's current kind is 9. The change that builds the system
// deletes this file.

#include <cstdint>

class DynamicObject;

class Routine_Trampoline {
public:
    static constexpr int32_t kKind = 9;
    // The state in which the Tumbo stands on the trampoline's bed.
    static constexpr int32_t kStateOnTrampoline = 3;

    // The routine while it is the Tumbo's current one; null otherwise.
    static Routine_Trampoline* GetCurrent();
    // Tests: makes (or returns) the one routine; Reset removes it.
    static Routine_Trampoline& MakeStandIn(DynamicObject* trampoline);
    static void ResetStandIn();

    DynamicObject* GetTrampoline() const { return trampoline; }
    int32_t GetBounceCount() const { return bounceCount; }
    int32_t GetState() const { return state; }
    void SetGeneralMoveFlag(bool on) { generalMove = on; }
    void SetIntervalFlag(bool on) { interval = on; }
    void SetTrainingCompleteFlag(bool on) { trainingComplete = on; }

    DynamicObject* trampoline = nullptr;
    int32_t bounceCount = 0;
    int32_t state = 0;
    bool generalMove = false;
    bool interval = false;
    bool trainingComplete = false;
};
