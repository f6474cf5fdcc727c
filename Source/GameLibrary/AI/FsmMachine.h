#pragma once

// The steps every hierarchical machine of the framework shares, the
// camera's and the animals' alike: joining a transition into its states'
// lists, which transitions may be taken, whether a state has a way out,
// saving and loading the states' array, and tearing transitions and states
// down. Each machine keeps its own running rules (the camera's entry phase
// and request chain; the animals' pending queue, change limit and kept
// path) and its own choice among random transitions.

#include "AI/FsmState.h"
#include "AI/FsmStateTransition.h"
#include "TavArray.h"
#include "TavDictionary.h"
#include "TavLinkedList.h"

#include <cstdint>

namespace FsmMachine {

// Sets the transition's ends and appends its from link to from's list and
// its to link to to's list (a transition from a state to itself is listed
// twice). The machine keeps the transition.
template <class TState>
void Join(TState* from, TState* to, FsmStateTransition* transition)
{
    transition->from = from;
    transition->to = to;
    from->transitions.Append(&transition->fromLink);
    to->transitions.Append(&transition->toLink);
}

// Whether the transition may be taken from `state` now: it is enabled, it
// interrupts if the state is still in its entry phase (`entering`), it
// starts at the state if it is one-way, it has uses left, and every rule
// passes (tested last, and only then). Inline: every machine step asks it.
inline bool IsEligible(FsmStateTransition& transition, const FsmState* state, bool entering)
{
    if (!transition.enabled)
        return false;
    if (entering && !transition.interrupts)
        return false;
    if (transition.oneWay && transition.from != state)
        return false;
    if (!transition.HasUsesLeft())
        return false;
    return transition.AllRulesPass();
}

// Whether the state could ever leave by one of its transitions: a two-way
// one, or a one-way one that starts at it.
inline bool HasWayOut(const TavLinkedList<FsmStateTransition>& transitions, const FsmState* state)
{
    for (auto* node = transitions.GetHead(); node; node = node->next) {
        const FsmStateTransition* transition = node->item;
        if (!transition->oneWay || transition->from == state)
            return true;
    }
    return false;
}

// In order of addition: unlinks each transition from both states, calls
// OnRemoved, deletes its rules and it; then releases the array.
void DeleteTransitions(TavArray<FsmStateTransition*>& transitions);

// In index order: unlinks each state from its machine's list (`link`),
// calls Deinitialise and deletes it; empty entries are skipped. Then
// releases the array.
template <class TState, class TOwner>
void DeleteStates(TavArray<TState*>& states, TavLinkedListNode<TState> TOwner::*link)
{
    for (TState* state : states) {
        if (!state)
            continue;
        TavLinkedListNode<TState>& node = state->*link;
        if (node.list)
            node.list->Remove(&node);
        state->Deinitialise();
        delete state;
    }
    states.Release();
}

// An array "FsmStates" under the entry with one object per table entry, in
// index order, filled by each state's SaveState (left empty for an empty
// entry). Nothing without an entry in a dictionary.
template <class TState>
void SaveStates(TavDictionaryEntry* entry, const TavArray<TState*>& states)
{
    if (!entry || !entry->dictionary)
        return;
    TavDictionaryEntry* array = entry->dictionary->AddArray(entry, "FsmStates");
    if (!array)
        return;
    for (TState* state : states) {
        TavDictionaryEntry* object = entry->dictionary->AddObject(array, nullptr);
        if (object && state)
            state->SaveState(object);
    }
}

// True without "FsmStates" (nothing changes); otherwise true only when every
// table entry had its element and loaded it. Every state whose element
// exists is loaded, even after a failure.
template <class TState>
bool LoadStates(const TavDictionaryEntry* entry, const TavArray<TState*>& states)
{
    const TavDictionaryEntry* array = TavDictionaryEntry::GetEntry(entry, "FsmStates", 1);
    if (!array)
        return true;
    bool ok = true;
    for (uint32_t i = 0; i < states.GetCount(); ++i) {
        const TavDictionaryEntry* element = TavDictionaryEntry::GetEntryByIndex(array, i);
        if (!element) {
            ok = false;
            continue;
        }
        if (states[i] && !states[i]->LoadState(element))
            ok = false;
    }
    return ok;
}

} // namespace FsmMachine
