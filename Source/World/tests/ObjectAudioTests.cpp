// An object's sounds: which list defines an event, where the containers sit
// as bodies move, rest and sleep, and bells.

#include "DynamicObject/DynamicObject.h"

#include "Entity/Physics/PhysicsEntity.h"
#include "GameWorldSpec.h"
#include "TestObjects.h"
#include "WorldFixtures.h"

#include "Audio/Audio3dContainer.h"
#include "Audio/AudioEvent.h"
#include "Audio/ObjectAudio.h"
#include "TavFile.h"
#include "TavHashId.h"
#include "TavJSON.h"
#include "TempDir.h"

#include "platform/physics/RigidDynamic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>

namespace pp = platform::physics;

namespace {

// The name of the container these tests look up on an object or on a shape.
const TavHashId kDefault("Default");

// Builds objects with their own physics and audio data, then inspects their events and containers
// after updates. The file system must be running before the objects are made, and the objects must
// be gone before it is shut down.
class ObjectAudioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TavFile::SetResourceDirectory(m_temp.Str().c_str());
        TavFile::InitialiseFileSystem();
        // The objects' default sounds, read when the object specs start.
        worldtest::WriteFile(m_temp.Path(), "Media/Objects/DefaultObjectAudio.json",
                             R"({"AUDIO_EVENTS": [{"EVENT": "Destroy", "TAG": "DefaultCrash"},
                                                  {"EVENT": "Created", "TAG": "Pop"}]})");
        m_objects = std::make_unique<worldtest::TestObjects>(m_temp.Path());
    }
    void TearDown() override
    {
        m_objects.reset();
        // A test may have installed a level table, which is global; it is dropped here so that its
        // level sounds cannot answer a later test's lookups.
        GameWorldSpec::Deinitialise();
        TavFile::ShutdownFileSystem();
    }

    // An object on a box body ("box" actor, "body" shape) or a bell pivot
    // with the given physics data and more keys. Each object has a physics
    // file of its own: a blueprint is shared by the object specs naming it.
    DynamicObject* Add(const char* physicsData, const char* more = "", bool pivot = false)
    {
        worldtest::TestSpec spec;
        // The counter is raised only when the object's name is built below, so the first object
        // pairs body0.json with ST_Sound0.
        const std::string physics = "Media/Objects/Test/body" + std::to_string(m_count) + ".json";
        // The physics data is keyed by these names: "box" or "JObject_BellPivot" addresses the
        // actor and "body" the shape. A caller's keys must match the pivot argument.
        worldtest::WriteFile(m_temp.Path(), physics.c_str(),
                             std::string(R"({"Name": ")") + (pivot ? "JObject_BellPivot" : "box") +
                                 R"(", "Joints": [], "Shapes": [{"Name": "body", "Type": "box", "Size": [20, 20, 20]}]})");
        m_name = "ST_Sound" + std::to_string(m_count++);
        spec.name = m_name.c_str();
        spec.body = false;
        // Name and extra keys live in members because the spec only points at them. The next Add
        // overwrites both, so they serve one call at a time.
        m_extra = std::string(R"(, "PHYSICS_PATH": ")") + physics + R"(", "PHYSICS_DATA": )" + physicsData + more;
        spec.extra = m_extra.c_str();
        return m_objects->Add(spec);
    }

    // Gives null when there is no Default container, so tests check the pointer before indexing
    // it. Elements 0 to 2 are the position, and element 3 reads 1 once the container has been
    // placed.
    static const float* DefaultPosition(ObjectAudio& audio)
    {
        const Audio3dContainer* container = audio.FindAudio3dContainer(kDefault);
        return container ? container->GetPosition() : nullptr;
    }

    tavtest::TempDir m_temp;
    std::unique_ptr<worldtest::TestObjects> m_objects;
    std::string m_name;
    std::string m_extra;
    int m_count = 0;
};

// Each event sits in a different set of lists, so the sound found tells which list won. Destroy is
// in the object's and the default list, Created in the default and the level list, and Wind in the
// level list alone.
TEST_F(ObjectAudioTest, TheObjectSpecsOwnSoundsWinOverTheDefaultsWhichWinOverTheLevels)
{
    LevelTable table;
    table.levels.resize(1);
    const char* levelAudio = R"({"AUDIO_EVENTS": [{"EVENT": "Created", "TAG": "LevelPop"},
                                                  {"EVENT": "Wind", "TAG": "Gust"}]})";
    TavJSON document;
    ASSERT_EQ(document.Parse(levelAudio, std::strlen(levelAudio)), 1);
    // The level's list is filled before the table is moved into GameWorldSpec, since the local
    // table is not to be used after the move.
    AudioEventList::Load(document.GetRoot(), &table.levels[0].objectAudio);
    GameWorldSpec::InstallTable(std::move(table));
    GameWorldSpec::SetCurrentLevelIndex(0);

    DynamicObject* object =
        Add(R"({"box": {"Density": 10}})", R"(, "AUDIO_DATA": {"AUDIO_EVENTS": [{"EVENT": "Destroy", "TAG": "MyCrash"}]})");
    ObjectAudio& audio = object->GetAudio();
    const struct {
        const char* event;
        const char* sound;
    } cases[] = {{"Destroy", "MyCrash"}, {"Created", "Pop"}, {"Wind", "Gust"}};
    for (const auto& c : cases) {
        const AudioEvent* event = ObjectAudio::FindEvent(&audio, TavHashId(c.event));
        ASSERT_NE(event, nullptr) << c.event;
        EXPECT_EQ(event->GetSoundId(), TavHashId(c.sound)) << c.event;
    }
    EXPECT_FALSE(audio.FindAudio3dContainer(kDefault)->IsExclusive());
}

// Density -1 makes the actor static and 10 makes it dynamic. Both are moved to x = 3 and updated,
// but only the dynamic object's container goes along; the static one stays at 0.
TEST_F(ObjectAudioTest, AStaticObjectsContainerIsPlacedOnceAndADynamicOnesFollows)
{
    DynamicObject* still = Add(R"({"box": {"Density": -1}})");
    DynamicObject* moving = Add(R"({"box": {"Density": 10}})");
    ASSERT_EQ(still->GetPhysics()->GetRootActor()->kind(), pp::ActorKind::Static);
    ASSERT_NE(DefaultPosition(still->GetAudio()), nullptr);
    EXPECT_FLOAT_EQ(DefaultPosition(still->GetAudio())[3], 1.0f) << "placed at creation";
    for (DynamicObject* object : {still, moving})
        object->GetPhysics()->GetRootActor()->setGlobalPose(pp::Transform(pp::Vec3{3.0f, 0.0f, 0.0f}), false);
    DynamicObject::UpdateObject(still, 1.0f / 30.0f);
    DynamicObject::UpdateObject(moving, 1.0f / 30.0f);
    EXPECT_FLOAT_EQ(DefaultPosition(still->GetAudio())[0], 0.0f);
    EXPECT_FLOAT_EQ(DefaultPosition(moving->GetAudio())[0], 3.0f);
}

// A shape gets sounds of its own through its key in the physics data, here "body". Its container
// is moved during the object's update, and only while the actor is awake.
TEST_F(ObjectAudioTest, ShapeContainersFollowTheirActorUnlessItSleeps)
{
    DynamicObject* object =
        Add(R"({"box": {"Density": 10}, "body": {"AUDIO_EVENTS": [{"EVENT": "Scrape", "TAG": "Grit"}]}})");
    PhysicsShapeRecord& shape = *object->GetPhysics()->GetRootActorRecord()->shapes[0];
    ASSERT_NE(ObjectAudio::FindEvent(&shape.audio, TavHashId("Scrape")), nullptr);
    ASSERT_NE(DefaultPosition(shape.audio), nullptr);
    EXPECT_FLOAT_EQ(DefaultPosition(shape.audio)[3], 1.0f);
    auto* body = static_cast<pp::RigidDynamic*>(object->GetPhysics()->GetRootActor());
    body->putToSleep();
    // The pose is set with waking turned off, because a body woken by the move would have its
    // container follow in the next update.
    body->setGlobalPose(pp::Transform(pp::Vec3{0.0f, 2.0f, 0.0f}), false);
    DynamicObject::UpdateObject(object, 1.0f / 30.0f);
    EXPECT_FLOAT_EQ(DefaultPosition(shape.audio)[1], 0.0f) << "asleep: not moved";
    // The actor is not moved again: once it is awake, the next update brings the container to the
    // height of 2 where the body already stands.
    body->wakeUp(0.4f);
    DynamicObject::UpdateObject(object, 1.0f / 30.0f);
    EXPECT_FLOAT_EQ(DefaultPosition(shape.audio)[1], 2.0f);
    // A shape without sounds of its own gets no container.
    DynamicObject* plain = Add(R"({"box": {"Density": 10}})");
    EXPECT_EQ(plain->GetPhysics()->GetRootActorRecord()->shapes[0]->audio.FindAudio3dContainer(kDefault), nullptr);
}

// A ring is counted when the bell goes from hanging straight to being out. It must come back near
// straight before it can ring again, however far it swings meanwhile.
TEST_F(ObjectAudioTest, ABellRingsOnceEachTimeItSwingsOutOfHangingStraight)
{
    const char* ring = R"(, "AUDIO_DATA": {"AUDIO_EVENTS": [{"EVENT": "BellRing", "TAG": "Ding"}]})";
    DynamicObject* bell = Add(R"({"JObject_BellPivot": {"Density": 10}})", ring, true);
    DynamicObject* mute = Add(R"({"JObject_BellPivot": {"Density": 10}})", "", true);
    DynamicObject* pivotless = Add(R"({"box": {"Density": 10}})", ring);
    // The swings run in order and build on each other. cos 12 = 0.978 still counts as out, while
    // cos 10 = 0.985 counts as straight and lets the next 20 ring. Going from 20 to -20 in one
    // step never passes straight, so the count stays 2; after 0, the swing to -15 makes it 3.
    const struct {
        float degrees;
        int32_t rings;
    } swings[] = {
        {0.0f, 0},  {20.0f, 1}, {20.0f, 1}, {25.0f, 1}, {12.0f, 1}, // 12 degrees: c = 0.978, still out
        {10.0f, 1}, {20.0f, 2}, {-20.0f, 2}, {0.0f, 2}, {-15.0f, 3},
    };
    for (const auto& swing : swings) {
        // A quaternion takes half the angle, hence 360 and not 180: 20 degrees gives 0.1745
        // radians, here about the z axis.
        const float half = swing.degrees * std::numbers::pi_v<float> / 360.0f;
        const pp::Transform pose(pp::Vec3{}, pp::Quat{0.0f, 0.0f, std::sin(half), std::cos(half)});
        // All three objects get the same swings, so a count of 0 comes from the missing sound or
        // the missing pivot and not from the movement.
        for (DynamicObject* object : {bell, mute, pivotless}) {
            object->GetPhysics()->GetRootActor()->setGlobalPose(pose, false);
            DynamicObject::UpdateObject(object, 1.0f / 30.0f);
        }
        EXPECT_EQ(bell->GetBellRings(), swing.rings) << swing.degrees;
    }
    EXPECT_EQ(mute->GetBellRings(), 0) << "no BellRing sound";
    EXPECT_EQ(pivotless->GetBellRings(), 0) << "no pivot actor";
}

TEST(BellVolume, FollowsThePivotsSpeedUpToThreeMetresPerSecond)
{
    // The volume is the absolute speed divided by 3 and held at 1: 1.5 / 3 = 0.5 in either
    // direction, and 4.5 gives 1 rather than 1.5.
    const struct {
        float speed;
        float volume;
    } cases[] = {{0.0f, 0.0f}, {1.5f, 0.5f}, {3.0f, 1.0f}, {4.5f, 1.0f}, {-1.5f, 0.5f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(DynamicObject::BellVolume(c.speed), c.volume) << c.speed;
}

} // namespace
