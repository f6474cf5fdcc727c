/*
 * Records the item asked about and answers one session for any item.
 */
#include "TrainingProgressionData.h"

#include "StandInRecord.h"

int32_t TrainingProgressionData::GetSessionCount([[maybe_unused]] const char* item)
{
    standins::RecordF("TrainingProgressionData::GetSessionCount", "%s", item);
    return 1;
}
