/*
 * Checks how screen points become world rays, ground hits, picked objects and touched limbs, and
 * whether boxes lie in view, against a camera whose geometry can be worked out by hand. The first
 * two tests need only that camera; the fixture adds a physics scene and registers its camera as
 * the active one, because the casts and picks take a screen point but no camera. Boxes stand one
 * behind another on the view's centre line, so the ray through pixel (240, 160) meets them in
 * order of depth.
 */
#include "CameraUtilities.h"

#include "AI/CameraGameView.h"
#include "Camera/Camera.h"
#include "CameraManager.h"
#include "PhysXUtils.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "WorldFixtures.h"
#include "Interactions/InteractionCamera.h"
#include "Interactions/Interaction.h"
#include "Controllers/CameraControllerFramer.h"
#include "MarginBounds.h"

#include "platform/physics/Geometry.h"
#include "platform/physics/RigidActor.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

namespace pp = platform::physics;

namespace {

// The camera at (1, 2, 3) looking along -z, near 1, far 100, a horizontal
// field of view of 1 rad, aspect 1.5, on a 480 x 320 view.
void SetUpPickingCamera(Camera& camera)
{
    camera.viewportWidth = 480.0f;
    camera.viewportHeight = 320.0f;
    camera.projection.Set(1.0f, 1.5f, 1.0f, 100.0f);
    camera.position = Vector4(1.0f, 2.0f, 3.0f, 1.0f);
    // A half turn about y: it maps the view's own forward, +z, onto world -z and keeps up as it
    // is.
    camera.orientation = Quaternion(0.0f, 1.0f, 0.0f, 0.0f);
    camera.UpdateViewProjection();
}

void ExpectNear(const Vector4& v, float x, float y, float z, const char* what)
{
    EXPECT_NEAR(v.x, x, 1e-4f) << what;
    EXPECT_NEAR(v.y, y, 1e-4f) << what;
    EXPECT_NEAR(v.z, z, 1e-4f) << what;
}

TEST(CameraUtilitiesTest, ScreenRaysStartOnTheNearPlaneAndPointAwayFromTheEye)
{
    Camera camera("Main Camera");
    SetUpPickingCamera(camera);
    // On the near plane, 1 in front of the eye, the half width is tan(0.5) = 0.5463 and the half
    // height 0.5463 / 1.5 = 0.3642. Pixel (0, 0) is the top left, so its ray starts at (1 -
    // 0.5463, 2 + 0.3642, 3 - 1), and its direction is (-0.5463, 0.3642, -1) divided by the length
    // 1.1963.
    struct Case {
        float px, py;
        float origin[3];
        float direction[3];
    } cases[] = {
        {240, 160, {1, 2, 2}, {0, 0, -1}},
        {0, 0, {0.4537f, 2.3642f, 2}, {-0.4567f, 0.3044f, -0.8359f}},
        {480, 320, {1.5463f, 1.6358f, 2}, {0.4567f, -0.3044f, -0.8359f}},
    };
    for (const Case& c : cases) {
        CameraRay ray;
        ASSERT_TRUE(CameraUtilities::ScreenToWorldRay(&camera, c.px, c.py, &ray));
        ExpectNear(ray.origin, c.origin[0], c.origin[1], c.origin[2], "origin");
        EXPECT_NEAR(ray.origin.w, 1.0f, 1e-5f);
        ExpectNear(ray.direction, c.direction[0], c.direction[1], c.direction[2], "direction");
    }
    // A depth keeps the direction and moves the origin; depth 1 has none.
    CameraRay near, deep, far;
    ASSERT_TRUE(CameraUtilities::ScreenPointToWorldRay(&camera, Vector4(0, 0, 0, 0), &near));
    ASSERT_TRUE(CameraUtilities::ScreenPointToWorldRay(&camera, Vector4(0, 0, 0.9f, 0), &deep));
    // The call still succeeds at depth 1, so a caller has to look for the zero direction itself.
    ASSERT_TRUE(CameraUtilities::ScreenPointToWorldRay(&camera, Vector4(0, 0, 1.0f, 0), &far));
    ExpectNear(near.origin, 0.4537f, 2.3642f, 2.0f, "near origin");
    ExpectNear(deep.direction, near.direction.x, near.direction.y, near.direction.z, "deep direction");
    EXPECT_LT(deep.origin.z, near.origin.z);
    ExpectNear(far.direction, 0, 0, 0, "far direction");
}

TEST(CameraUtilitiesTest, PointsBehindTheCameraAreNotOnTheScreenAndNoCameraAnswersNothing)
{
    Camera camera("Main Camera");
    SetUpPickingCamera(camera);
    Vector4 pixels(-1, -1, -1, -1);
    ASSERT_TRUE(CameraUtilities::WorldToScreenPixels(&camera, Vector4(1, 2, -7, 1), 480, 320, &pixels));
    ExpectNear(pixels, 240, 160, 0, "ahead");
    Vector4 behind(-1, -1, -1, -1);
    // This point is on the view axis, 10 behind the eye. A plain perspective divide would put it
    // at the centre of the screen, just like the point 10 ahead, so the call has to refuse it and
    // leave the output alone.
    EXPECT_FALSE(CameraUtilities::WorldToScreenPixels(&camera, Vector4(1, 2, 13, 1), 480, 320, &behind));
    EXPECT_EQ(behind.x, -1.0f);

    // Without a camera every answer is "nothing".
    CameraManager::GetRegistry() = CameraManager::Registry();
    CameraRay ray;
    EXPECT_FALSE(CameraUtilities::ScreenToWorldRay(nullptr, 1, 1, &ray));
    EXPECT_FALSE(CameraUtilities::WorldToScreenPixels(nullptr, Vector4(0, 0, 0, 1), 480, 320, &pixels));
    Vector4 point(5, 5, 5, 5);
    // No camera is passed here, so the answer rests on the registry emptied above. Unlike
    // WorldToScreenPixels, a failed cast overwrites its output with zeros.
    EXPECT_FALSE(CameraUtilities::RaycastFromScreen(10, 10, &point));
    ExpectNear(point, 0, 0, 0, "cleared");
    EXPECT_EQ(CameraUtilities::PickObjectAtScreenPoint(Vector4(10, 10, 0, 0), nullptr, 0), nullptr);
    EXPECT_EQ(CameraUtilities::PickGrabPointAtScreenPoint(Vector4(10, 10, 0, 0), nullptr), nullptr);
    EXPECT_FALSE(CameraUtilities::IsTumboFullyInView(nullptr));
    EXPECT_FALSE(CameraUtilities::IsTumboFullyInView(&camera)); // no player character
    // Without a camera or a player nothing is known to be off screen either.
    EXPECT_FALSE(CameraUtilities::IsTumboOffScreen(nullptr));
    // In view and off screen both answer false here, so neither may be taken as the opposite of
    // the other.
    EXPECT_FALSE(CameraUtilities::IsTumboOffScreen(&camera));
}

class CameraPickingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PhysXUtils::Initialise();
        PhysXUtils::CreateScene();
        ASSERT_NE(PhysXUtils::GetScene(), nullptr);
        SetUpPickingCamera(camera);
        CameraManager::GetRegistry().activeCamera = &camera;
    }
    void TearDown() override
    {
        // The registry points at the fixture's own camera, which is destroyed after this, so the
        // pointer is dropped first.
        CameraManager::GetRegistry() = CameraManager::Registry();
        PhysXUtils::Shutdown();
    }

    // A box across the view's centre line at depth z.
    pp::RigidActor* AddBox(float z, bool dynamic, uint32_t word3, PhysicsActorRecord* record = nullptr)
    {
        pp::RigidActor* actor = PhysXUtils::CreateRigidActor(PhysXUtils::kGeometryBox, dynamic ? 1 : 0,
                                                             pp::Transform(pp::Vec3(1, 2, z)), 1.0f);
        // These are half extents: the box is 1 x 1 x 0.2 and its face towards the camera is at z +
        // 0.1, so a box at -6 is hit at -5.9.
        pp::Shape* shape =
            actor->createShape(pp::BoxGeometry{pp::Vec3(0.5f, 0.5f, 0.1f)}, *PhysXUtils::GetDefaultMaterial());
        pp::FilterData data;
        data.word3 = word3;
        shape->setQueryFilterData(data);
        shape->userData = &shapeData;
        // The pick gets from a hit actor to its record through this address, so the record has to
        // stay alive while casts run.
        actor->userData = record;
        PhysXUtils::GetScene()->addActor(*actor);
        if (record)
            record->actor = actor;
        return actor;
    }

    Camera camera{"Main Camera"};
    int shapeData = 0;
};

TEST_F(CameraPickingTest, GroundCastHitsOnlyStaticShapesWithTheGroundWord)
{
    AddBox(-2.0f, true, 0x20000);   // dynamic: not ground
    AddBox(-4.0f, false, 0x100000); // static, another word
    AddBox(-6.0f, false, 0x20000);  // the ground
    Vector4 point;
    ASSERT_TRUE(CameraUtilities::RaycastFromScreen(240, 160, &point));
    ExpectNear(point, 1, 2, -5.9f, "impact");
    EXPECT_EQ(point.w, 1.0f);
    ASSERT_TRUE(CameraUtilities::RaycastFromScreenFiltered(240, 160, &point, 0x100000));
    ExpectNear(point, 1, 2, -3.9f, "other word");
    // At the ground box, 9 from the eye, the corner ray is 0.5463 * 9 = 4.9 off the axis, far past
    // the box's half width of 0.5.
    EXPECT_FALSE(CameraUtilities::RaycastFromScreen(0, 0, &point));
    ExpectNear(point, 0, 0, 0, "miss");
}

TEST_F(CameraPickingTest, InteractionsAskTheMainCameraThroughItsView)
{
    AddBox(-6.0f, false, 0x20000);
    CameraGameView game;
    CameraUtilities::InteractionView view(game);
    Vector4 origin, direction, point, eye;
    ASSERT_TRUE(view.ScreenToWorldRay(0, 0, &origin, &direction));
    ExpectNear(origin, 0.4537f, 2.3642f, 2.0f, "origin");
    ASSERT_TRUE(view.RaycastFromScreen(240, 160, &point));
    ExpectNear(point, 1, 2, -5.9f, "ground");
    ASSERT_TRUE(view.GetPosition(&eye));
    ExpectNear(eye, 1, 2, 3, "eye");

    // A grab's frame target goes to the main camera's framer, owned by the
    // grab, and leaves it when the grab goes.
    struct Holder : Interaction {
        explicit Holder(const ExtendedTouchEvent& touch) : Interaction(touch) {}
        void Update(float) override {}
        CameraFrameTargetRecord record;
    };
    CameraControllerFramer* framer = CameraControllerFramer::Create();
    camera.AddController(framer);
    CameraManager::GetRegistry().framerController = framer;
    MarginBounds bounds;
    {
        ExtendedTouchEvent touch;
        Holder holder(touch);
        EXPECT_TRUE(holder.AddFrameTarget(view, &holder.record, &bounds));
        EXPECT_EQ(holder.record.interaction, &holder);
        EXPECT_EQ(holder.record.data, &bounds);
        EXPECT_EQ(framer->primaryTargets.GetCount(), 1u);
        // Removed while the record is still alive: it is a member of holder and goes with it at
        // the end of this block.
        EXPECT_TRUE(holder.RemoveFrameTarget(view, &holder.record));
        EXPECT_EQ(holder.record.interaction, nullptr);
        EXPECT_EQ(framer->primaryTargets.GetCount(), 0u);
    }
    camera.DestroyControllers();

    // The view was built while a camera was registered, so the failures below show that it looks
    // the camera up at each call and keeps none of its own.
    CameraManager::GetRegistry().activeCamera = nullptr;
    EXPECT_FALSE(view.ScreenToWorldRay(0, 0, &origin, &direction));
    EXPECT_FALSE(view.GetPosition(&eye));
}

TEST_F(CameraPickingTest, ObjectPickTakesTheNearestQualifyingActorAndSkipsUnflaggedOnesOnRequest)
{
    worldtest::TestEntity nearOwner, farOwner;
    PhysicsEntity nearEntity(&nearOwner), farEntity(&farOwner), ownerless(nullptr);
    PhysicsActorRecord nearRecord, farRecord, noOwner;
    nearRecord.entity = &nearEntity;
    farRecord.entity = &farEntity;
    farRecord.touchable = true;
    noOwner.entity = &ownerless;
    AddBox(-1.0f, true, 0x100000);             // no record
    AddBox(-3.0f, true, 0x100000, &nearRecord); // unflagged
    AddBox(-5.0f, false, 0x100000, &farRecord); // flagged, static
    AddBox(-7.0f, true, 0x20000, nullptr);     // another word

    CameraUtilities::PickHit hit;
    // Cleared so that the check on shapeData can pass only if the pick writes it.
    hit.shapeData = nullptr;
    // With 0 the touchable flag does not count. The box at -1 has no record and is passed over, so
    // the one at -3 answers, hit on its face at -2.9.
    EXPECT_EQ(CameraUtilities::PickObjectAtScreenPoint(Vector4(240, 160, 0, 0), &hit, 0), static_cast<Entity*>(&nearOwner));
    EXPECT_EQ(hit.actorRecord, &nearRecord);
    EXPECT_NEAR(hit.hitPosition.z, -2.9f, 1e-3f);
    EXPECT_EQ(hit.shapeData, &shapeData);
    EXPECT_EQ(CameraUtilities::PickObjectAtScreenPoint(Vector4(240, 160, 0, 0), &hit, 1), static_cast<Entity*>(&farOwner));
    EXPECT_EQ(hit.actorRecord, &farRecord);

    // The nearest qualifying hit without an owner answers none.
    AddBox(-0.5f, true, 0x100000, &noOwner);
    CameraUtilities::PickHit untouched;
    // The box at -0.5 has a record, so it ends the search instead of being passed over like the
    // recordless one at -1. No owner farther back is tried, and the output's record stays null.
    EXPECT_EQ(CameraUtilities::PickObjectAtScreenPoint(Vector4(240, 160, 0, 0), &untouched, 0), nullptr);
    EXPECT_EQ(untouched.actorRecord, nullptr);
}

TEST_F(CameraPickingTest, AnObjectInFrontOfACrowdIsPickedWhenTheRayMeetsMoreShapesThanItHasRoomFor)
{
    // More shapes behind the object than the pick keeps: the nearest still
    // come back, the object among them.
    worldtest::TestEntity owner;
    PhysicsEntity entity(&owner);
    PhysicsActorRecord record;
    record.entity = &entity;
    // The boxes are 0.2 deep and 0.3 apart, so they do not overlap, and without a record none of
    // them can be the answer.
    for (int32_t i = 0; i < CameraUtilities::kObjectPickHits + 8; ++i)
        AddBox(-3.0f - 0.3f * static_cast<float>(i), true, 0x100000);
    AddBox(-1.5f, true, 0x100000, &record);

    CameraUtilities::PickHit hit;
    EXPECT_EQ(CameraUtilities::PickObjectAtScreenPoint(Vector4(240, 160, 0, 0), &hit, 0), static_cast<Entity*>(&owner));
    EXPECT_EQ(hit.actorRecord, &record);
}

TEST_F(CameraPickingTest, LimbPickPrefersTheHeadOnPartAndNamesTheHeadSpots)
{
    // Limbs 0 and 1 are searched from part 2, the others from part 1; the
    // head is limb 2.
    pp::RigidActor* skipped = AddBox(-1.0f, true, 0);
    // Limb 0's box stands in front of the head, but it is part 1 of a limb searched from part 2,
    // so the head behind it has to win.
    pp::RigidActor* head = AddBox(-1.2f, true, 0);
    std::vector<pp::RigidActor*> legParts = {nullptr, skipped};
    std::vector<pp::RigidActor*> headParts = {nullptr, head};
    const CameraUtilities::LimbParts limbs[] = {{legParts}, {{}}, {headParts}};
    CameraRay ray;
    ASSERT_TRUE(CameraUtilities::ScreenToWorldRay(&camera, 240, 160, &ray));
    const Vector4 bone(1.0f, 2.0f, -0.7f, 1.0f);
    const Quaternion identity;
    CameraUtilities::TouchedLimb touched;
    ASSERT_TRUE(CameraUtilities::GetTouchedLimb(ray, Vector4(1, 2, -1, 1), limbs, &bone, &identity, &touched));
    EXPECT_EQ(touched.limbIndex, 2);
    EXPECT_EQ(touched.partIndex, 1);
    EXPECT_EQ(touched.headSpot, 8);
    // Away from the character's sphere nothing is searched.
    EXPECT_FALSE(CameraUtilities::GetTouchedLimb(ray, Vector4(10, 2, -1, 1), limbs, &bone, &identity, &touched));
    EXPECT_EQ(touched.limbIndex, -1);
    EXPECT_EQ(touched.distance, FLT_MAX);

    // The head spots around the face point, whose local x is world -z here.
    const Quaternion turned(0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f));
    const Vector4 p(0.0f, 1.5f, 0.0f, 1.0f);
    // Under this quarter turn about y, a hit at z = -0.12 lies 0.12 along local +x and gives spot
    // 6, and one at z = 0.12 lies along local -x and gives 7. The hit at x = 0.05 has no local x
    // offset and gives 8; the one 0.3 above the point belongs to no spot.
    struct Case {
        Vector4 hit;
        int32_t spot;
    } cases[] = {
        {Vector4(0.05f, 1.5f, 0.0f, 1), 8},
        {Vector4(0.0f, 1.5f, -0.12f, 1), 6},
        {Vector4(0.0f, 1.5f, 0.12f, 1), 7},
        {Vector4(0.0f, 1.8f, 0.0f, 1), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CameraUtilities::ClassifyHeadSpot(c.hit, p, turned), c.spot) << c.hit.x << "," << c.hit.z;
}

TEST_F(CameraPickingTest, CharacterBoundsCoverEveryPartAndABodyWithoutLimbsIsTheEmptyBox)
{
    Aabb box;
    // With no limbs the box stays inverted, min at FLT_MAX and max at -FLT_MAX, so that the first
    // real part would replace both ends. The view test has to refuse such a box.
    CameraUtilities::GetCharacterBounds({}, &box);
    EXPECT_EQ(box.min.x, FLT_MAX);
    EXPECT_EQ(box.max.y, -FLT_MAX);
    EXPECT_FALSE(CameraUtilities::IsBoxFullyInView(&camera, box));

    pp::RigidActor* a = AddBox(-10.0f, true, 0);
    pp::RigidActor* b = AddBox(-12.0f, true, 0);
    // The null in the middle has to be passed over without ending the walk, or b would be missing
    // from the box.
    std::vector<pp::RigidActor*> parts = {a, nullptr, b};
    const CameraUtilities::LimbParts limbs[] = {{parts}};
    CameraUtilities::GetCharacterBounds(limbs, &box);
    ExpectNear(box.min, 0.5f, 1.5f, -12.1f, "min");
    ExpectNear(box.max, 1.5f, 2.5f, -9.9f, "max");
    EXPECT_EQ(box.min.w, 0.0f);
    EXPECT_TRUE(CameraUtilities::IsBoxFullyInView(&camera, box));
}

} // namespace
