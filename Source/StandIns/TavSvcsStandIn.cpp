/*
 * Answers the shop id from the settable answers, without recording the call.
 */
#include "TavSvcsStandIn.h"

#include "StandInRecord.h"

const char* TavSvcsGameShop::GetCurrentShopId()
{
    // The pointer leads into the answers' own text, so it holds only until that text changes.
    return standins::GetAnswers().currentShopId.c_str();
}
