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

} // namespace
