/*
 * Holds one mode number that, once it is 1, ignores further sets until ClearCeremonyMode puts it
 * back to 0.
 */
#include "MentorScene/MentorCeremony.h"

#include "SubScreenHint.h"

namespace {
int32_t g_ceremonyMode = 0;
}

namespace MentorSceneManager {

void SetCeremonyMode(int32_t mode)
{
    if (g_ceremonyMode == 1)
        return;
    g_ceremonyMode = mode;
    SubScreenHint::HideMe();
}

int32_t GetCeremonyMode()
{
    return g_ceremonyMode;
}

void ClearCeremonyMode()
{
    g_ceremonyMode = 0;
}

} // namespace MentorSceneManager
