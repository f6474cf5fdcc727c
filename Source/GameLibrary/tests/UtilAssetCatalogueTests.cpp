#include "RenderCatalogues.h"
#include "UtilAssetCatalogue.h"

#include "TavFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Assets are names; a load of a name starting with "bad" fails. Records
// every load, unload and release, and which assets are in use.
struct Asset {
    std::string name;
};

// Loads are logged before they can fail, so failed ones are included. The names in inUse are set
// by a test and read by ReleaseIfUnused.
struct Log {
    std::vector<std::string> loads;
    std::vector<std::string> unloads;
    std::set<std::string> inUse;
};
Log g_log;

class TestCatalogue : public UtilAssetCatalogue<TestCatalogue> {
public:
    ~TestCatalogue() override = default;
    void* LoadAsset(const char* name) override
    {
        g_log.loads.emplace_back(name);
        // Searching backwards from position 0 can match at the start alone, so this is a test for
        // a prefix.
        if (std::string(name).rfind("bad", 0) == 0)
            return nullptr;
        return new Asset{name};
    }
    void UnloadAsset(void* asset) override
    {
        auto* a = static_cast<Asset*>(asset);
        // The name is copied before the asset is deleted. The cast above is needed too, since
        // deleting through a void pointer would not run the destructor.
        g_log.unloads.push_back(a->name);
        delete a;
    }
    // Returning 1 tells the catalogue that the asset has been freed and its entry can go; 0 leaves
    // both in place.
    int32_t ReleaseIfUnused(void* asset) override
    {
        auto* a = static_cast<Asset*>(asset);
        if (g_log.inUse.count(a->name))
            return 0;
        UnloadAsset(asset);
        return 1;
    }
};

// The default release: never early.
class KeepingCatalogue : public UtilAssetCatalogue<KeepingCatalogue> {
public:
    ~KeepingCatalogue() override = default;
    void* LoadAsset(const char* name) override { return new Asset{name}; }
    void UnloadAsset(void* asset) override { delete static_cast<Asset*>(asset); }
};

class UtilAssetCatalogueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_log = Log{};
        // The pointer is not kept here because the constructor registers the object, and Destroy
        // in TearDown frees it.
        new TestCatalogue;
    }
    void TearDown() override
    {
        TestCatalogue::Destroy();
        // Most tests never create this catalogue, so Destroy has to accept that there is no
        // instance.
        KeepingCatalogue::Destroy();
    }
    static const Asset* Get(const char* name) { return static_cast<const Asset*>(TestCatalogue::GetAsset(name)); }
    static size_t Entries() { return TestCatalogue::GetInstance()->GetMap().GetCount(); }
};

} // namespace

TEST_F(UtilAssetCatalogueTest, ASecondRequestLoadsNothingAndAFailedLoadIsNotRetried)
{
    const Asset* chair = Get("Chair");
    ASSERT_NE(chair, nullptr);
    EXPECT_EQ(Get("Chair"), chair);
    EXPECT_EQ(Get("bad_lamp"), nullptr);
    EXPECT_EQ(Get("bad_lamp"), nullptr);
    // Four requests made two loads. The failed name keeps an entry with no asset, which answers
    // the second request.
    EXPECT_EQ(g_log.loads, (std::vector<std::string>{"Chair", "bad_lamp"}));
    EXPECT_EQ(Entries(), 2u);
}

TEST_F(UtilAssetCatalogueTest, NamesThatDifferOnlyByCaseAreTwoEntries)
{
    const Asset* upper = Get("Chair");
    const Asset* lower = Get("chair");
    ASSERT_NE(upper, nullptr);
    ASSERT_NE(lower, nullptr);
    EXPECT_NE(upper, lower);
    EXPECT_EQ(lower->name, "chair");
    EXPECT_EQ(Entries(), 2u);
}

TEST_F(UtilAssetCatalogueTest, PurgeKeepsKeptAndUsedAssetsAndForgetsTheRest)
{
    Get("kept");
    Get("used");
    Get("idle");
    Get("bad_one");
    TestCatalogue::SetKeep("kept", true);
    // Each of the four names takes a different way through the purge: one is marked as kept, one
    // is refused by ReleaseIfUnused, one is freed and one has no asset to free.
    g_log.inUse = {"used"};
    TestCatalogue::PurgeUnused();
    EXPECT_EQ(g_log.unloads, std::vector<std::string>{"idle"});
    // The failed load's entry stays; the idle one is forgotten.
    EXPECT_EQ(Entries(), 3u);

    // Unkept and unused, both go; the next request loads afresh.
    TestCatalogue::SetKeep("kept", false);
    g_log.inUse.clear();
    TestCatalogue::PurgeUnused();
    // "idle" from the first purge plus "kept" and "used" from this one make three, which leaves
    // the entry of "bad_one".
    EXPECT_EQ(g_log.unloads.size(), 3u);
    EXPECT_EQ(Entries(), 1u);
    g_log.loads.clear();
    EXPECT_NE(Get("kept"), nullptr);
    EXPECT_NE(Get("idle"), nullptr);
    EXPECT_EQ(Get("bad_one"), nullptr);
    EXPECT_EQ(g_log.loads, (std::vector<std::string>{"kept", "idle"}));
}

TEST_F(UtilAssetCatalogueTest, TheDefaultReleaseNeverReleases)
{
    new KeepingCatalogue;
    KeepingCatalogue::GetAsset("rock");
    KeepingCatalogue::PurgeUnused();
    EXPECT_EQ(KeepingCatalogue::GetInstance()->GetMap().GetCount(), 1u);
}

TEST_F(UtilAssetCatalogueTest, SetKeepOfAnUnknownNameAndASecondDestroyDoNothing)
{
    // Marking a name as kept neither loads it nor makes an entry for it.
    TestCatalogue::SetKeep("never", true);
    EXPECT_EQ(Entries(), 0u);
    EXPECT_TRUE(g_log.loads.empty());
    Get("Chair");
    Get("bad");
    TestCatalogue::Destroy();
    EXPECT_EQ(TestCatalogue::GetInstance(), nullptr);
    // The failed load has nothing to unload.
    EXPECT_EQ(g_log.unloads, std::vector<std::string>{"Chair"});
    // From here there is no instance, and each static call must cope with that. The two loads are
    // still those of "Chair" and "bad".
    TestCatalogue::Destroy();
    EXPECT_EQ(TestCatalogue::GetAsset("Chair"), nullptr);
    TestCatalogue::SetKeep("Chair", true);
    TestCatalogue::PurgeUnused();
    EXPECT_EQ(g_log.loads.size(), 2u);
}

TEST_F(UtilAssetCatalogueTest, TheTwelfthEntryGrowsTheMapAndEveryNameIsStillFound)
{
    // Eleven entries fit in eleven buckets and the next one makes the map grow. Comparing pointers
    // afterwards, with the load count at 12, shows that growing moved the entries without loading
    // anything again.
    EXPECT_EQ(TestCatalogue::GetInstance()->GetMap().GetBucketCount(), 11u);
    std::vector<const Asset*> assets;
    for (int i = 0; i < 11; ++i)
        assets.push_back(Get(("object_" + std::to_string(i)).c_str()));
    EXPECT_EQ(TestCatalogue::GetInstance()->GetMap().GetBucketCount(), 11u);
    assets.push_back(Get("object_11"));
    EXPECT_GT(TestCatalogue::GetInstance()->GetMap().GetBucketCount(), 11u);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(Get(("object_" + std::to_string(i)).c_str()), assets[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(g_log.loads.size(), 12u);
}

TEST_F(UtilAssetCatalogueTest, ASecondCatalogueOfATypeReplacesThePointer)
{
    TestCatalogue* first = TestCatalogue::GetInstance();
    auto* second = new TestCatalogue;
    EXPECT_EQ(TestCatalogue::GetInstance(), second);
    TestCatalogue::Destroy();
    // The second constructor only took over the pointer, so the first catalogue is still alive.
    // Destroy freed the second one, and the first has to be deleted by hand.
    delete first;
    EXPECT_EQ(TestCatalogue::GetInstance(), nullptr);
}

TEST(RenderCataloguesTest, AMissingDatabaseOrEffectIsRememberedAsNull)
{
    tavtest::TempDir temp;
    TavFile::SetResourceDirectory(temp.Str().c_str());
    TavFile::InitialiseFileSystem();
    new RenderAssetCatalogue;
    new ParticleEffectCatalogue;
    EXPECT_EQ(RenderAssetCatalogue::Get("Media/Models/missing.bof"), nullptr);
    EXPECT_EQ(RenderAssetCatalogue::Get("Media/Models/missing.bof"), nullptr);
    // Two requests for the missing file share one entry.
    EXPECT_EQ(RenderAssetCatalogue::GetInstance()->GetMap().GetCount(), 1u);
    EXPECT_EQ(ParticleEffectCatalogue::GetAsset("Media/Particles/missing.json"), nullptr);
    RenderAssetCatalogue::PurgeUnused();
    RenderAssetCatalogue::Destroy();
    ParticleEffectCatalogue::Destroy();
    EXPECT_EQ(RenderAssetCatalogue::GetInstance(), nullptr);
    TavFile::ShutdownFileSystem();
}
