/*
 * Records the two counts of a star change as text and shows nothing.
 */
#include "SubScreenStarProgress.h"

#include "StandInRecord.h"

void SubScreenStarProgress::CreateStar([[maybe_unused]] int32_t before, [[maybe_unused]] int32_t after)
{
    standins::RecordF("SubScreenStarProgress::CreateStar", "%d,%d", before, after);
}
