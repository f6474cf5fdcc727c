#pragma once

// TrampolineRoutineView: the Trampoline routine as the trampoline minigame
// sees it: the trampoline it bounces on, its state and bounce count, and
// the three flags the minigame sets for the next move. The routine is the
// current view while it is active; tests may put their own in place.

#include <cstdint>

class DynamicObject;

class TrampolineRoutineView {
public:
    static constexpr int32_t kKind = 9;
    // The state in which the character bounces on the trampoline's bed.
    static constexpr int32_t kStateOnTrampoline = 3;

    virtual ~TrampolineRoutineView() = default;

    // The active routine (null when none is active).
    static TrampolineRoutineView* GetCurrent();
    static void SetCurrent(TrampolineRoutineView* view);

    virtual DynamicObject* GetTrampoline() const = 0;
    virtual int32_t GetBounceCount() const = 0;
    virtual int32_t GetState() const = 0;
    // A general move, an item move (an interval of moves is complete), the
    // last move of the training (then the character leaves the trampoline).
    virtual void SetGeneralMoveFlag(bool on) = 0;
    virtual void SetIntervalFlag(bool on) = 0;
    virtual void SetTrainingCompleteFlag(bool on) = 0;
};
