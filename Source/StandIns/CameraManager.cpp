/*
 * Holds a settable eye and a settable view, and derives world rays from the view. The two are
 * separate state: SetEye does not move the view, and SetViewTransform does not move the eye. State
 * changes, flags and updates are only recorded. Reading or setting the view leaves no record,
 * while casting a ray does.
 */
#include "CameraManager.h"

#include "StandInRecord.h"

#include <cmath>

void CameraManager::Initialise()
{
    standins::Record("CameraManager::Initialise");
}

void CameraManager::Deinitialise()
{
    standins::Record("CameraManager::Deinitialise");
}

void CameraManager::Update([[maybe_unused]] float dt)
{
    standins::RecordF("CameraManager::Update", "%g", static_cast<double>(dt));
}

namespace {
float g_eye[4] = {0.0f, 1.6f, 5.0f, 1.0f};
} // namespace

void CameraManager::SetMainState(int32_t state)
{
    standins::RecordF("CameraManager::SetMainState", "%d", state);
}

void CameraManager::GetEye(float outEye[4])
{
    for (int i = 0; i < 4; ++i)
        outEye[i] = g_eye[i];
}

void CameraManager::SetEye(const float eye[4])
{
    standins::RecordF("CameraManager::SetEye", "%g,%g,%g,%g", static_cast<double>(eye[0]), static_cast<double>(eye[1]),
                      static_cast<double>(eye[2]), static_cast<double>(eye[3]));
    for (int i = 0; i < 4; ++i)
        g_eye[i] = eye[i];
}

void CameraManager::GetFramingBoxLower(float outCorner[3])
{
    // A fixed corner that does not follow the eye or the view.
    outCorner[0] = -3.0f;
    outCorner[1] = 1.0f;
    outCorner[2] = 4.0f;
}

void CameraManager::SetStateMachineFlag(bool on)
{
    standins::RecordF("CameraManager::SetStateMachineFlag", "%d", on ? 1 : 0);
}

namespace {
float g_viewPosition[3] = {0.0f, 1.6f, 5.0f};
// Turned half a turn about the vertical: the view looks down -z (the
// camera frame's forward is +z).
float g_viewOrientation[4] = {0.0f, 1.0f, 0.0f, 0.0f};
constexpr float kViewportWidth = 1024.0f;
constexpr float kViewportHeight = 768.0f;

// Rotates v by the quaternion q, stored as x, y, z, w. The shortcut holds only for a unit
// quaternion; another length would also distort the vector. The result is written while v is still
// being read, so out must not be the same array as v.
void Rotate(const float q[4], const float v[3], float out[3])
{
    // v + 2w (u x v) + 2 u x (u x v)
    const float t[3] = {2.0f * (q[1] * v[2] - q[2] * v[1]), 2.0f * (q[2] * v[0] - q[0] * v[2]),
                        2.0f * (q[0] * v[1] - q[1] * v[0])};
    out[0] = v[0] + q[3] * t[0] + (q[1] * t[2] - q[2] * t[1]);
    out[1] = v[1] + q[3] * t[1] + (q[2] * t[0] - q[0] * t[2]);
    out[2] = v[2] + q[3] * t[2] + (q[0] * t[1] - q[1] * t[0]);
}
} // namespace

void CameraManager::GetViewTransform(float outPosition[3], float outOrientation[4])
{
    for (int i = 0; i < 3; ++i)
        outPosition[i] = g_viewPosition[i];
    for (int i = 0; i < 4; ++i)
        outOrientation[i] = g_viewOrientation[i];
}

void CameraManager::SetViewTransform(const float position[3], const float orientation[4])
{
    for (int i = 0; i < 3; ++i)
        g_viewPosition[i] = position[i];
    // The orientation is stored as given, without normalising, so the caller must pass a unit
    // quaternion.
    for (int i = 0; i < 4; ++i)
        g_viewOrientation[i] = orientation[i];
}

void CameraManager::GetViewportSize(float* outWidth, float* outHeight)
{
    *outWidth = kViewportWidth;
    *outHeight = kViewportHeight;
}

void CameraManager::ScreenToWorldRay(float x, float y, float outOrigin[3], float outDirection[3])
{
    standins::RecordF("CameraManager::ScreenToWorldRay", "%g,%g", static_cast<double>(x), static_cast<double>(y));
    // Maps the viewport to -0.5..0.5 on both axes at depth 1, with y negated so that the top row
    // gives +0.5. The middle point (512, 384) gives (0, 0, 1), which the default orientation turns
    // into (0, 0, -1).
    const float local[3] = {(x / kViewportWidth - 0.5f), -(y / kViewportHeight - 0.5f), 1.0f};
    float direction[3];
    Rotate(g_viewOrientation, local, direction);
    // The depth of 1 keeps the length at 1 or more for a unit orientation, so the division below
    // cannot be by zero.
    const float length = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]);
    for (int i = 0; i < 3; ++i) {
        outOrigin[i] = g_viewPosition[i];
        outDirection[i] = direction[i] / length;
    }
}
