/*
 * Accepts the flash manager's calls without loading, calling back or recording anything. Since it
 * keeps no movies, unloading needs no matching load.
 */
#include "TavFlashManagerStandIn.h"

int32_t TavFlashManagerStandIn::LoadMovie(const char*)
{
    return 1;
}

void TavFlashManagerStandIn::UnloadMovie(int32_t)
{
}

void TavFlashManagerStandIn::RegisterCallback(int32_t, const char*, const char*)
{
}

void TavFlashManagerStandIn::InvokeMovieMethod(int32_t, const char*, const char*)
{
}
