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
    standins::RecordF("SocialNetworkingManager::OnGameEvent", "%d,%d", id, count);
}
