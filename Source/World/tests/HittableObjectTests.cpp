// The hittable component: its box in the actor's frame, the hit direction,
// the marker bit, the motion record, the last hit and the object spec's
// switches.

#include "DynamicObject/HittableObject.h"

#include "DynamicObject/DynamicObject.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "TestObjects.h"

#include "TavFile.h"
#include "TavJSON.h"
#include "TempDir.h"

#include "platform/physics/Geometry.h"
#include "platform/physics/RecordingPhysics.h"
#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Shape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace pp = platform::physics;

namespace {

// Pins down what HittableObject works out from a physics body: a box around its shapes, a
// horizontal direction, one bit in the shapes' filter words, acceleration from two velocity
// samples, and a hit point that travels with the body. The fixture supplies a bare body on a
// recording physics, with no owner object, and the tests that need the body attach it through
// SetActor. The last two tests leave the fixture: one loads the HITTABLE_DATA block alone, the
// other builds whole objects from a spec on a temporary resource directory.
class HittableBody : public ::testing::Test {
protected:
    void SetUp() override
    {
        material = physics.createMaterial(1.0f, 1.0f, 0.0f);
        body = physics.createRigidDynamic(pp::Transform());
    }
    // Runs after the test's own locals are gone, so no HittableObject outlives the body it points
    // to, and before the physics member is destroyed.
    void TearDown() override { body->release(); }

    pp::RecordingPhysics physics;
    pp::Material* material = nullptr;
    pp::RigidDynamic* body = nullptr;
};

TEST_F(HittableBody, TheLocalBoxHoldsTheOriginAndEveryShapesCorners)
{
    HittableObject hittable(nullptr, nullptr);
    hittable.SetActor(body);
    EXPECT_EQ(hittable.GetCachedLocalHalfExtents().x, 0.0f) << "no shapes: zero";
    body->createShape(pp::SphereGeometry{0.2f}, *material, pp::Transform(pp::Vec3{1.0f, 0.0f, 0.0f}));
    // The same body is set again so that it is measured with its new shape before the cached
    // extents are read.
    hittable.SetActor(body);
    const QMP::Vector3 half = hittable.GetCachedLocalHalfExtents();
    // The sphere alone spans 0.8 to 1.2 in x, but the box must also hold the origin, so it runs
    // from 0 to 1.2 and its half is 0.6. In y and z the radius decides.
    EXPECT_NEAR(half.x, 0.6f, 1e-6f);
    EXPECT_NEAR(half.y, 0.2f, 1e-6f);
    EXPECT_NEAR(half.z, 0.2f, 1e-6f);
    EXPECT_EQ(half.w, 0.0f);
    // A box turned 90 degrees about y swaps its x and z extents.
    const float s = std::sqrt(0.5f);
    body->createShape(pp::BoxGeometry{pp::Vec3{0.1f, 0.1f, 2.0f}}, *material,
                      pp::Transform(pp::Vec3{0.0f, 0.0f, 0.0f}, pp::Quat{0.0f, s, 0.0f, s}));
    // SetActor has not been called since the box was added, so this getter has to take in the new
    // shape itself. The box's 2.0 now lies along x and covers the sphere's 1.2; in z the box
    // reaches just 0.1, so the sphere's 0.2 decides.
    EXPECT_NEAR(hittable.GetLocalHalfExtents().x, 2.0f, 1e-5f);
    EXPECT_NEAR(hittable.GetLocalHalfExtents().z, 0.2f, 1e-5f);
}

TEST_F(HittableBody, TheHorizontalHitDirection)
{
    HittableObject hittable(nullptr, nullptr); // its target point is the origin
    // The direction is a minus b with y dropped, scaled to length 1: (4, 5) - (1, 1) = (3, 4),
    // length 5, gives (0.6, 0.8). Points that differ just in height have no horizontal direction,
    // and the answer must be zero, not a division by a zero length.
    const struct {
        QMP::Vector3 a, b;
        float x, z;
    } cases[] = {
        {{0.0f, 5.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f},
        {{4.0f, 9.0f, 5.0f}, {1.0f, 2.0f, 1.0f}, 0.6f, 0.8f},
        {{1.0f, 0.0f, 1.0f}, {1.0f, -3.0f, 1.0f}, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        const QMP::Vector3 d = hittable.GetHorizontalHitDirection(0, c.a, c.b);
        EXPECT_NEAR(d.x, c.x, 1e-6f);
        EXPECT_EQ(d.y, 0.0f);
        EXPECT_NEAR(d.z, c.z, 1e-6f);
    }
}

TEST_F(HittableBody, TheMarkerOnThenOffLeavesEveryOtherBitAsItWas)
{
    const uint32_t marker = HittableObject::kHittableMarker;
    ASSERT_EQ(marker, 1u << 23);
    pp::Shape* a = body->createShape(pp::SphereGeometry{0.2f}, *material);
    pp::Shape* b = body->createShape(pp::SphereGeometry{0.2f}, *material);
    // queryA has every bit of word3 set except the marker, so a write that disturbs a neighbour
    // shows. simulationB starts with the marker already set: switching off clears the bit and does
    // not bring back the earlier state, so 0x800010 ends as 0x10.
    const pp::FilterData queryA{1, 2, 3, 0xFF7FFFFFu}, simulationA{4, 5, 6, 0x00100001u};
    const pp::FilterData queryB{7, 8, 9, 0x12345678u & ~marker}, simulationB{0, 0, 0, marker | 0x10u};
    a->setQueryFilterData(queryA);
    a->setSimulationFilterData(simulationA);
    b->setQueryFilterData(queryB);
    b->setSimulationFilterData(simulationB);
    HittableObject hittable(nullptr, nullptr);
    hittable.SetActor(body);
    hittable.SetHittableMarker(true);
    for (pp::Shape* shape : {a, b}) {
        EXPECT_TRUE(shape->queryFilterData().word3 & marker);
        EXPECT_TRUE(shape->simulationFilterData().word3 & marker);
    }
    hittable.SetHittableMarker(false);
    EXPECT_EQ(a->queryFilterData(), queryA);
    EXPECT_EQ(a->simulationFilterData(), simulationA);
    EXPECT_EQ(b->queryFilterData(), queryB);
    EXPECT_EQ(b->simulationFilterData().word3, 0x10u);
    EXPECT_EQ(b->simulationFilterData().word0, 0u);
}

TEST_F(HittableBody, MotionAndTheLastHitFollowTheBody)
{
    HittableObject hittable(nullptr, nullptr);
    hittable.SetActor(body);
    body->setLinearVelocity(pp::Vec3{1.0f, 0.0f, 0.0f});
    // Takes the present velocity as the starting sample. The update below then gives (2 - 1) / 0.5
    // = 2 in x and (-1 - 0) / 0.5 = -2 in y.
    hittable.ResetMotion();
    EXPECT_EQ(hittable.GetAcceleration().x, 0.0f);
    body->setLinearVelocity(pp::Vec3{2.0f, -1.0f, 0.0f});
    hittable.UpdateMotion(0.5f);
    EXPECT_FLOAT_EQ(hittable.GetAcceleration().x, 2.0f);
    EXPECT_FLOAT_EQ(hittable.GetAcceleration().y, -2.0f);

    QMP::Vector3 point(9.0f, 9.0f, 9.0f, 9.0f);
    hittable.GetHitPoint(&point);
    EXPECT_EQ(point.x, 9.0f) << "no hit yet: unchanged";
    PhysicsActorRecord record;
    record.actor = body;
    body->setGlobalPose(pp::Transform(pp::Vec3{1.0f, 0.0f, 0.0f}));
    int hitter = 0;
    // The point has to be kept relative to the body: (1.5, 2, 0) less the body's (1, 0, 0) is
    // (0.5, 2, 0). The quarter turn below makes that (-2, 0.5, 0), and the new position adds 3 in
    // z.
    hittable.RecordHit(&record, &hitter, QMP::Vector3(0.0f, 1.0f, 0.0f), QMP::Vector3(1.5f, 2.0f, 0.0f));
    EXPECT_EQ(hittable.GetHitter(), &hitter);
    // The body turns 90 degrees about z and moves: the point goes with it.
    const float s = std::sqrt(0.5f);
    body->setGlobalPose(pp::Transform(pp::Vec3{0.0f, 0.0f, 3.0f}, pp::Quat{0.0f, 0.0f, s, s}));
    hittable.GetHitPoint(&point);
    EXPECT_NEAR(point.x, -2.0f, 1e-5f);
    EXPECT_NEAR(point.y, 0.5f, 1e-5f);
    EXPECT_NEAR(point.z, 3.0f, 1e-5f);
    EXPECT_EQ(point.w, 1.0f);
}

TEST(HittableData, TheSwitchesDefaultToTrueAndReadOnlyBooleans)
{
    // A number is not taken for a boolean: 0 leaves IsHittable at true, while the false beside it
    // in the same block is still read.
    const struct {
        const char* json;
        bool hittable, angers;
    } cases[] = {
        {"{}", true, true},
        {R"({"HITTABLE_DATA": {}})", true, true},
        {R"({"HITTABLE_DATA": {"IsHittable": false}})", false, true},
        {R"({"HITTABLE_DATA": {"IsHittable": 0, "CollisionAngersTumbo": false}})", true, false},
    };
    for (const auto& c : cases) {
        TavJSON document;
        ASSERT_EQ(document.Parse(c.json, std::strlen(c.json)), 1);
        // Starts as null because the first case has no block at all, and Load has to answer that
        // with both defaults.
        const TavJSONValue* block = nullptr;
        TavJSON::GetObjectByName(document.GetRoot(), &block, "HITTABLE_DATA");
        const HittableData data = HittableData::Load(block);
        EXPECT_EQ(data.isHittable, c.hittable) << c.json;
        EXPECT_EQ(data.collisionAngersTumbo, c.angers) << c.json;
    }
}

TEST(HittableObjects, EveryObjectWithABodyGetsOneOnItsRootActor)
{
    tavtest::TempDir temp;
    TavFile::SetResourceDirectory(temp.Str().c_str());
    TavFile::InitialiseFileSystem();
    {
        // The inner block destroys the objects before the file system they were made on is shut
        // down.
        worldtest::TestObjects objects(temp.Path());
        worldtest::TestSpec spec;
        spec.name = "ST_Calm";
        // Joined on behind other members of the spec's JSON, hence the leading comma.
        spec.extra = R"(, "HITTABLE_DATA": {"CollisionAngersTumbo": false})";
        DynamicObject* object = objects.Add(spec);
        HittableObject* hittable = object->GetHittableObject();
        ASSERT_NE(hittable, nullptr);
        EXPECT_EQ(hittable->GetActor(), object->GetPhysics()->GetRootActor());
        EXPECT_EQ(hittable->GetOwnerActor(), object->GetPhysics()->GetRootActor());
        EXPECT_EQ(hittable->GetOwner(), object);
        ASSERT_NE(hittable->GetData(), nullptr);
        EXPECT_TRUE(hittable->GetData()->isHittable);
        EXPECT_FALSE(hittable->GetData()->collisionAngersTumbo);
        worldtest::TestSpec bodiless;
        bodiless.name = "ST_Ghost";
        // Without a body there is no root actor to attach to, so the getter must give null.
        bodiless.body = false;
        EXPECT_EQ(objects.Add(bodiless)->GetHittableObject(), nullptr);
    }
    TavFile::ShutdownFileSystem();
}

} // namespace
