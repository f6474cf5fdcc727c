#include "TavCrashLogger.h"

void TavCrashLogger::Initialise()
{
}

int32_t TavCrashLogger::Update()
{
    return 0;
}
