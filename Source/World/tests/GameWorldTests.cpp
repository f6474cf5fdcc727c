/*
 * Runs the world on real physics steps, from Create and Populate through Update to Destroy, and
 * checks what each stage leaves behind. The fixture installs a one-level table and writes the
 * collision and scene files that Populate turns into a floor and objects; a test may register more
 * specs or rewrite the scene file first. Update then drives physics, throw assistance and the step
 * listener. World, scene, level table and listeners are global state, so they have to be taken
 * down in order after each test. Scene files give positions in centimetres, while the running
 * world uses metres.
 */
#include "GameWorld.h"

#include "DynamicObject/DynamicObject.h"
#include "Environment/Hotspots/Hotspot.h"
#include "Environment/Hotspots/HotspotManager.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "GameWorldSpec.h"
#include "LevelCollision.h"
#include "PhysicsContact.h"
#include "PhysicsFilter.h"
#include "ProfileManager.h"
#include "TestObjects.h"
#include "WorldFixtures.h"

#include "StandInLog.h"
#include "StandInRecord.h"

#include "PhysXUtils.h"
#include "TavFile.h"
#include "TavKinetra.h"
#include "TempDir.h"

#include "platform/physics/Physics.h"
#include "platform/physics/RigidDynamic.h"

#include <gtest/gtest.h>

#include <string>

#include <cmath>
#include <memory>

namespace pp = platform::physics;

namespace {

// A level with a floor whose top is y = 0 and one scene file with a crate
// 2 m up, on the engine's physics scene (Bullet).
class GameWorldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TavFile::SetResourceDirectory(m_temp.Str().c_str());
        TavFile::InitialiseFileSystem();
        standins::Reset();
        TavKinetra::Initialise(nullptr);
        // The scene gets the same contact modifier object that GetPhysicsContactModifier returns,
        // which is how a test can read back what a step wrote into it.
        TavKinetra::CreatePhysicsScene(PhysXSceneDescription{PhysicsFilterShader, &GetPhysicsContactModifier()});
        m_objects = std::make_unique<worldtest::TestObjects>(m_temp.Path());
        DynamicObject::SetBuildContext(nullptr); // the engine's scene
        worldtest::TestSpec crate;
        crate.name = "ST_Crate";
        // The scene file refers to the crate by this name, so its spec has to be registered before
        // Populate. If this fails, gtest skips the test body but still runs TearDown, which then
        // meets a world that was never created.
        ASSERT_NE(m_objects->Register(crate), nullptr);
        // The box is placed by its centre: 100 cm high and centred at -50, its top is at -50 + 50
        // = 0. It is 20 m wide in x and z.
        worldtest::WriteFile(m_temp.Path(), "Media/Environment/Yard/Collision.json",
                             R"({"Shapes": [{"Name": "Floor", "Type": "box", "Position": [0, -50, 0],
                                             "Size": [2000, 100, 2000]}]})");
        worldtest::WriteFile(m_temp.Path(), "Media/Environment/Yard/Yard.dop",
                             R"({"ITEMS": [{"Name": "ST_Crate", "Position": [0, 200, 0],
                                            "Rotation": [0, 0, 0, 1]}]})");
        LevelTable table;
        // The table is built by hand, without the JSON reader and its sound sample check, so only
        // the fields that these tests use are filled.
        table.levels.resize(1);
        LevelSpec& level = table.levels[0];
        level.name.AssignCString("Yard");
        level.collisionPath.AssignCString("Media/Environment/Yard/Collision.json");
        level.entityPaths.emplace_back("Media/Environment/Yard/Yard.dop");
        GameWorldSpec::InstallTable(std::move(table));
        // Has to follow InstallTable, because an index outside the current table is ignored.
        GameWorldSpec::SetCurrentLevelIndex(0);
    }
    void TearDown() override
    {
        // The world goes first as it refers to the objects, then the objects with their bodies,
        // and only then the physics scene that holds those bodies. Several tests have already
        // destroyed the world, so a second Destroy must do no harm.
        GameWorld::Destroy();
        m_objects.reset();
        GameWorldSpec::Deinitialise();
        PhysXUtils::DestroyScene();
        TavKinetra::Shutdown();
        standins::Reset();
        TavFile::ShutdownFileSystem();
    }

    tavtest::TempDir m_temp;
    std::unique_ptr<worldtest::TestObjects> m_objects;
};

TEST_F(GameWorldTest, TheFixtureCrateComesToRestOnTheFloorWithinThreeSeconds)
{
    GameWorld::Create(0);
    GameWorld::Populate(ProfileManager::Source());
    ASSERT_TRUE(GameWorld::IsPopulated());
    ASSERT_NE(GameWorld::GetLevelCollision(), nullptr);
    // The ground is the level collision's own actor, not a separate body.
    EXPECT_EQ(GameWorld::GetGroundActor(), GameWorld::GetLevelCollision()->GetActor());
    DynamicObject* crate = DynamicObject::FindBySpecName("ST_Crate");
    ASSERT_NE(crate, nullptr);
    EXPECT_NE(crate->GetGroupId(), 0) << "the scene file's objects share a fresh group";
    // The cast is unchecked and relies on the crate's root actor being a dynamic body; a static
    // one has no velocity to read.
    auto* body = static_cast<pp::RigidDynamic*>(crate->GetPhysics()->GetRootActor());
    bool resting = false;
    // 180 steps of 1/60 s are the three seconds of the test's name; the loop ends earlier once the
    // crate rests.
    for (int step = 0; step < 180 && !resting; ++step) {
        GameWorld::Update(1.0f / 60.0f);
        float min[3];
        float max[3];
        crate->GetWorldBounds(min, max);
        const pp::Vec3 v = body->linearVelocity();
        const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        // Low speed alone is not enough, since the crate is also slow just after its release and
        // at the top of a bounce. Its lowest point must be within 2 cm of the floor's top as well,
        // and the first 31 steps never count.
        resting = step > 30 && speed < 0.05f && std::fabs(min[1]) < 0.02f;
    }
    EXPECT_TRUE(resting);
    // The contact modifier saw this step's length and half the length
    // tolerance as its speed.
    EXPECT_FLOAT_EQ(GetPhysicsContactModifier().stepLength, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(GetPhysicsContactModifier().depenetrationSpeed,
                    PhysXUtils::GetPhysics()->tolerances().length * 0.5f);
}

TEST_F(GameWorldTest, AThrownBallAimedNearTheGatesHotspotIsBentOntoIt)
{
    // The gate's throw target sits 1.5 m above its body; the ball flies
    // along x, 0.8 m to the side of it.
    worldtest::WriteFile(m_temp.Path(), "Media/Objects/Test/gate.json",
                         R"({"Locators": [{"Type": "hotspot", "Name": "GateThrow", "Associate": "box",
                                           "Position": [0, 150, 0]}]})");
    worldtest::TestSpec gate;
    gate.name = "ST_Gate";
    gate.extra = R"(, "LOCATOR_PATH": "Media/Objects/Test/gate.json")";
    ASSERT_NE(m_objects->Register(gate), nullptr);
    worldtest::TestSpec ball;
    ball.name = "ST_Ball";
    ASSERT_NE(m_objects->Register(ball), nullptr);
    // Replaces the fixture's scene file before Populate reads it, so this world has a gate and a
    // ball but no crate.
    worldtest::WriteFile(m_temp.Path(), "Media/Environment/Yard/Yard.dop",
                         R"({"ITEMS": [{"Name": "ST_Gate", "Position": [300, 25, 0], "Rotation": [0, 0, 0, 1]},
                                       {"Name": "ST_Ball", "Position": [0, 150, 80], "Rotation": [0, 0, 0, 1]}]})");
    GameWorld::Create(0);
    GameWorld::Populate(ProfileManager::Source());
    HotspotManager* manager = GameWorld::GetHotspotManager();
    ASSERT_NE(manager, nullptr);
    DynamicObject* thrown = DynamicObject::FindBySpecName("ST_Ball");
    DynamicObject* target = DynamicObject::FindBySpecName("ST_Gate");
    ASSERT_NE(thrown, nullptr);
    ASSERT_NE(target, nullptr);
    ASSERT_EQ(target->GetHotspots().GetCount(), 1u);
    // Being registered with the manager is what lets a throw find the gate's hotspot.
    EXPECT_TRUE(manager->IsRegistered(&target->GetHotspots()));
    const Hotspot& hotspot = *target->GetHotspots().Get(0);
    // The gate's body is at 25 cm and the locator 150 cm above it: 0.25 + 1.5 = 1.75 m.
    EXPECT_NEAR(hotspot.position[1], 1.75f, 0.01f);

    // The speed has no z part, so an unassisted ball would stay 0.8 m to the side. The mark tells
    // the next Update to treat the ball as thrown; that Update bends the velocity and clears the
    // mark.
    thrown->SetLinearVelocity(QMP::Vector3(4.0f, 3.0f, 0.0f));
    thrown->MarkTouched();
    GameWorld::Update(1.0f / 60.0f);
    EXPECT_FALSE(thrown->IsMarkedTouched()) << "the throw is assisted once";
    QMP::Vector3 v;
    thrown->GetLinearVelocity(&v);
    EXPECT_LT(v.z, -0.5f) << "bent towards the gate";

    // Where the ball crosses the hotspot's x it passes through the hotspot.
    float closest = 1e9f;
    // At 4 m/s the 3 m to the gate take about 0.75 s, or 45 steps, so 120 leave ample room.
    for (int step = 0; step < 120; ++step) {
        const QMP::Vector3 before = thrown->GetPosition();
        GameWorld::Update(1.0f / 60.0f);
        const QMP::Vector3 after = thrown->GetPosition();
        // The crossing falls between two steps and the distance is taken at the later one. A step
        // moves the ball about 4/60 = 0.07 m along x, which the 0.2 m limit allows for.
        if (before.x < hotspot.position[0] && after.x >= hotspot.position[0]) {
            const float dx = after.x - hotspot.position[0], dy = after.y - hotspot.position[1],
                        dz = after.z - hotspot.position[2];
            closest = std::sqrt(dx * dx + dy * dy + dz * dz);
            break;
        }
    }
    EXPECT_LT(closest, 0.2f);

    // The world's teardown lets the objects' containers go; the objects
    // delete them later without a manager.
    GameWorld::Destroy();
    // The gate outlives the world and is deleted in TearDown. Its container must have forgotten
    // the manager by then, or it would reach for one that no longer exists.
    EXPECT_EQ(target->GetHotspots().GetManager(), nullptr);
}

TEST_F(GameWorldTest, StepsAreCountedOnlyForPositiveTimesAndTearDownKeepsTheObjects)
{
    // Without a world, Update has to return quietly and count nothing.
    GameWorld::Update(1.0f / 60.0f);
    EXPECT_EQ(GameWorld::GetStepCount(), 0u) << "no world";
    GameWorld::Create(0);
    ASSERT_NE(PhysicsContacts::GetWorldList(), nullptr);
    GameWorld::Populate(ProfileManager::Source());
    // A step of zero length is not counted, so the two updates give a count of 1.
    GameWorld::Update(0.0f);
    GameWorld::Update(1.0f / 60.0f);
    EXPECT_EQ(GameWorld::GetStepCount(), 1u);
    GameWorld::Destroy();
    EXPECT_EQ(PhysicsContacts::GetWorldList(), nullptr);
    EXPECT_EQ(GameWorld::GetGroundActor(), nullptr);
    EXPECT_FALSE(GameWorld::IsPopulated());
    EXPECT_EQ(DynamicObject::CountBySpecName("ST_Crate"), 1) << "the game's shut-down deletes objects";
}

// The step's listener: called before the physics step and after the
// objects, one step each; a second listener given while one is set stops
// the program instead of taking the first one's place unseen.
class CountingStepListener final : public GameWorld::StepListener {
public:
    void BeforePhysicsStep(float) override { order += "b"; }
    void AfterObjects(float) override { order += "a"; }
    // Grows by one letter a call, so it records order and number together: "baba" is two whole
    // steps, each with the call before physics first.
    std::string order;
};

TEST_F(GameWorldTest, TheStepListenerRunsAtBothPointsOfEachStepAndIsNeverReplacedUnseen)
{
    CountingStepListener first;
    CountingStepListener second;
    GameWorld::Create(0);
    GameWorld::Populate(ProfileManager::Source());
    GameWorld::SetStepListener(&first);
    // Giving the same listener again is allowed and does not make it run twice, as "baba" after
    // two steps shows.
    GameWorld::SetStepListener(&first);
    GameWorld::Update(1.0f / 60.0f);
    GameWorld::Update(1.0f / 60.0f);
    EXPECT_EQ(first.order, "baba");
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The program stops only in the child process; here the first listener is still set and has to
    // be cleared before the second can take its place.
    EXPECT_DEATH(GameWorld::SetStepListener(&second), "already has its listener");
    GameWorld::SetStepListener(nullptr);
    GameWorld::SetStepListener(&second);
    GameWorld::Update(1.0f / 60.0f);
    EXPECT_EQ(first.order, "baba");
    EXPECT_EQ(second.order, "ba");
    // The world keeps a bare pointer to the listener, and both listeners are locals that end
    // before TearDown runs, so it has to be cleared here.
    GameWorld::SetStepListener(nullptr);
    GameWorld::Destroy();
}

// The game's player host makes the player only when the player's network
// type has loaded: without its definition nothing is made, nothing stepped.
class CountingPlayerHost final : public GameWorld::PlayerHost {
public:
    Character* CreatePlayer(AnimNetworkDef&) override
    {
        ++made;
        return nullptr;
    }
    void DestroyPlayer(Character&) override {}
    // Both step calls add to one counter, as the test only needs to know that neither of them ran.
    void BeforePhysics(Character&, float) override { ++steps; }
    void AfterPhysics(Character&, float) override { ++steps; }

    int made = 0;
    int steps = 0;
};

TEST_F(GameWorldTest, WithoutThePlayersDefinitionThePlayerHostMakesNothing)
{
    CountingPlayerHost host;
    GameWorld::SetPlayerHost(&host);
    // The precondition of the whole test: with a definition loaded, a host that makes nothing
    // would prove nothing.
    ASSERT_EQ(TavKinetra::GetNetworkDefinition(0), nullptr);
    GameWorld::Create(0);
    GameWorld::Populate(ProfileManager::Source());
    ASSERT_TRUE(GameWorld::IsPopulated());
    GameWorld::Update(1.0f / 60.0f);
    EXPECT_EQ(host.made, 0);
    EXPECT_EQ(host.steps, 0);
    EXPECT_EQ(GameWorld::GetPlayerCharacter(), nullptr);
    // The world goes while its host is still set; the host is a local and has to be unset before
    // the test returns.
    GameWorld::Destroy();
    GameWorld::SetPlayerHost(nullptr);
}

TEST_F(GameWorldTest, TheSleepingBagIsTheFirstLiveCoreItemSoNamed)
{
    float position[3];
    float orientation[4];
    // With no bag the answer is the origin and the identity rotation, whose w is 1, not a failure.
    // No world is created in this test: the lookup works on the live objects alone.
    GameWorld::GetSleepingBagTransform(position, orientation);
    EXPECT_EQ(position[0], 0.0f);
    EXPECT_EQ(orientation[3], 1.0f);
    DynamicObject* bag = m_objects->Add("ST_SleepingBag", "", "CoreItem");
    worldtest::TestObjects::SetPosition(bag, 1.0f, 0.0f, 2.0f);
    GameWorld::GetSleepingBagTransform(position, orientation);
    EXPECT_FLOAT_EQ(position[0], 1.0f);
    EXPECT_FLOAT_EQ(position[2], 2.0f);
    bag->Destroy(0);
    GameWorld::GetSleepingBagTransform(position, orientation);
    EXPECT_EQ(position[0], 0.0f) << "a destroyed bag is not placed";
}

} // namespace
