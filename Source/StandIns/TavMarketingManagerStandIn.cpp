/*
 * Answers whether an ad provider is busy from the settable answers, without recording.
 */
#include "TavMarketingManagerStandIn.h"

#include "StandInRecord.h"

bool TavMarketingManager::IsAnyProviderBusy()
{
    return standins::GetAnswers().adProviderBusy;
}

