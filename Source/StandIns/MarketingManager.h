#pragma once

// Stand-in for MarketingManager until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

class GameEventValue;

namespace MarketingManager {
void Initialise();
void Deinitialise();
void ResetLoadingScreenAds();
void ApplyLoadingScreenRule();
void SetMetadata();
void RegisterAppEvents();
void UnregisterAppEvents();
void OnGameEvent(int32_t id, GameEventValue* const* values, int32_t count);
// A rewarded video is ready for the instant repair.
bool IsInstantRepairVideoAvailable();
} // namespace MarketingManager
