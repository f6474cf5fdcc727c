// The shipped courtyard as the world populates it: the gate's rings form one
// waypoint set, the ball and the gate carry their hotspots, the level's
// fixed hotspots, trigger boxes and sound triggers load, a thrown ball is
// bent onto the gate's hotspot, and the bell rings when pushed.

#include "GameWorld.h"

#include "DynamicObject/DynamicObject.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "Entity/Subcomponents/Waypoint/EntityWaypoint.h"
#include "Entity/Subcomponents/Waypoint/EntityWaypointManager.h"
#include "Environment/AudioTriggers/AudioTriggers.h"
#include "Environment/Hotspots/Hotspot.h"
#include "Environment/Hotspots/HotspotManager.h"
#include "Environment/TriggerVolumes/TriggerVolumes.h"
#include "GameWorldSpec.h"
#include "PhysicsContact.h"
#include "ProfileManager.h"
#include "PhysicsFilter.h"

#include "PhysXUtils.h"
#include "TavFile.h"
#include "TavKinetra.h"

#include "platform/physics/RigidDynamic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace pp = platform::physics;

namespace {

class CourtyardWorld : public ::testing::Test {
protected:
    void SetUp() override
    {
        TavFile::SetResourceDirectory(TAV_BUNDLE_DIR);
        TavFile::InitialiseFileSystem();
        TavKinetra::Initialise(nullptr);
        TavKinetra::CreatePhysicsScene(PhysXSceneDescription{PhysicsFilterShader, &GetPhysicsContactModifier()});
        DynamicObjectSpecification::Initialise();
        GameWorldSpec::Initialise();
        ASSERT_EQ(GameWorldSpec::SelectLevel("Courtyard"), 1);
        GameWorld::Create(GameWorldSpec::GetCurrentLevelIndex());
        GameWorld::Populate(ProfileManager::Source());
        ASSERT_TRUE(GameWorld::IsPopulated());
    }
    void TearDown() override
    {
        GameWorld::Destroy();
        DynamicObject::DestroyAll();
        EntityWaypointManager::Shutdown();
        AudioTriggers::Clear();
        GameWorldSpec::Deinitialise();
        DynamicObjectSpecification::Deinitialise();
        PhysXUtils::DestroyScene();
        TavKinetra::Shutdown();
        TavFile::ShutdownFileSystem();
    }
};

TEST_F(CourtyardWorld, TheLevelsObjectsAndVolumesArePopulated)
{
    DynamicObject* gate = DynamicObject::FindBySpecName("Gate");
    DynamicObject* ball = DynamicObject::FindBySpecName("Ball");
    ASSERT_NE(gate, nullptr);
    ASSERT_NE(ball, nullptr);
    // The gate's three rings: one set, in order.
    const TavArray<EntityWaypointSet*>& sets = EntityWaypointManager::GetSets();
    ASSERT_EQ(sets.GetCount(), 1u);
    EXPECT_STREQ(sets[0]->name.CStr(), "Gate");
    ASSERT_EQ(sets[0]->waypoints.GetCount(), 3u);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(sets[0]->waypoints[i].GetIndex(), static_cast<int32_t>(i) + 1);
    // The ball's hotspot is a throw and grab target, the gate's a throw
    // target only.
    HotspotManager* manager = GameWorld::GetHotspotManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(ball->GetHotspots().GetCount(), 1u);
    EXPECT_EQ(ball->GetHotspots().Get(0)->type, HotspotType::kThrowTarget | HotspotType::kGrabTarget);
    ASSERT_EQ(gate->GetHotspots().GetCount(), 1u);
    EXPECT_EQ(gate->GetHotspots().Get(0)->type, HotspotType::kThrowTarget);
    EXPECT_TRUE(manager->IsRegistered(&gate->GetHotspots()));
    // The level's own points, its trigger boxes and its sound triggers.
    EXPECT_EQ(manager->GetCount(), 2u);
    ASSERT_NE(GameWorld::GetTriggerVolumes(), nullptr);
    ASSERT_EQ(GameWorld::GetTriggerVolumes()->GetCount(), 2u);
    EXPECT_NEAR(GameWorld::GetTriggerVolumes()->Get(0).size[0], 2.0f, 1e-4f);
    EXPECT_EQ(AudioTriggers::GetCount(), 2);
    EXPECT_STREQ(AudioTriggers::GetHead()->sound.CStr(), "Fountain_Loop");
}

// A level taken down and made again has its own sound triggers once: the
// fountain's loop would otherwise start twice on the same spot.
TEST_F(CourtyardWorld, ALevelMadeAgainHasEachSoundTriggerOnce)
{
    GameWorld::Destroy();
    DynamicObject::DestroyAll();
    EXPECT_EQ(AudioTriggers::GetCount(), 0);
    GameWorld::Create(GameWorldSpec::GetCurrentLevelIndex());
    GameWorld::Populate(ProfileManager::Source());
    ASSERT_TRUE(GameWorld::IsPopulated());
    EXPECT_EQ(AudioTriggers::GetCount(), 2);
}

TEST_F(CourtyardWorld, AThrownBallIsBentOntoTheGatesHotspot)
{
    DynamicObject* gate = DynamicObject::FindBySpecName("Gate");
    DynamicObject* ball = DynamicObject::FindBySpecName("Ball");
    ASSERT_NE(gate, nullptr);
    ASSERT_NE(ball, nullptr);
    GameWorld::Update(1.0f / 60.0f);
    const Hotspot& target = *gate->GetHotspots().Get(0);
    // Thrown up and towards the gate, aimed half a metre wide.
    const QMP::Vector3 from = ball->GetPosition();
    const float dx = target.position[0] + 0.5f - from.x, dz = target.position[2] - from.z;
    const float flight = 0.9f;
    ball->SetLinearVelocity(QMP::Vector3(dx / flight, 4.5f, dz / flight));
    ball->MarkTouched();
    float closest = 1e9f;
    for (int step = 0; step < 90; ++step) {
        GameWorld::Update(1.0f / 60.0f);
        const QMP::Vector3 p = ball->GetPosition();
        const float ex = p.x - target.position[0], ey = p.y - target.position[1], ez = p.z - target.position[2];
        closest = std::fmin(closest, std::sqrt(ex * ex + ey * ey + ez * ez));
    }
    EXPECT_LT(closest, 0.25f);
}

TEST_F(CourtyardWorld, TheBellRingsWhenPushed)
{
    DynamicObject* post = DynamicObject::FindBySpecName("BellPost");
    ASSERT_NE(post, nullptr);
    pp::RigidActor* pivot = post->GetPhysics()->FindActorByName(DynamicObject::kBellPivotName);
    ASSERT_NE(pivot, nullptr);
    ASSERT_EQ(pivot->kind(), pp::ActorKind::Dynamic);
    for (int step = 0; step < 30; ++step)
        GameWorld::Update(1.0f / 60.0f);
    EXPECT_EQ(post->GetBellRings(), 0) << "hanging still";
    static_cast<pp::RigidDynamic*>(pivot)->setLinearVelocity(pp::Vec3{3.0f, 0.0f, 0.0f});
    for (int step = 0; step < 60; ++step)
        GameWorld::Update(1.0f / 60.0f);
    EXPECT_GE(post->GetBellRings(), 1);
}

} // namespace
