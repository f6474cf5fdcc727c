#include "CameraManager.h"
#include "GameWorldSpec.h"

#include "Camera/AI/CameraFsm.h"
#include "Camera/AI/CameraFsmState.h"
#include "Camera/Camera.h"
#include "Camera/CameraController.h"
#include "GameFlags.h"
#include "StandInRecord.h"

#include <gtest/gtest.h>

#include <cmath>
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

} // namespace
