#pragma once

// Stand-in for GameFonts until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace GameFonts {
void Initialise();
void Deinitialise();
void LoadFont(int32_t slot, const char* path);
void UnloadFont(int32_t slot);
} // namespace GameFonts
