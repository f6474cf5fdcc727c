#include "Notifications.h"

#include "StandInRecord.h"

void Notifications::CheckPermissionOnBoot()
{
    standins::Record("Notifications::CheckPermissionOnBoot");
}

void Notifications::Initialise()
{
    standins::Record("Notifications::Initialise");
}

void Notifications::Deinitialise()
{
    standins::Record("Notifications::Deinitialise");
}

bool Notifications::WasOpenedFromNotification()
{
    return standins::GetAnswers().openedFromNotification;
}

const char* Notifications::GetOpeningSituation()
{
    return standins::GetAnswers().notificationSituation.c_str();
}

void Notifications::AskPermissionAfterRepairs(int32_t repairs)
{
    standins::RecordF("Notifications::AskPermissionAfterRepairs", "%d", repairs);
}
