// Placing from the inventory with small doubles of the placement and the
// world, the player's records and the screen: which copy goes out, what a
// confirmation or a cancellation does with it, and the entity sets' spacing.

#include "InventoryModelDouble.h"

#include "InventoryPlacing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace inventorytest {
namespace {

using InventoryCatalogue::Catalogue;
using InventoryCatalogue::Category;
using InventoryCatalogue::Item;

// Runs the placing code against doubles that answer its questions and write many of its requests
// down as text. A test sets the records or puts an object in hand, calls an entry point such as
// Use or Finish, and then compares the recorded calls and the player's counts. The placement
// double writes its item changes into the same records that the model reads, so a copy taken out
// or given back shows in the counts at once. SetUp has to connect the model, the records and the
// placement before an item is used.
class PlacementDouble final : public InventoryPlacing::Game {
public:
    bool hasSelected = false;
    inventory::SelectedObject selected;
    int32_t capResult = 0;
    bool seenCap = false;
    std::set<std::string> entitySets;
    int32_t destructible = 0;
    const char* minigameItem = nullptr;
    std::vector<std::string> calls;
    // Not owned. The fixture points it at its own records in SetUp, and it has to be set before
    // AddItem or RemoveItem runs, since both write through it.
    RecordsDouble* records = nullptr;

    // Leaves out untouched when nothing is held, so a caller has to go by the result and not by
    // what out contains.
    bool SelectedObject(inventory::SelectedObject* out) override
    {
        if (hasSelected)
            *out = selected;
        return hasSelected;
    }
    // Marks something as held but leaves selected as it was. A test that goes on to Finish fills
    // selected through Hold.
    void PlaceNewObject(const char* name) override
    {
        calls.push_back(std::string("place ") + name);
        hasSelected = true;
    }
    bool CanPlaceSelected() const override { return true; }
    bool CanRotateSelected() const override { return true; }
    void RotateSelected(float) override { calls.push_back("rotate"); }
    // Finishing and cancelling let go of the object in the same way and differ only in the
    // recorded word. What happens to the copy itself has to come from the code under test.
    void FinishPlacement() override
    {
        calls.push_back("finish");
        hasSelected = false;
    }
    void CancelPlacement() override
    {
        calls.push_back("cancel");
        hasSelected = false;
    }
    void StartPlacement(void*) override { calls.push_back("start"); }
    void CreateInWorld(const char* name) override { calls.push_back(std::string("create ") + name); }
    // The catalogue's set item counts as an entity set only after a test has inserted its id.
    bool HasEntitySet(const char* id) const override { return entitySets.count(id) > 0; }
    void LoadEntitySet(const char* id) override { calls.push_back(std::string("entitySet ") + id); }
    void CreateHoopBasketball() override { calls.push_back("hoopBall"); }
    int32_t CheckObjectCap() override { return capResult; }
    bool SeenObjectCapPopup() const override { return seenCap; }
    void SetSeenObjectCapPopup() override { seenCap = true; }
    bool FocusOnFirstOf(const char* name) override
    {
        calls.push_back(std::string("focus ") + name);
        return true;
    }
    const char* ActiveMinigameItem() const override { return minigameItem; }
    int32_t CountDestructible() const override { return destructible; }
    void AddItem(const char* id, int32_t n) override
    {
        records->counts[id] += n;
        calls.push_back(std::string("addItem ") + id);
    }
    // There is no floor at zero: removing from 0 gives -1, so a copy taken once too often shows as
    // a wrong count.
    void RemoveItem(const char* id, int32_t n) override
    {
        records->counts[id] -= n;
        calls.push_back(std::string("removeItem ") + id);
    }
    void QueuePopup(const inventory::Popup& popup) override { calls.push_back(std::string("popup ") + popup.name); }
};

class InventoryPlacingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Catalogue c;
        Category& fun = c.categories.emplace_back();
        fun.id = "Fun";
        for (const char* id : {"crate", "bag", "rink", "hoop", "set"}) {
            Item& item = c.items.emplace_back();
            item.id = id;
            item.type = "placement";
            item.category = "Fun";
            // The category and the shop keep addresses of elements inside the catalogue. They hold
            // only while those elements stay in place, both as the containers grow and when the
            // catalogue is moved into the model.
            fun.items.push_back(&item);
        }
        c.shop = {&fun};
        m_model.SetCatalogue(std::move(c));
        m_model.SetGame(&m_records);
        m_game.records = &m_records;
        m_placing.SetGame(&m_game);
        // name, factory type, shop item, repairable, infinite, can move
        m_records.specs["crate"] = {"ST_Crate", "Crate", "crate", false, false, true};
        m_records.specs["bag"] = {"ST_Bag", "PunchBag", "bag", true, false, true};
        m_records.specs["rink"] = {"ST_Rink", "IceRink", "rink", false, false, false};
        m_records.specs["hoop"] = {"ST_Hoop", "Hoop", "hoop", false, false, true};
        // Two crates let a test see one go and one stay. The set item gets a count but no spec, as
        // its test reaches it through the entity sets.
        m_records.counts = {{"crate", 2}, {"bag", 1}, {"rink", 1}, {"hoop", 1}, {"set", 1}};
    }
    // The id has to be in the catalogue, because the result of FindItem is dereferenced as it
    // comes.
    const Item& ItemOf(const char* id) { return *m_model.GetCatalogue().FindItem(id); }
    // Puts an object in hand without PlaceNewObject, so no call is recorded and no count changes
    // before Finish.
    void Hold(const char* id, bool fromWorld, float damage, bool hoopBall = false)
    {
        m_game.hasSelected = true;
        m_game.selected = {id, fromWorld, damage, hoopBall};
    }
    bool Called(const std::string& call) const
    {
        return std::find(m_game.calls.begin(), m_game.calls.end(), call) != m_game.calls.end();
    }

    RecordsDouble m_records;
    PlacementDouble m_game;
    ViewDouble m_view;
    InventoryCatalogueModel m_model;
    // Built from the model and the view, so it has to stay declared after both.
    InventoryPlacing m_placing{m_model, m_view};
};

TEST_F(InventoryPlacingTest, ACopyGoesToThePlacementAndLeavesTheInventory)
{
    m_placing.Use(ItemOf("crate"));
    EXPECT_TRUE(Called("place ST_Crate"));
    EXPECT_EQ(m_records.counts["crate"], 1);
    // A repairable item stays the player's while it stands.
    m_placing.Use(ItemOf("bag"));
    EXPECT_TRUE(Called("place ST_Bag"));
    EXPECT_EQ(m_records.counts["bag"], 1);
}

TEST_F(InventoryPlacingTest, ARepairableItemStandingAlreadyBringsTheCameraToIt)
{
    // Live objects are counted by spec name, not by item id.
    m_records.liveBySpec["ST_Bag"] = 1;
    m_placing.Use(ItemOf("bag"));
    EXPECT_EQ(m_game.calls, std::vector<std::string>{"focus ST_Bag"});
    // Not while its own minigame runs.
    m_game.calls.clear();
    m_game.minigameItem = "bag";
    m_placing.Use(ItemOf("bag"));
    EXPECT_TRUE(m_game.calls.empty());
}

TEST_F(InventoryPlacingTest, AnObjectThatCannotMoveStandsAtOnceOrAsksToClearTheCourtyard)
{
    m_game.destructible = 3;
    // With three destructible objects about, the view is asked for the cleanup between closing and
    // the how-to, and nothing is created.
    m_placing.Use(ItemOf("rink"));
    EXPECT_FALSE(Called("create ST_Rink"));
    EXPECT_EQ(m_view.calls, (std::vector<std::string>{"closeAll", "cleanup rink", "howTo rink"}));
    m_game.destructible = 0;
    m_view.calls.clear();
    m_placing.Use(ItemOf("rink"));
    EXPECT_TRUE(Called("create ST_Rink"));
    EXPECT_EQ(m_records.counts["rink"], 0);
    EXPECT_EQ(m_view.calls, (std::vector<std::string>{"closeAll", "howTo rink"}));
}

TEST_F(InventoryPlacingTest, ConfirmingOrCancellingTheHeldCopy)
{
    const struct {
        const char* name;
        const char* item;
        bool confirm;
        bool fromWorld;
        float damage;
        int32_t capResult;
        // The count starts at 1 with the held copy already out. Cancelling an undamaged copy gives
        // it back, 1 + 1 = 2, while a copy with damage 40 is not given back and leaves 1.
        int32_t crates; // the player's crates afterwards, from 1
        bool placesAgain;
    } kCases[] = {
        {"a new copy confirmed", "crate", true, false, 0.0f, 0, 1, true},
        {"a new copy confirmed at the cap", "crate", true, false, 0.0f, 1, 1, false},
        {"a copy from the world confirmed", "crate", true, true, 0.0f, 0, 1, false},
        {"an undamaged copy cancelled", "crate", false, false, 0.0f, 0, 2, false},
        {"a damaged copy cancelled", "crate", false, true, 40.0f, 0, 1, false},
    };
    for (const auto& c : kCases) {
        // The rows share one fixture. Without this reset the 2 left by the undamaged cancel would
        // carry over into the damaged row.
        m_records.counts["crate"] = 1;
        m_game.calls.clear();
        m_view.calls.clear();
        m_game.capResult = c.capResult;
        Hold(c.item, c.fromWorld, c.damage);
        m_placing.Finish(c.confirm);
        EXPECT_EQ(m_records.counts["crate"], c.crates) << c.name;
        EXPECT_EQ(std::count(m_view.calls.begin(), m_view.calls.end(), "use crate"), c.placesAgain ? 1 : 0)
            << c.name;
        EXPECT_TRUE(Called(c.confirm ? "finish" : "cancel")) << c.name;
        EXPECT_FALSE(m_game.hasSelected) << c.name;
    }
}

TEST_F(InventoryPlacingTest, AHoopGetsItsBallOnlyWhileNoneIsOut)
{
    Hold("hoop", false, 0.0f, true);
    EXPECT_TRUE(m_placing.CreateHoopBall());
    m_records.liveBySpec["ST_Basketball"] = 1;
    EXPECT_FALSE(m_placing.CreateHoopBall());
    // No ball is out by now, so this refusal comes from the held object, which takes no ball.
    Hold("crate", false, 0.0f, false);
    m_records.liveBySpec.clear();
    EXPECT_FALSE(m_placing.CreateHoopBall());
    EXPECT_EQ(std::count(m_game.calls.begin(), m_game.calls.end(), "hoopBall"), 1);
}

TEST_F(InventoryPlacingTest, EntitySetsCloserThanTheSpacingLoadOnce)
{
    m_game.entitySets.insert("set");
    m_placing.Use(ItemOf("set"));
    // Exactly the spacing apart still counts as too close; one unit more is enough. The refused
    // use does not restart the wait, or the third use, coming 1 after it, would be refused as
    // well.
    m_records.now += InventoryPlacing::kEntitySetSpacing;
    m_placing.Use(ItemOf("set"));
    EXPECT_EQ(std::count(m_game.calls.begin(), m_game.calls.end(), "entitySet set"), 1);
    m_records.now += 1;
    m_placing.Use(ItemOf("set"));
    EXPECT_EQ(std::count(m_game.calls.begin(), m_game.calls.end(), "entitySet set"), 2);
    // A set stays the player's.
    EXPECT_EQ(m_records.counts["set"], 1);
}

TEST_F(InventoryPlacingTest, TheCapPopupIsToldOnce)
{
    EXPECT_TRUE(m_placing.ShowObjectCapPopup());
    EXPECT_FALSE(m_placing.ShowObjectCapPopup());
    EXPECT_EQ(m_game.calls, std::vector<std::string>{"popup popup_object_capping_full"});
}

} // namespace
} // namespace inventorytest
