#include "TavSvcsStandIn.h"

#include "StandInRecord.h"

const char* TavSvcsGameShop::GetCurrentShopId()
{
    return standins::GetAnswers().currentShopId.c_str();
}

const char* TavSvcsDLC::GetVersion()
{
    return standins::GetAnswers().dlcVersion.c_str();
}
