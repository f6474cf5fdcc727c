#include "GameTime.h"

#include "internal/StandInHelpers.h"
#include "StandInRecord.h"

int64_t GameTime::GetCurrentTime()
{
    return CurrentGameTime();
}

void GameTime::Deinitialise()
{
    standins::Record("GameTime::Deinitialise");
}
