#include "CameraManager.h"
#include "GameWorldSpec.h"

#include "Camera/AI/CameraFsm.h"
#include "Camera/AI/CameraFsmState.h"
#include "Camera/Camera.h"
#include "Camera/CameraController.h"
#include "GameFlags.h"
#include "StandInRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

class StepController : public CameraController {
public:
    explicit StepController(std::vector<float>* steps) : CameraController("Steps"), m_steps(steps) {}
    void PreUpdate(float dt) override { m_steps->push_back(dt); }
    void Apply(float) override {}

private:
    std::vector<float>* m_steps;
};

class RemovalState : public CameraFsmState {
public:
    RemovalState(CameraFsm* fsm, std::vector<DynamicObject*>* seen) : CameraFsmState("Watch", fsm), m_seen(seen) {}
    int Update(float) override { return 0; }
    void OnObjectRemoved(DynamicObject* object) override { m_seen->push_back(object); }

private:
    std::vector<DynamicObject*>* m_seen;
};

class CameraManagerTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        CameraManager::GetRegistry() = CameraManager::Registry();
        CameraManager::GetCameraList().Clear();
        GameFlags::Reset();
        standins::ResetAnswers();
    }
};

TEST_F(CameraManagerTest, UpdatesTheActiveCameraWithZeroWhileTheWorldIsPaused)
{
    CameraManager::Update(0.1f); // no active camera: nothing
    std::vector<float> steps;
    Camera camera("Main Camera");
    camera.AddController(new StepController(&steps));
    CameraManager::GetRegistry().activeCamera = &camera;
    CameraManager::Update(0.25f);
    GameFlags::SetWorldPaused(true);
    CameraManager::Update(0.25f);
    GameFlags::SetWorldPaused(false);
    CameraManager::Update(0.5f);
    EXPECT_EQ(steps, (std::vector<float>{0.25f, 0.0f, 0.5f}));
    camera.DestroyControllers();
}

TEST_F(CameraManagerTest, NewestFrameTargetIsTheLastRegistered)
{
    EXPECT_EQ(CameraManager::GetNewestFrameTarget(), nullptr);
    CameraFrameTarget a, b;
    CameraFrameTargetLink linkA, linkB;
    linkA.target = &a;
    linkB.target = &b;
    CameraFrameTargetLink::Register(&linkA);
    CameraFrameTargetLink::Register(&linkB);
    CameraFrameTargetLink::Register(&linkB);
    EXPECT_EQ(CameraFrameTargetLink::GetRegisteredLinks().GetCount(), 2u);
    EXPECT_EQ(CameraManager::GetNewestFrameTarget(), &b);
    CameraFrameTargetLink::Unregister(&linkB);
    EXPECT_EQ(CameraManager::GetNewestFrameTarget(), &a);
    CameraFrameTargetLink::Unregister(&linkA);
    EXPECT_EQ(CameraManager::GetNewestFrameTarget(), nullptr);
}

TEST_F(CameraManagerTest, RemovedObjectsReachEveryCamerasCurrentState)
{
    std::vector<DynamicObject*> seen;
    Camera first("First"), second("Second"), bare("No machine");
    for (Camera* camera : {&first, &second}) {
        camera->fsm = CameraFsm::Create("Main", camera);
        camera->fsm->AddState(0, new RemovalState(camera->fsm, &seen));
        camera->Start();
        camera->Update(0.0f);
    }
    auto& cameras = CameraManager::GetCameraList();
    cameras.Append(&first.cameraLink);
    cameras.Append(&bare.cameraLink);
    cameras.Append(&second.cameraLink);
    auto* object = reinterpret_cast<DynamicObject*>(&seen);
    CameraManager::NotifyObjectRemoved(object);
    EXPECT_EQ(seen, (std::vector<DynamicObject*>{object, object}));
    CameraFsm::ReleaseForCamera(&first);
    CameraFsm::ReleaseForCamera(&second);
}

TEST_F(CameraManagerTest, FrameBoundsFromTheLevelsFocalPointsAndBankAngles)
{
    Camera camera("Main Camera");
    camera.projection.Set(1.0f, 1.5f, 1.0f, 100.0f);
    // A one-level table whose level has these bank angles.
    auto installLevel = [](float leftAngle, float rightAngle) {
        LevelTable table;
        table.levels.resize(1);
        LevelSpec& level = table.levels[0];
        level.name.AssignCString("Courtyard");
        level.leftFocalPoint[0] = -5.0f;
        level.leftFocalPoint[1] = 0.0f;
        level.leftFocalPoint[2] = 2.0f;
        level.rightFocalPoint[0] = 5.0f;
        level.rightFocalPoint[1] = 0.0f;
        level.rightFocalPoint[2] = 2.0f;
        level.maxLeftBankAngle = leftAngle;
        level.maxRightBankAngle = rightAngle;
        GameWorldSpec::InstallTable(std::move(table));
        GameWorldSpec::SetCurrentLevelIndex(0);
    };
    struct Case {
        float leftAngle, rightAngle;
    } cases[] = {{0, 0}, {10, 20}};
    for (const Case& c : cases) {
        installLevel(c.leftAngle, c.rightAngle);
        Aabb box;
        CameraManager::GetFrameBounds(camera, 1.0f, 6.0f, 10.0f, &box);
        const float tanL = std::tan(c.leftAngle * 3.1415927f / 180.0f + 0.5f);
        const float tanR = std::tan(c.rightAngle * 3.1415927f / 180.0f + 0.5f);
        EXPECT_NEAR(box.min.x, -5.0f + tanL * 8.0f, 1e-4f);
        EXPECT_NEAR(box.max.x, 5.0f - tanR * 8.0f, 1e-4f);
        EXPECT_EQ(box.min.y, 1.0f);
        EXPECT_EQ(box.max.y, 6.0f);
        EXPECT_EQ(box.min.z, 10.0f);
        EXPECT_NEAR(box.max.z, 10.0f + 1.0f / std::tan(1.0f / 3.0f), 1e-4f);
    }
    // Bank angles 0: the focal points moved by tan(h) times the depth difference.
    installLevel(0.0f, 0.0f);
    Aabb box;
    CameraManager::GetFrameBounds(camera, 1.0f, 6.0f, 10.0f, &box);
    GameWorldSpec::Deinitialise();
    EXPECT_NEAR(box.max.x, 0.6296f, 1e-4f);
}

// Screens up to 3:2 keep the level's own view; a wider one tips down until
// the bottom edge of its view lies where a 3:2 screen's does, so the floor
// shows from the same distance.
TEST_F(CameraManagerTest, AWideScreensFrameTargetsTipTheViewDownToA3To2ScreensBottomEdge)
{
    const float fov = 50.0f * 3.1415927f / 180.0f;
    const float bottomOf3To2 = fov / 1.5f / 2.0f;
    struct Case {
        float aspect;
        bool tips;
    } cases[] = {{4.0f / 3.0f, false}, {1.5f, false}, {1136.0f / 640.0f, true}, {2.0f, true}};
    for (const Case& c : cases) {
        Camera camera("Main Camera");
        camera.projection.Set(fov, c.aspect, 0.1f, 200.0f);
        CameraFrameTarget target;
        CameraManager::GetFrameTarget(camera, 1.8f, 3.0f, 8.0f, &target);
        Aabb box;
        CameraManager::GetFrameBounds(camera, 1.8f, 3.0f, 8.0f, &box);
        EXPECT_EQ(target.box.min.z, box.min.z) << c.aspect;
        EXPECT_EQ(target.box.max.z, box.max.z) << c.aspect;
        const float v = fov / c.aspect;
        // The framer's pitch: the vertical field of view times the tilt.
        const float pitch = v * target.tiltFactor;
        if (!c.tips) {
            EXPECT_EQ(target.tiltFactor, 0.0f) << c.aspect;
            continue;
        }
        EXPECT_LT(pitch, 0.0f) << c.aspect;
        // The bottom edge, half the view under the pitch.
        EXPECT_NEAR(-pitch + v / 2.0f, bottomOf3To2, 1e-5f) << c.aspect;
    }
}

// Where along z the bottom corners of the camera's view meet the ground
// (y = 0) nearest the camera, as the projection draws them.
float NearestGroundUnderTheView(const Camera& camera)
{
    const float across = std::tan(camera.projection.fieldOfView * 0.5f);
    const float down = across / camera.projection.aspect;
    float nearest = -1e30f;
    for (const float side : {-1.0f, 1.0f}) {
        const Vector4 ray = RotateVectorByQuaternion(camera.orientation, Vector4(side * across, -down, 1.0f, 0.0f));
        nearest = std::max(nearest, camera.position.z + ray.z * (camera.position.y / -ray.y));
    }
    return nearest;
}

// A half turn about y (the camera looking along -z), then a tilt about its
// own x by pitch (negative: down) and a turn about y by yaw.
Quaternion Looking(float pitch, float yaw)
{
    const Quaternion half(0.0f, 1.0f, 0.0f, -4.371139e-8f);
    const Quaternion tilt(std::sin(-pitch / 2.0f), 0.0f, 0.0f, std::cos(-pitch / 2.0f));
    const Quaternion turn(0.0f, std::sin(yaw / 2.0f), 0.0f, std::cos(yaw / 2.0f));
    auto mul = [](const Quaternion& a, const Quaternion& b) {
        return Quaternion(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
    };
    return mul(turn, mul(half, tilt));
}

TEST_F(CameraManagerTest, TheCameraMovesForwardUntilTheBottomOfItsViewMeetsTheFloorBehindItsEdge)
{
    const float fov = 50.0f * 3.1415927f / 180.0f;
    constexpr float kFloorEdge = 6.0f;
    struct Case {
        const char* name;
        Vector4 position;
        float pitch, yaw;
        float floorEdge;
        bool moves;
    } cases[] = {
        // The back of the courtyard's box, level and tipped down as a wide
        // screen's framer tips it: the bottom edge meets the ground in front
        // of the floor.
        {"back of the box", Vector4(0.0f, 1.8f, 15.17f, 1.0f), 0.0f, 0.0f, kFloorEdge, true},
        {"tipped down", Vector4(1.0f, 1.8f, 12.0f, 1.0f), -0.045f, 0.0f, kFloorEdge, true},
        {"lower", Vector4(0.0f, 1.4f, 12.0f, 1.0f), 0.0f, 0.0f, kFloorEdge, true},
        // Turned towards a side, one bottom corner comes nearer the camera
        // than the middle of the bottom edge: the same place looking
        // straight down the courtyard shows the floor.
        {"banked", Vector4(-3.0f, 2.0f, 13.5f, 1.0f), 0.0f, 0.15f, kFloorEdge, true},
        {"unbanked", Vector4(-3.0f, 2.0f, 13.5f, 1.0f), 0.0f, 0.0f, kFloorEdge, false},
        // The level's own view and the framer's usual place show the floor.
        {"level view", Vector4(0.0f, 1.8f, 8.0f, 1.0f), 0.0f, 0.0f, kFloorEdge, false},
        {"framed", Vector4(0.0f, 1.82f, 9.8f, 1.0f), -0.045f, 0.0f, kFloorEdge, false},
        // A bottom edge level with the horizon or above it, a camera at
        // the ground and a level without a fourth wall are left alone.
        {"looking up", Vector4(0.0f, 1.8f, 15.0f, 1.0f), 0.5f, 0.0f, kFloorEdge, false},
        {"at the ground", Vector4(0.0f, 0.0f, 15.0f, 1.0f), 0.0f, 0.0f, kFloorEdge, false},
        {"no wall", Vector4(0.0f, 1.8f, 15.0f, 1.0f), 0.0f, 0.0f, std::numeric_limits<float>::max(), false},
    };
    for (const Case& c : cases) {
        Camera camera("Main Camera");
        camera.projection.Set(fov, 1136.0f / 640.0f, 0.1f, 200.0f);
        camera.position = c.position;
        camera.orientation = Looking(c.pitch, c.yaw);
        const Quaternion turned = camera.orientation;
        EXPECT_EQ(CameraManager::KeepFloorEdgeOutOfView(camera, c.floorEdge), c.moves) << c.name;
        // x, y and the view's turn stay; only z moves, and only forward.
        EXPECT_EQ(camera.position.x, c.position.x) << c.name;
        EXPECT_EQ(camera.position.y, c.position.y) << c.name;
        EXPECT_EQ(camera.orientation.x, turned.x) << c.name;
        EXPECT_EQ(camera.orientation.w, turned.w) << c.name;
        if (c.moves) {
            EXPECT_LT(camera.position.z, c.position.z) << c.name;
            EXPECT_NEAR(NearestGroundUnderTheView(camera), c.floorEdge, 1e-3f) << c.name;
            // The view the renderer draws is the moved one.
            TavMatrix expected;
            Camera::ComputeViewProjection(camera.position, camera.orientation, camera.projection, &expected);
            EXPECT_EQ(std::memcmp(&expected, &camera.viewProjection, sizeof expected), 0) << c.name;
        } else {
            EXPECT_EQ(camera.position.z, c.position.z) << c.name;
        }
    }
}

} // namespace
