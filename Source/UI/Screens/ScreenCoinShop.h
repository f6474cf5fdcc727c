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

namespace ShopScreens {
class Services;
}

class ScreenCoinShop final : public ScreenInterface {
public:
    static constexpr const char* kClassName = "ScreenCoinShop";

    // Asks services (not owned; they outlive it). Not yet a listener.
    explicit ScreenCoinShop(ShopScreens::Services& services);
    // A conversion still waiting for its confirmation answers nothing once
    // the shop is gone.
    ~ScreenCoinShop() override;

    // Invokes "CreateMenu" while the movie is loaded (true), else false.
    bool CreateMenu();
    // Invokes "PurchaseClose" while the movie is loaded.
    void PurchaseClose();
    // After a purchase: the home screen when the shop was opened to return
    // there; always 0.
    int32_t ShowHome();
    // Whether the list was built with every store price known; the purchase
    // service sets it once it rebuilt the list.
    bool StorePricesShown();
    void SetStorePricesShown(bool shown);
    // The game clock when the shop was shown last.
    int64_t GetOpenTime();

    // The "gotocoinshop" flow event; returnHome: the home screen after a
    // purchase.
    void StartGoToCoinShop(bool returnHome);
    void FinishGoToCoinShop() { m_returnHome = false; }
    bool IsGoToCoinShopFinished() const { return !IsShown(); }

    // The movie's callbacks.
    platform::flashui::Value GetData(platform::flashui::Movie* movie);
    void CurrencyPackSelected(int32_t index);
    void ExitCoinShop();
    // The confirmation popup's answer (1: convert); userValue is the shop
    // that asked.
    static void OnConversionConfirmed(int32_t result, void* userValue);

    // The source kind of converted coins: earned in play, not bought.
    static constexpr int32_t kConversionSource = 1;

    void OnMovieLoaded(TavFlashManagerEvent& event) override;
    void OnShow() override;
    void OnHide() override;

private:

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
