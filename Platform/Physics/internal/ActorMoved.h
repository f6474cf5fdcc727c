#pragma once

// Private to PlatformPhysics: its own sources, tests and testing target only.
#ifndef TAV_INTERNALS_PlatformPhysics
#error "an internal header of PlatformPhysics: include its public headers instead"
#endif

#include "platform/physics/Actor.h"

namespace platform::physics::detail {

extern ActorMovedHook g_actorMoved;

// Every layer calls this wherever an actor's world bounds may change.
inline void actorMoved(RigidActor& actor)
{
    if (g_actorMoved)
        g_actorMoved(actor);
}

} // namespace platform::physics::detail
