/*
 * Holds two independent process-wide atomic flags; Reset clears them one after the other, so
 * another thread may see one cleared before the other.
 */
#include "GameFlags.h"

#include <atomic>

namespace GameFlags {

namespace {
std::atomic<bool> g_worldPaused{false};
std::atomic<bool> g_touchBlocked{false};
} // namespace

bool IsWorldPaused()
{
    return g_worldPaused;
}

void SetWorldPaused(bool on)
{
    g_worldPaused = on;
}

bool IsTouchBlocked()
{
    return g_touchBlocked;
}

void SetTouchBlocked(bool on)
{
    g_touchBlocked = on;
}

void Reset()
{
    g_worldPaused = false;
    g_touchBlocked = false;
}

} // namespace GameFlags
