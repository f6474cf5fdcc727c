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
class DynamicObject;

class CameraFsmStateCustomise : public CameraFsmState {
public:
    static CameraFsmStateCustomise* Create(CameraFsm* fsm);
    explicit CameraFsmStateCustomise(CameraFsm* fsm) : CameraFsmState("Customise", fsm) {}
    void Enter(FsmState* previous) override;
    // 1 once the inventory's customisation mode is off.
    int Update(float dt) override;
    void Exit(FsmState* next) override;

    CameraFrameTargetRecord framingRecord;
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
    static CameraFsmStateObjectFocus* Create(CameraFsm* fsm);
    explicit CameraFsmStateObjectFocus(CameraFsm* fsm) : CameraFsmState("Object Focus", fsm) {}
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
};

class CameraFsmStateObjectPlacement : public CameraFsmState {
public:
    static CameraFsmStateObjectPlacement* Create(CameraFsm* fsm);
    explicit CameraFsmStateObjectPlacement(CameraFsm* fsm) : CameraFsmState("Object Placement", fsm) {}
    bool Initialise() override;
    void Enter(FsmState* previous) override;
    int Update(float dt) override;
    void Exit(FsmState* next) override;

    ScreenMarginBounds placementBounds;
    CameraFrameTargetRecord framingRecord;
    CameraFrameTargetLink frameTargetLink;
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

    static CameraFsmStatePause* Create(CameraFsm* fsm);
    explicit CameraFsmStatePause(CameraFsm* fsm) : CameraFsmState("Pause", fsm) {}
    ~CameraFsmStatePause() override;
    // Makes the state's own "Decelerate" controller and adds it, inactive.
    bool Initialise() override;
    void Deinitialise() override;
    void Enter(FsmState* previous) override;
    // Sets the timer's duration for this frame and the slowdown; 0.
    int Update(float dt) override;
    void Exit(FsmState* next) override;

    CameraControllerAccelerate* decelerate = nullptr;
};
