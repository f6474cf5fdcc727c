#pragma once

// The base of every animal state. A state is not current, running (current,
// from its Enter until it finishes), or finished (still current while its
// machine waits for a transition). It finishes when its Update returns 1,
// when its timer's duration has elapsed, or when an interrupting transition
// passes. A composite state owns a child machine: entering queues the
// child's state 0, updating runs the child, exiting ends whatever runs in it.

#include "AI/HierarchicalFsm.h"

#include <cstdint>

class AnimalBody;
class AnimalFsm;
class AnimationRequest;

class AnimalFsmState : public HierarchicalFsmState<AnimalFsm, AnimalFsmState> {
public:
    // A plain state (its Update finishes at once), allocated under the
    // machine memory id. `name` is not copied.
    static AnimalFsmState* Create(const char* name, AnimalFsm* machine);
    // Copies a request into an animation state (one of AnimalFsmStateAnimation's
    // family); nothing for any other state.
    static void SetAnimationRequest(AnimalFsmState* state, const AnimationRequest& request);

    AnimalFsmState(const char* name, AnimalFsm* machine);
    // Destroys the child machine (the base then unlinks the state).
    ~AnimalFsmState() override;

    bool Initialise() override { return true; }
    // Destroys the child machine.
    void Deinitialise() override;
    // With a child machine: the child's shape under "Fsm".
    void SaveState(TavDictionaryEntry* entry) override;
    // With a child machine: false when "Fsm" is missing, else the child's
    // result; without: true.
    bool LoadState(const TavDictionaryEntry* entry) override;
    // Queues the child's state 0, then plays the enter and looping sounds.
    void Enter(FsmState* previous) override;
    // The child's Update; 1 without a child.
    int Update(float dt) override;
    // Stops the looping sound and ends the child's state and queue.
    void Exit(FsmState* next) override;
    // Only states of the animation family answer; the others are not.
    virtual AnimationRequest* GetAnimationRequest() { return nullptr; }

    AnimalBody* GetAnimal() const;

    // How many of the transitions interrupt (as they were when added): a
    // running state without any is not searched every step.
    uint16_t interruptingTransitions = 0;

private:
    friend class AnimalFsm;
    // Counts an interrupting transition joined to the state, keeping the
    // first ones.
    void KeepInterrupt(FsmStateTransition* transition)
    {
        if (interruptingTransitions < kKeptInterrupts)
            m_interrupts[interruptingTransitions] = transition;
        ++interruptingTransitions;
    }
    // Set by the machine when it has seen the state current, running and
    // alone in its queue; cleared by any change to that (see AnimalFsm::Update).
    uint8_t m_settled = 0;
    // Whether the state's Update is the plain run of its child (the state is
    // exactly this class): 0 not known yet, 1 it is, 2 it has its own.
    uint8_t m_updateKind = 0;

    // The first interrupting transitions, in list order: while the state
    // runs only they can pass, so with no more than these the step tests
    // them without walking the whole transition list. (After what every
    // step reads: only running states with interrupts read them.)
    static constexpr uint16_t kKeptInterrupts = 2;
    FsmStateTransition* m_interrupts[kKeptInterrupts] = {};

public:
    TavHashId enterSound;
    TavHashId loopSound;
};
