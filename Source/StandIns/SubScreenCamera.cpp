/*
 * Records the camera sub-screen's calls, with the highlight flag as 1 or 0; nothing is drawn.
 */
#include "SubScreenCamera.h"

#include "StandInRecord.h"

void SubScreenCamera::HighlightCamera(bool on)
{
    standins::RecordF("SubScreenCamera::HighlightCamera", "%d", on ? 1 : 0);
}

void SubScreenCamera::HideMe()
{
    standins::Record("SubScreenCamera::HideMe");
}

void SubScreenCamera::ShowMe()
{
    standins::Record("SubScreenCamera::ShowMe");
}
