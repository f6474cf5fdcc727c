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

class TavDictionary;
struct TavDictionaryEntry;
namespace ShopScreens {
class Services;
}

class ScreenPopupPromotion final : public ScreenInterface {
public:
    static constexpr const char* kClassName = "ScreenPopupPromotion";

    // Asks services (not owned; they outlive it). Not yet a listener.
    explicit ScreenPopupPromotion(ShopScreens::Services& services);
    // A purchase still running answers nothing once the popup is gone.
    ~ScreenPopupPromotion() override;

    // Opens the popup with the payload's offer. 0 when open already and not
    // forced, else whether the canvas took the load.
    int32_t ShowPromotion(const TavDictionaryEntry* payload, bool force);

    // The "specialoffer" flow event, with its payload's root.
    void StartOfferEvent(const TavDictionaryEntry* payload);
    void FinishOfferEvent() { m_open = false; }
    void ResumeOfferEvent(const TavDictionaryEntry* payload);
    // Every frame while current: the countdown; true when finished.
    bool UpdateOfferEvent();

    // Seconds until the offer ends; -1 for a negative end time, a large
    // negative number without one.
    int32_t GetRemainingSeconds();
    // The two largest units of the time left as (value, translated term)
    // pairs; true when the pair shown changed since the popup's last call.
    bool FormatRemainingTime(int32_t seconds, platform::flashui::Value* outValue1, platform::flashui::Value* outTerm1,
                             platform::flashui::Value* outValue2, platform::flashui::Value* outTerm2);
    // The store purchase's end (1: bought).
    void OnPurchaseResult(const char* productId, int32_t result);

    // The movie's callbacks.
    platform::flashui::Value GetData(platform::flashui::Movie* movie);
    void ButtonClicked(int32_t button);

    bool IsOpen() const { return m_open; }
    bool IsDone() const { return m_done; }

    // The longest time left that still shows a countdown: one week.
    static constexpr int32_t kCountdownSeconds = 604800;

    void OnMovieLoaded(TavFlashManagerEvent& event) override;
    void OnHide() override;

private:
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
