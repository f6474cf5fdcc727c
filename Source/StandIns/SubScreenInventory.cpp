#include "SubScreenInventory.h"

#include "StandInRecord.h"

void SubScreenInventory::ClearModeFlag()
{
    standins::Record("SubScreenInventory::ClearModeFlag");
}

void SubScreenInventory::ShowRepairNotification(const char* item)
{
    standins::RecordF("SubScreenInventory::ShowRepairNotification", "%s", item);
}

void SubScreenInventory::RefreshCurrentCategory()
{
    standins::Record("SubScreenInventory::RefreshCurrentCategory");
}

void SubScreenInventory::CloseLargePopup(const char* item)
{
    standins::RecordF("SubScreenInventory::CloseLargePopup", "%s", item);
}

