#pragma once

// Stand-in for EntityWaypointManager (the entities' waypoint sets and
// trackers) until the system is built: each call records itself
// (StandInRecord.h). The change that builds the system deletes this file.

namespace EntityWaypointManager {
void Initialise();
// Destroys its waypoint sets and trackers.
void Shutdown();
} // namespace EntityWaypointManager
