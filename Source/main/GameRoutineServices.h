#pragma once

// The player character's routines reach the game through RoutineServices;
// this is the program's: the Tumbo's network and pose, its navigator, the
// level, balloons, the profile's level, the quest hook, minigames, the
// investigatory award, the sleep timer and rewards. What the program does
// not have yet answers harmlessly (no interests, no camera spot, no head
// ray, no held items, no pulse, no animals or ball guns, no sharing).

namespace GameRoutineServices {
void Install();
void Uninstall();
} // namespace GameRoutineServices
