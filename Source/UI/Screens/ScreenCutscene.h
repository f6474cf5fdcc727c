#pragma once

// The cut-scene ("scr_cutscene", movie "screens/scr_cutscene.swf"): one
// full-screen story image and an OK button. The "cutscene" flow event opens
// it with an image name ("storyintro"); while it is up the world is paused,
// world touches are blocked, the backdrop shows and music and ambience are
// faded out, and the OK button undoes that. Until the player has seen a
// story screen once (the quest progress record's "seen_story_popup") the
// movie offers OK only after a delay. The flow event counts as finished
// only once the screen was shown and closed, or the canvas refused it.
// Main thread only.

#include "ScreenInterface.h"
#include "TavString.h"

#include "platform/flashui/Value.h"

class ScreenCutscene final : public ScreenInterface {
public:
    static constexpr const char* kClassName = "ScreenCutscene";

    // Not yet a listener.
    ScreenCutscene();

    static constexpr float kFirstStoryButtonDelay = 10.0f;

    // The flow event's start: keeps the image name, asks the canvas for the
    // screen, closes the collect panel and holds the world. A refused load
    // holds nothing and the event finishes.
    void StartCutscene(const TavStringT& imageName);
    // The flow event's finished test.
    bool IsCutsceneFinished() const;

    // The movie's "GetData" and "ButtonClicked".
    platform::flashui::Value GetData(platform::flashui::Movie* movie);
    void ButtonClicked();

    void OnMovieLoaded(TavFlashManagerEvent& event) override;
    void OnHide() override;

private:
    // The clip of the loaded movie, whether the movie asked for its data,
    // the image the event named, whether a started event still waits for
    // its screen to close, and whether the world is held for it.
    platform::flashui::Value m_clip;
    bool m_dataRequested = false;
    TavStringT m_imageName{""};
    bool m_waiting = false;
    bool m_holding = false;
};
