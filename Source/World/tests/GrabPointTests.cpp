// Custom grab points, the grabbable component and the hammerspace data.

#include "DynamicObject/CustomGrabPoint.h"
#include "DynamicObject/GrabbableObject.h"
#include "DynamicObject/HammerspaceData.h"

#include "DynamicObject/DynamicObject.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "TestObjects.h"

#include "TavFile.h"
#include "TavJSON.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace {

class GrabPoints : public ::testing::Test {
protected:
    void SetUp() override
    {
        TavFile::SetResourceDirectory(m_temp.Str().c_str());
        TavFile::InitialiseFileSystem();
        m_objects = std::make_unique<worldtest::TestObjects>(m_temp.Path());
    }
    void TearDown() override
    {
        // The objects go first, because they own the grab points counted on the next line. The
        // manager's list is global, so a point left behind would turn up in the next test's
        // searches.
        m_objects.reset();
        EXPECT_EQ(CustomGrabPointManager::GetCount(), 0) << "deleted objects leave no grab point";
        TavFile::ShutdownFileSystem();
    }

    // An object whose one shape ("body") carries a grab sphere of the radius
    // 0.1 m above its centre, at (x, 0, z).
    DynamicObject* Add(float radius, float x, float z, const char* more = "")
    {
        worldtest::TestSpec spec;
        // The counter gives each object its own spec name, so one test can add several. The spec
        // holds only a pointer to the text, which is why the string is kept in a local until the
        // object is made.
        const std::string name = "ST_Grab" + std::to_string(m_count++);
        spec.name = name.c_str();
        // The extra keys land inside the grab point block, before its closing brace, so they have
        // to start with a comma. The offset is in metres here, unlike the centimetre positions of
        // scene files.
        m_extra = std::string(R"(, "CUSTOMGRABPOINT_DATA": {"offset": [0, 0.1, 0], "radius": )") +
                  std::to_string(radius) + R"(, "attachedPart": "body")" + more + "}";
        spec.extra = m_extra.c_str();
        DynamicObject* object = m_objects->Add(spec);
        worldtest::TestObjects::SetPosition(object, x, 0.0f, z);
        return object;
    }

    tavtest::TempDir m_temp;
    std::unique_ptr<worldtest::TestObjects> m_objects;
    std::string m_extra;
    int m_count = 0;
};

TEST_F(GrabPoints, ARadiusOfZeroMakesNone)
{
    Add(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(CustomGrabPointManager::GetCount(), 0);
    DynamicObject* object = Add(0.3f, 0.0f, 0.0f);
    // The count is 1, not 2: the object of radius zero exists but added no point.
    ASSERT_EQ(CustomGrabPointManager::GetCount(), 1);
    const CustomGrabPoint* point = CustomGrabPointManager::GetHead();
    EXPECT_EQ(point->object, object);
    EXPECT_FLOAT_EQ(point->radius, 0.3f);
    EXPECT_FLOAT_EQ(point->offset[1], 0.1f);
    // The block does not mention "grabsCentre", so this is its default.
    EXPECT_TRUE(point->grabsCentre);
}

TEST_F(GrabPoints, TheSmallerRayParameterWinsWithinTheLimit)
{
    DynamicObject* near = Add(0.5f, 0.0f, 0.0f);
    DynamicObject* far = Add(0.5f, 0.0f, 5.0f);
    const float forward[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    struct Case {
        const char* name;
        float originZ;
        float limit;
        DynamicObject* expected;
    };
    // The spheres of radius 0.5 at z = 0 and z = 5 are entered at -0.5 and 4.5. From -10 the
    // parameters are 9.5 and 14.5, so the near one wins; from 2 or from 0 its entry lies behind
    // the origin and is dropped. With a limit of 9.5 the near hit is exactly at the limit and no
    // longer counts.
    const Case cases[] = {
        {"both ahead", -10.0f, 1000.0f, near},
        {"the nearer behind", 2.0f, 1000.0f, far},
        {"inside the nearer: it enters behind", 0.0f, 1000.0f, far},
        {"beyond the limit", -10.0f, 9.5f, nullptr},
        {"both behind", 7.0f, 1000.0f, nullptr},
    };
    for (const Case& c : cases) {
        // The height of 0.1 is that of the sphere centres, so the ray passes straight through
        // them.
        const float origin[4] = {0.0f, 0.1f, c.originZ, 1.0f};
        CustomGrabPointResult result;
        EXPECT_EQ(CustomGrabPointManager::FindNearest(origin, forward, c.limit, &result), c.expected) << c.name;
    }
    // A hit at the limit of 1000 or beyond is ignored.
    DynamicObject* distant = Add(0.5f, 20.0f, 1000.6f);
    // The distant sphere is entered at 1000.6 - 0.5 = 1000.1, beyond the limit; starting 1 m
    // further on makes it 999.1, which counts. Its x of 20 keeps the other two spheres off this
    // ray. The result pointer may be null when only the object is wanted.
    const float origin[4] = {20.0f, 0.1f, 0.0f, 1.0f};
    EXPECT_EQ(CustomGrabPointManager::FindNearest(origin, forward, 1000.0f, nullptr), nullptr);
    const float closer[4] = {20.0f, 0.1f, 1.0f, 1.0f};
    EXPECT_EQ(CustomGrabPointManager::FindNearest(closer, forward, 1000.0f, nullptr), distant);
}

TEST_F(GrabPoints, TheResultAndAnObjectOutOfTheScene)
{
    DynamicObject* centre = Add(0.5f, 0.0f, 0.0f);
    const float origin[4] = {0.0f, 0.1f, -10.0f, 1.0f};
    const float forward[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    CustomGrabPointResult result;
    ASSERT_EQ(CustomGrabPointManager::FindNearest(origin, forward, 1000.0f, &result), centre);
    EXPECT_EQ(result.actor, centre->GetPhysics()->GetRootActorRecord());
    EXPECT_EQ(result.shape, centre->GetPhysics()->GetRootActorRecord()->shapes[0].get());
    // The ray enters the sphere at z = -0.5, but a point that grabs the centre reports z = 0.
    EXPECT_NEAR(result.position[2], 0.0f, 1e-5f) << "grabs at the centre";
    EXPECT_NEAR(result.position[1], 0.1f, 1e-5f);

    centre->SetPhysicsInScene(false);
    // The object still exists, but a search passes it over while its physics is out of the scene.
    EXPECT_EQ(CustomGrabPointManager::FindNearest(origin, forward, 1000.0f, &result), nullptr);
    centre->SetPhysicsInScene(true);
    // Destroying the object takes its grab points away.
    centre->Destroy(0);
    // The point goes with Destroy itself, without waiting for the fixture to drop its objects.
    EXPECT_EQ(CustomGrabPointManager::GetCount(), 0);
}

TEST_F(GrabPoints, NotGrabbingTheCentreGrabsWhereTheRayEnters)
{
    Add(0.5f, 0.0f, 0.0f, R"(, "grabsCentre": false)");
    const float origin[4] = {0.0f, 0.1f, -10.0f, 1.0f};
    const float forward[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    CustomGrabPointResult result;
    ASSERT_NE(CustomGrabPointManager::FindNearest(origin, forward, 1000.0f, &result), nullptr);
    // Starting at -10 and entering after 9.5 m gives -0.5, the near side of the sphere.
    EXPECT_NEAR(result.position[2], -0.5f, 1e-5f);
    EXPECT_EQ(result.position[3], 1.0f);
}

TEST_F(GrabPoints, AnObjectsGrabPointIsItsSphereCentreBesideItsActor)
{
    DynamicObject* bare = Add(0.0f, 5.0f, 0.0f);
    DynamicObject* held = Add(0.3f, 2.0f, 3.0f);
    // Starting at -1 shows that a refused call leaves the outputs alone; no real result here would
    // be -1 by chance.
    float grab[3] = {-1, -1, -1}, actor[3] = {-1, -1, -1};
    EXPECT_FALSE(CustomGrabPointManager::GetObjectGrabPoint(bare, grab, actor));
    EXPECT_FALSE(CustomGrabPointManager::GetObjectGrabPoint(nullptr, grab, actor));
    EXPECT_EQ(grab[0], -1.0f) << "untouched";
    ASSERT_TRUE(CustomGrabPointManager::GetObjectGrabPoint(held, grab, actor));
    // The grab point is the object's position plus the offset, (2, 0 + 0.1, 3), while the actor's
    // own position has no offset.
    const float expectedGrab[3] = {2.0f, 0.1f, 3.0f}, expectedActor[3] = {2.0f, 0.0f, 3.0f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(grab[i], expectedGrab[i], 1e-5f) << i;
        EXPECT_NEAR(actor[i], expectedActor[i], 1e-5f) << i;
    }
    // It follows the object.
    worldtest::TestObjects::SetPosition(held, -1.0f, 0.0f, 0.0f);
    // Asking again after the move gives the new place, so the position is worked out at the call
    // and not kept from creation.
    ASSERT_TRUE(CustomGrabPointManager::GetObjectGrabPoint(held, grab, actor));
    EXPECT_NEAR(grab[0], -1.0f, 1e-5f);
    EXPECT_NEAR(actor[0], -1.0f, 1e-5f);
}

TEST(CustomGrabPointData, DefaultsAndKeys)
{
    const char* text = R"({"a": {}, "b": {"offset": [1, 2], "radius": 0.5, "attachedPart": "Handle",
                                   "grabsCentre": false}, "c": {"offset": [1, 2, 3]}})";
    TavJSON document;
    ASSERT_EQ(document.Parse(text, std::strlen(text)), 1);
    // These point into the document, which therefore has to outlive them.
    const TavJSONValue* a = nullptr;
    const TavJSONValue* b = nullptr;
    const TavJSONValue* c = nullptr;
    TavJSON::GetObjectByName(document.GetRoot(), &a, "a");
    TavJSON::GetObjectByName(document.GetRoot(), &b, "b");
    TavJSON::GetObjectByName(document.GetRoot(), &c, "c");
    // A null block is accepted and gives the same defaults as an empty one.
    const CustomGrabPointData none = CustomGrabPointData::Load(nullptr);
    EXPECT_STREQ(none.attachedPart.CStr(), "!!!NOT SET!!!");
    EXPECT_EQ(none.radius, 0.0f);
    EXPECT_TRUE(none.grabsCentre);
    EXPECT_STREQ(CustomGrabPointData::Load(a).attachedPart.CStr(), "!!!NOT SET!!!");
    const CustomGrabPointData full = CustomGrabPointData::Load(b);
    // An offset of the wrong length is refused whole: even its first number, 1, is not taken over.
    EXPECT_EQ(full.offset[0], 0.0f) << "two numbers are no offset";
    EXPECT_EQ(full.radius, 0.5f);
    EXPECT_STREQ(full.attachedPart.CStr(), "Handle");
    EXPECT_FALSE(full.grabsCentre);
    EXPECT_EQ(CustomGrabPointData::Load(c).offset[2], 3.0f);
}

TEST_F(GrabPoints, TheGrabbableShapesListANameAsOftenAsItIsNamed)
{
    // The flag and the list are independent: the second case lists a shape without being
    // grabbable. In the third, "none" matches no shape and 4 is no name, so both are skipped,
    // while "body" counts twice and gives 2.
    const struct {
        const char* extra;
        bool grabbable;
        uint32_t shapes;
    } cases[] = {
        {"", false, 0},
        {R"(, "GRABBABLE_DATA": {"GrabbableShapes": ["body"]})", false, 1},
        {R"(, "GRABBABLE_DATA": {"IsGrabbable": true, "GrabbableShapes": ["body", "none", 4, "body"]})", true, 2},
    };
    int n = 0;
    for (const auto& c : cases) {
        worldtest::TestSpec spec;
        const std::string name = "ST_Grabbable" + std::to_string(n++);
        spec.name = name.c_str();
        spec.extra = c.extra;
        DynamicObject* object = m_objects->Add(spec);
        // The component exists even when the spec has no grabbable data, so callers get an empty
        // one and not null.
        const GrabbableObject* grabbable = object->GetGrabbableObject();
        ASSERT_NE(grabbable, nullptr) << c.extra;
        EXPECT_EQ(grabbable->GetData().isGrabbable, c.grabbable) << c.extra;
        ASSERT_EQ(grabbable->GetGrabPointCount(), c.shapes) << c.extra;
        for (uint32_t i = 0; i < c.shapes; ++i)
            EXPECT_EQ(grabbable->GetGrabPoint(i), object->GetPhysics()->GetRootActorRecord()->shapes[0].get());
        // An index equal to the count is the first one past the end and gives null.
        EXPECT_EQ(grabbable->GetGrabPoint(c.shapes), nullptr);
    }
}

TEST(HammerspaceData, OffsetAndOrientation)
{
    const float h = 0.5f;
    // An offset that was read gets a fourth component of 1, a default one keeps 0. Orientations
    // are normalised: [1, 1, 1, 1] has length 2 and becomes 0.5 in each part. A zero quaternion
    // cannot be normalised and falls back to identity, as does one with three numbers; an offset
    // with a non-number is dropped whole.
    const struct {
        const char* block;
        float offset[4];
        float orientation[4];
    } cases[] = {
        {"{}", {0, 0, 0, 0}, {0, 0, 0, 1}},
        {R"({"offset": [1, 2, 3]})", {1, 2, 3, 1}, {0, 0, 0, 1}},
        {R"({"orientation": [0, 0, 0, 0]})", {0, 0, 0, 0}, {0, 0, 0, 1}},
        {R"({"orientation": [0, 0, 0, 2]})", {0, 0, 0, 0}, {0, 0, 0, 1}},
        {R"({"orientation": [1, 1, 1, 1]})", {0, 0, 0, 0}, {h, h, h, h}},
        {R"({"orientation": [1, 1, 1], "offset": [1, "a", 3]})", {0, 0, 0, 0}, {0, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        TavJSON document;
        ASSERT_EQ(document.Parse(c.block, std::strlen(c.block)), 1);
        const HammerspaceData data = HammerspaceData::Load(document.GetRoot());
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(data.offset[i], c.offset[i]) << c.block << " " << i;
            EXPECT_FLOAT_EQ(data.orientation[i], c.orientation[i]) << c.block << " " << i;
        }
    }
}

} // namespace
