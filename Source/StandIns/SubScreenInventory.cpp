#include "SubScreenInventory.h"

#include "StandInLog.h"

void SubScreenInventory::ClearModeFlag()
{
    standins::Record("SubScreenInventory::ClearModeFlag");
}
