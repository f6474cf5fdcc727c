#include "GameCamera.h"

#include "StandInRecord.h"

bool GameCamera::ProjectToScreen([[maybe_unused]] const float position[4], [[maybe_unused]] float outNormalised[2])
{
    standins::RecordF("GameCamera::ProjectToScreen", "%g,%g,%g", static_cast<double>(position[0]),
                      static_cast<double>(position[1]), static_cast<double>(position[2]));
    // In front of the camera, at the screen's centre.
    outNormalised[0] = 0.5f;
    outNormalised[1] = 0.5f;
    return true;
}
