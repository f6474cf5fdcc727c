#include "CurrencyManager.h"

#include "StandInRecord.h"

void CurrencyManager::RegisterMetadata()
{
    standins::Record("CurrencyManager::RegisterMetadata");
}
