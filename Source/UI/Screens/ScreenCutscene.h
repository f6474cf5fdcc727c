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
    static constexpr float kFirstStoryButtonDelay = 10.0f;

    static ScreenCutscene* Create();
    static void Destroy();
    static ScreenCutscene* GetInstance() { return s_instance; }

    // The flow event's start: keeps the image name, asks the canvas for the
    // screen, closes the collect panel and holds the world. A refused load
    // holds nothing and the event finishes.
    static void StartCutscene(const TavStringT& imageName);
    // The flow event's finished test.
    static bool IsCutsceneFinished();

    // The movie's "GetData" and "ButtonClicked".
    static platform::flashui::Value GetData(platform::flashui::Movie* movie);
    static void ButtonClicked();

    void OnMovieLoaded(TavFlashManagerEvent& event) override;
    void OnHide() override;

private:
    ScreenCutscene();
    static ScreenCutscene* s_instance;
};
