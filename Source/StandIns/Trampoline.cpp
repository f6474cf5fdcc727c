#include "Trampoline.h"

#include "StandInLog.h"

void Trampoline::LoadTrampolineData()
{
    standins::Record("Trampoline::LoadTrampolineData");
}

void Trampoline::UnloadTrampolineData()
{
    standins::Record("Trampoline::UnloadTrampolineData");
}
