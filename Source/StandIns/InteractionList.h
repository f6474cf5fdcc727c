#pragma once

// Stand-in for InteractionList until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace InteractionList {
void Initialise();
void Update(float dt);
} // namespace InteractionList
