#pragma once

// The player character's routines reach the game through RoutineServices;
// this is the program's: the Tumbo's network and pose, its navigator, the
// level, balloons, the profile's level and the sleep timer. What the
// program does not have yet answers harmlessly (no interests, no camera
// spot, no quest hook).

namespace GameRoutineServices {
void Install();
void Uninstall();
} // namespace GameRoutineServices
