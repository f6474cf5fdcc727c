#pragma once

// The camera button over the game view ("common/camera.swf"): a press starts
// the photo flow unless a flow event that must not be interrupted by a photo
// runs. What the flow offers (the current event's name, the photo event) is
// installed by the game's boot. Main thread only.

#include "SubScreen.h"

#include <cstdint>

class SubScreenCamera final : public SubScreen {
public:
    static constexpr const char* kClassName = "SubScreenCamera";

    // Not yet a listener.
    SubScreenCamera();

    struct Flow {
        const char* (*currentEventName)() = nullptr;  // null or "": no event runs
        void (*pushPhotoEvent)() = nullptr;            // creates and pushes the photo flow event
        bool (*cameraHidden)() = nullptr;              // the tutorial's flag; null: false
    };
    static void SetFlow(const Flow& flow);

    void ShowMe();
    void HideMe();
    void HighlightCamera(bool on);
    // The movie's "GrabPhoto": nothing during "mentor", "smoke", "beltscreen"
    // or "specialoffer"; otherwise blocks the canvas's input for 1000 ms and
    // pushes a photo event.
    static void GrabPhoto();

    void OnMovieLoaded(TavFlashManagerEvent& event) override;
    void OnHide() override;

private:
    SubScreenMovieObject m_movie;
};
