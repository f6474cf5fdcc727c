/*
 * Records the activity number as given; no thought is chosen here.
 */
#include "ThoughtManager.h"

#include "StandInRecord.h"

void ThoughtManager::SetActivity(int32_t activity)
{
    standins::RecordF("ThoughtManager::SetActivity", "%d", activity);
}
