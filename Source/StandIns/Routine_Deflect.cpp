/*
 * Owns the single deflect routine and the standing offset, both file-wide. MakeStandIn creates the
 * routine, GetCurrent hands it out only while the director's current kind matches, and
 * ResetStandIn destroys it, which ends the life of pointers handed out earlier.
 */
#include "Routine_Deflect.h"

#include "AIDirectorStandIn.h"
#include "StandInRecord.h"

#include <algorithm>
#include <memory>

namespace {
std::unique_ptr<Routine_Deflect> g_routine;
float g_standingOffset = 0.0f;
} // namespace

Routine_Deflect* Routine_Deflect::GetCurrent()
{
    return AIDirectorStandIn::GetCurrentRoutineKind() == kKind ? g_routine.get() : nullptr;
}

Routine_Deflect* Routine_Deflect::Get()
{
    return g_routine.get();
}

void Routine_Deflect::SetStandingOffset(float offset)
{
    standins::RecordF("Routine_Deflect::SetStandingOffset", "%g", static_cast<double>(offset));
    g_standingOffset = offset;
}

float Routine_Deflect::GetStandingOffset()
{
    return g_standingOffset;
}

Routine_Deflect& Routine_Deflect::MakeStandIn()
{
    // A second call returns the existing routine with the skill and state it already has.
    if (!g_routine)
        g_routine = std::make_unique<Routine_Deflect>();
    return *g_routine;
}

void Routine_Deflect::ResetStandIn()
{
    g_routine.reset();
    g_standingOffset = 0.0f;
}

void Routine_Deflect::ReduceSkill(float amount)
{
    // From 0.5, an amount of 0.75 gives -0.25, while 3 stops at -1.5. The upper bound matters for
    // a negative amount, which raises the skill.
    skill = std::clamp(skill - amount, kMinSkill, kMaxSkill);
}

void Routine_Deflect::GetPosition(float out[4]) const
{
    std::copy(position, position + 4, out);
}
