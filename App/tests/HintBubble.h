#pragma once

// The hint bubble as a player meets it: closed with its OK, tapped where
// the canvas draws it.

#include "HeadlessDriver.h"
#include "TavFlashManager.h"
#include "TavScaleform.h"
#include "UICanvas.h"

#include "platform/flashui/Movie.h"

#include <string>

namespace tavtest {

// Taps the OK of the hint bubble shown (as a player who has read it does)
// and lets a few refreshes pass; false when no bubble shows or it still
// shows after the tap.
inline bool CloseTheHint(platform::shell::HeadlessDriver& driver)
{
    TavFlashManagerMovie* canvasMovie = UICanvas::GetCanvasMovie();
    platform::flashui::Movie* canvas =
        canvasMovie && canvasMovie->GetInstance() ? canvasMovie->GetInstance()->GetKitMovie() : nullptr;
    platform::flashui::Value shown;
    if (!canvas || !canvas->GetVariable("ftue_hint.bubble._visible", &shown) || !shown.GetBool())
        return false;
    // The button's middle in stage units, then in screen pixels (the
    // canvas's fit to the screen is a scale and an offset).
    double stage[2] = {22.0, 13.0};
    for (int axis = 0; axis < 2; ++axis)
        for (const char* clip : {"ftue_hint", "ftue_hint.bubble", "ftue_hint.bubble.btn_ok"}) {
            platform::flashui::Value at;
            if (canvas->GetVariable(std::string(clip) + (axis == 0 ? "._x" : "._y"), &at))
                stage[axis] += at.GetNumber();
        }
    double origin[2], unit[2];
    canvas->ViewportToStage(0.0f, 0.0f, &origin[0], &origin[1]);
    canvas->ViewportToStage(1.0f, 1.0f, &unit[0], &unit[1]);
    const platform::shell::Point pixel{static_cast<float>((stage[0] - origin[0]) / (unit[0] - origin[0])),
                                       static_cast<float>((stage[1] - origin[1]) / (unit[1] - origin[1]))};
    driver.TouchBegan(9, pixel);
    driver.Step(2);
    driver.TouchEnded(9);
    driver.Step(4);
    return canvas->GetVariable("ftue_hint.bubble._visible", &shown) && !shown.GetBool();
}

} // namespace tavtest
