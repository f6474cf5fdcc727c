#pragma once

// The currency shop ("scr_coinshop", movie "shop/coins_shop.swf"): the packs
// of the catalogue's "GemsAndCoins" category. A store pack starts an in-app
// purchase, an offer-wall pack opens the offer wall, and a coin pack converts
// gems into coins after a confirmation popup. Opened by id (the currency
// display's "+") or by the "gotocoinshop" flow event. Main thread only.

#include "ScreenInterface.h"

#include "platform/flashui/Value.h"

#include <cstdint>
#include <string>

class FlowEvent;
namespace ShopScreens {
class Services;
}

class ScreenCoinShop final : public ScreenInterface {
public:
    // The one coin shop, asking services (not owned; they outlive it);
    // Destroy deletes it.
    static ScreenCoinShop* Create(ShopScreens::Services& services);
    static void Destroy();
    static ScreenCoinShop* GetInstance() { return s_instance; }

    // Invokes "CreateMenu" while the movie is loaded (true), else false.
    static bool CreateMenu();
    // Invokes "PurchaseClose" while the movie is loaded.
    static void PurchaseClose();
    // After a purchase: the home screen when the shop was opened to return
    // there; always 0.
    static int32_t ShowHome();
    // Whether the list was built with every store price known; the purchase
    // service sets it once it rebuilt the list.
    static bool StorePricesShown();
    static void SetStorePricesShown(bool shown);
    // The game clock when the shop was shown last.
    static int64_t GetOpenTime();

    // The "gotocoinshop" flow event; its user value not 0: return home.
    static void OnGoToCoinShopStart(FlowEvent* event, void* userData);
    static void OnGoToCoinShopFinish(FlowEvent* event, void* userData);
    static bool IsGoToCoinShopFinished(FlowEvent* event, void* userData);

    // The movie's callbacks.
    static platform::flashui::Value GetData(platform::flashui::Movie* movie);
    static void CurrencyPackSelected(int32_t index);
    static void ExitCoinShop();
    // The confirmation popup's answer (1: convert); userValue is the shop
    // that asked.
    static void OnConversionConfirmed(int32_t result, void* userValue);

    // The source kind of converted coins: earned in play, not bought.
    static constexpr int32_t kConversionSource = 1;

    void OnMovieLoaded(TavFlashManagerEvent& event) override;
    void OnShow() override;
    void OnHide() override;

private:
    explicit ScreenCoinShop(ShopScreens::Services& services);
    static ScreenCoinShop* s_instance;

    ShopScreens::Services& m_services;
    platform::flashui::Value m_movie;
    bool m_showOfferWalls = false;
    bool m_packSelected = false;
    bool m_storePricesShown = false;
    bool m_returnHome = false;
    int64_t m_openTime = 0;
    // The gem-to-coin conversion waiting for its confirmation.
    int32_t m_conversionCoins = 0;
    int32_t m_conversionPrice = 0;
    std::string m_conversionPack;
};
