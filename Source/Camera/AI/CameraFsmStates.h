#pragma once

// The main camera's states besides Frame: Customise (the outfit being tried
// on), Interaction (the player holds the character or an object), Object
// Focus (the camera shows a given object), Object Placement (an object from
// the inventory is being placed), Pan (the player drags the view) and Pause
// (the camera coasts to rest and holds still after a pan or an
// interaction). Each decides which of the main camera's controllers run and
// what the framer frames.

#include "Camera/AI/CameraFsmState.h"
#include "Camera/CameraFrameTarget.h"
#include "MarginBounds.h"

class CameraControllerAccelerate;
class CameraGameView;
class DynamicObject;

class CameraFsmStateCustomise : public CameraFsmState {
public:
    // `game` is what the state reads of the game (not owned).
    static CameraFsmStateCustomise* Create(CameraFsm* fsm, CameraGameView& game);
    CameraFsmStateCustomise(CameraFsm* fsm, CameraGameView& game) : CameraFsmState("Customise", fsm), m_game(game) {}
    void Enter(FsmState* previous) override;
    // 1 once the inventory's customisation mode is off.
    int Update(float dt) override;
    void Exit(FsmState* next) override;

    CameraFrameTargetRecord framingRecord;

private:
    CameraGameView& m_game;
};

class CameraFsmStateInteraction : public CameraFsmState {
public:
    static CameraFsmStateInteraction* Create(CameraFsm* fsm);
    explicit CameraFsmStateInteraction(CameraFsm* fsm) : CameraFsmState("Interaction", fsm) {}
    bool Initialise() override;
    // Copies the newest frame target, caps its far z at the camera and
    // makes the copy the newest target while the state lasts.
    void Enter(FsmState* previous) override;
    // The far z follows the camera down, never back up, never below min.z.
    int Update(float dt) override;
    void Exit(FsmState* next) override;

    CameraFrameTarget frameTarget;
    CameraFrameTargetLink frameTargetLink;
};

class CameraFsmStateObjectFocus : public CameraFsmState {
public:
    // `game` is what the state reads of the game (not owned).
    static CameraFsmStateObjectFocus* Create(CameraFsm* fsm, CameraGameView& game);
    CameraFsmStateObjectFocus(CameraFsm* fsm, CameraGameView& game)
        : CameraFsmState("Object Focus", fsm), m_game(game)
    {
    }
    bool Initialise() override;
    void Enter(FsmState* previous) override;
    // Tracks the object until the framer's move ends (then the camera is
    // stopped and the state finishes); finishes at once without an object.
    int Update(float dt) override;
    void Exit(FsmState* next) override;
    void OnObjectRemoved(DynamicObject* object) override;

    // Not owned; written by the camera manager before it forces the state.
    DynamicObject* focusObject = nullptr;
    ScreenMarginBounds focusBounds;
    CameraFrameTargetRecord framingRecord;
    uint8_t started = 0;

private:
    CameraGameView& m_game;
};

class CameraFsmStateObjectPlacement : public CameraFsmState {
public:
    // `game` is what the state reads of the game (not owned).
    static CameraFsmStateObjectPlacement* Create(CameraFsm* fsm, CameraGameView& game);
    CameraFsmStateObjectPlacement(CameraFsm* fsm, CameraGameView& game)
        : CameraFsmState("Object Placement", fsm), m_game(game)
    {
    }
    bool Initialise() override;
    void Enter(FsmState* previous) override;
    int Update(float dt) override;
    void Exit(FsmState* next) override;

    ScreenMarginBounds placementBounds;
    CameraFrameTargetRecord framingRecord;
    CameraFrameTargetLink frameTargetLink;

private:
    CameraGameView& m_game;
};

class CameraFsmStatePan : public CameraFsmState {
public:
    static CameraFsmStatePan* Create(CameraFsm* fsm);
    explicit CameraFsmStatePan(CameraFsm* fsm) : CameraFsmState("Pan", fsm) {}
    void Enter(FsmState* previous) override;
    int Update(float dt) override;
    void Exit(FsmState* next) override;
};

class CameraFsmStatePause : public CameraFsmState {
public:
    // The Pause timer's duration while the character is in view, a minigame
    // runs or the character skates; and otherwise.
    static constexpr float kShortPause = 1.0f;
    static constexpr float kLongPause = 60.0f;
    // The share of its speed the coasting camera loses every frame.
    static constexpr float kSlowdownPerFrame = 0.15f;

    // `game` is what the state reads of the game (not owned).
    static CameraFsmStatePause* Create(CameraFsm* fsm, CameraGameView& game);
    CameraFsmStatePause(CameraFsm* fsm, CameraGameView& game) : CameraFsmState("Pause", fsm), m_game(game) {}
    ~CameraFsmStatePause() override;
    // Makes the state's own "Decelerate" controller and adds it, inactive.
    bool Initialise() override;
    void Deinitialise() override;
    void Enter(FsmState* previous) override;
    // Sets the timer's duration for this frame and the slowdown; 0.
    int Update(float dt) override;
    void Exit(FsmState* next) override;

    CameraControllerAccelerate* decelerate = nullptr;

private:
    CameraGameView& m_game;
};
