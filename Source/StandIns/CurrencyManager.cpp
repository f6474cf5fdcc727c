#include "CurrencyManager.h"

#include "StandInLog.h"

void CurrencyManager::RegisterMetadata()
{
    standins::Record("CurrencyManager::RegisterMetadata");
}
