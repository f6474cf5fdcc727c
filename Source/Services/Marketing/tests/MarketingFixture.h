#pragma once

// The game as the marketing and analytics see it, as plain fields a test
// sets, and the events the analytics client was sent (read back from the
// client's record).

#include "MarketingGame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class TavDictionary;
struct TavDictionaryEntry;

namespace marketingtest {

struct FakeGame {
    int64_t now = 1000;
    int32_t gameState = 1;
    bool hasProfile = true;
    int64_t playStart = 400;
    int32_t sessions = 3;
    int32_t level = 2;
    int32_t xp = 50;
    std::vector<int32_t> levels = {0, 40, 100, 200};
    bool madeGemPurchase = false;
    std::string activeQuest;
    std::string activeTerm;
    MarketingStats stats;
    int32_t gems = 7;
    int32_t coins = 90;
    std::map<std::string, int32_t> inventory;
    std::set<std::string> broken;
    std::map<std::string, int32_t> cartUpgradeLevels; // names a cart upgrade
    std::set<int32_t> ownedListedCategories;
    MarketingCustomisation customisation;
    std::map<std::string, std::string> customisationItems; // value -> item id
    int32_t repairMode = 0;
    int32_t repairGems = 0;
    std::set<int32_t> routines;
    std::map<std::string, MarketingUnlock> unlocks; // "group|name"
    std::map<std::string, std::string> icons;
    bool socialOpen = false;
    MarketingSocialProfile social;
    bool oldDevice = false;
    bool syncActive = true;
    uint64_t profileId = 77;
    std::string coreId = "core-1";
    int32_t repairsWatched = 0;
    std::vector<std::string> offers; // "shop_id|title|icon"
    MarketingSettings settings;
};

FakeGame& Fake();
// A fresh fake installed as the game, with an analytics key, and the
// analytics' providers joined to the metrics session as the program's online
// start joins them; the client's record starts empty.
void InstallFakeGame();

struct LoggedEvent {
    std::string name;
    std::vector<std::pair<std::string, std::string>> parameters;
    // The value of the first parameter of that name ("<none>" when absent).
    std::string Get(const std::string& key) const;
};
// The events the analytics client was sent since the last InstallFakeGame
// or ClearLogged, oldest first.
std::vector<LoggedEvent>& Logged();
std::vector<std::string> LoggedNames();
// Empties the client's record.
void ClearLogged();

// Parses JSON into a dictionary whose root object is the document.
std::unique_ptr<TavDictionary> Json(const char* text);

} // namespace marketingtest
