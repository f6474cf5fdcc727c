#pragma once

// The state-machine framework's transitions and the rule interface they
// test. A transition joins two states, is linked into both states'
// transition lists, and passes when every one of its rules returns its
// expected value. The machine that added it owns it; a transition owns its
// rules.

#include "TavLinkedList.h"

#include <cstdint>

class FsmState;
class FsmStateTransition;
class TavMemoryId;

// One test of a transition. Evaluate is the test; `expected` is the value it
// must return for the transition to pass (true by default).
class FsmStateTransitionRule {
public:
    virtual bool Evaluate() = 0;
    virtual ~FsmStateTransitionRule() = default;

    uint8_t expected = 1;
    TavLinkedListNode<FsmStateTransitionRule> link{this};
    FsmStateTransition* transition = nullptr;
};

class FsmStateTransition {
public:
    // A new enabled, one-way, unlimited transition; `interrupts` lets it be
    // taken while its state is still in its entry phase. Allocated under the
    // caller's memory id; deleted by the machine that it is added to.
    static FsmStateTransition* Create(TavMemoryId* memoryId, bool interrupts);

    explicit FsmStateTransition(bool interrupts);
    // Unlinks the rules (without deleting them) and both state links.
    virtual ~FsmStateTransition();
    FsmStateTransition(const FsmStateTransition&) = delete;
    FsmStateTransition& operator=(const FsmStateTransition&) = delete;

    virtual bool Initialise() { return true; }
    // Called by the machine when it destroys the transition, before its
    // rules are deleted.
    virtual void OnRemoved() {}
    // Every rule, in list order, returns its expected value; stops at the
    // first that does not. A transition without rules passes.
    virtual bool AllRulesPass();
    // Called each time the transition is taken.
    virtual void OnTaken() {}

    // Appends a rule (the transition owns it from now on).
    void AddRule(FsmStateTransitionRule* rule);
    // Unlinks and deletes every rule.
    void DeleteRules();

    // The other end of the transition seen from `state`: to when `state` is
    // from, otherwise from.
    FsmState* GetOtherEnd(const FsmState* state) const { return state == from ? to : from; }
    // Whether the use limit still allows taking it.
    bool HasUsesLeft() const { return maxUses < 0 || useCount < maxUses; }

    TavLinkedListNode<FsmStateTransition> fromLink{this};
    TavLinkedListNode<FsmStateTransition> toLink{this};
    FsmState* from = nullptr;
    FsmState* to = nullptr;
    // A transition with 0 is never taken.
    uint8_t enabled = 1;
    TavLinkedList<FsmStateTransitionRule> rules{this};
    uint8_t interrupts = 0;
    // 1: taken only from `from`; 0: from either end to the other.
    uint8_t oneWay = 1;
    // Negative: unlimited; otherwise ignored once useCount reaches it.
    int32_t maxUses = -1;
    // Grows each time it is taken; never reset.
    int32_t useCount = 0;
};
