#pragma once

// Stand-in for SocialNetworkingManager until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

class GameEventValue;

namespace SocialNetworkingManager {
void RegisterMetadata();
void Initialise();
void Deinitialise();
void OnReturnToApp();
void OnGameEvent(int32_t id, GameEventValue* const* values, int32_t count);
void PublishScore();
void ClearUnlockCache();
bool IsScorePublishingAllowed();
void AddUnlockCacheItem(int32_t kind, const char* name, const char* text);
bool IsTwitterAvailable();
void OnSocialDataLoaded();
} // namespace SocialNetworkingManager
