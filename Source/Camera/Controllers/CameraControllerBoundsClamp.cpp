/*
 * Works in two halves of a frame that share referencePosition: Update stores it, LateUpdate sizes
 * the box around it and clamps the camera.
 */
#include "CameraControllerBoundsClamp.h"

#include "Camera/Camera.h"
#include "CameraManager.h"
#include "TavMemory.h"

#include <algorithm>
#include <cmath>

CameraControllerBoundsClamp* CameraControllerBoundsClamp::Create()
{
    return TAV_NEW(Camera::GetMemoryId()) CameraControllerBoundsClamp();
}

void CameraControllerBoundsClamp::Update(float)
{
    if (camera)
        referencePosition = camera->position;
}

void CameraControllerBoundsClamp::LateUpdate(float)
{
    const CameraFrameTarget* target = CameraManager::GetNewestFrameTarget();
    if (!camera || !target)
        return;
    Aabb box = target->box;
    const float behind = referencePosition.z - box.max.z;
    if (behind > 0.0f) {
        // Half the view's width at the box's max z: 3 units behind with a 90 degree field of view
        // gives 3, taken off both sides.
        const float w = behind * std::tan(camera->projection.fieldOfView * 0.5f);
        const float h = behind * std::tan(camera->projection.GetVerticalFieldOfView() * 0.5f);
        box.min.x += w;
        box.max.x -= w;
        box.min.y += h;
        box.max.y -= h;
    }
    // Widening follows the narrowing, so the stored height stays allowed even if the narrowing
    // excluded it.
    Vector4 top = box.max;
    top.y = std::max(referencePosition.y, box.max.y);
    box.Include(top);
    Vector4 bottom = box.min;
    bottom.y = std::min(referencePosition.y, box.min.y);
    box.Include(bottom);
    box.ClampX(&camera->position);
    box.ClampY(&camera->position);
    // LateUpdate needs a new Update before its next run.
    referencePosition = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
}
