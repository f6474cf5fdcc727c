// The feats a player earns come from what the Tumbo does: the courtyard's
// objects coming to rest as it opens are no feat. What the feats' trackers
// read is the program's own world: its Tumbo, joints, objects, contacts and
// animals.

#include "HeadlessDriver.h"
#include "HeadlessGame.h"
#include "Animal.h"
#include "AnimalManager.h"
#include "DynamicObject/DynamicObject.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "GameTumboWiring.h"
#include "GameWorld.h"
#include "Kumbara/KumbaraManager.h"
#include "Kumbara/KumbaraTracker.h"
#include "Kumbara/KumbaraWorld.h"
#include "TumboBody.h"

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include <string>

namespace feat_game_tests {

TEST(FeatGameTest, TheCourtyardsObjectsSettlingAsItOpensScoreNoHitFeat)
{
    tavtest::HeadlessGame game;
    game.Launch();
    ASSERT_TRUE(tavtest::StepUntilMainGame(game.Driver(), 5000));
    // The trampoline, the log and the dummy drop onto the ground in the
    // first steps with impulses well above a hit's; ten seconds untouched
    // give them time to settle and the feats time to be scored.
    std::string hitFeat;
    for (int second = 0; second < 10; ++second) {
        game.Driver().Step(60);
        if (const char* feat = KumbaraManager::GetLastFeatName(); feat && std::string(feat) == "Hit something else")
            hitFeat = feat;
    }
    EXPECT_TRUE(hitFeat.empty()) << "an untouched courtyard scored \"" << hitFeat << "\"";
}

TEST(FeatGameTest, TheTrackersReadTheProgramsTumboObjectsContactsAndAnimals)
{
    tavtest::HeadlessGame game;
    game.Launch();
    ASSERT_TRUE(tavtest::StepUntilMainGame(game.Driver(), 5000));
    ASSERT_TRUE(tavtest::StepUntilPlayable(game.Driver(), 3000));
    game.Driver().Step(120);
    KumbaraWorld& world = KumbaraTracker::World();

    // The Tumbo, by name, where it stands, its head above its hips.
    const void* tumbo = world.GetTumbo();
    ASSERT_NE(tumbo, nullptr);
    EXPECT_EQ(tumbo, static_cast<const void*>(GameWorld::GetPlayerCharacter()));
    EXPECT_STREQ(world.GetName(tumbo), "Tumbo");
    float at[3] = {};
    ASSERT_TRUE(world.GetPosition(tumbo, at));
    EXPECT_LT(std::fabs(at[0]), 8.0f);
    EXPECT_LT(std::fabs(at[2]), 6.0f);
    float hip[3] = {}, head[3] = {}, turn[4] = {};
    ASSERT_TRUE(world.GetJoint("Hip", hip, turn));
    ASSERT_TRUE(world.GetJoint("head_top", head, turn));
    EXPECT_GT(head[1], hip[1] + 0.2f);
    EXPECT_NEAR(hip[0], at[0], 1.0f);
    EXPECT_NEAR(hip[2], at[2], 1.0f);

    // An object of the courtyard: found by its kind, named, placed, resting
    // on what it stands on.
    DynamicObject* log = DynamicObject::FindBySpecName("Log");
    ASSERT_NE(log, nullptr);
    const void* found = world.FindByKind(log->GetLabels().GetKind());
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(world.GetName(log), "Log");
    ASSERT_TRUE(world.GetPosition(log, at));
    float root[4] = {};
    log->GetRootPosition(root);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(at[k], root[k], 0.05f) << k;
    float velocity[3] = {1.0f, 1.0f, 1.0f};
    ASSERT_TRUE(world.GetLinearVelocity(log, velocity));
    EXPECT_LT(std::fabs(velocity[1]), 0.05f);
    EXPECT_TRUE(world.IsInContact(log));
    // Its body's actor is its own, and no part of the Tumbo.
    const void* actor = log->GetPhysics() ? log->GetPhysics()->GetRootActor() : nullptr;
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(world.GetActorEntity(actor), static_cast<const void*>(log));
    const KumbaraActorInfo side = world.DescribeActor(actor);
    EXPECT_EQ(side.kind, KumbaraActorInfo::kNotRig);
    EXPECT_EQ(side.entity, static_cast<const void*>(log));

    // A hit on the Tumbo's body has its side: the rig's part is a part of
    // one of its limbs.
    Tumbo* player = GameTumboWiring::GetTumbo();
    ASSERT_NE(player, nullptr);
    const SR::Body* body = player->GetSomatraCharacter() ? player->GetSomatraCharacter()->getBody() : nullptr;
    ASSERT_NE(body, nullptr);
    int bodyParts = 0;
    const uint32_t parts = body->getPhysicsRig() ? body->getPhysicsRig()->getNumParts() : 0u;
    for (uint32_t i = 0; i < parts; ++i) {
        const void* part = body->getPhysicsRigPartActor(static_cast<int32_t>(i));
        const KumbaraActorInfo info = world.DescribeActor(part);
        if (info.kind == KumbaraActorInfo::kBodyPart) {
            ++bodyParts;
            EXPECT_GE(info.limb, 0) << i;
            EXPECT_GE(info.part, 0) << i;
        }
    }
    EXPECT_GE(bodyParts, 6);

    // The returning player's chicken, where the animals' manager has it.
    ASSERT_NE(AnimalManager::GetChicken(), nullptr);
    float chicken[3] = {};
    ASSERT_TRUE(world.GetAnimalPosition(KumbaraWorld::kChicken, chicken));
    EXPECT_NEAR(chicken[0], AnimalManager::GetChicken()->GetPosition().x, 1e-4f);
    EXPECT_NEAR(chicken[2], AnimalManager::GetChicken()->GetPosition().z, 1e-4f);
}

} // namespace feat_game_tests
