#pragma once

// The base of every camera state. A state is outside (not current),
// entering (current, `running` set: its Update runs every frame) or settled
// (current, `running` clear: the machine only looks for a transition). Its
// entry phase ends when Update returns 1, its timer elapses or an
// interrupting transition passes. A state may own a child machine that runs
// while it is current; the state then finishes when the child does.

#include "AI/HierarchicalFsm.h"

#include <cstdint>

class Camera;
class CameraFsm;
class DynamicObject;

class CameraFsmState : public HierarchicalFsmState<CameraFsm, CameraFsmState> {
public:
    // `name` is not copied and must outlive the state.
    CameraFsmState(const char* name, CameraFsm* fsm);
    // Releases the child machine (the base then unlinks the state).
    ~CameraFsmState() override;

    bool Initialise() override { return true; }
    // Destroys the child machine.
    void Deinitialise() override;
    // With a child machine: an object "Fsm" holding the child's states.
    void SaveState(TavDictionaryEntry* entry) override;
    // With a child machine: false when "Fsm" is missing, else the child's
    // load result. Without: true.
    bool LoadState(const TavDictionaryEntry* entry) override;
    // With a child machine: queues its state 0.
    void Enter(FsmState* previous) override;
    // With a child machine: the child's update (1 when it has finished);
    // without: 1.
    int Update(float dt) override;
    // With a child machine: resets it.
    void Exit(FsmState* next) override;
    // Nothing (no camera state reacts to notifications).
    virtual void OnNotify(int32_t value);
    // Forwards to the child machine.
    virtual void OnObjectRemoved(DynamicObject* object);
    // Continues the diagnostic walk into the child machine.
    virtual void DebugDraw(const char* label);

    // Appends one space and the state's name to the prefix and calls
    // DebugDraw with it.
    void DebugDrawWithPrefix(const char* prefix);
    Camera* GetCamera() const;
};

// A named state without behaviour: its entry phase ends on its first update.
class CameraFsmStateNULL : public CameraFsmState {
public:
    // Allocated with the camera memory id; Initialise is called.
    static CameraFsmStateNULL* Create(const char* name, CameraFsm* fsm);

    using CameraFsmState::CameraFsmState;
    bool Initialise() override { return true; }
    void Deinitialise() override {}
    void Enter([[maybe_unused]] FsmState* previous) override {}
    int Update([[maybe_unused]] float dt) override { return 1; }
    void Exit([[maybe_unused]] FsmState* next) override {}
};
