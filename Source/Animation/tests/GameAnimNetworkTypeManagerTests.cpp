// The game's fourteen network types: their bundles, their caches (the
// bound caches' counts and binding), the seam through which the systems
// above install their own caches, and the reset of every type's ids before
// loading.

#include "GameAnimNetworkTypeManager.h"

#include "AnimNetworkIdsBallGun.h"
#include "AnimNetworkIdsChest003.h"
#include "AnimNetworkIdsMain.h"
#include "AnimNetworkIdsSandbag.h"
#include "AnimNetworkIdsSquirrel.h"
#include "BoundNetworkCache.h"
#include "NameTableDefinition.h"
#include "TumboNetworkCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

using AnimTesting::NameTableDefinition;
using AnimTesting::NameTableDefinitionSettings;

namespace {

// Checks the type manager against one table of expected values, then follows what its caches do
// once a factory or a definition reaches them. The table drives the lookups by type; the later
// tests swap one type's factory, initialise a bound cache and clear the ids. Node and request ids
// live in shared arrays outside the manager, so a binding outlasts both the cache and the
// definition it came from until something unbinds it. Created caches arrive as raw pointers, which
// the tests take into a unique_ptr.
struct TypeRow
{
    int32_t type;
    const char* folder;
    const char* file;
    uint32_t nodes;
    uint32_t samples;
    uint32_t flags;
};

// The loop in the first test walks these rows, not the manager's own range, so a new type needs a
// row here as well as a higher count there.
const TypeRow kTypes[] = {
    {0, "Media/RuntimeNetwork/BumbloTumbo/", "BumbloTumbo.qmb", 3684, 229, 134},
    {1, "Media/RuntimeNetwork/Sandbag/", "Sandbag.qmb", 20, 0, 0},
    {2, "Media/RuntimeNetwork/CherryTree/", "CherryTree.qmb", 7, 0, 0},
    {3, "Media/RuntimeNetwork/Trampoline/", "Trampoline.qmb", 30, 0, 0},
    {4, "Media/RuntimeNetwork/Chicken/", "Chicken.qmb", 82, 5, 27},
    {5, "Media/RuntimeNetwork/Squirrel/", "Squirrel.qmb", 117, 3, 30},
    {6, "Media/RuntimeNetwork/BumbloTumboNIS/", "BumbloTumboNIS.qmb", 18, 0, 0},
    {7, "Media/RuntimeNetwork/Mentor/", "Mentor.qmb", 18, 0, 0},
    {8, "Media/RuntimeNetwork/BallGun/", "BallGun.qmb", 34, 2, 0},
    {9, "Media/RuntimeNetwork/Belt/", "Belt.qmb", 10, 0, 0},
    {10, "Media/RuntimeNetwork/Chest_001/", "Chest_001.qmb", 2, 0, 0},
    {11, "Media/RuntimeNetwork/Chest_002/", "Chest_002.qmb", 2, 0, 0},
    {12, "Media/RuntimeNetwork/Chest_003/", "Chest_003.qmb", 2, 0, 0},
    {13, "Media/RuntimeNetwork/Chest_004/", "Chest_004.qmb", 2, 0, 0},
};

// A definition holding a table's node names under their own indices.
NameTableDefinitionSettings OwnNames(std::span<const TavStringT> nodes, std::span<const TavStringT> requests)
{
    NameTableDefinitionSettings settings;
    // The slot count never falls below 3: a table of 2 names gets max(2, 3) = 3 slots, one of 20
    // names gets 20. The explicit size_t is needed because the literal 3 is an int.
    settings.nodeCount = static_cast<uint32_t>(std::max<size_t>(nodes.size(), 3));
    const auto nodeNames = AnimTesting::NameListOf(nodes);
    for (uint32_t i = 0; i < nodeNames.size(); ++i)
        settings.nodeNames.push_back({i, nodeNames[i]});
    std::vector<KinetraTools::StringEntry> messages;
    const auto requestNames = AnimTesting::NameListOf(requests);
    for (uint32_t i = 0; i < requestNames.size(); ++i)
        messages.push_back({i, requestNames[i]});
    // Assigned even when there are no requests, so the definition gets an explicit empty list in
    // place of the settings' default.
    settings.messageNames = messages;
    return settings;
}

// A cache the tests can tell from the standard ones by its dynamic type.
class InstalledCache final : public AnimNetworkCache
{
public:
    uint32_t GetNumNodeFlagSets() const override { return 1; }
    uint32_t GetNumJointSamples() const override { return 0; }
    uint32_t GetNumFlags() const override { return 0; }

protected:
    void OnInitialise() override {}
    void OnRelease() override {}
};

// A plain function, so that its address can serve as the factory; the caller owns the new cache.
AnimNetworkCache* MakeInstalled()
{
    return new InstalledCache();
}

} // namespace

TEST(GameAnimNetworkTypeManager, FourteenTypesTheirBundlesAndTheirCachesCounts)
{
    GameAnimNetworkTypeManager types;
    // Stops the test here if the count differs, before the rows are looked up.
    ASSERT_EQ(types.GetNumTypes(), 14);
    for (const TypeRow& row : kTypes) {
        EXPECT_STREQ(types.GetFolder(row.type), row.folder);
        EXPECT_STREQ(types.GetBundleFileName(row.type), row.file);
        std::unique_ptr<AnimNetworkCache> cache(types.CreateAnimNetworkCache(row.type));
        ASSERT_NE(cache, nullptr) << row.type;
        EXPECT_EQ(cache->GetNumNodeFlagSets(), row.nodes) << row.type;
        EXPECT_EQ(cache->GetNumJointSamples(), row.samples) << row.type;
        EXPECT_EQ(cache->GetNumFlags(), row.flags) << row.type;
        // Tests both directions: type 0 must give a TumboNetworkCache, and the other thirteen must
        // not.
        EXPECT_EQ(dynamic_cast<TumboNetworkCache*>(cache.get()) != nullptr, row.type == 0) << row.type;
    }
    // The nearest values on either side of the valid 0 to 13. The two names come back as empty
    // strings, not null, while the cache does come back null.
    for (int32_t outside : {-1, 14}) {
        EXPECT_STREQ(types.GetFolder(outside), "");
        EXPECT_STREQ(types.GetBundleFileName(outside), "");
        EXPECT_EQ(types.CreateAnimNetworkCache(outside), nullptr);
    }
}

TEST(GameAnimNetworkTypeManager, AnInstalledFactoryMakesItsTypesCacheUntilRemoved)
{
    GameAnimNetworkTypeManager types;
    types.SetCacheFactory(GameAnimNetworkTypeManager::kBallGun, MakeInstalled);
    std::unique_ptr<AnimNetworkCache> installed(types.CreateAnimNetworkCache(GameAnimNetworkTypeManager::kBallGun));
    // A dynamic_cast of null yields null, so this also fails if no cache was made at all.
    EXPECT_NE(dynamic_cast<InstalledCache*>(installed.get()), nullptr);
    // The factory belongs to one type: the belt must not pick up what was installed for the ball
    // gun.
    std::unique_ptr<AnimNetworkCache> other(types.CreateAnimNetworkCache(GameAnimNetworkTypeManager::kBelt));
    EXPECT_EQ(dynamic_cast<InstalledCache*>(other.get()), nullptr);
    // Null removes the factory, and the type goes back to its standard bound cache.
    types.SetCacheFactory(GameAnimNetworkTypeManager::kBallGun, nullptr);
    std::unique_ptr<AnimNetworkCache> standard(types.CreateAnimNetworkCache(GameAnimNetworkTypeManager::kBallGun));
    EXPECT_NE(dynamic_cast<BoundNetworkCache*>(standard.get()), nullptr);
    types.SetCacheFactory(14, MakeInstalled); // ignored
}

TEST(GameAnimNetworkTypeManager, ABoundCacheBindsItsTypeAndKeepsEmptyFlagSetsWithoutSamplesOrFlags)
{
    using namespace AnimNetworkIds;
    GameAnimNetworkTypeManager types;
    // Declared before the cache, so it is destroyed after it.
    NameTableDefinition definition(OwnNames(Sandbag::nodeNames, Sandbag::requestNames));
    ASSERT_NE(definition.get(), nullptr);
    std::unique_ptr<AnimNetworkCache> cache(types.CreateAnimNetworkCache(GameAnimNetworkTypeManager::kPunchBag));
    cache->Initialise(definition.get());
    // A cast to a reference throws on a wrong type instead of giving null, so the result cannot be
    // read from another kind of cache.
    const auto& bound = dynamic_cast<BoundNetworkCache&>(*cache).GetBindResult();
    EXPECT_EQ(bound.missingNodes, 0u);
    EXPECT_EQ(bound.missingRequests, 0u);
    // OwnNames files name i under identifier i, so a correct binding gives each node its own
    // index.
    for (uint32_t i = 0; i < Sandbag::kNodeCount; ++i)
        EXPECT_EQ(Sandbag::nodeID[i], i);

    // One set per node, every one empty; none past the last node.
    for (uint32_t node = 0; node < 20; ++node)
        for (uint32_t byte = 0; byte < 32; ++byte)
            EXPECT_EQ(cache->GetNodeFlags(node)[byte], 0) << node;
    // The flag comes first, then the node. Node 19 is the last of 20, 20 is one past it, and
    // 0xFFFF is the id a missing node holds, so an unbound id must be refused too. This follows
    // the loop above because it sets a bit that the loop expects to be clear.
    EXPECT_TRUE(cache->SetNodeFlag(3, 19));
    EXPECT_FALSE(cache->SetNodeFlag(3, 20));
    EXPECT_FALSE(cache->SetNodeFlag(3, 0xFFFF));
    EXPECT_EQ(cache->GetJointSample(0), nullptr);
    EXPECT_STREQ(cache->GetFlagName(0), "NotSet");
    cache->Release();
}

TEST(GameAnimNetworkTypeManager, UnbindAllResetsEveryTypesIdsBeforeLoading)
{
    using namespace AnimNetworkIds;
    // A binding of the punch bag and a chest left over from an earlier
    // load; unbinding resets them, and every other type, to missing.
    {
        // The definitions die at the end of this block, but the ids they bound stay in the shared
        // arrays.
        NameTableDefinition sandbag(OwnNames(Sandbag::nodeNames, Sandbag::requestNames));
        BindSandbag(*sandbag.get());
        NameTableDefinition chest(OwnNames(Chest003NodeNames, Chest003RequestNames));
        BindChest003(*chest.get());
    }
    // Proves that the binding took place; without it, the checks below could pass on ids that were
    // never set.
    ASSERT_EQ(Sandbag::nodeID[5], 5);
    // A temporary manager is enough, since the ids are not part of its state.
    GameAnimNetworkTypeManager().UnbindAll();
    EXPECT_TRUE(std::all_of(std::begin(Sandbag::nodeID), std::end(Sandbag::nodeID),
                            [](uint16_t id) { return id == kMissingNodeID; }));
    EXPECT_TRUE(std::all_of(std::begin(Sandbag::requestID), std::end(Sandbag::requestID),
                            [](int32_t id) { return id == kMissingRequestID; }));
    EXPECT_TRUE(std::all_of(std::begin(Chest003NodeIDs), std::end(Chest003NodeIDs),
                            [](uint16_t id) { return id == kMissingNodeID; }));
    // The main, squirrel and ball gun ids are not bound in this test; they must read as missing
    // all the same.
    EXPECT_TRUE(std::all_of(std::begin(MainNodeIDs), std::end(MainNodeIDs),
                            [](uint16_t id) { return id == kMissingNodeID; }));
    EXPECT_TRUE(std::all_of(std::begin(Squirrel::nodeID), std::end(Squirrel::nodeID),
                            [](uint16_t id) { return id == kMissingNodeID; }));
    EXPECT_TRUE(std::all_of(std::begin(BallGunRequestIDs), std::end(BallGunRequestIDs),
                            [](int32_t id) { return id == kMissingRequestID; }));
}
