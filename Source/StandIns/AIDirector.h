#pragma once

// Stand-in for AIDirector until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

// The player character's AI director: requests of what the character does
// next. Positions and directions are world-space (x, y, z).
namespace AIDirector {
// Walks (run false) or runs to the target, then faces the direction.
void RequestMoveTo(const float target[3], const float facing[3], bool run, float moveParameter);
void RequestScrubFloor(const float position[3], const float facing[3]);
void RequestSleep(const float direction[3]);
void RequestPressups(const float position[3], const float facing[3]);
void RequestMeditate(const float position[3], const float facing[3]);
void RequestHighFive();
void RequestSneeze();
void RequestOpenFloorTraining();
void RequestYoga();
// The device-dependent entry offset ("EntryPosition" of the positioning
// data).
void GetEntryPosition(float outOffset[3]);
} // namespace AIDirector
