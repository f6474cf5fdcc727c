/*
 * Turns a finger drag into camera motion by casting rays through the finger onto a plane in front
 * of the eye. PreUpdate adopts one interaction, records where it was on screen and in the world,
 * and picks the axes it may move along. Apply then casts the finger's present position onto the
 * plane and shifts the camera so that the recorded world point comes back under it. The adopted
 * interaction sits in panSources, and that list being empty or not decides which of the two
 * methods has work to do.
 */
#include "CameraControllerPan.h"

#include "Camera/Camera.h"
#include "Camera/CameraMath.h"
#include "Interactions/CameraInteraction.h"
#include "TavMatrix.h"
#include "TavMemory.h"
#include "TouchManager.h"

#include <cmath>
#include <limits>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// A half turn about y: the camera looking along -z.
constexpr Quaternion kPanOrientation(0.0f, 1.0f, 0.0f, -4.371139e-8f);

bool IsFinite(const Vector4& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The plane s_panPlaneDistance ahead of the eye, facing it.
Plane PanPlane(const Vector4& eye)
{
    Vector4 forward;
    RotateForwardByQuaternion(kPanOrientation, &forward);
    const float k = CameraControllerPan::s_panPlaneDistance;
    Plane plane;
    // The normal points back along the view direction, towards the eye, and the plane passes
    // through the point straight ahead, so it travels with the camera.
    plane.Set(Vector4(-forward.x, -forward.y, -forward.z, 0.0f),
              Vector4(eye.x + forward.x * k, eye.y + forward.y * k, eye.z + forward.z * k, 1.0f));
    return plane;
}

bool HitPanPlane(const Vector4& eye, const TavMatrix& viewProjection, float sx, float sy, Vector4* out)
{
    const CameraRay ray = CameraMath::ScreenPointToRay(eye, viewProjection, sx, sy);
    return PanPlane(eye).IntersectRay(ray.origin, ray.direction, out);
}

} // namespace

float CameraControllerPan::s_panPlaneDistance = 11.0f;

CameraControllerPan* CameraControllerPan::Create()
{
    return TAV_NEW(Camera::GetMemoryId()) CameraControllerPan();
}

CameraControllerPan::CameraControllerPan()
    : CameraController("Pan"), panSources(this), anchorScreen(kNaN, kNaN, kNaN, kNaN), anchorWorld(kNaN, kNaN, kNaN, kNaN)
{
}

CameraControllerPan::~CameraControllerPan()
{
    panSources.Clear();
}

void CameraControllerPan::PreUpdate(float)
{
    // One pan at a time: while a source is held, a second finger crossing the threshold is not
    // adopted.
    if (!camera || !panSources.IsEmpty())
        return;
    const float threshold = CameraInteraction::s_panDistance;
    CameraInteraction* source = nullptr;
    for (auto* node = CameraInteraction::GetList().GetHead(); node && !source; node = node->next) {
        const Vector4& a = node->item->startPixelPosition;
        const Vector4& b = node->item->currentPixelPosition;
        const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z, dw = b.w - a.w;
        if (dx * dx + dy * dy + dz * dz + dw * dw > threshold * threshold)
            source = node->item;
    }
    if (!source)
        return;
    source->MoveToList(panSources);
    anchorScreen = source->currentPosition;
    // Built with the fixed pan orientation, not the camera's own, and Apply does the same. Anchor
    // and later hits must come from the same view, or a tilted camera would jump when the pan
    // starts.
    TavMatrix m;
    Camera::ComputeViewProjection(camera->position, kPanOrientation, camera->projection, &m);
    anchorWorld = Vector4(kNaN, kNaN, kNaN, kNaN);
    HitPanPlane(camera->position, m, anchorScreen.x, anchorScreen.y, &anchorWorld);
    const float dx = std::fabs(source->startPosition.x - source->currentPosition.x);
    const float dy = std::fabs(source->startPosition.y - source->currentPosition.y);
    // An axis is locked when the other moved less than half as far: dx 0.10 with dy 0.04 is
    // horizontal (0.04 < 0.05), while dy 0.06 leaves both free. Equal distances, zero included,
    // also give both.
    axisMode = dy < 0.5f * dx ? kAxisHorizontal : dx < 0.5f * dy ? kAxisVertical : kAxisBoth;
}

void CameraControllerPan::Apply(float dt)
{
    if (!camera)
        return;
    auto* head = panSources.GetHead();
    if (!head) {
        const ExtendedTouchEvent* first = TouchManager::GetFirst();
        if (first && first->holdTime > kHoldStillTime) {
            const float dx = first->currentPosition.x - first->startPosition.x;
            const float dy = first->currentPosition.y - first->startPosition.y;
            const float dz = first->currentPosition.z - first->startPosition.z;
            if (dx * dx + dy * dy + dz * dz < kStillDistanceSquared)
                camera->velocity = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
        }
        return;
    }
    // A pan that missed its plane at adoption has nothing to hold on to.
    if (!(dt > 0.0f) || !IsFinite(anchorWorld))
        return;
    const CameraInteraction* source = head->item;
    TavMatrix m;
    Camera::ComputeViewProjection(camera->position, kPanOrientation, camera->projection, &m);
    Vector4 c = source->currentPosition;
    // On a locked axis the finger's coordinate is replaced by the one at adoption, so sideways
    // drift does not move the camera.
    if (axisMode == kAxisVertical)
        c.x = anchorScreen.x;
    else if (axisMode == kAxisHorizontal)
        c.y = anchorScreen.y;
    const Vector4 d(c.x - source->startPosition.x, c.y - source->startPosition.y, c.z - source->startPosition.z,
                    c.w - source->startPosition.w);
    const float d2 = d.x * d.x + d.y * d.y + d.z * d.z + d.w * d.w;
    Vector4 l = c;
    if (d2 > 0.0f) {
        // Steps back kLag from the finger towards where it went down. From (0.5, 0.5) to (0.7,
        // 0.5), inv is 0.01 / 0.2 = 0.05 and l is (0.69, 0.5). A finger back at its start has no
        // direction, so l stays at c and the lag is 0.
        const float inv = kLag / std::sqrt(d2);
        l = Vector4(c.x - d.x * inv, c.y - d.y * inv, c.z - d.z * inv, c.w - d.w * inv);
    }
    Vector4 h1, h2;
    if (!HitPanPlane(camera->position, m, l.x, l.y, &h1) || !HitPanPlane(camera->position, m, c.x, c.y, &h2))
        return;
    const Vector4 lagVector(h1.x - h2.x, h1.y - h2.y, h1.z - h2.z, 0.0f);
    const float lag = std::sqrt(LengthSquared3(lagVector));
    // The plane moves with the camera, so shifting the camera by this vector shifts the hit point
    // by the same amount, onto the anchor.
    const float ax = anchorWorld.x - h2.x, ay = anchorWorld.y - h2.y;
    const float distance = std::sqrt(ax * ax + ay * ay);
    // Stops short of the anchor by the lag: distance 0.5 with lag 0.1 steps 0.4. Inside the lag
    // the step is 0, as a negative one would push the camera away.
    const float step = distance - lag >= 0.0f ? distance - lag : 0.0f;
    const float dirX = distance > 0.0f ? ax / distance : 0.0f;
    const float dirY = distance > 0.0f ? ay / distance : 0.0f;
    camera->position = Vector4(camera->position.x + dirX * step, camera->position.y + dirY * step, camera->position.z,
                               1.0f);
    // The division relies on the dt check above, which turns away zero, negative and NaN steps.
    camera->velocity = Vector4(dirX * step / dt, dirY * step / dt, 0.0f, 0.0f);
}
