/*
 * Checks how the inventory loads, saves, counts and finds its items, and how broken items pass
 * through the repair queue. Items come in from JSON or through AddItemToInventory, and shop
 * entries and object specs supply their limits and repair durations. Breaking an item queues its
 * name and may start an event timer; completing a repair takes one entry off the queue and starts
 * waiting ones. Timers, shop entries and the call log belong to the test support code, so tests
 * change them directly to stage a situation and clear the log before counting calls.
 */
#include "ProfileFixture.h"

#include "InventoryItem.h"
#include "InventoryManager.h"
#include "UserProfile.h"

#include "ShoppingInventory.h"
#include "StandInLog.h"

#include "TavDictionary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using profiletest::ProfileFixture;

class InventoryTest : public ProfileFixture {
protected:
    InventoryManager& Inventory() { return *Profile().inventory; }

    // The inventory's members written alone, as compact text.
    std::string InventoryText()
    {
        TavDictionary document(nullptr, kTavDictionaryObject);
        Inventory().Save(document.GetRoot());
        // The entry belongs to the local document, so it has to be turned into text before the
        // function returns. Written alone it gives the key and its array without outer braces,
        // which is the form the expected strings have.
        const TavDictionaryEntry* items = TavDictionaryEntry::GetEntry(document.GetRoot(), "inventory", 1);
        TavStringT text;
        TavDictionaryEntry::Write(items, &text, 0, 1);
        return text.CStr();
    }

    // Only the inventory part is loaded, without the rest of the profile. A failed ASSERT_TRUE
    // leaves this helper but not the calling test, which then goes on with the old inventory.
    void LoadInventory(const std::string& json)
    {
        TavDictionary document(nullptr, kTavDictionaryObject);
        ASSERT_TRUE(document.LoadFromString(json.c_str(), json.size(), document.GetRoot()));
        Inventory().LoadInventoryData(document.GetRoot());
    }

    // Gives a pointer to the inventory's own item, or null if the name is not there.
    const InventoryItem* Item(const char* name) { return Inventory().GetItem(TavStringT(name)); }
};

TEST_F(InventoryTest, ItemsLoadWithTheirDefaultsAndSaveOnlyWhatDiffers)
{
    struct Case {
        const char* item;  // one inventory element
        int32_t quantity;
        float usageValue;
        float usageMax;
        const char* saved; // the element saved back
    };
    // A missing quantity means 1, a missing usage_max 10 and a missing usage_val the maximum, and
    // values equal to these are left out on saving. A quantity of 0 differs from the default and
    // is written. Usage keeps its fraction in memory but is saved whole, 7.6 as 7, while quantity
    // is cut on loading, 2.9 to 2. Keys are saved in a fixed order, not in that of the input.
    const Case cases[] = {
        {R"({"id":"a"})", 1, 10.0f, 10.0f, R"({"id":"a"})"},
        {R"({"id":"a","usage_val":7.6})", 1, 7.6f, 10.0f, R"({"id":"a","usage_val":7})"},
        {R"({"id":"a","usage_val":7})", 1, 7.0f, 10.0f, R"({"id":"a","usage_val":7})"},
        {R"({"id":"a","quantity":2.9})", 2, 10.0f, 10.0f, R"({"id":"a","quantity":2})"},
        {R"({"id":"a","usage_max":100,"usage_val":40})", 1, 40.0f, 100.0f,
         R"({"id":"a","usage_val":40,"usage_max":100})"},
        {R"({"id":"a","quantity":0,"t_broken":3,"repairseconds":20.5,"mastered":true,"broken":true})", 0, 10.0f,
         10.0f, R"({"id":"a","t_broken":3,"quantity":0,"broken":true,"repairseconds":20,"mastered":true})"},
        {R"({"id":"a","mastered":1})", 1, 10.0f, 10.0f, R"({"id":"a"})"}, // only a bool counts
    };
    for (const Case& c : cases) {
        // Listing the suit here keeps the load from having to add it, so the text saved back has
        // the same two elements in each row.
        LoadInventory(std::string(R"({"inventory":[)") + c.item + R"(,{"id":"suittype1"}]})");
        const InventoryItem* item = Item("a");
        ASSERT_NE(item, nullptr) << c.item;
        EXPECT_EQ(item->quantity, c.quantity) << c.item;
        EXPECT_FLOAT_EQ(item->usage.GetUsageValue(), c.usageValue) << c.item;
        EXPECT_FLOAT_EQ(item->usage.GetUsageMax(), c.usageMax) << c.item;
        EXPECT_EQ(InventoryText(), std::string("\"inventory\":[") + c.saved + R"(,{"id":"suittype1"}])") << c.item;
    }
    // A saved 7 reads back as 7.0.
    LoadInventory(std::string(R"({"inventory":[)") + R"({"id":"a","usage_val":7})" + "]}");
    EXPECT_EQ(Item("a")->usage.GetUsageValue(), 7.0f);
}

TEST_F(InventoryTest, EmptyIdsAreDroppedAndTheFirstSuitAndMentorSceneAreAdded)
{
    // The element with an empty id and the one with no id are both dropped. The suit is missing,
    // so it is appended: a, b and suittype1 make three.
    LoadInventory(R"({"inventory":[{"id":"a"},{"id":""},{"quantity":3},{"id":"b"}]})");
    ASSERT_EQ(Inventory().GetItemListCount(), 3u);
    EXPECT_STREQ(Inventory().GetItemAt(0)->name.CStr(), "a");
    EXPECT_STREQ(Inventory().GetItemAt(1)->name.CStr(), "b");
    EXPECT_STREQ(Inventory().GetItemAt(2)->name.CStr(), "suittype1");
    EXPECT_EQ(Inventory().GetItemCount(TavStringT("suittype1"), true), 1);
    ASSERT_EQ(Inventory().seenInstructions.size(), 1u);
    EXPECT_STREQ(Inventory().seenInstructions[0].CStr(), "mentor_scene_nobeltup");
    EXPECT_EQ(standins::Count("ProfileSync::RequestSave"), 0u); // the added suit asks for no save
}

TEST_F(InventoryTest, AddingAnOwnedItemAlwaysRequestsASaveANewOneOnlyWhenAsked)
{
    // Of the two numbers, 12 becomes the item's xpCap. The usage maximum does not come from the
    // shop and stays at the default 10.
    standins::AddShopItem("Decorations", "balloon_red", 12, 300);
    Inventory().AddItemToInventory(TavStringT("balloon_red"), 1, 0);
    EXPECT_EQ(standins::Count("ProfileSync::RequestSave"), 0u);
    EXPECT_EQ(standins::Count("Breadcrumbs::RemoveGemCrumb(Decorations, balloon_red)"), 1u);
    EXPECT_EQ(Item("balloon_red")->usage.xpCap, 12);
    EXPECT_EQ(Item("balloon_red")->usage.GetUsageMax(), 10.0f);
    // The last argument is 0 again, but the item is now owned, so a save is requested all the
    // same. The log is not cleared in between, so the counts below add up.
    Inventory().AddItemToInventory(TavStringT("balloon_red"), 1, 0);
    EXPECT_EQ(standins::Count("ProfileSync::RequestSave"), 1u);
    Inventory().AddItemToInventory(TavStringT("balloon_blue"), 1, 1);
    EXPECT_EQ(standins::Count("ProfileSync::RequestSave"), 2u);
    EXPECT_EQ(Inventory().GetItemCount(TavStringT("balloon_red"), false), 2);

    // Removing all of it keeps the item with 0.
    Inventory().RemoveItemFromInventory(TavStringT("balloon_red"), 2);
    EXPECT_EQ(Inventory().GetItemCount(TavStringT("balloon_red"), true), 0);
    EXPECT_NE(Item("balloon_red"), nullptr);
}

TEST_F(InventoryTest, ACraftedItemCountsOneLessWithoutTheFullCount)
{
    Inventory().AddItemToInventory(TavStringT("cart"), 1, 0);
    // The hold leaves the stored quantity alone and only lowers the count asked for with false: 1
    // - 1 = 0.
    Inventory().GetItem(TavStringT("cart"))->craftingHold = true;
    EXPECT_EQ(Inventory().GetItemCount(TavStringT("cart"), false), 0);
    EXPECT_EQ(Inventory().GetItemCount(TavStringT("cart"), true), 1);
}

TEST_F(InventoryTest, ItemsAreFoundThroughTheirObjectSpecs)
{
    // The item's usage keeps a pointer to this object, as does the spec table, so it is static and
    // outlives the test body.
    static ObjectLives s_lives;
    s_lives.numLives = 4;
    // Each spec gives the entity name, the type and the lives, which may be null. Items are keyed
    // by the inventory name, so the lookups by entity or type must go through this table.
    auto& objectSpecs = standins::GetAnswers().objectSpecs;
    objectSpecs["bag_small"] = {"PunchBagSmall", "PunchBag", &s_lives};
    objectSpecs["bag_big"] = {"PunchBagBig", "PunchBag", nullptr};
    objectSpecs["tramp"] = {"TrampolineSmall", "Trampoline", nullptr};
    Inventory().AddItemToInventory(TavStringT("bag_small"), 2, 0);
    Inventory().AddItemToInventory(TavStringT("tramp"), 1, 0);
    Inventory().AddItemToInventory(TavStringT("bag_big"), 3, 0);
    Inventory().GetItem(TavStringT("bag_big"))->craftingHold = true;
    EXPECT_EQ(Inventory().GetItem(TavStringT("bag_small"))->usage.GetUsageMax(), 4.0f); // its object spec's lives
    EXPECT_EQ(Inventory().GetItem(TavStringT("bag_small"))->usage.lives, &s_lives);
    EXPECT_EQ(Inventory().GetItemForEntity("PunchBagBig"), Inventory().GetItem(TavStringT("bag_big")));
    // Both bags match the type, and the one added first is returned.
    EXPECT_EQ(Inventory().FindItemOfType("PunchBag"), Inventory().GetItem(TavStringT("bag_small")));
    EXPECT_EQ(Inventory().FindItemOfType("Kite"), nullptr);
    // The full count is 2 + 3 = 5. Without it the held bag_big counts one less, 2 + 2 = 4.
    EXPECT_EQ(Inventory().CountItemsOfType("PunchBag", true), 5);
    EXPECT_EQ(Inventory().CountItemsOfType("PunchBag", false), 4);
}

using InventoryDeathTest = InventoryTest;

TEST_F(InventoryDeathTest, RemovingMoreThanIsOwnedStopsWithAMessage)
{
    // In this style the child process runs the test again from its start instead of going on from
    // a fork, so the cart is added there too before the removal is tried.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Inventory().AddItemToInventory(TavStringT("cart"), 1, 0);
    // The removal happens in the child process only, so the parent still owns one cart afterwards.
    // The text is matched against what the child writes to stderr.
    EXPECT_DEATH(Inventory().RemoveItemFromInventory(TavStringT("cart"), 2), "2 of \"cart\" asked, 1 owned");
    EXPECT_DEATH(Inventory().RemoveItemFromInventory(TavStringT("kite"), 1), "\"kite\" is not in the inventory");
}

// ---- Repairs.

class RepairTest : public InventoryTest {
protected:
    // The last number of a shop entry is its repair duration in seconds: 100, 200 and 300. The
    // items a, b and c have no shop entry, so tests that need a duration store it on the item.
    void SetUp() override
    {
        InventoryTest::SetUp();
        standins::AddShopItem("PunchingBags", "bag_small", 20, 100);
        standins::AddShopItem("PunchingBags", "bag_big", 50, 200);
        standins::AddShopItem("Trampolines", "tramp", 30, 300);
        for (const char* name : {"bag_small", "bag_big", "tramp", "a", "b", "c"})
            Inventory().AddItemToInventory(TavStringT(name), 1, 0);
    }
    // Writes to the queue directly, so no timer is started by the inventory itself. A negative
    // time means the entry is waiting, which is shown by the absence of a timer under {1, name}.
    void Queue(const char* name, int64_t remaining)
    {
        Inventory().repairQueue.emplace_back(name);
        if (remaining >= 0)
            standins::GetAnswers().eventTimers[{1, name}] = remaining;
    }
};

TEST_F(RepairTest, TimeUntilRepairsDone)
{
    struct Entry {
        const char* name;
        int64_t running;        // remaining seconds, -1 waiting
        int32_t repairSeconds;  // the item's stored duration
    };
    struct Case {
        const char* what;
        std::vector<Entry> queue;
        int32_t expected;
    };
    // Running repairs go on side by side, so the longest counts. A waiting one begins when a slot
    // frees: 10, then 10 + 50 = 60, then 60 + 5 = 65. With none running there is still one slot,
    // which gives 50 + 5 = 55. An item without a stored duration takes the shop's, so bag_small
    // gives 10 + 100 = 110.
    const Case cases[] = {
        {"three running", {{"a", 30, -1}, {"b", 10, -1}, {"c", 20, -1}}, 30},
        {"waiting take the freed slot", {{"a", 10, -1}, {"b", -1, 50}, {"c", -1, 5}}, 65},
        {"none running: one after another", {{"a", -1, 50}, {"b", -1, 5}}, 55},
        {"waiting without duration: the catalogue cadence", {{"a", 10, -1}, {"bag_small", -1, -1}}, 110},
        {"overdue counts 0", {{"a", -5, -1}}, 0},
        {"empty", {}, 0},
    };
    for (const Case& c : cases) {
        // Timers are stored apart from the queue, so both must be cleared or a name used in an
        // earlier row would still look running.
        Inventory().repairQueue.clear();
        standins::GetAnswers().eventTimers.clear();
        for (const Entry& entry : c.queue) {
            Inventory().GetItem(TavStringT(entry.name))->repairSeconds = entry.repairSeconds;
            // Queue takes any negative time as waiting, so the overdue entry is queued with 0 and
            // its timer is then overwritten with -5.
            if (entry.running == -5)
                Queue(entry.name, 0), standins::GetAnswers().eventTimers[{1, entry.name}] = -5;
            else
                Queue(entry.name, entry.running);
        }
        EXPECT_EQ(Inventory().GetTimeUntilRepairsDone(), c.expected) << c.what;
    }
    // A name queued twice counts twice.
    Inventory().repairQueue.clear();
    standins::GetAnswers().eventTimers.clear();
    Inventory().GetItem(TavStringT("a"))->repairSeconds = 40;
    Queue("b", 10);
    Queue("a", -1);
    Queue("a", -1);
    // The single slot is free after 10 s and then serves both entries of 40 s: 10 + 40 + 40 = 90.
    EXPECT_EQ(Inventory().GetTimeUntilRepairsDone(), 90);
}

TEST_F(RepairTest, BreakingQueuesAndTimesCompletingStartsTheWaiting)
{
    InventoryItem* small = Inventory().GetItem(TavStringT("bag_small"));
    InventoryItem* big = Inventory().GetItem(TavStringT("bag_big"));
    // Breaking an item queues it and starts its timer with the shop's duration. Both bags get a
    // timer at once, so the second does not wait for the first.
    small->SetBroken(true, 0);
    big->SetBroken(true, 0);
    EXPECT_STREQ(Inventory().lastBroken.CStr(), "bag_big");
    EXPECT_EQ(standins::Count("GameTime::StartEventTimer(1, bag_small, 100, 0)"), 1u);
    EXPECT_EQ(standins::Count("GameTime::StartEventTimer(1, bag_big, 200, 0)"), 1u);

    // A third one waits (its timer is gone, as if the slot were taken).
    InventoryItem* tramp = Inventory().GetItem(TavStringT("tramp"));
    tramp->SetBroken(true, 0);
    standins::GetAnswers().eventTimers.erase({1, "tramp"});
    // The small bag's timer is removed as well, since its repair is the one about to be completed.
    standins::GetAnswers().eventTimers.erase({1, "bag_small"});
    // The usage is emptied so that the refill by CompleteRepair can be seen.
    small->usage.SetUsageValue(0.0f);
    standins::Clear();
    // The small bag's timer ran 40 s over: the waiting one starts 40 s shorter.
    Inventory().CompleteRepair(TavStringT("bag_small"), -40, 0);
    EXPECT_EQ(small->usage.GetUsageValue(), small->usage.GetUsageMax());
    EXPECT_FALSE(small->broken);
    // The duration of tramp is 300 s, and the second argument of CompleteRepair is added to it:
    // 300 - 40 = 260.
    EXPECT_EQ(standins::Count("GameTime::StartEventTimer(1, tramp, 260, 0)"), 1u);
    EXPECT_EQ(standins::Count("SubScreenInventory::CloseLargePopup(bag_small)"), 1u);

    // An instant repair with 100 s left gives the waiting ones 100 s more.
    standins::GetAnswers().eventTimers.erase({1, "tramp"});
    standins::Clear();
    // The positive remainder works the other way, 300 + 100 = 400. The timer of tramp was removed
    // again just above, so that it counts as waiting and can be started.
    Inventory().CompleteRepair(TavStringT("bag_big"), 100, 1);
    EXPECT_EQ(standins::Count("GameTime::StartEventTimer(1, tramp, 400, 0)"), 1u);
}

TEST_F(RepairTest, ANameQueuedTwiceNeedsTwoCompletions)
{
    // The queue does not refuse a name it already holds, and each completion removes one entry,
    // not all those with that name.
    Inventory().AddToRepairQueue(TavStringT("a"), 0);
    Inventory().AddToRepairQueue(TavStringT("a"), 0);
    Inventory().CompleteRepair(TavStringT("a"), 0, 0);
    EXPECT_EQ(Inventory().repairQueue.size(), 1u);
    Inventory().CompleteRepair(TavStringT("a"), 0, 0);
    EXPECT_TRUE(Inventory().repairQueue.empty());
    // Removing a name that is not queued changes nothing and refreshes nothing.
    standins::Clear();
    Inventory().RemoveFromRepairQueue(TavStringT("a"), 0);
    EXPECT_EQ(standins::Count("SubScreenInventory::RefreshCurrentCategory"), 0u);
}

TEST_F(RepairTest, CompletingTheRepairOfAMissingItemDropsItFromTheQueue)
{
    // No item has this name. The entry must leave the queue anyway, or it would stay there with
    // nothing to repair, and the entry behind it must be kept.
    Inventory().repairQueue.emplace_back("gone");
    Inventory().repairQueue.emplace_back("a");
    Inventory().CompleteRepair(TavStringT("gone"), 0, 0);
    ASSERT_EQ(Inventory().repairQueue.size(), 1u);
    EXPECT_STREQ(Inventory().repairQueue[0].CStr(), "a");
}

TEST_F(RepairTest, SavedQueuesLoadWithoutNamelessOrUnownedEntries)
{
    struct Case {
        const char* queue;
        std::vector<std::string> expected;
        const char* lastBroken;
    };
    // The last entry kept from the queue replaces the stored last_broken "c", which survives only
    // when the queue is empty. In the last row the unowned name is dropped, so "a" becomes the
    // last broken one.
    const Case cases[] = {
        {R"([{"id":"a"},{"id":"b"}])", {"a", "b"}, "b"},
        {R"([])", {}, "c"},
        {R"([{"id":"a"},{},{"id":5},"b",{"id":"b"}])", {"a", "b"}, "b"}, // no string "id": skipped
        {R"([{"id":"a"},{"id":"nothing_owned"}])", {"a"}, "a"},         // a missing item: dropped
    };
    for (const Case& c : cases) {
        LoadInventory(std::string(R"({"inventory":[{"id":"a"},{"id":"b"},{"id":"c"}],"last_broken":"c",)"
                                  R"("repairqueue":)") +
                      c.queue + "}");
        std::vector<std::string> queue;
        for (const TavStringT& name : Inventory().repairQueue)
            queue.emplace_back(name.CStr());
        EXPECT_EQ(queue, c.expected) << c.queue;
        EXPECT_STREQ(Inventory().lastBroken.CStr(), c.lastBroken) << c.queue;
        // The count covers the entries that were kept, not those in the saved array: five elements
        // in the third row give 2.
        EXPECT_EQ(Inventory().queuedEntryCount, static_cast<int32_t>(c.expected.size())) << c.queue;
    }
    EXPECT_EQ(standins::CallsStartingWith("GameTime::StartEventTimer").size(), 0u); // loading starts no timer
}

TEST_F(RepairTest, BestTrainingItemsInRepair)
{
    // The shop entries from SetUp are removed so that bag_big is unknown at first and can be added
    // later as a better bag.
    ShoppingInventory::Clear();
    standins::AddShopItem("Trampolines", "tramp", 30, 300);
    standins::AddShopItem("PunchingBags", "bag_small", 20, 100);
    // The bag has a quantity of 0 and so does not count as owned. That leaves the queued
    // trampoline as the only training item to judge, and the answer is true.
    LoadInventory(R"({"inventory":[{"id":"tramp"},{"id":"bag_small","quantity":0}],"repairqueue":[{"id":"tramp"}]})");
    EXPECT_TRUE(Inventory().AreBestTrainingItemsInRepair());

    standins::AddShopItem("PunchingBags", "bag_big", 50, 200);
    // An owned bag that is not in the queue is enough to make the answer false, until it is queued
    // as well.
    Inventory().AddItemToInventory(TavStringT("bag_big"), 1, 0);
    EXPECT_FALSE(Inventory().AreBestTrainingItemsInRepair());
    Inventory().AddToRepairQueue(TavStringT("bag_big"), 0);
    EXPECT_TRUE(Inventory().AreBestTrainingItemsInRepair());
    Inventory().repairQueue.clear();
    EXPECT_FALSE(Inventory().AreBestTrainingItemsInRepair());
}

TEST_F(RepairTest, TheSummaryNamesTheMostValuableQueuedItem)
{
    // The value is the first number of the shop entry, not the repair duration: bag_big wins with
    // 50 over 30 for tramp, although tramp takes longer to repair. The item "a" has no shop entry
    // and cannot win, but it still counts among the four.
    Inventory().repairQueue = {TavStringT("bag_small"), TavStringT("a"), TavStringT("bag_big"), TavStringT("tramp")};
    // The queue was assigned directly, so the summary has to be refreshed by hand before it is
    // read.
    Inventory().UpdateRepairQueueSummary();
    ASSERT_NE(Inventory().mostValuableQueuedItem, nullptr);
    EXPECT_EQ(Inventory().mostValuableQueuedItem->identifier, "bag_big");
    EXPECT_EQ(Inventory().queuedEntryCount, 4);
}

} // namespace
