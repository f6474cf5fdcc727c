#pragma once

// The entity system's start-up and shut-down: the entity sets, the waypoint
// manager and the attachment list. Initialise runs once per game start on
// the Initialise Game worker (after the dynamic objects' start-up),
// Deinitialise once per shut-down or restart on the Deinitialise Game worker.

#include "TavString.h"

#include <memory>
#include <vector>

namespace platform::physics {
class Joint;
}

// A joint that ties something to an entity, with its name. Destroying one
// releases the joint.
struct EntityAttachment {
    platform::physics::Joint* joint = nullptr;
    TavStringT name;
    ~EntityAttachment();
};

namespace EntitySystem {

// Loads the entity sets and starts the waypoint manager.
void Initialise();
// Shuts the waypoint manager down, destroys every attachment still listed
// and releases the entity sets.
void Deinitialise();
// The process-wide attachment list (empty when the program starts).
std::vector<std::unique_ptr<EntityAttachment>>& GetAttachments();

} // namespace EntitySystem
