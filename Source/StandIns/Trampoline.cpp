#include "Trampoline.h"

#include "StandInRecord.h"

void Trampoline::LoadTrampolineData()
{
    standins::Record("Trampoline::LoadTrampolineData");
}

void Trampoline::UnloadTrampolineData()
{
    standins::Record("Trampoline::UnloadTrampolineData");
}
