#pragma once

// The base of every camera state. A state is outside (not current),
// entering (current, `entering` set: its Update runs every frame) or settled
// (current, `entering` clear: the machine only looks for a transition). Its
// entry phase ends when Update returns 1, its timer elapses or an
// interrupting transition passes. A state may own a child machine that runs
// while it is current; the state then finishes when the child does.

#include "AI/FsmState.h"
#include "AI/FsmStateTransition.h"
#include "Audio/IntervalTimer.h"
#include "TavHashId.h"
#include "TavLinkedList.h"

#include <cstdint>

class Camera;
class CameraFsm;
class DynamicObject;

class CameraFsmState : public FsmState {
public:
    // `name` is not copied and must outlive the state.
    CameraFsmState(const char* name, CameraFsm* fsm);
    // Releases the child machine and unlinks every transition link and the
    // state link (the transitions are not deleted).
    ~CameraFsmState() override;
    CameraFsmState(const CameraFsmState&) = delete;
    CameraFsmState& operator=(const CameraFsmState&) = delete;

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
    const char* GetName() const { return m_name; }
    TavHashId GetNameHash() const { return m_nameHash; }

    TavLinkedListNode<CameraFsmState> stateLink{this};
    // Every transition that starts or ends here, in the order added (a
    // transition from the state to itself is listed twice).
    TavLinkedList<FsmStateTransition> transitions{this};
    uint8_t entering = 0;
    CameraFsm* fsm = nullptr;
    // Bounds the entry phase when it has a duration.
    IntervalTimer timer;
    // 1: pick a random eligible transition; 0: the first in list order.
    uint8_t chooseRandomly = 0;
    // Owned; built by a subclass's Initialise.
    CameraFsm* childFsm = nullptr;

private:
    const char* m_name;
    TavHashId m_nameHash;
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
