// The trees: made by the factory as core items that wait for the unlock
// refresh, and their characters on the bundle's cherry-tree network.

#include "DecorCharacter.h"
#include "Core/CoreItemWorld.h"
#include "Tree/Tree.h"
#include "Tree/TreeCharacter.h"

#include "AnimNetworkIdsCherryTree.h"
#include "AnimNetworkInstance.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "GameAnimNetworkTypeManager.h"
#include "StandInLog.h"
#include "TavFile.h"
#include "TavKinetra.h"
#include "TempDir.h"
#include "TestObjects.h"
#include "platform/physics/RigidActor.h"

#include "KR/Network.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

constexpr float kFrame = 1.0f / 30.0f;
// "TreePose|BlendN1", the pose the tree's one state plays.
constexpr uint32_t kPoseBlend = 6;

class TreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        standins::Reset();
        TavFile::SetResourceDirectory(m_resources.Str().c_str());
        TavFile::InitialiseFileSystem();
        m_objects = std::make_unique<worldtest::TestObjects>(m_resources.Path());
        m_factory.Register();
        CoreItem::ResetTells();
    }
    void TearDown() override
    {
        m_objects.reset();
        m_factory.Unregister();
        CoreItem::ResetTells();
        TavFile::ShutdownFileSystem();
        standins::Reset();
    }
    DynamicObject* Make(const char* extra)
    {
        m_names.push_back("ST_Tree" + std::to_string(m_names.size()));
        m_extras.push_back(extra);
        worldtest::TestSpec spec;
        spec.name = m_names.back().c_str();
        spec.factoryType = "Tree";
        spec.extra = m_extras.back().c_str();
        return DynamicObject::CreateFromSpecification(m_objects->Register(spec), platform::physics::Transform());
    }
    static bool InScene(const DynamicObject* object)
    {
        return object->GetPhysics() && object->GetPhysics()->GetRootActor() &&
               object->GetPhysics()->GetRootActor()->scene() != nullptr;
    }

    tavtest::TempDir m_resources;
    CoreItemWorld m_world;
    CoreItemFactory m_factory{m_world};
    std::unique_ptr<worldtest::TestObjects> m_objects;
    std::vector<std::string> m_names;
    std::vector<std::string> m_extras;
};

TEST_F(TreeTest, TheFactoryMakesATreeThatWaitsForTheUnlockRefresh)
{
    DynamicObject* object = Make(R"(, "COREITEM_DATA": {"Type": "TreeCherry", "TellSyncOrder": 7})");
    auto* tree = dynamic_cast<Tree*>(object);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->GetCoreType(), CoreItemType::kTreeCherry);
    EXPECT_EQ(tree->GetTellOrder(), 7);
    // Level 0, out of the scene, no produce and no pulse yet.
    EXPECT_EQ(tree->GetLevel(), 0);
    EXPECT_FALSE(InScene(tree));
    EXPECT_STREQ(tree->GetProduceName(), "");
    EXPECT_EQ(tree->GetTellsStarted(), 0);
    // Without the network loaded it has no character and updates all the same.
    EXPECT_EQ(tree->GetCharacter(), nullptr);
    tree->Update(kFrame);
    // A core item in the one list.
    bool listed = false;
    for (CoreItem* item : CoreItem::GetAll())
        listed = listed || item == tree;
    EXPECT_TRUE(listed);
}

TEST_F(TreeTest, ATreeWithoutAKnownTypeKeepsTheCoreItemDefaults)
{
    for (const char* extra : {"", R"(, "COREITEM_DATA": {"Type": "Oak"})", R"(, "COREITEM_DATA": {})"}) {
        SCOPED_TRACE(extra);
        auto* tree = dynamic_cast<Tree*>(Make(extra));
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(tree->GetCoreType(), CoreItemType::kNone);
        EXPECT_EQ(tree->GetLevel(), 0);
        EXPECT_EQ(tree->GetTellOrder(), 0);
        tree->Update(kFrame);
    }
}

class TreeCharacterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TavFile::SetResourceDirectory(TAV_BUNDLE_DIR);
        TavFile::InitialiseFileSystem();
        TavKinetra::Initialise(nullptr);
        TavKinetra::CreatePhysicsScene();
        m_networkTypes.UnbindAll();
        ASSERT_EQ(TavKinetra::LoadNetworkDefinitions(m_networkTypes), 0);
    }
    void TearDown() override
    {
        TavKinetra::UnloadNetworkDefinitions();
        TavKinetra::Shutdown();
        TavFile::ShutdownFileSystem();
    }
    static AnimNetworkDef* Network()
    {
        return TavKinetra::GetNetworkDefinition(GameAnimNetworkTypeManager::kCherryTree);
    }
    static bool PoseActive(const Character& character)
    {
        return character.GetNetworkInstance()->IsNodeActive(AnimNetworkIds::CherryTreeNodeIDs[kPoseBlend]) != 0;
    }

    // The game's network types, as the program's engine holds them.
    GameAnimNetworkTypeManager m_networkTypes;
};

TEST_F(TreeCharacterTest, TheTreeStartsInItsPoseOnItsOwnNetworkAndKeepsIt)
{
    EXPECT_EQ(TreeCharacter::kNetworkType, GameAnimNetworkTypeManager::kCherryTree);
    EXPECT_EQ(TreeCharacter::Create(nullptr), nullptr);
    TreeCharacter* tree = TreeCharacter::Create(Network());
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(tree->GetNetworkInstance(), nullptr);
    EXPECT_EQ(tree->GetNetworkInstance()->GetDefinition(), Network());
    // Its start is the network's top machine, the empty-named node.
    EXPECT_EQ(tree->GetInitialStateNode(), AnimNetworkIds::CherryTreeNodeIDs[2]);
    EXPECT_TRUE(tree->IsStateMachine(tree->GetInitialStateNode()));
    EXPECT_FALSE(tree->IsStateMachine(AnimNetworkIds::CherryTreeNodeIDs[0]));
    EXPECT_TRUE(PoseActive(*tree));
    // Its frame leaves the network where it started.
    const uint32_t frame = tree->GetNetworkInstance()->GetNetwork()->getCurrentFrameNo();
    for (int i = 0; i < 5; ++i)
        tree->Update(kFrame);
    EXPECT_EQ(tree->GetNetworkInstance()->GetNetwork()->getCurrentFrameNo(), frame);
    TreeCharacter::Destroy(tree);
    TreeCharacter::Destroy(nullptr);
}

TEST_F(TreeCharacterTest, ADecorCharacterPlaysItsNetworkFrameByFrame)
{
    // Started in its top machine, and with no start at all: either way the
    // machine plays the state it begins in (a machine made its own target
    // would play nothing).
    const uint16_t* const starts[] = {&AnimNetworkIds::CherryTreeNodeIDs[2], nullptr};
    for (const uint16_t* start : starts) {
        auto* decor = new DecorCharacter(Network(), start);
        decor->SetInitialNetworkState();
        EXPECT_TRUE(PoseActive(*decor));
        const uint32_t frame = decor->GetNetworkInstance()->GetNetwork()->getCurrentFrameNo();
        for (int i = 0; i < 3; ++i)
            decor->Update(kFrame);
        EXPECT_EQ(decor->GetNetworkInstance()->GetNetwork()->getCurrentFrameNo(), frame + 3);
        EXPECT_TRUE(PoseActive(*decor));
        Character::Destroy(decor);
    }
}

} // namespace
