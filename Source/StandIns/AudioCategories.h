#pragma once

// Stand-in for AudioCategories until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace AudioCategories {
void SetVolume(const char* category, float volume);
void FadeIn(const char* category, float seconds);
void FadeCategory(const char* category, int32_t mode, float seconds);
} // namespace AudioCategories
