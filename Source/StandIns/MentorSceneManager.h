#pragma once

// Stand-in for MentorSceneManager until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace MentorSceneManager {
void Initialise();
void Exit();
void Update(float dt);
} // namespace MentorSceneManager
