/*
 * Owns the one trampoline routine, which GetCurrent returns only while the director's current kind
 * matches and MakeStandIn has run.
 */
#include "Routine_Trampoline.h"

#include "AIDirectorStandIn.h"

#include <memory>

namespace {
std::unique_ptr<Routine_Trampoline> g_routine;
} // namespace

Routine_Trampoline* Routine_Trampoline::GetCurrent()
{
    return AIDirectorStandIn::GetCurrentRoutineKind() == kKind ? g_routine.get() : nullptr;
}

Routine_Trampoline& Routine_Trampoline::MakeStandIn(DynamicObject* trampoline)
{
    if (!g_routine)
        g_routine = std::make_unique<Routine_Trampoline>();
    // The trampoline is replaced on each call, but an existing routine keeps its bounce count,
    // state and flags.
    g_routine->trampoline = trampoline;
    return *g_routine;
}

void Routine_Trampoline::ResetStandIn()
{
    g_routine.reset();
}
