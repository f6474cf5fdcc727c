#pragma once

// The game's front for in-app purchases, between the shop screens and the
// engine's store module (TavIAP). A screen asks to buy a product; the next
// frame hands the request to the store; the store's events then grant what
// the shop catalogue says the product buys (coins, gems, an item, or every
// item of a category), report the purchase as game event 137 and call the
// requester back; a cancelled or failed purchase shows its pop-up and calls
// back with a failure. While a purchase runs the music is paused and muted
// and a "connecting" pop-up is shown.
//
// Each paid store transaction is granted once: its identifier is saved in
// the profile together with the grant, and the store's record is handed back
// only after that profile was written. A transaction that comes again (the
// run ended before the profile was written, or the store delivered it twice)
// finds its identifier and grants nothing more. A paid product the catalogue
// does not sell grants nothing, shows the failed pop-up and keeps the
// store's record, so it is offered again at the next start.
//
// One instance per process, in module storage; main thread only.

#include <cstdint>

class ShoppingCatalogue;
class TavStringT;

// What the module asks of the systems above it; GameMain installs one
// implementation before the module starts, tests their own. Main thread
// only.
class BumbloIAPGame {
public:
    virtual ~BumbloIAPGame() = default;

    // The catalogue whose products are granted; never null.
    virtual const ShoppingCatalogue* GetCatalogue() const = 0;
    // Currencies and inventory (source 4: a store purchase).
    virtual void AddCoins(int32_t amount, int32_t source) = 0;
    virtual void AddGems(int32_t amount, int32_t source) = 0;
    virtual void SetMadeIAP() = 0;
    // Adds to the inventory with a profile save request.
    virtual void AddItemToInventory(const char* itemId, int32_t quantity) = 0;
    // While the customisation screen is open: rebuild the inventory list of
    // the category at that position.
    virtual void RefreshCustomisationList(const char* itemId) = 0;
    // The profile's granted store transactions.
    virtual bool IsTransactionGranted(const char* transactionId) const = 0;
    virtual void MarkTransactionGranted(const char* transactionId) = 0;
    // Writes the profile now; true when it reached its file (only then is a
    // store record let go).
    virtual bool SaveProfile() = 0;
    // Pop-ups: unique by name, one "TXT_OK" button; their close calls
    // `onClose` (may be null) with the popup's own context.
    virtual void QueuePopup(const char* name, const char* title, const char* body, bool withButton,
                            void (*onClose)(const char* data, int32_t button, void* context), void* context) = 0;
    virtual void RemovePopups(const char* name) = 0;
    // The coin shop: rebuild its menu with the prices (1 when it is open and
    // did), the purchase ended, return home after the purchased pop-up.
    virtual int32_t CoinShopCreateMenu() = 0;
    virtual void CoinShopPurchaseClose() = 0;
    virtual void CoinShopShowHome(const char* data, int32_t button) = 0;
    // Music and the purchase sound.
    virtual void PauseMusic(bool paused) = 0;
    virtual void FadeMusicIn(float seconds) = 0;
    virtual void MuteMusic(bool muted) = 0;
    virtual void PlayPurchaseSound() = 0;
    // A portal switch's value, or null.
    virtual const char* GetPortalSwitch(const char* name) const = 0;
    virtual void DebugLog(const char* text) = 0;
};

// Who asked for a purchase, told once when it ends: (product id, granted
// kind: the item's purchased type, "category", or "" on failure, amount: the
// quantity, 1 for a category, 0 on failure, success). Not owned; it outlives
// the purchase it asked for.
class BumbloIAPPurchaseListener {
public:
    virtual void OnPurchaseEnded(const TavStringT& productId, const TavStringT& kind, int32_t amount,
                                 bool success) = 0;

protected:
    ~BumbloIAPPurchaseListener() = default;
};

namespace BumbloIAP {

inline constexpr const char* kProductListPath = "Media/Stores/productlist.json";
inline constexpr const char* kConnectingPopup = "popup_iap_connecting";
inline constexpr const char* kFailedPopup = "popip_iap_failed";
inline constexpr const char* kCancelledPopup = "popip_iap_cancelled";
inline constexpr const char* kPurchasedPopup = "popip_iap_purchased";
// Game events.
inline constexpr int32_t kPurchasedEvent = 137;
inline constexpr int32_t kCancelledEvent = 138;
inline constexpr int32_t kShopPurchaseEvent = 35;
// Currency source of a store purchase.
inline constexpr int32_t kSourcePurchase = 4;

// The game the module asks; null: none. Not owned; it outlives every call
// that reaches it. The module asks only while one is installed (a fatal stop
// names the caller otherwise).
void SetGame(BumbloIAPGame* game);

// Reads the product list into the store module and installs the listener.
void Initialise(const char* productName);
void EnableOnlineSession();
// Asks to buy the product (requester may be null: nobody is told); refused
// without a word while another request waits for the store or the store
// works on one.
void Purchase(const TavStringT& productId, BumbloIAPPurchaseListener* requester);
void Update();
void Shutdown();

// Tests.
bool IsPurchaseInProgress();
bool IsDebugLogOn();
void ResetForTesting();

} // namespace BumbloIAP
