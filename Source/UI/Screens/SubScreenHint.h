#pragma once

// The first-time hint bubble ("common/ftue_hint.swf"): the game names a hint
// by its id; the movie asks for its text key ("TXT_HINT_" and the id in upper
// case), its clip name (the id) and the picture of the icon map's "hints"
// entry. The bubble is placed at a screen position, with an optional target
// its pointer shows. Main thread only.

#include "SubScreen.h"
#include "TavString.h"

#include <cstdint>

class SubScreenHint final : public SubScreen {
public:
    static constexpr const char* kClassName = "SubScreenHint";

    // Not yet a listener.
    SubScreenHint();

    // Nothing when the id is the current one; else, with the movie loaded,
    // stores it and invokes "ShowMe" (without the movie nothing is stored).
    // The idle hints ask every frame: the id is compared as it comes, no
    // string is made for it. Null is the empty id.
    void ShowHint(const char* hintId);
    void ShowHint(const TavStringT& hintId);
    // Nothing without a hint; else invokes "HideMe" when the movie is loaded
    // and empties the id in any case.
    void HideMe();
    // position (x, y) in screen pixels; target (x, y, z, w), where
    // (0, 0, 0, 1) means none: only "posX" and "posY" are sent then. The
    // movie gets them in its stage's units, with the screen's edges
    // ("screenLeft", "screenTop", "screenRight", "screenBottom").
    void UpdateHint(const float position[2], const float target[4]);
    // The screen box (left, top, right, bottom, pixels) of the object the
    // hint names, sent with every UpdateHint after it ("objectLeft",
    // "objectTop", "objectRight", "objectBottom", stage units) so that the
    // bubble stands clear of the object; null: none.
    void SetObjectBox(const float* box);
    const TavStringT& GetCurrentHintId() const { return m_hintId; }

    void OnMovieLoaded(TavFlashManagerEvent& event) override;
    void OnHide() override;

private:
    SubScreenMovieObject m_movie;
    TavScaleformMovie* m_engineMovie = nullptr;
    TavStringT m_hintId;
    bool m_hasObjectBox = false;
    float m_objectBox[4] = {};
    // The place handed to the movie's UpdateHint every frame: one object of
    // the loaded movie, its members rewritten each time, so that following a
    // moving target does not make an object a frame.
    platform::flashui::Value m_place;
};
