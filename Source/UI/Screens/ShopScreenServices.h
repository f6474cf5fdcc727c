#pragma once

// What the shop and reward screens (coin shop, special offer, photo share,
// level-up, belt progress, map, sleep) ask of the game systems around them:
// the shop catalogue, balances, the flow queue, progression and unlocks, the
// social and marketing services, the inventory and crafting. The systems sit
// beside or above this library, so the game's boot installs them here; an
// unset entry answers "nothing, none, 0, false" and the screens carry on
// without it. Main thread only, like the screens.

#include "ScreenPopup.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ShopView {

// How a price entry is paid.
enum PriceKind : int32_t {
    kPriceStore = 0,  // neither gems nor coins: an in-app purchase
    kPriceGems = 1,
    kPriceCoins = 2,
};

struct Price {
    int32_t quantity = 0;     // how many the entry gives
    int32_t kind = kPriceStore;
    int32_t amount = 0;       // gems or coins
    int32_t reducedGems = -1; // the discounted gem price; -1 none
    int32_t unlockLevel = -1; // the level the entry unlocks at; -1 never
};

// A catalogue item, as the screens read it.
struct Item {
    std::string id;
    std::string name;          // localized
    std::string category;
    std::string type;          // "placement", "customisation_belt", ...; may be empty
    std::string specialText;
    std::string purchasedType; // the currency a pack gives
    std::string iapId;         // the store product; empty: none
    bool offerWall = false;
    std::vector<Price> prices; // entry 0 is "Index 1"
    int64_t buyableUntil = -1; // game-clock seconds; -1: no window
    float onBeltProg = 0.0f;   // belt-screen scale; 0 or below: not shown there
    int32_t xpcap = 0;
    int32_t coinvalue = 0;
};

// Whether an item is a uniform piece of that kind ("customisation_belt",
// ...): by its type, or by the category named after the kind.
inline bool IsUniformKind(const Item& item, const char* kind)
{
    return item.type == kind || item.category == kind;
}

struct Category {
    std::string name;
    std::string iapId;
    int64_t buyableUntil = -1;
    int32_t shopPosition = -1;        // place in the "Shop" group; -1 none
    std::vector<const Item*> items;   // catalogue order; owned by the catalogue
};

} // namespace ShopView

namespace ShopScreens {

// A share's text parameters (name, value), in the order they were added.
using TextParameters = std::vector<std::pair<std::string, std::string>>;

// An unlock description as the screens list it.
struct Unlock {
    std::string group;
    std::string name;
    std::string textId;
};

struct Services {
    // Shop catalogue.
    const ShopView::Category* (*getCategory)(const char* name) = nullptr;
    const ShopView::Item* (*getItem)(const char* id) = nullptr;
    size_t (*itemCount)() = nullptr;
    const ShopView::Item* (*itemAt)(size_t index) = nullptr;
    // The store's localized price of a product; empty when not known yet.
    std::string (*storePriceText)(const char* productId) = nullptr;
    bool (*hasAllProductPrices)() = nullptr;
    // Starts a store purchase; done(product id, result) when it ends (1 bought).
    void (*purchase)(const char* productId, void (*done)(const char* productId, int32_t result)) = nullptr;

    // Balances. addCoins refuses amounts outside 1..5,000,000 (false);
    // spendGems refuses more than the balance (false).
    int32_t (*getGems)() = nullptr;
    bool (*spendGems)(int32_t gems) = nullptr;
    bool (*addCoins)(int32_t coins, int32_t sourceKind) = nullptr;

    // The flow queue.
    void (*queuePopupUnique)(const char* name, const char* title, const char* body, const char* const* buttons,
                             int32_t buttonCount, ScreenPopup::PopupResultCallback result, bool closeButton,
                             const char* iconPath, int32_t incentiveValue, const char* incentiveCurrency) = nullptr;
    // A popup flow event of that name is current or queued.
    bool (*isPopupPending)(const char* name) = nullptr;
    void (*queueEnvironmentEvent)(const char* environment) = nullptr;
    int64_t (*currentTime)() = nullptr;  // game clock, seconds

    // Marketing.
    bool (*offerWallAvailable)() = nullptr;  // an offer wall of kind 1 or 2 is registered and listed
    bool (*canShowOfferWall)(const char* location) = nullptr;
    void (*triggerLocation)(const char* location) = nullptr;
    void (*showLocation)(const char* location) = nullptr;

    // Character, inventory and crafting.
    void (*restoreUniform)() = nullptr;
    void (*storeUniform)() = nullptr;
    void (*closeInventoryPanels)() = nullptr;
    void (*specialPurchaseCancelled)() = nullptr;
    void (*useItem)(const char* id) = nullptr;
    void (*rebuildShopCategory)(int32_t position) = nullptr;
    bool (*queueHowTo)(const char* id) = nullptr;  // true when a how-to popup was queued
    void (*addToInventory)(const char* id, int32_t quantity) = nullptr;
    int32_t (*ownedCount)(const char* id) = nullptr;
    bool (*isCartUpgrade)(const char* id) = nullptr;
    int32_t (*cartUpgradeType)(const char* id) = nullptr;
    int32_t (*cartUpgradeRating)(const char* id) = nullptr;
    int32_t (*cartLevel)(int32_t type) = nullptr;
    void (*incrementCartLevel)(int32_t type) = nullptr;
    void (*focusOnObject)(const char* name) = nullptr;
    int32_t (*countOpenUnlocks)(const char* item) = nullptr;

    // Progression and unlocks.
    int32_t (*levelCount)() = nullptr;
    int32_t (*currentLevel)() = nullptr;
    int32_t (*xpInLevel)() = nullptr;
    int32_t (*xpThreshold)(int32_t level) = nullptr;
    void (*grantPendingReward)(const char* name, int32_t quantity) = nullptr;
    const char* (*playerName)() = nullptr;
    // -1 when the unlock is not configured.
    int32_t (*unlockLevel)(const char* group, const char* name) = nullptr;
    bool (*isUnlocked)(const char* group, const char* name) = nullptr;
    // The description's TextID; null when there is none.
    const char* (*unlockTextId)(const char* group, const char* name) = nullptr;
    std::vector<Unlock> (*xpLevelUnlocks)(int32_t level) = nullptr;
    std::vector<Unlock> (*trainingUnlocks)(const char* item, int32_t level) = nullptr;
    // The belt colour of a level and its specular colour (0..1); false: none.
    bool (*beltColour)(int32_t level, float outColour[3], float outSpecular[3]) = nullptr;
    const char* (*currentLevelName)() = nullptr;
    void (*changeLevel)(const char* name) = nullptr;
    void (*beginLevelMusic)() = nullptr;  // the level's gameplay cue, music faded in and un-muted
    bool (*isLowEndDevice)() = nullptr;

    // Social.
    void (*takePhoto)() = nullptr;
    std::string (*photoPath)(int32_t index) = nullptr;
    bool (*checkFacebookSupported)() = nullptr;  // shows its own popup when not
    bool (*checkTwitterSupported)() = nullptr;
    void (*sharePhotoOnFacebook)(int32_t kind, const char* text, const TextParameters& parameters) = nullptr;
    void (*sharePhotoOnTwitter)(int32_t kind, const TextParameters& parameters, bool withPhoto) = nullptr;
    void (*postToFacebookWall)(int32_t kind, const TextParameters& parameters) = nullptr;
    void (*sharePhotoByEmail)(int32_t kind, bool withPhoto) = nullptr;
    void (*savePhotoToLibrary)(int32_t index) = nullptr;
    void (*postLevelUp)() = nullptr;
    void (*postGotBelt)() = nullptr;
    void (*loadPlayerPicture)() = nullptr;  // draws through ScreenBeltProgress::SetPicture
    int32_t (*countBeltFriends)(int32_t level) = nullptr;
    // Draws their pictures and gives their slots (at most six).
    std::vector<int32_t> (*addBeltFriends)(int32_t level) = nullptr;
    bool (*facebookAvailable)() = nullptr;
    bool (*facebookReady)() = nullptr;
    bool (*facebookSessionOpen)() = nullptr;
    bool (*pageLiked)() = nullptr;
    void (*likePage)() = nullptr;
    void (*inviteFacebookFriends)(int32_t kind) = nullptr;
    void (*facebookLogin)(int32_t action) = nullptr;
    bool (*shouldOfferBeltLogin)() = nullptr;
    void (*beltLoginRefused)() = nullptr;
    void (*beltLoginSeen)() = nullptr;
    // The Facebook connect reward when it can still be claimed; false: none.
    bool (*connectIncentive)(std::string* outCurrency, int32_t* outAmount) = nullptr;
    void (*endInteractions)() = nullptr;

    // Sleep streak: the profile's first, last and last-awarded days (-1 none),
    // today, the reward of a day, and the claim.
    int32_t (*sleepFirstDay)() = nullptr;
    int32_t (*sleepLastDay)() = nullptr;
    int32_t (*sleepLastAwarded)() = nullptr;
    int32_t (*sleepToday)() = nullptr;
    // type 0 "Exp", 1 "Coin", 2 "Gem"; false when the table has no entry.
    bool (*sleepReward)(int32_t day, int32_t* outType, float* outAmount) = nullptr;
    void (*claimSleepReward)() = nullptr;

    void (*playAudio)(const char* name) = nullptr;
    void (*requestSave)() = nullptr;
};

// Copies the table (all unset: the default).
void SetServices(const Services& services);
const Services& Get();

} // namespace ShopScreens
