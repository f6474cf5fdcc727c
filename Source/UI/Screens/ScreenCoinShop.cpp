/*
 * Lists the currency packs for the movie and carries out the one the player picks. GetData sends
 * the packs in catalogue order and the movie answers with an index into that list, which
 * ListedPack resolves by the same filter. CurrencyPackSelected then takes one of three ways: offer
 * wall, store purchase or gem conversion. A conversion is parked in the m_conversion fields until
 * the popup calls OnConversionConfirmed, which checks the gems again before it trades. OnShow sets
 * up the state of one visit and OnHide ends it.
 */
#include "ScreenCoinShop.h"

#include "GameEvents.h"
#include "IconForFlash.h"
#include "ScreenPopup.h"
#include "ShopScreenServices.h"
#include "SubScreen.h"
#include "UICanvas.h"
#include "internal/ScreenKit.h"

#include "TavString.h"
#include "TavTranslator.h"
#include "TavStringHashMap.h"

#include <cmath>
#include <string>

namespace {

using screenkit::Value;

constexpr const char* kScreenId = "scr_coinshop";
constexpr const char* kCategory = "GemsAndCoins";
// AddCoins takes no more than this at once.
constexpr int32_t kMaxCoinsAdded = 5000000;

const ShopView::Category* Packs(const ShopScreens::Services& services)
{
    return services.GetCategory(kCategory);
}

// The n-th listed pack: offer-wall packs count only while they are shown.
const ShopView::Item* ListedPack(const ShopView::Category& category, int32_t n, bool showOfferWalls)
{
    if (n < 0)
        return nullptr;
    // The skipping must match GetData's, or an index would name another pack than the one drawn.
    // With an offer wall, pack A and pack B in the category, index 0 is the offer wall while walls
    // are shown and pack A while they are hidden. An index past the end gives null.
    for (const ShopView::Item* item : category.items) {
        if (!item || (item->offerWall && !showOfferWalls))
            continue;
        if (n-- == 0)
            return item;
    }
    return nullptr;
}

Value PackObject(const ShopScreens::Services& services, platform::flashui::Movie* movie, const ShopView::Item& item)
{
    Value pack = screenkit::NewObject(movie);
    const ShopView::Price* entry = item.prices.empty() ? nullptr : &item.prices.front();
    const bool priced = entry && (entry->kind == ShopView::kPriceGems || entry->kind == ShopView::kPriceCoins);
    if (priced)
        pack.SetMember("pBuyFor", Value(entry->kind == ShopView::kPriceGems ? "gems" : "coins"));
    // The button's price is chosen in this order: an offer wall shows a text key, a gem or coin
    // price its plain amount, and other packs the store's price text, or the translated "TXT_BUY"
    // while that text is empty.
    if (item.offerWall) {
        pack.SetMember("pBuyPrice", Value("TXT_EARN"));
    } else if (priced) {
        pack.SetMember("pBuyPrice", Value(entry->amount));
    } else {
        std::string text = services.GetStorePriceText(item.iapId.c_str());
        if (text.empty())
            text = TavTranslator::Translate(TavStringT("TXT_BUY")).CStr();
        pack.SetMember("pBuyPrice", Value(text));
    }
    if (!item.specialText.empty())
        pack.SetMember("pSpecialText", Value(item.specialText));
    if (const TavStringT* icon = IconForFlash::GetIcon(item.id.c_str()))
        pack.SetMember("pImage", Value(std::string(icon->CStr())));
    pack.SetMember("pTitle", Value(item.name));
    if (entry) {
        pack.SetMember("pAmount", Value(entry->quantity));
        pack.SetMember("pCurrency", Value(item.purchasedType));
    }
    return pack;
}

void OnGetData(ScreenCoinShop& screen, TavScaleformMovie*, Value* outResult, platform::flashui::Movie* movie,
               const Value&, const Value*, uint32_t)
{
    if (outResult)
        *outResult = screen.GetData(movie);
}

void OnPackSelected(ScreenCoinShop& screen, TavScaleformMovie*, Value*, platform::flashui::Movie*, const Value&,
                    const Value* args, uint32_t count)
{
    if (count < 1 || !args[0].IsNumeric())
        return;
    const double n = args[0].GetNumber();
    // Converting a double outside the int32_t range is undefined behaviour, so such numbers and
    // NaN are dropped before the cast. A fraction is cut off, making 2.9 index 2; negative indices
    // are turned away by ListedPack.
    if (!std::isfinite(n) || std::fabs(n) > 2147483647.0)
        return;
    screen.CurrencyPackSelected(static_cast<int32_t>(n));
}

void OnExit(ScreenCoinShop& screen, TavScaleformMovie*, Value*, platform::flashui::Movie*, const Value&, const Value*,
            uint32_t)
{
    screen.ExitCoinShop();
}

} // namespace

ScreenCoinShop::ScreenCoinShop(ShopScreens::Services& services) : ScreenInterface(kScreenId), m_services(services)
{
}

ScreenCoinShop::~ScreenCoinShop()
{
    // A waiting confirmation popup holds this shop as its user value, so its answer must be
    // dropped before the object goes.
    m_services.ForgetAnswersTo(this);
}

bool ScreenCoinShop::CreateMenu()
{
    if (m_movie.IsUndefined())
        return false;
    m_movie.Invoke("CreateMenu");
    return true;
}

void ScreenCoinShop::PurchaseClose()
{
    if (!m_movie.IsUndefined())
        m_movie.Invoke("PurchaseClose");
}

int32_t ScreenCoinShop::ShowHome()
{
    if (m_returnHome) {
        UICanvas::LoadScreen("scr_home");
        // Cleared after use, so a second purchase report does not load the home screen again.
        m_returnHome = false;
    }
    return 0;
}

bool ScreenCoinShop::StorePricesShown()
{
    return m_storePricesShown;
}

void ScreenCoinShop::SetStorePricesShown(bool shown)
{
    m_storePricesShown = shown;
}

int64_t ScreenCoinShop::GetOpenTime()
{
    return m_openTime;
}

void ScreenCoinShop::StartGoToCoinShop(bool returnHome)
{
    UICanvas::LoadScreen(kScreenId);
    // Set after the load call because OnHide clears the flag: a hide happening during that call
    // cannot undo it.
    m_returnHome = returnHome;
}

Value ScreenCoinShop::GetData(platform::flashui::Movie* movie)
{
    Value list = screenkit::NewArray(movie);
    const ShopView::Category* category = Packs(m_services);
    if (!category)
        return list;
    for (const ShopView::Item* item : category->items)
        if (item && (!item->offerWall || m_showOfferWalls))
            list.PushBack(PackObject(m_services, movie, *item));
    return list;
}

void ScreenCoinShop::CurrencyPackSelected(int32_t index)
{
    ShopScreens::Services& services = m_services;
    // Set before the pack is looked up, so even an index that finds nothing counts as a choice and
    // OnHide leaves out its "exit" event.
    m_packSelected = true;
    UICanvas::DisableInputFor(500);
    const ShopView::Category* category = Packs(services);
    if (!category)
        return;
    const ShopView::Item* item = ListedPack(*category, index, m_showOfferWalls);
    if (!item)
        return;
    if (item->offerWall) {
        services.TriggerLocation("EarnGemsInShop");
        return;
    }
    if (!item->iapId.empty()) {
        services.Purchase(item->iapId.c_str(), nullptr, nullptr);
        return;
    }
    const ShopView::Price* entry = item->prices.empty() ? nullptr : &item->prices.front();
    // The popup's answer brings back just a result and the shop, so the terms are kept in members.
    // For a pack of 500 coins at 10 gems, a player with 12 gems is asked to confirm; one with 8
    // falls through to the no-gems popup, as does a pack without a gem price.
    m_conversionCoins = entry ? entry->quantity : 0;
    m_conversionPrice = 0;
    m_conversionPack = item->id;
    if (entry && entry->kind == ShopView::kPriceGems) {
        m_conversionPrice = entry->amount;
        const int32_t gems = services.GetGems();
        if (gems >= m_conversionPrice) {
            TavStringHashMap parameters;
            TavStringT number;
            number.Printf("%i", m_conversionPrice);
            TavTranslator::SetParameter(parameters, "NUMBER_OF_GEMS", number.CStr());
            number.Printf("%i", m_conversionCoins);
            TavTranslator::SetParameter(parameters, "NUMBER_OF_COINS", number.CStr());
            TavStringT body;
            TavTranslator::SubstituteMarkup(body, TavTranslator::Translate(TavStringT("TXT_IAP_CONVERT_CONFIRM")),
                                            TavStringT("#["), TavStringT("]"), &parameters, 0);
            const char* const buttons[] = {"TXT_YES", "TXT_NO"};
            services.QueuePopupUnique("popup_confirm_coins_for_gems", "TXT_IAP_TITLE", body.CStr(), buttons, 2,
                                      OnConversionConfirmed, this, false, "", 0, "");
            return;
        }
    }
    ScreenPopup::ShowNoGemsPopup(false);
}

void ScreenCoinShop::OnConversionConfirmed(int32_t result, void* userValue)
{
    auto* self = static_cast<ScreenCoinShop*>(userValue);
    if (result != 1 || !self)
        return;
    ShopScreens::Services& services = self->m_services;
    // The gems are read again because the balance may have changed while the popup was open.
    const int32_t gems = services.GetGems();
    if (gems < self->m_conversionPrice) {
        ScreenPopup::ShowNoGemsPopup(false);
        return;
    }
    // The coins first: a refused amount must not cost the player the gems.
    if (self->m_conversionCoins < 1 || self->m_conversionCoins > kMaxCoinsAdded)
        return;
    // A refusal by AddCoins ends the conversion here, before gems are spent, the event is
    // broadcast or the sound plays.
    if (!services.AddCoins(self->m_conversionCoins, kConversionSource))
        return;
    services.SpendGems(self->m_conversionPrice);
    GameEventString pack(self->m_conversionPack.c_str());
    GameEventInt one(1);
    GameEventInt quantity(1);
    GameEventInt price(self->m_conversionPrice);
    GameEvents::Broadcast4(35, &pack, &one, &quantity, &price);
    services.PlayAudio("QMPURCHASE");
}

void ScreenCoinShop::ExitCoinShop()
{
    m_services.ShowLocation("OnCoinShopClose");
}

void ScreenCoinShop::OnMovieLoaded(TavFlashManagerEvent& event)
{
    m_movie = SubScreen::TakeClip(event);
    static const char* const kNames[] = {"GetData", "CurrencyPackSelected", "ExitCoinShop"};
    static const TavScaleformContextCallback kCallbacks[] = {
        screenkit::Bound<OnGetData>, screenkit::Bound<OnPackSelected>, screenkit::Bound<OnExit>};
    screenkit::RegisterOnCodeObj(event, *this, kNames, kCallbacks);
}

void ScreenCoinShop::OnShow()
{
    // Decided once per showing, so GetData and CurrencyPackSelected count the packs alike until
    // the shop is shown again.
    m_showOfferWalls = m_services.IsOfferWallAvailable() && m_services.CanShowOfferWall("EarnGemsInShop");
    m_storePricesShown = m_services.HasAllProductPrices();
    GameEvents::Broadcast(38, nullptr, 0);
    m_packSelected = false;
    m_openTime = m_services.GetCurrentTime();
    m_services.RestoreUniform();
}

void ScreenCoinShop::OnHide()
{
    GameEvents::Broadcast(39, nullptr, 0);
    m_movie = Value();
    m_services.RequestSave();
    // Otherwise a later visit opened by id would still send the player home after a purchase.
    m_returnHome = false;
    // Sent when the visit ends without a pack having been selected since OnShow.
    if (!m_packSelected) {
        GameEventString none("");
        GameEventString exit("exit");
        GameEventInt zero(0);
        GameEvents::Broadcast3(138, &none, &exit, &zero);
    }
}
