#pragma once

// The quest-complete popup ("scr_questpopup", movie
// "screens/scr_questpopup.swf"): four texts and a button. The game keeps it
// ready without filling or showing it; it answers its movie with what it
// holds, and nothing waits on its button. Main thread only.

#include "ScreenInterface.h"
#include "TavString.h"

#include "platform/flashui/Value.h"

#include <cstdint>

class ScreenQuestPopup final : public ScreenInterface {
public:
    static constexpr const char* kClassName = "ScreenQuestPopup";

    // Not yet a listener.
    ScreenQuestPopup();

    // The four texts (index 0 to 3); nothing for another index.
    void SetText(int32_t index, const TavStringT& text);

    // The movie's "GetData": "questComplete", then texts 1 to 4 in order
    // (undefined without a movie).
    platform::flashui::Value GetData(platform::flashui::Movie* movie);
    // The movie's "ButtonClicked": nothing in the game waits on the popup,
    // so the press asks nothing of it.
    void ButtonClicked() {}

    void OnMovieLoaded(TavFlashManagerEvent& event) override;
    // Releases the movie object; the shown flag is the base's.
    void OnHide() override;

private:
    TavStringT m_texts[4];
    platform::flashui::Value m_movie;
};
