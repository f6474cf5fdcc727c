#pragma once

// The game's one general-purpose modal popup ("scr_popup", movie
// "common/popup.swf"): a title, a body, an optional instruction line, up to
// two buttons, an optional close button, icon, incentive (an amount of a
// currency) and a frameless dark variant. Opened from a description record
// (the popup flow events build it with CreatePopupData) or from values; only
// one can be open. The answer reaches the result callback at most once per
// show: 1 the first button, 2 the second, 0 dismissed. Main thread only.

#include "ScreenInterface.h"
#include "TavString.h"

#include "platform/flashui/Value.h"

#include <cstdint>
#include <vector>

class TavDictionary;
struct TavDictionaryEntry;

class ScreenPopup final : public ScreenInterface {
public:
    static constexpr const char* kClassName = "ScreenPopup";

    // What the stock popups ask of the game; the game implements it once,
    // tests their own.
    class Stock {
    public:
        virtual ~Stock() = default;
        // The customisation's stored outfit back on the character.
        virtual void RestoreUniform() = 0;
        // A stock popup's answer (1: get more).
        virtual void ShopAnswer(int32_t result) = 0;
        // Queues the unique popup flow event of that name; its answer goes
        // to ShopAnswer.
        virtual void QueueUnique(const char* name, const char* title, const char* body, const char* button) = 0;
    };
    // Told each time the popup closes (answered or hidden).
    class ClosedListener {
    public:
        virtual ~ClosedListener() = default;
        virtual void PopupClosed() = 0;
    };

    // Not yet a listener. The stock answers (null: none; nothing restored or
    // queued, 1 loads the coin shop) and the listener (null: none) outlive
    // the popup.
    ScreenPopup(Stock* stock, ClosedListener* closed);

    // Called with the result and the user value given with the show.
    using PopupResultCallback = void (*)(int32_t result, void* userValue);

    // Opens a popup from a description (an object entry with "title", "body",
    // "instruction", "closeButton", "buttons", "iconPath",
    // "incentiveCurrency", "incentiveValue", "darkbg"). 0 when a popup is open
    // already (nothing changes) or the canvas could not load the screen (the
    // popup stays closed); 1 when the load was asked for.
    int32_t ShowPopup(const TavDictionaryEntry* description, PopupResultCallback callback, void* userValue);
    // The same from values; buttons may be null (no buttons). The instruction
    // is emptied and the user value cleared.
    int32_t ShowPopupDirect(const TavStringT& title, const TavStringT& body, const std::vector<TavStringT>* buttons,
                            PopupResultCallback callback, bool showCloseButton, const TavStringT& iconPath,
                            int32_t incentiveValue, const TavStringT& incentiveCurrency, bool darkBackground);
    // Writes a description into an object entry of the dictionary, replacing
    // members of the same names; buttons may be null.
    static void CreatePopupData(TavDictionary& dictionary, TavDictionaryEntry* into, const char* title,
                                const char* body, const char* const* buttons, int32_t buttonCount, bool closeButton,
                                const char* iconPath, int32_t incentiveValue, const char* incentiveCurrency,
                                const char* instruction, bool darkBackground);
    // Closes an open popup from the game's side: the movie's "HideMe", then
    // the callback with 0. Nothing when closed.
    void HideMe();
    bool IsOpen() const { return m_open; }

    // The stock popups for a balance that is too small, on the canvas's popup
    // (none: nothing happens, 0). Their answer goes to the stock's
    // ShopAnswer.
    static int32_t ShowNoCoinsPopup();
    // queued: as the unique flow event "popup_getmoregems" (returns 1 even
    // when one is current or queued already); else at once.
    static int32_t ShowNoGemsPopup(bool queued);

    // The movie's "GetData" and "ButtonClicked".
    platform::flashui::Value GetData(platform::flashui::Movie* movie);
    void ButtonClicked(int32_t result);

    void OnMovieLoaded(TavFlashManagerEvent& event) override;
    void OnHide() override;

private:
    int32_t ShowStock(const char* title, const char* body, const char* button);
    void Closed();
    static void AnswerStock(int32_t result, void*);

    Stock* m_stock;
    ClosedListener* m_closed;
    TavStringT m_moviePath;
    TavStringT m_title;
    TavStringT m_body;
    TavStringT m_instruction;
    std::vector<TavStringT> m_buttons;
    PopupResultCallback m_callback = nullptr;
    void* m_userValue = nullptr;
    bool m_showCloseButton = false;
    int32_t m_incentiveValue = 0;
    TavStringT m_incentiveCurrency;
    TavStringT m_iconPath;
    bool m_darkBackground = false;
    bool m_open = false;
    platform::flashui::Value m_movieValue;
};
