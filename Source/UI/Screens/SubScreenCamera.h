#pragma once

// The camera button over the game view ("common/camera.swf"): a press starts
// the photo flow unless a flow event that must not be interrupted by a photo
// runs. What the flow offers (the current event's name, the photo event, the
// tutorial's flag) comes through the Flow the button is made with. Main
// thread only.

#include "SubScreen.h"

#include <cstdint>

class SubScreenCamera final : public SubScreen {
public:
    static constexpr const char* kClassName = "SubScreenCamera";

    // What the button asks of the game's flow; the game implements it once,
    // tests their own.
    class Flow : public SubScreen::TutorialState {
    public:
        // Null or "": no event runs.
        virtual const char* CurrentEventName() const = 0;
        // Creates and pushes the photo flow event.
        virtual void PushPhotoEvent() = 0;
        // The tutorial keeps the button hidden.
        virtual bool CameraHidden() const = 0;
    };

    // Not yet a listener. The flow (null: none; no event runs, no photo, the
    // button not hidden) outlives the button.
    explicit SubScreenCamera(Flow* flow);

    void ShowMe();
    void HideMe();
    void HighlightCamera(bool on);
    // The movie's "GrabPhoto": nothing during "mentor", "smoke", "beltscreen"
    // or "specialoffer"; otherwise blocks the canvas's input for 1000 ms and
    // pushes a photo event.
    void GrabPhoto();

    void OnMovieLoaded(TavFlashManagerEvent& event) override;
    void OnHide() override;

    const Flow* GetFlow() const { return m_flow; }

private:
    Flow* m_flow;
    SubScreenMovieObject m_movie;
};
