/*
 * Exercises the limit on how many points' worth of objects may stand in the world. A test loads a
 * table of points per group and a cap, adds objects of those groups, and follows the total that
 * DynamicObject sums over them. CheckCapacity warns ahead of the cap, and EnforceCap removes
 * objects once the total is above it. Both reach the game through the World interface, which a
 * test double implements here to count popup requests and record clean-ups. Table and world are
 * set globally, so the fixture puts them in place and clears them around each test.
 */
#include "DynamicObject/ObjectCap.h"

#include "DynamicObject/DynamicObject.h"
#include "TestObjects.h"
#include "TavHashId.h"

#include "InventoryManager.h"
#include "ProfileManager.h"
#include "StandInLog.h"
#include "UserProfile.h"

#include "TavFile.h"
#include "TavJSON.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Counts how often the popup was asked for, not how often it was shown.
int32_t g_popups = 0;
// One entry for each reported removal pass, holding the number of objects it removed.
std::vector<int32_t> g_cleanUps;

// The popup shown once, and the clean-ups reported.
class PopupWorld final : public ObjectCap::World {
public:
    // Answers 1 to the first request only, which CheckCapacity passes on as its own result.
    int32_t ShowCapPopup() override { return ++g_popups == 1 ? 1 : 0; }
    void LogCleanUp(int32_t removed) override { g_cleanUps.push_back(removed); }
    // Removed items go back to the same profile whose inventory Owned reads, so a return can be
    // seen there.
    const ProfileSource& GetProfileSource() const override { return ProfileManager::Source(); }
};

class ObjectCapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        standins::Reset();
        TavFile::SetResourceDirectory(m_resources.Str().c_str());
        TavFile::InitialiseFileSystem();
        ProfileManager::Initialise();
        m_objects = std::make_unique<worldtest::TestObjects>(m_resources.Path());
        g_popups = 0;
        g_cleanUps.clear();
        ObjectCap::SetWorld(&m_world);
    }
    void TearDown() override
    {
        // The objects are deleted while the world and the profile are still available; the table
        // and the profile are dropped after them.
        m_objects.reset();
        ObjectCap::SetWorld(nullptr);
        ObjectCap::LoadFrom(nullptr);
        ProfileManager::Deinitialise();
        TavFile::ShutdownFileSystem();
        standins::Reset();
    }
    // The document lives only for this call, so the table has to take what it needs while LoadFrom
    // runs. A failed parse ends this helper but not the calling test, since ASSERT returns only
    // from the function it stands in.
    static void Load(const std::string& json)
    {
        TavJSON document;
        ASSERT_EQ(document.Parse(json.c_str(), json.size()), 1);
        ObjectCap::LoadFrom(document.GetRoot());
    }
    // An object of the capping group, with a shop item.
    DynamicObject* Add(const char* group, const char* shopId, const char* shopExtra = R"("repairable": false)")
    {
        // By default the item is marked as not repairable, which together with not being infinite
        // lets it return to the inventory when the object is removed.
        const std::string extra = std::string(R"(, "ObjectCappingGroup": ")") + group +
                                  R"(", "SHOPPING_DATA": {"category": "Fun", "id": ")" + shopId + R"(", )" +
                                  shopExtra + "}";
        // The spec keeps only a pointer to this text, so the strings are held for the length of
        // the test.
        m_extras.push_back(extra);
        worldtest::TestSpec spec;
        spec.name = "ST_Capped";
        spec.shopId = "";
        spec.extra = m_extras.back().c_str();
        return m_objects->Add(spec);
    }
    static int32_t Owned(const char* id)
    {
        return ProfileManager::GetProfile()->inventory->GetItemCount(TavStringT(id), true);
    }

    tavtest::TempDir m_resources;
    PopupWorld m_world;
    std::unique_ptr<worldtest::TestObjects> m_objects;
    std::vector<std::string> m_extras;
};

// Points are cut toward zero: 7.9 becomes 7, and -2.5 becomes -2 where rounding down would give
// -3. A value that is not a number counts as 0, like an unlisted group. The cap comes from High,
// not Low.
TEST_F(ObjectCapTest, PointsAreTruncatedAndTheFirstEntryOfAGroupCounts)
{
    Load(R"({"GROUP_ITEM_POINTS": {"Crate": 7.9, "Odd": -2.5, "Heavy": 20, "Crate": 30, "Bad": "x"},
             "DEVICE_POINTS_CAP": {"Low": 50, "High": 100}})");
    EXPECT_EQ(ObjectCap::GetPoints(TavHashId("Crate").GetId()), 7);
    EXPECT_EQ(ObjectCap::GetPoints(TavHashId("Odd").GetId()), -2);
    EXPECT_EQ(ObjectCap::GetPoints(TavHashId("Bad").GetId()), 0);
    EXPECT_EQ(ObjectCap::GetPoints(TavHashId("SuperLight").GetId()), 0);
    // The second "Crate" still raises the largest points.
    EXPECT_EQ(ObjectCap::GetMaxPoints(), 30);
    EXPECT_EQ(ObjectCap::GetCap(), 100);
    // A second load starts afresh.
    Load(R"({"GROUP_ITEM_POINTS": {"Crate": 3}})");
    EXPECT_EQ(ObjectCap::GetPoints(TavHashId("Crate").GetId()), 3);
    EXPECT_EQ(ObjectCap::GetMaxPoints(), 3);
    EXPECT_EQ(ObjectCap::GetCap(), 0);
}

// The warning looks ahead by the largest points in the table, even if no such object exists. With
// 79 the sum is 79 + 20 = 99, below 100, and the popup is not even requested; the next object
// makes it 100 and triggers it.
TEST_F(ObjectCapTest, TheWarningComesWhenTheHeaviestObjectWouldReachTheCap)
{
    Load(R"({"GROUP_ITEM_POINTS": {"One": 1, "Heavy": 20}, "DEVICE_POINTS_CAP": {"Low": 10, "High": 100}})");
    for (int i = 0; i < 79; ++i)
        Add("One", "");
    EXPECT_EQ(DynamicObject::GetCappedWeightTotal(), 79);
    EXPECT_EQ(ObjectCap::CheckCapacity(), 0);
    EXPECT_EQ(g_popups, 0);
    Add("One", "");
    EXPECT_EQ(ObjectCap::CheckCapacity(), 1);
    // Seen once: later checks answer 0.
    EXPECT_EQ(ObjectCap::CheckCapacity(), 0);
}

// The pass goes from the oldest object to the newest and stops once the total is no longer above
// the cap. Objects with zero or negative points are passed over, as removing them would not lower
// the total.
TEST_F(ObjectCapTest, OverTheCapTheOldestObjectsWithPointsGoAndTheirItemsReturn)
{
    Load(R"({"GROUP_ITEM_POINTS": {"Big": 95, "Crate": 5, "Odd": -2}, "DEVICE_POINTS_CAP": {"High": 100}})");
    DynamicObject* none = Add("Unlisted", "free");
    DynamicObject* odd = Add("Odd", "odd");
    DynamicObject* crate = Add("Crate", "crate");
    DynamicObject* big = Add("Big", "big");
    // 0 - 2 + 5 + 95 = 98.
    EXPECT_EQ(DynamicObject::GetCappedWeightTotal(), 98);
    Add("Odd", "odd2");
    DynamicObject* last = Add("Crate", "crate2");
    // 98 - 2 + 5 = 101: one over.
    EXPECT_EQ(DynamicObject::GetCappedWeightTotal(), 101);
    ObjectCap::EnforceCap();
    EXPECT_FALSE(none->IsDestroyed());
    EXPECT_FALSE(odd->IsDestroyed());
    // The oldest object with positive points. Without its 5 the total is 96, within the cap of
    // 100, so big and the newer crate stay.
    EXPECT_TRUE(crate->IsDestroyed());
    EXPECT_FALSE(big->IsDestroyed());
    EXPECT_FALSE(last->IsDestroyed());
    EXPECT_EQ(Owned("crate"), 1);
    EXPECT_EQ(g_cleanUps, std::vector<int32_t>{1});
    // At the cap: nothing more goes, and nothing is reported.
    EXPECT_EQ(DynamicObject::GetCappedWeightTotal(), 96);
    ObjectCap::EnforceCap();
    EXPECT_EQ(g_cleanUps.size(), 1u);
}

TEST_F(ObjectCapTest, RepairableAndInfiniteItemsAreRemovedWithoutReturning)
{
    // A cap of 4 is below the 5 points of a single crate, so each new crate is removed by the next
    // pass.
    Load(R"({"GROUP_ITEM_POINTS": {"Crate": 5}, "DEVICE_POINTS_CAP": {"High": 4}})");
    DynamicObject* infinite = Add("Crate", "forever", R"("repairable": false, "infinite": true)");
    ObjectCap::EnforceCap();
    EXPECT_TRUE(infinite->IsDestroyed());
    EXPECT_EQ(Owned("forever"), 0);
    DynamicObject* repairable = Add("Crate", "mended", R"("repairable": true)");
    ObjectCap::EnforceCap();
    EXPECT_TRUE(repairable->IsDestroyed());
    EXPECT_EQ(Owned("mended"), 0);
    // Each pass reports one removal: the object destroyed by the first is not counted again in the
    // second.
    EXPECT_EQ(g_cleanUps, (std::vector<int32_t>{1, 1}));
}

TEST_F(ObjectCapTest, NoCapRemovesNothing)
{
    // No cap block, a cap of zero and a block with only Low all mean that there is no limit here.
    // The crates of earlier rounds stay, so the total grows from 5 to 15 and still nothing is
    // removed or warned about.
    const char* const files[] = {
        R"({"GROUP_ITEM_POINTS": {"Crate": 5}})",
        R"({"GROUP_ITEM_POINTS": {"Crate": 5}, "DEVICE_POINTS_CAP": {"High": 0, "Low": 0}})",
        R"({"GROUP_ITEM_POINTS": {"Crate": 5}, "DEVICE_POINTS_CAP": {"Low": 3}})",
    };
    for (const char* file : files) {
        Load(file);
        DynamicObject* crate = Add("Crate", "crate");
        ObjectCap::EnforceCap();
        EXPECT_FALSE(crate->IsDestroyed()) << file;
        EXPECT_EQ(ObjectCap::CheckCapacity(), 0) << file;
    }
    EXPECT_TRUE(g_cleanUps.empty());
    // The same without the file at all.
    ObjectCap::Load();
    EXPECT_EQ(ObjectCap::GetCap(), 0);
}

// The total is kept between frames: every change to what it sums must show.
TEST_F(ObjectCapTest, TheTotalFollowsNewDestroyedAndDeletedObjectsAndANewTable)
{
    // Follows the total through each kind of change: 2, then 2 + 7 = 9 with the second object.
    Load(R"({"GROUP_ITEM_POINTS": {"Light": 2, "Heavy": 7}, "DEVICE_POINTS_CAP": {"High": 100}})");
    DynamicObject* light = Add("Light", "IT_Light");
    EXPECT_EQ(DynamicObject::GetCappedWeightTotal(), 2);
    DynamicObject* heavy = Add("Heavy", "IT_Heavy");
    EXPECT_EQ(DynamicObject::GetCappedWeightTotal(), 9);
    // A destroyed object leaves the sum at once, before it is deleted: 9 - 2 = 7.
    ASSERT_EQ(light->Destroy(0), 1);
    EXPECT_EQ(DynamicObject::GetCappedWeightTotal(), 7);
    // The new table applies to objects that already exist, so the standing Heavy object now counts
    // 3 instead of 7.
    Load(R"({"GROUP_ITEM_POINTS": {"Heavy": 3}, "DEVICE_POINTS_CAP": {"High": 100}})");
    EXPECT_EQ(DynamicObject::GetCappedWeightTotal(), 3);
    DynamicObject::Delete(heavy);
    EXPECT_EQ(DynamicObject::GetCappedWeightTotal(), 0);
    Add("Heavy", "IT_Heavy");
    EXPECT_EQ(DynamicObject::GetCappedWeightTotal(), 3);
    // Over the cap the cached total is what the removal pass is told.
    Load(R"({"GROUP_ITEM_POINTS": {"Heavy": 3}, "DEVICE_POINTS_CAP": {"High": 2}})");
    // The total of 3 is above the cap of 2, so the one Heavy object goes and the total must drop
    // to 0 with it.
    ObjectCap::EnforceCap();
    EXPECT_EQ(DynamicObject::GetCappedWeightTotal(), 0);
}

} // namespace
