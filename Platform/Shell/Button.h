#pragma once

// A push button of the shell's screens: a frame, a title, a background
// colour and the action its press runs. Headless, tests press it by calling
// Press.

#include "Geometry.h"

#include <cstdint>
#include <functional>
#include <string>

namespace platform::shell {

struct Colour
{
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 1.0f;
};

struct Button
{
    Rect frame;
    std::string title;
    Colour background{0.0f, 0.0f, 0.0f, 0.0f};
    bool hidden = false;
    std::function<void()> action;

    // Runs the action of a visible button; false when hidden or without one.
    bool Press()
    {
        if (hidden || !action)
            return false;
        action();
        return true;
    }
};

} // namespace platform::shell
