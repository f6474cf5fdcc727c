#include "SubScreenInventory.h"

#include "StandInRecord.h"

void SubScreenInventory::ClearModeFlag()
{
    standins::Record("SubScreenInventory::ClearModeFlag");
}
