/*
 * Shows one shop offer and sells it, for gems or through the store. ShowPromotion copies the
 * payload into members; the item or category behind the shop id is looked up afresh at each use,
 * so prices and time windows are current. The movie fetches its contents with GetData, and
 * UpdateOfferEvent then keeps the countdown running. ButtonClicked settles a gem purchase at once,
 * while a store purchase is answered later through OnPurchaseEnded. m_open says that an offer is
 * up, m_done that it was bought, which ends the flow event and keeps it from being resumed.
 */
#include "ScreenPopupPromotion.h"

#include "GameEvents.h"
#include "ScreenPopup.h"
#include "ShopScreenServices.h"
#include "SubScreen.h"
#include "UICanvas.h"
#include "internal/ScreenKit.h"

#include "TavDebug.h"
#include "TavDictionary.h"
#include "TavFile.h"
#include "TavTranslator.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

using screenkit::Value;

constexpr const char* kScreenId = "scr_popup_special";

const ShopView::Item* FindItem(const ShopScreens::Services& services, const TavStringT& id)
{
    return !id.IsEmpty() ? services.GetItem(id.CStr()) : nullptr;
}

const ShopView::Category* FindCategory(const ShopScreens::Services& services, const TavStringT& id)
{
    return !id.IsEmpty() ? services.GetCategory(id.CStr()) : nullptr;
}

// The item's price entry: the second when it has two or more.
const ShopView::Price* PriceEntry(const ShopView::Item& item)
{
    // Callers must test for null: an item may have no price at all.
    if (item.prices.empty())
        return nullptr;
    return item.prices.size() >= 2 ? &item.prices[1] : &item.prices[0];
}

int64_t Now(const ShopScreens::Services& services)
{
    return services.GetCurrentTime();
}

// A negative buyableUntil means no window. The end itself is already outside: with buyableUntil
// 1000 the window is open at 999 and closed at 1000.
bool WindowActive(const ShopScreens::Services& services, const ShopView::Item& item)
{
    return item.buyableUntil >= 0 && item.buyableUntil > Now(services);
}

// The product the offer sells in the store; empty: a gem offer.
std::string ProductId(const ShopScreens::Services& services, const TavStringT& shopId)
{
    // An item wins over a category of the same id, even when its iapId is empty; the offer is then
    // a gem offer.
    if (const ShopView::Item* item = FindItem(services, shopId))
        return item->iapId;
    if (const ShopView::Category* category = FindCategory(services, shopId))
        return category->iapId;
    return std::string();
}

// The gem price paid now: the reduced one while the window is open and it
// is lower.
int32_t GemPrice(const ShopScreens::Services& services, const ShopView::Item& item, bool* outDiscounted)
{
    const ShopView::Price* entry = PriceEntry(item);
    if (outDiscounted)
        *outDiscounted = false;
    // This 0 looks the same as a free item, so ButtonClicked tests PriceEntry before it asks for
    // the price.
    if (!entry)
        return 0;
    // A negative reducedGems means no reduction. With amount 50 and reducedGems 30 the price is 30
    // and counts as discounted; with reducedGems 50, or once the window has closed, it is 50 and
    // does not.
    if (WindowActive(services, item) && entry->reducedGems >= 0 && entry->reducedGems < entry->amount) {
        if (outDiscounted)
            *outDiscounted = true;
        return entry->reducedGems;
    }
    return entry->amount;
}

// Offer payloads come from the server: an icon is shown only when it is the
// plain name of an image in the canvas's image folder.
bool AcceptedIcon(const TavStringT& icon, std::string* outPath)
{
    const std::string name = icon.CStr();
    // A separator or colon would let the name lead out of the folders tried below.
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\:") != std::string::npos) {
        TavDebug::Printf("ScreenPopupPromotion: icon \"%s\" is not a plain image name; shown without it\n",
                         name.c_str());
        return false;
    }
    // The images folder goes first, then the canvas folder itself. The path handed back is
    // relative to the canvas folder, for example "images/" plus the name, and is written only on
    // success.
    for (const char* folder : {"images/", ""}) {
        const std::string path = std::string(folder) + name;
        if (TavFile::Exists(("Media/UI/Canvas/" + path).c_str()) == 1) {
            *outPath = path;
            return true;
        }
    }
    TavDebug::Printf("ScreenPopupPromotion: no image \"%s\" in the UI folders; shown without it\n", name.c_str());
    return false;
}

// Leaves out as it was when the payload is null or the entry is missing or not a string.
void ReadString(const TavDictionaryEntry* payload, const char* name, TavStringT& out)
{
    const TavDictionaryEntry* entry = payload ? TavDictionaryEntry::GetEntry(payload, name, 1) : nullptr;
    if (entry && entry->type == kTavDictionaryString)
        TavDictionaryEntry::GetString(entry, &out);
}

void OnGetData(ScreenPopupPromotion& screen, TavScaleformMovie*, Value* outResult, platform::flashui::Movie* movie,
               const Value&, const Value*, uint32_t)
{
    if (outResult)
        *outResult = screen.GetData(movie);
}

void OnButtonClicked(ScreenPopupPromotion& screen, TavScaleformMovie*, Value*, platform::flashui::Movie*, const Value&,
                     const Value* args, uint32_t count)
{
    if (count < 1 || !args[0].IsNumeric())
        return;
    const double n = args[0].GetNumber();
    // Converting a NaN or an out-of-range double to int32_t is undefined in C++, so such numbers
    // become -1, which is neither button and just closes the popup. Fractions are cut off: 1.9
    // counts as 1.
    screen.ButtonClicked(std::isfinite(n) && std::fabs(n) < 2147483647.0 ? static_cast<int32_t>(n) : -1);
}

// Reports how the offer ended: the shop id, whether it was bought, and a gem amount. The three
// values live on the stack and are gone when this returns.
void Post146(const TavStringT& shopId, bool bought, int32_t price)
{
    GameEventString id(shopId);
    GameEventBool success(bought);
    GameEventInt amount(price);
    GameEvents::Broadcast3(146, &id, &success, &amount);
}

} // namespace

ScreenPopupPromotion::ScreenPopupPromotion(ShopScreens::Services& services)
    : ScreenInterface(kScreenId), m_services(services), m_moviePath("Media/UI/Canvas/common/popup_special.swf")
{
}

ScreenPopupPromotion::~ScreenPopupPromotion()
{
    // Purchase was given this object as its context; without this call, an answer that arrives
    // later would reach a destroyed popup.
    m_services.ForgetAnswersTo(this);
}

int32_t ScreenPopupPromotion::ShowPromotion(const TavDictionaryEntry* payload, bool force)
{
    if (m_open && !force)
        return 0;
    // The leading unit of a running time is at least 1, so it never matches these zeros, and the
    // first time formatted after a show counts as changed.
    for (int32_t& v : m_lastShown)
        v = 0;
    UICanvas::DisableInputFor(1000);
    const int32_t result = UICanvas::LoadScreen(kScreenId) ? 1 : 0;
    m_refreshCategory = false;
    ReadString(payload, "shop_id", m_shopId);
    ReadString(payload, "title", m_title);
    ReadString(payload, "description", m_description);
    ReadString(payload, "icon", m_icon);
    ReadString(payload, "promotion_text", m_promotionText);
    ReadString(payload, "orientation", m_orientation);
    const TavDictionaryEntry* refresh = payload ? TavDictionaryEntry::GetEntry(payload, "refresh_category", 1) : nullptr;
    // Anything but a true bool counts as false. When set, the inventory panels stay open,
    // declining calls OnSpecialPurchaseCancelled, and a bought category has its shop page rebuilt.
    m_refreshCategory = refresh && refresh->type == kTavDictionaryBool && refresh->boolValue != 0;
    ReadString(payload, "tag_text", m_tagText);
    if (!m_refreshCategory)
        m_services.CloseInventoryPanels();
    m_open = true;
    return result;
}

void ScreenPopupPromotion::StartOfferEvent(const TavDictionaryEntry* payload)
{
    m_done = false;
    // Without force, an offer that is already open keeps its contents.
    ShowPromotion(payload, false);
}

void ScreenPopupPromotion::ResumeOfferEvent(const TavDictionaryEntry* payload)
{
    // An offer already bought is not shown again. Force is needed because OnHide leaves m_open
    // set, and ShowPromotion would otherwise return without loading anything.
    if (!m_done)
        ShowPromotion(payload, true);
}

bool ScreenPopupPromotion::UpdateOfferEvent()
{
    // GetData sets m_remainingSeconds, so nothing is sent before the movie has fetched its data.
    // Once the time runs below 0 the stored value fails this test and the updates stop, after a
    // last one with empty values has cleared the display.
    if (!m_movieValue.IsUndefined() && m_remainingSeconds >= 0 && m_remainingSeconds <= kCountdownSeconds && m_open) {
        const int32_t remaining = GetRemainingSeconds();
        if (remaining != m_remainingSeconds) {
            m_remainingSeconds = remaining;
            Value v1, t1, v2, t2;
            // False when the visible units are the same as before, which spares the movie a
            // needless call.
            if (FormatRemainingTime(remaining, &v1, &t1, &v2, &t2)) {
                platform::flashui::Object* clip = m_movieValue.GetObject();
                Value time = screenkit::NewObject(clip ? clip->Owner() : nullptr);
                time.SetMember("pTimeValue1", v1);
                time.SetMember("pTimeTerm1", t1);
                time.SetMember("pTimeValue2", v2);
                time.SetMember("pTimeTerm2", t2);
                const Value args[] = {time};
                m_movieValue.Invoke("UpdateTime", args);
            }
        }
    }
    if (m_done)
        return true;
    // A popup that has gone ends the event even when nothing was bought.
    return !IsShown();
}

int32_t ScreenPopupPromotion::GetRemainingSeconds()
{
    // With no open window, end stays 0 and the result is 0 minus the current time, a negative
    // number that the callers' range checks turn away. For an item with buyableUntil 1000, time
    // 990 gives 10, but time 1000 gives -1000, since the window has closed.
    int64_t end = 0;
    const ShopView::Item* item = FindItem(m_services, m_shopId);
    const ShopView::Category* category = FindCategory(m_services, m_shopId);
    if (item && WindowActive(m_services, *item))
        end = item->buyableUntil;
    else if (category && category->buyableUntil != -1)
        end = category->buyableUntil;
    if (end < 0)
        return -1;
    // Worked out in 64 bits and then clamped, as a far-off end would not fit the 32-bit result.
    const int64_t left = end - Now(m_services);
    if (left < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    if (left > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(left);
}

// Splits the time into its two largest units and returns whether they differ from the last call's.
// 3725 seconds is 1 hour 2 minutes; 3724 shows the same and returns false, 3719 shows 1 hour 1
// minute and returns true. Below a minute only the seconds are filled in. All four out pointers
// must be valid, as they are written unchecked.
bool ScreenPopupPromotion::FormatRemainingTime(int32_t seconds, Value* outValue1, Value* outTerm1, Value* outValue2,
                                               Value* outTerm2)
{
    int32_t* last = m_lastShown;
    const int32_t total = seconds < 0 ? 0 : seconds;
    const int32_t days = total / 86400;
    const int32_t hours = (total / 3600) % 24;
    const int32_t minutes = (total / 60) % 60;
    const int32_t secs = total % 60;
    auto term = [](const char* key) { return Value(std::string(TavTranslator::Translate(TavStringT(key)).CStr())); };
    *outValue1 = *outTerm1 = *outValue2 = *outTerm2 = Value();
    bool changed = false;
    if (seconds < 1) {
        // Nothing left to show: the four values stay undefined, and the change is always reported
        // so that the movie clears its display.
        changed = true;
    } else if (days >= 1) {
        *outValue1 = Value(days);
        *outTerm1 = term("TXT_DAYS_LONG");
        *outValue2 = Value(hours);
        *outTerm2 = term("TXT_HOURS_LONG");
        changed = days != last[0] || hours != last[1];
    } else if (hours >= 1) {
        *outValue1 = Value(hours);
        *outTerm1 = term("TXT_HOURS_LONG");
        *outValue2 = Value(minutes);
        *outTerm2 = term("TXT_MINUTES_LONG");
        changed = hours != last[1] || minutes != last[2];
    } else if (minutes >= 1) {
        *outValue1 = Value(minutes);
        *outTerm1 = term("TXT_MINUTES_LONG");
        *outValue2 = Value(secs);
        *outTerm2 = term("TXT_SECONDS_LONG");
        changed = minutes != last[2] || secs != last[3];
    } else {
        *outValue1 = Value(secs);
        *outTerm1 = term("TXT_SECONDS_LONG");
        changed = secs != last[3];
    }
    // Units that are not on show are stored too, so a switch of units is noticed: from 3600 to
    // 3599 the minutes go from a stored 0 to 59.
    last[0] = days;
    last[1] = hours;
    last[2] = minutes;
    last[3] = secs;
    return changed;
}

Value ScreenPopupPromotion::GetData(platform::flashui::Movie* movie)
{
    if (!m_open || !movie)
        return Value();
    Value data = screenkit::NewObject(movie);
    auto text = [](const TavStringT& s) { return Value(std::string(s.CStr())); };
    if (!m_title.IsEmpty())
        data.SetMember("pTitle", text(m_title));
    if (!m_description.IsEmpty())
        data.SetMember("pText", text(m_description));
    if (!m_icon.IsEmpty()) {
        std::string path;
        // A rejected icon only leaves pImage out; the rest of the offer is still shown.
        if (AcceptedIcon(m_icon, &path))
            data.SetMember("pImage", Value(path));
    }
    if (!m_tagText.IsEmpty())
        data.SetMember("pSpecialText", text(m_tagText));
    data.SetMember("bButtonTitle", text(m_promotionText));
    const std::string product = ProductId(m_services, m_shopId);
    const ShopView::Item* item = FindItem(m_services, m_shopId);
    // The same test on the product decides in ButtonClicked how the offer is paid, so the currency
    // shown and the one charged agree.
    data.SetMember("pCurrency", Value(product.empty() ? "gems" : "iap"));
    if (!product.empty()) {
        std::string price = m_services.GetStorePriceText(product.c_str());
        // The store may have no price text for the product; a translated "buy now" text then takes
        // the place of the price.
        if (price.empty())
            price = TavTranslator::Translate(TavStringT("TXT_BUYNOW")).CStr();
        data.SetMember("pPrice", Value(price));
    } else {
        bool discounted = false;
        const int32_t price = item ? GemPrice(m_services, *item, &discounted) : 0;
        TavStringT number;
        if (discounted) {
            // Discounted is only set when there is an item with a price entry, so neither pointer
            // can be null here. For a price of 50 reduced to 30, pPriceFull is "50" and pPrice
            // "30".
            number.Printf("%d", PriceEntry(*item)->amount);
            data.SetMember("pPriceFull", text(number));
        }
        number.Printf("%d", price);
        data.SetMember("pPrice", text(number));
    }
    if (!m_orientation.IsEmpty())
        data.SetMember("pPopupSize", text(m_orientation));
    if (item) {
        data.SetMember("itemSessionYieldExp", Value(static_cast<double>(item->xpcap)));
        data.SetMember("itemSessionYieldCoins", Value(static_cast<double>(item->coinvalue)));
    }
    // Stored as well as sent: it decides whether UpdateOfferEvent counts down at all.
    m_remainingSeconds = GetRemainingSeconds();
    if (m_remainingSeconds >= 0 && m_remainingSeconds <= kCountdownSeconds) {
        Value v1, t1, v2, t2;
        // The result is ignored because a new data object needs the values either way. The call
        // also records them as last shown, so the next update is compared with what the movie got
        // here.
        FormatRemainingTime(m_remainingSeconds, &v1, &t1, &v2, &t2);
        data.SetMember("pTimeValue1", v1);
        data.SetMember("pTimeTerm1", t1);
        data.SetMember("pTimeValue2", v2);
        data.SetMember("pTimeTerm2", t2);
    }
    m_open = true;
    return data;
}

void ScreenPopupPromotion::ButtonClicked(int32_t button)
{
    const ShopView::Item* item = FindItem(m_services, m_shopId);
    if (button == 0) {
        if (m_refreshCategory)
            m_services.OnSpecialPurchaseCancelled();
        const ShopView::Price* entry = item ? PriceEntry(*item) : nullptr;
        Post146(m_shopId, false, entry && entry->reducedGems >= 0 ? entry->reducedGems : 0);
    } else if (button == 1) {
        const std::string product = ProductId(m_services, m_shopId);
        if (!product.empty()) {
            // The popup closes below without waiting for the answer; m_done is set only when
            // OnPurchaseResult gets a success for this product.
            m_services.Purchase(product.c_str(), OnPurchaseEnded, this);
        } else if (item && PriceEntry(*item)) {
            const int32_t price = GemPrice(m_services, *item, nullptr);
            const int32_t gems = m_services.GetGems();
            // The balance is tested first, so SpendGems is not called when it is too small. On
            // either failure m_done stays false, and the offer can still be resumed.
            if (gems < price || !m_services.SpendGems(price)) {
                ScreenPopup::ShowNoGemsPopup(true);
            } else {
                m_services.PlayAudio("QMPURCHASE");
                const char* id = item->id.c_str();
                // A cart upgrade raises the level of its cart type and never enters the inventory.
                // The camera-style focus on the object is used only when no how-to was queued.
                if (m_services.IsCartUpgrade(id)) {
                    m_services.IncrementCartLevel(m_services.GetCartUpgradeType(id));
                    const bool howTo = m_services.QueueHowTo(id);
                    if (!howTo)
                        m_services.FocusOnObject(m_shopId.CStr());
                } else {
                    m_services.AddToInventory(id, PriceEntry(*item)->quantity);
                    m_services.StoreUniform();
                    // Potions are only put into the inventory; other items are also used right
                    // away.
                    if (item->category != "Potions")
                        m_services.UseItem(id);
                }
                GameEventString shopId(m_shopId);
                GameEventInt one(1);
                GameEventInt quantity(1);
                GameEventInt amount(price);
                GameEvents::Broadcast4(35, &shopId, &one, &quantity, &amount);
                // Reached only after the gems are spent. UpdateOfferEvent now reports the end, and
                // ResumeOfferEvent will not offer the item again.
                m_done = true;
                Post146(m_shopId, true, price);
            }
        } else {
            TavDebug::Printf("ScreenPopupPromotion: offer \"%s\" names neither a priced item nor a store product\n",
                             m_shopId.CStr());
        }
    }
    // Every click ends here, whatever the button and whether or not the purchase went through.
    UICanvas::UnloadScreen(kScreenId);
    m_open = false;
}

void ScreenPopupPromotion::OnPurchaseEnded(const char* productId, int32_t result, void* context)
{
    // The popup that started the purchase (it forgets it when it goes).
    if (context)
        static_cast<ScreenPopupPromotion*>(context)->OnPurchaseResult(productId, result);
}

void ScreenPopupPromotion::OnPurchaseResult(const char* productId, int32_t result)
{
    // Only 1 counts as bought; with another result the offer stays unfinished.
    if (result != 1 || !productId)
        return;
    // A purchase of another product (another screen's, or an earlier offer's)
    // is not this offer's answer.
    const std::string offerProduct = ProductId(m_services, m_shopId);
    if (offerProduct.empty() || offerProduct != productId)
        return;
    const ShopView::Item* item = FindItem(m_services, m_shopId);
    const ShopView::Category* category = FindCategory(m_services, m_shopId);
    if (item && item->iapId == productId) {
        m_services.UseItem(item->id.c_str());
    } else if (m_refreshCategory && category && category->iapId == productId) {
        // A negative position means that the category has no page to rebuild.
        if (category->shopPosition >= 0)
            m_services.RebuildShopCategory(category->shopPosition);
    }
    m_done = true;
    // The amount is a gem price, so a store purchase reports 0.
    Post146(m_shopId, true, 0);
}

void ScreenPopupPromotion::OnMovieLoaded(TavFlashManagerEvent& event)
{
    m_movieValue = SubScreen::TakeClip(event);
    // Names and callbacks are paired by position, so both arrays must keep the same order and
    // length.
    static const char* const kNames[] = {"ButtonClicked", "GetData"};
    static const TavScaleformContextCallback kCallbacks[] = {screenkit::Bound<OnButtonClicked>,
                                                             screenkit::Bound<OnGetData>};
    screenkit::RegisterOnCodeObj(event, *this, kNames, kCallbacks);
}

void ScreenPopupPromotion::OnHide()
{
    // An undefined clip also stops UpdateOfferEvent from sending times to a movie that has gone.
    m_movieValue = Value();
}
