#include "ProfileSync.h"

#include "StandInLog.h"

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
