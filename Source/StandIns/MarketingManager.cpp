/*
 * Records the marketing calls for set-up, advert reset, metadata and app events, and holds no
 * state of its own. Video availability comes from the settable repairVideoAvailable answer, so no
 * call here changes it.
 */
#include "MarketingManager.h"

#include "StandInRecord.h"

void MarketingManager::Initialise()
{
    standins::Record("MarketingManager::Initialise");
}

void MarketingManager::Deinitialise()
{
    standins::Record("MarketingManager::Deinitialise");
}

void MarketingManager::ResetLoadingScreenAds()
{
    standins::Record("MarketingManager::ResetLoadingScreenAds");
}

// Does nothing and leaves no record, unlike ResetLoadingScreenAds.
void MarketingManager::ApplyLoadingScreenRule()
{
}

void MarketingManager::SetMetadata()
{
    standins::Record("MarketingManager::SetMetadata");
}

void MarketingManager::RegisterAppEvents()
{
    standins::Record("MarketingManager::RegisterAppEvents");
}

void MarketingManager::UnregisterAppEvents()
{
    standins::Record("MarketingManager::UnregisterAppEvents");
}

// Only the id and count are recorded; the values are not read.
void MarketingManager::OnGameEvent([[maybe_unused]] int32_t id, [[maybe_unused]] GameEventValue* const* values, [[maybe_unused]] int32_t count)
{
    standins::RecordF("MarketingManager::OnGameEvent", "%d,%d", id, count);
}

bool MarketingManager::IsInstantRepairVideoAvailable()
{
    return standins::GetAnswers().repairVideoAvailable;
}
