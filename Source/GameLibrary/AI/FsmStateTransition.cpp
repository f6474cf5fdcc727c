/*
 * Builds transitions, tests their rules and takes them apart; the rule list carries ownership,
 * which the destructor does not act on.
 */
#include "FsmStateTransition.h"

#include "TavMemory.h"

FsmStateTransition* FsmStateTransition::Create(TavMemoryId* memoryId, bool interrupts)
{
    return TAV_NEW(memoryId) FsmStateTransition(interrupts);
}

FsmStateTransition::FsmStateTransition(bool inInterrupts) : interrupts(inInterrupts ? 1 : 0) {}

FsmStateTransition::~FsmStateTransition()
{
    rules.Clear();
    if (toLink.list)
        toLink.list->Remove(&toLink);
    if (fromLink.list)
        fromLink.list->Remove(&fromLink);
}

bool FsmStateTransition::AllRulesPass()
{
    for (auto* node = rules.GetHead(); node; node = node->next) {
        FsmStateTransitionRule* rule = node->item;
        // A rule with expected 0 is inverted: Evaluate returning false passes.
        if (rule->Evaluate() != (rule->expected != 0))
            return false;
    }
    return true;
}

void FsmStateTransition::AddRule(FsmStateTransitionRule* rule)
{
    rule->transition = this;
    rules.Append(&rule->link);
}

void FsmStateTransition::DeleteRules()
{
    // The head is fetched anew each round and unlinked before its rule, which holds the node, is
    // deleted.
    while (auto* node = rules.GetHead()) {
        FsmStateTransitionRule* rule = node->item;
        rules.Remove(node);
        delete rule;
    }
}
