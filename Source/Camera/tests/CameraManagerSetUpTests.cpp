/*
 * Checks the camera manager's life from Initialise to Deinitialise: the view it opens on, what it
 * registers, how focusing and the eye functions act on the main camera, and what is left after
 * tear-down. The fixture builds the manager over a fake game, and some tests tear it down, change
 * that game and build again. The registry is shared state, so tests read it to see what the
 * manager created or dropped. The last test uses no manager and exercises the view checks on a
 * camera of its own.
 */
#include "AI/CameraFsmStates.h"
#include "CameraViewCheck.h"
#include "Controllers/CameraControllerBank.h"
#include "Controllers/CameraControllerBoundsClamp.h"
#include "MainCameraFixture.h"
#include "TavHashId.h"

#include <cmath>

namespace {

using M = MainCameraFsm::State;

// The cast is valid only because kObjectFocus is the index under which the machine keeps its
// object focus state.
CameraFsmStateObjectFocus& FocusState(CameraFsm& fsm)
{
    return static_cast<CameraFsmStateObjectFocus&>(*fsm.GetState(M::kObjectFocus));
}

TEST_F(MainCameraTest, TheMainCameraOpensOnTheDefaultViewAtTheEntryXLookingAlongMinusZ)
{
    Camera& camera = MainCamera();
    EXPECT_STREQ(camera.GetName(), "Main Camera");
    EXPECT_EQ(CameraManager::GetActiveCamera(), &camera);
    EXPECT_EQ(CameraManager::GetCameraList().GetHead()->item, &camera);
    // Node (3, 2, 12), field of view 50 degrees; x from "EntryPos".
    EXPECT_EQ(camera.position.x, 1.5f);
    EXPECT_EQ(camera.position.y, 2.0f);
    EXPECT_EQ(camera.position.z, 12.0f);
    // The projection stores radians: 50 degrees is about 0.8727.
    EXPECT_NEAR(camera.projection.fieldOfView, 50.0f * 3.1415927f / 180.0f, 1e-6f);
    EXPECT_EQ(camera.projection.nearDistance, 0.5f);
    EXPECT_EQ(camera.projection.farDistance, 200.0f);
    Vector4 forward;
    RotateForwardByQuaternion(camera.orientation, &forward);
    EXPECT_NEAR(forward.z, -1.0f, 1e-6f);
    EXPECT_NEAR(forward.x, 0.0f, 1e-6f);
    // The controllers in order, all inactive, the framer's settings.
    const char* names[] = {"Pan", "Framer", "BoundsClamp", "Bank"};
    int i = 0;
    // The bound on i keeps the index inside the four names, which serve only to label a failure.
    for (auto* node = camera.controllers.GetHead(); node && i < 4; node = node->next, ++i) {
        if (i == 0)
        {
            // The registry's pan controller and the first one in the camera's list must be the
            // same object, not two equal ones.
            EXPECT_EQ(node->item, CameraManager::GetRegistry().panController);
        }
        EXPECT_FALSE(node->item->IsActive()) << names[i];
    }
    EXPECT_EQ(Framer().fieldOfViewFraction, 0.95f);
    EXPECT_EQ(Framer().acceleration, 3.0f);
    EXPECT_EQ(Framer().maxSpeed, 5.0f);
    EXPECT_NE(CameraManager::GetRegistry().visibilityCheck, nullptr);
    EXPECT_NE(CameraManager::GetRegistry().fieldOfViewCheck, nullptr);
}

TEST_F(MainCameraTest, TheLevelBoxIsTheNewestFrameTargetUntilAStateRegistersOne)
{
    const CameraFrameTarget* level = CameraManager::GetRegistry().managerFrameTarget;
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(CameraManager::GetNewestFrameTarget(), level);
    Aabb expected;
    // The far z depends on the camera's view, so it is compared with what this function computes,
    // while the other limits are compared with the plain numbers passed in.
    CameraManager::GetFrameBounds(MainCamera(), 2.0f, 3.2f, 12.0f, &expected);
    EXPECT_EQ(level->box.min.y, 2.0f);
    EXPECT_NEAR(level->box.max.y, 3.2f, 1e-6f);
    EXPECT_EQ(level->box.min.z, 12.0f);
    EXPECT_EQ(level->box.max.z, expected.max.z);
    // Interaction 3 registers its own copy while current.
    Step(2);
    DynamicObject* crate = game.Add("Crate", Vector4(0, 0, 0, 1));
    HoldInteraction* hold = Hold(nullptr, crate);
    Step();
    ASSERT_EQ(CurrentIndex(), M::kInteractionObject);
    const CameraFrameTarget* newest = CameraManager::GetNewestFrameTarget();
    // A different object with the same min x: the state registers its own copy, so it can change
    // its box without touching the level's.
    EXPECT_NE(newest, level);
    EXPECT_EQ(newest->box.min.x, level->box.min.x);
    Release(hold);
    Step();
    // Once the hold is released the state's target is withdrawn, and the level box is the newest
    // again.
    EXPECT_EQ(CameraManager::GetNewestFrameTarget(), level);
}

TEST_F(MainCameraTest, DeinitialiseEmptiesTheRegistryAndAgainIsHarmless)
{
    Step(3);
    CameraFrameTarget stray;
    CameraFrameTargetLink strayLink;
    strayLink.target = &stray;
    // The manager did not create this link, yet Deinitialise must unregister it too; otherwise the
    // list would keep pointing at a local variable after the test ends.
    CameraFrameTargetLink::Register(&strayLink);
    CameraManager::Deinitialise();
    const CameraManager::Registry& registry = CameraManager::GetRegistry();
    EXPECT_EQ(registry.activeCamera, nullptr);
    EXPECT_EQ(registry.mainCamera, nullptr);
    EXPECT_EQ(registry.managerFrameTarget, nullptr);
    EXPECT_EQ(registry.managerFrameTargetLink, nullptr);
    EXPECT_EQ(registry.framerController, nullptr);
    EXPECT_EQ(registry.panController, nullptr);
    EXPECT_EQ(registry.visibilityCheck, nullptr);
    EXPECT_TRUE(CameraManager::GetCameraList().IsEmpty());
    EXPECT_TRUE(CameraFrameTargetLink::GetRegisteredLinks().IsEmpty());
    EXPECT_FALSE(strayLink.IsRegistered());
    // Nothing is asserted from here on: with an empty registry these calls must simply return, and
    // a crash would be the failure.
    CameraManager::Deinitialise();
    CameraManager::SetMainState(0);
    CameraManager::Update(kFrame);
}

TEST_F(MainCameraTest, SetMainStateIgnoresAnIndexTheMachineDoesNotHave)
{
    Step(2);
    ASSERT_EQ(CurrentIndex(), M::kFrame);
    // Indices too large and below zero are both tried, with a frame after each so that a change
    // put off until the next update would show.
    for (int32_t index : {14, 100, -1}) {
        CameraManager::SetMainState(index);
        Step();
        EXPECT_EQ(CurrentIndex(), M::kFrame) << index;
    }
}

TEST_F(MainCameraTest, FocusingAgainWhileObjectFocusIsCurrentKeepsTheNewObject)
{
    Step(2);
    DynamicObject* first = game.Add("Tree", Vector4(-2, 0, 0, 1));
    DynamicObject* second = game.Add("Tree", Vector4(2, 0, 0, 1));
    CameraManager::FocusOnObject(first);
    Step();
    ASSERT_EQ(CurrentIndex(), M::kObjectFocus);
    EXPECT_EQ(FocusState(Main()).focusObject, first);
    // The state is asked for again while it is current. If leaving it for the first tree cleared
    // the object after the second had been stored, the new focus would be lost; the tracked x of 2
    // shows that the bounds moved along as well.
    CameraManager::FocusOnObject(second);
    Step();
    EXPECT_EQ(CurrentIndex(), M::kObjectFocus);
    EXPECT_EQ(FocusState(Main()).focusObject, second);
    EXPECT_EQ(FocusState(Main()).focusBounds.trackedPoint.x, 2.0f);
}

TEST_F(MainCameraTest, FocusOnObjectByIdFindsTheLabelledObjectOrChangesNothing)
{
    Step(2);
    DynamicObject* bench = game.Add("Workbench", Vector4(4, 0, 1, 1));
    game.labelHashes = {TavHashId("Workbench").GetId()};
    const uint32_t unknown = TavHashId("NoSuchThing").GetId();
    // An id that matches no label and a null pointer are both ignored, so the machine is still in
    // kFrame one frame later.
    CameraManager::FocusOnObjectById(&unknown);
    CameraManager::FocusOnObjectById(nullptr);
    Step();
    EXPECT_EQ(CurrentIndex(), M::kFrame);
    const uint32_t known = TavHashId("Workbench").GetId();
    CameraManager::FocusOnObjectById(&known);
    Step();
    EXPECT_EQ(CurrentIndex(), M::kObjectFocus);
    EXPECT_EQ(FocusState(Main()).focusObject, bench);
}

TEST_F(MainCameraTest, ObjectFocusFinishesAfterItsObjectIsRemovedWithoutStoppingTheCamera)
{
    Step(2);
    DynamicObject* tree = game.Add("Tree", Vector4(-2, 0, 0, 1));
    CameraManager::FocusOnObject(tree);
    Step();
    ASSERT_EQ(CurrentIndex(), M::kObjectFocus);
    MainCamera().velocity = Vector4(0.5f, 0, 0, 0);
    // The state lets go of the object at once, before any update, so no frame runs with a pointer
    // to something already removed.
    CameraManager::NotifyObjectRemoved(tree);
    EXPECT_EQ(FocusState(Main()).focusObject, nullptr);
    // The next update finishes it (to Pause); the velocity stays.
    MainCamera().velocity = Vector4(0.5f, 0, 0, 0);
    const float before = MainCamera().velocity.x;
    // Only the state machine is updated, not the whole camera, so any change in velocity would be
    // the states' own doing.
    Main().Update(kFrame);
    Main().Update(kFrame);
    EXPECT_EQ(CurrentIndex(), M::kPause);
    EXPECT_EQ(MainCamera().velocity.x, before);
}

TEST_F(MainCameraTest, TheEyeAndTheFramingBoxCornerAreTheMainCamerasAndTheSnapOptionIsTheFramers)
{
    float eye[4];
    CameraManager::GetEye(eye);
    EXPECT_EQ(eye[0], 1.5f);
    EXPECT_EQ(eye[2], 12.0f);
    const float moved[4] = {4.0f, 3.0f, 9.0f, 1.0f};
    // Values far from the opening view are used, so the position read back can only come from this
    // call.
    CameraManager::SetEye(moved);
    EXPECT_EQ(MainCamera().position.x, 4.0f);
    float corner[3];
    // Fills three floats with the lower corner of the level box, which is separate from the eye:
    // the eye has just moved to z = 9, while the corner stays at 12.
    CameraManager::GetFramingBoxLower(corner);
    EXPECT_EQ(corner[1], CameraManager::GetRegistry().managerFrameTarget->box.min.y);
    EXPECT_EQ(corner[2], 12.0f);
    CameraManager::SetStateMachineFlag(true);
    EXPECT_EQ(Framer().snapToTarget, 1);
    CameraManager::SetStateMachineFlag(false);
    EXPECT_EQ(Framer().snapToTarget, 0);
}

// From the level box's lower corner, looking straight along -z, a body on
// the floor is in view from head to feet only beyond the nearest framed
// floor; a wider screen (a narrower vertical angle) puts that floor
// farther off; without a main camera there is none.
TEST_F(MainCameraTest, TheNearestFramedFloorIsWhereTheFloorComesIntoTheViewFromTheBoxCorner)
{
    Camera& camera = MainCamera();
    const Aabb& level = CameraManager::GetRegistry().managerFrameTarget->box;
    // The eye goes to the box's lower corner, the point from which the function under test
    // measures. It is 2 above the floor at z = 12.
    camera.position = Vector4(0.0f, level.min.y, level.min.z, 1.0f);
    // Makes a body one unit tall and 0.2 deep, standing on the floor at y = 0 and centred on the
    // given z.
    const auto feet = [](float z) {
        Aabb box;
        box.min = Vector4(-0.2f, 0.0f, z - 0.1f, 0.0f);
        box.max = Vector4(0.2f, 1.0f, z + 0.1f, 0.0f);
        return box;
    };
    struct Case {
        float aspect;
    };
    float previous = 0.0f;
    // Aspects go from narrow to wide, so each floor must lie farther off than the last. By
    // geometry, at 1.5 the half angle's tangent is about 0.466 / 1.5 = 0.311, and an eye 2 above
    // the floor meets it about 6.4 away, near z = 5.6.
    for (const Case c : {Case{4.0f / 3.0f}, Case{1.5f}, Case{1136.0f / 640.0f}}) {
        camera.projection.SetAspectRatio(c.aspect);
        float z = 0.0f;
        ASSERT_TRUE(CameraManager::GetNearestFramedFloorZ(&z)) << c.aspect;
        EXPECT_LT(z, level.min.z) << c.aspect;
        // Moving the body by 0.2 when it is only 0.1 deep on either side of its centre leaves a
        // gap of 0.1 to the limit, so rounding cannot decide either check.
        EXPECT_EQ(camera.TestBoxInView(feet(z - 0.2f)), Frustum::kInside) << c.aspect;
        EXPECT_NE(camera.TestBoxInView(feet(z + 0.2f)), Frustum::kInside) << c.aspect;
        // Zero marks the first pass, which has nothing to be compared with.
        if (previous != 0.0f) {
            EXPECT_LT(z, previous) << c.aspect;
        }
        previous = z;
    }
    CameraManager::Deinitialise();
    // An arbitrary value that must come back unchanged: on failure the function returns false and
    // leaves the output alone.
    float z = 7.0f;
    EXPECT_FALSE(CameraManager::GetNearestFramedFloorZ(&z));
    EXPECT_EQ(z, 7.0f);
    Build();
}

TEST_F(MainCameraTest, InitialisingAgainReplacesTheMainCameraKeepingItsView)
{
    Step(2);
    // Moved away from the default view, so the position found after the second Initialise can only
    // have been carried over from the old camera.
    MainCamera().position = Vector4(-1.0f, 2.5f, 14.0f, 1.0f);
    CameraManager::Initialise(game);
    // One camera and one link, not two: the earlier ones were removed and not merely joined by new
    // ones.
    EXPECT_EQ(CameraManager::GetCameraList().GetCount(), 1u);
    EXPECT_EQ(CameraFrameTargetLink::GetRegisteredLinks().GetCount(), 1u);
    EXPECT_EQ(CameraManager::GetActiveCamera(), &MainCamera());
    EXPECT_EQ(MainCamera().position.x, -1.0f);
    EXPECT_EQ(MainCamera().position.z, 14.0f);
    Step(2);
    EXPECT_EQ(CurrentIndex(), M::kFrame);
}

TEST_F(MainCameraTest, WithoutALoadedEnvironmentTheCameraOpensOnAFixedView)
{
    // The old camera has to go first, because initialising over an existing one would keep its
    // view and hide the fixed one.
    CameraManager::Deinitialise();
    game.environment = false;
    game.hasNode = false;
    Build();
    EXPECT_EQ(MainCamera().position.x, 1.5f);
    // A height of 1.8 and a z of 8 differ from the node's 2 and 12, which tells the fixed view
    // apart from the loaded one.
    EXPECT_EQ(MainCamera().position.y, 1.8f);
    EXPECT_EQ(MainCamera().position.z, 8.0f);
    EXPECT_NEAR(MainCamera().projection.fieldOfView, 50.0f * 3.1415927f / 180.0f, 1e-6f);
    Step(2);
    EXPECT_EQ(CurrentIndex(), M::kFrame);
}

using MainCameraDeathTest = MainCameraTest;

TEST_F(MainCameraDeathTest, AnEnvironmentWithoutTheDefaultViewStopsInitialiseNamingNodeAndFile)
{
    // In this style the test runs again in a fresh child process, and the failing Initialise ends
    // only that child. This process still has no camera afterwards, so Build restores one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CameraManager::Deinitialise();
    game.hasNode = false;
    EXPECT_DEATH(CameraManager::Initialise(game),
                 "Media/Environment/Courtyard/Courtyard_ENV.t3d has no node CAM_DEFAULTVIEW");
    game.hasNode = true;
    Build();
}

TEST(CharacterVisibilityCheckTest, TestsOnlyTheVerticalLimitsAndTheEqualityCheckOnlyZero)
{
    FakeCameraGameView game;
    Camera camera("Main Camera");
    camera.viewportWidth = 1500.0f;
    camera.viewportHeight = 1000.0f;
    camera.projection.Set(1.0f, 1.5f, 1.0f, 100.0f);
    // At y = 0.6 the eye is level with the middle of a character 1.2 m tall, so the room needed
    // above and below is about equal.
    camera.position = Vector4(0, 0.6f, 10, 1);
    camera.orientation = Quaternion(0, 1, 0, 0);
    CharacterVisibilityCheck check(&camera, &game);
    check.Snapshot();
    // 1.2 m tall at 10 m: fits in 20 degrees of vertical... of horizontal
    // field of view 30 (vertical 20), not in 6 (vertical 4).
    EXPECT_TRUE(check.Test(30.0f));
    // Half the height, 0.6 m seen from about 10 m, takes some 3.5 degrees each way, or 7 in all; a
    // horizontal 6 at aspect 1.5 gives only 4.
    EXPECT_FALSE(check.Test(6.0f));
    // Far off to the side still fits: width is not tested.
    game.characterBox = Aabb{Vector4(40, 0, -0.3f, 0), Vector4(41, 1.2f, 0.3f, 0)};
    // Test works from the stored snapshot, so it is taken again after the box has moved.
    check.Snapshot();
    EXPECT_TRUE(check.Test(30.0f));
    check.Reset();
    // The angle that has just passed now fails, because Reset discards the snapshot and without
    // one the answer is false.
    EXPECT_FALSE(check.Test(30.0f));
    FieldOfViewEqualityCheck equality(&camera);
    EXPECT_TRUE(equality.Test(0.0f));
    EXPECT_FALSE(equality.Test(30.0f));
    const float nan = std::nanf("");
    // NaN equals nothing, zero included, so it must be refused like any other angle that is not
    // zero.
    EXPECT_FALSE(equality.Test(nan));
}

} // namespace
