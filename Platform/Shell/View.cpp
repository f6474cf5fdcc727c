/*
 * Converts a view's size in points to whole drawable pixels.
 */
#include "View.h"

#include <cmath>

namespace platform::shell {

View::View(const Rect& frame)
    : m_frame(frame)
{
}

View::~View() = default;

int View::DrawablePixelWidth() const
{
    // Rounds to nearest: 33 points at scale 1.5 are 49.5, giving 50, where a bare cast gives 49.
    return static_cast<int>(std::lround(m_frame.size.width * m_contentScale));
}

int View::DrawablePixelHeight() const
{
    return static_cast<int>(std::lround(m_frame.size.height * m_contentScale));
}

} // namespace platform::shell
