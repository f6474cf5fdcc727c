/*
 * Drives a camera through its frame and builds the matrix it renders with. Update lets the state
 * machine and the controllers change the pose in three passes, and only then reads the viewport
 * size and combines pose and lens into the view-projection matrix. Start and Stop bracket a period
 * of use by initialising or shutting down the controllers and resetting the machine. Destroy takes
 * apart what the camera owns before deleting it, which the destructor alone does not do.
 */
#include "Camera.h"

#include "CameraController.h"
#include "Camera/AI/CameraFsm.h"
#include "TavGraphicsDevice.h"
#include "TavMemory.h"
#include "TavRenderTarget.h"
#include "TavScreen.h"

#include <cmath>

TavMemoryId* Camera::GetMemoryId()
{
    // The id is never deleted, so it outlasts every camera allocated with it, even during process
    // exit.
    static TavMemoryId* id = new TavMemoryId("Camera");
    return id;
}

Camera* Camera::Create(const char* name)
{
    Camera* camera = TAV_NEW(GetMemoryId()) Camera(name);
    camera->OnCreate();
    return camera;
}

Camera::Camera(const char* name) : m_name(name)
{
    // The viewport size comes first because it sets the lens's aspect ratio, which the matrix
    // depends on.
    RefreshViewportSize();
    UpdateViewProjection();
}

Camera::~Camera()
{
    controllers.Clear();
    if (cameraLink.list)
        cameraLink.list->Remove(&cameraLink);
}

void Camera::Destroy()
{
    // The machine goes first, since resetting it runs a state's Exit, which may still reach the
    // camera and its controllers. DestroyControllers is called here rather than in the destructor
    // so that a derived class's override still runs.
    CameraFsm::ReleaseForCamera(this);
    DestroyControllers();
    delete this;
}

void Camera::DestroyControllers()
{
    // The head is read afresh each time: deleting a controller unlinks it, and that is what ends
    // the loop.
    while (auto* node = controllers.GetHead()) {
        CameraController* controller = node->item;
        if (controller->IsActive())
            controller->Disable();
        controller->Detach();
        CameraController::Delete(controller);
    }
}

void Camera::AddController(CameraController* controller)
{
    controllers.Append(&controller->controllerLink);
    controller->Attach(this);
}

void Camera::RemoveController(CameraController* controller)
{
    controller->Detach();
    if (controller->controllerLink.list)
        controller->controllerLink.list->Remove(&controller->controllerLink);
}

void Camera::Start()
{
    active = 1;
    OnStart();
    for (auto* node = controllers.GetHead(); node; node = node->next)
        node->item->Initialise();
    if (fsm) {
        // The reset drops old requests, so state 0 is the first to be entered, at the next Update.
        fsm->Reset();
        if (fsm->GetStateCount() > 0)
            fsm->QueueState(fsm->GetState(0));
    }
}

void Camera::Stop()
{
    for (auto* node = controllers.GetHead(); node; node = node->next)
        node->item->Shutdown();
    if (fsm)
        fsm->Reset();
    OnStop();
    active = 0;
}

void Camera::Update(float dt)
{
    UpdateControllersAndFsm(dt);
    ApplyControllers(dt);
    PostUpdate(dt);
}

void Camera::UpdateControllersAndFsm(float dt)
{
    for (auto* node = controllers.GetHead(); node; node = node->next)
        node->item->PreUpdate(dt);
    // The machine runs between the two loops, so a controller that a state enables or disables now
    // is already included or skipped in this frame's later passes.
    if (fsm)
        fsm->Update(dt);
    for (auto* node = controllers.GetHead(); node; node = node->next) {
        if (node->item->IsActive())
            node->item->Update(dt);
    }
}

void Camera::ApplyControllers(float dt)
{
    for (auto* node = controllers.GetHead(); node; node = node->next) {
        if (node->item->IsActive())
            node->item->Apply(dt);
    }
}

void Camera::PostUpdate(float dt)
{
    for (auto* node = controllers.GetHead(); node; node = node->next) {
        if (node->item->IsActive())
            node->item->LateUpdate(dt);
    }
    // Read after the last controller has run, so the matrix holds this frame's final pose and
    // lens.
    RefreshViewportSize();
    UpdateViewProjection();
}

void Camera::SetProjection(const CameraProjection& inProjection)
{
    // The aspect ratio copied here lasts until the next RefreshViewportSize, and viewProjection
    // stays as it was until UpdateViewProjection.
    projection = inProjection;
}

void Camera::SetPerspective(float fieldOfViewDegrees, float nearDistance, float farDistance)
{
    // 90 degrees becomes about 1.571 radians, and a 1920 by 1080 view gives an aspect of about
    // 1.778.
    projection.Set(fieldOfViewDegrees * 3.1415927f / 180.0f, viewportWidth / viewportHeight, nearDistance,
                   farDistance);
}

void Camera::SetFieldOfView(float fieldOfView)
{
    projection.SetFieldOfView(fieldOfView);
}

void Camera::UpdateViewProjection()
{
    ComputeViewProjection(position, orientation, projection, &viewProjection);
}

int Camera::TestBoxInView(const Aabb& box) const
{
    // Uses the present pose and lens rather than the stored matrix, so a camera moved since the
    // last update is tested where it is now.
    return CameraUtilities::TestBoxInView(projection, TargetPose(position, orientation), box);
}

void Camera::RefreshViewportSize()
{
    int32_t width, height;
    if (const TavRenderTarget* colour = TavGraphicsDevice::GetBoundColourTarget()) {
        width = colour->width;
        height = colour->height;
    } else if (const TavDepthBuffer* depth = TavGraphicsDevice::GetBoundDepthBuffer()) {
        width = depth->width;
        height = depth->height;
    } else {
        width = TavScreen::GetWidth();
        height = TavScreen::GetHeight();
    }
    // Converted before dividing, as an integer division would turn 1920 / 1080 into 1.
    viewportWidth = static_cast<float>(width);
    viewportHeight = static_cast<float>(height);
    projection.SetAspectRatio(viewportWidth / viewportHeight);
}

void Camera::ComputeViewProjection(const Vector4& p, const Quaternion& q, const CameraProjection& lens,
                                   TavMatrix* out)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    // The world direction of the camera's local +z axis. Its length grows with the square of q's
    // length, so a q of length 2 gives a vector 4 long; normalising below removes that.
    const Vector4 f(2 * x * z + 2 * w * y, 2 * y * z - 2 * w * x, w * w - x * x - y * y + z * z, 0.0f);
    Vector4 b;
    const float f2 = LengthSquared3(f);
    if (f2 > 0.0f) {
        const float inv = 1.0f / std::sqrt(f2);
        // View space looks down its negative z axis, so the third axis is the reversed forward.
        // With the identity orientation at the origin, b is (0, 0, -1) and a point at (0, 0, 5)
        // gets view z -5.
        b = Vector4(-f.x * inv, -f.y * inv, -f.z * inv, 0.0f);
    }
    const Vector4 u(2 * x * y - 2 * w * z, w * w - x * x + y * y - z * z, 2 * y * z + 2 * w * x, 0.0f);
    Vector4 r = Cross3(u, b);
    const float r2 = LengthSquared3(r);
    if (r2 > 0.0f) {
        const float inv = 1.0f / std::sqrt(r2);
        r = Vector4(r.x * inv, r.y * inv, r.z * inv, 0.0f);
    } else {
        r = Vector4();
    }
    // Rebuilt from two perpendicular unit axes, so it needs no normalising of its own.
    const Vector4 up = Cross3(b, r);
    // The last column moves p to the origin of view space. The matrix is laid out for column
    // vectors, and the product below reads it transposed to suit row vectors.
    const float view[4][4] = {{r.x, r.y, r.z, -Dot3(r, p)},
                              {up.x, up.y, up.z, -Dot3(up, p)},
                              {b.x, b.y, b.z, -Dot3(b, p)},
                              {0.0f, 0.0f, 0.0f, 1.0f}};
    // Row i of the result = sum over k of view[k][i] x projection row k.
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += view[k][i] * lens.matrix.rows[k][j];
            // The lens matrix is read until the last row is done, so out must not be that same
            // matrix.
            out->rows[i][j] = sum;
        }
    }
}
