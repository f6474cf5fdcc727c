/*
 * Routines whose services override nothing still get real random draws here, forwarded to
 * TavRandom's global generator.
 */
#include "RoutineServices.h"

#include "TavRandom.h"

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
