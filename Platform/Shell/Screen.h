#pragma once

#include "Geometry.h"

namespace platform::shell {

// The display the application runs on. Like a handheld device's screen its
// mode is given portrait (the short side first), whatever way the desktop
// window shows it.
class Screen
{
public:
    // pixelWidth/pixelHeight: the mode in pixels, either way round (stored
    // short side first); scale: pixels per point.
    Screen(int pixelWidth, int pixelHeight, float scale);

    float Scale() const { return m_scale; }
    // Current mode in pixels, portrait.
    Size ModeSize() const { return m_mode; }
    // The screen in points, portrait.
    Rect Bounds() const;

    // The running application's screen; null when no application exists.
    static Screen* Main();

private:
    Size m_mode;
    float m_scale;
};

} // namespace platform::shell
