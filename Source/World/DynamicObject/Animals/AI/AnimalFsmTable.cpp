/*
 * Turns a table into a working machine, placing all the states first because the rows look up both
 * their ends by index in the machine.
 */
#include "AnimalFsmTable.h"

#include "AI/FsmStateTransition.h"
#include "AnimalFsm.h"
#include "AnimalFsmState.h"

void AnimalFsmTable::Build(AnimalFsm* machine, std::span<AnimalFsmState* const> states,
                           std::span<const Transition> transitions)
{
    machine->SetStateCount(static_cast<uint32_t>(states.size()));
    for (uint32_t i = 0; i < states.size(); ++i)
        if (states[i])
            machine->AddState(i, states[i]);
    for (const Transition& row : transitions) {
        AnimalFsmState* from = machine->GetState(row.from);
        AnimalFsmState* to = machine->GetState(row.to);
        if (!from || !to) {
            // No transition will own these rules, so they are freed here; deleting a null entry
            // does nothing.
            for (FsmStateTransitionRule* rule : row.rules)
                delete rule;
            continue;
        }
        FsmStateTransition* transition = FsmStateTransition::Create(AnimalFsm::GetMemoryId(), row.interrupts);
        for (FsmStateTransitionRule* rule : row.rules)
            if (rule)
                transition->AddRule(rule);
        machine->AddTransition(from, to, transition);
    }
}
