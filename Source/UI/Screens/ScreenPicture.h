#pragma once

// The story picture ("scr_story", movie "common/story_image.swf"): one story
// image with its caption ("TXT_STORY_" and the picture name in capitals), an
// optional banner and an OK button. The "picture" flow event opens it with a
// picture name ("picturesuit" after the last level-up, "picturecave" after
// the last term). Once the screen has loaded the world is paused, touches
// are blocked, the backdrop shows, ambience and music fade out and the music
// is muted; OK (or any other close) undoes exactly that. One picture at a
// time: while one is open a second is refused and holds nothing. The flow
// event finishes once the screen was shown and closed, or the canvas refused
// it. Main thread only.

#include "ScreenInterface.h"
#include "TavString.h"

#include "platform/flashui/Value.h"

#include <cstdint>

class ScreenPicture final : public ScreenInterface {
public:
    static constexpr const char* kClassName = "ScreenPicture";

    // Not yet a listener.
    ScreenPicture();
    // A held world is let go.
    ~ScreenPicture() override;

    // The flow event's start: the caption key from the name, then
    // ShowPicture, then the collect panel closes.
    void StartPicture(const TavStringT& pictureName);
    // The flow event's finished test: no screen, or neither open nor shown.
    bool IsPictureFinished() const;
    // 0 and nothing changes while a picture is open, and when the canvas
    // refuses the screen; else the names are kept, the picture is open and 1.
    int32_t ShowPicture(const TavStringT& pictureName, const TavStringT& textKey);
    bool IsOpen() const { return m_open; }

    // The movie's "GetData" (undefined while no picture is open) and
    // "ButtonClicked".
    platform::flashui::Value GetData(platform::flashui::Movie* movie);
    void ButtonClicked();

    void OnMovieLoaded(TavFlashManagerEvent& event) override;
    // The world is held from here, so a screen that never loads holds nothing.
    void OnShow() override;
    // Releases the clip, forgets the picture, clears open and lets the world
    // go when the button did not.
    void OnHide() override;

private:

    TavStringT m_moviePath;
    // The flow event's payload, kept until the screen closes.
    TavStringT m_currentPicture{""};
    TavStringT m_pictureName;
    TavStringT m_textKey;
    bool m_open = false;
    bool m_holding = false;
    platform::flashui::Value m_clip;
};
