#include "TavSvcsStandIn.h"

#include "StandInRecord.h"

const char* TavSvcsGameShop::GetCurrentShopId()
{
    return standins::GetAnswers().currentShopId.c_str();
}

const char* TavSvcsGameMetadata::GetVersion()
{
    return standins::GetAnswers().metadataVersion.c_str();
}
