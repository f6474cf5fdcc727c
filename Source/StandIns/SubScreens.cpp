/*
 * Records which sub-screen was to be hidden or shown, by name, without tracking what is visible.
 */
#include "SubScreens.h"

#include "StandInRecord.h"

void SubScreens::HideMe([[maybe_unused]] const char* subScreen)
{
    standins::RecordF("SubScreens::HideMe", "%s", subScreen);
}

void SubScreens::ShowMe([[maybe_unused]] const char* subScreen)
{
    standins::RecordF("SubScreens::ShowMe", "%s", subScreen);
}
