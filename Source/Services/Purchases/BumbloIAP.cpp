/*
 * Hands purchase requests to the store module and turns the store's events into coins, gems or
 * inventory items. Purchase just records a request in the shared State; Update gives it to TavIAP
 * and then drains the events through HandleEvent. A completed purchase is looked up in the
 * catalogue, granted, marked in the profile and saved before its store record is handed back, and
 * that order must hold. Cancelled and failed ones end in a popup and, for the running purchase, a
 * callback with success false. The game has to be installed through SetGame before code that
 * reaches G() runs.
 */
#include "BumbloIAP.h"

#include "GameEvents.h"
#include "ShoppingInventory.h"
#include "ShoppingItem.h"

#include "TavAssert.h"
#include "TavDictionary.h"
#include "TavIAP.h"
#include "TavString.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

class BumbloIAPListener final : public TavIAPListener
{
public:
    void OnLogEvent(const TavStringT& name, const TavDictionary& parameters) override;
};

struct State {
    BumbloIAPGame* game = nullptr;
    // Non-empty from Purchase until the next Update takes it; like inProgress, it makes Purchase
    // refuse another request.
    TavStringT pendingProductId;
    // Set together with runningPurchaseId when the store accepts a request, and cleared together
    // with it when an event for that id arrives.
    bool inProgress = false;
    // The store's purchase id of the request handed over; -1 when none.
    int32_t runningPurchaseId = -1;
    // Stays true once the coin shop has built its menu with prices, so Update stops asking.
    bool pricesShown = false;
    BumbloIAPPurchaseListener* requester = nullptr;
    // Owned here while TavIAP holds the bare pointer, so it has to be detached before it is freed.
    std::unique_ptr<BumbloIAPListener> listener;
    bool debugLog = false;
};

// Constructed on the first call, so it does not depend on the order in which other files' globals
// are built.
State& S()
{
    static State state;
    return state;
}

BumbloIAPGame& G()
{
    if (!S().game)
        TAV_FATAL("the purchases asked the game before it was installed");
    return *S().game;
}

// Name and parameters are joined without a separator. Parameters that cannot be turned into text
// drop the whole line, name included.
void BumbloIAPListener::OnLogEvent(const TavStringT& name, const TavDictionary& parameters)
{
    if (!S().debugLog)
        return;
    TavStringT text;
    if (!parameters.ToString(&text, parameters.GetRoot(), 1))
        return;
    std::string line = name.CStr();
    line += text.CStr();
    G().DebugLog(line.c_str());
}

// The format must contain exactly one %s, because one text is passed along with it.
void Log(const char* format, const char* text)
{
    TavIAP::Log(format, text);
}

// What a product id buys: the last matching item and category of the
// catalogue, searched as the shop lists them.
struct Found {
    const ShoppingItem* item = nullptr;
    const ShoppingCategory* category = nullptr;
};

// A category match ends the search of its group, so that category's own items and the group's
// later categories are not looked at. Later groups are still searched and can replace an earlier
// match. An empty id returns at once, since it would equal the iapId of any entry that has none.
Found Search(const TavStringT& productId)
{
    Found found;
    const std::string id = productId.CStr();
    if (id.empty())
        return found;
    const ShoppingCatalogue* catalogue = G().GetCatalogue();
    if (!catalogue)
        return found;
    for (const auto& group : catalogue->GetGroups()) {
        for (const auto& category : group->categories) {
            if (id == category->iapId.CStr()) {
                found.category = category.get();
                break;
            }
            for (const auto& item : category->items)
                if (id == item->iapId.CStr()) {
                    found.item = item.get();
                    break;
                }
        }
    }
    return found;
}

// The first price decides how much is granted; an item without prices counts as 0.
int32_t QuantityOf(const ShoppingItem& item)
{
    return item.prices.empty() ? 0 : item.GetQuantity(0);
}

// Undoes what Purchase put up: the connecting popup and the silenced music. The body text is
// chosen by comparing pointers, so callers must pass the popup constants themselves; a copy of the
// same text would get the failure wording. The game goes along as context because
// OnPurchasedPopupClosed casts it back.
void EndPopups(const char* popup, void (*onClose)(const char*, int32_t, void*))
{
    BumbloIAPGame& game = G();
    game.RemovePopups(BumbloIAP::kConnectingPopup);
    game.CoinShopPurchaseClose();
    game.QueuePopup(popup, "TXT_IAP_TITLE",
                    popup == BumbloIAP::kPurchasedPopup   ? "TXT_IAP_SUCCESS"
                    : popup == BumbloIAP::kCancelledPopup ? "TXT_IAP_CANCELLED"
                                                          : "TXT_IAP_FAIL_CHECK",
                    true, onClose, &game);
    game.FadeMusicIn(0.5f);
    game.MuteMusic(false);
}

// The requester is taken out of the state before the call. A listener that starts a new purchase
// from its callback then keeps the requester it has just set, and a second CallBack for the same
// purchase tells nobody.
void CallBack(const TavStringT& productId, const char* kind, int32_t amount, bool success)
{
    BumbloIAPPurchaseListener* requester = S().requester;
    S().requester = nullptr;
    if (requester)
        requester->OnPurchaseEnded(productId, TavStringT(kind), amount, success);
}

void Broadcast137(const TavStringT& productId, const char* kind, int32_t amount, const TavStringT& identifier)
{
    GameEventString product(productId);
    GameEventString kindValue(kind);
    GameEventInt amountValue(amount);
    GameEventString id(identifier);
    GameEvents::Broadcast4(BumbloIAP::kPurchasedEvent, &product, &kindValue, &amountValue, &id);
}

// With grant false the transaction was already paid out: currency, inventory and event 137 are
// skipped, but the requester still hears of success. A gem item of quantity 50, for example, calls
// SetMadeIAP and AddGems(50, 4), broadcasts 137 and then calls back with 50.
void GrantItem(const ShoppingItem& item, const TavStringT& productId, bool grant)
{
    BumbloIAPGame& game = G();
    const int32_t quantity = QuantityOf(item);
    const std::string type = item.purchasedType.CStr();
    if (grant) {
        if (type == "coins") {
            game.AddCoins(quantity, BumbloIAP::kSourcePurchase);
        } else if (type == "gems") {
            game.SetMadeIAP();
            game.AddGems(quantity, BumbloIAP::kSourcePurchase);
        } else {
            game.AddItemToInventory(item.identifier.CStr(), quantity);
            game.RefreshCustomisationList(item.identifier.CStr());
        }
        Broadcast137(productId, item.purchasedType.CStr(), quantity, item.identifier);
    }
    CallBack(productId, item.purchasedType.CStr(), quantity, true);
}

// Items are added with the quantity of their own first price, while the events and the callback
// report the category as one unit.
void GrantCategory(const ShoppingCategory& category, const TavStringT& productId, bool grant)
{
    BumbloIAPGame& game = G();
    if (grant) {
        for (const auto& item : category.items)
            game.AddItemToInventory(item->identifier.CStr(), QuantityOf(*item));
        Broadcast137(productId, "category", 1, category.identifier);
        GameEventString id(category.identifier);
        GameEventInt one(1);
        GameEventInt zero(0);
        GameEventInt zero2(0);
        GameEvents::Broadcast4(BumbloIAP::kShopPurchaseEvent, &id, &one, &zero, &zero2);
    }
    CallBack(productId, "category", 1, true);
}

// GrantItem puts whatever is neither coins nor gems into the inventory, so this check has to come
// first. A new kind needs an entry here as well as its handling there.
bool IsKnownType(const ShoppingItem& item)
{
    const std::string type = item.purchasedType.CStr();
    return type == "coins" || type == "gems" || type == "item_customisation";
}

// The context is the game that queued the popup.
void OnPurchasedPopupClosed(const char* data, int32_t button, void* context)
{
    static_cast<BumbloIAPGame*>(context)->CoinShopShowHome(data, button);
}

void HandleCompleted(int32_t purchaseId, bool running)
{
    BumbloIAPGame& game = G();
    TavIAPProductData data;
    if (!TavIAP::GetPurchase(purchaseId, data))
        return;
    const TavStringT& productId = data.productId;
    Found found = Search(productId);
    if (found.item && !IsKnownType(*found.item)) {
        Log("BumbloIAP: \"%s\" names an item of a kind the game cannot grant", productId.CStr());
        found.item = nullptr;
    }
    if (found.item && found.category) {
        Log("BumbloIAP: \"%s\" names an item and a category; the item is granted", productId.CStr());
        found.category = nullptr;
    }
    if (!found.item && !found.category) {
        // Paid for, but nothing the game sells: the record stays with the
        // store module and comes back at the next start.
        Log("BumbloIAP: the paid product \"%s\" is not in the catalogue; kept for later", productId.CStr());
        EndPopups(BumbloIAP::kFailedPopup, nullptr);
        if (running)
            CallBack(productId, "", 0, false);
        return;
    }
    // An empty identifier counts as not granted before and is not marked below.
    const std::string transaction = data.transactionId.CStr();
    const bool granted = !transaction.empty() && game.IsTransactionGranted(transaction.c_str());
    if (granted)
        Log("BumbloIAP: transaction %s was granted before", transaction.c_str());
    if (!running) {
        // A purchase from an earlier run or a restore: the waiting requester
        // belongs to another purchase.
        BumbloIAPPurchaseListener* const kept = S().requester;
        S().requester = nullptr;
        if (found.item)
            GrantItem(*found.item, productId, !granted);
        else
            GrantCategory(*found.category, productId, !granted);
        // CallBack found no requester during the grant; the one put back here can still be told
        // when its own purchase ends.
        S().requester = kept;
    } else if (found.item) {
        GrantItem(*found.item, productId, !granted);
    } else {
        GrantCategory(*found.category, productId, !granted);
    }
    // Marked before the save, so that the identifier and the grant reach the profile file
    // together. If the save fails, the record stays with the store, and the mark stops the same
    // transaction from paying out again.
    if (!granted && !transaction.empty())
        game.MarkTransactionGranted(transaction.c_str());
    if (game.SaveProfile()) {
        TavStringT taken;
        TavIAP::ProcessReceipt(purchaseId, taken);
    } else {
        Log("BumbloIAP: the profile was not written; purchase %s is kept for the next start", productId.CStr());
    }
    EndPopups(BumbloIAP::kPurchasedPopup, &OnPurchasedPopupClosed);
    game.PlayPurchaseSound();
}

// An item wins over a category, as it does when granting. A product found as neither is not
// reported.
void CancelReport(const TavStringT& productId)
{
    const Found found = Search(productId);
    GameEventString product(productId);
    if (found.item) {
        GameEventString kind(found.item->purchasedType);
        GameEventInt amount(QuantityOf(*found.item));
        GameEvents::Broadcast3(BumbloIAP::kCancelledEvent, &product, &kind, &amount);
    } else if (found.category) {
        GameEventString kind("category");
        GameEventInt amount(1);
        GameEvents::Broadcast3(BumbloIAP::kCancelledEvent, &product, &kind, &amount);
    }
}

void HandleEvent(const TavIAPEvent& event)
{
    TavIAPProductData data;
    const bool known = TavIAP::GetPurchase(event.purchaseId, data);
    const TavStringT& productId = data.productId;
    const bool running = event.purchaseId == S().runningPurchaseId;
    switch (event.type) {
    case TavIAPEvent::EVENT_INVALID:
        Log("BumbloIAP::EVENT_INVALID %s", productId.CStr());
        break;
    case TavIAPEvent::EVENT_PURCHASE_STORE_CANCELLED:
        Log("BumbloIAP::EVENT_PURCHASE_STORE_CANCELLED %s", productId.CStr());
        break;
    case TavIAPEvent::EVENT_PURCHASE_STORE_FAILED:
        Log("BumbloIAP::EVENT_PURCHASE_STORE_FAILED %s", productId.CStr());
        break;
    default:
        break;
    }
    // Cleared before any handling, so a requester called back below can already start its next
    // purchase.
    if (running) {
        S().inProgress = false;
        S().runningPurchaseId = -1;
    }
    switch (event.type) {
    case TavIAPEvent::EVENT_PURCHASE_COMPLETED:
        HandleCompleted(event.purchaseId, running);
        return;
    case TavIAPEvent::EVENT_PURCHASE_STORE_CANCELLED:
        EndPopups(BumbloIAP::kCancelledPopup, nullptr);
        CancelReport(productId);
        break;
    case TavIAPEvent::EVENT_INVALID:
    case TavIAPEvent::EVENT_PURCHASE_STORE_FAILED:
        EndPopups(BumbloIAP::kFailedPopup, nullptr);
        break;
    default:
        return;
    }
    if (running)
        CallBack(productId, "", 0, false);
    // A completed record is left alone here; HandleCompleted hands those back after the profile is
    // written.
    if (known && data.state != kTavIAPStateCompleted) {
        TavStringT taken;
        TavIAP::ProcessReceipt(event.purchaseId, taken);
    }
}

} // namespace

void BumbloIAP::SetGame(BumbloIAPGame* game)
{
    S().game = game;
}

void BumbloIAP::Initialise(const char* productName)
{
    TavIAP::Initialise(TavStringT(kProductListPath), TavStringT(productName ? productName : ""));
    S().listener = std::make_unique<BumbloIAPListener>();
    TavIAP::SetListener(S().listener.get());
}

// Any value other than exactly "1", or none, leaves the flag as it was; this call does not turn
// logging off again.
void BumbloIAP::EnableOnlineSession()
{
    const char* value = G().GetPortalSwitch("iapDebugMetrics");
    if (value && std::string(value) == "1")
        S().debugLog = true;
}

void BumbloIAP::Purchase(const TavStringT& productId, BumbloIAPPurchaseListener* requester)
{
    // One purchase at a time: a second would replace the first's requester
    // and end its "in progress" early.
    if (!S().pendingProductId.IsEmpty() || S().inProgress || productId.IsEmpty())
        return;
    S().pendingProductId = productId;
    S().requester = requester;
    BumbloIAPGame& game = G();
    game.PauseMusic(true);
    game.MuteMusic(true);
    game.QueuePopup(kConnectingPopup, "", "TXT_IAP_CONNECTING", false, nullptr, nullptr);
}

void BumbloIAP::Update()
{
    TavIAP::Update();
    if (!S().pendingProductId.IsEmpty()) {
        const TavStringT productId = S().pendingProductId;
        // Emptied before the store is asked: a callback on refusal may call Purchase again, and
        // clearing later would wipe that new request.
        S().pendingProductId.Clear();
        const int32_t purchaseId = TavIAP::PurchaseItem(productId);
        if (purchaseId >= 0) {
            S().inProgress = true;
            // Stored before the event loop below, so an event that arrives in this same frame is
            // recognised as the running purchase.
            S().runningPurchaseId = purchaseId;
        } else {
            // The store is busy with a transaction of its own: this request
            // ends at once instead of waiting behind the connecting pop-up.
            Log("BumbloIAP: the store refused the purchase of %s", productId.CStr());
            EndPopups(kFailedPopup, nullptr);
            CallBack(productId, "", 0, false);
        }
    }
    // Tried again every frame until the shop reports 1, but not while a purchase runs. The menu
    // call stands last because it has an effect and must wait for the other conditions.
    if (!S().inProgress && !S().pricesShown && TavIAP::HasAllProductPrices() && G().CoinShopCreateMenu() == 1)
        S().pricesShown = true;
    TavIAPEvent event;
    while (TavIAP::RemoveEvent(event))
        HandleEvent(event);
}

void BumbloIAP::Shutdown()
{
    TavIAP::SetListener(nullptr);
    S().listener.reset();
}

bool BumbloIAP::IsPurchaseInProgress()
{
    return S().inProgress;
}

bool BumbloIAP::IsDebugLogOn()
{
    return S().debugLog;
}

// Shutdown goes first, because assigning a fresh State frees the listener while TavIAP could still
// point to it. The installed game survives the reset.
void BumbloIAP::ResetForTesting()
{
    Shutdown();
    BumbloIAPGame* game = S().game;
    S() = State();
    S().game = game;
}
