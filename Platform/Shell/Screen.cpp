/*
 * Stores the mode short side first and derives the size in points from it: 1024 by 768 pixels at
 * scale 2 become 768 by 1024, or 384 by 512 points.
 */
#include "Screen.h"

#include "Application.h"
#include "Driver.h"

#include <algorithm>

namespace platform::shell {

Screen::Screen(int pixelWidth, int pixelHeight, float scale)
    : m_mode{static_cast<float>(std::min(pixelWidth, pixelHeight)), static_cast<float>(std::max(pixelWidth, pixelHeight))},
      m_scale(scale > 0.0f ? scale : 1.0f)
{
}

Rect Screen::Bounds() const
{
    return Rect{{0.0f, 0.0f}, {m_mode.width / m_scale, m_mode.height / m_scale}};
}

Screen* Screen::Main()
{
    Application* app = Application::Shared();
    return app ? &app->GetDriver().MainScreen() : nullptr;
}

} // namespace platform::shell
