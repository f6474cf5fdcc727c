// The shipped courtyard populated into a real world on the engine's physics:
// on a first start its scene file places every object and they settle where
// they were put; over a saved world only the environment props come from
// the scene file.

#include "DopFile.h"
#include "DynamicObject/DynamicObject.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "GameWorld.h"
#include "GameWorldSpec.h"
#include "PhysicsContact.h"
#include "PhysicsFilter.h"

#include "EntitiesData.h"
#include "QuietRecordGame.h"
#include "ProfileManager.h"
#include "UserProfile.h"

#include "PhysXUtils.h"
#include "TavDictionary.h"
#include "TavFile.h"
#include "TavKinetra.h"

#include "platform/physics/RigidDynamic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace pp = platform::physics;

namespace {

// The profile's game over the world's level table and saved objects.
class WorldLevelsGame final : public QuietRecordGame {
public:
    int32_t CurrentLevelIndex() override { return GameWorldSpec::GetCurrentLevelIndex(); }
    // The level table answers with an int and the profile wants a bool, so only a result of
    // exactly 1 counts as a successful selection.
    bool SelectLevel(const char* name) override { return GameWorldSpec::SelectLevel(name) == 1; }
    int32_t LoadWorldObjects(const TavJSON& document) override { return DopFile::LoadEntities(document); }
};

// Brings up files, physics and the spec tables for each test but selects no level, because the two
// tests arrive at their level differently: one by name, the other through a loaded save.
class CourtyardPopulation : public testing::Test {
protected:
    void SetUp() override
    {
        TavFile::SetResourceDirectory(TAV_BUNDLE_DIR);
        TavFile::InitialiseFileSystem();
        TavKinetra::Initialise(nullptr);
        // The scene comes before the specifications, since their initialisation is handed the
        // physics object from PhysXUtils.
        TavKinetra::CreatePhysicsScene(PhysXSceneDescription{PhysicsFilterShader, &GetPhysicsContactModifier()});
        DynamicObjectSpecification::Initialise(PhysXUtils::GetPhysics());
        DynamicObject::SetBuildContext(nullptr);
        DynamicObject::InitialiseSystem();
        GameWorldSpec::Initialise();
    }
    void TearDown() override
    {
        // Teardown runs from the top layer down: the world and its objects go while the
        // specifications and the physics scene they were built on still exist, and the file system
        // goes last.
        GameWorld::Destroy();
        DynamicObject::DestroyAll();
        // Only the saved-world test sets up a profile, so this is skipped after the other one.
        if (ProfileManager::GetProfile())
            ProfileManager::Deinitialise();
        EntitiesData::ResetWorld();
        GameWorldSpec::Deinitialise();
        DynamicObjectSpecification::Deinitialise();
        PhysXUtils::DestroyScene();
        TavKinetra::Shutdown();
        TavFile::ShutdownFileSystem();
    }

    // A level must already be current, as its index is read here. The ASSERT makes this a void
    // function, and a failure in it returns from this helper only, not from the calling test.
    static void Populate()
    {
        GameWorld::Create(GameWorldSpec::GetCurrentLevelIndex());
        GameWorld::Populate(ProfileManager::Source());
        ASSERT_TRUE(GameWorld::IsPopulated());
    }

    // Object counts by spec name, destroyed ones left out.
    static std::map<std::string, int> Census()
    {
        // A name gets an entry only once an object with it is found, so comparing whole maps
        // catches an unexpected object as well as a missing or duplicated one.
        std::map<std::string, int> counts;
        for (DynamicObject* o = DynamicObject::GetHead(); o; o = o->GetNextObject())
            if (!o->IsDestroyed())
                ++counts[o->GetSpecificationName()];
        return counts;
    }

    WorldLevelsGame m_records;
};

// Linear speed only, so spin does not show. An object with no physics, no root actor or a root
// that is not dynamic reads as 0; the kind check must precede the cast.
float Speed(const DynamicObject* object)
{
    pp::RigidActor* actor = object->GetPhysics() ? object->GetPhysics()->GetRootActor() : nullptr;
    if (!actor || actor->kind() != pp::ActorKind::Dynamic)
        return 0.0f;
    const pp::Vec3 v = static_cast<pp::RigidDynamic*>(actor)->linearVelocity();
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

TEST_F(CourtyardPopulation, TheFirstStartPlacesEveryObjectAndTheCratesSettleWhereTheyWerePut)
{
    // No profile is initialised in this test, which is what sets it apart from the saved-world
    // one.
    ASSERT_EQ(GameWorldSpec::SelectLevel("Courtyard"), 1);
    Populate();
    EXPECT_EQ(Census(), (std::map<std::string, int>{{"BellPost", 1},
                                                    {"Ball", 1},
                                                    {"Crate", 3},
                                                    {"Dummy", 1},
                                                    {"Gate", 1},
                                                    {"Log", 1},
                                                    {"PunchBag", 1},
                                                    {"Trampoline", 1},
                                                    // The core items.
                                                    {"BeeHive", 1},
                                                    {"ChickenCoop", 1},
                                                    {"ClothesChest", 1},
                                                    {"CoinChest", 1},
                                                    {"SignPost", 1},
                                                    {"SleepingBag", 1},
                                                    {"SquirrelHouse", 1},
                                                    {"ST_DummyDoor", 1},
                                                    {"ST_MentorPoster", 1},
                                                    {"ST_Polaroid", 1}}));

    // 180 steps of 1/60 s give the objects three simulated seconds to come to rest.
    for (int step = 0; step < 180; ++step)
        GameWorld::Update(1.0f / 60.0f);

    std::vector<DynamicObject*> crates;
    DynamicObject::FindAllBySpecName(&crates, "Crate");
    // Fatal on a mismatch, because the code below indexes exactly three boxes.
    ASSERT_EQ(crates.size(), 3u);
    struct Box {
        float min[3];
        float max[3];
    };
    // Bounds are copied out so they can be sorted by height. After the sort an index no longer
    // matches the one in crates, so the speed is checked in this loop.
    std::vector<Box> boxes(crates.size());
    for (size_t i = 0; i < crates.size(); ++i) {
        SCOPED_TRACE(i);
        crates[i]->GetWorldBounds(boxes[i].min, boxes[i].max);
        EXPECT_LT(Speed(crates[i]), 0.05f) << "at rest";
    }
    // The raised crate (the scene file's second) sits on the first; the
    // others stand on the paving, whose top is y = 0.
    std::sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.min[1] < b.min[1]; });
    // Ascending order of the lower face puts the raised crate last.
    const Box& top = boxes[2];
    // Stays -1 when neither floor crate lies under the raised one.
    int below = -1;
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(boxes[i].min[1], 0.0f, 0.02f) << "on the floor";
        // The footprints must overlap in both x and z. With a lower crate spanning x 0 to 1, a top
        // one spanning 0.4 to 1.4 overlaps (0.4 < 1 and 1.4 > 0), while one spanning 1 to 2 only
        // touches and does not count.
        const bool under = top.min[0] < boxes[i].max[0] && top.max[0] > boxes[i].min[0] &&
                           top.min[2] < boxes[i].max[2] && top.max[2] > boxes[i].min[2];
        if (under)
            below = i;
    }
    // Must stop the test here, since below is used as an index next.
    ASSERT_NE(below, -1) << "the raised crate came down beside its support";
    // The tolerance works both ways: a gap or a sink of 2 cm or more fails.
    EXPECT_NEAR(top.min[1], boxes[below].max[1], 0.02f) << "on the crate below";

    for (DynamicObject* o = DynamicObject::GetHead(); o; o = o->GetNextObject()) {
        float min[3];
        float max[3];
        o->GetWorldBounds(min, max);
        EXPECT_GT(min[1], -0.02f) << o->GetSpecificationName() << " below the floor";
    }
}

TEST_F(CourtyardPopulation, OverASavedWorldTheSceneFileAddsOnlyTheEnvironmentProps)
{
    // The profile manager is given a pointer to the fixture's member, which outlives it because
    // TearDown deinitialises the manager before the fixture is destroyed.
    ProfileManager::Initialise({&m_records});
    UserProfile* profile = ProfileManager::GetProfile();
    ASSERT_NE(profile, nullptr);
    // Of the movable objects only the ball and the log are saved. The crates, gate, dummy, punch
    // bag and trampoline are left out, so any of them in the census would have come from the scene
    // file.
    const char* saved = R"({"world": "Courtyard", "ITEMS": [
        {"Name": "Ball", "Position": [0, 20, 0], "Rotation": [0, 0, 0, 1]},
        {"Name": "Log", "Position": [100, 20, 0], "Rotation": [0, 0, 0, 1]}]})";
    TavDictionary document(nullptr, kTavDictionaryObject);
    ASSERT_TRUE(document.LoadFromString(saved, std::strlen(saved), document.GetRoot()));
    // The test selects no level itself; after this load the current level must be the document's,
    // before Populate reads its index.
    profile->entities->Load(document.GetRoot(), false, false);
    ASSERT_STREQ(GameWorldSpec::GetCurrentLevelName(), "Courtyard");
    // Thirteen objects are expected against twenty on a first start: the two saved ones, each
    // present once, plus the bell post and the ten core items.
    Populate();
    // The core items are environment props too.
    EXPECT_EQ(Census(), (std::map<std::string, int>{{"BellPost", 1},
                                                    {"Ball", 1},
                                                    {"Log", 1},
                                                    {"BeeHive", 1},
                                                    {"ChickenCoop", 1},
                                                    {"ClothesChest", 1},
                                                    {"CoinChest", 1},
                                                    {"SignPost", 1},
                                                    {"SleepingBag", 1},
                                                    {"SquirrelHouse", 1},
                                                    {"ST_DummyDoor", 1},
                                                    {"ST_MentorPoster", 1},
                                                    {"ST_Polaroid", 1}}));
}

} // namespace
