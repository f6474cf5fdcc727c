#pragma once

// The base of the framework's hierarchical machines (the camera's and the
// animals') and of their states: what they all hold and the steps they all
// take the same way. A machine keeps a table of states (the index is how
// requests name a state), the transitions between them, the queue of states
// it is to run and the current state; a state keeps its name, its
// transitions, its timer, the machine it belongs to and the child machine it
// may own. Entering a state starts its timer and marks it running; leaving
// it stops the timer. Each machine keeps its own running rules on top (the
// camera's entry phase and request chain; the animals' change limit and kept
// path) and its own choice among random transitions.
//
// TMachine and TState are the concrete machine and state, each derived from
// its base here.

#include "AI/FsmMachine.h"
#include "AI/FsmState.h"
#include "AI/FsmStateTransition.h"
#include "Audio/IntervalTimer.h"
#include "TavArray.h"
#include "TavHashId.h"
#include "TavLinkedList.h"

#include <cstdint>

class TavMemoryId;
struct TavDictionaryEntry;

template <class TMachine, class TState>
class HierarchicalFsmState : public FsmState {
public:
    // `name` is not copied and must outlive the state.
    HierarchicalFsmState(const char* name, TMachine* inMachine) : machine(inMachine), m_name(name), m_nameHash(name)
    {
    }
    // Unlinks every transition link and the state from its machine's list
    // (the transitions are not deleted; a concrete state lets its child
    // machine go first).
    ~HierarchicalFsmState() override
    {
        transitions.Clear();
        if (memberLink.list)
            memberLink.list->Remove(&memberLink);
    }
    HierarchicalFsmState(const HierarchicalFsmState&) = delete;
    HierarchicalFsmState& operator=(const HierarchicalFsmState&) = delete;

    const char* GetName() const { return m_name; }
    TavHashId GetNameHash() const { return m_nameHash; }

    // What a step reads comes first. Set from its entry until it finishes
    // (the camera's entry phase, the animals' run).
    uint8_t running = 0;
    // 1: a random passing transition instead of the first.
    uint8_t randomChoice = 0;
    // Time in state; a duration ends the state's run when it has elapsed.
    IntervalTimer timer;
    // Owned; a composite builds it in its Initialise.
    TMachine* child = nullptr;
    TMachine* machine = nullptr;
    // In its machine's list of states from the time it is added.
    TavLinkedListNode<TState> memberLink;
    // Every transition that leaves or enters the state, in the order added
    // (a transition from the state to itself is listed twice).
    TavLinkedList<FsmStateTransition> transitions{this};

private:
    const char* m_name;
    TavHashId m_nameHash;
};

template <class TMachine, class TState>
class HierarchicalFsm {
public:
    virtual ~HierarchicalFsm() { m_members.Clear(); }
    HierarchicalFsm(const HierarchicalFsm&) = delete;
    HierarchicalFsm& operator=(const HierarchicalFsm&) = delete;

    const char* GetName() const { return m_name; }
    TavHashId GetNameHash() const { return m_nameHash; }
    TState* GetCurrentState() const { return m_currentState; }
    uint32_t GetStateCount() const { return m_states.GetCount(); }
    // Null for an index past the table or an empty entry.
    TState* GetState(uint32_t index) const { return index < m_states.GetCount() ? m_states[index] : nullptr; }
    uint32_t GetTransitionCount() const { return m_transitions.GetCount(); }
    FsmStateTransition* GetTransition(uint32_t index) const { return m_transitions[index]; }
    // Front first: the state that runs, then the states requested after it.
    const TavArray<TState*>& GetQueue() const { return m_queue; }

protected:
    // `name` is not copied; the arrays use the memory id (null: the default).
    HierarchicalFsm(const char* name, TavMemoryId* memory)
        : m_queue(memory), m_name(name), m_nameHash(name), m_states(memory), m_transitions(memory)
    {
    }

    // Puts the state at its index (the table grows with empty entries as
    // needed), makes this its machine and lists it (once).
    void PutState(uint32_t index, TState* state)
    {
        while (m_states.GetCount() <= index)
            m_states.PushBack(nullptr);
        m_states[index] = state;
        state->machine = static_cast<TMachine*>(this);
        if (!state->memberLink.list) {
            state->memberLink.item = state;
            m_members.Append(&state->memberLink);
        }
    }
    // Joins from and to and keeps the transition; the number kept.
    uint32_t JoinTransition(TState* from, TState* to, FsmStateTransition* transition)
    {
        FsmMachine::Join(from, to, transition);
        m_transitions.PushBack(transition);
        return m_transitions.GetCount();
    }

    // The state becomes current and runs: its timer started, then its Enter.
    void EnterState(TState* state, TState* previous)
    {
        state->timer.Start();
        state->Enter(previous);
        state->running = 1;
        m_currentState = state;
    }
    void ExitState(TState* state, TState* next)
    {
        state->Exit(next);
        state->timer.Stop();
    }
    // The current state stops running and is left for none.
    void EndCurrent()
    {
        if (TState* state = m_currentState) {
            state->running = 0;
            ExitState(state, nullptr);
            m_currentState = nullptr;
        }
    }
    void PopQueueFront()
    {
        if (!m_queue.IsEmpty())
            m_queue.RemoveAt(0);
    }

    bool IsEligible(FsmStateTransition* transition, const TState* state) const
    {
        return FsmMachine::IsEligible(*transition, state, state->running != 0);
    }
    // The first transition of the state that may be taken now (among the
    // interrupting ones only, when asked), in list order; null without one.
    FsmStateTransition* FirstEligible(const TState* state, bool interruptingOnly) const
    {
        for (auto* node = state->transitions.GetHead(); node; node = node->next) {
            FsmStateTransition* transition = node->item;
            if (interruptingOnly && !transition->interrupts)
                continue;
            if (IsEligible(transition, state))
                return transition;
        }
        return nullptr;
    }
    bool HasWayOut(const TState* state) const { return FsmMachine::HasWayOut(state->transitions, state); }

    // Every transition (with its rules) in order of addition and every state
    // (after its Deinitialise) in index order are deleted; the queue is let go.
    void DeleteContents()
    {
        FsmMachine::DeleteTransitions(m_transitions);
        FsmMachine::DeleteStates(m_states, &TState::memberLink);
        m_queue.Release();
    }

    void SaveTable(TavDictionaryEntry* entry) { FsmMachine::SaveStates(entry, m_states); }
    bool LoadTable(const TavDictionaryEntry* entry) { return FsmMachine::LoadStates(entry, m_states); }

    TState* m_currentState = nullptr;
    TavArray<TState*> m_queue;
    const char* m_name;
    TavHashId m_nameHash;
    TavArray<TState*> m_states;
    TavArray<FsmStateTransition*> m_transitions;
    TavLinkedList<TState> m_members{this};
};
