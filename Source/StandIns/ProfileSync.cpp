/*
 * Records load, shutdown and save requests without carrying them out; IsActive leaves no record
 * and answers the settable flag.
 */
#include "ProfileSync.h"

#include "StandInRecord.h"

void ProfileSync::Load()
{
    standins::Record("ProfileSync::Load");
}

void ProfileSync::Shutdown()
{
    standins::Record("ProfileSync::Shutdown");
}

bool ProfileSync::IsActive()
{
    return standins::GetAnswers().profileSyncActive;
}

void ProfileSync::RequestSave()
{
    standins::Record("ProfileSync::RequestSave");
}
