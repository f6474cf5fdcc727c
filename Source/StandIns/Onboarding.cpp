#include "Onboarding.h"

#include "StandInLog.h"

void Onboarding::LoadMetadata()
{
    standins::Record("Onboarding::LoadMetadata");
}
