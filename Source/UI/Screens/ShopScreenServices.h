#pragma once

// What the shop and reward screens (coin shop, special offer, photo share,
// level-up, belt progress, map, sleep) ask of the game systems around them:
// the shop catalogue, balances, the flow queue, progression and unlocks, the
// social and marketing services, the inventory and crafting. The systems sit
// beside or above this library, so the program makes one implementation and
// hands it to each of these screens as the canvas makes them; tests hand
// their own. Main thread only, like the screens.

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

class Services {
public:
    virtual ~Services() = default;

    // --- Shop catalogue. Items and categories stay the catalogue's; null
    // when there is none of that name or index.
    virtual const ShopView::Category* GetCategory(const char* name) const = 0;
    virtual const ShopView::Item* GetItem(const char* id) const = 0;
    virtual size_t GetItemCount() const = 0;
    virtual const ShopView::Item* GetItemAt(size_t index) const = 0;
    // The store's localized price of a product; empty when not known yet.
    virtual std::string GetStorePriceText(const char* productId) const = 0;
    virtual bool HasAllProductPrices() const = 0;
    // Starts a store purchase; done(product id, result, context) when it
    // ends (1 bought). done may be null; context is the caller's.
    using PurchaseDone = void (*)(const char* productId, int32_t result, void* context);
    virtual void Purchase(const char* productId, PurchaseDone done, void* context) = 0;

    // --- Balances. AddCoins refuses amounts outside 1..5,000,000 (false);
    // SpendGems refuses more than the balance (false).
    virtual int32_t GetGems() const = 0;
    virtual bool SpendGems(int32_t gems) = 0;
    virtual bool AddCoins(int32_t coins, int32_t sourceKind) = 0;

    // --- The flow queue. The popup's answer reaches result(answer,
    // userValue).
    virtual void QueuePopupUnique(const char* name, const char* title, const char* body, const char* const* buttons,
                                  int32_t buttonCount, ScreenPopup::PopupResultCallback result, void* userValue,
                                  bool closeButton, const char* iconPath, int32_t incentiveValue,
                                  const char* incentiveCurrency) = 0;
    // The object behind requester is going: no popup answer or purchase
    // outcome asked for with it as the user value or context reaches it
    // from now on (the popups and the purchase themselves go on).
    virtual void ForgetAnswersTo(const void* requester) = 0;
    // A popup flow event of that name is current or queued.
    virtual bool IsPopupPending(const char* name) const = 0;
    virtual void QueueEnvironmentEvent(const char* environment) = 0;
    // The game clock, seconds.
    virtual int64_t GetCurrentTime() const = 0;

    // --- Marketing. An offer wall of kind 1 or 2 is registered and listed;
    // whether the location may show one; a location's rule triggered or its
    // content shown.
    virtual bool IsOfferWallAvailable() const = 0;
    virtual bool CanShowOfferWall(const char* location) const = 0;
    virtual void TriggerLocation(const char* location) = 0;
    virtual void ShowLocation(const char* location) = 0;

    // --- Character, inventory and crafting.
    virtual void RestoreUniform() = 0;
    virtual void StoreUniform() = 0;
    virtual void CloseInventoryPanels() = 0;
    virtual void OnSpecialPurchaseCancelled() = 0;
    virtual void UseItem(const char* id) = 0;
    virtual void RebuildShopCategory(int32_t position) = 0;
    // True when a how-to popup was queued.
    virtual bool QueueHowTo(const char* id) = 0;
    virtual void AddToInventory(const char* id, int32_t quantity) = 0;
    virtual int32_t GetOwnedCount(const char* id) const = 0;
    virtual bool IsCartUpgrade(const char* id) const = 0;
    virtual int32_t GetCartUpgradeType(const char* id) const = 0;
    virtual int32_t GetCartUpgradeRating(const char* id) const = 0;
    virtual int32_t GetCartLevel(int32_t type) const = 0;
    virtual void IncrementCartLevel(int32_t type) = 0;
    virtual void FocusOnObject(const char* name) = 0;
    virtual int32_t CountOpenUnlocks(const char* item) const = 0;

    // --- Progression and unlocks.
    virtual int32_t GetLevelCount() const = 0;
    virtual int32_t GetCurrentLevel() const = 0;
    virtual int32_t GetXpInLevel() const = 0;
    virtual int32_t GetXpThreshold(int32_t level) const = 0;
    virtual void GrantPendingReward(const char* name, int32_t quantity) = 0;
    virtual const char* GetPlayerName() const = 0;
    // -1 when the unlock is not configured.
    virtual int32_t GetUnlockLevel(const char* group, const char* name) const = 0;
    virtual bool IsUnlocked(const char* group, const char* name) const = 0;
    // The description's TextID; null when there is none.
    virtual const char* GetUnlockTextId(const char* group, const char* name) const = 0;
    virtual std::vector<Unlock> GetXpLevelUnlocks(int32_t level) const = 0;
    virtual std::vector<Unlock> GetTrainingUnlocks(const char* item, int32_t level) const = 0;
    // The belt colour of a level and its specular colour (0..1); false: none.
    virtual bool GetBeltColour(int32_t level, float outColour[3], float outSpecular[3]) const = 0;
    virtual const char* GetCurrentLevelName() const = 0;
    virtual void ChangeLevel(const char* name) = 0;
    // The level's gameplay cue, music faded in and un-muted.
    virtual void BeginLevelMusic() = 0;
    virtual bool IsLowEndDevice() const = 0;

    // --- Social.
    virtual void TakePhoto() = 0;
    virtual std::string GetPhotoPath(int32_t index) const = 0;
    // Shows its own popup when not.
    virtual bool CheckFacebookSupported() = 0;
    virtual bool CheckTwitterSupported() = 0;
    virtual void SharePhotoOnFacebook(int32_t kind, const char* text, const TextParameters& parameters) = 0;
    virtual void SharePhotoOnTwitter(int32_t kind, const TextParameters& parameters, bool withPhoto) = 0;
    virtual void PostToFacebookWall(int32_t kind, const TextParameters& parameters) = 0;
    virtual void SharePhotoByEmail(int32_t kind, bool withPhoto) = 0;
    virtual void SavePhotoToLibrary(int32_t index) = 0;
    virtual void PostLevelUp() = 0;
    virtual void PostGotBelt() = 0;
    // Draws through ScreenBeltProgress::SetPicture.
    virtual void LoadPlayerPicture() = 0;
    virtual int32_t CountBeltFriends(int32_t level) const = 0;
    // Draws their pictures and gives their slots (at most six).
    virtual std::vector<int32_t> AddBeltFriends(int32_t level) = 0;
    virtual bool IsFacebookAvailable() const = 0;
    virtual bool IsFacebookReady() const = 0;
    virtual bool IsFacebookSessionOpen() const = 0;
    virtual bool IsPageLiked() const = 0;
    virtual void LikePage() = 0;
    virtual void InviteFacebookFriends(int32_t kind) = 0;
    virtual void FacebookLogin(int32_t action) = 0;
    virtual bool ShouldOfferBeltLogin() const = 0;
    virtual void OnBeltLoginRefused() = 0;
    virtual void OnBeltLoginSeen() = 0;
    // The Facebook connect reward when it can still be claimed; false: none,
    // and the outputs are left alone.
    virtual bool GetConnectIncentive(std::string* outCurrency, int32_t* outAmount) const = 0;
    virtual void EndInteractions() = 0;

    // --- Sleep streak: the profile's first, last and last-awarded days (-1
    // none), today, the reward of a day, and the claim.
    virtual int32_t GetSleepFirstDay() const = 0;
    virtual int32_t GetSleepLastDay() const = 0;
    virtual int32_t GetSleepLastAwarded() const = 0;
    virtual int32_t GetSleepToday() const = 0;
    // type 0 "Exp", 1 "Coin", 2 "Gem"; false when the table has no entry.
    virtual bool GetSleepReward(int32_t day, int32_t* outType, float* outAmount) const = 0;
    virtual void ClaimSleepReward() = 0;

    virtual void PlayAudio(const char* name) = 0;
    virtual void RequestSave() = 0;
};

} // namespace ShopScreens
