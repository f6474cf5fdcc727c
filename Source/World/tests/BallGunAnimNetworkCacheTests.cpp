// The ball gun's network cache: its fixed table sizes, its binding of the
// ball gun's identifiers, and what it leaves when the clips are missing.

#include "BallGun/BallGunAnimNetworkCache.h"

#include "AnimNetworkIdsBallGun.h"
#include "NameTableDefinition.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using AnimTesting::NameTableDefinition;
using AnimTesting::NameTableDefinitionSettings;

TEST(BallGunAnimNetworkCache, KeepsItsTableSizesWhateverTheDefinitionHolds)
{
    for (uint32_t nodes : {3u, 34u, 200u}) {
        SCOPED_TRACE(nodes);
        NameTableDefinitionSettings settings;
        settings.nodeCount = nodes;
        NameTableDefinition definition(settings);
        ASSERT_NE(definition.get(), nullptr);
        BallGunAnimNetworkCache cache;
        cache.Initialise(definition.get());
        EXPECT_EQ(cache.GetNumNodeFlagSets(), 34u);
        EXPECT_EQ(cache.GetNumJointSamples(), 2u);
        EXPECT_EQ(cache.GetNumFlags(), 0u);
        // The last flag set and the last sample exist; one more does not.
        EXPECT_TRUE(cache.SetNodeFlag(3, 33));
        EXPECT_FALSE(cache.SetNodeFlag(3, 34));
        EXPECT_NE(cache.GetJointSample(1), nullptr);
        cache.Release();
    }
}

TEST(BallGunAnimNetworkCache, BindsTheBallGunsNamesAndLeavesSamplesOfMissingClips)
{
    NameTableDefinitionSettings settings;
    settings.nodeCount = 40;
    settings.nodeNames = {{30, "Bored|_70003_BallGun_Bored|_70003_BallGun_Bored"},
                          {33, "Cheeky|_70002_BallGun_Cheeky|_70002_BallGun_Cheeky"},
                          {2, "ControlParameters|turn"}};
    settings.messageNames = std::vector<KinetraTools::StringEntry>{{1, "Crank"}};
    NameTableDefinition definition(settings);
    ASSERT_NE(definition.get(), nullptr);
    BallGunAnimNetworkCache cache;
    cache.Initialise(definition.get());
    EXPECT_EQ(AnimNetworkIds::BallGunNode_Bored__70003_BallGun_Bored__70003_BallGun_Bored, 30);
    EXPECT_EQ(AnimNetworkIds::BallGunNode_Cheeky__70002_BallGun_Cheeky__70002_BallGun_Cheeky, 33);
    EXPECT_EQ(AnimNetworkIds::BallGunNode_ControlParameters_turn, 2);
    EXPECT_EQ(AnimNetworkIds::BallGunRequest_Crank, 1);
    EXPECT_EQ(AnimNetworkIds::BallGunRequest_Fire, AnimNetworkIds::kMissingRequestID);
    // The nodes have no clips and no duration events: entry 0 stays as the
    // base's allocation left it, and both durations are 0.
    const AnimNetworkCache::JointSample untouched{};
    for (uint32_t entry : {BallGunAnimNetworkCache::kBoredSample, BallGunAnimNetworkCache::kCheekySample}) {
        const AnimNetworkCache::JointSample* sample = cache.GetJointSample(entry);
        ASSERT_NE(sample, nullptr);
        EXPECT_EQ(std::memcmp(&sample->position, &untouched.position, sizeof(untouched.position)), 0);
        EXPECT_EQ(sample->orientation.w, untouched.orientation.w);
        EXPECT_EQ(sample->time, 0.0f);
    }
    EXPECT_EQ(cache.GetBoredDuration(), 0.0f);
    EXPECT_EQ(cache.GetCheekyDuration(), 0.0f);
    cache.Release();
    AnimNetworkIds::UnbindBallGun();
}

} // namespace
