#pragma once

// Stand-in for GameRenderCharacter until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

namespace GameRenderCharacter {
// Loads an outfit's suit model ahead of use.
void PreloadSuit(const char* asset);
// The player character is drawn in the suit model.
void SetSuit(const char* asset);
} // namespace GameRenderCharacter
