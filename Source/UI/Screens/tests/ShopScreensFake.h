#pragma once

// A recording stand-in for the game systems behind the shop and reward
// screens: a small catalogue, balances, progression and unlock answers the
// test sets, and a log of every call that changes something ("spendGems(20)").

#include "ShopScreenServices.h"

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace shopfake {

struct World {
    std::deque<ShopView::Item> items;  // catalogue order
    std::deque<ShopView::Category> categories;
    int32_t gems = 0;
    int32_t coins = 0;
    int64_t now = 1000;
    bool offerWall = false;
    std::map<std::string, std::string> storePrices;
    int32_t levelCount = 0;
    int32_t level = 1;
    int32_t xp = 0;
    std::map<int32_t, int32_t> thresholds;
    std::map<std::string, int32_t> unlockLevels;  // "Environments/Town" -> level; absent: -1
    std::map<std::string, bool> unlocked;
    std::map<std::string, std::string> textIds;
    std::map<int32_t, std::vector<ShopScreens::Unlock>> levelUnlocks;
    std::vector<ShopScreens::Unlock> trainingUnlocks;
    int32_t beltTableSize = 0;
    float beltColour = 0.5f;
    std::map<std::string, int32_t> owned;
    std::map<std::string, int32_t> cartRatings;  // cart upgrades and their rating (type 0)
    int32_t cartLevel = 0;
    bool lowEnd = false;
    std::string levelName = "Town";
    bool facebookSupported = true;
    bool twitterSupported = true;
    int32_t sleepFirst = 0, sleepLast = 0, sleepAwarded = -1, sleepToday = 0;
    std::vector<std::pair<int32_t, std::pair<int32_t, float>>> sleepTable;  // day -> (type, amount)
    std::vector<std::string> calls;
    // Runs before each call is logged (a test puts the movie's calls in order).
    void (*beforeLog)() = nullptr;
    // Answers the last queued popup: it leaves the flow, then the screen's
    // callback runs. Null before a popup was queued.
    ScreenPopup::PopupResultCallback popupCallback = nullptr;
    std::string popupBody;
    // The popups the flow holds, current or queued, by name; a queued popup
    // stays until it is answered.
    std::set<std::string> pendingPopups;
};

World& Get();
// Gives the fake a fresh world; Uninstall forgets the last queued popup's
// answer.
void Install();
void Uninstall();
// The fake the screens are made with (GameScreens::RegisterAll).
ShopScreens::Services& Services();

ShopView::Item& AddItem(const std::string& category, const std::string& id, int32_t kind = ShopView::kPriceGems,
                        int32_t amount = 0, int32_t quantity = 0);
ShopView::Category& AddCategory(const std::string& name);

} // namespace shopfake
