/*
 * Stores one shared hook pointer, null until set; each call replaces it.
 */
#include "internal/ActorMoved.h"

namespace platform::physics {

namespace detail {
ActorMovedHook g_actorMoved = nullptr;
} // namespace detail

void setActorMovedHook(ActorMovedHook hook)
{
    detail::g_actorMoved = hook;
}

} // namespace platform::physics
