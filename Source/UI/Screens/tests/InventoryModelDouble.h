/*
 * Answers the catalogue model's questions from plain maps and turns requests to the screen into
 * lines of text, so a test fills in the maps, acts through a controller and compares the lines. A
 * fixture gives the records to the model through SetGame and the screen to the controller when
 * building it, and has to keep both alive for as long as they are used. The records are read at
 * the moment of asking, so a change to a map counts from the next question on. Nothing is reset
 * between steps; a test clears the lists itself.
 */
#pragma once

// Small doubles for the inventory's controllers: the player's records as the
// catalogue model reads them, and a screen that writes down what it was
// asked to do. Each controller's own game is doubled beside its tests.

#include "InventoryCatalogueModel.h"
#include "InventoryView.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace inventorytest {

// The player's records, with what a test does not set answered as none.
class RecordsDouble final : public InventoryCatalogueModel::Game {
public:
    int32_t level = 5;
    // Both clocks answer with this value, and it moves only when a test sets it. Sale ends are
    // therefore chosen around 1000.
    int64_t now = 1000;
    std::map<std::string, int32_t> counts;
    std::set<std::string> broken;
    std::map<std::string, inventory::RepairTimer> timers;
    std::map<std::string, inventory::ObjectSpecFacts> specs;
    std::map<std::string, int32_t> liveBySpec;
    std::map<std::string, int32_t> liveByFactory;
    std::vector<inventory::Popup> popups;

    int32_t PlayerLevel() const override { return level; }
    // Looks the id up with count and at, because operator[] would add an entry and cannot be used
    // in a const method.
    int32_t ItemCount(const char* id) const override { return counts.count(id) ? counts.at(id) : 0; }
    // True for an entry stored with a count of 0 as well, so having an entry is not the same as
    // owning the item.
    bool HasEntry(const char* id) const override { return counts.count(id) > 0; }
    bool IsBroken(const char* id) const override { return broken.count(id) > 0; }
    bool IsMastered(const char*) const override { return false; }
    int32_t RepairSeconds(const char*) const override { return -1; }
    inventory::RepairTimer FindRepairTimer(const char* id) const override
    {
        return timers.count(id) ? timers.at(id) : inventory::RepairTimer{};
    }
    std::vector<std::pair<int32_t, bool>> UnlocksForItem(const char*) const override { return {}; }
    bool GemCrumb(const char*, const char*) const override { return false; }
    int64_t CurrentTime() const override { return now; }
    int64_t TimerTime() const override { return now; }
    const char* CurrentLevelName() const override { return "Courtyard"; }
    bool IsCartUpgrade(const char*) const override { return false; }
    int32_t CartUpgradeType(const char*) const override { return 0; }
    int32_t CartUpgradeRating(const char*) const override { return 0; }
    int32_t CartLevel(int32_t) const override { return 0; }
    bool HasAnyCartUpgrade() const override { return false; }
    // Looked up by shop item id, unlike the two counts below, which go by spec name and factory
    // type. An unknown id returns false and leaves out as it was.
    bool ObjectSpec(const char* itemId, inventory::ObjectSpecFacts* out) const override
    {
        auto found = specs.find(itemId);
        if (found == specs.end())
            return false;
        *out = found->second;
        return true;
    }
    int32_t CountBySpecName(const char* name) const override
    {
        return liveBySpec.count(name) ? liveBySpec.at(name) : 0;
    }
    int32_t CountByFactoryType(const char* type) const override
    {
        return liveByFactory.count(type) ? liveByFactory.at(type) : 0;
    }
    std::string StorePriceText(const char*) const override { return std::string(); }
    // Answers that the instructions were seen, whichever are asked about, so there is nothing for
    // AddSeenInstructions to remember.
    bool HasSeenInstructions(const char*) const override { return true; }
    void AddSeenInstructions(const char*) override {}
    void QueuePopup(const inventory::Popup& popup) override { popups.push_back(popup); }
};

// The screen, writing down what the controllers asked of it.
class ViewDouble final : public InventoryView {
public:
    // Tests compare these lines word for word and in order, so changing a word or a space in a
    // method below breaks their expectations.
    std::vector<std::string> calls;

    void CloseAll() override { calls.push_back("closeAll"); }
    void OpenCleanupConfirmation(const char* itemId, bool replace) override
    {
        calls.push_back(std::string("cleanup ") + itemId + (replace ? " replace" : ""));
    }
    void CreateItems(int32_t category) override { calls.push_back("createItems " + std::to_string(category)); }
    void UpdateItemForTimer(int32_t timerId) override { calls.push_back("updateTimer " + std::to_string(timerId)); }
    void InteractiveOpen() override { calls.push_back("interactiveOpen"); }
    bool ShowHowTo(const char* itemId, bool force) override
    {
        calls.push_back(std::string("howTo ") + itemId + (force ? " forced" : ""));
        return false;
    }
    bool ShowCartUpgradeHowTo(const char* itemId) override
    {
        calls.push_back(std::string("cartHowTo ") + itemId);
        return false;
    }
    // Writes down the id at once and keeps no reference to the item. A forced use of "rink"
    // becomes "use rink forced", an unforced one "use rink".
    void Use(const InventoryCatalogue::Item& item, bool force) override
    {
        calls.push_back("use " + item.id + (force ? " forced" : ""));
    }
};

} // namespace inventorytest
