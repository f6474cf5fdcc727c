/*
 * Derives world-space boxes from the active camera's lens and adds fixed margins to them. The base
 * methods ask the virtual ComputeRaw for a box and apply the margins when it reports one. For
 * framing, a small box around a tracked point is computed first and becomes the source that a
 * larger camera-facing window is shifted to enclose.
 */
#include "MarginBounds.h"

#include "Camera/Camera.h"
#include "CameraManager.h"

#include <algorithm>
#include <cmath>

namespace {

void AddMargins(const Aabb& margins, Aabb* box)
{
    box->min = Vector4(box->min.x + margins.min.x, box->min.y + margins.min.y, box->min.z + margins.min.z,
                       box->min.w + margins.min.w);
    box->max = Vector4(box->max.x + margins.max.x, box->max.y + margins.max.y, box->max.z + margins.max.z,
                       box->max.w + margins.max.w);
}

} // namespace

void MarginBounds::DebugDrawMargins(int32_t context) const
{
    DebugDrawLabel(margins, static_cast<float>(context), "Margin Bounds");
}

void MarginBounds::Compute()
{
    // The raw box overwrites bounds before the margins go on. Adding them after a false return
    // would widen the kept box again on each call.
    if (ComputeRaw(&bounds))
        AddMargins(margins, &bounds);
}

void MarginBounds::DebugDrawBounds() const
{
    bounds.DebugDraw(Vector4(0.0f, 0.0f, 1.0f, 1.0f));
}

void MarginBounds::ComputeInto(Aabb* out)
{
    if (ComputeRaw(out))
        AddMargins(margins, out);
}

bool ScreenMarginBounds::ComputeRaw(Aabb* out)
{
    const Camera* camera = CameraManager::GetActiveCamera();
    // Reports success, unlike the object version, so the margins are still added around the bare
    // point.
    if (!camera) {
        out->min = trackedPoint;
        out->max = trackedPoint;
        return true;
    }
    const Vector4 offset(trackedPoint.x - camera->position.x, trackedPoint.y - camera->position.y,
                         trackedPoint.z - camera->position.z, 0.0f);
    const float distance = std::sqrt(LengthSquared3(offset));
    const float fov = camera->projection.fieldOfView;
    // Half the spanned angle gives half the width: at distance 10, with a field of view of 1.0 and
    // a fraction of 0.125, it is 10 * tan(0.0625), about 0.63. For the height the angle itself is
    // divided by the aspect; at 1.5 that gives 10 * tan(0.0417), about 0.42.
    const float halfWidth = distance * std::tan(fov * widthFraction * 0.5f);
    const float halfHeight = distance * std::tan(fov / camera->projection.aspect * heightFraction * 0.5f);
    const Vector4& p = trackedPoint;
    out->min = Vector4(p.x - halfWidth, p.y - halfHeight, p.z, p.w);
    out->max = Vector4(p.x + halfWidth, p.y + halfHeight, p.z, p.w);
    return true;
}

bool ObjectMarginBounds::ComputeRaw(Aabb* out)
{
    const Camera* camera = CameraManager::GetActiveCamera();
    if (!source || !camera)
        return false;
    Vector4 c;
    source->bounds.GetCentre(&c);
    const Vector4& eye = camera->position;
    const float depth = std::fabs(c.z - eye.z);
    const float fov = camera->projection.fieldOfView;
    const float halfWidth = depth * std::tan(fov * widthFraction * 0.5f);
    const float halfHeight = depth * std::tan(fov / camera->projection.aspect * heightFraction * 0.5f);

    Vector4 forward;
    RotateForwardByQuaternion(camera->orientation, &forward);
    // The camera looks along its local +z with +y up, which puts its right-hand side at local -x.
    const Vector4 right = RotateVectorByQuaternion(camera->orientation, Vector4(-1.0f, 0.0f, 0.0f, 0.0f));
    const Vector4 up = RotateVectorByQuaternion(camera->orientation, Vector4(0.0f, 1.0f, 0.0f, 0.0f));
    // The window is centred on the view axis, not on the source; the final MoveToEnclose brings
    // the source inside.
    const Vector4 centre(eye.x + forward.x * depth, eye.y + forward.y * depth, eye.z + forward.z * depth, 0.0f);
    const Vector4 a(centre.x - right.x * halfWidth - up.x * halfHeight,
                    centre.y - right.y * halfWidth - up.y * halfHeight,
                    centre.z - right.z * halfWidth - up.z * halfHeight, 0.0f);
    const Vector4 b(centre.x + right.x * halfWidth + up.x * halfHeight,
                    centre.y + right.y * halfWidth + up.y * halfHeight,
                    centre.z + right.z * halfWidth + up.z * halfHeight, 0.0f);
    // Sorted per axis: a banked or turned camera would otherwise give an
    // inverted box on some axis.
    out->min = Vector4(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z), 0.0f);
    out->max = Vector4(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z), 0.0f);
    out->MoveToEnclose(source->bounds);
    return true;
}

void ObjectMarginBounds::DebugDrawBounds() const
{
    MarginBounds::DebugDrawBounds();
    if (source)
        source->DebugDrawBounds();
}

ObjectFramingBounds::ObjectFramingBounds()
{
    screenBounds.widthFraction = 0.125f;
    screenBounds.heightFraction = 0.125f;
    // Points into this same object, which is why copying is deleted: a copy's window would still
    // follow the other object's screen box.
    objectBounds.source = &screenBounds;
    objectBounds.widthFraction = 0.85f;
    objectBounds.heightFraction = 0.85f;
}

void ObjectFramingBounds::Update()
{
    // The order matters: objectBounds reads screenBounds.bounds, so the reverse would fit the
    // window around the previous frame's box.
    screenBounds.Compute();
    objectBounds.Compute();
}
