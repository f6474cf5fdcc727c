// The feats a player earns come from what the Tumbo does: the courtyard's
// objects coming to rest as it opens are no feat. What the feats' trackers
// read is the program's own world: its Tumbo, joints, objects, contacts and
// animals.

#include "CanvasGame.h"
#include "HeadlessDriver.h"
#include "HeadlessGame.h"
#include "Animal.h"
#include "AnimalManager.h"
#include "DynamicObject/DynamicObject.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "GameTumboWiring.h"
#include "AnimNetworkInstance.h"
#include "AnimationStateFlag.h"
#include "GameWorld.h"
#include "Kumbara/KumbaraManager.h"
#include "Kumbara/KumbaraTracker.h"
#include "Kumbara/KumbaraWorld.h"
#include "Interactions/InteractionCamera.h"
#include "TumboBody.h"
#include "ShopScreen.h"
#include "TumboStanding.h"

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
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

// A returning player's three taps on the standing Tumbo's chest, where the
// screen shows it: the first, a touch reaction being due, plays the chest's
// reaction (a hand comes to the lower front of the chest, which stays where
// it stood); the next two, 0.8 s apart once the Tumbo is back in its idle,
// are pokes that push the chest across the ground, and the third completes
// "Poke three times" (three pokes of the Tumbo within its five seconds),
// which pays the feat's investigatory experience on the XP bar; two pokes
// pay nothing. The Tumbo is still on its
// feet after them, every half second for five seconds. From the walk-on start, two seconds after the Tumbo has
// come to stand: the third poke lands while the steadying after the second
// holds the body on its clip (before, the hold took the push away and the
// chest moved 2 mm). The table it prints is how far the chest moved after
// each poke.
//
// The steadying each push starts moves the chest by itself: with the push
// taken away the chest still goes up to 1.5 cm in the same time, and the
// third poke, which lands in the steadying's hard phase, may pass through the
// behaviours' state and start the steadying over, which takes part of the
// push. Every push moves the chest further than that (at least 2 cm), and
// one of the two as far as a poke on the standing chest must (4 cm): with the
// hold taking the push away the two went under 3 cm.
//
// Drunk first, the shop's experience boost ("half as much experience again")
// adds half of the feat's pay.
struct PokeCase {
    const char* name;
    int potionCard;  // the shop's Potions card bought first; -1: none
    const char* potionTitle;
    const char* paid;  // the XP bar after the third poke
};

class ThreePokes : public ::testing::TestWithParam<PokeCase> {
};

TEST_P(ThreePokes, OnTheStandingTumboPushItThriceCompletePokeThreeTimesAndPayIt)
{
    const PokeCase& c = GetParam();
    tavtest::CanvasGame game(tavtest::HeadlessGameSettings{.pixelWidth = 1024, .pixelHeight = 768, .chanceSecond = 0});
    game.Start();
    Tumbo* tumbo = GameTumboWiring::GetTumbo();
    ASSERT_NE(tumbo, nullptr);
    for (int i = 0; i < 20 * 60 && !tavtest::StandsUpright(*tumbo); ++i)
        game.Driver().Step(1);
    ASSERT_TRUE(tavtest::StandsUpright(*tumbo)) << "no Tumbo standing in the yard";
    if (c.potionCard >= 0) {
        ASSERT_TRUE(tavtest::BuyPotion(game, c.potionCard, c.potionTitle));
        // The Tumbo drinks it: the pokes come once it stands idle again.
        game.Driver().Step(5 * 60);
        for (int i = 0; i < 10 * 60 && !tavtest::StandsUpright(*tumbo); ++i)
            game.Driver().Step(1);
    }
    game.Driver().Step(120);
    ASSERT_TRUE(game.StepUntilHas("_root.xp_menu.bar.amount.text"));
    const std::string before = game.Text("_root.xp_menu.bar.amount.text");
    ASSERT_EQ(before, "233 / 250");

    std::string table;
    float leastMoved = 1.0e9f;
    float mostMoved = 0.0f;
    int reactions = 0;
    std::string afterTwo;
    for (int poke = 0; poke < 3; ++poke) {
        const QMP::Vector3 chest = tavtest::LimbEnd(*tumbo, 5);
        platform::shell::Point at;
        ASSERT_TRUE(tavtest::ScreenPixel(chest, 1024, 768, &at)) << "poke " << poke;
        InteractionCamera::TouchedLimb limb;
        ASSERT_TRUE(tavtest::GameCamera().GetTouchedLimb(at.x, at.y, &limb)) << "poke " << poke;
        ASSERT_EQ(limb.limbIndex, 5) << "poke " << poke << " lands on another part";
        game.Driver().TouchBegan(60 + static_cast<uint64_t>(poke), at);
        game.Driver().Step(2);
        game.Driver().TouchEnded(60 + static_cast<uint64_t>(poke));
        float moved = 0.0f;
        float handToChest = 1.0e9f;
        // Which pokes the network answers with the chest's reaction; what
        // each shows is asserted on the body below.
        bool reacted = false;
        for (int i = 0; i < 46; ++i) {
            game.Driver().Step(1);
            const QMP::Vector3 now = tavtest::LimbEnd(*tumbo, 5);
            moved = std::max(moved, std::hypot(now.x - chest.x, now.z - chest.z));
            handToChest = std::min(handToChest, tavtest::HandToChestFront(*tumbo));
            reacted = reacted || tumbo->HasFlag(AnimNetworkInstance::kAllFlags, INTERACTION_REACT);
        }
        if (reacted) {
            ++reactions;
            EXPECT_LT(handToChest, 0.15f) << "the chest's reaction brought no hand to the chest";
            // The reaction plays on: the next poke comes once it is back in
            // its idle.
            for (int i = 0; i < 3 * 60 && !tumbo->HasFlag(AnimNetworkInstance::kMainFlags, IDLE_IDLE); ++i)
                game.Driver().Step(1);
        } else {
            leastMoved = std::min(leastMoved, moved);
            mostMoved = std::max(mostMoved, moved);
        }
        if (poke == 1)
            afterTwo = game.Text("_root.xp_menu.bar.amount.text");
        table += " " + std::to_string(moved).substr(0, 5) + " (a hand " + std::to_string(handToChest).substr(0, 5) + ")";
    }
    // On its feet for the next five seconds.
    int fallen = 0;
    std::string upright;
    for (int i = 0; i < 10; ++i) {
        game.Driver().Step(30);
        fallen += tavtest::StandsUpright(*tumbo) ? 0 : 1;
        upright += tavtest::StandsUpright(*tumbo) ? " up" : " down";
    }
    std::printf("every half second after:%s\n", upright.c_str());
    const std::string after = game.Text("_root.xp_menu.bar.amount.text");
    std::printf("the chest moved after each poke (m):%s; the XP bar %s, after two pokes %s, after three %s\n",
                table.c_str(), before.c_str(), afterTwo.c_str(), after.c_str());
    EXPECT_EQ(reactions, 1) << "the poke with a reaction due did not play the chest's reaction";
    EXPECT_GT(leastMoved, 0.02f) << "a poke did not move the chest";
    EXPECT_GT(mostMoved, 0.04f) << "neither push moved the chest as far as a poke on the standing chest";
    EXPECT_EQ(fallen, 0) << "the pokes felled the Tumbo";
    EXPECT_EQ(afterTwo, before) << "two pokes paid";
    // The investigatory step of the profile's level: a tenth of its cap of 40.
    EXPECT_EQ(after, c.paid);
    ASSERT_NE(KumbaraManager::GetLastFeatName(), nullptr);
    EXPECT_STREQ(KumbaraManager::GetLastFeatName(), "Poke three times");
}

INSTANTIATE_TEST_SUITE_P(FeatGameTest, ThreePokes,
                         ::testing::Values(PokeCase{"withoutAPotion", -1, nullptr, "237 / 250"},
                                           PokeCase{"afterAnExperienceBoost", 6, "Experience boost", "239 / 250"}),
                         [](const ::testing::TestParamInfo<PokeCase>& info) { return std::string(info.param.name); });

} // namespace feat_game_tests
