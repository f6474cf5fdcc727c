/*
 * Records the request to load the metadata and reads no file.
 */
#include "Onboarding.h"

#include "StandInRecord.h"

void Onboarding::LoadMetadata()
{
    standins::Record("Onboarding::LoadMetadata");
}
