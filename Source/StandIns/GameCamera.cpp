/*
 * Answers camera questions without a camera: projection gives one fixed point, and the placement
 * view is file-wide state that tests overwrite.
 */
#include "GameCamera.h"

#include "StandInRecord.h"

// Succeeds for every position, so a caller's handling of a failed projection is not reached
// through it.
bool GameCamera::ProjectToScreen([[maybe_unused]] const float position[4], [[maybe_unused]] float outNormalised[2])
{
    standins::RecordF("GameCamera::ProjectToScreen", "%g,%g,%g", static_cast<double>(position[0]),
                      static_cast<double>(position[1]), static_cast<double>(position[2]));
    // In front of the camera, at the screen's centre.
    outNormalised[0] = 0.5f;
    outNormalised[1] = 0.5f;
    return true;
}

namespace {
float g_viewPosition[3] = {0.0f, 1.5f, -6.0f};
float g_viewHeading = 0.0f;
// In radians: 0.87 is about 50 degrees.
float g_viewFieldOfView = 0.87f;
} // namespace

void GameCamera::GetPlacementView(float outPosition[3], float* outHeading, float* outFieldOfView)
{
    for (int i = 0; i < 3; ++i)
        outPosition[i] = g_viewPosition[i];
    *outHeading = g_viewHeading;
    *outFieldOfView = g_viewFieldOfView;
}

void GameCamera::SetPlacementView(const float position[3], float heading, float fieldOfView)
{
    // Copied by value, so the caller's array may go away afterwards.
    for (int i = 0; i < 3; ++i)
        g_viewPosition[i] = position[i];
    g_viewHeading = heading;
    g_viewFieldOfView = fieldOfView;
}
