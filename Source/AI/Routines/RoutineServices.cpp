/*
 * Hands out one global services object, the installed one or a built-in default, and forwards
 * random draws to the global TavRandom generator.
 */
#include "RoutineServices.h"

#include "TavRandom.h"

namespace {

RoutineServices g_harmless;
RoutineServices* g_installed = nullptr;

} // namespace

RoutineServices& RoutineServices::Get()
{
    return g_installed ? *g_installed : g_harmless;
}

void RoutineServices::Install(RoutineServices* services)
{
    // Null brings the default back.
    g_installed = services;
}

float RoutineServices::RandomFloat()
{
    return TavRandom::GlobalGetFloat();
}

uint32_t RoutineServices::RandomNext()
{
    return static_cast<uint32_t>(TavRandom::GlobalNext());
}

uint32_t RoutineServices::RandomUInt8()
{
    return TavRandom::GlobalGetUInt8();
}
