#pragma once

// Stand-in for SocialData until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

struct TavDictionaryEntry;

namespace SocialData {
void SetFbLoginLocation(int32_t location);
void SetLastSocialAction(int32_t score);
void SaveSocialData(TavDictionaryEntry* root);
void LoadSocialData(const TavDictionaryEntry* root, bool defaults);
} // namespace SocialData
