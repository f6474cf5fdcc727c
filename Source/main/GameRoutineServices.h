#pragma once

#include "CompositionPart.h"

// The player character's routines reach the game through RoutineServices;
// this is the program's: the Tumbo's network and pose, its navigator, the
// level, balloons, the profile's level, the quest hook, minigames, the
// investigatory award, the sleep timer and rewards. What the program does
// not have yet answers harmlessly (no interests, no camera spot, no head
// ray, no held items, no pulse, no animals or ball guns, no sharing).

#include <cstdint>
#include <vector>

class ObjectRoutineWorld;
class ProfileSource;
class QuestComponent;
class RoutineServices;

namespace GameRoutineServices {
// Makes the services in the slot (the first time) and answers them.
// routineWorlds: the routines' worlds' part (GameRoutineWorlds), whose held
// items and offered gestures the services read, and objectWorld, whose
// cached samples they read, and profile, whose player level they answer: all
// outlive the services.
RoutineServices& Install(CompositionPartPtr& slot, CompositionPart& routineWorlds, ObjectRoutineWorld& objectWorld,
                         const ProfileSource& profile);
// The high five's quest hook: the first enabled requirement (in the
// quest's order) is a "routines" requirement for that routine kind; later
// ones are not looked at.
bool FirstEnabledRequirementAsksFor(const std::vector<QuestComponent*>& requirements, int32_t kind);
} // namespace GameRoutineServices
