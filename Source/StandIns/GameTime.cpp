#include "GameTime.h"

#include "internal/StandInHelpers.h"
#include "StandInLog.h"

int64_t GameTime::GetCurrentTime()
{
    return CurrentGameTime();
}

void GameTime::Deinitialise()
{
    standins::Record("GameTime::Deinitialise");
}
