#pragma once

// Stand-in for CharacterNavigator until the system is built: each call records itself
// (StandInRecord.h). The change that builds the system deletes this file.

namespace CharacterNavigator {
// The Tumbo stops following its path.
void Stop();
} // namespace CharacterNavigator
