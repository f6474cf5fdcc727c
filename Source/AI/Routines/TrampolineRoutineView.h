#pragma once

// TrampolineRoutineView: the Trampoline routine as the trampoline minigame
// sees it: the trampoline it bounces on, its state and bounce count, and
// the three flags the minigame sets for the next move. The minigame finds
// the routine through the TrampolineRoutineSource it is handed.

#include <cstdint>

class DynamicObject;

class TrampolineRoutineView {
public:
    static constexpr int32_t kKind = 9;
    // The state in which the character bounces on the trampoline's bed.
    static constexpr int32_t kStateOnTrampoline = 3;

    virtual ~TrampolineRoutineView() = default;

    virtual DynamicObject* GetTrampoline() const = 0;
    virtual int32_t GetBounceCount() const = 0;
    virtual int32_t GetState() const = 0;
    // A general move, an item move (an interval of moves is complete), the
    // last move of the training (then the character leaves the trampoline).
    virtual void SetGeneralMoveFlag(bool on) = 0;
    virtual void SetIntervalFlag(bool on) = 0;
    virtual void SetTrainingCompleteFlag(bool on) = 0;
};

// Where the trampoline minigame finds the routine: in the program the
// player's director's Trampoline routine; a test's own otherwise.
class TrampolineRoutineSource {
public:
    virtual ~TrampolineRoutineSource() = default;

    // The routine while it is active; null otherwise.
    virtual TrampolineRoutineView* FindActive() = 0;
};
