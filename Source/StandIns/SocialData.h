#pragma once

// Stand-in for SocialData until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

namespace SocialData {
void SetFbLoginLocation(int32_t location);
void SetLastSocialAction(int32_t score);
} // namespace SocialData
