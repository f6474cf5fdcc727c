/*
 * Tears down a machine's transitions while their states still exist.
 */
#include "FsmMachine.h"

void FsmMachine::DeleteTransitions(TavArray<FsmStateTransition*>& transitions)
{
    for (FsmStateTransition* transition : transitions) {
        if (transition->fromLink.list)
            transition->fromLink.list->Remove(&transition->fromLink);
        if (transition->toLink.list)
            transition->toLink.list->Remove(&transition->toLink);
        transition->OnRemoved();
        // The transition's destructor only unlinks rules, so they must be deleted first or they
        // would leak.
        transition->DeleteRules();
        delete transition;
    }
    transitions.Release();
}
