#include "CameraManager.h"

#include "StandInRecord.h"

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
    outCorner[0] = -3.0f;
    outCorner[1] = 1.0f;
    outCorner[2] = 4.0f;
}

void CameraManager::SetStateMachineFlag(bool on)
{
    standins::RecordF("CameraManager::SetStateMachineFlag", "%d", on ? 1 : 0);
}
