#pragma once

// The quest-complete popup ("scr_questpopup", movie
// "screens/scr_questpopup.swf"): four texts and a button. The game keeps it
// ready without filling it; it answers its movie with what it holds. Main
// thread only.

#include "ScreenInterface.h"
#include "TavString.h"

#include "platform/flashui/Value.h"

#include <cstdint>

class ScreenQuestPopup final : public ScreenInterface {
public:
    static constexpr const char* kClassName = "ScreenQuestPopup";

    // Not yet a listener.
    ScreenQuestPopup();

    // Called with 1 and the user data when the player presses the button.
    using CloseCallback = void (*)(int32_t result, void* userData);

    // The four texts (index 0 to 3) and the close callback; nothing for
    // another index.
    void SetText(int32_t index, const TavStringT& text);
    // optional: the game keeps the quest popup ready but shows and fills it
    // nowhere, so nothing sets a close callback; without one closing only
    // takes the popup down.
    void SetCloseCallback(CloseCallback callback, void* userData);

    // The movie's "GetData": "questComplete", then texts 1 to 4 in order
    // (undefined without a movie).
    platform::flashui::Value GetData(platform::flashui::Movie* movie);
    // The movie's "ButtonClicked".
    void ButtonClicked();

    void OnMovieLoaded(TavFlashManagerEvent& event) override;
    // Releases the movie object; the shown flag is the base's.
    void OnHide() override;

private:

    TavStringT m_texts[4];
    CloseCallback m_callback = nullptr;
    void* m_userData = nullptr;
    bool m_waiting = false;
    platform::flashui::Value m_movie;
};
