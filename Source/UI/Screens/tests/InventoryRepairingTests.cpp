// Repairing from the inventory with small doubles of the game's repair
// services, the player's records and the screen: what an instant repair
// costs, which one the details offer, and a repair paid by a tweet.

#include "InventoryModelDouble.h"

#include "InventoryRepairing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace inventorytest {
namespace {

using InventoryCatalogue::Catalogue;
using InventoryCatalogue::Category;
using InventoryCatalogue::Item;
using Repairing = InventoryRepairing;

// Tests repairs by setting what the game's services answer, making an offer for a broken item and
// then asking for the fix. MakeOffer comes first because FixNow is given no item: the item and the
// way of paying come from the last offer. The doubles keep the gems and write down repairs, timers
// and tweets as text, so a test can check both what was paid and what was done for it. A repair
// paid by tweet takes one more step, the notice that the tweet was sent.
class RepairGameDouble final : public InventoryRepairing::Game {
public:
    int32_t gems = 100;
    // The answer to every UnlockState question, whatever names are passed. In the cost cases 0
    // makes the quest's item free, while 1 and -1 both leave it at its price.
    int32_t stopFreeRepairs = -1;
    std::string freeRepairItem;
    int32_t repairMode = 0;
    bool twitter = false;
    int32_t invites = 1;
    bool video = false;
    std::vector<std::string> calls;

    int32_t Gems() const override { return gems; }
    // Takes the gems without checking the balance, so refusing a repair that costs too much is up
    // to the code under test.
    void SpendGems(int32_t n) override
    {
        gems -= n;
        calls.push_back("spendGems " + std::to_string(n));
    }
    // Whole minutes, rounded down: 600 seconds cost 10 gems, 120 cost 2 and 1 costs 0. The minimum
    // of one gem therefore has to come from the code under test.
    int32_t GemCostForWait(int32_t seconds) const override { return seconds / 60; }
    int32_t UnlockState(const char*, const char*) const override { return stopFreeRepairs; }
    const char* FreeRepairItemId() const override { return freeRepairItem.empty() ? nullptr : freeRepairItem.c_str(); }
    void StartRepairTimer(const char* id) override { calls.push_back(std::string("startTimer ") + id); }
    // Writes the repair down but leaves the records' broken set alone, so the item still counts as
    // broken afterwards.
    void CompleteRepair(const char* id, int32_t seconds) override
    {
        calls.push_back(std::string("completeRepair ") + id + " " + std::to_string(seconds));
    }
    void DestroyTimer(int32_t id) override { calls.push_back("destroyTimer " + std::to_string(id)); }
    int32_t RepairMode() override { return repairMode; }
    bool TwitterAvailable() const override { return twitter; }
    int32_t RemainingTwitterInvites() const override { return invites; }
    void PostTwitterInvite() override { calls.push_back("tweet"); }
    void RecordTwitterInvite() override { calls.push_back("recordTweet"); }
    bool RepairVideoAvailable() const override { return video; }
    void ShowRepairVideo() override { calls.push_back("video"); }
    void RecordRepairVideo() override { calls.push_back("recordVideo"); }
    void QueuePopup(const inventory::Popup& popup) override { calls.push_back(std::string("popup ") + popup.name); }
    // Sounds are dropped, which keeps them out of the exact comparisons of the call list.
    void PlayAudio(const char*) override {}
};

class InventoryRepairingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Catalogue c;
        Category& trampolines = c.categories.emplace_back();
        trampolines.id = "Trampolines";
        // The first category is still used after this second one is added, so the container has to
        // keep its elements in place as it grows. The same holds for the items, whose addresses
        // the categories store.
        Category& bags = c.categories.emplace_back();
        bags.id = "Bags";
        for (const char* id : {"trampoline_1", "trampoline_2"}) {
            Item& item = c.items.emplace_back();
            item.id = id;
            item.category = "Trampolines";
            trampolines.items.push_back(&item);
        }
        Item& bag = c.items.emplace_back();
        bag.id = "bag";
        bag.category = "Bags";
        // The wait that prices an offer when no timer runs: 600 / 60 = 10 gems.
        bag.cadence = 600;
        bags.items.push_back(&bag);
        c.shop = {&trampolines, &bags};
        m_model.SetCatalogue(std::move(c));
        m_model.SetGame(&m_records);
        m_repairing.SetGame(&m_game);
        // The factory type differs from the item id, so the cost cases can tell a match by one
        // from a match by the other.
        m_records.specs["bag"] = {"ST_Bag", "PunchBag", "bag", true, false, true};
        m_records.counts = {{"trampoline_1", 1}, {"trampoline_2", 1}, {"bag", 1}};
        m_records.broken = {"trampoline_1", "trampoline_2", "bag"};
    }
    const Item& ItemOf(const char* id) { return *m_model.GetCatalogue().FindItem(id); }
    bool Called(const std::string& call) const
    {
        return std::find(m_game.calls.begin(), m_game.calls.end(), call) != m_game.calls.end();
    }

    RecordsDouble m_records;
    RepairGameDouble m_game;
    ViewDouble m_view;
    InventoryCatalogueModel m_model;
    InventoryRepairing m_repairing{m_model, m_view};
};

TEST_F(InventoryRepairingTest, AnInstantRepairCostsAGemAMinuteAndAtLeastOneUnlessItIsFree)
{
    // The second trampoline's one second gives 1 / 60 = 0, which is raised to 1. A free repair
    // stays at 0 and is not raised.
    const struct {
        const char* name;
        const char* item;
        int32_t seconds;
        const char* freeItem; // the current quest's
        int32_t stopFreeRepairs;
        int32_t gems;
    } kCases[] = {
        {"the first trampoline", "trampoline_1", 600, "", -1, 0},
        {"a second's wait", "trampoline_2", 1, "", -1, 1},
        {"ten minutes", "bag", 600, "", -1, 10},
        {"the quest's item by its id", "bag", 600, "bag", 0, 0},
        {"the quest's item by its factory type", "bag", 600, "PunchBag", 0, 0},
        {"the quest's item once free repairs stop", "bag", 600, "PunchBag", 1, 10},
        {"the quest's item without the unlock entry", "bag", 600, "PunchBag", -1, 10},
        {"another quest's item", "bag", 600, "IceRink", 0, 10},
    };
    for (const auto& c : kCases) {
        m_game.freeRepairItem = c.freeItem;
        m_game.stopFreeRepairs = c.stopFreeRepairs;
        EXPECT_EQ(m_repairing.GemCost(ItemOf(c.item), c.seconds), c.gems) << c.name;
    }
}

TEST_F(InventoryRepairingTest, TheDetailsOfferGemsAVideoOrATweetAsTheServicesAllow)
{
    // A free repair is offered for gems whatever the mode. The invites are reported with the tweet
    // offer alone, so the video row gives 0 although 3 remain, and running out of them still
    // leaves the tweet as the offer.
    const struct {
        const char* name;
        const char* item;
        int32_t repairMode;
        bool twitter;
        int32_t invites;
        Repairing::InstantRepairOffer offer;
        int32_t gemCost;
        int32_t invitesLeft;
    } kCases[] = {
        {"a free repair", "trampoline_1", 1, true, 3, Repairing::kOfferGems, 0, 0},
        {"the video mode", "bag", 1, true, 3, Repairing::kOfferVideo, 10, 0},
        {"the tweet mode offline", "bag", 0, false, 3, Repairing::kOfferGems, 10, 0},
        {"the tweet mode", "bag", 0, true, 3, Repairing::kOfferTweet, 10, 3},
        {"no tweet left", "bag", 0, true, 0, Repairing::kOfferTweet, 10, 0},
    };
    for (const auto& c : kCases) {
        m_game.repairMode = c.repairMode;
        m_game.twitter = c.twitter;
        m_game.invites = c.invites;
        const Repairing::Offer offer = m_repairing.MakeOffer(ItemOf(c.item), inventory::RepairTimer{});
        EXPECT_EQ(offer.kind, c.offer) << c.name;
        EXPECT_EQ(offer.gemCost, c.gemCost) << c.name;
        EXPECT_EQ(offer.invitesLeft, c.invitesLeft) << c.name;
        EXPECT_EQ(m_repairing.LastOffer(), c.offer) << c.name;
    }
}

TEST_F(InventoryRepairingTest, ATweetPaysForTheRepairOnceItIsSentAndOnlyOnce)
{
    m_game.twitter = true;
    m_game.invites = 0;
    m_repairing.MakeOffer(ItemOf("bag"), inventory::RepairTimer{});
    // No invite left: the tweet slot does nothing.
    m_repairing.FixNow(1, 0, 1);
    EXPECT_FALSE(Called("tweet"));
    // No new offer is made here, so the invites are read when FixNow runs and not kept from the
    // offer.
    m_game.invites = 2;
    m_repairing.FixNow(1, 0, 1);
    EXPECT_TRUE(Called("tweet"));
    // Posting the tweet does not repair yet; the repair waits for the notice that it was sent.
    EXPECT_FALSE(Called("completeRepair bag 0"));
    m_repairing.OnTwitterInviteSent();
    EXPECT_TRUE(Called("completeRepair bag 0"));
    EXPECT_EQ(m_game.gems, 100);
    EXPECT_EQ(m_view.calls, std::vector<std::string>{"use bag"});
    EXPECT_EQ(m_repairing.TakeRepairMode(), Repairing::kRepairByTweet);
    // Taking the mode clears it, so the same repair is not reported twice.
    EXPECT_EQ(m_repairing.TakeRepairMode(), 0);
    m_game.calls.clear();
    // A further notice is still recorded, but no repair is waiting for it and none is completed.
    m_repairing.OnTwitterInviteSent();
    EXPECT_EQ(m_game.calls, std::vector<std::string>{"recordTweet"});
}

TEST_F(InventoryRepairingTest, GemsPayARunningRepairAndItsTimerGoesWithItsListing)
{
    // Timer 7 with 120 seconds left: 120 / 60 = 2 gems, so 100 becomes 98. The running timer sets
    // the price here, not the item's wait of 600 seconds.
    m_records.timers["bag"] = {7, 120};
    m_repairing.MakeOffer(ItemOf("bag"), m_records.timers["bag"]);
    m_repairing.FixNow(1, 0, 1);
    EXPECT_EQ(m_game.gems, 98);
    EXPECT_TRUE(Called("completeRepair bag 120"));
    EXPECT_TRUE(Called("destroyTimer 7"));
    EXPECT_EQ(m_view.calls, (std::vector<std::string>{"updateTimer 7", "use bag"}));
    EXPECT_EQ(m_repairing.TakeRepairGemsPaid(), 2);
}

TEST_F(InventoryRepairingTest, TooFewGemsRepairNothing)
{
    // One gem short of the price of 10. Nothing is taken, the view hears nothing and no repair
    // mode is left to report.
    m_game.gems = 9;
    m_repairing.MakeOffer(ItemOf("bag"), inventory::RepairTimer{});
    m_repairing.FixNow(1, 0, 2);
    EXPECT_EQ(m_game.gems, 9);
    EXPECT_FALSE(Called("completeRepair bag 0"));
    EXPECT_TRUE(m_view.calls.empty());
    EXPECT_EQ(m_repairing.TakeRepairMode(), 0);
}

TEST_F(InventoryRepairingTest, WithoutAGameARepairStillCostsAGemAndNothingIsOffered)
{
    // A model and a repairer of their own, without SetGame. With no service to price the wait, 600
    // seconds cost the minimum of 1 and not 10.
    InventoryCatalogueModel model;
    InventoryRepairing repairing{model, m_view};
    Item item;
    item.id = "bag";
    EXPECT_EQ(repairing.GemCost(item, 600), 1);
    repairing.FixNow(0, 0, 1);
    EXPECT_TRUE(m_view.calls.empty());
    EXPECT_EQ(repairing.TakeRepairMode(), 0);
}

} // namespace
} // namespace inventorytest
