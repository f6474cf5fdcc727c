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
#include <new>
#include <string>

namespace {

using screenkit::Value;

constexpr const char* kScreenId = "scr_coinshop";
constexpr const char* kCategory = "GemsAndCoins";
// AddCoins takes no more than this at once.
constexpr int32_t kMaxCoinsAdded = 5000000;

struct State {
    Value movie;
    bool showOfferWalls = false;
    bool packSelected = false;
    bool storePricesShown = false;
    bool returnHome = false;
    int64_t openTime = 0;
    int32_t conversionCoins = 0;
    int32_t conversionPrice = 0;
    std::string conversionPack;
};
State g_state;

ShopScreens::Services& S()
{
    return ShopScreens::Get();
}

const ShopView::Category* Packs()
{
    return S().GetCategory(kCategory);
}

// The n-th listed pack: offer-wall packs count only while they are shown.
const ShopView::Item* ListedPack(const ShopView::Category& category, int32_t n)
{
    if (n < 0)
        return nullptr;
    for (const ShopView::Item* item : category.items) {
        if (!item || (item->offerWall && !g_state.showOfferWalls))
            continue;
        if (n-- == 0)
            return item;
    }
    return nullptr;
}

Value PackObject(platform::flashui::Movie* movie, const ShopView::Item& item)
{
    Value pack = screenkit::NewObject(movie);
    const ShopView::Price* entry = item.prices.empty() ? nullptr : &item.prices.front();
    const bool priced = entry && (entry->kind == ShopView::kPriceGems || entry->kind == ShopView::kPriceCoins);
    if (priced)
        pack.SetMember("pBuyFor", Value(entry->kind == ShopView::kPriceGems ? "gems" : "coins"));
    if (item.offerWall) {
        pack.SetMember("pBuyPrice", Value("TXT_EARN"));
    } else if (priced) {
        pack.SetMember("pBuyPrice", Value(entry->amount));
    } else {
        std::string text = S().GetStorePriceText(item.iapId.c_str());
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

void OnGetData(TavScaleformMovie*, Value* outResult, platform::flashui::Movie* movie, const Value&, const Value*,
               uint32_t)
{
    if (outResult)
        *outResult = ScreenCoinShop::GetData(movie);
}

void OnPackSelected(TavScaleformMovie*, Value*, platform::flashui::Movie*, const Value&, const Value* args,
                    uint32_t count)
{
    if (count < 1 || !args[0].IsNumeric())
        return;
    const double n = args[0].GetNumber();
    if (!std::isfinite(n) || std::fabs(n) > 2147483647.0)
        return;
    ScreenCoinShop::CurrencyPackSelected(static_cast<int32_t>(n));
}

void OnExit(TavScaleformMovie*, Value*, platform::flashui::Movie*, const Value&, const Value*, uint32_t)
{
    ScreenCoinShop::ExitCoinShop();
}

} // namespace

ScreenCoinShop* ScreenCoinShop::s_instance = nullptr;

ScreenCoinShop::ScreenCoinShop() : ScreenInterface(kScreenId)
{
}

ScreenCoinShop* ScreenCoinShop::Create()
{
    if (s_instance)
        return s_instance;
    s_instance = new (std::nothrow) ScreenCoinShop();
    if (s_instance)
        TavFlashManager::AddListener(s_instance);
    return s_instance;
}

void ScreenCoinShop::Destroy()
{
    g_state.movie = Value();
    delete s_instance;
    s_instance = nullptr;
}

bool ScreenCoinShop::CreateMenu()
{
    if (g_state.movie.IsUndefined())
        return false;
    g_state.movie.Invoke("CreateMenu");
    return true;
}

void ScreenCoinShop::PurchaseClose()
{
    if (!g_state.movie.IsUndefined())
        g_state.movie.Invoke("PurchaseClose");
}

int32_t ScreenCoinShop::ShowHome()
{
    if (g_state.returnHome) {
        UICanvas::LoadScreen("scr_home");
        g_state.returnHome = false;
    }
    return 0;
}

bool ScreenCoinShop::StorePricesShown()
{
    return g_state.storePricesShown;
}

void ScreenCoinShop::SetStorePricesShown(bool shown)
{
    g_state.storePricesShown = shown;
}

int64_t ScreenCoinShop::GetOpenTime()
{
    return g_state.openTime;
}

void ScreenCoinShop::OnGoToCoinShopStart(FlowEvent*, void* userData)
{
    UICanvas::LoadScreen(kScreenId);
    g_state.returnHome = reinterpret_cast<intptr_t>(userData) != 0;
}

void ScreenCoinShop::OnGoToCoinShopFinish(FlowEvent*, void*)
{
    g_state.returnHome = false;
}

bool ScreenCoinShop::IsGoToCoinShopFinished(FlowEvent*, void*)
{
    return !s_instance || !s_instance->IsShown();
}

Value ScreenCoinShop::GetData(platform::flashui::Movie* movie)
{
    Value list = screenkit::NewArray(movie);
    const ShopView::Category* category = Packs();
    if (!category)
        return list;
    for (const ShopView::Item* item : category->items)
        if (item && (!item->offerWall || g_state.showOfferWalls))
            list.PushBack(PackObject(movie, *item));
    return list;
}

void ScreenCoinShop::CurrencyPackSelected(int32_t index)
{
    g_state.packSelected = true;
    UICanvas::DisableInputFor(500);
    const ShopView::Category* category = Packs();
    if (!category)
        return;
    const ShopView::Item* item = ListedPack(*category, index);
    if (!item)
        return;
    if (item->offerWall) {
        S().TriggerLocation("EarnGemsInShop");
        return;
    }
    if (!item->iapId.empty()) {
        S().Purchase(item->iapId.c_str(), nullptr);
        return;
    }
    const ShopView::Price* entry = item->prices.empty() ? nullptr : &item->prices.front();
    g_state.conversionCoins = entry ? entry->quantity : 0;
    g_state.conversionPrice = 0;
    g_state.conversionPack = item->id;
    if (entry && entry->kind == ShopView::kPriceGems) {
        g_state.conversionPrice = entry->amount;
        const int32_t gems = S().GetGems();
        if (gems >= g_state.conversionPrice) {
            TavStringHashMap parameters;
            TavStringT number;
            number.Printf("%i", g_state.conversionPrice);
            TavTranslator::SetParameter(parameters, "NUMBER_OF_GEMS", number.CStr());
            number.Printf("%i", g_state.conversionCoins);
            TavTranslator::SetParameter(parameters, "NUMBER_OF_COINS", number.CStr());
            TavStringT body;
            TavTranslator::SubstituteMarkup(body, TavTranslator::Translate(TavStringT("TXT_IAP_CONVERT_CONFIRM")),
                                            TavStringT("#["), TavStringT("]"), &parameters, 0);
            const char* const buttons[] = {"TXT_YES", "TXT_NO"};
            S().QueuePopupUnique("popup_confirm_coins_for_gems", "TXT_IAP_TITLE", body.CStr(), buttons, 2,
                                 OnConversionConfirmed, false, "", 0, "");
            return;
        }
    }
    ScreenPopup::ShowNoGemsPopup(false);
}

void ScreenCoinShop::OnConversionConfirmed(int32_t result, void*)
{
    if (result != 1)
        return;
    const int32_t gems = S().GetGems();
    if (gems < g_state.conversionPrice) {
        ScreenPopup::ShowNoGemsPopup(false);
        return;
    }
    // The coins first: a refused amount must not cost the player the gems.
    if (g_state.conversionCoins < 1 || g_state.conversionCoins > kMaxCoinsAdded)
        return;
    if (!S().AddCoins(g_state.conversionCoins, kConversionSource))
        return;
    S().SpendGems(g_state.conversionPrice);
    GameEventString pack(g_state.conversionPack.c_str());
    GameEventInt one(1);
    GameEventInt quantity(1);
    GameEventInt price(g_state.conversionPrice);
    GameEvents::Broadcast4(35, &pack, &one, &quantity, &price);
    S().PlayAudio("QMPURCHASE");
}

void ScreenCoinShop::ExitCoinShop()
{
    S().ShowLocation("OnCoinShopClose");
}

void ScreenCoinShop::OnMovieLoaded(TavFlashManagerEvent& event)
{
    g_state.movie = SubScreen::TakeClip(event);
    static const char* const kNames[] = {"GetData", "CurrencyPackSelected", "ExitCoinShop"};
    static const TavScaleformCallback kCallbacks[] = {OnGetData, OnPackSelected, OnExit};
    screenkit::RegisterOnCodeObj(event, kNames, kCallbacks);
}

void ScreenCoinShop::OnShow()
{
    g_state.showOfferWalls = S().IsOfferWallAvailable() && S().CanShowOfferWall("EarnGemsInShop");
    g_state.storePricesShown = S().HasAllProductPrices();
    GameEvents::Broadcast(38, nullptr, 0);
    g_state.packSelected = false;
    g_state.openTime = S().GetCurrentTime();
    S().RestoreUniform();
}

void ScreenCoinShop::OnHide()
{
    GameEvents::Broadcast(39, nullptr, 0);
    g_state.movie = Value();
    S().RequestSave();
    g_state.returnHome = false;
    if (!g_state.packSelected) {
        GameEventString none("");
        GameEventString exit("exit");
        GameEventInt zero(0);
        GameEvents::Broadcast3(138, &none, &exit, &zero);
    }
}
