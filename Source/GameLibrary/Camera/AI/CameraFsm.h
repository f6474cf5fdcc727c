#pragma once

// The camera's hierarchical state machine. It holds named states (index 0 is
// the initial one) and transitions between them, works through requested
// states in order, lets each entered state finish its entry phase before its
// transitions are considered (except interrupting ones), and finishes when a
// settled state has no way out, which is how a state with a child machine
// finishes. Main thread only; states must not reset or destroy the machine
// that is calling them.

#include "AI/HierarchicalFsm.h"

#include <cstdint>

class Camera;
class CameraFsmState;
class DynamicObject;
class FsmStateTransition;
struct TavDictionaryEntry;

class CameraFsm : public HierarchicalFsm<CameraFsm, CameraFsmState> {
public:
    // Allocated with the camera memory id; empty, idle. `name` is not copied
    // and must outlive the machine. Destroy with Release (or Destroy).
    static CameraFsm* Create(const char* name, Camera* camera);


    // Adds an array "FsmStates" under the entry with one object per state,
    // in index order, filled by each state's SaveState.
    virtual void SaveStates(TavDictionaryEntry* entry);
    // True when "FsmStates" is missing (nothing changes); otherwise true only
    // when every state had its entry and loaded it. Every state is visited.
    virtual bool LoadStates(const TavDictionaryEntry* entry);
    virtual void DebugDrawStates(const char* label);
    // Forwards to the current state's OnNotify.
    virtual void NotifyCurrentState(int32_t value);
    // Forwards to the current state's OnObjectRemoved.
    virtual void OnObjectRemoved(DynamicObject* object);

    // Stores the state at its index (the array grows with empty entries as
    // needed) and appends it to the state list. Builders add every state,
    // then the transitions.
    void AddState(uint32_t index, CameraFsmState* state);
    // Joins the states and takes ownership of the transition: its from link
    // goes at the tail of from's list, its to link at the tail of to's list.
    void AddTransition(CameraFsmState* from, CameraFsmState* to, FsmStateTransition* transition);
    // Requests a state (no check for duplicates).
    void QueueState(CameraFsmState* state);
    // Leaves the current state for none (its timer stopped) and empties the
    // request queue.
    void Reset();
    // One step. 1 when the machine has finished (no current state), else 0.
    int Update(float dt);
    // Leaves the current state for the transition's other end, counts the
    // use, calls OnTaken and enters the other end; returns it. Nothing (and
    // the current state, or null) without a current state or transition.
    CameraFsmState* ChangeState(FsmStateTransition* transition);
    // A uniformly chosen eligible transition of the state, or null.
    FsmStateTransition* CollectTransitions(CameraFsmState* state);
    // The index a draw r (0 to 1, both included) picks among n >= 1 choices:
    // floor(r n), capped at n - 1, so every choice gets the same share.
    static uint32_t ChooseIndex(float r, uint32_t n);

    // Clears the camera's machine pointer when this is its machine, then
    // Destroy.
    void Release();
    // Release of the camera's machine; nothing without one.
    static void ReleaseForCamera(Camera* camera);
    // Resets, then deletes every transition (and its rules) and every state
    // (after its Deinitialise), then the machine itself.
    void Destroy();

    // The diagnostic walk: label "<camera name> <machine name>".
    void DebugDraw();

    Camera* GetCamera() const { return m_camera; }

private:
    CameraFsm(const char* name, Camera* camera);

    // Advances the current state's timer and, unless it has elapsed, runs
    // its Update: true when the entry phase is over.
    bool RunEntryPhase(float dt);

    // The queue's front is the current state while it is in its entry phase
    // (running); behind it the states requested since.
    Camera* m_camera;
};
