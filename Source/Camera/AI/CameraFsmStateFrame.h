#pragma once

// The main camera's ordinary mode: frames the character and whatever it is
// busy with through a child machine of ten states. Frame Default (0) frames
// the character; the stages (1 to 8) frame a minigame, a routine or the walk
// to a destination; "Nothing" (9) frames nothing of its own while the
// character sleeps or makes its entrance. Every child transition interrupts,
// so a stage whose activity ends gives way in the same frame. The Frame
// state itself never finishes: the main machine leaves it through its own
// interrupting transitions.

#include "Camera/AI/CameraFsmState.h"
#include "Camera/CameraFrameTarget.h"

#include <cstdint>

class CameraGameView;

class CameraFsmStateFrame : public CameraFsmState {
public:
    // Child state indices.
    enum ChildState : uint32_t {
        kFrameDefault = 0,
        kMinigameDeflect,
        kMinigameDummy,
        kMinigamePunchBag,
        kMinigameTrampoline,
        kRoutineFighting,
        kRoutineInvestigate,
        kRoutineSkating,
        kNavigationPlayer,
        kNothing,
        kChildStateCount
    };

    // `game` (not owned) is handed to the child states and rules.
    static CameraFsmStateFrame* Create(CameraFsm* fsm, CameraGameView& game);
    CameraFsmStateFrame(CameraFsm* fsm, CameraGameView& game) : CameraFsmState("Frame", fsm), m_game(game) {}

    // Builds the child machine (its state 0 is not queued here).
    bool Initialise() override;
    // Queues Frame Default, enables the bank.
    void Enter(FsmState* previous) override;
    int Update(float dt) override;
    // Disables the bank, resets the child.
    void Exit(FsmState* next) override;

private:
    CameraGameView& m_game;
};

class CameraFsmStateFrameDefault : public CameraFsmState {
public:
    static CameraFsmStateFrameDefault* Create(CameraFsm* fsm, CameraGameView& game);
    CameraFsmStateFrameDefault(CameraFsm* fsm, CameraGameView& game)
        : CameraFsmState("Frame Default", fsm), m_game(game)
    {
    }

    void Enter(FsmState* previous) override;
    // Standard framer speeds; a falling character drifting sideways is
    // caught up with at once for the frame. 0.
    int Update(float dt) override;
    void Exit(FsmState* next) override;

    CameraFrameTargetRecord framingRecord;

private:
    CameraGameView& m_game;
};
