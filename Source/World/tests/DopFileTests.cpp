#include "DopFile.h"

#include "DynamicObject/DynamicObject.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "TestObjects.h"
#include "WorldFixtures.h"

#include "StandInLog.h"
#include "StandInRecord.h"

#include "TavDictionary.h"
#include "TavFile.h"
#include "TavJSON.h"
#include "TempDir.h"

#include "platform/physics/RigidDynamic.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace pp = platform::physics;

namespace {

class DopFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The directory must be known before the file system starts, and the objects need both.
        TavFile::SetResourceDirectory(m_temp.Str().c_str());
        TavFile::InitialiseFileSystem();
        standins::Reset();
        m_objects = std::make_unique<worldtest::TestObjects>(m_temp.Path());
        DynamicObject::InitialiseSystem();
    }
    void TearDown() override
    {
        m_objects.reset();
        standins::Reset();
        TavFile::ShutdownFileSystem();
    }

    // The extra text continues the spec's JSON keys, so it has to start with a comma when it is
    // not empty. Without a body the object has no physics to save.
    void Register(const char* name, const char* extra = "", bool body = true)
    {
        worldtest::TestSpec spec;
        spec.name = name;
        spec.extra = extra;
        spec.body = body;
        ASSERT_NE(m_objects->Register(spec), nullptr);
    }

    // Takes text directly, so most tests need no file on disk. The result is the number of objects
    // created.
    static int32_t Load(const std::string& text, const DopFile::LoadSettings& settings = {})
    {
        TavJSON document;
        EXPECT_EQ(document.Parse(text.data(), text.size()), 1) << text;
        return DopFile::LoadEntities(document, settings);
    }

    static std::string Save(std::span<DynamicObject* const> objects)
    {
        TavDictionary dictionary;
        DopFile::SaveEntities(objects, dictionary);
        TavStringT text;
        dictionary.WriteToString(&text, dictionary.GetRoot(), 1);
        return text.CStr();
    }

    tavtest::TempDir m_temp;
    std::unique_ptr<worldtest::TestObjects> m_objects;
};

TEST_F(DopFileTest, CentimetresPlaceInMetresAndSaveBackInKeyOrder)
{
    Register("ST_Crate");
    std::vector<DynamicObject*> created;
    DopFile::LoadSettings settings;
    settings.created = &created;
    ASSERT_EQ(Load(R"({"ITEMS": [{"Name": "ST_Crate", "Position": [100, 0, 250], "Rotation": [0, 0, 0, 1],
                                  "GroupID": 4, "Usage": 6}]})",
                   settings),
              1);
    // Asserted before the list is indexed.
    ASSERT_EQ(created.size(), 1u);
    float at[4];
    created[0]->GetRootPosition(at);
    EXPECT_FLOAT_EQ(at[0], 1.0f);
    EXPECT_FLOAT_EQ(at[1], 0.0f);
    EXPECT_FLOAT_EQ(at[2], 2.5f);
    EXPECT_EQ(created[0]->GetGroupId(), 4);
    EXPECT_EQ(created[0]->GetObjectUsage()->GetUsageValue(), 6.0f) << "the object's own keys reach LoadState";
    // The complete text is compared, so a change in key order or number format fails here. The
    // same place appears twice in different units: 100 and 250 cm for the object, 1.0 and 2.5 m
    // for its actor. The input had no Physics key, so that part comes from the live body. Usage,
    // the object's own key, stands between the head and the group id.
    EXPECT_EQ(Save(created), R"({"ITEMS":[{"Name":"ST_Crate","Position":[100.0,0.0,250.0],)"
                             R"("Rotation":[0.0,0.0,0.0,1.0],"Physics":[{"Actor":"box","Position":[1.0,0.0,2.5],)"
                             R"("Rotation":[0.0,0.0,0.0,1.0],"LinearVel":[0.0,0.0,0.0],"AngularVel":[0.0,0.0,0.0]}],)"
                             R"("Usage":6.0,"GroupID":4}]})");
}

TEST_F(DopFileTest, AnObjectWithoutABodySavesNoPhysics)
{
    Register("ST_Ghost", "", false);
    std::vector<DynamicObject*> created;
    DopFile::LoadSettings settings;
    settings.created = &created;
    ASSERT_EQ(Load(R"({"ITEMS": [{"Name": "ST_Ghost", "Position": [0, 0, 0], "Rotation": [0, 0, 0, 1]}]})", settings),
              1);
    // The key is left out altogether, so a reload does not find an actor list for an object that
    // has no body.
    EXPECT_EQ(Save(created).find("Physics"), std::string::npos);
}

TEST_F(DopFileTest, NamedActorsAreRestoredAndUnknownOnesIgnored)
{
    Register("ST_Crate");
    std::vector<DynamicObject*> created;
    DopFile::LoadSettings settings;
    settings.created = &created;
    // The unknown actor comes first, so the list must go on after it. The known one is at (1, 2,
    // 3) m while the object is placed at the origin, so the body's pose below shows that the
    // actor's state is applied after the placement.
    ASSERT_EQ(Load(R"({"ITEMS": [{"Name": "ST_Crate", "Position": [0, 0, 0], "Rotation": [0, 0, 0, 1],
        "Physics": [{"Actor": "nobody", "Position": [9, 9, 9], "Rotation": [0, 0, 0, 1]},
                    {"Actor": "box", "Position": [1, 2, 3], "Rotation": [0, 0, 0, 1], "LinearVel": [0, -1, 0]}]}]})",
                   settings),
              1);
    const auto* body = static_cast<pp::RigidDynamic*>(created[0]->GetPhysics()->GetRootActor());
    EXPECT_EQ(body->globalPose().p, (pp::Vec3{1, 2, 3}));
    EXPECT_EQ(body->linearVelocity(), (pp::Vec3{0, -1, 0}));
    EXPECT_EQ(body->angularVelocity(), (pp::Vec3{0, 0, 0})) << "absent: zero";
}

TEST_F(DopFileTest, SkippedElementsLeaveTheRestLoading)
{
    Register("ST_Crate");
    Register("ST_Rock", R"(, "Properties": "EnvironmentProp")");
    // Six elements, two usable. The first has no registered spec, the second no name, the third a
    // rotation of zeros and the fourth a coordinate too large for a float. The last two load,
    // which shows that a refused element does not end the loop.
    const std::string items = R"({"ITEMS": [
        {"Name": "ST_Unknown", "Position": [0, 0, 0], "Rotation": [0, 0, 0, 1]},
        {"Position": [0, 0, 0], "Rotation": [0, 0, 0, 1]},
        {"Name": "ST_Crate", "Position": [0, 0, 0], "Rotation": [0, 0, 0, 0]},
        {"Name": "ST_Crate", "Position": [0, 1e39, 0], "Rotation": [0, 0, 0, 1]},
        {"Name": "ST_Crate", "Position": [0, 0, 0], "Rotation": [0, 0, 0, 1]},
        {"Name": "ST_Rock", "Position": [0, 0, 0], "Rotation": [0, 0, 0, 1]}]})";
    EXPECT_EQ(Load(items), 2);
    DopFile::LoadSettings filtered;
    // The filter is compared with the spec's properties, not with the object's name: ST_Rock
    // passes because it was registered with this property.
    filtered.nameFilter = "EnvironmentProp";
    EXPECT_EQ(Load(items, filtered), 1);
    // Both loads add up, as the second does not clear the first: the rock came in twice and the
    // crate once.
    EXPECT_EQ(DynamicObject::CountBySpecName("ST_Rock"), 2);
    EXPECT_EQ(DynamicObject::CountBySpecName("ST_Crate"), 1);
    EXPECT_EQ(Load(R"({"THINGS": []})"), 0);
    // A missing file gives 0, the same as a file without ITEMS, so a caller can't tell the two
    // apart by the result.
    EXPECT_EQ(DopFile::LoadFile("Media/Environment/missing.dop"), 0);
}

TEST_F(DopFileTest, TheGroupIdAndTheTransformApplyToEveryObject)
{
    Register("ST_Crate");
    worldtest::WriteFile(m_temp.Path(), "Media/Environment/Yard/Yard.dop",
                         R"({"ITEMS": [{"Name": "ST_Crate", "Position": [100, 0, 0], "Rotation": [0, 0, 0, 1]},
                                       {"Name": "ST_Crate", "Position": [0, 0, 0], "Rotation": [0, 0, 0, 1],
                                        "GroupID": 9}]})");
    // A quarter turn about y plus 5 along z. The settings keep a pointer to it, so it must live
    // until the load is done.
    const pp::Transform moved(pp::Vec3{0, 0, 5}, pp::Quat(0, 0.70710678f, 0, 0.70710678f));
    std::vector<DynamicObject*> created;
    DopFile::LoadSettings settings;
    settings.created = &created;
    settings.transform = &moved;
    // The flag is separate from the id, so no special id value has to stand for "none".
    settings.hasGroupId = true;
    settings.groupId = DynamicObject::AllocateGroupId();
    ASSERT_EQ(DopFile::LoadFile("Media/Environment/Yard/Yard.dop", settings), 2);
    EXPECT_EQ(created[0]->GetGroupId(), settings.groupId);
    // The element's own GroupID wins. The settings' id is given to objects that have none.
    EXPECT_EQ(created[1]->GetGroupId(), 9);
    float at[4];
    created[0]->GetRootPosition(at);
    // (1, 0, 0) turned a quarter about y, then moved 5 along z.
    EXPECT_NEAR(at[0], 0.0f, 1e-5f);
    // 100 cm is 1 m along x, which the turn takes to -1 along z, and 5 - 1 = 4. The units are
    // converted before the transform, whose offset is in metres.
    EXPECT_NEAR(at[2], 4.0f, 1e-5f);
}

TEST_F(DopFileTest, OnlySavedObjectsAreTheSavedWorld)
{
    Register("ST_Crate");
    Register("ST_Rock", R"(, "Properties": "EnvironmentProp")");
    std::vector<DynamicObject*> created;
    DopFile::LoadSettings settings;
    settings.created = &created;
    Load(R"({"ITEMS": [{"Name": "ST_Crate", "Position": [0, 0, 0], "Rotation": [0, 0, 0, 1]},
                       {"Name": "ST_Rock", "Position": [0, 0, 0], "Rotation": [0, 0, 0, 1]},
                       {"Name": "ST_Crate", "Position": [0, 0, 0], "Rotation": [0, 0, 0, 1]}]})",
         settings);
    // Gone from the saved world as soon as it is destroyed, although the other crate of the same
    // spec stays.
    created[2]->Destroy(0);
    std::vector<DynamicObject*> saved;
    DopFile::GetSavedObjects(saved);
    // The rock is left out because of its property and the second crate because it was destroyed,
    // so one of three remains.
    EXPECT_EQ(saved, std::vector<DynamicObject*>{created[0]});
}

} // namespace
