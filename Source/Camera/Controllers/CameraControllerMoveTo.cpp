/*
 * Runs two independent timed blends, one for position and one for orientation, each switched on by
 * its start call and switched off in Apply. Apply adds the frame time to the running move's
 * elapsed time and hands the total to a virtual interpolation method, which rewrites the camera's
 * value in place. It then measures what is left to the target. An override can therefore change
 * the motion while the arrival test stays here.
 */
#include "CameraControllerMoveTo.h"

#include "Camera/Camera.h"
#include "QMP/Quat.h"
#include "TavString.h"

#include <algorithm>

CameraControllerMoveTo::CameraControllerMoveTo(const char* inName) : CameraController(inName) {}

void CameraControllerMoveTo::OnAttach()
{
    CameraController::OnAttach();
    TavStringT debugName;
    GetDebugName(&debugName);
}

float CameraControllerMoveTo::BlendFactor(float elapsed, float duration)
{
    const float t = elapsed / duration;
    // Negated so that NaN lands here too: 0 / 0 fails every comparison, and a plain t < 0 would
    // let it through to the camera.
    if (!(t >= 0.0f))
        return 0.0f;
    return std::min(1.0f, t);
}

void CameraControllerMoveTo::MoveTo(const Vector4& start, const Vector4& target, float duration, float arrivalDistance)
{
    positionActive = 1;
    positionStart = start;
    positionTarget = target;
    positionDuration = duration;
    positionArrivalDistance = arrivalDistance;
    positionElapsed = 0.0f;
}

void CameraControllerMoveTo::RotateTo(const Quaternion& start, const Quaternion& target, float duration,
                                      float arrivalDistance)
{
    orientationActive = 1;
    orientationStart = start;
    orientationTarget = target;
    orientationDuration = duration;
    orientationArrivalDistance = arrivalDistance;
    orientationElapsed = 0.0f;
}

void CameraControllerMoveTo::InterpolatePosition(Vector4* position, float elapsed)
{
    const float t = BlendFactor(elapsed, positionDuration);
    // Blending from the current value with a growing t closes the gap faster than a fixed start: t
    // of 0.25 and then 0.5 leaves 0.75 * 0.5 = 0.375 of the way, against 0.5.
    const Vector4 s = positionFollowsCurrent ? *position : positionStart;
    const Vector4& e = positionTarget;
    *position = Vector4(s.x + (e.x - s.x) * t, s.y + (e.y - s.y) * t, s.z + (e.z - s.z) * t, s.w + (e.w - s.w) * t);
}

void CameraControllerMoveTo::InterpolateOrientation(Quaternion* orientation, float elapsed)
{
    const float t = BlendFactor(elapsed, orientationDuration);
    const Quaternion s = orientationFollowsCurrent ? *orientation : orientationStart;
    QMP::Quat result;
    result.slerp(QMP::Quat(s.x, s.y, s.z, s.w),
                 QMP::Quat(orientationTarget.x, orientationTarget.y, orientationTarget.z, orientationTarget.w), t);
    *orientation = Quaternion(result.x, result.y, result.z, result.w);
}

void CameraControllerMoveTo::Apply(float dt)
{
    if (positionActive && camera) {
        positionElapsed += dt;
        InterpolatePosition(&camera->position, positionElapsed);
        const Vector4& p = camera->position;
        const float dx = p.x - positionTarget.x, dy = p.y - positionTarget.y, dz = p.z - positionTarget.z;
        // Inclusive, so that an arrival distance of 0 can still end the move once the blend lands
        // exactly on the target. The w lane takes no part.
        if (dx * dx + dy * dy + dz * dz <= positionArrivalDistance * positionArrivalDistance)
            positionActive = 0;
    }
    if (orientationActive && camera) {
        orientationElapsed += dt;
        InterpolateOrientation(&camera->orientation, orientationElapsed);
        const Quaternion& q = camera->orientation;
        const Quaternion& e = orientationTarget;
        const float dx = q.x - e.x, dy = q.y - e.y, dz = q.z - e.z, dw = q.w - e.w;
        if (dx * dx + dy * dy + dz * dz + dw * dw <= orientationArrivalDistance * orientationArrivalDistance)
            orientationActive = 0;
    }
}
