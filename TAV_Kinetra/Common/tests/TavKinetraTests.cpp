#include "KinetraFixture.h"

#include "GrabbableActorSet.h"
#include "PhysXUtils.h"
#include "TavKinetra.h"

#include "AnimNetworkTypeManager.h"
#include "AnimRegistry.h"
#include "KR/Manager.h"
#include "KR/NetworkDef.h"
#include "QMP/HeapAllocator.h"
#include "QMP/Memory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using kinetratest::KinetraTest;

uint32_t IdOf(const char* name, const char* (*nameOf)(uint32_t), uint32_t (*count)())
{
    for (uint32_t id = 1; id <= count(); ++id)
        if (const char* registered = nameOf(id); registered && std::string(registered) == name)
            return id;
    return 0;
}

TEST(TavKinetraStartUp, StartsAllThreeRuntimesAndShutsDownToTheCounterItStartedFrom)
{
    const int64_t before = QMP::Memory::allocatedBytes();
    TavKinetra::Initialise(nullptr);
    EXPECT_TRUE(KR::Manager::isInitialised());
    EXPECT_NE(PhysXUtils::GetPhysics(), nullptr);
    EXPECT_NE(TavKinetra::GetBehaviourDefs(), nullptr);
    EXPECT_NE(TavKinetra::GetGrabbableActorSet(), nullptr);
    EXPECT_GT(QMP::Memory::allocatedBytes(), before);
    TavKinetra::Shutdown();
    EXPECT_FALSE(KR::Manager::isInitialised());
    EXPECT_EQ(PhysXUtils::GetPhysics(), nullptr);
    EXPECT_EQ(TavKinetra::GetGrabbableActorSet(), nullptr);
    EXPECT_EQ(TavKinetra::GetBehaviourDefs(), nullptr);
    EXPECT_EQ(QMP::Memory::allocatedBytes(), before);
    // A second cycle starts from scratch.
    TavKinetra::Initialise(nullptr);
    EXPECT_TRUE(KR::Manager::isInitialised());
    TavKinetra::Shutdown();
    EXPECT_EQ(QMP::Memory::allocatedBytes(), before);
    TavKinetra::Shutdown();
}

TEST(TavKinetraStartUp, RegistersTheBehaviourPluginInTheGamesOrder)
{
    TavKinetra::Initialise(nullptr);
    // Semantic tables sized after both counting passes: 78 semantics, the
    // behaviour ones named.
    EXPECT_EQ(KR::Manager::getSemanticCount(), 78u);
    EXPECT_STREQ(KR::Manager::getAttribSemanticName(72), "ATTRIB_SEMANTIC_BODY_DEF");
    EXPECT_STREQ(KR::Manager::getAttribSemanticName(73), "ATTRIB_SEMANTIC_INTERACTION_PROXY_DEF");
    EXPECT_STREQ(KR::Manager::getAttribSemanticName(77), "ATTRIB_SEMANTIC_GUIDE_POSE");
    EXPECT_NE(KR::Manager::getAttribSemanticName(0), nullptr);

    // Identifiers per kind follow the registration order: they are written
    // into bundles.
    const char* const outputs[] = {
        "nodeBehaviorOutputCPUpdate",
        "nodeBehaviourEmitMessageUpdate",
        "nodeOperatorHitOutputCPUpdate",
        "nodeOperatorContactReporterOutputCPUpdate",
        "nodeOperatorOrientationInFreefallOutputCPUpdate",
        "nodeOperatorRollDownStairsOutputCPUpdate",
        "nodeOperatorApplyImpulseOutputCPUpdate",
        "nodeOperatorPhysicalConstraintOutputCPUpdate",
    };
    const uint32_t firstOutput =
        IdOf(outputs[0], KR::Manager::getOutputCPTaskName, KR::Manager::getNumOutputCPTasks);
    ASSERT_NE(firstOutput, 0u);
    for (uint32_t i = 0; i < std::size(outputs); ++i)
        EXPECT_STREQ(KR::Manager::getOutputCPTaskName(firstOutput + i), outputs[i]) << i;
    EXPECT_EQ(firstOutput + std::size(outputs) - 1, KR::Manager::getNumOutputCPTasks());
    const char* const inits[] = {"nodeOperatorHitInitInstance", "nodeOperatorContactReporterInitInstance",
                                 "nodeOperatorOrientationInFreefallInitInstance"};
    const uint32_t firstInit =
        IdOf(inits[0], KR::Manager::getInitNodeInstanceFnName, KR::Manager::getNumInitNodeInstanceFns);
    ASSERT_NE(firstInit, 0u);
    for (uint32_t i = 0; i < std::size(inits); ++i)
        EXPECT_STREQ(KR::Manager::getInitNodeInstanceFnName(firstInit + i), inits[i]) << i;
    const char* const queuing[] = {"nodeBehaviourQueueUpdateTransformsPrePhysics",
                                   "nodeBehaviourQueueUpdateTransformsPostPhysics",
                                   "nodeBehaviourQueueUpdateTrajectory",
                                   "nodePerformanceBehaviourQueueUpdateTransformsPrePhysics",
                                   "nodeLimbInfoQueueTransforms",
                                   "nodeLimbInfoQueueTrajectoryDeltaAndTransforms"};
    const uint32_t firstQueuing = IdOf(queuing[0], KR::Manager::getQueuingFnName, KR::Manager::getNumQueuingFns);
    ASSERT_NE(firstQueuing, 0u);
    for (uint32_t i = 0; i < std::size(queuing); ++i)
        EXPECT_STREQ(KR::Manager::getQueuingFnName(firstQueuing + i), queuing[i]) << i;
    EXPECT_NE(IdOf("nodeOperatorHitMessageHandler", KR::Manager::getMessageHandlerFnName,
                   KR::Manager::getNumMessageHandlerFns),
              0u);
    EXPECT_NE(KR::Manager::getMessageDataLocateFn(101), nullptr);

    // Attribute types: each with its locate, 104 with none.
    for (uint32_t type : {94u, 91u, 92u, 93u, 95u, 97u, 99u, 98u, 101u, 100u, 102u, 103u, 105u, 106u})
        EXPECT_NE(KR::Manager::getAttribDataTypeLocateFn(type), nullptr) << type;
    EXPECT_EQ(KR::Manager::getAttribDataTypeLocateFn(104), nullptr);
    EXPECT_NE(KR::Manager::getAttribDataTypeRelocateFn(95), nullptr);
    // Locators: physics rig definitions and body definitions.
    EXPECT_NE(KR::Manager::getAssetLocator(6), nullptr);
    EXPECT_NE(KR::Manager::getAssetLocator(9), nullptr);

    GrabbableActorSet* grabbable = TavKinetra::GetGrabbableActorSet();
    ASSERT_NE(grabbable, nullptr);
    EXPECT_EQ(grabbable->GetBucketCount(), 389u);
    EXPECT_EQ(grabbable->GetThreshold(), 311u);
    EXPECT_EQ(grabbable->GetCount(), 0u);
    EXPECT_EQ(grabbable->CountUsedBits(), 0u);
    TavKinetra::Shutdown();
}

TEST(TavKinetraStartUp, TheToolsRegistrationGivesTheSameIdentifiersWithoutThePhysicsKit)
{
    ASSERT_EQ(TavKinetra::RegisterRuntimes(false), 1);
    EXPECT_EQ(PhysXUtils::GetPhysics(), nullptr);
    EXPECT_EQ(KR::Manager::getSemanticCount(), 78u);
    const uint32_t hit =
        IdOf("nodeOperatorHitOutputCPUpdate", KR::Manager::getOutputCPTaskName, KR::Manager::getNumOutputCPTasks);
    TavKinetra::ReleaseRuntimes();
    EXPECT_FALSE(KR::Manager::isInitialised());

    TavKinetra::Initialise(nullptr);
    EXPECT_EQ(
        IdOf("nodeOperatorHitOutputCPUpdate", KR::Manager::getOutputCPTaskName, KR::Manager::getNumOutputCPTasks),
        hit);
    TavKinetra::Shutdown();
}

TEST(GrabbableActorSet, InsertsRemovesAndGrowsPastItsThreshold)
{
    const int64_t before = QMP::Memory::allocatedBytes();
    QMP::HeapAllocator allocator;
    GrabbableActorSet* set = GrabbableActorSet::Create(allocator);
    ASSERT_NE(set, nullptr);
    std::vector<uint64_t> actors(700);
    EXPECT_FALSE(set->Insert(nullptr));
    for (uint64_t& actor : actors)
        EXPECT_TRUE(set->Insert(&actor));
    EXPECT_FALSE(set->Insert(&actors[5]));
    EXPECT_EQ(set->GetCount(), 700u);
    EXPECT_GT(set->GetBucketCount(), 700u);
    EXPECT_EQ(set->CountUsedBits(), 700u);
    for (size_t i = 0; i < actors.size(); i += 2)
        EXPECT_TRUE(set->Remove(&actors[i]));
    EXPECT_FALSE(set->Remove(&actors[0]));
    for (size_t i = 0; i < actors.size(); ++i)
        EXPECT_EQ(set->Contains(&actors[i]), i % 2 == 1) << i;
    EXPECT_EQ(set->GetCount(), 350u);
    EXPECT_EQ(set->CountUsedBits(), 350u);
    GrabbableActorSet::Destroy(set);
    GrabbableActorSet::Destroy(nullptr);
    EXPECT_EQ(QMP::Memory::allocatedBytes(), before);
}

// ---- Bundle loading.

TEST_F(KinetraTest, NoTypesGiveAnEmptyTableAndNoFailure)
{
    kinetratest::FakeTypeManager types;
    EXPECT_EQ(TavKinetra::LoadNetworkDefinitions(types), 0);
    EXPECT_TRUE(TavKinetra::GetNetworkDefinitions().empty());
    EXPECT_EQ(TavKinetra::GetNetworkDefinition(0), nullptr);
}

TEST_F(KinetraTest, AMissingBundleIsNamedByItsFullPathAndTheOthersLoad)
{
    WriteBundle("Media/RuntimeNetwork/Walker/", "Walker.qmb", kinetratest::WalkerJson());
    kinetratest::FakeTypeManager types;
    types.types = {{"Media/RuntimeNetwork/Walker/", "Walker.qmb"},
                   {"Media/RuntimeNetwork/Missing/", "Missing.qmb"},
                   {"Media/RuntimeNetwork/Walker/", "Walker.qmb"}};
    PhysXUtils::CreateScene();
    testing::internal::CaptureStderr();
    EXPECT_EQ(TavKinetra::LoadNetworkDefinitions(types), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("error: Failed to load bundle <Media/RuntimeNetwork/Missing/Missing.qmb>!"), std::string::npos)
        << err;
    auto table = TavKinetra::GetNetworkDefinitions();
    ASSERT_EQ(table.size(), 3u);
    EXPECT_NE(table[0].definition, nullptr);
    EXPECT_EQ(table[1].definition, nullptr);
    ASSERT_NE(table[2].definition, nullptr);
    EXPECT_EQ(table[2].typeIndex, 2);
    // Both walkers share the registered network definition.
    EXPECT_EQ(table[0].definition->GetNetworkDef(), table[2].definition->GetNetworkDef());
    EXPECT_TRUE(table[0].definition->GetCache()->IsInitialised());
    EXPECT_EQ(TavKinetra::GetNetworkTypeManager(), &types);

    // Unloading skips the empty entry and takes the scene with it.
    TavKinetra::UnloadNetworkDefinitions();
    EXPECT_TRUE(TavKinetra::GetNetworkDefinitions().empty());
    EXPECT_EQ(PhysXUtils::GetScene(), nullptr);
    EXPECT_EQ(TavKinetra::GetNetworkTypeManager(), nullptr);
    EXPECT_EQ(KR::Manager::findObjectByID(1), nullptr);
}

TEST_F(KinetraTest, ABundleWhoseClipIsMissingIsReportedAndNotEntered)
{
    // A clip name no other test loads (the loader keeps loaded clips).
    WriteBundle("Media/RuntimeNetwork/NoClips/", "NoClips.qmb",
                kinetratest::WalkerJson({{"{\"id\": 43, \"name\": \"walk.nsa\"}", "{\"id\": 43, \"name\": \"lost.nsa\"}"}}),
                false);
    kinetratest::FakeTypeManager types;
    types.types = {{"Media/RuntimeNetwork/NoClips/", "NoClips.qmb"}};
    testing::internal::CaptureStderr();
    EXPECT_EQ(TavKinetra::LoadNetworkDefinitions(types), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("error: Failed to load animations for bundle <Media/RuntimeNetwork/NoClips/NoClips.qmb>!"),
              std::string::npos)
        << err;
    ASSERT_EQ(TavKinetra::GetNetworkDefinitions().size(), 1u);
    EXPECT_EQ(TavKinetra::GetNetworkDefinition(0), nullptr);
    // Nothing of the refused definition stays registered.
    EXPECT_EQ(KR::Manager::findObjectByID(1), nullptr);
}

TEST_F(KinetraTest, UnloadingAndShuttingDownGiveEveryMiddlewareByteBackButTheKeptClips)
{
    WriteBundle("Media/RuntimeNetwork/Walker/", "Walker.qmb", kinetratest::WalkerJson());
    kinetratest::FakeTypeManager types;
    types.types = {{"Media/RuntimeNetwork/Walker/", "Walker.qmb"}};
    for (int cycle = 0; cycle < 2; ++cycle) {
        PhysXUtils::CreateScene();
        EXPECT_EQ(TavKinetra::LoadNetworkDefinitions(types), 0);
        ASSERT_NE(TavKinetra::GetNetworkDefinition(0), nullptr);
        TavKinetra::UnloadNetworkDefinitions();
    }
    TavKinetra::Shutdown();
    EXPECT_EQ(QMP::Memory::allocatedBytes(), m_startBytes);
}

// The asset-writer command registers as the game does: the bundle it writes
// is byte for byte the one written inside a started TavKinetra, and loads.
TEST_F(KinetraTest, ABundleWrittenByTheCommandResolvesTheGamesIdentifiers)
{
    const std::string json = kinetratest::WalkerJson(
        {{"\"findGeneratingNode\": \"nodeAnimSyncEventsFindGeneratingNodeForSemantic\",",
          "\"findGeneratingNode\": \"nodeAnimSyncEventsFindGeneratingNodeForSemantic\", \"initInstance\": "
          "\"nodeOperatorHitInitInstance\", "}});
    const std::filesystem::path dir = m_temp.Path() / "res" / "Command";
    std::filesystem::create_directories(dir);
    {
        std::ofstream out(dir / "walker.json", std::ios::binary);
        out << json;
    }
    const std::string command = std::string(KINETRA_ASSET_WRITER_COMMAND) + " " + (dir / "walker.json").string() +
                                " " + (dir / "Command.qmb").string();
    ASSERT_EQ(std::system(command.c_str()), 0);

    KinetraTools::Bytes inProcess;
    std::string error;
    ASSERT_TRUE(KinetraTools::writeBundleFromJson(json, inProcess, error)) << error;
    const std::string written = kinetratest::ReadText((dir / "Command.qmb").string());
    ASSERT_EQ(written.size(), inProcess.size());
    EXPECT_EQ(written, std::string(inProcess.begin(), inProcess.end()));

    kinetratest::FakeTypeManager types;
    types.types = {{"Command/", "Command.qmb"}};
    EXPECT_EQ(TavKinetra::LoadNetworkDefinitions(types), 0);
    EXPECT_NE(TavKinetra::GetNetworkDefinition(0), nullptr);
}

// The content the program ships: the player character's network over the
// generated biped loads with every clip; every clip node that plays the idle
// clip holds one use of it.
TEST_F(KinetraTest, TheShippedPlayerBundleLoadsWithItsClips)
{
    TavFile::SetResourceDirectory(TAV_BUNDLE_DIR);
    kinetratest::FakeTypeManager types;
    types.types = {{"Media/RuntimeNetwork/BumbloTumbo/", "BumbloTumbo.qmb"}};
    PhysXUtils::CreateScene();
    ASSERT_EQ(TavKinetra::LoadNetworkDefinitions(types), 0);
    AnimNetworkDef* def = TavKinetra::GetNetworkDefinition(0);
    ASSERT_NE(def, nullptr);
    ASSERT_NE(def->GetNetworkDef(), nullptr);
    // The listed nodes, then the transitions the description adds.
    EXPECT_GE(def->GetNetworkDef()->getNumNodeDefs(), 3684u);
    EXPECT_STREQ(def->GetCache()->GetNodeName(754), "PhysicsStates|Physics|FollowAnimation");
    AnimRegistry::Entry* idle = TavKinetra::GetAnimRegistry().Find("idle.asa");
    ASSERT_NE(idle, nullptr);
    EXPECT_GT(idle->refCount, 2);
    // The soft stand plays the idle's 3 s clip, the heavy one its own slower sway.
    EXPECT_STREQ(def->GetCache()->GetNodeName(1449), "AnimationStates|Idle|Idle|Idle|_01000_StandingIdle_soft");
    EXPECT_NEAR(def->GetCache()->GetNodeClipDuration(1449), 3.0f, 0.05f);
    EXPECT_STREQ(def->GetCache()->GetNodeName(1448), "AnimationStates|Idle|Idle|Idle|_01001_StandingIdle_heavy");
    EXPECT_NEAR(def->GetCache()->GetNodeClipDuration(1448), 4.5f, 0.05f);
}

// The shipped player bundle's types, the stop asked for (as another thread
// would) while the loader builds the path of the clip file numbered
// `stopAtClip` (counted from 1): the loader asks for a type's folder once for
// the bundle and once for each clip file it opens.
class StoppingTypeManager final : public AnimNetworkTypeManager {
public:
    std::vector<kinetratest::FakeTypeManager::Type> types;
    // Set by the loader's own thread here; a quit sets it from another.
    mutable std::atomic<bool> stop{false};
    int32_t stopAtClip = 0;
    mutable int32_t folderRequests = 0;
    // The loader's clips before the load, and when the stop was asked (it
    // keeps every clip it read, so the difference is the clip files opened).
    uint32_t clipsBefore = 0;
    mutable uint32_t clipsAtStop = 0;

    int32_t GetNumTypes() const override { return static_cast<int32_t>(types.size()); }
    const char* GetFolder(int32_t type) const override
    {
        // The first request is for the bundle itself.
        if (++folderRequests == stopAtClip + 1 && !stop.load()) {
            clipsAtStop = TavKinetra::GetAnimRegistry().GetCount();
            stop.store(true);
        }
        return types[static_cast<size_t>(type)].folder.c_str();
    }
    const char* GetBundleFileName(int32_t type) const override
    {
        return types[static_cast<size_t>(type)].file.c_str();
    }
    AnimNetworkCache* CreateAnimNetworkCache(int32_t) override { return new kinetratest::TestCache(3); }
};

// A quit during the loading stops it at its next file, not at the end of the
// bundle being read: once the stop is asked no further clip file is opened
// (the one whose path was being made when it came is the last), the type
// stays empty without an error, the types after it are not reached, and the
// clips already read are released with the rest.
TEST_F(KinetraTest, AStopAskedWhileABundleLoadsItsClipsOpensNoFurtherClipFile)
{
    TavFile::SetResourceDirectory(TAV_BUNDLE_DIR);
    PhysXUtils::CreateScene();
    for (const int32_t stopAtClip : {1, 5, 20}) {
        SCOPED_TRACE(stopAtClip);
        StoppingTypeManager types;
        types.types = {{"Media/RuntimeNetwork/BumbloTumbo/", "BumbloTumbo.qmb"},
                       {"Media/RuntimeNetwork/BumbloTumbo/", "BumbloTumbo.qmb"}};
        types.stopAtClip = stopAtClip;
        types.clipsBefore = TavKinetra::GetAnimRegistry().GetCount();
        testing::internal::CaptureStderr();
        EXPECT_EQ(TavKinetra::LoadNetworkDefinitions(types, &types.stop), 0);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(types.stop.load());
        EXPECT_EQ(types.clipsAtStop - types.clipsBefore, static_cast<uint32_t>(stopAtClip - 1));
        // The clip being opened when the stop came, and no other: one folder
        // request for the bundle and one for each clip file opened.
        EXPECT_EQ(TavKinetra::GetAnimRegistry().GetCount() - types.clipsAtStop, 1u);
        EXPECT_EQ(types.folderRequests, stopAtClip + 1);
        EXPECT_TRUE(err.empty()) << err;
        auto table = TavKinetra::GetNetworkDefinitions();
        ASSERT_EQ(table.size(), 2u);
        EXPECT_EQ(table[0].definition, nullptr);
        EXPECT_EQ(table[1].definition, nullptr);
        TavKinetra::UnloadNetworkDefinitions();
        EXPECT_EQ(KR::Manager::findObjectByID(1), nullptr);
        PhysXUtils::CreateScene();
    }
    // The same bundle without a stop reads every clip: far more than the
    // stopped loads opened.
    StoppingTypeManager whole;
    whole.types = {{"Media/RuntimeNetwork/BumbloTumbo/", "BumbloTumbo.qmb"}};
    ASSERT_EQ(TavKinetra::LoadNetworkDefinitions(whole, nullptr), 0);
    EXPECT_NE(TavKinetra::GetNetworkDefinition(0), nullptr);
    EXPECT_GT(whole.folderRequests, 40);
}

} // namespace
