#include "GameNetworks.h"

#include "AnimNetworkCache.h"
#include "AnimNetworkTypeManager.h"
#include "AnimNetworkDef.h"
#include "AnimNetworkIdsMain.h"
#include "AnimRegistry.h"
#include "AnimationStateFlag.h"
#include "GameAnimNetworkTypeManager.h"
#include "KinetraMessagePresets.h"
#include "PhysXUtils.h"
#include "PhysicsFilter.h"
#include "TavFile.h"
#include "TavKinetra.h"
#include "TumboNetworkCache.h"

#include "QMP/Memory.h"

#include "platform/physics/Scene.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class GameNetworksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TavFile::SetResourceDirectory(TAV_BUNDLE_DIR);
        TavFile::InitialiseFileSystem();
    }
    void TearDown() override { TavFile::ShutdownFileSystem(); }

    // The engine's type manager, as the program's engine holds it.
    GameAnimNetworkTypeManager m_types;
};

// The player character's type pointing at a bundle that is not there.
class MissingPlayerTypes final : public AnimNetworkTypeManager {
public:
    int32_t GetNumTypes() const override { return 2; }
    const char* GetFolder(int32_t type) const override
    {
        return type == 0 ? "Media/RuntimeNetwork/Nobody/" : "Media/RuntimeNetwork/BumbloTumbo/";
    }
    const char* GetBundleFileName(int32_t type) const override
    {
        return type == 0 ? "Nobody.qmb" : "BumbloTumbo.qmb";
    }
    AnimNetworkCache* CreateAnimNetworkCache(int32_t type) override
    {
        return m_game.CreateAnimNetworkCache(type);
    }

private:
    GameAnimNetworkTypeManager m_game;
};

TEST_F(GameNetworksTest, InitialiseAndRestartLoadThePlayersBundleAndFindItsClipsAgain)
{
    const int64_t before = QMP::Memory::allocatedBytes();
    TavKinetra::Initialise(nullptr);
    GameNetworks::CreatePhysicsScene();
    ASSERT_NE(PhysXUtils::GetScene(), nullptr);
    // The game's own collision rules, not the animation runtime's.
    EXPECT_EQ(PhysXUtils::GetScene()->filterShader(), &PhysicsFilterShader);
    EXPECT_EQ(PhysXUtils::GetScene()->contactModifyCallback(), &GetPhysicsContactModifier());
    GameNetworks::LoadGameNetworkDefinitions(m_types);
    ASSERT_NE(TavKinetra::GetNetworkDefinition(0), nullptr);
    AnimRegistry::Entry* idle = TavKinetra::GetAnimRegistry().Find("idle.asa");
    ASSERT_NE(idle, nullptr);
    void* const data = idle->data;
    const int32_t uses = idle->refCount; // one per clip node playing it, and the registry's
    EXPECT_GT(uses, 1);
    // The main character's cache: a flag set per node of its table, the
    // control parameter's empty; its samples.
    const AnimNetworkCache* cache = TavKinetra::GetNetworkDefinition(0)->GetCache();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->GetNumNodeFlagSets(), 3684u);
    EXPECT_EQ(cache->GetNumJointSamples(), 229u);
    EXPECT_EQ(cache->GetNumFlags(), 134u);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(cache->GetNodeFlags(1)[i], 0);

    // Deinitialise and Initialise Game again: the clip is found in the
    // registry, not read again.
    GameNetworks::UnloadNetworkDefinitions();
    EXPECT_EQ(PhysXUtils::GetScene(), nullptr);
    EXPECT_TRUE(TavKinetra::GetNetworkDefinitions().empty());
    GameNetworks::CreatePhysicsScene();
    GameNetworks::LoadGameNetworkDefinitions(m_types);
    idle = TavKinetra::GetAnimRegistry().Find("idle.asa");
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(idle->data, data);
    EXPECT_EQ(idle->refCount, uses);
    GameNetworks::UnloadNetworkDefinitions();

    TavKinetra::Shutdown();
    EXPECT_EQ(QMP::Memory::allocatedBytes(), before);
}

// The shipped main network: every node the cache gives flags or samples
// from resolves, the drive states' nodes carry their flags (and, being
// physical, flag 0), and set-up has read the message presets.
TEST_F(GameNetworksTest, TheShippedMainNetworkResolvesEveryFlaggedNodeAndLoadsThePresets)
{
    KinetraMessagePresets::Reset();
    TavKinetra::Initialise(nullptr);
    GameNetworks::CreatePhysicsScene();
    GameNetworks::LoadGameNetworkDefinitions(m_types);
    const TumboNetworkCache* cache = TumboNetworkCache::FromDefinition(TavKinetra::GetNetworkDefinition(0));
    ASSERT_NE(cache, nullptr);
    EXPECT_TRUE(cache->GetSkippedNodePaths().empty());
    using namespace AnimNetworkIds;
    const uint8_t* fullBody = cache->GetNodeFlags(MainNode_PhysicsStates_Physics_FollowAnimation_HK_FullBody_TumboDrive_Grouper);
    EXPECT_TRUE(TestAnimationStateFlag(fullBody, FOLLOW_ANIMATION_HK_FULLBODY));
    const uint8_t* noAnimation = cache->GetNodeFlags(MainNode_PhysicsStates_Physics_NoAnimation_SetNonPhysicsTransforms1);
    for (uint32_t flag : {NO_ANIMATION, OUT_OF_ACTION, T_POSE})
        EXPECT_TRUE(TestAnimationStateFlag(noAnimation, flag)) << flag;
    EXPECT_TRUE(TestAnimationStateFlag(cache->GetNodeFlags(MainNode_PhysicsStates_Physics_FollowAnimation), FOLLOW_ANIMATION));
    uint32_t behaviourNodes = 0;
    for (uint32_t node = 0; node < TumboNetworkCache::kNodeCount; ++node)
        if (TestAnimationStateFlag(cache->GetNodeFlags(node), PHYSICS_ACTIVE) &&
            TestAnimationStateFlag(cache->GetNodeFlags(node), SOMATRA_ACTIVE))
            ++behaviourNodes;
    EXPECT_GT(behaviourNodes, 0u);
    EXPECT_NE(KinetraMessagePresets::Get(1).shotPartImpactMagnitude, 0.0f);
    GameNetworks::UnloadNetworkDefinitions();
    TavKinetra::Shutdown();
    KinetraMessagePresets::Reset();
}

TEST_F(GameNetworksTest, AMissingPlayerBundleStopsTheStartUpNamingItsPath)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            TavKinetra::Initialise(nullptr);
            MissingPlayerTypes types;
            GameNetworks::LoadNetworkDefinitions(types);
        },
        "error: Failed to load bundle <Media/RuntimeNetwork/Nobody/Nobody.qmb>!(.|\n)*"
        "error: The player character's network bundle <Media/RuntimeNetwork/Nobody/Nobody.qmb> is missing or "
        "failed to load; the game cannot start.");
}

} // namespace
