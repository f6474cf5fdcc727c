#include "CameraManager.h"

#include "AI/CameraFsmStateStage.h"
#include "AI/CameraFsmStates.h"
#include "AI/CameraGameView.h"
#include "AI/MainCameraFsm.h"
#include "Camera/AI/CameraFsm.h"
#include "Camera/Camera.h"
#include "CameraUtilities.h"
#include "CameraViewCheck.h"
#include "Controllers/CameraControllerBank.h"
#include "Controllers/CameraControllerBoundsClamp.h"
#include "Controllers/CameraControllerFramer.h"
#include "Controllers/CameraControllerPan.h"
#include "GameFlags.h"
#include "GameWorldSpec.h"
#include "Tav3d.h"
#include "Tav3dAnimation.h"
#include "Tav3dCamera.h"
#include "Tav3dInstance.h"
#include "Tav3dShaderBackend.h"
#include "TavAssert.h"
#include "TavMemory.h"
#include "TavQuaternion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

CameraManager::Registry s_registry;
// What the camera reads of the game, handed by Initialise; null while the
// camera is not built.
CameraGameView* s_game = nullptr;
// The current level's "Camera" object as the bank reads it, filled when the
// main camera is made for a world.
LevelCameraRecord s_levelCamera;
// Initialised statically; its exit-time destructor unlinks every camera
// without deleting it.
TavLinkedList<Camera> s_cameraList;
// The engine's 3D camera as the main camera leaves it at set-up (the game
// renderer sets its own every frame).
Tav3dCamera s_engineCamera;

// Clip planes used when no level record is loaded.
constexpr float kDefaultNear = 0.1f;
constexpr float kDefaultFar = 100.0f;
// The magnitude of the single-precision sine of pi: the half turn's
// off-diagonal entries.
constexpr float kSinPi = 8.742278e-8f;

// The view answered while there is no main camera.
constexpr float kDefaultEye[4] = {0.0f, 1.6f, 5.0f, 1.0f};
constexpr float kDefaultViewportWidth = 1024.0f;
constexpr float kDefaultViewportHeight = 768.0f;
constexpr float kDefaultFieldOfView = 50.0f * 3.14159265f / 180.0f;

// The rotation of q alone as a 4x4 (rows of the rotated axes).
TavMatrix RotationMatrix(const Quaternion& q)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    TavMatrix m;
    m.rows[0][0] = w * w + x * x - y * y - z * z;
    m.rows[0][1] = 2.0f * x * y + 2.0f * w * z;
    m.rows[0][2] = 2.0f * x * z - 2.0f * w * y;
    m.rows[0][3] = 0.0f;
    m.rows[1][0] = 2.0f * x * y - 2.0f * w * z;
    m.rows[1][1] = w * w - x * x + y * y - z * z;
    m.rows[1][2] = 2.0f * y * z + 2.0f * w * x;
    m.rows[1][3] = 0.0f;
    m.rows[2][0] = 2.0f * x * z + 2.0f * w * y;
    m.rows[2][1] = 2.0f * y * z - 2.0f * w * x;
    m.rows[2][2] = w * w - x * x - y * y + z * z;
    m.rows[2][3] = 0.0f;
    m.rows[3][0] = 0.0f;
    m.rows[3][1] = 0.0f;
    m.rows[3][2] = 0.0f;
    m.rows[3][3] = 1.0f;
    return m;
}

// Hands the main camera's orientation and lens to the engine's 3D camera
// and its view to the shaders' "g_matTransposeView".
void SetEngineCamera(const Camera& camera)
{
    s_engineCamera.SetFromMatrices(RotationMatrix(camera.orientation), camera.projection.matrix);
    Tav3dInstance::SetCamera(&s_engineCamera);
    if (Tav3dShaderBackend* backend = Tav3d::GetShaderBackend())
        if (TavShaderParameter* parameter = backend->FindParameter(nullptr, "g_matTransposeView"))
            backend->SetParameter(parameter, &s_engineCamera.sets[0].view.rows[0][0], 16, 0);
}

// The view used when no environment is loaded: 1.8 m up, 8 m back from the
// level's origin, a 50 degree field of view.
Tav3dTransformKey FallbackView()
{
    Tav3dTransformKey key;
    key.translation[0] = 0.0f;
    key.translation[1] = 1.8f;
    key.translation[2] = 8.0f;
    key.translation[3] = 1.0f;
    key.extra = 50.0f;
    return key;
}

CameraFsmStateObjectFocus* GetObjectFocusState()
{
    Camera* camera = s_registry.mainCamera;
    CameraFsm* fsm = camera ? camera->fsm : nullptr;
    if (!fsm || fsm->GetStateCount() <= MainCameraFsm::kObjectFocus)
        return nullptr;
    return dynamic_cast<CameraFsmStateObjectFocus*>(fsm->GetState(MainCameraFsm::kObjectFocus));
}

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
    if (s_game)
        s_game->BeginFrame();
    camera->Update(GameFlags::IsWorldPaused() ? 0.0f : dt);
    // Whatever moved the camera this frame (a framer's glide, a stage's
    // box, a coast after a pan, the view a trip to another place took
    // over), the floor's front edge stays below the screen.
    KeepFloorEdgeOutOfView(*camera, GameWorldSpec::GetFourthWallDepth());
}

bool CameraManager::KeepFloorEdgeOutOfView(Camera& camera, float floorFrontZ)
{
    const CameraProjection& lens = camera.projection;
    const Vector4 p = camera.position;
    if (!std::isfinite(floorFrontZ) || !(p.y > 0.0f) || !(lens.aspect > 0.0f))
        return false;
    // The bottom corners of the view as the projection draws them: the
    // horizontal half angle's tangent across, that over the aspect down.
    const float across = std::tan(lens.fieldOfView * 0.5f);
    const float down = across / lens.aspect;
    float nearest = -std::numeric_limits<float>::infinity();
    for (const float side : {-1.0f, 1.0f}) {
        const Vector4 ray = RotateVectorByQuaternion(camera.orientation, Vector4(side * across, -down, 1.0f, 0.0f));
        if (!(ray.y < 0.0f))
            return false;
        nearest = std::max(nearest, p.z + ray.z * (p.y / -ray.y));
    }
    const float excess = nearest - floorFrontZ;
    if (!(excess > 0.0f))
        return false;
    camera.position.z = p.z - excess;
    camera.UpdateViewProjection();
    return true;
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

float CameraManager::GetScreenTiltFactor(const Camera& camera)
{
    constexpr float kWidestLaidOutAspect = 1.5f;
    const float aspect = camera.projection.aspect;
    const float v = camera.projection.GetVerticalFieldOfView();
    if (!(aspect > kWidestLaidOutAspect) || !(v > 0.0f))
        return 0.0f;
    const float lost = camera.projection.fieldOfView / kWidestLaidOutAspect - v;
    return -0.5f * lost / v;
}

void CameraManager::GetFrameTarget(const Camera& camera, float bottom, float top, float depth, CameraFrameTarget* out)
{
    GetFrameBounds(camera, bottom, top, depth, &out->box);
    out->tiltFactor = GetScreenTiltFactor(camera);
}

int CameraManager::Initialise(CameraGameView& game)
{
    // A world made again without the camera torn down: the new main camera
    // takes over the old one's view, and the old one goes.
    const Camera* previousMain = s_registry.mainCamera;
    const bool hadMain = previousMain != nullptr;
    const Vector4 previousPosition = hadMain ? previousMain->position : Vector4();
    const Quaternion previousOrientation = hadMain ? previousMain->orientation : Quaternion();
    const CameraProjection previousProjection = hadMain ? previousMain->projection : CameraProjection();
    if (hadMain)
        Deinitialise();

    s_game = &game;
    CameraGameView& view = game;
    Camera* camera = Camera::Create("Main Camera");
    s_registry.mainCamera = camera;

    // A level whose environment model did not load is played without it
    // (nothing of it is drawn); the camera then opens on a fixed view. An
    // environment that loaded must carry the default view.
    Tav3dTransformKey key = FallbackView();
    if (view.HasEnvironment()) {
        Tav3dAnimation* node = view.FindNode("CAM_DEFAULTVIEW");
        if (!node || node->keyCount < 1)
            TAV_FATAL("The environment %s has no node CAM_DEFAULTVIEW: the main camera has no view",
                      view.GetEnvironmentName());
        key = node->Sample(0.0f, 0);
    } else {
        std::fprintf(stderr, "CameraManager: no environment is loaded; the main camera opens on a fixed view\n");
    }
    const LevelSpec* level = GameWorldSpec::GetCurrentLevel();
    const float nearClip = level ? level->nearClip : kDefaultNear;
    const float farClip = level ? level->farClip : kDefaultFar;
    camera->SetPerspective(key.extra, nearClip, farClip);
    camera->position = Vector4(key.translation[0], key.translation[1], key.translation[2], key.translation[3]);
    s_cameraList.Append(&camera->cameraLink);
    if (level)
        camera->position.x = level->entryPosition[0];

    // A half turn about y: the camera looks along -z. The node's own
    // orientation is not used.
    TavMatrix halfTurn;
    halfTurn.rows[0][0] = -1.0f;
    halfTurn.rows[0][1] = -0.0f;
    halfTurn.rows[0][2] = kSinPi;
    halfTurn.rows[0][3] = 0.0f;
    halfTurn.rows[1][0] = 0.0f;
    halfTurn.rows[1][1] = 1.0f;
    halfTurn.rows[1][2] = 0.0f;
    halfTurn.rows[1][3] = 0.0f;
    halfTurn.rows[2][0] = -kSinPi;
    halfTurn.rows[2][1] = 0.0f;
    halfTurn.rows[2][2] = -1.0f;
    halfTurn.rows[2][3] = 0.0f;
    halfTurn.rows[3][0] = 0.0f;
    halfTurn.rows[3][1] = 0.0f;
    halfTurn.rows[3][2] = 0.0f;
    halfTurn.rows[3][3] = 1.0f;
    float q[4];
    TavQuaternion::FromMatrix(q, halfTurn);
    camera->orientation = Quaternion(q[0], q[1], q[2], q[3]);
    camera->UpdateViewProjection();

    s_registry.managerFrameTarget = TAV_NEW(Camera::GetMemoryId()) CameraFrameTarget();
    s_registry.managerFrameTargetLink = TAV_NEW(Camera::GetMemoryId()) CameraFrameTargetLink();
    s_registry.managerFrameTargetLink->target = s_registry.managerFrameTarget;
    CameraFrameTargetLink::Register(s_registry.managerFrameTargetLink);
    const Vector4 p = camera->position;
    GetFrameTarget(*camera, p.y, p.y + 1.2f, p.z, s_registry.managerFrameTarget);

    s_registry.visibilityCheck = TAV_NEW(Camera::GetMemoryId()) CharacterVisibilityCheck(camera, &view);
    s_registry.fieldOfViewCheck = TAV_NEW(Camera::GetMemoryId()) FieldOfViewEqualityCheck(camera);

    s_registry.panController = CameraControllerPan::Create();
    camera->AddController(s_registry.panController);
    s_registry.framerController = CameraControllerFramer::Create();
    s_registry.framerController->fieldOfViewFraction = 0.95f;
    s_registry.framerController->acceleration = 3.0f;
    s_registry.framerController->maxSpeed = 5.0f;
    camera->AddController(s_registry.framerController);
    s_registry.boundsClampController = CameraControllerBoundsClamp::Create();
    camera->AddController(s_registry.boundsClampController);
    s_registry.bankController = CameraControllerBank::Create();
    {
        // Without the level's focal points and bands the bank keeps the
        // camera looking straight down the courtyard, and a Tumbo near
        // either side stays out of a view that cannot slide far enough.
        const GameWorldCameraSpec level = GameWorldSpec::GetCurrentCameraSpec();
        const float* left = level.leftFocalPoint;
        const float* right = level.rightFocalPoint;
        s_levelCamera.leftFocalPoint = Vector4(left[0], left[1], left[2], 1.0f);
        s_levelCamera.rightFocalPoint = Vector4(right[0], right[1], right[2], 1.0f);
        s_levelCamera.leftBankPercentage = level.leftBankPercentage;
        s_levelCamera.rightBankPercentage = level.rightBankPercentage;
        s_registry.bankController->level = &s_levelCamera;
        s_registry.bankController->framer = s_registry.framerController;
    }
    camera->AddController(s_registry.bankController);

    camera->fsm = MainCameraFsm::Create(camera, view);

    if (Camera* previous = s_registry.activeCamera) {
        camera->position = previous->position;
        camera->orientation = previous->orientation;
        camera->SetProjection(previous->projection);
        previous->Stop();
    } else if (hadMain) {
        camera->position = previousPosition;
        camera->orientation = previousOrientation;
        camera->SetProjection(previousProjection);
    }
    camera->Start();
    s_registry.activeCamera = camera;
    SetEngineCamera(*camera);
    return 1;
}

void CameraManager::Deinitialise()
{
    if (s_registry.activeCamera)
        s_registry.activeCamera->Stop();
    s_registry.activeCamera = nullptr;
    delete s_registry.fieldOfViewCheck;
    delete s_registry.visibilityCheck;
    s_registry.fieldOfViewCheck = nullptr;
    s_registry.visibilityCheck = nullptr;
    if (s_registry.mainCamera)
        s_registry.mainCamera->Destroy();
    s_registry.panController = nullptr;
    s_registry.framerController = nullptr;
    s_registry.boundsClampController = nullptr;
    s_registry.bankController = nullptr;
    s_registry.mainCamera = nullptr;
    if (s_registry.managerFrameTargetLink) {
        CameraFrameTargetLink::Unregister(s_registry.managerFrameTargetLink);
        delete s_registry.managerFrameTargetLink;
        s_registry.managerFrameTargetLink = nullptr;
    }
    delete s_registry.managerFrameTarget;
    s_registry.managerFrameTarget = nullptr;
    TavLinkedList<CameraFrameTargetLink>& links = CameraFrameTargetLink::GetRegisteredLinks();
    while (auto* node = links.GetHead())
        links.Remove(node);
    while (auto* node = s_cameraList.GetHead())
        s_cameraList.Remove(node);
    if (Tav3dInstance::GetCamera() == &s_engineCamera)
        Tav3dInstance::SetCamera(nullptr);
    s_game = nullptr;
}

void CameraManager::SetMainState(int32_t index)
{
    Camera* camera = s_registry.mainCamera;
    CameraFsm* fsm = camera ? camera->fsm : nullptr;
    if (!fsm)
        return;
    if (index < 0 || static_cast<uint32_t>(index) >= fsm->GetStateCount() ||
        !fsm->GetState(static_cast<uint32_t>(index))) {
        std::fprintf(stderr, "CameraManager: the main camera has no state %d; ignored\n", index);
        return;
    }
    fsm->Reset();
    fsm->QueueState(fsm->GetState(static_cast<uint32_t>(index)));
}

void CameraManager::FocusOnObject(DynamicObject* object)
{
    CameraFsmStateObjectFocus* focus = GetObjectFocusState();
    if (!focus)
        return;
    SetMainState(MainCameraFsm::kObjectFocus);
    focus->focusObject = object;
}

void CameraManager::FocusOnObjectById(const uint32_t* labelHash)
{
    // Without a camera there is nothing to focus.
    if (!labelHash || !s_game)
        return;
    if (DynamicObject* object = s_game->FindFirstObjectWithLabel(*labelHash))
        FocusOnObject(object);
}

bool CameraManager::GetViewedMinigameZone(Vector4* outCentre, float* outRadius)
{
    CameraGameView::Zone zone;
    if (!s_game || !CameraFsmStateStage::FindZoneInView(*s_game, s_registry.mainCamera, &zone))
        return false;
    *outCentre = zone.centre;
    *outRadius = zone.radius;
    return true;
}

void CameraManager::GetEye(float outEye[4])
{
    const Camera* camera = s_registry.mainCamera;
    for (int i = 0; i < 4; ++i)
        outEye[i] = kDefaultEye[i];
    if (camera) {
        outEye[0] = camera->position.x;
        outEye[1] = camera->position.y;
        outEye[2] = camera->position.z;
        outEye[3] = camera->position.w;
    }
}

void CameraManager::SetEye(const float eye[4])
{
    if (Camera* camera = s_registry.mainCamera)
        camera->position = Vector4(eye[0], eye[1], eye[2], eye[3]);
}

void CameraManager::GetFramingBoxLower(float outCorner[3])
{
    const CameraFrameTarget* target = s_registry.managerFrameTarget;
    outCorner[0] = target ? target->box.min.x : 0.0f;
    outCorner[1] = target ? target->box.min.y : 0.0f;
    outCorner[2] = target ? target->box.min.z : 0.0f;
}

bool CameraManager::GetNearestFramedFloorZ(float* outZ)
{
    const Camera* camera = s_registry.mainCamera;
    const CameraFrameTarget* target = s_registry.managerFrameTarget;
    if (!outZ || !camera || !target)
        return false;
    const float halfVertical = camera->projection.GetVerticalFieldOfView() * 0.5f;
    if (!(halfVertical > 0.0f))
        return false;
    *outZ = target->box.min.z - target->box.min.y / std::tan(halfVertical);
    return true;
}

void CameraManager::SetStateMachineFlag(bool on)
{
    if (CameraControllerFramer* framer = s_registry.framerController)
        framer->snapToTarget = on ? 1 : 0;
}

void CameraManager::GetViewTransform(float outPosition[3], float outOrientation[4])
{
    const Camera* camera = s_registry.mainCamera;
    const Vector4 p = camera ? camera->position : Vector4(kDefaultEye[0], kDefaultEye[1], kDefaultEye[2], 1.0f);
    const Quaternion q = camera ? camera->orientation : Quaternion(0.0f, 1.0f, 0.0f, 0.0f);
    outPosition[0] = p.x;
    outPosition[1] = p.y;
    outPosition[2] = p.z;
    outOrientation[0] = q.x;
    outOrientation[1] = q.y;
    outOrientation[2] = q.z;
    outOrientation[3] = q.w;
}

void CameraManager::GetPlacementView(float outPosition[3], float* outHeading, float* outFieldOfView)
{
    float q[4];
    GetViewTransform(outPosition, q);
    // The camera looks along its orientation's +z (the half turn of the
    // default view looks along -z): that axis rotated by q.
    const float forwardX = 2.0f * (q[0] * q[2] + q[3] * q[1]);
    const float forwardZ = 1.0f - 2.0f * (q[0] * q[0] + q[1] * q[1]);
    *outHeading = std::atan2(forwardX, forwardZ);
    const Camera* camera = s_registry.mainCamera;
    *outFieldOfView = camera ? camera->projection.fieldOfView : kDefaultFieldOfView;
}

void CameraManager::SetViewTransform(const float position[3], const float orientation[4])
{
    Camera* camera = s_registry.mainCamera;
    if (!camera)
        return;
    camera->position = Vector4(position[0], position[1], position[2], 1.0f);
    camera->orientation = Quaternion(orientation[0], orientation[1], orientation[2], orientation[3]);
    camera->UpdateViewProjection();
}

void CameraManager::GetViewportSize(float* outWidth, float* outHeight)
{
    const Camera* camera = s_registry.mainCamera;
    *outWidth = camera ? camera->viewportWidth : kDefaultViewportWidth;
    *outHeight = camera ? camera->viewportHeight : kDefaultViewportHeight;
}

void CameraManager::ScreenToWorldRay(float x, float y, float outOrigin[3], float outDirection[3])
{
    CameraRay ray;
    if (const Camera* camera = s_registry.mainCamera; camera && CameraUtilities::ScreenToWorldRay(camera, x, y, &ray)) {
        outOrigin[0] = ray.origin.x;
        outOrigin[1] = ray.origin.y;
        outOrigin[2] = ray.origin.z;
        outDirection[0] = ray.direction.x;
        outDirection[1] = ray.direction.y;
        outDirection[2] = ray.direction.z;
        return;
    }
    // The default view: looking along -z, tilted by the pixel's offset from
    // the middle of the screen.
    const float local[3] = {-(x / kDefaultViewportWidth - 0.5f), -(y / kDefaultViewportHeight - 0.5f), -1.0f};
    const float length = std::sqrt(local[0] * local[0] + local[1] * local[1] + local[2] * local[2]);
    for (int i = 0; i < 3; ++i) {
        outOrigin[i] = kDefaultEye[i];
        outDirection[i] = local[i] / length;
    }
}
