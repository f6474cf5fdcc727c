#pragma once

// The special offer popup ("scr_popup_special", movie
// "common/popup_special.swf"): one shop item or category on offer, with its
// texts, icon, price (gems or a store price) and, while the offer ends within
// a week, a live countdown. Driven by the "specialoffer" flow event, whose
// payload dictionary describes the offer. Main thread only.

#include "ScreenInterface.h"
#include "TavString.h"

#include "platform/flashui/Value.h"

#include <cstdint>

class FlowEvent;
class TavDictionary;
struct TavDictionaryEntry;
namespace ShopScreens {
class Services;
}

class ScreenPopupPromotion final : public ScreenInterface {
public:
    // The one offer popup, asking services (not owned; they outlive it);
    // Destroy deletes it.
    static ScreenPopupPromotion* Create(ShopScreens::Services& services);
    static void Destroy();
    static ScreenPopupPromotion* GetInstance() { return s_instance; }

    // Opens the popup with the payload's offer. 0 when open already and not
    // forced, else whether the canvas took the load.
    static int32_t ShowPromotion(const TavDictionaryEntry* payload, bool force);

    // The "specialoffer" flow event; userData is its payload dictionary.
    static void OnOfferEventStart(FlowEvent* event, void* userData);
    static void OnOfferEventFinish(FlowEvent* event, void* userData);
    static void OnOfferEventResume(FlowEvent* event, void* userData);
    // Every frame while current: the countdown; true when finished.
    static bool UpdateOfferEvent(FlowEvent* event, void* userData);

    // Seconds until the offer ends; -1 for a negative end time, a large
    // negative number without one.
    static int32_t GetRemainingSeconds();
    // The two largest units of the time left as (value, translated term)
    // pairs; true when the pair shown changed since the popup's last call
    // (without the popup, since none).
    static bool FormatRemainingTime(int32_t seconds, platform::flashui::Value* outValue1,
                                    platform::flashui::Value* outTerm1, platform::flashui::Value* outValue2,
                                    platform::flashui::Value* outTerm2);
    // The store purchase's end (1: bought).
    static void OnPurchaseResult(const char* productId, int32_t result);

    // The movie's callbacks.
    static platform::flashui::Value GetData(platform::flashui::Movie* movie);
    static void ButtonClicked(int32_t button);

    static bool IsOpen() { return s_instance && s_instance->m_open; }
    static bool IsDone() { return s_instance && s_instance->m_done; }

    // The longest time left that still shows a countdown: one week.
    static constexpr int32_t kCountdownSeconds = 604800;

    void OnMovieLoaded(TavFlashManagerEvent& event) override;
    void OnHide() override;

private:
    explicit ScreenPopupPromotion(ShopScreens::Services& services);
    static ScreenPopupPromotion* s_instance;
    // The store's answer to the purchase the popup (context) started.
    static void OnPurchaseEnded(const char* productId, int32_t result, void* context);

    ShopScreens::Services& m_services;
    // The last countdown shown: days, hours, minutes, seconds.
    int32_t m_lastShown[4] = {0, 0, 0, 0};

    TavStringT m_moviePath;
    TavStringT m_shopId;
    TavStringT m_title;
    TavStringT m_description;
    TavStringT m_icon;
    TavStringT m_promotionText;
    TavStringT m_orientation;
    TavStringT m_tagText;
    bool m_refreshCategory = false;
    int32_t m_remainingSeconds = -1;
    bool m_done = false;
    bool m_open = false;
    platform::flashui::Value m_movieValue;
};
