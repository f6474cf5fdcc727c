#include "GameKumbaraWorld.h"

#include "Kumbara/KumbaraWorld.h"

#include "platform/physics/Articulation.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidDynamic.h"

#include <gtest/gtest.h>

namespace pp = platform::physics;

// A launched actor is the Tumbo's when it is a ragdoll part: an
// articulation link, not a plain dynamic body.
TEST(GameKumbaraWorldTest, OnlyArticulationLinksAreRagdollParts)
{
    pp::Physics* physics = pp::createBulletPhysics();
    ASSERT_NE(physics, nullptr);
    pp::RigidDynamic* body = physics->createRigidDynamic(pp::Transform{});
    pp::Articulation* ragdoll = physics->createArticulation();
    pp::ArticulationLink* link = ragdoll->createLink(nullptr, pp::Transform{});
    CompositionPartPtr slot;
    const KumbaraWorld& world = GameKumbaraWorld::Made(slot);
    EXPECT_TRUE(world.IsArticulationLink(link));
    EXPECT_FALSE(world.IsArticulationLink(body));
    EXPECT_FALSE(world.IsArticulationLink(nullptr));
    ragdoll->release();
    body->release();
    physics->release();
}
