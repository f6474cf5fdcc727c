/*
 * Records the social calls by name, some with their arguments, and does no networking. No unlock
 * cache is held: adding and clearing items only leave entries in the log. The two queries are not
 * recorded; one is fixed at false and the other reads a settable answer.
 */
#include "SocialNetworkingManager.h"

#include "StandInRecord.h"

void SocialNetworkingManager::RegisterMetadata()
{
    standins::Record("SocialNetworkingManager::RegisterMetadata");
}

void SocialNetworkingManager::Initialise()
{
    standins::Record("SocialNetworkingManager::Initialise");
}

void SocialNetworkingManager::Deinitialise()
{
    standins::Record("SocialNetworkingManager::Deinitialise");
}

void SocialNetworkingManager::OnReturnToApp()
{
    standins::Record("SocialNetworkingManager::OnReturnToApp");
}

void SocialNetworkingManager::OnGameEvent([[maybe_unused]] int32_t id, [[maybe_unused]] GameEventValue* const* values, [[maybe_unused]] int32_t count)
{
    // The values are left out of the entry: id 7 with 2 values logs "(7,2)" after the name.
    standins::RecordF("SocialNetworkingManager::OnGameEvent", "%d,%d", id, count);
}

void SocialNetworkingManager::PublishScore()
{
    standins::Record("SocialNetworkingManager::PublishScore");
}

void SocialNetworkingManager::ClearUnlockCache()
{
    standins::Record("SocialNetworkingManager::ClearUnlockCache");
}

bool SocialNetworkingManager::IsScorePublishingAllowed()
{
    // The player has not opted in: nothing asks yet.
    return false;
}

void SocialNetworkingManager::AddUnlockCacheItem([[maybe_unused]] int32_t kind, [[maybe_unused]] const char* name,
                                                 [[maybe_unused]] const char* text)
{
    // name and text go straight to %s, so both must be non-null.
    standins::RecordF("SocialNetworkingManager::AddUnlockCacheItem", "%d,%s,%s", kind, name, text);
}

bool SocialNetworkingManager::IsTwitterAvailable()
{
    return standins::GetAnswers().twitterAvailable;
}

void SocialNetworkingManager::OnSocialDataLoaded()
{
    standins::Record("SocialNetworkingManager::OnSocialDataLoaded");
}
