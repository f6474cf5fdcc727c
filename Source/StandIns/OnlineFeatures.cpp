/*
 * Records a confirmed reset by its value alone, leaving out the button data.
 */
#include "OnlineFeatures.h"

#include "StandInRecord.h"

void OnlineFeatures::OnResetConfirmed([[maybe_unused]] const char* buttonData, [[maybe_unused]] int32_t value)
{
    standins::RecordF("OnlineFeatures::OnResetConfirmed", "%d", value);
}
