/*
 * Answers questions about trampolines from one shared data block, which callers fill through
 * GetData and ResetStandIn returns to its defaults. Only the bounds query looks at the object
 * itself; loading and unloading are just recorded.
 */
#include "Trampoline.h"

#include "StandInRecord.h"
#include "WorldObjectView.h"

void Trampoline::LoadTrampolineData()
{
    standins::Record("Trampoline::LoadTrampolineData");
}

// Leaves the shared data as it is, so values filled in beforehand outlast an unload.
void Trampoline::UnloadTrampolineData()
{
    standins::Record("Trampoline::UnloadTrampolineData");
}

namespace {
Trampoline::TrampolineData g_data;
} // namespace

Trampoline::TrampolineData& Trampoline::GetData()
{
    return g_data;
}

void Trampoline::ResetStandIn()
{
    // Assigns in place, so references from GetData stay valid, but a name pointer fetched earlier
    // must be fetched again.
    g_data = TrampolineData{};
}

const char* Trampoline::GetMovesUnlockableGroupName()
{
    return g_data.movesUnlockableGroupName.c_str();
}

bool Trampoline::GetMainActorBounds(const DynamicObject* trampoline, float outMin[3], float outMax[3])
{
    // The out arrays stay untouched on this path, so callers must test the result before reading
    // them.
    if (!trampoline || !WorldObjectView::HasBody(trampoline))
        return false;
    float position[4];
    WorldObjectView::RootPositionOf(trampoline, position);
    // The position is the middle of the base: x and z extend both ways, y only upwards. With the
    // defaults, a trampoline at (10, 2, 5) spans (9, 2, 4) to (11, 2.6, 6).
    outMin[0] = position[0] - g_data.halfWidth;
    outMin[1] = position[1];
    outMin[2] = position[2] - g_data.halfWidth;
    outMax[0] = position[0] + g_data.halfWidth;
    outMax[1] = position[1] + g_data.height;
    outMax[2] = position[2] + g_data.halfWidth;
    return true;
}

float Trampoline::GetBedRadius(const DynamicObject*)
{
    return g_data.bedRadius;
}

bool Trampoline::IsHeldByPlayer(const DynamicObject* trampoline)
{
    // The null test matters because held is null when nothing is held, and a null trampoline would
    // otherwise compare equal.
    return trampoline && g_data.held == trampoline;
}

void Trampoline::GetLinearVelocity(const DynamicObject*, float outVelocity[3])
{
    for (int i = 0; i < 3; ++i)
        outVelocity[i] = g_data.linearVelocity[i];
}
