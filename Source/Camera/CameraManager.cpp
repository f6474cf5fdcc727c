#include "CameraManager.h"

#include "Camera/AI/CameraFsm.h"
#include "Camera/Camera.h"
#include "GameFlags.h"
#include "GameWorldSpec.h"

#include <cmath>

namespace {

CameraManager::Registry s_registry;
// Initialised statically; its exit-time destructor unlinks every camera
// without deleting it.
TavLinkedList<Camera> s_cameraList;

} // namespace

CameraManager::Registry& CameraManager::GetRegistry()
{
    return s_registry;
}

TavLinkedList<Camera>& CameraManager::GetCameraList()
{
    return s_cameraList;
}

Camera* CameraManager::GetActiveCamera()
{
    return s_registry.activeCamera;
}

void CameraManager::Update(float dt)
{
    Camera* camera = s_registry.activeCamera;
    if (!camera)
        return;
    camera->Update(GameFlags::IsWorldPaused() ? 0.0f : dt);
}

CameraFrameTarget* CameraManager::GetNewestFrameTarget()
{
    const auto* tail = CameraFrameTargetLink::GetRegisteredLinks().GetTail();
    if (!tail || !tail->item)
        return nullptr;
    return tail->item->target;
}

void CameraManager::NotifyObjectRemoved(DynamicObject* object)
{
    for (auto* node = s_cameraList.GetHead(); node; node = node->next) {
        if (CameraFsm* fsm = node->item->fsm)
            fsm->OnObjectRemoved(object);
    }
}

void CameraManager::GetFrameBounds(const Camera& camera, float bottom, float top, float depth, Aabb* out)
{
    const GameWorldCameraSpec level = GameWorldSpec::GetCurrentCameraSpec();
    constexpr float kPi = 3.1415927f;
    const float h = camera.projection.fieldOfView * 0.5f;
    const float tanL = std::tan(level.maxLeftBankAngle * kPi / 180.0f + h);
    const float tanR = std::tan(level.maxRightBankAngle * kPi / 180.0f + h);
    const float v = camera.projection.GetVerticalFieldOfView();
    out->min = Vector4(level.leftFocalPoint[0] + tanL * (depth - level.leftFocalPoint[2]), bottom, depth, 0.0f);
    out->max = Vector4(level.rightFocalPoint[0] + tanR * (level.rightFocalPoint[2] - depth), top,
                       depth + bottom / std::tan(v * 0.5f), 0.0f);
}
