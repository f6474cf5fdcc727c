#include "CameraControllerBank.h"

#include "Camera/Camera.h"
#include "CameraControllerFramer.h"
#include "CameraManager.h"
#include "MarginBounds.h"
#include "TavMatrix.h"
#include "TavMemory.h"
#include "TavQuaternion.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.1415927f;

float Clamp01(float t)
{
    return std::min(1.0f, std::max(0.0f, t));
}

void CosSin(float angle, float* c, float* s)
{
    if (angle == 0.0f) {
        *c = 1.0f;
        *s = 0.0f;
        return;
    }
    *c = std::cos(angle);
    *s = std::sin(angle);
}

// How far the heading turns towards an end's focal point: the angle that
// brings the view's side onto the focal point, a the focal point's angle
// from the view axis. For a camera standing so far back that the focal
// point is already inside its view (a below half the field of view) that
// turns the heading away from the end the camera is at; a frame target that
// keeps the bank towards the ends (towardsOnly) has such a camera look
// straight down the courtyard instead, so that what it frames at that end
// does not slide to the edge of the view.
float TurnTowards(float a, float fov, bool towardsOnly)
{
    const float turn = a - fov / 2.0f;
    return towardsOnly ? std::max(0.0f, turn) : turn;
}

} // namespace

CameraControllerBank* CameraControllerBank::Create()
{
    return TAV_NEW(Camera::GetMemoryId()) CameraControllerBank();
}

float CameraControllerBank::FocalAngle(float n, float d)
{
    return d < 0.0f ? std::atan2(-n, -d) : std::atan2(n, d);
}

bool CameraControllerBank::GetFramedReach(const CameraControllerFramer* framer, const Vector4& position,
                                          float fieldOfView, float* outLeft, float* outRight)
{
    if (!framer || !framer->IsActive() || framer->primaryTargets.IsEmpty())
        return false;
    const CameraFrameTargetRecord* primary = framer->primaryTargets.GetTail()->item;
    if (!primary || primary->interaction || !primary->data)
        return false;
    const float half = fieldOfView * framer->fieldOfViewFraction * 0.5f;
    const float most = kPi * 0.5f - half;
    if (!(most > 0.0f))
        return false;
    Vector4 corners[8];
    primary->data->bounds.GetCorners(corners);
    float left = -kPi, right = -kPi;
    bool any = false;
    for (const Vector4& c : corners) {
        // Corners level with or behind the camera cannot be brought into a
        // view that looks along -z by turning it.
        const float depth = position.z - c.z;
        if (!(depth > 0.0f))
            continue;
        any = true;
        left = std::max(left, std::atan2(position.x - c.x, depth) - half);
        right = std::max(right, std::atan2(c.x - position.x, depth) - half);
    }
    if (!any)
        return false;
    *outLeft = std::min(left, most);
    *outRight = std::min(right, most);
    return true;
}

void CameraControllerBank::LateUpdate(float)
{
    const CameraFrameTarget* target = CameraManager::GetNewestFrameTarget();
    if (!camera || !target)
        return;
    const float minX = target->box.min.x, maxX = target->box.max.x;
    const float width = maxX - minX;
    const bool towardsOnly = target->bankTowardsEndsOnly != 0;
    const Vector4 p = camera->position;
    const float fov = camera->projection.fieldOfView;
    const LevelCameraRecord none;
    const LevelCameraRecord& record = level ? *level : none;

    // What the framer must show but the focal point's turn would leave
    // beyond the view's side: across the band the heading turns at least as
    // far as that needs, in full at the box's end, where the framer can
    // slide the camera no further out.
    float reachLeft = -kPi, reachRight = -kPi;
    GetFramedReach(framer, p, fov, &reachLeft, &reachRight);

    float left = kPi;
    const float leftBand = width * record.leftBankPercentage;
    if (leftBand > 0.0f) {
        const float a = FocalAngle(record.leftFocalPoint.x - minX, record.leftFocalPoint.z - p.z);
        const float t = Clamp01(((minX + leftBand) - p.x) / leftBand);
        left = kPi + std::max(TurnTowards(a, fov, towardsOnly), reachLeft) * t;
    }
    float right = 0.0f;
    const float rightBand = width * record.rightBankPercentage;
    if (rightBand > 0.0f) {
        const float a = FocalAngle(maxX - record.rightFocalPoint.x, record.rightFocalPoint.z - p.z);
        const float t = Clamp01((p.x - (maxX - rightBand)) / rightBand);
        right = std::max(TurnTowards(a, fov, towardsOnly), reachRight) * t;
    }
    const float yaw = left - right;
    const Quaternion& q = camera->orientation;
    const float pitch = std::asin(std::min(1.0f, std::max(-1.0f, 2.0f * (q.y * q.z - q.w * q.x))));
    float cy, sy, cp, sp;
    CosSin(yaw, &cy, &sy);
    CosSin(pitch, &cp, &sp);
    TavMatrix rotation;
    const float rows[4][4] = {{cy, -0.0f, -sy, 0.0f},
                              {-sy * sp, cp, -cy * sp, 0.0f},
                              {sy * cp, sp, cy * cp, 0.0f},
                              {0.0f, 0.0f, 0.0f, 1.0f}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            rotation.rows[r][c] = rows[r][c];
    float out[4];
    TavQuaternion::FromMatrix(out, rotation);
    camera->orientation = Quaternion(out[0], out[1], out[2], out[3]);
}
